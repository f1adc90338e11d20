/*
 * Writes payments to O_APMAKS_HD and keeps each payment's money split in two: SUMMA is the part
 * placed on invoices, PARPALIKUMS the part still unplaced, and together they are the whole
 * payment. A new payment's row is inserted first, because its key goes into the stamp that the
 * ledger functions take; they place what they can, and the split is then corrected by the amount
 * they return. Edits go through the editor spec built by PaymentSpec, which changes the row's
 * details and renews the stamp on linked invoices. The functions work in the caller's transaction,
 * so a failure halfway must end in a rollback by the caller.
 */
#include "finance/Payments.h"

#include "finance/FinanceTables.h"
#include "platform/clock/Clock.h"

#include "core/Amounts.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/db/Query.h"

using kv::db::Query;

namespace kv::finance {

namespace {

const QString kTable = QStringLiteral("O_APMAKS_HD");

// The log takes a date with time: the start of the day, or a null value for an invalid date.
QDateTime dayOf(const QDate& d)
{
    return d.isValid() ? d.startOfDay() : QDateTime();
}

// An invalid date is stored as NULL.
QVariant dateParam(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

// The caller decides the split: (0, amount) for a payment to be placed afterwards, (0, 0) when
// setPlaced will fill it in. The lengths 20 and 11 are those CheckPaymentEntry allows, so an entry
// that passed it is stored uncut.
int insertPayment(kv::db::Transaction& tr, const PaymentEntry& e, int student, Cents summa, Cents parpalikums)
{
    return Query::insertReturningIsn(
        tr,
        QStringLiteral("INSERT INTO O_APMAKS_HD (DATUMS, NUMURS, SUMMA, PARPALIKUMS, ISSTUDENTS, APMAKSVEIDS, "
                       "STUD_GRAMATV, MAKSAT_REGNR) VALUES (:DATUMS, :NUMURS, :SUMMA, :PARPALIKUMS, :ISSTUDENTS, "
                       ":APMAKSVEIDS, :STUD_GRAMATV, :MAKSAT_REGNR) RETURNING ISN"),
        {{QStringLiteral("DATUMS"), dateParam(e.datums)},
         {QStringLiteral("NUMURS"), e.numurs.left(20)},
         {QStringLiteral("SUMMA"), Money(summa)},
         {QStringLiteral("PARPALIKUMS"), Money(parpalikums)},
         {QStringLiteral("ISSTUDENTS"), student},
         {QStringLiteral("APMAKSVEIDS"), e.apmaksveids},
         {QStringLiteral("STUD_GRAMATV"), NormalKind(e.kind)},
         {QStringLiteral("MAKSAT_REGNR"), e.maksatRegNr.isEmpty() ? QVariant() : QVariant(e.maksatRegNr.left(11))}});
}

// The number is cut exactly as in insertPayment, so the stamp on an invoice equals the payment
// row's number; restampInvoices finds invoices by that equality. The student is passed apart from
// the entry because SaveOnChosenInvoices pays for several students with one entry.
PaymentStamp stampOf(int isn, const PaymentEntry& e, int student)
{
    PaymentStamp s;
    s.payment = isn;
    s.student = student;
    s.kind = NormalKind(e.kind);
    s.numurs = e.numurs.left(20);
    s.apmaksveids = e.apmaksveids;
    s.datums = e.datums;
    return s;
}

// Overwrites both amounts outright, whatever the row held before.
void setPlaced(kv::db::Transaction& tr, int payment, Cents summa, Cents parpalikums)
{
    // only for a row this road has just inserted, which no one else sees yet
    Query::execute(tr, QStringLiteral("UPDATE O_APMAKS_HD SET SUMMA=:S, PARPALIKUMS=:P WHERE ISN=:ISN"),
                   {{QStringLiteral("S"), Money(summa)}, {QStringLiteral("P"), Money(parpalikums)},
                    {QStringLiteral("ISN"), payment}});
}

} // namespace

QString ZeroAmountMessage()
{
    return QStringLiteral("Nav ievadīta apmaksas summa !!!");
}

// An empty result means the number fits and is passed on without the exclamation marks, since
// callers test for emptiness.
QString PaymentNumberTooLong(const QString& number)
{
    const QString why = kv::core::TooLongText(QStringLiteral("Apmaksas dokumenta numurs"), number, kPaymentNumberLength);
    return why.isEmpty() ? why : why + QStringLiteral(" !!!");
}

QString MovedPaymentMessage()
{
    return QStringLiteral("Apmaksa jau ir sadalīta rēķiniem, tāpēc to nevar pārcelt citam studējošajam !!!");
}

// The first failed check wins, so the user gets one message and one field at a time. On success
// the field is set to None, so a value left from an earlier call does not linger.
QString CheckPaymentEntry(const PaymentEntry& e, EntryField* field)
{
    auto refuse = [&](EntryField f, const QString& text) {
        if (field)
            *field = f;
        return text;
    };
    if (!e.datums.isValid())
        return refuse(EntryField::Date, QStringLiteral("Nav ievadīts apmaksas datums !!!"));
    // The first day itself is refused too: 02.01.1900 is the earliest date accepted.
    if (e.datums <= QDate(1900, 1, 1))
        return refuse(EntryField::Date, QStringLiteral("Datums nevar būt mazāks par 01.01.1900 !!!"));
    if (e.numurs.trimmed().isEmpty())
        return refuse(EntryField::Number, QStringLiteral("Nav ievadīts apmaksas dokumenta numurs !!!"));
    if (const QString why = PaymentNumberTooLong(e.numurs); !why.isEmpty())
        return refuse(EntryField::Number, why);
    if (e.student <= 0)
        return refuse(EntryField::Student, QStringLiteral("Nav izvēlēts studējošais !!!"));
    // Only exactly 0 is refused; a negative amount is a refund and passes.
    if (e.amount == 0)
        return refuse(EntryField::Amount, ZeroAmountMessage());
    if (const QString why = kv::core::TooLongText(QStringLiteral("Maksātāja kods"), e.maksatRegNr, 11); !why.isEmpty())
        return refuse(EntryField::PayerCode, why + QStringLiteral(" !!!"));
    if (field)
        *field = EntryField::None;
    return {};
}

SavedPayment SaveAdvance(kv::db::Transaction& tr, const PaymentEntry& e)
{
    SavedPayment r;
    // The whole amount goes into PARPALIKUMS, from where SpendOverpayment can place it later.
    r.isn = insertPayment(tr, e, e.student, 0, e.amount);
    r.rest = e.amount;
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), e.numurs, kTable, dayOf(e.datums), r.isn);
    return r;
}

