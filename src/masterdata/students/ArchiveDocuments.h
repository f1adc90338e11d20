#pragma once

// Archive documents of a student (O_DOCARHIVS): papers the college received
// from or returned to the student, each with an optional scan and a link to
// a file.

#include "core/ui/DeleteRecord.h"
#include "core/ui/RecordEditing.h"

#include <QString>
#include <functional>

namespace kv::masterdata {

// The tab's list of one student's documents.
QString ArchiveListSql();

// The editor rules of one archive row: a new row belongs to the student
// `studentOf` gives and was received today; type, name and number are
// required (in that order); nothing is logged. A save commits the row at once.
kv::ui::EditorSpec ArchiveEditorSpec(std::function<int()> studentOf);

// The delete of one archive row, with its question (not logged).
kv::ui::DeleteRequest ArchiveDeleteRequest(int isn);

// Writes the scan to "BILDE_<key>.<JPG|BMP>" in the temporary folder
// (overwriting), for the desktop's picture viewer. Empty: nothing written,
// and `failure` says why when there was a scan to write.
QString WriteScanForViewing(int isn, const QByteArray& scan, QString* failure = nullptr);

} // namespace kv::masterdata
