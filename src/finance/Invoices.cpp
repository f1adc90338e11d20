/*
 * Reads, checks, saves, copies and deletes invoices and their lines, and keeps a rule over both:
 * an invoice that has lines must total more than 0. Saves go through an EditorSpec, whose hooks
 * check the record, verify it against the database, write it and log it; copying and deleting use
 * SQL of their own inside a savepoint. The total is not computed here: InvoiceTotalRefusal reads
 * KOPSUMMA back from the header row, so it has to be asked after the lines are written, while the
 * change can still be undone. Payments lock the lines, the student and the invoice type.
 */
#include "finance/Invoices.h"

#include "core/OperationLog.h"
#include "finance/FinanceTables.h"
#include "finance/InvoiceNumbering.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <cstdlib>

namespace kv::finance {

using kv::db::Query;

namespace {

const QString kHeaderTable = QStringLiteral("O_PAVOUT_HD");
const QString kLineTable = QStringLiteral("O_PAVOUT_DT");
// The longest invoice number: VerifyInvoiceHeader refuses a longer one and CopyInvoice cuts its
// made-up numbers to it. The refusal text spells the 20 out, so the two change together.
constexpr int kNumberLength = 20;

QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }

QDateTime atMidnight(const QDate& d) { return QDateTime(d, QTime(0, 0)); }

// One operation-log row under the invoice's number and date, for header and lines alike. The keys
// used here are "J" for a new row, "L" for a changed one and "D" for a deleted one; a new line is
// logged with row key 0.
void log(kv::db::Transaction& tr, const char* key, const InvoiceHeader& h, const QString& table, int rowKey,
         const QString& note = {})
{
    kv::core::WriteOperationLog(tr, QString::fromLatin1(key), h.numurs, table, atMidnight(h.datums), rowKey, note);
}

} // namespace

// ---- headers ---------------------------------------------------------------

namespace {

// ReadInvoice picks these up by name, so their order is free, but a column it reads has to be
// listed here.
const QString kHeaderColumns = QStringLiteral(
    "ISN, ISSTUDENTS, DATUMS, SERIJA, NUMURS, APMAKS_LIDZ, STUD_GRAMATV, APMAKSVEIDS, KOMENTARS, "
    "KOPSUMMA, BEZPVNSUMMA, PVNSUMMA, APMAKS_SUM, APMAKS_NR, APMAKS_DAT");

} // namespace

// A key of 0 or below, or one without a row, gives the default header with isn 0; DeleteInvoice,
// CopyInvoice and InvoiceLineRefusal test that to tell a missing invoice.
InvoiceHeader ReadInvoice(kv::db::Transaction& tr, int isn)
{
    InvoiceHeader h;
    if (isn <= 0)
        return h;
    Query q(tr, QStringLiteral("SELECT %1 FROM O_PAVOUT_HD WHERE ISN=:I").arg(kHeaderColumns));
    q.bind(QStringLiteral("I"), isn);
    q.exec();
    if (!q.next())
        return h;
    h.isn = q.value(QStringLiteral("ISN")).toInt();
    h.student = q.value(QStringLiteral("ISSTUDENTS")).toInt();
    h.datums = q.value(QStringLiteral("DATUMS")).toDate();
    h.serija = q.value(QStringLiteral("SERIJA")).toString();
    h.numurs = q.value(QStringLiteral("NUMURS")).toString();
    h.apmaksLidz = q.value(QStringLiteral("APMAKS_LIDZ")).toDate();
    h.kind = NormalKind(q.value(QStringLiteral("STUD_GRAMATV")).toInt());
    h.apmaksveids = q.value(QStringLiteral("APMAKSVEIDS")).toInt();
    h.komentars = q.value(QStringLiteral("KOMENTARS")).toString();
    h.kopsumma = CentsOf(q, QStringLiteral("KOPSUMMA"));
    h.bezPvn = CentsOf(q, QStringLiteral("BEZPVNSUMMA"));
    h.pvn = CentsOf(q, QStringLiteral("PVNSUMMA"));
    h.apmaksSum = CentsOf(q, QStringLiteral("APMAKS_SUM"));
    h.apmaksNr = q.value(QStringLiteral("APMAKS_NR")).toString();
    h.apmaksDat = q.value(QStringLiteral("APMAKS_DAT")).toDate();
    return h;
}

// Stops at the first failure, so the order here decides which message the user sees. It needs no
// database; what does, such as a number already in use, is left to VerifyInvoiceHeader.
QString CheckInvoiceHeader(const InvoiceHeader& h, HeaderField* field)
{
    auto refuse = [&](HeaderField f, const char* text) {
        if (field)
            *field = f;
        return QString::fromUtf8(text);
    };
    if (!h.datums.isValid())
        return refuse(HeaderField::Date, "Nav ievadīts pavadzīmes datums !!!");
    if (h.datums <= QDate(1900, 1, 1))
        return refuse(HeaderField::Date, "Datums nevar būt mazāks par 01.01.1900 !!!");
    if (h.numurs.isEmpty())
        return refuse(HeaderField::Number, "Nav ievadīts rēķina numurs !!!");
    if (h.student <= 0)
        return refuse(HeaderField::Student, "Nav izvēlēts students !!!");
    if (field)
        *field = HeaderField::None;
    return {};
}

