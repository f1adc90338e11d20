/*
 * Turns invoices and payment allocations not yet sent into posting entries, writes them to an XLS
 * workbook and marks their rows as exported. ExportToKontiro reads the rows, separates net from
 * VAT, lays out the cells through KzqCells and marks only after the workbook is closed;
 * ResetKzqMarks takes the marks of a period back. Accounts and posting texts come from
 * KzqSettings, whose indexes follow KzqColumns in reading and saving alike. The functions work in
 * the caller's transaction and do not commit it.
 */
#include "finance/AccountingExport.h"

#include "core/MyProcKeys.h"
#include "platform/db/Query.h"
#include "platform/workbook/XlsWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using kv::db::Query;

namespace kv::finance {

namespace {

// The peer reads text cells of at most 255 characters.
constexpr int kTextLimit = 255;

// The trim covers missing parts: with no student row joined, both names are empty and the result
// is an empty string, not a lone space.
QString client(const Query& q)
{
    return (q.value(QStringLiteral("VARDS")).toString() + u' ' + q.value(QStringLiteral("UZVARDS")).toString()).trimmed();
}

// Fills what invoices and payments share, so both queries must select these column names. Amount,
// accounts and the invoice number are left to the caller.
KzqEntry commonEntry(const Query& q)
{
    KzqEntry e;
    e.date = q.value(QStringLiteral("DATUMS")).toDate();
    e.number = q.value(QStringLiteral("NUMURS")).toString();
    e.client = client(q);
    e.bankAccount = q.value(QStringLiteral("BANKAS_KONTS")).toString();
    e.personalCode = q.value(QStringLiteral("PERS_KODS")).toString();
    e.address = q.value(QStringLiteral("ADRESE")).toString();
    return e;
}

// Marks the given rows.
void mark(kv::db::Transaction& tr, const QString& table, const QList<int>& keys)
{
    if (keys.isEmpty())
        return;
    const kv::core::KeySet marked(tr, keys);
    Query::execute(tr, marked.update(table, QStringLiteral("ISN"), QStringLiteral("KZQ_EXPORT = 'T'")));
}

} // namespace

// The position of a name is its index in KzqSettings, so constants such as Operation and
// PostingType have to agree with this order. Moving a name here alone would read and save settings
// under the wrong columns.
const QStringList& KzqColumns()
{
    static const QStringList columns = {
        QStringLiteral("KZQDEB_REKINS"),  QStringLiteral("KZQKRED_REKINS"),  QStringLiteral("KZQDEB_REKINS_PVN"),
        QStringLiteral("KZQKRED_REKINS_PVN"), QStringLiteral("KZQDEB_APMAKSA"), QStringLiteral("KZQKRED_APMAKSA"),
        QStringLiteral("KZQDEB_APMAKSA_PVN"), QStringLiteral("KZQKRED_APMAKSA_PVN"), QStringLiteral("KZQ_OPERACIJA"),
        QStringLiteral("KZQ_PAMATOJUMS"), QStringLiteral("KZQ_TIPS")};
    return columns;
}

KzqSettings ReadKzqSettings(kv::db::Transaction& tr)
{
    KzqSettings s;
    // The row with the lowest ISN is read; without a row the settings stay as constructed.
    const kv::db::RowSet rs = Query::select(
        tr, QStringLiteral("SELECT FIRST 1 %1 FROM N_ISI ORDER BY ISN").arg(KzqColumns().join(QStringLiteral(", "))));
    if (!rs.isEmpty())
        for (int i = 0; i < KzqColumns().size(); ++i)
            s[i] = rs.value(0, KzqColumns()[i]).toString();
    return s;
}

// Writes only the settings that differ and returns their number. If just entries 0 and 8 changed,
// the statement sets KZQDEB_REKINS = :V0 and KZQ_OPERACIJA = :V8, and the result is 2. With no
// change no statement runs.
int SaveKzqSettings(kv::db::Transaction& tr, const KzqSettings& before, const KzqSettings& after)
{
    QStringList sets;
    QVariantMap params;
    for (int i = 0; i < KzqColumns().size(); ++i) {
        if (before[i] == after[i])
            continue;
        sets << QStringLiteral("%1 = :V%2").arg(KzqColumns()[i]).arg(i);
        // An emptied setting is stored as NULL, not as an empty string.
        params.insert(QStringLiteral("V%1").arg(i), after[i].isEmpty() ? QVariant() : QVariant(after[i]));
    }
    if (!sets.isEmpty())
        Query::execute(tr, QStringLiteral("UPDATE N_ISI SET %1").arg(sets.join(QStringLiteral(", "))), params);
    return int(sets.size());
}

// Reports the first thing missing, with the index of the setting to fill in, or -1 for the file.
// Text of blanks alone counts as missing.
KzqCheck CheckKzqExport(const KzqSettings& s, const QString& chosenFile)
{
    if (s[Operation].trimmed().isEmpty())
        return {QStringLiteral("Nav ievadīta grāmatojuma operācija !!!"), Operation};
    if (s[Grounds].trimmed().isEmpty())
        return {QStringLiteral("Nav ievadīts grāmatojuma pamatojums !!!"), Grounds};
    if (s[PostingType].trimmed().isEmpty())
        return {QStringLiteral("Nav ievadīts grāmatojuma tips !!!"), PostingType};
    if (chosenFile.trimmed().isEmpty())
        return {QStringLiteral("Nav izvēlēts fails !!!"), -1};
    return {};
}

QString KzqWorkbookPath(const QString& chosenFile)
{
    // Only the folder of the chosen file counts: D:/out/may.xls leads to D:/out/KzqExp.xls.
    return QFileInfo(chosenFile.trimmed()).absoluteDir().filePath(QStringLiteral("KzqExp.xls"));
}

QStringList KzqHeader()
{
    static const QStringList names = {
        QStringLiteral("Datums"), QStringLiteral("DokDatums"), QStringLiteral("ApmLidz"), QStringLiteral("Numurs"),
        QStringLiteral("Serija"), QStringLiteral("Klients"), QStringLiteral("Summa"), QStringLiteral("Debets"),
        QStringLiteral("Kredits"), QStringLiteral("Tips"), QStringLiteral("Pamats"), QStringLiteral("Operac"),
        QStringLiteral("Notes"), QStringLiteral("Isbanka"), QStringLiteral("Konts"), QStringLiteral("Kods"),
        QStringLiteral("Reg_nr"), QStringLiteral("Pvnkods"), QStringLiteral("Valuta"), QStringLiteral("Val_kurss"),
        QStringLiteral("Banka"), QStringLiteral("BankKods"), QStringLiteral("NodKods"), QStringLiteral("Adrese"),
        QStringLiteral("PVN_LIKME"), QStringLiteral("PAVAD_NR")};
    QStringList upper;
    for (const QString& n : names)
        upper << n.toUpper();
    return upper;
}

// The cells stand in the order of KzqHeader, 26 in each, so a column added to one must be added to
// the other. The type matters too, since the export writes strings as text cells and the rest as
// numbers. An amount of 12345 cents becomes 123.45.
QList<QVariant> KzqCells(const KzqEntry& e, const KzqSettings& s)
{
    const QString date = e.date.toString(QStringLiteral("dd.MM.yyyy"));
    return {date, date, QString(), e.number, QString(), e.client, double(e.amount) / 100.0, e.debit, e.credit,
            s[PostingType], s[Grounds], s[Operation], QString(), 0, e.bankAccount, QString(), e.personalCode,
            QString(), QString(), 0.0, QString(), QString(), QString(), e.address, 0, e.invoiceNumber};
}

// Takes from a payment the share of VAT its invoice carries. For 5000 paid on an invoice of 12100
// with 2100 VAT, 10500000 / 12100 gives 867 and remainder 9300; twice that exceeds 12100, so VAT
// is 868 and net 4132.
NetAndVat SplitVat(Cents amount, Cents invoiceVat, Cents invoiceTotal)
{
    // A total of 0 cannot be divided by, and an invoice without VAT has none to split off.
    if (invoiceTotal == 0 || invoiceVat == 0)
        return {amount, 0};
    // amount × VAT / total, rounded half away from zero, in whole numbers
    const __int128 product = __int128(amount) * invoiceVat;
    const __int128 total = invoiceTotal;
    __int128 q = product / total;
    const __int128 r = product % total;
    // Division truncates toward zero and the remainder takes the product's sign, so the test for a
    // half uses absolute values. The correction follows the sign of the exact quotient: -5000 in
    // the example above gives -868.
    const __int128 r2 = (r < 0 ? -r : r) * 2;
    const __int128 t = total < 0 ? -total : total;
    if (r2 >= t)
        q += ((product < 0) != (total < 0)) ? -1 : 1;
    const Cents vat = Cents(q);
    // Net is what remains after the rounded VAT, so the two add up to the amount exactly.
    return {amount - vat, vat};
}

KzqExportResult ExportToKontiro(kv::db::Transaction& tr, const QDate& from, const QDate& to, bool invoices,
                                bool payments, const KzqSettings& s, const QString& workbookPath)
{
    KzqExportResult result;
    QList<KzqEntry> entries;
    QList<int> invoiceKeys, allocationKeys;
    const QVariantMap period = {{QStringLiteral("F"), from}, {QStringLiteral("T"), to}};

    if (invoices) {
        Query q(tr, QStringLiteral(
            "SELECT H.ISN, H.DATUMS, H.NUMURS, H.KOPSUMMA, H.PVNSUMMA, S.VARDS, S.UZVARDS, S.BANKAS_KONTS, "
            "S.PERS_KODS, S.ADRESE FROM O_PAVOUT_HD H LEFT JOIN N_STUDENTS S ON S.ISN = H.ISSTUDENTS "
            "WHERE H.DATUMS BETWEEN :F AND :T AND (H.KZQ_EXPORT IS NULL OR H.KZQ_EXPORT <> 'T') "
            "ORDER BY H.DATUMS, H.ISN"));
        q.bind(period);
        q.exec();
        while (q.next()) {
            // The key is noted once per invoice although it may give two entries, so
            // result.invoices can be smaller than result.entries.
            invoiceKeys << q.value(QStringLiteral("ISN")).toInt();
            const Cents total = CentsOf(q, QStringLiteral("KOPSUMMA"));
            const Cents vat = CentsOf(q, QStringLiteral("PVNSUMMA"));
            KzqEntry e = commonEntry(q);
            e.amount = total - vat; // net and VAT add up to the total
            e.debit = s[InvoiceDebit];
            e.credit = s[InvoiceCredit];
            entries << e;
            // a credit invoice's VAT goes out too: a VAT below 0 is still VAT
            if (vat != 0) {
                // The second entry keeps the date, number and client of the first; a total of
                // 12100 with 2100 VAT goes out as 10000 and 2100.
                e.amount = vat;
                e.debit = s[InvoiceVatDebit];
                e.credit = s[InvoiceVatCredit];
                entries << e;
            }
        }
    }
    if (payments) {
        Query q(tr, QStringLiteral(
            "SELECT D.ISN, P.DATUMS, P.NUMURS, D.SUMMA, H.NUMURS AS PAVAD_NR, H.KOPSUMMA, H.PVNSUMMA, "
            "S.VARDS, S.UZVARDS, S.BANKAS_KONTS, S.PERS_KODS, S.ADRESE "
            "FROM O_APMAKS_DT D JOIN O_APMAKS_HD P ON P.ISN = D.ISAPMAKSHD "
            "JOIN O_PAVOUT_HD H ON H.ISN = D.ISPAVOUTHD LEFT JOIN N_STUDENTS S ON S.ISN = P.ISSTUDENTS "
            "WHERE P.DATUMS BETWEEN :F AND :T AND (D.KZQ_EXPORT IS NULL OR D.KZQ_EXPORT <> 'T') "
            "ORDER BY P.DATUMS, P.ISN, D.ISN"));
        q.bind(period);
        q.exec();
        while (q.next()) {
            // The mark belongs to the allocation, not to the payment: a payment spread over three
            // invoices yields three keys.
            allocationKeys << q.value(QStringLiteral("ISN")).toInt();
            const NetAndVat split = SplitVat(CentsOf(q, QStringLiteral("SUMMA")), CentsOf(q, QStringLiteral("PVNSUMMA")),
                                             CentsOf(q, QStringLiteral("KOPSUMMA")));
            KzqEntry e = commonEntry(q);
            e.invoiceNumber = q.value(QStringLiteral("PAVAD_NR")).toString();
            e.amount = split.net;
            e.debit = s[PaymentDebit];
            e.credit = s[PaymentCredit];
            entries << e;
            if (split.vat != 0) {
                e.amount = split.vat;
                e.debit = s[PaymentVatDebit];
                e.credit = s[PaymentVatCredit];
                entries << e;
            }
        }
    }
    if (entries.isEmpty())
        return result; // nothing new: an earlier workbook stays

    // the entries carry the students' personal codes
    kv::workbook::XlsWriter book(workbookPath);
    bool ok = true;
    const QStringList header = KzqHeader();
    for (int c = 0; c < header.size(); ++c)
        ok = ok && book.writeText(0, c, header[c]);
    // Row 0 holds the header, so entry r goes to row r + 1. The first failed write ends both
    // loops.
    for (int r = 0; r < entries.size() && ok; ++r) {
        const QList<QVariant> cells = KzqCells(entries[r], s);
        for (int c = 0; c < cells.size() && ok; ++c) {
            const QVariant& v = cells[c];
            ok = v.typeId() == QMetaType::QString ? book.writeText(r + 1, c, v.toString().left(kTextLimit))
                                                  : book.writeNumber(r + 1, c, v.toDouble());
        }
    }
    // close() is reached only when every cell was written, and its failure counts the same.
    // Nothing has been marked yet, so the rows remain to be exported.
    if (!ok || !book.close()) {
        result.error = QStringLiteral("Eksporta failu \"%1\" neizdevās ierakstīt, nekas netika atzīmēts kā nosūtīts.\n%2")
                           .arg(QDir::toNativeSeparators(workbookPath), book.errorText());
        return result;
    }
    result.written = true;
    // only now, and only what the workbook holds
    try {
        mark(tr, QStringLiteral("O_PAVOUT_HD"), invoiceKeys);
        mark(tr, QStringLiteral("O_APMAKS_DT"), allocationKeys);
    } catch (...) {
        // the workbook would be sent again by the next run: it must not stay behind unmarked
        QFile::remove(workbookPath);
        throw;
    }
    result.entries = int(entries.size());
    result.invoices = int(invoiceKeys.size());
    result.allocations = int(allocationKeys.size());
    return result;
}

int ResetKzqMarks(kv::db::Transaction& tr, const QDate& from, const QDate& to, bool invoices, bool payments)
{
    const QVariantMap period = {{QStringLiteral("F"), from}, {QStringLiteral("T"), to}};
    qint64 n = 0;
    // Setting 'F' makes the rows meet the export's condition again. Allocations are picked by the
    // date of their payment, as in the export.
    if (payments)
        n += Query::execute(tr, QStringLiteral("UPDATE O_APMAKS_DT D SET D.KZQ_EXPORT = 'F' WHERE D.KZQ_EXPORT = 'T' AND "
                                               "D.ISAPMAKSHD IN (SELECT P.ISN FROM O_APMAKS_HD P WHERE P.DATUMS BETWEEN :F AND :T)"),
                            period);
    if (invoices)
        n += Query::execute(tr, QStringLiteral("UPDATE O_PAVOUT_HD SET KZQ_EXPORT = 'F' WHERE KZQ_EXPORT = 'T' AND "
                                               "DATUMS BETWEEN :F AND :T"),
                            period);
    return int(n);
}

} // namespace kv::finance
