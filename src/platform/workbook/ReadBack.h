#pragma once

#include <QString>
#include <optional>

namespace kv::workbook {

// What the user is told of the workbook `target` when the file the workbook
// library finished for it (`file`, in the private folder `folder`) does not
// read back whole: every part to its end with its checksum right, and each
// XML part well-formed. Nothing when it is whole. Read part by part in
// pieces, none held whole, so a workbook of any size the library writes is
// read back. The library goes on past a write of a part's file that the
// system refused (a file-size limit below the part's size, a disk that took
// no more) and zips what the file holds, saying nothing; the system's reason
// went with that write, and writing as much as the cut part holds (the
// whole file, when it is the zip that does not read), and one byte more, in
// the same folder meets it again (the limit the part reached, a disk still
// without room): told in the system's words
// (kv::settings::workFileNotWrittenText). Otherwise what the reading found
// is told, naming the part.
std::optional<QString> notWholeText(const QString& file, const QString& target, const QString& folder);

} // namespace kv::workbook