// Five calendar days, weekends included: the 28th of January gives the 2nd of February. No date
// gives no due date.
QDate DueDateFor(const QDate& date) { return date.isValid() ? date.addDays(5) : QDate(); }

// The due date follows the invoice date only when that date really changes. On a new invoice any
// valid date sets it afresh, over a due date typed before; on a saved one, going through the date
// field without changing the date keeps the due date as it is. While the typed date is not valid
// nothing moves.
QDate DueDateAfterDateEdit(bool isNew, const QDate& savedDate, const QDate& typedDate, const QDate& due)
{
    if (!typedDate.isValid())
        return due;
    if (isNew || typedDate != savedDate)
        return DueDateFor(typedDate);
    return due;
}

// Either sign is enough: a paid sum other than 0 on the header, or a payment row pointing at the
// invoice. The second catches payments whose sum comes to 0, for instance 10.00 and -10.00.
bool InvoiceHasPayments(kv::db::Transaction& tr, int isn)
{
    return Query::scalar(tr,
                         QStringLiteral("SELECT CASE WHEN COALESCE(H.APMAKS_SUM,0) <> 0 OR EXISTS "
                                        "(SELECT 1 FROM O_APMAKS_DT D WHERE D.ISPAVOUTHD = H.ISN) THEN 1 ELSE 0 END "
                                        "FROM O_PAVOUT_HD H WHERE H.ISN=:I"),
                         {{QStringLiteral("I"), isn}})
               .toInt()
        == 1;
}

// ---- the header's editor ---------------------------------------------------

namespace {

const QString kPaidLockText = QStringLiteral("Rēķinam ir apmaksas: studentu un rēķina tipu mainīt nedrīkst !!!\n"
                                             "(Vispirms jāatceļ tā apmaksas)");

QVariant textOrNull(const QString& t) { return t.isEmpty() ? QVariant() : QVariant(t); }

// Only the columns CheckInvoiceHeader can refuse have a field of their own; another column, or
// none, gives None and the refusal is shown without a field.
HeaderField headerFieldOf(const QString& column)
{
    if (column == QLatin1String("DATUMS"))
        return HeaderField::Date;
    if (column == QLatin1String("NUMURS"))
        return HeaderField::Number;
    if (column == QLatin1String("ISSTUDENTS"))
        return HeaderField::Student;
    return HeaderField::None;
}

// On success only the key is set. On failure the refusal is never left empty: the user's message,
// else the technical error, else a general text, so a caller can show it as it is.
SaveOutcome outcomeOf(const kv::ui::SaveResult& r)
{
    SaveOutcome out;
    if (r.ok) {
        out.isn = r.key;
        return out;
    }
    out.refusal = !r.message.isEmpty() ? r.message : !r.error.isEmpty() ? r.error : QStringLiteral("Ierakstu neizdevās saglabāt !!!");
    out.field = headerFieldOf(r.focusField);
    return out;
}

} // namespace

// The three totals, the payment's number and its date are not filled in and stay as the blank
// record has them. InvoiceHeaderOf leaves out the paid sum as well, so a header that has gone
// through a record no longer tells what was paid; ask InvoiceHasPayments for that.
kv::core::Record InvoiceRecord(const InvoiceHeader& h)
{
    kv::core::RecordStore store(tables::O_PAVOUT_HD());
    kv::core::Record r = store.blank();
    r[QStringLiteral("ISN")] = h.isn > 0 ? QVariant(h.isn) : QVariant();
    r[QStringLiteral("ISSTUDENTS")] = h.student > 0 ? QVariant(h.student) : QVariant();
    r[QStringLiteral("DATUMS")] = dateOrNull(h.datums);
    r[QStringLiteral("SERIJA")] = h.serija;
    r[QStringLiteral("NUMURS")] = h.numurs;
    r[QStringLiteral("APMAKS_LIDZ")] = dateOrNull(h.apmaksLidz);
    r[QStringLiteral("STUD_GRAMATV")] = h.kind;
    r[QStringLiteral("APMAKSVEIDS")] = h.apmaksveids;
    r[QStringLiteral("KOMENTARS")] = textOrNull(h.komentars);
    r[QStringLiteral("APMAKS_SUM")] = Money(h.apmaksSum);
    return r;
}