SavedPayment SaveOnOpenInvoices(kv::db::Transaction& tr, const PaymentEntry& e, UnpaidOrder order)
{
    SavedPayment r;
    r.isn = insertPayment(tr, e, e.student, 0, e.amount);
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), e.numurs, kTable, dayOf(e.datums), r.isn);
    r.placed = AllocateFifo(tr, e.student, stampOf(r.isn, e, e.student), e.amount, e.kind, order);
    MovePlaced(tr, r.isn, r.placed);
    r.rest = e.amount - r.placed;
    return r;
}

QList<SavedPayment> SaveOnChosenInvoices(kv::db::Transaction& tr, const PaymentEntry& e,
                                         const QList<ChosenInvoice>& invoices)
{
    QList<SavedPayment> made;
    Cents toPlace = e.amount;
    // The loop header has no step of its own: the inner loop moves i past the run, and does so at
    // least once because the run's first invoice matches its own student.
    for (qsizetype i = 0; i < invoices.size() && !PlacingDone(e.amount, e.amount - toPlace);) {
        // the invoices of one student that come next: one payment row for them
        const int student = invoices[i].student;
        QList<int> own;
        for (; i < invoices.size() && invoices[i].student == student; ++i)
            own << invoices[i].invoice;
        // Another row follows, so the previous one keeps only what it placed; the rest travels on
        // in toPlace.
        if (!made.isEmpty())
            setPlaced(tr, made.last().isn, made.last().placed, 0);
        SavedPayment p;
        // Inserted with zero amounts because the share of this student is known only after
        // ApplyInTurn; setPlaced writes it when the next run starts or after the loop.
        p.isn = insertPayment(tr, e, student, 0, 0);
        kv::core::WriteOperationLog(tr, QStringLiteral("J"), e.numurs, kTable, dayOf(e.datums), p.isn);
        p.placed = ApplyInTurn(tr, own, stampOf(p.isn, e, student), toPlace);
        toPlace -= p.placed;
        made << p;
    }
    // Whatever no invoice took stays with the last row, so the rows together add up to the entry's
    // amount.
    if (!made.isEmpty()) {
        made.last().rest = toPlace;
        setPlaced(tr, made.last().isn, made.last().placed, toPlace);
    }
    return made;
}

