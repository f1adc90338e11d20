#pragma once

// Reading and writing order headers and their student lines. Every function
// works in the transaction it is given and never commits; the window owns
// the unit of work. The operation-log row of a change is written in the
// same transaction, after the change itself succeeded.

#include "affairs/OrderRules.h"
#include "core/ui/Progress.h"
#include "core/ui/RecordEditing.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace kv::affairs {

// --- Numbering ----------------------------------------------------------
// Takes the next order number from N_ISI (PAVNR_PREFIX followed by
// PAVNR_COUNTER; an empty counter gives the bare prefix) and advances the
// counter in the same statement, in a short transaction of its own on the
// connection, committed at once: the number is used up even when the order
// is never saved, and two workstations never get the same number. A lock
// held by another workstation is waited out briefly; a DbError when it
// stays.
QString TakeOrderNumber(kv::db::Connection& connection);

// --- Header -------------------------------------------------------------
// Of the columns the header editor writes, the ones a signed order keeps.
const QStringList& LockedWhenSigned();

// The header with its kind's name (PAVELE_NOS), KIND_MISSING and flags; an
// empty map when there is no such live header.
QVariantMap ReadOrderHeader(kv::db::Transaction& tr, int isn);

// Takes the order for this unit of work: the header row is locked until the
// unit ends. Adding or removing students, deleting the order and signing it
// each take it first, so two workstations working on one order take turns:
// the second is refused at once (a DbError that is a lock conflict) and
// never acts on what the first is changing, and after the first commits it
// sees the order as that one left it. Gives the header's DZESTS and
// DATUMS_PARAKSTS as stored now; an empty map when there is no such row.
QVariantMap LockOrderHeader(kv::db::Transaction& tr, int isn);

// What the header editor knows of the order kinds: their keys in name
// order and their flags.
struct OrderKinds {
    QList<int> keys;
    QHash<int, QString> names;
    QHash<int, OrderKindFlags> flags;
    OrderKindFlags of(int kind) const { return flags.value(kind); }
    // The kind a new order proposes: the eleventh by name, or the last of
    // fewer; 0 when there is none.
    int proposed() const;
    static OrderKinds read(kv::db::Transaction& tr);
};

// The order header as the shared record editor writes it (only the columns
// the user changed, and only while they still hold what was read):
//  - a new header: the order date today, the number taken for it
//    (`newNumber`), the proposed kind with its fields' defaults, live;
//  - the save checks of CheckOrderHeader, in their order, by the kind the
//    record names;
//  - under the order's lock (LockOrderHeader, so signing, deleting and the
//    students wait): a deleted order is not saved, and a signed one keeps its
//    date, number and kind (a change of them is refused, saying so);
//  - the log row "J" (new) or "L" with the order's number and date.
kv::ui::EditorSpec OrderHeaderSpec(std::shared_ptr<const OrderKinds> kinds, std::function<QString()> newNumber);
inline QString SignedMeanwhileText()
{
    return QStringLiteral("Rīkojums pa to laiku ir parakstīts: tā datumu, numuru un veidu mainīt vairs nedrīkst !!!");
}
inline QString DeletedOrderText()
{
    return QStringLiteral("Rīkojums nav atrasts (tas ir dzēsts) !!!");
}

// Marks the header deleted (its lines and a signed order's effects stay),
// the order taken first. Logged "D". False when there was no live header.
bool DeleteOrderHeader(kv::db::Transaction& tr, int isn);

// --- Student lines ------------------------------------------------------
struct AddStudentsResult {
    QString refusal;   // non-empty: nothing was written
    int added = 0;     // new lines
    int revived = 0;   // removed lines put back
    int ignored = 0;   // students left out (a surname change takes one)
    // Done, or stopped by the user (Cancelled) or the program's end (Ended):
    // a stopped addition has taken back every student it put on the order.
    kv::ui::RunEnd end = kv::ui::RunEnd::Done;
};
// Why no students can be added to the order now (empty: they can); reads
// only, so the window can say it before the student selection opens.
QString AddStudentsRefusal(kv::db::Transaction& tr, int headerIsn);
// Puts the students (N_STUDENTS keys) on the order through the order
// builder, in surname order; a student whose line was removed gets it back.
// A signed or deleted order takes no students; a surname-change order takes
// one. The order is taken first (LockOrderHeader) and checked under the lock.
// The progress hears each student (CountedStep of the name) before the
// student is added; it, or the program's end, may stop the additions between
// two students, and they are then all taken back (they are one unit).
AddStudentsResult AddStudentsToOrder(kv::db::Transaction& tr, int headerIsn, const QList<int>& students,
                                     kv::ui::Progress& progress);

// Marks the lines removed, each logged "D", the order taken first. A signed
// order keeps its students: the refusal text is returned and nothing is
// written.
QString RemoveStudentsFromOrder(kv::db::Transaction& tr, int headerIsn, const QList<int>& lineKeys);

// Texts of the refusals, shared with the window's checks.
QString SignedOrderStudentsRefusal();

} // namespace kv::affairs
