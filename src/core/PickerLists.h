#pragma once

#include "platform/db/Query.h"

#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// One look-up per kind of picker, read in the caller's transaction, for
// every window that offers programmes or teachers to choose from. None
// offers the "not chosen" row (key 1, see HasPlaceholderRow): a record that
// still holds it shows no choice and keeps it until the user picks one.
// Three programme lists are the exception: the student card's
// (AllAndPlaceholder), since a student is often entered before the programme
// is known; the semester editor's, where it is the semester of every
// programme; and the programme editor's base programmes (BasesForTransfer),
// where it stands for no base programme.
// Names sort in the Latvian collation, equal names by key.

// The order a picker shows programmes in: by name (GNOS); by short name
// (INOS) and then name; by name and then short name.
enum class ProgrammeOrder { ByName, ByShortName, ByNameThenShortName };
// Which programmes: all; those some student row refers to; those that may be
// the base programme of a transfer programme (PARSKAITITS empty, blank or
// 'F'; the "not chosen" row among them); the transfer programmes of one
// programme (PARSKAITITS 'T', ISPAMATAPROGR = `base`); all and the
// "not chosen" row among them.
enum class ProgrammeSet { All, WithStudents, BasesForTransfer, TransfersOf, AllAndPlaceholder };

// Columns ISN, INOS, GNOS.
QString ProgrammeChoiceSql(ProgrammeOrder order = ProgrammeOrder::ByName, ProgrammeSet set = ProgrammeSet::All);
kv::db::RowSet ProgrammeChoices(kv::db::Transaction& tr, ProgrammeOrder order = ProgrammeOrder::ByName,
                                ProgrammeSet set = ProgrammeSet::All, int base = 0);

// Which teachers: all, or those still working (no end date, or one after
// today); `alsoTeacher`, when not 0, is offered whatever its end date (the
// teacher a record already holds).
enum class TeacherSet { All, Working };

// Columns ISN, UZVARDS, VARDS, FIO (surname, a blank, first name) and
// AKADEM_AMATS, by surname, then first name.
kv::db::RowSet TeacherChoices(kv::db::Transaction& tr, TeacherSet set = TeacherSet::All, int alsoTeacher = 0);

} // namespace kv::core
