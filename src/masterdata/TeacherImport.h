#pragma once

#include <QStringList>

// Teachers from a CSV file: ten ";"-separated fields by position, no header
// line, code page 1257 unless a byte-order mark says otherwise:
//   1 personal code, 2 first name, 3 surname, 4 academic post,
//   5 hired ("dd.MM.yyyy", required), 6 left ("dd.MM.yyyy", may be empty),
//   7 reason of leaving, 8 degree (full name), 9 degree (short name),
//   10 date of birth (may be empty).
// A line whose personal code a teacher already has is skipped; every other
// line is stored with its operation-log row ("J", note "No CSV") in its own
// transaction, or refused with its reason. Blank lines are passed over.

#include "core/ui/Progress.h"
#include "core/RecordStore.h"

#include <QList>
#include <QString>

namespace kv::masterdata {

struct ImportRefusal {
    int line = 0;      // 1-based
    QString start;     // the first 30 characters of the line
    QString reason;
};

struct TeacherImportReport {
    int imported = 0;
    int known = 0; // skipped: the personal code is registered already
    QList<ImportRefusal> refused;
    bool cancelled = false;
    // The text shown to the user at the end.
    QString text() const;
};

// The columns of one line, or an empty record with the reason it cannot be taken.
kv::core::Record ParseTeacherLine(const QString& line, QString* reason);

TeacherImportReport ImportTeachers(const QString& text, kv::ui::Progress& progress);
TeacherImportReport ImportTeacherLines(const QStringList& lines, kv::ui::Progress& progress);
// Reads the file (code page 1257 unless a byte-order mark says otherwise); a
// file that cannot be read gives a report with one refusal (line 0).
TeacherImportReport ImportTeachersFile(const QString& path, kv::ui::Progress& progress);

} // namespace kv::masterdata
