#pragma once

#include "platform/report/Printout.h"

namespace kv::statereports {

// A page of the statistics office's form. The statistics window sets the
// fields before each preview; the page reads them when it lays itself out.
class StatPage : public kv::report::Printout {
public:
    int StudLaiks = 0; // 0 full-time, 1 part-time
    int Gads = 0;      // report year (pages that take it)
    int Dala = 1;      // part of a two-part page: 1 all, 2 mobile students

protected:
    QString noDataText() const override { return QStringLiteral("Nav datu !!!"); }
    // A4 portrait, 10 mm margins; the page footer of the later tables.
    void addFormFooter();
};

} // namespace kv::statereports
