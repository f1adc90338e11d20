#pragma once

// The student file: one student per line, 30 fields separated by ";" by
// position, no header line (encodings and line ends: core/ui/ImportLines.h). Each line becomes a new N_STUDENTS row (with its district when
// that is new), an operation-log row and a line on the matriculation order of
// its number and date, all in one transaction: a refused line leaves nothing
// behind, and what came before it stays stored.
//
//   kv::ui::DialogProgress progress(this, "Studentu imports");
//   StudentImportReport r = ImportStudentCsvFile(path, progress, &AskAddDuplicateStudent);
//   // r.refused: every line not taken, with its reason
//
// The student list calls RunStudentCsvImport (StudentImportDialogs.h) for
// the whole dialogue.

#include "core/ui/ImportLines.h"
#include "masterdata/imports/StudentCsvLine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace kv::ui {
class Progress;
}

namespace kv::masterdata {

// The order kind of a matriculation: the first kind marked IMATRIKULACIJA,
// else the seeded matriculation kind 1.
int MatriculationOrderKind();

// The report of every CSV import (ImportLines.h): `skipped` counts the
// duplicates the user chose to skip, `incomplete` the students taken without a
// matriculation order (no number or date), `keys` the students created.
using ImportNote = kv::ui::ImportNote;
using StudentImportReport = kv::ui::ImportReport;

// Whether a student whose personal code is already on file is added again;
// the import asks it of the caller (the window asks the user) and never
// shows a question itself.
using DuplicateStudentAnswer = std::function<bool(const QString& firstName, const QString& surname)>;

// Imports the lines of a decoded file.
StudentImportReport ImportStudentLines(const QStringList& lines, kv::ui::Progress& progress,
                                       const DuplicateStudentAnswer& addAgain);
// Reads the file (encodings and line ends as ImportLines.h says) and imports
// it. A file that cannot be read gives a report whose fileError says so.
StudentImportReport ImportStudentCsvFile(const QString& path, kv::ui::Progress& progress,
                                         const DuplicateStudentAnswer& addAgain);

// The words of the report's counts (shown with kv::ui::ShowImportResult).
kv::ui::ImportWording StudentImportWording();

} // namespace kv::masterdata
