#pragma once

// The record editor protocol without widgets. The opener's key says what to
// edit: 0 a new record, a negative key a copy of that record, a positive key
// that record. open() prepares the record value once (audit stamps, starting
// values; a copy is only built here, nothing is written); save() runs the
// ordered checks (the first failure is returned with its message and field),
// then in ONE unit of work inserts (getting the row's own key from
// INSERT … RETURNING) or updates, runs the EditorSpec's beforeWrite/afterWrite
// hooks, writes the operation-log row with the real key ("J" for an insert,
// "L" for an update) and commits. A failure rolls the unit back and leaves
// the record as the user left it.
//
//   kv::ui::EditorSpec s{&kTema};
//   s.checks = {{"GNOS", "Nav ievadīts nosaukums !!!", [](const Record& r) { return IsEmptyValue(r["GNOS"]); }}};
//   s.startValues = [this](Record& r) { r["ISSTUDKURSS"] = CourseIsn; };
//   kv::ui::RecordEditing e(s);
//   e.open(-17);                    // a copy of row 17
//   e.record()["GNOS"] = "Cits";
//   auto res = e.save();            // res.ok, res.key / res.message + res.focusField / res.error

#include "core/RecordStore.h"

#include <QString>
#include <functional>

namespace kv::ui {

// A check of the record before it is written: when `fails` answers true the
// save stops with `message` and the focus goes to the control of `field`.
struct FieldCheck {
    QString field;
    QString message;
    std::function<bool(const kv::core::Record&)> fails;
};

// A value counts as empty when it is NULL or an empty text (a text of blanks is not empty).
bool IsEmptyValue(const QVariant& value);

struct EditorSpec {
    const kv::core::TableDef* table = nullptr;
    // The operation-log number; default: the record's GNOS.
    std::function<QString(const kv::core::Record&)> logNumber = {};
    // Starting values of a new record (after the audit stamps).
    std::function<void(kv::core::Record&)> startValues = {};
    QList<FieldCheck> checks = {};
    // Inside the unit of work, before the row is written (may read the database).
    std::function<void(kv::core::Record&)> beforeWrite = {};
    // Inside the unit of work, after the row is written, with its key.
    std::function<void(const kv::core::Record&, int key)> afterWrite = {};
    // Whether the operation log gets a row for each save.
    bool log = true;
};

enum class EditMode { None, New, Copy, Edit };

struct SaveResult {
    bool ok = false;
    int key = 0;        // the saved row's key
    QString message;    // a failed check's message
    QString focusField; // and its field
    QString error;      // a database refusal: the server's text
};

class RecordEditing {
public:
    explicit RecordEditing(EditorSpec spec);

    // Prepares the record for the key. False when the row to edit or copy does not exist.
    bool open(int editKey);
    EditMode mode() const { return m_mode; }
    // The row's key: 0 until a new record or a copy is saved.
    int key() const { return m_key; }
    // The key of the copied row (0 unless a copy).
    int sourceKey() const { return m_sourceKey; }
    kv::core::Record& record() { return m_record; }
    const kv::core::Record& record() const { return m_record; }
    const EditorSpec& spec() const { return m_spec; }
    const kv::core::RecordStore& store() const { return m_store; }

    // The ordered checks only: the first failure, or an ok result.
    SaveResult check() const;
    // Checks, then writes, logs and commits as one unit.
    SaveResult save();

    // Writes only the given columns of a stored row at once (its own unit of
    // work, no log row) and keeps them in the record. While the row is not
    // stored yet (a new record or an unsaved copy) the values only go into
    // the record and are written by save(). A refusal changes nothing.
    enum class ColumnWrite { Stored, Pending, Failed };
    ColumnWrite writeColumnsNow(const kv::core::Record& values, QString* error = nullptr);

private:
    EditorSpec m_spec;
    kv::core::RecordStore m_store;
    EditMode m_mode = EditMode::None;
    int m_key = 0;
    int m_sourceKey = 0;
    kv::core::Record m_record;
};

} // namespace kv::ui