InvoiceHeader InvoiceHeaderOf(const kv::core::Record& r)
{
    InvoiceHeader h;
    h.isn = r.value(QStringLiteral("ISN")).toInt();
    h.student = r.value(QStringLiteral("ISSTUDENTS")).toInt();
    const QVariant d = r.value(QStringLiteral("DATUMS"));
    // The record may hold the invoice date with a time or without; both end up as the plain date,
    // so a comparison does not see a change where only the type differs.
    h.datums = d.typeId() == QMetaType::QDateTime ? d.toDateTime().date() : d.toDate();
    h.serija = r.value(QStringLiteral("SERIJA")).toString();
    h.numurs = r.value(QStringLiteral("NUMURS")).toString();
    h.apmaksLidz = r.value(QStringLiteral("APMAKS_LIDZ")).toDate();
    h.kind = NormalKind(r.value(QStringLiteral("STUD_GRAMATV")).toInt());
    h.apmaksveids = r.value(QStringLiteral("APMAKSVEIDS")).toInt();
    h.komentars = r.value(QStringLiteral("KOMENTARS")).toString();
    return h;
}

// An empty `read` means a new invoice. The checks that ask the database run only for what changed,
// so an invoice can still have its comment or due date edited without its number being looked up
// again.
kv::ui::Refusal VerifyInvoiceHeader(kv::db::Transaction& tr, const kv::core::Record& record, const kv::core::Record& read)
{
    const InvoiceHeader h = InvoiceHeaderOf(record);
    const bool isNew = read.isEmpty();
    const InvoiceHeader before = isNew ? InvoiceHeader{} : InvoiceHeaderOf(read);
    if (h.numurs.size() > kNumberLength)
        return {QStringLiteral("Rēķina numurs ir garāks par 20 zīmēm !!!"), QStringLiteral("NUMURS")};
    // The invoice's own key is left out of the search. A new one has key 0 here, so every invoice
    // of the series counts.
    if ((isNew || h.numurs != before.numurs || h.serija != before.serija)
        && InvoiceNumberTaken(tr, h.serija, h.numurs, h.isn))
        return {DuplicateNumberMessage(h.serija, h.numurs), QStringLiteral("NUMURS")};
    // Number, series and dates of a paid invoice may still change; the student and the type may
    // not. Both refusals send the user to the student field.
    if (!isNew && (h.student != before.student || h.kind != before.kind) && InvoiceHasPayments(tr, before.isn))
        return {kPaidLockText, QStringLiteral("ISSTUDENTS")};
    return {};
}

// `start` gives the number and series a new invoice opens with. Without it neither is preset,
// which suits InsertInvoice and UpdateInvoice: they fill in the number and series themselves.
kv::ui::EditorSpec InvoiceHeaderSpec(std::function<InvoiceStart()> start)
{
    kv::ui::EditorSpec s{&tables::O_PAVOUT_HD()};
    s.startValues = [start](kv::core::Record& r) {
        const QDate today = kv::clock::today();
        r[QStringLiteral("DATUMS")] = today;
        r[QStringLiteral("APMAKS_LIDZ")] = DueDateFor(today);
        r[QStringLiteral("STUD_GRAMATV")] = StudentDocs;
        r[QStringLiteral("APMAKS_SUM")] = Money(0);
        if (start) {
            const InvoiceStart st = start();
            r[QStringLiteral("NUMURS")] = st.number;
            r[QStringLiteral("SERIJA")] = st.series;
        }
    };
    // the header checks in their order, each sending the user to its field
    s.checks = kv::ui::OrderedChecks({QStringLiteral("DATUMS"), QStringLiteral("NUMURS"), QStringLiteral("ISSTUDENTS")},
                                     [](const kv::core::Record& r) {
                                         // ISSTUDENTS is also the column named when the checks
                                         // pass; the empty text is what marks a pass.
                                         HeaderField f = HeaderField::None;
                                         const QString why = CheckInvoiceHeader(InvoiceHeaderOf(r), &f);
                                         const char* column = f == HeaderField::Date ? "DATUMS"
                                             : f == HeaderField::Number              ? "NUMURS"
                                                                                     : "ISSTUDENTS";
                                         return kv::ui::Refusal{why, QString::fromLatin1(column)};
                                     });
    s.verify = &VerifyInvoiceHeader;
    // a number typed by hand moves its series past it (never back)
    s.afterWrite = [](kv::db::Transaction& tr, const kv::core::Record& r, int) {
        // Number 000058 brings the counter to 59 if it was lower. A number that does not end in
        // digits leaves it alone.
        MoveCounterPast(tr, r.value(QStringLiteral("SERIJA")).toString(), r.value(QStringLiteral("NUMURS")).toString());
    };
    s.writeLog = [](kv::db::Transaction& tr, const kv::core::Record& r, int key, bool inserted) {
        log(tr, inserted ? "J" : "L", InvoiceHeaderOf(r), kHeaderTable, key);
    };
    return s;
}

