#pragma once

// What the finance printouts over a student selection share: the selection
// itself, the texts naming it in the title, and the institution's name that
// heads their pages.

#include "platform/db/Connection.h"
#include "platform/report/Printout.h"

#include <QList>
#include <QString>

namespace kv::finance {

class SelectionPrintout {
public:
    QList<int> Students; // empty: all
    // Title captions of the selection; "Visas", "Visi", "Visas" for all.
    QString ProgrammeText, CourseText, GroupText;

protected:
    // The "Studiju programma", "Kurss" and "Grupa" lines of the title band at
    // 8, 13 and 18 mm, the selection's text 40 mm from the left.
    void addSelectionLines(kv::report::Band& title, double programmeWidth, double width);
    // Before a print: the institution's name, and an empty selection named as all.
    void readHeading(kv::db::Transaction& tr);

    QString m_org;
};

} // namespace kv::finance