PaymentRow ReadPayment(kv::db::Transaction& tr, int payment)
{
    PaymentRow r;
    Query q(tr, QStringLiteral("SELECT ISN, DATUMS, NUMURS, ISSTUDENTS, SUMMA, PARPALIKUMS, APMAKSVEIDS, "
                               "STUD_GRAMATV, MAKSAT_REGNR FROM O_APMAKS_HD WHERE ISN=:ISN"));
    q.bind(QStringLiteral("ISN"), payment);
    q.exec();
    // The default row has isn 0, which DeletePayment and SpendOverpayment test for.
    if (!q.next())
        return r;
    r.isn = q.value(QStringLiteral("ISN")).toInt();
    r.datums = q.value(QStringLiteral("DATUMS")).toDate();
    r.numurs = q.value(QStringLiteral("NUMURS")).toString();
    r.student = q.value(QStringLiteral("ISSTUDENTS")).toInt();
    r.summa = CentsOf(q, QStringLiteral("SUMMA"));
    r.parpalikums = CentsOf(q, QStringLiteral("PARPALIKUMS"));
    r.apmaksveids = q.value(QStringLiteral("APMAKSVEIDS")).toInt();
    r.kind = NormalKind(q.value(QStringLiteral("STUD_GRAMATV")).toInt());
    r.maksatRegNr = q.value(QStringLiteral("MAKSAT_REGNR")).toString();
    return r;
}

namespace {

// The stamp (date, number, type) the payment's invoices carry of it.
void restampInvoices(kv::db::Transaction& tr, const PaymentRow& before, const PaymentRow& after)
{
    // Only date, number and type make up the stamp, so a change of payer code or student alone
    // touches no invoice. Otherwise the update finds linked invoices by the old values: after a
    // number changes from R-1 to R-2, a linked invoice still showing R-1 with the old date and
    // type gets R-2, while one showing R-5 is left alone. NULL dates compare as equal, and a NULL
    // number or type is read as empty or 0.
    if (before.datums == after.datums && before.numurs == after.numurs && before.apmaksveids == after.apmaksveids)
        return;
    // an invoice whose stamp belongs to a later payment keeps it
    Query::execute(
        tr,
        QStringLiteral("UPDATE O_PAVOUT_HD SET APMAKS_DAT = :NDAT, APMAKS_NR = :NNR, APMAKSVEIDS = :NVEIDS "
                       "WHERE ISN IN (SELECT ISPAVOUTHD FROM O_APMAKS_DT WHERE ISAPMAKSHD = :P) "
                       "AND APMAKS_DAT IS NOT DISTINCT FROM :ODAT AND COALESCE(APMAKS_NR,'') = :ONR "
                       "AND COALESCE(APMAKSVEIDS,0) = :OVEIDS"),
        {{QStringLiteral("NDAT"), dateParam(after.datums)},
         {QStringLiteral("NNR"), after.numurs},
         {QStringLiteral("NVEIDS"), after.apmaksveids},
         {QStringLiteral("P"), before.isn},
         {QStringLiteral("ODAT"), dateParam(before.datums)},
         {QStringLiteral("ONR"), before.numurs},
         {QStringLiteral("OVEIDS"), before.apmaksveids}});
}

// PaymentSpec uses these names both for its list of checked fields and for the field of a refusal,
// so they must be the record's column names. None gives the empty text.
const char* columnOf(EntryField f)
{
    switch (f) {
    case EntryField::Date: return "DATUMS";
    case EntryField::Number: return "NUMURS";
    case EntryField::Student: return "ISSTUDENTS";
    case EntryField::Amount: return "SUMMA";
    case EntryField::PayerCode: return "MAKSAT_REGNR";
    case EntryField::None: break;
    }
    return "";
}

// An amount in a record may be missing, a scaled integer or a plain number. The scaled form is
// converted from its units and scale, without passing through a double.
Cents centsOfValue(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.metaType() == QMetaType::fromType<kv::db::ScaledInt>()) {
        const auto x = v.value<kv::db::ScaledInt>();
        return ToCents(Decimal{x.units, x.scale});
    }
    return ToCents(v.toDouble());
}

} // namespace