// Takes the listed columns from `h` and nothing else: a key, totals or a paid sum in it are
// ignored, so an invoice cannot be inserted as already paid. The series counter is moved by the
// spec, not here.
SaveOutcome InsertInvoice(kv::db::Transaction& tr, const InvoiceHeader& h, int user)
{
    kv::ui::RecordEditing e(InvoiceHeaderSpec());
    e.open(0);
    kv::core::Record& r = e.record();
    const kv::core::Record given = InvoiceRecord(h);
    for (const char* c : {"ISSTUDENTS", "DATUMS", "SERIJA", "NUMURS", "APMAKS_LIDZ", "STUD_GRAMATV", "APMAKSVEIDS", "KOMENTARS"})
        r[QLatin1String(c)] = given.value(QLatin1String(c));
    // An unknown user (0) is stored as null. The two edit columns are emptied so that a new
    // invoice does not look edited.
    r[QStringLiteral("ISUSER_NEW")] = user > 0 ? QVariant(user) : QVariant();
    r[QStringLiteral("ISUSER_EDIT")] = QVariant();
    r[QStringLiteral("IEVDAT_EDIT")] = QVariant();
    return outcomeOf(e.saveIn(tr));
}

// `before` is what the caller read earlier and serves as the loaded state the edit is compared
// with, so it must be the row as it was read and not a header put together anew. A different
// APMAKSVEIDS or paid sum in `after` is not saved.
SaveOutcome UpdateInvoice(kv::db::Transaction& tr, const InvoiceHeader& before, const InvoiceHeader& after)
{
    kv::ui::RecordEditing e(InvoiceHeaderSpec());
    e.openRead(InvoiceRecord(before));
    kv::core::Record& r = e.record();
    const kv::core::Record given = InvoiceRecord(after);
    // what the user can edit; the ledger's columns are never written back
    for (const char* c : {"ISSTUDENTS", "DATUMS", "SERIJA", "NUMURS", "APMAKS_LIDZ", "STUD_GRAMATV", "KOMENTARS"})
        r[QLatin1String(c)] = given.value(QLatin1String(c));
    SaveOutcome out = outcomeOf(e.saveIn(tr));
    if (out.ok())
        out.isn = before.isn;
    return out;
}

QString DeleteInvoice(kv::db::Transaction& tr, int isn)
{
    // Read before the delete, because the log row needs the number and date once the invoice is
    // gone.
    const InvoiceHeader h = ReadInvoice(tr, isn);
    if (h.isn == 0)
        return QStringLiteral("Nav datu, ko dzēst !!!");
    if (InvoiceHasPayments(tr, isn))
        return QStringLiteral("Pavadzīmi ar apmaksu dzēst nedrīkst !!!");
    // A delete the database refuses is undone to this point, and the caller gets a text instead of
    // an exception. The log row is written only after the delete has gone through.
    kv::db::Savepoint sp(tr);
    try {
        Query::execute(tr, QStringLiteral("DELETE FROM O_PAVOUT_HD WHERE ISN=:I"), {{QStringLiteral("I"), isn}});
    } catch (const kv::db::DbError& e) {
        if (e.isLockConflict())
            throw; // another workstation writing the invoice: told as such, not as its lines
        return QStringLiteral("Dzēst nevar (Iespējams, ka nav izdzēsts rēķina saturs) !!! \n\n (") + e.serverText()
            + QStringLiteral(")");
    }
    sp.commit();
    log(tr, "D", h, kHeaderTable, isn);
    return {};
}

// Copies the header and its lines under a new number in the same series, with the same dates and
// nothing paid. The inserts are plain SQL, so the editor's hooks do not run: the log rows and the
// check of the total are done here by hand, and the series counter stays where it is. A source
// that does not exist gives an empty outcome, without a refusal text.
SaveOutcome CopyInvoice(kv::db::Transaction& tr, int source, int user)
{
    const InvoiceHeader src = ReadInvoice(tr, source);
    if (src.isn == 0)
        return {};
    kv::db::Savepoint sp(tr);
    InvoiceHeader copy = src;
    const QString base = src.numurs.trimmed();
    // RZ-000058 becomes RZ-000058-KOPIJA, then RZ-000058-KOPIJA2. With the 15 characters of
    // ABCDEFGH-000058 the first try is cut to ABCDEFGH-000058-KOPI, while the second shortens the
    // base and gives ABCDEFGH-000-KOPIJA2. Keeping the counter whole is what lets the loop end, as
    // each further try is a different number. A base of 20 characters comes out of the first cut
    // unchanged, is found taken by its own source, and the loop goes on.
    for (int n = 1;; ++n) {
        const QString suffix = n == 1 ? QStringLiteral("-KOPIJA") : QStringLiteral("-KOPIJA%1").arg(n);
        // the number is cut to 20 characters; a further copy keeps its own mark
        copy.numurs = n == 1 ? (base + suffix).left(kNumberLength) : base.left(kNumberLength - suffix.size()) + suffix;
        if (!InvoiceNumberTaken(tr, copy.serija, copy.numurs))
            break;
    }
    const int isn = Query::insertReturningIsn(
        tr,
        QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, SERIJA, NUMURS, APMAKS_LIDZ, STUD_GRAMATV, "
                       "APMAKSVEIDS, KOMENTARS, APMAKS_SUM, ISUSER_NEW, IEVDAT_NEW) "
                       "VALUES (:S, :D, :SER, :N, :L, :K, :V, :KOM, 0, :U, :T) RETURNING ISN"),
        {{QStringLiteral("S"), copy.student},
         {QStringLiteral("D"), dateOrNull(copy.datums)},
         {QStringLiteral("SER"), copy.serija},
         {QStringLiteral("N"), copy.numurs},
         {QStringLiteral("L"), dateOrNull(copy.apmaksLidz)},
         {QStringLiteral("K"), copy.kind},
         {QStringLiteral("V"), copy.apmaksveids},
         {QStringLiteral("KOM"), copy.komentars.isEmpty() ? QVariant() : QVariant(copy.komentars)},
         {QStringLiteral("U"), user > 0 ? QVariant(user) : QVariant()},
         {QStringLiteral("T"), kv::clock::now()}});
    log(tr, "J", copy, kHeaderTable, isn);
    const int lines = static_cast<int>(Query::execute(
        tr,
        QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, DAUDZUMS, CENA, NODOKLIS, ATLAIDE, KOMENTARS) "
                       "SELECT :H, ISPRECE, DAUDZUMS, CENA, NODOKLIS, ATLAIDE, KOMENTARS FROM O_PAVOUT_DT "
                       "WHERE ISPAVOUTHD = :SRC ORDER BY ISN"),
        {{QStringLiteral("H"), isn}, {QStringLiteral("SRC"), source}}));
    // One log row for each line copied. The INSERT … SELECT gives back only how many there were,
    // so the lines have no keys to log.
    for (int i = 0; i < lines; ++i)
        log(tr, "J", copy, kLineTable, 0, QStringLiteral("KOPĒT"));
    SaveOutcome out;
    // Asked after the lines are in, because the total is read from the database. A source whose
    // own total is 0 or below therefore cannot be copied unless it has no lines.
    if (const kv::ui::Refusal no = InvoiceTotalRefusal(tr, isn); !no.message.isEmpty()) {
        out.refusal = no.message + QStringLiteral(" !!!");
        return out; // the savepoint takes the copy back
    }
    sp.commit();
    out.isn = isn;
    return out;
}

