#pragma once

// What a refused write of a file means: the one rule for every maker of
// files (Word documents, workbooks, CSV files) and for a run that makes one
// file for each of many students.

#include <QString>

#include <optional>

namespace kv::settings {

// Whether the system's error number of writing a file, or of putting it in
// place, says the disk takes no file now: no room left, a used-up quota, a
// file-size limit, a disk mounted read-only. Every later file written there
// meets the same, so a run over many files stops at the first.
bool diskRefusesWrites(int errorNumber);

// The system's error number that a write at the end of the open file `fd`
// meets now, when it is one of a disk that takes no more of it
// (diskRefusesWrites(): no room left, a used-up quota, a file that large
// over the size limit, a disk mounted read-only); 0 when it takes it, or
// refuses it otherwise. Asked by writing past the file's end, cut off again
// afterwards. For a file whose writer gave up without the system's words
// and removed it: held open, the file keeps its room on the disk, and its
// next write meets what the writer's met.
int nextWriteRefused(int fd);

// Why the file `path` could not be written or put in place, as the user is
// told it, from the system's error number: a file standing under `path`
// that the system keeps from being replaced (its folder closed to the user,
// another's in a shared folder, protected) is said so; anything else with
// the system's own words, which name a full disk as it is, and a new file
// that its folder refuses as "Permission denied". Whether a file stands
// there is asked of the system when told, so every writer gives only the
// path and the number.
QString notWrittenText(const QString& path, int errorNumber);

// Writes `data` under `path` as kv::settings::writePrivateFile() does:
// nothing when written, else what the user is told of it (notWrittenText).
std::optional<QString> privateFileNotWritten(const QString& path, const QByteArray& data);

// Why the file `path` could not be made when its work file in `workFolder`
// (written there first, then put in place) could not be made or written:
// the disk that refused is that folder's, which may be another than the
// target's (a full temporary disk while the report folder has room), and the
// folder is named, with the system's words. A limit on file sizes goes with
// the file wherever it is written: that, and no word from the system, as
// notWrittenText().
QString workFileNotWrittenText(const QString& path, const QString& workFolder, int errorNumber);

// Why the file `path` could not be made when its work file could not even
// be made (kv::settings::newPrivateWorkFile() gave `errorNumber`) in
// `workFolder`, the private temporary folder when empty: as
// workFileNotWrittenText(). Nothing when the system said nothing, or the
// private folder itself was refused (that refusal is told where it is met).
std::optional<QString> workFileNotMadeText(const QString& path, const QString& workFolder, int errorNumber);

} // namespace kv::settings