// Empty number, payer code, student and key become NULL, and PaymentRowOf turns them back into
// empty or 0. EditPayment builds both its old and its new values here, so an untouched field has
// the same form on both sides and does not look like a change.
kv::core::Record PaymentRecord(const PaymentRow& p)
{
    kv::core::RecordStore store(tables::O_APMAKS_HD());
    kv::core::Record r = store.blank();
    r[QStringLiteral("ISN")] = p.isn > 0 ? QVariant(p.isn) : QVariant();
    r[QStringLiteral("DATUMS")] = dateParam(p.datums);
    r[QStringLiteral("NUMURS")] = p.numurs.isEmpty() ? QVariant() : QVariant(p.numurs);
    r[QStringLiteral("ISSTUDENTS")] = p.student > 0 ? QVariant(p.student) : QVariant();
    r[QStringLiteral("SUMMA")] = Money(p.summa);
    r[QStringLiteral("PARPALIKUMS")] = Money(p.parpalikums);
    r[QStringLiteral("APMAKSVEIDS")] = p.apmaksveids;
    r[QStringLiteral("STUD_GRAMATV")] = p.kind;
    r[QStringLiteral("MAKSAT_REGNR")] = p.maksatRegNr.isEmpty() ? QVariant() : QVariant(p.maksatRegNr);
    return r;
}

PaymentRow PaymentRowOf(const kv::core::Record& r)
{
    PaymentRow p;
    p.isn = r.value(QStringLiteral("ISN")).toInt();
    const QVariant d = r.value(QStringLiteral("DATUMS"));
    // The date may sit in the record as a date or as a date with time; only the day is kept.
    p.datums = d.typeId() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
    p.numurs = r.value(QStringLiteral("NUMURS")).toString();
    p.student = r.value(QStringLiteral("ISSTUDENTS")).toInt();
    p.summa = centsOfValue(r.value(QStringLiteral("SUMMA")));
    p.parpalikums = centsOfValue(r.value(QStringLiteral("PARPALIKUMS")));
    p.apmaksveids = r.value(QStringLiteral("APMAKSVEIDS")).toInt();
    p.kind = NormalKind(r.value(QStringLiteral("STUD_GRAMATV")).toInt());
    p.maksatRegNr = r.value(QStringLiteral("MAKSAT_REGNR")).toString();
    return p;
}

PaymentEntry PaymentEntryOf(const kv::core::Record& r)
{
    const PaymentRow p = PaymentRowOf(r);
    PaymentEntry e;
    e.datums = p.datums;
    e.numurs = p.numurs;
    e.student = p.student;
    e.amount = p.summa + p.parpalikums;
    e.apmaksveids = p.apmaksveids;
    e.kind = p.kind;
    e.maksatRegNr = p.maksatRegNr;
    return e;
}