// ---- lines -----------------------------------------------------------------

InvoiceLine ReadInvoiceLine(kv::db::Transaction& tr, int isn)
{
    InvoiceLine l;
    Query q(tr, QStringLiteral("SELECT ISN, ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, ATLAIDE, NODOKLIS, KOMENTARS "
                               "FROM O_PAVOUT_DT WHERE ISN=:I"));
    q.bind(QStringLiteral("I"), isn);
    q.exec();
    if (!q.next())
        return l;
    // The keys and the comment are read by position and the amounts by name: a change in the order
    // of the columns has to be followed here.
    l.isn = q.value(0).toInt();
    l.invoice = q.value(1).toInt();
    l.prece = q.value(2).toInt();
    l.cena = DecimalOf(q, QStringLiteral("CENA"), kPriceScale);
    l.daudzums = DecimalOf(q, QStringLiteral("DAUDZUMS"), kQuantityScale);
    l.atlaide = DecimalOf(q, QStringLiteral("ATLAIDE"), kPercentScale);
    l.nodoklis = DecimalOf(q, QStringLiteral("NODOKLIS"), kPercentScale);
    l.komentars = q.value(7).toString();
    return l;
}

FeeItem ReadFeeItem(kv::db::Transaction& tr, int isn)
{
    FeeItem f;
    Query q(tr, QStringLiteral("SELECT ISN, GNOS, PARDCENA1, NODOKLIS FROM N_PRECE WHERE ISN=:I"));
    q.bind(QStringLiteral("I"), isn);
    q.exec();
    if (!q.next())
        return f;
    f.isn = q.value(0).toInt();
    f.name = q.value(1).toString();
    f.grossPrice = DecimalOf(q, QStringLiteral("PARDCENA1"), kPriceScale);
    f.vat = DecimalOf(q, QStringLiteral("NODOKLIS"), kPercentScale);
    // The item's price includes VAT while a line's price does not, so the net price is worked out
    // once here and ChooseFeeItem takes it as it is.
    f.netPrice = NetPrice(f.grossPrice, f.vat);
    return f;
}

// Takes over the item, its VAT rate and its net price; quantity, discount and comment stay as the
// user has them. An item that was not found (isn 0) changes nothing.
void ChooseFeeItem(InvoiceLine& line, const FeeItem& item)
{
    if (item.isn <= 0)
        return;
    line.prece = item.isn;
    line.nodoklis = item.vat;
    line.cena = item.netPrice;
}

namespace {

const char* kLockedText = "Rēķinam ir apmaksas: tā rindas mainīt un dzēst nedrīkst !!!\n"
                          "(Vispirms jāatceļ tā apmaksas)";

QVariant commentValue(const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); }

