#pragma once

// What a refused write of a file means: the one rule for every maker of
// files (Word documents, workbooks, CSV files) and for a run that makes one
// file for each of many students.

#include <QString>

namespace kv::settings {

// Whether the system's error number of writing a file, or of putting it in
// place, says the disk takes no file now: no room left, a used-up quota, a
// file-size limit, a disk mounted read-only. Every later file written there
// meets the same, so a run over many files stops at the first.
bool diskRefusesWrites(int errorNumber);

// Why the file `path` could not be written or put in place, as the user is
// told it, from the system's error number: a target the system keeps from
// being replaced (open in another program, protected) is said so, with the
// system's words for the details only; anything else with the system's own
// words, which name a full disk as it is.
QString notWrittenText(const QString& path, int errorNumber);

} // namespace kv::settings
