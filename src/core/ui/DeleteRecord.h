#pragma once

// Deleting one row the way every list window of the system does it: the
// refusals of key 0 (nothing listed) and of a table's placeholder row (key 1
// where core/Placeholders has one), the Yes/No question, then the DELETE and
// its operation-log row ("D") committed together in one unit of work. A delete
// the database refuses because other rows still refer to the row (a foreign
// key, or a reference guard raising KV_IR_ATSAUCES) shows
// ReferencedMessage + the server's text and writes nothing; any other error
// is shown as what it is.
//
//   kv::ui::DeleteRequest d{&kPasniedzejs, key, surname + " " + name};
//   d.logNumber = surname + " " + name;           // d.log = false: no log row
//   if (kv::ui::ConfirmAndDelete(this, d) == kv::ui::DeleteOutcome::Deleted) reload();
//
// A table whose rows are only marked deleted gives its own question and the
// marking (which writes its own log row) instead of the DELETE:
//
//   d.question = "Vai vēlaties dzēst ievadīto testu " + title + " ?"; d.okCancel = true;
//   d.remove = [key](kv::db::Transaction& tr) { return MarkDeleted(tr, key); };

#include "core/RecordStore.h"
#include "core/ui/WriteFailure.h"
#include "platform/db/DbError.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace kv::db {
class Transaction;
}

namespace kv::ui {

inline const QString ReferencedMessage = QStringLiteral("Atrasti ieraksti saistītajās tabulās, dzēst nedrīkst !!! ");
inline const QString NothingToDeleteMessage = QStringLiteral("Nav datu, ko dzēst !!!");
inline const QString SystemRowDeleteMessage = QStringLiteral("Šis ir sistēmas parametrs, dzēst nedrīkst !!!");
inline const QString SystemRowEditMessage = QStringLiteral("Tas ir sistēmas parametrs, labot nedrīkst !!!");

// What the rows of a table are called for a user ("O_STUNDAS" is
// "nodarbības"): the one list of the tables' Latvian names, so no message
// shows a table's name. A table not on it is "citi ieraksti".
QString TableCaption(const QString& table);

// Whether the database refused a write because other rows refer to the row:
// a foreign key, or the exception KV_IR_ATSAUCES of a reference guard.
bool IsReferenceRefusal(const kv::db::DbError& error);
// The refusal as the user should read it: for a foreign key the sentence
// kept for that key (what still refers to the row), else "Ierakstu izmanto"
// and the referring rows' Latvian name (TableCaption); for a guard its own
// sentence without the exception's name and without a table name; else the
// server's text.
QString RefusalText(const kv::db::DbError& error);

// What a request's own removal (DeleteRequest::remove) throws when a rule of
// the program refuses it ("the order is signed meanwhile"): the user reads
// these words as a plain warning, not as a failed write with the reason
// hidden behind the detail.
struct RemovalRefused {
    QString text;
};

struct DeleteResult {
    bool ok = false;
    bool referenced = false; // refused because other rows refer to it
    QString refusal;         // refused by the program's own rule (RemovalRefused), in its words
    QString error;           // the server's text when not ok
    WriteFailure failure;    // what kind of failure (a lock conflict is told in plain words)
};

// DELETE of the row and, when `log` is set, its log row ("D", `logNumber`,
// the table's name, today, the key) in one unit of work.
DeleteResult DeleteRow(const kv::core::TableDef& table, int key, bool log, const QString& logNumber);
// The request's own removal (DeleteRequest::remove) in one unit of work,
// with the same refusal handling; a row already gone is a Gone failure.
DeleteResult RemoveRow(const std::function<bool(kv::db::Transaction&)>& remove);

struct DeleteRequest {
    const kv::core::TableDef* table = nullptr;
    int key = 0;
    QString name;        // shown in the question "Vai tiešām vēlaties dzēst <name> ?"
    bool log = true;
    QString logNumber;   // the log's number (its first 10 characters are kept)
    // Text put between the refusal message and the server's text (e.g. who has grades).
    std::function<QString()> refusalDetail = {};
    // The whole question; empty: "Vai tiešām vēlaties dzēst <name> ?".
    QString question = {};
    bool okCancel = false;        // the question's buttons are OK/Cancel instead of Yes/No
    QString caption = {};         // the question's title (empty: the usual one)
    bool noByDefault = false;     // Enter answers No (or Cancel)
    // Key 1 refused with SystemRowDeleteMessage. Unset: exactly when key 1 of
    // `table` is its placeholder row (HasPlaceholderRow); a table whose key 1
    // is kept for another reason (the first order kind) says so here.
    std::optional<bool> keyOneProtected = {};
    // Instead of the DELETE and its log row, inside the same unit of work
    // (e.g. marking the row deleted with a log row of its own); false when
    // the row is gone.
    std::function<bool(kv::db::Transaction&)> remove = {};
};

enum class DeleteOutcome { Deleted, Nothing, Protected, Declined, Refused, Failed };

// The whole delete dialogue through the prompts seam.
DeleteOutcome ConfirmAndDelete(QWidget* parent, const DeleteRequest& request);

} // namespace kv::ui