// Joins the payment's rules to the general editor: start values, checks on the entry alone, a
// check against the database, then the write, the re-stamping and the log row. The hooks are
// copied into the lambdas, so they may run after the caller's own hooks object is gone, but
// whatever they refer to must still exist.
kv::ui::EditorSpec PaymentSpec(const PaymentSpecHooks& hooks)
{
    kv::ui::EditorSpec s{&tables::O_APMAKS_HD()};
    s.startValues = [hooks](kv::core::Record& r) {
        r[QStringLiteral("DATUMS")] = hooks.startDate ? hooks.startDate() : kv::clock::today();
        r[QStringLiteral("PARPALIKUMS")] = Money(0);
        r[QStringLiteral("APMAKSVEIDS")] = Bank;
        r[QStringLiteral("STUD_GRAMATV")] = StudentDocs;
    };
    // the checks of a save in their order, each sending the user to its field
    QStringList fields;
    // The list must follow the order in which CheckPaymentEntry tests the fields.
    for (EntryField f : {EntryField::Date, EntryField::Number, EntryField::Student, EntryField::Amount, EntryField::PayerCode})
        fields << QString::fromLatin1(columnOf(f));
    // Runs the full check again and names the column of its first failure; an empty text means no
    // refusal.
    s.checks = kv::ui::OrderedChecks(fields, [](const kv::core::Record& r) {
        EntryField f = EntryField::None;
        const QString why = CheckPaymentEntry(PaymentEntryOf(r), &f);
        return kv::ui::Refusal{why, QString::fromLatin1(columnOf(f))};
    });
    // the row as read, kept by the check inside the unit for the re-stamping after the write
    auto read = std::make_shared<kv::core::Record>();
    // Runs before afterWrite, which relies on the record kept here. Copies of the spec share that
    // record, so one spec must not serve two saves that overlap.
    s.verify = [read](kv::db::Transaction& tr, const kv::core::Record& r, const kv::core::Record& loaded) {
        *read = loaded;
        // Nothing was loaded for a new payment, so there are no links to protect; the empty copy
        // also makes afterWrite skip the re-stamping.
        if (loaded.isEmpty())
            return kv::ui::Refusal{};
        const PaymentRow before = PaymentRowOf(loaded);
        // The links are counted only when the student really changed, and inside the transaction,
        // so the answer comes from the database and not from what the window showed.
        if (PaymentRowOf(r).student != before.student
            && Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM O_APMAKS_DT WHERE ISAPMAKSHD=:P"),
                             {{QStringLiteral("P"), before.isn}})
                       .toInt()
                > 0)
            return kv::ui::Refusal{MovedPaymentMessage(), QStringLiteral("ISSTUDENTS")};
        return kv::ui::Refusal{};
    };
    // a new payment is placed as the window decided (it writes its rows and their log rows)
    s.insert = [hooks](kv::db::Transaction& tr, kv::core::Record& r) {
        // The entry is built from the record, so the placing receives SUMMA and PARPALIKUMS as one
        // amount.
        return hooks.place ? hooks.place(tr, PaymentEntryOf(r)) : SaveAdvance(tr, PaymentEntryOf(r)).isn;
    };
    s.afterWrite = [read](kv::db::Transaction& tr, const kv::core::Record& r, int) {
        // Comparing the loaded row with the saved one lets restampInvoices return at once when the
        // stamp is the same.
        if (!read->isEmpty())
            restampInvoices(tr, PaymentRowOf(*read), PaymentRowOf(r));
    };
    s.writeLog = [](kv::db::Transaction& tr, const kv::core::Record& r, int key, bool inserted) {
        if (inserted)
            return; // the placing wrote a "J" row for each payment row it made
        const PaymentRow p = PaymentRowOf(r);
        kv::core::WriteOperationLog(tr, QStringLiteral("L"), p.numurs, kTable, dayOf(p.datums), key);
    };
    return s;
}

// Runs the same checks, re-stamping and log as the payments window. The spec needs no hooks,
// because the start date and the placing matter only for a new payment.
QString EditPayment(kv::db::Transaction& tr, const PaymentRow& before, const PaymentRow& after)
{
    kv::ui::RecordEditing e(PaymentSpec({}));
    // The caller's earlier reading serves as the loaded row, so the save compares with what the
    // user saw.
    e.openRead(PaymentRecord(before));
    const kv::core::Record given = PaymentRecord(after);
    // what an edit may change; the amounts are the ledger's
    for (const char* c : {"DATUMS", "NUMURS", "ISSTUDENTS", "APMAKSVEIDS", "MAKSAT_REGNR"})
        e.record()[QLatin1String(c)] = given.value(QLatin1String(c));
    const kv::ui::SaveResult r = e.saveIn(tr);
    if (r.ok)
        return {};
    // A refusal brings its own message; the error text is used only when there is none.
    return !r.message.isEmpty() ? r.message : r.error;
}

void DeletePayment(kv::db::Transaction& tr, int payment)
{
    const PaymentRow row = ReadPayment(tr, payment);
    // A payment already gone is no error: nothing is written, not even a log row.
    if (row.isn == 0)
        return;
    // The links must be taken back while the payment row still exists; deleting the row first
    // would leave invoices counting money from a payment that is gone.
    ReverseAllocations(tr, payment);
    kv::core::WriteOperationLog(tr, QStringLiteral("D"), row.numurs, kTable, dayOf(row.datums), payment);
    Query::execute(tr, QStringLiteral("DELETE FROM O_APMAKS_HD WHERE ISN=:ISN"), {{QStringLiteral("ISN"), payment}});
}

