#pragma once

// Learning materials, tests and their questions: the tables, the checks a
// save makes in their order, saving and soft deleting with the operation-log
// row, the attached-file list and the answer options as stored texts, and the
// list statements of the materials and test windows.

#include "core/RecordStore.h"
#include "core/ui/RecordEditing.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kv::db {
class Transaction;
}

namespace kv::elearning {

namespace tables {
const kv::core::TableDef& Materials(); // O_MATERIALS
const kv::core::TableDef& Tests();     // O_TEST_HD
const kv::core::TableDef& Questions(); // O_TEST_DT
} // namespace tables

// The stored file list: each path followed by "|". A last path without its
// closing bar (written by something else) still counts; empty pieces do not.
QString JoinAttachments(const QStringList& paths);
QStringList SplitAttachments(const QString& stored);

// An attached file as this workstation reaches it: a stored path that
// begins with the setting "Materiali/CelsNo" (a folder as another system
// wrote it, e.g. "\\serveris\materiali\") gets "Materiali/CelsUz" in its
// place, and its backslashes become "/".
QString LocalAttachmentPath(const QString& stored);
// Only documents of known kinds are opened for viewing (never programs,
// scripts or desktop launchers): an empty text when the file may be opened,
// otherwise the reason.
QString AttachmentRefusal(const QString& localPath);

// Answer options, one a line; lines end with LF or CR LF alike, and a text
// ending with a line break gives no empty last option.
QStringList SplitOptions(const QString& stored);

// A refused save: the message and the field (column) to focus.
struct Refusal {
    QString message;
    QString field;
    bool refused() const { return !message.isEmpty(); }
};

// The checks of a material's or a test's header (topic first, then title)
// and of a question, over the values the editor holds.
Refusal CheckMaterial(const kv::core::Record& values);
Refusal CheckTest(const kv::core::Record& values);
Refusal CheckQuestion(const kv::core::Record& values);

// The editors' rules (checks in their order, starting values of a new row,
// the operation-log row) for a material, a test and a question of the test
// `testOf` gives.
kv::ui::EditorSpec MaterialEditorSpec();
kv::ui::EditorSpec TestEditorSpec();
kv::ui::EditorSpec QuestionEditorSpec(std::function<int()> testOf);

// The operation-log row of a save ("J", "L") or delete ("D"): the number is
// the row's DATUMS as "dd.MM.yyyy" and the date that DATUMS (a question's
// are its test's).
void WriteElearningLog(kv::db::Transaction& tr, const kv::core::TableDef& table, const QString& code, int key);

// Saves a row of one of the three tables: a new one (key 0) with its audit
// stamps, or only the changed columns of an existing one with the edit
// stamp; then the operation-log row ("J" new, "L" changed) with the row's
// real key. Returns the key. Works in the caller's transaction.
int SaveElearningRow(kv::db::Transaction& tr, const kv::core::TableDef& table, int key,
                     const kv::core::Record& changed);
// Writes the "D" log row and marks the row deleted. False when it is gone
// (or another workstation deleted it meanwhile).
bool DeleteElearningRow(kv::db::Transaction& tr, const kv::core::TableDef& table, int key);

// The filter of the materials and tests lists (defaults: everything).
struct ListFilter {
    QDate from{1900, 1, 1};
    QDate to{3000, 12, 31};
    QString number;
    int author = 1;  // 1 or less: any
    int course = 1;
    int topic = 1;
};

// The sort expressions a title click may choose (by the column's field);
// any other stored text gives the default order.
QString SortExpression(const kv::core::TableDef& table, const QString& field);
bool IsKnownSort(const kv::core::TableDef& table, const QString& sort);

// The list statement of the materials (with the access restriction, an
// AccessibleTestsOrMaterials result) or of the tests (access "-1").
QString HeaderListSql(const kv::core::TableDef& table, const ListFilter& filter, const QString& sort,
                      const QString& access, QVariantMap& params);

} // namespace kv::elearning
