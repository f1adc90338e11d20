#pragma once

// One grade row as the one-grade editor holds it, without widgets: loading,
// a new grade, a copy, the save checks and the save itself. Works in the
// transaction it is given and never commits.

#include <QString>
#include <QVariantMap>
#include <optional>

namespace kv::db {
class Transaction;
}

namespace kv::teaching {

// The columns the editor shows and writes.
const QStringList& GradeRecordColumns();

// The stored grade's editor columns (ISN and SEMESTRIS included); nothing
// when there is no such row.
std::optional<QVariantMap> LoadGrade(kv::db::Transaction& tr, int isn);
// A new grade of the student: only the student set.
QVariantMap NewGrade(int student);
// A copy of a stored grade: every editor column but the key; nothing is stored.
std::optional<QVariantMap> CopyOfGrade(kv::db::Transaction& tr, int isn);

struct GradeSaveResult {
    bool saved = false;
    int key = 0;
    QString message; // refused: why
    QString field;   // refused: the control that gets the focus
};

// Saves `current`: a new row (no ISN) or the columns changed against
// `original`. Refuses a missing course or teacher, a mark, credits or ECTS
// out of range, and a second grade of the student for the same course,
// semester and study year (the row itself excluded). New rows take their key
// from INSERT … RETURNING; the two log rows carry the real key.
GradeSaveResult SaveGrade(kv::db::Transaction& tr, const QVariantMap& original, const QVariantMap& current);

} // namespace kv::teaching