// The line a record holds (InvoiceLineRecord the other way round).
InvoiceLine lineOf(const kv::core::Record& r)
{
    InvoiceLine l;
    l.isn = r.value(QStringLiteral("ISN")).toInt();
    l.invoice = r.value(QStringLiteral("ISPAVOUTHD")).toInt();
    l.prece = r.value(QStringLiteral("ISPRECE")).toInt();
    l.cena = DecimalOfValue(r.value(QStringLiteral("CENA")), kPriceScale);
    l.daudzums = DecimalOfValue(r.value(QStringLiteral("DAUDZUMS")), kQuantityScale);
    l.atlaide = DecimalOfValue(r.value(QStringLiteral("ATLAIDE")), kPercentScale);
    l.nodoklis = DecimalOfValue(r.value(QStringLiteral("NODOKLIS")), kPercentScale);
    l.komentars = r.value(QStringLiteral("KOMENTARS")).toString();
    return l;
}

} // namespace

QString LinesLockedRefusal(kv::db::Transaction& tr, int invoice)
{
    return InvoiceHasPayments(tr, invoice) ? QString::fromUtf8(kLockedText) : QString();
}

// The lock comes last, so a missing invoice or item is named as such. The item is looked up in the
// database, not only tested for a key, which catches one that no longer exists.
QString InvoiceLineRefusal(kv::db::Transaction& tr, int invoice, int feeItem)
{
    if (ReadInvoice(tr, invoice).isn == 0)
        return QStringLiteral("Rēķins nav atrasts !!!");
    if (feeItem <= 0 || ReadFeeItem(tr, feeItem).isn == 0)
        return QStringLiteral("Nav izvēlēta prece !!!");
    return LinesLockedRefusal(tr, invoice);
}

kv::core::Record InvoiceLineRecord(const InvoiceLine& l)
{
    kv::core::RecordStore store(tables::O_PAVOUT_DT());
    kv::core::Record r = store.blank();
    r[QStringLiteral("ISN")] = l.isn > 0 ? QVariant(l.isn) : QVariant();
    r[QStringLiteral("ISPAVOUTHD")] = l.invoice;
    r[QStringLiteral("ISPRECE")] = l.prece > 0 ? QVariant(l.prece) : QVariant();
    r[QStringLiteral("CENA")] = Exact(l.cena);
    r[QStringLiteral("DAUDZUMS")] = Exact(l.daudzums);
    r[QStringLiteral("ATLAIDE")] = Exact(l.atlaide);
    r[QStringLiteral("NODOKLIS")] = Exact(l.nodoklis);
    r[QStringLiteral("KOMENTARS")] = commentValue(l.komentars);
    return r;
}

// The column values an editor puts in when an item is chosen. They come from a fresh line, so an
// item that was not found gives a null item with a new line's price and VAT rate.
kv::core::Record FeeItemValues(const FeeItem& item)
{
    InvoiceLine l;
    ChooseFeeItem(l, item);
    return {{QStringLiteral("ISPRECE"), l.prece > 0 ? QVariant(l.prece) : QVariant()},
            {QStringLiteral("CENA"), Exact(l.cena)},
            {QStringLiteral("NODOKLIS"), Exact(l.nodoklis)}};
}

// A line is checked twice: `verify` asks before the write whether the invoice and item exist and
// no payment locks them, and `verifyWritten` asks after it whether the invoice still totals more
// than 0. The second cannot come earlier, since the total it reads has to include this line.
kv::ui::EditorSpec InvoiceLineSpec(std::function<int()> invoice)
{
    kv::ui::EditorSpec s{&tables::O_PAVOUT_DT()};
    s.startValues = [invoice](kv::core::Record& r) {
        const InvoiceLine fresh; // quantity 1, no surcharge
        r[QStringLiteral("ISPAVOUTHD")] = invoice ? invoice() : 0;
        r[QStringLiteral("DAUDZUMS")] = Exact(fresh.daudzums);
        r[QStringLiteral("ATLAIDE")] = Exact(fresh.atlaide);
        r[QStringLiteral("CENA")] = Exact(fresh.cena);
    };
    s.checks = {{QStringLiteral("ISPRECE"), QStringLiteral("Nav izvēlēta prece !!!"),
                 [](const kv::core::Record& r) { return r.value(QStringLiteral("ISPRECE")).toInt() <= 0; }}};
    s.verify = [](kv::db::Transaction& tr, const kv::core::Record& r, const kv::core::Record&) {
        const QString why = InvoiceLineRefusal(tr, r.value(QStringLiteral("ISPAVOUTHD")).toInt(),
                                               r.value(QStringLiteral("ISPRECE")).toInt());
        // Every refusal here goes to the item field, the payment lock included.
        return why.isEmpty() ? kv::ui::Refusal{} : kv::ui::Refusal{why, QStringLiteral("ISPRECE")};
    };
    // the invoice's total as the line just written leaves it; a line whose
    // amounts stay as they were (its comment changed) leaves it as it was
    s.verifyWritten = [](kv::db::Transaction& tr, const kv::core::Record& r, const kv::core::Record& loaded) {
        // A new line has nothing loaded and counts as changed. The item is not compared: its price
        // and VAT rate stand on the line, so changing the item alone does not move the total.
        // Skipping unchanged amounts lets the comment be edited on an invoice whose total is
        // already 0 or below.
        bool changed = loaded.isEmpty();
        for (const char* c : {"ISPAVOUTHD", "CENA", "DAUDZUMS", "ATLAIDE", "NODOKLIS"})
            changed = changed || !kv::ui::SameValue(r.value(QLatin1String(c)), loaded.value(QLatin1String(c)));
        if (!changed)
            return kv::ui::Refusal{};
        const InvoiceLine l = lineOf(r);
        kv::ui::Refusal no = InvoiceTotalRefusal(tr, l.invoice, &l, LineEditorFieldNames());
        if (!no.message.isEmpty())
            no.message += QStringLiteral(" !!!");
        return no;
    };
    // the invoice's number and date; a new line's key is not logged
    s.writeLog = [](kv::db::Transaction& tr, const kv::core::Record& r, int key, bool inserted) {
        log(tr, inserted ? "J" : "L", ReadInvoice(tr, r.value(QStringLiteral("ISPAVOUTHD")).toInt()), kLineTable,
            inserted ? 0 : key);
    };
    return s;
}

