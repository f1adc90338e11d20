#pragma once

// The list of grade sheets without widgets: one line per group of grade rows
// of active students sharing programme, year of study, group, plan, study
// year, semester, sheet number, course, teacher, kind and assignment codes;
// and the assignment codes of one such sheet.

#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <functional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

// Each filter counts only when set (0 / empty: all).
struct SheetListFilter {
    int programme = 0;
    QString courseYear;
    QString group;
    bool allGroups = true;
    int planIndex = 0;
    QString planText;
    QString studyYear;
    int semester = 0;
    int course = 0;
    int teacher = 0;
    QDate date;    // invalid: every day
    int kind = -1; // 0-3, or -1 every kind
};

// The lines, ordered by programme, year, group, plan, study year, semester,
// sheet number, course, teacher. Columns: STUD_PROGR, KURSS, GRUPA,
// INDIVID_PLANS, MAC_GADS, ISSEMESTRIS, SEMESTRIS, LAPAS_NR, PRIEKSMETS,
// PASN_VARDS, PASN_UZVARDS, VEIDS, ISSTUDPROGR, ISSTUDKURSS, ISPASNIEDZEJS,
// MDL_ASSIGN, MDL_GRADE, SKAITS, ISN (the line's key: the first of its grade
// rows), then the calculated PASNIEDZEJS_FIO,
// KONTR_VEIDS, DATUMI (the sheet's dates, newest first, "dd.MM.yyyy" joined
// by ","), MOODLE_ID.
kv::db::RowSet SheetLines(kv::db::Transaction& tr, const SheetListFilter& f);

// The rows of one line of the list (by its column values).
struct SheetKey {
    int programme = 0;
    QVariant courseYear;
    QVariant group;
    QVariant plan;
    QVariant studyYear;
    int semester = 0;
    QVariant sheetNo;
    int course = 0;
    int teacher = 0;
    QVariant kind;
};
SheetKey SheetKeyOfLine(const kv::db::RowSet& lines, int row);
// The same of a line whose columns `value` gives.
SheetKey SheetKeyOfLine(const std::function<QVariant(const QString&)>& value);

// Links the sheet's rows to an e-learning assignment (gradeId > 0), or with
// gradeId 0 clears both codes. Only the rows of that very sheet change. The
// number of rows changed.
int SetAssignmentCodes(kv::db::Transaction& tr, const SheetKey& sheet, int assignId, int gradeId);

} // namespace kv::teaching
