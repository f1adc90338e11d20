#pragma once

// The record editor protocol without widgets. The opener's key says what to
// edit: 0 a new record, a negative key a copy of that record, a positive key
// that record. open() prepares the record value once (audit stamps, starting
// values; a copy is only built here, nothing is written); save() runs the
// ordered checks (the first failure is returned with its message and field),
// then in ONE unit of work inserts (getting the row's own key from
// INSERT … RETURNING) or updates, runs the EditorSpec's hooks (beforeWrite,
// verify, verifyWritten, afterWrite), writes the operation-log row with the
// real key ("J" for an insert, "L" for an update) and commits. A failure
// rolls the unit back and leaves the record as the user left it.
//
// Another workstation saving the same rows at this moment holds them only
// for its own short unit of work: a save refused for that (a lock conflict)
// is run again after a short pause for a few seconds before the refusal is
// told (WriteFailure), so two saves one after the other both succeed.
//
// An update writes only the columns that differ from what open() read (and
// the edit stamps), and only while each of them still holds what was read:
// the row is locked, and a column another workstation changed meanwhile
// refuses the save (SaveResult::conflict). The record then holds the row as
// it is now, with the user's other changes kept on top, for the user to see
// and save again; nothing of the other workstation's work is overwritten.
//
//   kv::ui::EditorSpec s{&kTema};
//   s.checks = {{"GNOS", "Nav ievadīts nosaukums !!!", [](const Record& r) { return IsEmptyValue(r["GNOS"]); }}};
//   s.startValues = [this](Record& r) { r["ISSTUDKURSS"] = CourseIsn; };
//   kv::ui::RecordEditing e(s);
//   e.open(-17);                    // a copy of row 17
//   e.record()["GNOS"] = "Cits";
//   auto res = e.save();            // res.ok, res.key / res.message + res.focusField / res.error

#include "core/RecordStore.h"
#include "core/ui/WriteFailure.h"

#include <QString>
#include <functional>

namespace kv::ui {

// A check of the record before it is written: when `fails` answers true the
// save stops with `message` and the focus goes to the control of `field`.
struct FieldCheck {
    QString field;
    QString message;
    std::function<bool(const kv::core::Record&)> fails;
    // The message when it depends on the values (used instead of `message`).
    std::function<QString(const kv::core::Record&)> describe = {};
};

// What a check that needs the database answers: empty `message` when the
// save may go on, else why not and the field the user is sent to.
struct Refusal {
    QString message;
    QString field;
};

// The checks of a rule that answers, for a record, its first failure (the
// message and the field; an empty message when all pass), one FieldCheck per
// field in `fields` order: a rule kept as one function (CheckInvoiceHeader)
// becomes an editor's ordered checks without being written twice.
QList<FieldCheck> OrderedChecks(const QStringList& fields, std::function<Refusal(const kv::core::Record&)> firstFailure);

// A value counts as empty when it is NULL or an empty text (a text of blanks is not empty).
bool IsEmptyValue(const QVariant& value);
// Whether two values of one column are the same as far as a user can tell:
// NULL and empty text alike, numbers by value, a date and a date-time at midnight.
bool SameValue(const QVariant& a, const QVariant& b);

struct EditorSpec {
    const kv::core::TableDef* table = nullptr;
    // The operation-log number; default: the record's GNOS.
    std::function<QString(const kv::core::Record&)> logNumber = {};
    // Starting values of a new record (after the audit stamps).
    std::function<void(kv::core::Record&)> startValues = {};
    QList<FieldCheck> checks = {};
    // Inside the unit of work (its transaction given), before the row is written.
    std::function<void(kv::db::Transaction&, kv::core::Record&)> beforeWrite = {};
    // Checks that need the database (a number another row has, a row that
    // money is placed on, a document signed or deleted meanwhile), inside
    // the unit of work after beforeWrite; a
    // refusal stops the save with its message, nothing written. `loaded` is
    // the row as the editor read it (empty for a new row).
    std::function<Refusal(kv::db::Transaction&, const kv::core::Record& record, const kv::core::Record& loaded)> verify = {};
    // How a new row is written, instead of the store's INSERT … RETURNING of
    // the record (e.g. a payment placed on invoices, which writes several
    // rows and their log rows); returns the key of the row the editor shows.
    std::function<int(kv::db::Transaction&, kv::core::Record&)> insert = {};
    // Checks of what the write makes of rows the database keeps from this
    // one (an invoice's total, summed from its lines): inside the unit of
    // work right after the row is written, so they see the row with what
    // other workstations stored; a refusal stops the save with its message
    // and field, and the write is taken back.
    std::function<Refusal(kv::db::Transaction&, const kv::core::Record& record, const kv::core::Record& loaded)>
        verifyWritten = {};
    // Inside the unit of work, after the row is written, with its key.
    std::function<void(kv::db::Transaction&, const kv::core::Record&, int key)> afterWrite = {};
    // Whether the operation log gets a row for each save.
    bool log = true;
    // With `log` set: writes the log row itself instead of the standard one
    // (its own number and date), inside the unit of work after the row;
    // `inserted` tells a new row from a change.
    std::function<void(kv::db::Transaction&, const kv::core::Record&, int key, bool inserted)> writeLog = {};
};

enum class EditMode { None, New, Copy, Edit };

struct SaveResult {
    bool ok = false;
    int key = 0;        // the saved row's key
    QString message;    // a failed check's message
    QString focusField; // and its field
    QString error;      // a database refusal: the server's text
    WriteFailure failure; // and what kind of refusal it was
    // Another workstation changed these columns since the record was read;
    // the record now shows the row as stored, with the user's other changes.
    bool conflict = false;
    QStringList conflictColumns;
};

inline const QString ChangedMeanwhileMessage =
    QStringLiteral("Kamēr labojāt, šo ierakstu saglabāja cits lietotājs.\n"
                   "Laukos, ko mainījāt jūs abi, tagad redzamas viņa saglabātās vērtības; "
                   "pārējie jūsu labojumi ir saglabāti logā.\n"
                   "Pārbaudiet datus un saglabājiet vēlreiz.");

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
    // The row as it was read (empty for a new record or a copy).
    const kv::core::Record& loaded() const { return m_loaded; }
    // The columns of `values` that differ from what was read (stamps and key left out).
    QStringList changedColumns(const kv::core::Record& values) const;
    const EditorSpec& spec() const { return m_spec; }
    const kv::core::RecordStore& store() const { return m_store; }

    // The ordered checks only: the first failure, or an ok result.
    SaveResult check() const;
    // Checks, then writes, logs and commits as one unit.
    SaveResult save();
    // The same checks and writes inside a unit of work the caller owns: the
    // caller commits (or rolls back, after which the editing's key and
    // record no longer say what is stored). For logic that writes a record
    // as part of a larger unit, and for the rules' tests.
    SaveResult saveIn(kv::db::Transaction& tr);
    // Prepares an edit of a row as the caller read it earlier (its key in the
    // key column), without reading it again: a save then writes what differs
    // from `read`, and only while the row still holds it.
    void openRead(const kv::core::Record& read);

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
    kv::core::Record m_loaded;
    bool isStamp(const QString& column) const;
    SaveResult saveOnce();
    SaveResult writeIn(kv::db::Transaction& tr, kv::core::Record& work);
    void finishSave(const kv::core::Record& work, int key);
    void takeChangedRow(kv::db::Transaction& tr, const QStringList& clash);
};

} // namespace kv::ui
