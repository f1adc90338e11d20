#pragma once

// The programme tables of the statistics form (students by programme and
// study year; graduates by programme): rows of programmes grouped by their
// code group, with group and total rows. Counted set-based: one statement
// gives every programme's cells, the group and total rows add them up.

#include <QDate>
#include <QList>
#include <QString>
#include <QVector>

namespace kv::db {
class Transaction;
}

namespace kv::statereports {

struct ProgrammeTableRow {
    enum Kind { Group, Subgroup, Detail };
    Kind kind = Detail;
    int flag2 = 0;
    QString code;          // row code ("1100", "1101", "1102" …)
    QString programmeCode; // KODS, or the group's code text
    QString name;          // GNOS, the level text, or "tai skaitā"
    QString continuation;  // the level text's second line
    int programme = 0;     // ISN of a detail row
    QVector<qint64> cells; // empty for a "tai skaitā" row
};

struct ProgrammeTable {
    QVector<qint64> total;  // the row of all students ("1000", "3000")
    QVector<qint64> mobile; // the row of mobile students ("1001", "3001")
    QList<ProgrammeTableRow> rows;
};

// Students by programme and study year: column 1 the admitted in the report
// year's admission window, columns 2 to 7 the current students in study
// years I to VI.
ProgrammeTable StudentsByProgramme(kv::db::Transaction& tr, int studyMode, int year);
QString StudentsByProgrammeAdmittedHeading(int year);

// Graduates by programme: graduates (diploma number set) exmatriculated from
// September of year-1 to August of year; columns: graduates, women, state
// budget, paying, mobile, mobile women. Only programmes with graduates.
ProgrammeTable GraduatesByProgramme(kv::db::Transaction& tr, int studyMode, int year);
QString GraduatesByProgrammeTitle(int year);
// The graduate condition over N_STUDENTS S with :GADS_NO and :GADS_LIDZ.
QString GraduateCondition();

} // namespace kv::statereports
