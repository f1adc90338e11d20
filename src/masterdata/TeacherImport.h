#pragma once

#include <QStringList>

// Teachers from a CSV file: ten ";"-separated fields by position, no header
// line:
//   1 personal code, 2 first name, 3 surname, 4 academic post,
//   5 hired ("dd.MM.yyyy", required), 6 left ("dd.MM.yyyy", may be empty),
//   7 reason of leaving, 8 degree (full name), 9 degree (short name),
//   10 date of birth (may be empty).
// A line whose teacher is registered already is skipped (report.skipped): by
// its personal code, or, for a line without one, by a teacher without a code
// of the same first name, surname and date of birth, so importing a file
// again adds nothing. Every other line is stored whole with its
// operation-log row ("J", note "No CSV") in a savepoint of its own, the
// lines committed a few hundred at a time (kv::ui::ImportBatch), or refused
// with its reason (a text too long for its column, a character the database
// cannot store, a date that does not read). Blank lines are passed over.

#include "core/ui/ImportLines.h"
#include "core/ui/Progress.h"
#include "core/RecordStore.h"

#include <QString>

namespace kv::masterdata {

using TeacherImportReport = kv::ui::ImportReport;

// The words of the report's counts (shown with kv::ui::ShowImportResult).
kv::ui::ImportWording TeacherImportWording();

// The columns of one line, or an empty record with the reason it cannot be taken.
kv::core::Record ParseTeacherLine(const QString& line, QString* reason);

TeacherImportReport ImportTeachers(const QString& text, kv::ui::Progress& progress);
TeacherImportReport ImportTeacherLines(const QStringList& lines, kv::ui::Progress& progress);
// Reads the file (see ImportLines.h for its encodings and line ends); a file
// that cannot be read gives a report whose fileError says so.
TeacherImportReport ImportTeachersFile(const QString& path, kv::ui::Progress& progress);

} // namespace kv::masterdata