// A `before` with isn 0 makes a new line; otherwise it is the loaded state the edit is compared
// with. `user` is recorded only on a new line.
SaveOutcome SaveInvoiceLine(kv::db::Transaction& tr, const InvoiceLine& before, const InvoiceLine& after, int user)
{
    kv::ui::RecordEditing e(InvoiceLineSpec([&] { return after.invoice; }));
    if (before.isn == 0) {
        e.open(0);
        e.record()[QStringLiteral("ISUSER_NEW")] = user > 0 ? QVariant(user) : QVariant();
        e.record()[QStringLiteral("ISUSER_EDIT")] = QVariant();
        e.record()[QStringLiteral("IEVDAT_EDIT")] = QVariant();
    } else {
        e.openRead(InvoiceLineRecord(before));
    }
    const kv::core::Record given = InvoiceLineRecord(after);
    for (const char* c : {"ISPAVOUTHD", "ISPRECE", "CENA", "DAUDZUMS", "ATLAIDE", "NODOKLIS", "KOMENTARS"})
        e.record()[QLatin1String(c)] = given.value(QLatin1String(c));
    SaveOutcome out = outcomeOf(e.saveIn(tr));
    // The outcome's field can only name a header field, which means nothing for a line.
    out.field = HeaderField::None;
    return out;
}

// For a caller that did not keep the line as it was first read: the row as it stands now serves as
// `before`. A change another workstation saved earlier is then not noticed; a caller that has the
// old line should pass it to the other overload.
SaveOutcome SaveInvoiceLine(kv::db::Transaction& tr, const InvoiceLine& line, int user)
{
    if (line.isn == 0)
        return SaveInvoiceLine(tr, InvoiceLine{}, line, user);
    return SaveInvoiceLine(tr, ReadInvoiceLine(tr, line.isn), line, user);
}

QString DeleteInvoiceLines(kv::db::Transaction& tr, int invoice, const QList<int>& lines)
{
    const InvoiceHeader h = ReadInvoice(tr, invoice);
    if (h.isn == 0 || lines.isEmpty())
        return QStringLiteral("Nav datu, ko dzēst !!!");
    if (QString why = LinesLockedRefusal(tr, invoice); !why.isEmpty())
        return why;
    kv::db::Savepoint sp(tr);
    for (const int line : lines) {
        // The invoice is part of the condition, so a key from another invoice deletes nothing.
        // Such a key, or a line already gone, is passed over without an error and without a log
        // row.
        const qint64 n = Query::execute(tr, QStringLiteral("DELETE FROM O_PAVOUT_DT WHERE ISN=:I AND ISPAVOUTHD=:H"),
                                        {{QStringLiteral("I"), line}, {QStringLiteral("H"), invoice}});
        if (n == 1)
            log(tr, "D", h, kLineTable, line);
    }
    // Asked once, after the last delete, so the order of the lines does not matter. With lines of
    // 10.00 and -4.00, deleting the first alone is refused, as -4.00 would be left; deleting both
    // passes, because an invoice without lines is allowed.
    if (const kv::ui::Refusal no = InvoiceTotalRefusal(tr, invoice); !no.message.isEmpty())
        return no.message + QStringLiteral(" !!!"); // the savepoint keeps the lines
    sp.commit();
    return {};
}

// ---- the invoice's total ---------------------------------------------------

const LineFieldNames& LineEditorFieldNames()
{
    static const LineFieldNames names{QStringLiteral("Cena bez PVN"), QStringLiteral("Daudzums"),
                                      QStringLiteral("Piec(+)/Atlaide(-)")};
    return names;
}

