#pragma once

#include "affairs/printouts/PrintoutCommon.h"

#include <QList>
#include <QPair>
#include <QRectF>
#include <QVariantMap>

namespace kv::affairs {

// The order printout: heading ("Rīkojuma projekts" or "Rīkojums"), place,
// date in words, number, kind, wording, the numbered students, grounds, the
// director's line and who prepared it. The header is read by itself, so an
// order without live students still prints its date, kind and texts.
class TPrRikojumi : public kv::report::Printout {
public:
    TPrRikojumi();

    int IsPavele = 0; // O_PAVELE_HD.ISN of the order to print

protected:
    QString noDataText() const override;

private:
    bool beforePrint();
    QVariantMap m_header;
    QString m_directorTitle;
    QString m_directorName;
    QString m_preparer;
    QString m_phone;
    int m_nr = 1;
    QList<QPair<kv::report::Label*, QRectF>> m_headLabels;
};

// The statement of the students' rows (parameter :ISPAVELE): live lines by
// surname and first name, with the student's present programme and the
// course and group stored on the line.
QString OrderPrintoutLinesSql();

} // namespace kv::affairs
