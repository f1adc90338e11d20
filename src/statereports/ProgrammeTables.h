#pragma once

// The programme tables of the statistics form (students by programme and
// study year; graduates by programme): rows of programmes grouped by their
// code group, with group and total rows. Counted set-based: one statement
// gives every programme's cells, the group and total rows add them up.

#include "statereports/StatDefinitions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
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

// A student enrolled now: matriculated and not exmatriculated (over N_STUDENTS S).
QString EnrolledNowCondition();
// The heading of the exmatriculations of a report year (its leaving window).
QString LeftHeading(int year);
// The EU countries other than Latvia, where a foreign student's previous
// education counts as obtained in another EU country.
QStringList OtherEuCountries();

// Students by programme, continued: columns 8 to 13 the students enrolled
// now, of them women, foreign, foreign women, foreign with previous
// education from another EU country, and of them women; 15 and 16 on the
// state budget and paying (column 14 is left empty, so not counted);
// 17 exmatriculated in the report year.
ProgrammeTable EnrolledByProgramme(kv::db::Transaction& tr, int studyMode, int year);

// Admission results: the students admitted in the report year's admission
// window; columns all, women, state budget, paying, foreign, foreign women.
ProgrammeTable AdmittedByProgramme(kv::db::Transaction& tr, int studyMode, int year);
// The same students by previous education (columns 7 to 14): general
// secondary, of them finished in the matriculation year; vocational
// secondary, of them finished then; any higher, 41, 42 to 46, 51.
ProgrammeTable AdmittedByPreviousEducation(kv::db::Transaction& tr, int studyMode, int year);
QString AdmissionResultsTitle(int year, bool continued);

// Graduates by programme: graduates (diploma number set) exmatriculated in
// the report year's leaving window; columns: graduates, women, state
// budget, paying, mobile, mobile women. Only programmes with graduates.
ProgrammeTable GraduatesByProgramme(kv::db::Transaction& tr, int studyMode, int year);
QString GraduatesByProgrammeTitle(int year);

} // namespace kv::statereports
