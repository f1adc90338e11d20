#pragma once

// The age tables of the statistics form: admitted (4), enrolled (5) and
// graduated (6) students in 37 age rows, counted from one read of the
// students rather than one statement per cell.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::statereports {

enum class AgeSelection { Admitted, Enrolled, Graduated };

// One student as the age tables see them.
struct AgeStudent {
    QString code;      // programme code
    int group = 0;     // the programme-code group (ProgrammeGroupExpression)
    bool woman = false;
    int age = -1;      // calendar years, -1 without a birth date
};

struct AgeColumn {
    QString heading;   // "41", "42(1),42(2),44,46" …
    std::function<bool(const AgeStudent&)> counts;
};

// The columns of a table: "Kopā" and women, then each programme group's
// "pavisam" and women. Table 6 has two pages of columns.
QList<AgeColumn> AgeColumns(AgeSelection selection, int page = 1);

struct AgeRow {
    QString code;     // "401" …
    QString caption;  // "17 gadi un jaunāki" …
    int flag = 0;     // 1 … 6
    int from = 0, to = 0; // the row's ages, both included
    QList<qint64> cells;
};

struct AgeTable {
    QList<AgeRow> rows;       // always 37
    QList<qint64> totals;     // every student of the selection, with a birth date or not
    QString totalCode;        // "400", "500", "600"
    QStringList withoutBirthDate; // "Surname Name", by surname and name
};

// Row prefix of a table: 4, 5 or 6.
int AgeTableNumber(AgeSelection selection);

// The table for a study mode and report year; mobileOnly keeps the
// foreign students (the second part). Ages are the report's calendar year
// minus the birth year.
AgeTable AgeCounts(kv::db::Transaction& tr, AgeSelection selection, int studyMode, int year, bool mobileOnly,
                   int page = 1);

} // namespace kv::statereports