namespace {

// A line's number as a person writes it: no zeros after the last digit that
// counts, the workstation's decimal separator.
QString numberText(const Decimal& d)
{
    QString t = kv::core::FixedText(d, d.scale, kv::core::WorkstationDecimalPoint());
    // Only decimals are trimmed: 12.500 gives 12.5, and 3.000 loses its zeros and then the
    // separator to give 3. Without the test of the scale a whole 100 would become 1.
    if (d.scale > 0) {
        while (t.endsWith(u'0'))
            t.chop(1);
        if (!t.back().isDigit())
            t.chop(1);
    }
    return t;
}

int signOf(qint64 x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// The rule, said as the second half of a line's refusal; empty when the total passes.
QString totalClause(Cents total)
{
    if (total > 0)
        return {};
    return QStringLiteral("rēķina summa būtu %1, bet tai jābūt lielākai par 0").arg(FormatAmount(total));
}

// The field of the line that leaves its invoice at 0.00 or below. A line
// that itself bills nothing or less is named by the first of its price,
// quantity and surcharge factor (1 + percent/100) that is 0 or below; a line
// that bills something, but too little for the invoice, by its discount when
// it has one, else by a quantity below one, else by its price.
kv::ui::Refusal culpritOf(const InvoiceLine& l, const LineFieldNames& names)
{
    // One unit and -100 % are brought to the scales of the line's own numbers, so that the raw
    // units can be compared directly.
    const qint64 oneUnit = kv::core::AtScale(Decimal{1, 0}, l.daudzums.scale).units;
    const qint64 wholePrice = kv::core::AtScale(Decimal{-100, 0}, l.atlaide.scale).units; // -100 %
    const int price = signOf(l.cena.units);
    const int quantity = signOf(l.daudzums.units);
    const int factor = signOf(l.atlaide.units - wholePrice);
    const QString p = numberText(l.cena), q = numberText(l.daudzums), a = numberText(l.atlaide);
    auto field = [](const char* column, const QString& name, const QString& what) {
        return kv::ui::Refusal{name + QStringLiteral(": ") + what, QString::fromLatin1(column)};
    };
    // Signs are multiplied instead of amounts, which gives the same answer and cannot overflow.
    // Price 5, quantity 2 and discount -100 give 1 * 1 * 0 = 0, and the discount is named. Price
    // -5 with quantity -2 gives 1: the line bills something and goes on to the tests below. Once
    // price and quantity are both above 0, only the discount is left to blame.
    if (price * quantity * factor <= 0) {
        if (price <= 0)
            return field("CENA", names.price,
                         price == 0 ? QStringLiteral("cena ir 0") : QStringLiteral("cena ir negatīva (%1)").arg(p));
        if (quantity <= 0)
            return field("DAUDZUMS", names.quantity,
                         quantity == 0 ? QStringLiteral("daudzums ir 0") : QStringLiteral("daudzums ir negatīvs (%1)").arg(q));
        return field("ATLAIDE", names.discount, QStringLiteral("atlaide %1 % atņem visu cenu").arg(a));
    }
    // From here on the line's amount is above 0 but too small. Price 0.01, quantity 1 and discount
    // -90 come to 0.001, less than a cent, and the discount is named.
    if (l.atlaide.units < 0)
        return field("ATLAIDE", names.discount, QStringLiteral("atlaide %1 % atņem gandrīz visu cenu").arg(a));
    // The size alone counts, because a negative quantity can get this far together with a negative
    // price.
    if (std::abs(l.daudzums.units) < oneUnit)
        return field("DAUDZUMS", names.quantity, QStringLiteral("daudzums %1 ir par mazu").arg(q));
    return field("CENA", names.price, QStringLiteral("cena %1 ir par mazu").arg(p));
}

} // namespace

// Reads the total as the caller's transaction sees it, so call it after the write and before the
// change is made final. An empty message means the total passes, and so do an invoice without
// lines and one that is not found. With `line` the refusal names the field at fault and its
// column; without it only the total is told and no column is given. The message has no closing "
// !!!": the callers in this file add it.
kv::ui::Refusal InvoiceTotalRefusal(kv::db::Transaction& tr, int invoice, const InvoiceLine* line,
                                    const LineFieldNames& names)
{
    Query q(tr, QStringLiteral("SELECT H.KOPSUMMA, (SELECT COUNT(*) FROM O_PAVOUT_DT D WHERE D.ISPAVOUTHD = H.ISN) "
                               "AS LINES FROM O_PAVOUT_HD H WHERE H.ISN=:I"));
    q.bind(QStringLiteral("I"), invoice);
    q.exec();
    if (!q.next())
        return {};
    const Cents total = CentsOf(q, QStringLiteral("KOPSUMMA"));
    const QString sum = totalClause(total);
    if (q.value(QStringLiteral("LINES")).toInt() == 0 || sum.isEmpty())
        return {};
    if (!line)
        return {TotalRefusal(total), {}};
    kv::ui::Refusal no = culpritOf(*line, names);
    no.message += QStringLiteral("; ") + sum;
    return no;
}

// The clause of totalClause as a sentence of its own, with a capital first letter. A total above 0
// gives the empty text.
QString TotalRefusal(Cents total)
{
    const QString sum = totalClause(total);
    return sum.left(1).toUpper() + sum.mid(1);
}

} // namespace kv::finance