SpendResult SpendOverpayment(kv::db::Transaction& tr, int payment, const QList<int>* chosen, UnpaidOrder order)
{
    const PaymentRow row = ReadPayment(tr, payment);
    SpendResult r;
    // Both amounts start equal, so the early return reports that nothing moved.
    r.before = r.after = row.parpalikums;
    if (row.isn == 0 || row.parpalikums == 0)
        return r;
    const PaymentStamp stamp = ReadPaymentStamp(tr, payment);
    Cents placed = 0;
    if (chosen) {
        // only the payment's own student's invoices
        QList<int> own;
        for (int invoice : *chosen)
            if (Query::scalar(tr, QStringLiteral("SELECT ISSTUDENTS FROM O_PAVOUT_HD WHERE ISN=:ISN"),
                              {{QStringLiteral("ISN"), invoice}})
                    .toInt()
                == row.student)
                own << invoice;
        // The order of `chosen` is kept, so earlier invoices are served first when the money runs
        // short.
        placed = ApplyInTurn(tr, own, stamp, row.parpalikums);
    } else {
        // The row's kind limits the search to invoices of the same kind as the payment.
        placed = AllocateFifo(tr, row.student, stamp, row.parpalikums, row.kind, order);
    }
    MovePlaced(tr, payment, placed);
    r.after = row.parpalikums - placed;
    kv::core::WriteOperationLog(tr, QStringLiteral("PARP"), row.numurs, kTable, dayOf(row.datums), payment,
                                QStringLiteral("SakumaPārpal=") + FormatAmount(r.before)
                                    + QStringLiteral(" BeiguPārpalik=") + FormatAmount(r.after));
    return r;
}

// Total less paid, with NULL counted as 0: 100.00 with 40.00 paid gives 60.00. The figure can be
// out of date by the time the payment is saved, so PayOneInvoice reads it again.
Cents InvoiceOpenAmount(kv::db::Transaction& tr, int invoice)
{
    Query q(tr, QStringLiteral("SELECT COALESCE(KOPSUMMA,0) - COALESCE(APMAKS_SUM,0) AS ATLIKUMS "
                               "FROM O_PAVOUT_HD WHERE ISN=:ISN"));
    q.bind(QStringLiteral("ISN"), invoice);
    q.exec();
    return q.next() ? CentsOf(q, QStringLiteral("ATLIKUMS")) : 0;
}

// The refusals come before the first write, so a result with a refusal has payment 0 and left no
// row behind. Student and kind are taken from the invoice and not from the request.
PayOneResult PayOneInvoice(kv::db::Transaction& tr, const PayOneRequest& req)
{
    PayOneResult r;
    if (req.amount == 0) {
        r.refusal = ZeroAmountMessage();
        return r;
    }
    if (req.document.trimmed().isEmpty()) {
        r.refusal = QStringLiteral("Nav ievadīts apmaksas dokumenta numurs !!!");
        return r;
    }
    if (const QString why = PaymentNumberTooLong(req.document); !why.isEmpty()) {
        r.refusal = why;
        return r;
    }
    // Covers a missing date as well, with the same message.
    if (!req.datums.isValid() || req.datums <= QDate(1900, 1, 1)) {
        r.refusal = QStringLiteral("Datums nevar būt mazāks par 01.01.1900 !!!");
        return r;
    }
    Query q(tr, QStringLiteral("SELECT ISSTUDENTS, STUD_GRAMATV, COALESCE(KOPSUMMA,0) - COALESCE(APMAKS_SUM,0) "
                               "AS ATLIKUMS FROM O_PAVOUT_HD WHERE ISN=:ISN"));
    q.bind(QStringLiteral("ISN"), req.invoice);
    q.exec();
    if (!q.next()) {
        r.refusal = QStringLiteral("Rēķins nav atrasts (varbūt dzēsts) !!!");
        return r;
    }
    // what is open now, not what the dialog showed
    if (CentsOf(q, QStringLiteral("ATLIKUMS")) < kAllocateFrom) {
        r.refusal = QStringLiteral("Rēķins jau ir apmaksāts !!!");
        return r;
    }
    PaymentEntry e;
    e.datums = req.datums;
    e.numurs = req.document;
    e.student = q.value(QStringLiteral("ISSTUDENTS")).toInt();
    e.amount = req.amount;
    e.apmaksveids = req.apmaksveids;
    e.kind = NormalKind(q.value(QStringLiteral("STUD_GRAMATV")).toInt());
    // The student and the kind are read from the query above, so it can be closed only here,
    // before the writes begin.
    q.close();
    r.payment = insertPayment(tr, e, e.student, 0, e.amount);
    kv::core::WriteOperationLog(tr, QStringLiteral("J"), req.document, kTable, dayOf(req.datums), r.payment);
    // What the invoice cannot take stays on the payment: 100.00 paid on an invoice with 60.00 open
    // gives placed 60.00 and rest 40.00.
    r.placed = ApplyToInvoice(tr, req.invoice, stampOf(r.payment, e, e.student), e.amount);
    MovePlaced(tr, r.payment, r.placed);
    r.rest = e.amount - r.placed;
    return r;
}

