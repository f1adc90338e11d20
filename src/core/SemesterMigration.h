#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// One line of the old semester list kept as text in N_ISI.SEMESTRI.
struct OldSemesterLine {
    QString studyYear;
    QString number;
    QDate from;
    QDate to;
    QString language;
    QString name;
    QString licence;
};

// Reads the old list: lines of four or seven "|"-separated fields, each
// ended by a line feed (a missing final line feed is tolerated). A name
// that is missing is built from the number and the dates.
QList<OldSemesterLine> ParseOldSemesterList(const QString& text);

// When N_SEMESTRI is empty: creates its rows from the old list and links the
// older grades, study plans, courses, students and orders to them.
void MigrateSemesters(kv::db::Transaction& tr);

} // namespace kv::core
