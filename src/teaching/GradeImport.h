#pragma once

// The grade import from a ";"-separated file, without widgets. Fields:
// student's personal code, course code, teacher's personal code, date
// "dd.MM.yyyy", mark, kind, semester key, study year, read by the one CSV
// field reader. Each line lands whole or not at all (a savepoint of its
// own); the lines are committed a few hundred at a time (the shared import
// batch), so a crash loses at most the batch not yet committed, which
// importing the file again adds (duplicates are skipped). Every line not
// stored is reported with its reason (unknown student, course or teacher, a
// duplicate, a field that does not read, another workstation writing); blank
// lines are passed over.

#include "core/ui/ImportLines.h"

namespace kv::teaching {

kv::ui::ImportReport ImportGradeLines(const QStringList& lines, kv::ui::Progress& progress);
// Reads the file (a byte-order mark decides its encoding, else code page 1257
// unless it is valid UTF-8) and imports its lines.
kv::ui::ImportReport ImportGradeFile(const QString& path, kv::ui::Progress& progress);
// The words of the report's counts (shown with kv::ui::ShowImportResult).
kv::ui::ImportWording GradeImportWording();

} // namespace kv::teaching