// The key is padded or cut to six characters to keep the columns aligned, so this text is for
// display; use `isn` to identify the invoice.
QString RelinkTarget::text() const
{
    return QString::number(isn).leftJustified(6, u' ', true) + QStringLiteral("| ")
        + datums.toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral(" | ") + numurs + QStringLiteral(" | ")
        + FormatAmount(kopsumma);
}

// Invoices already paid, and those the payment is linked to now, are listed too, since no open
// amount is asked for. An unknown payment gives an empty list.
QList<RelinkTarget> RelinkTargets(kv::db::Transaction& tr, int payment)
{
    const PaymentStamp p = ReadPaymentStamp(tr, payment);
    QList<RelinkTarget> list;
    if (p.payment == 0)
        return list;
    // The statement has no spaces of its own around the kind condition, so KindCondition has to
    // bring them at both ends.
    Query q(tr, QStringLiteral("SELECT ISN, DATUMS, NUMURS, KOPSUMMA FROM O_PAVOUT_HD WHERE ISSTUDENTS=:S AND")
                    + KindCondition(QStringLiteral("O_PAVOUT_HD"), p.kind)
                    + QStringLiteral("ORDER BY DATUMS, NUMURS, ISN"));
    q.bind(QStringLiteral("S"), p.student);
    q.exec();
    while (q.next()) {
        RelinkTarget t;
        t.isn = q.value(QStringLiteral("ISN")).toInt();
        t.datums = q.value(QStringLiteral("DATUMS")).toDate();
        t.numurs = q.value(QStringLiteral("NUMURS")).toString();
        t.kopsumma = CentsOf(q, QStringLiteral("KOPSUMMA"));
        list << t;
    }
    return list;
}

QString RelinkPayment(kv::db::Transaction& tr, int payment, int targetInvoice)
{
    if (targetInvoice <= 0)
        return QStringLiteral("Nav izvēlēta pavadzīme uz kuru mainīt !!!");
    const PaymentStamp p = ReadPaymentStamp(tr, payment);
    if (p.payment == 0)
        return QStringLiteral("Apmaksa nav atrasta (varbūt dzēsta) !!!");
    // The target is checked against a fresh list, so an invoice of another student or kind, or one
    // deleted since the list was shown, is refused before any link is touched.
    bool allowed = false;
    for (const RelinkTarget& t : RelinkTargets(tr, payment))
        allowed = allowed || t.isn == targetInvoice;
    if (!allowed)
        return QStringLiteral("Rēķins nav šī studējošā tāda paša tipa rēķins !!!");
    // The old links go first, which also frees room on the target if it was one of them. Example:
    // a payment has 60.00 placed and 10.00 unplaced, and the target has 45.00 open. Taking back
    // 60.00 leaves 0 placed and 70.00 unplaced, and placing 45.00 ends at 45.00 and 25.00.
    const Cents taken = ReverseAllocations(tr, payment);
    MovePlaced(tr, payment, -taken);
    // Only the amount taken back is offered to the target; money that was unplaced before stays
    // so. The stamp read earlier still holds, because the payment's date, number and type have not
    // changed.
    const Cents placed = ApplyToInvoice(tr, targetInvoice, p, taken);
    MovePlaced(tr, payment, placed);
    return {};
}

} // namespace kv::finance
