/*
 * Exercises the accounting export from rule to window: invoices and payment allocations of a
 * period become workbook entries, and the rows sent get KZQ_EXPORT = 'T' so that the next run
 * passes them by. The small rules (VAT split, required settings, workbook path) are checked first
 * without a database. The fixture then sets up one student with three invoices, and its tests run
 * the export, the reset and the window on them, reading the workbook back with a separate reader.
 * Tests that call the export directly work in the fixture's transaction, while the window test
 * commits first and looks at committed values. A last parameterized fixture repeats the marking on
 * 20,000 invoices and counts the rows read.
 */
#include "FinanceFixture.h"
#include "core/Rights.h"
#include "finance/AccountingExport.h"
#include "finance/Payments.h"
#include "finance/TKZQEksport.h"
#include "support/TableReads.h"
#include "support/XlrdReader.h"

#include <QCoreApplication>
#include <QCheckBox>
#include "core/ui/DateField.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kv::finance;
using Answer = kv::Prompts::Answer;

namespace {

// The tests place rows just outside this period, a payment on 31.08 and an invoice on 01.10, which
// must stay out of the export.
const QDate kFrom(2026, 9, 1);
const QDate kTo(2026, 9, 30);

// A file that cannot be opened gives empty bytes, the same as an empty file, so comparing two
// results means something only once the workbook is known to exist.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// The VAT share is amount * vat / total, rounded half away from zero, and the net is what remains.
// For 60.50 that is 6050 * 2100 / 12100 = 1050 cents of VAT and 5000 net. Rounding both parts
// separately could lose or add a cent: 5 cents split in half would give 3 + 3.
TEST(AccountingExportRules, VatShareIsRoundedAndTheNetTakesTheDifference)
{
    const struct {
        Cents amount, vat, total, expectNet, expectVat;
    } cases[] = {
        {6050, 2100, 12100, 5000, 1050}, // 60.50 of a 121.00 invoice with 21.00 VAT
        {100, 2100, 12100, 83, 17},      // 17.355 cents of VAT
        {5, 1, 2, 2, 3},                 // half a cent goes up
        {-5, 1, 2, -2, -3},              // and down below zero
        {-6050, 2100, 12100, -5000, -1050},
        {6050, 2100, 0, 6050, 0},        // a total of 0 has no share to give
        {6050, 0, 12100, 6050, 0},
        {99999999999, 2100, 12100, 82644628098, 17355371901}, // no overflow on large amounts
    };
    for (const auto& c : cases) {
        // In the last case the product is about 2.1e14, far beyond 32 bits, so the multiplication
        // needs the wide type.
        const NetAndVat s = SplitVat(c.amount, c.vat, c.total);
        EXPECT_EQ(s.net, c.expectNet) << c.amount << " " << c.vat << " " << c.total;
        EXPECT_EQ(s.vat, c.expectVat) << c.amount << " " << c.vat << " " << c.total;
        EXPECT_EQ(s.net + s.vat, c.amount);
    }
    // The folder is kept and the file name replaced, so the name a user types only chooses where
    // the workbook goes.
    EXPECT_EQ(QDir::fromNativeSeparators(KzqWorkbookPath("/home/gramatv/marts.xls")), "/home/gramatv/KzqExp.xls");
    // The check reports the first gap it finds, in the order operation, grounds, posting type,
    // file. Each step fills one gap so that the next message can come up; an empty message means
    // the export may go on.
    KzqSettings s;
    EXPECT_EQ(CheckKzqExport(s, "x.xls").message, "Nav ievadīta grāmatojuma operācija !!!");
    s[Operation] = "OP";
    EXPECT_EQ(CheckKzqExport(s, "x.xls").message, "Nav ievadīts grāmatojuma pamatojums !!!");
    s[Grounds] = "Rēķins";
    EXPECT_EQ(CheckKzqExport(s, "x.xls").message, "Nav ievadīts grāmatojuma tips !!!");
    s[PostingType] = "AA";
    // A file name of blanks counts as no file.
    EXPECT_EQ(CheckKzqExport(s, " ").message, "Nav izvēlēts fails !!!");
    EXPECT_EQ(CheckKzqExport(s, "x.xls").message, "");
}

// One student with an invoice of 121.00 that has VAT, one of 50.00 without, and one dated after
// the period. The workbook lies in a temporary folder that is removed with the fixture.
class AccountingExport : public kv::test::FinanceTest {
protected:
    QTemporaryDir dir;
    QString book;
    int s = 0, withVat = 0, noVat = 0, later = 0;
    KzqSettings accounts;

    void SetUp() override
    {
        FinanceTest::SetUp();
        book = dir.filePath("KzqExp.xls");
        // The export's accounts and texts are stored in N_ISI, where the window test reads them
        // back.
        ensureRow("N_ISI", 1);
        // Each setting gets its own value A0 to A10, so a cell of the workbook tells which setting
        // filled it: A0 and A1 are the debit and credit of an invoice's net, A6 and A7 those of a
        // payment's VAT. Two settings swapped in the export would show at once.
        for (int i = 0; i < 11; ++i)
            accounts[i] = QStringLiteral("A%1").arg(i);
        accounts[Operation] = "Realizācija";
        s = student("010101-11111", "Bērziņš");
        exec("UPDATE N_STUDENTS SET BANKAS_KONTS='LV80BANK', ADRESE='Rīga, Brīvības 1' WHERE ISN=:S", {{"S", s}});
        // Only the header is inserted here; the line added below gives the invoice its amount and
        // VAT.
        withVat = kv::db::Query::insertReturningIsn(
            tr(), "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) VALUES (:S, :D, 'R-1', 0) RETURNING ISN",
            {{"S", s}, {"D", QDate(2026, 9, 3)}});
        line(withVat, "100", "1", "21"); // 121.00 with VAT
        noVat = invoice(s, QDate(2026, 9, 10), "50.00", 0, "R-2");
        later = invoice(s, QDate(2026, 10, 1), "30.00", 0, "R-3"); // after the period
    }
    // Places the whole amount on one invoice, which makes one allocation row in O_APMAKS_DT. The
    // export mark sits on that row, not on the payment's header.
    void pay(const QString& number, const QDate& date, Cents amount, int onto)
    {
        PaymentEntry e;
        e.datums = date;
        e.numurs = number;
        e.student = s;
        e.amount = amount;
        SaveOnChosenInvoices(tr(), e, {{onto, s}});
    }
    // By default both kinds are exported to the fixture's workbook; a path is passed when the test
    // needs one that cannot be written.
    KzqExportResult run(bool invoices = true, bool payments = true, const QString& path = {})
    {
        return ExportToKontiro(tr(), kFrom, kTo, invoices, payments, accounts, path.isEmpty() ? book : path);
    }
    // Counts 'T' alone, because an unsent row may hold 'F' or NULL.
    int marked(const QString& table) { return count(table, "KZQ_EXPORT = 'T'"); }
};

TEST_F(AccountingExport, WritesEntriesReadBackIndependentlyAndMarksThem)
{
    // The entries expected below follow from these two sums, so the test stops here if the invoice
    // came out otherwise.
    ASSERT_EQ(total(withVat), 12100);
    ASSERT_EQ(centsOf("SELECT PVNSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", withVat}}), 2100);
    pay("P-1", QDate(2026, 9, 15), 6050, withVat);
    // The invoice it pays lies inside the period, but the payment's own date decides, so this
    // allocation is not exported.
    pay("P-0", QDate(2026, 8, 31), 1000, noVat); // before the period

    const KzqExportResult r = run();
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.written);
    // The invoice with VAT gives 100.00 and 21.00, the one without gives 50.00 alone, and the
    // payment of 60.50 splits into 50.00 and 10.50: five entries from two invoices and one
    // allocation. A VAT of zero makes no entry.
    EXPECT_EQ(r.entries, 5);
    EXPECT_EQ(r.invoices, 2);
    EXPECT_EQ(r.allocations, 1);
    EXPECT_EQ(marked("O_PAVOUT_HD"), 2);
    EXPECT_EQ(marked("O_APMAKS_DT"), 1);

    const auto lines = kv::test::ReadXlsWithXlrd(book);
    // The reader may give no result; the cells are then not compared and the counts above stand
    // alone.
    if (lines) {
        // The sheet's name, the heading row and five entries.
        ASSERT_EQ(lines->size(), 7) << lines->join('\n').toStdString();
        EXPECT_EQ((*lines)[0], "sheet:Sheet");
        EXPECT_EQ((*lines)[1], "'DATUMS'|'DOKDATUMS'|'APMLIDZ'|'NUMURS'|'SERIJA'|'KLIENTS'|'SUMMA'|'DEBETS'|'KREDITS'|"
                               "'TIPS'|'PAMATS'|'OPERAC'|'NOTES'|'ISBANKA'|'KONTS'|'KODS'|'REG_NR'|'PVNKODS'|'VALUTA'|"
                               "'VAL_KURSS'|'BANKA'|'BANKKODS'|'NODKODS'|'ADRESE'|'PVN_LIKME'|'PAVAD_NR'");
        // The cells from TIPS to PVN_LIKME are the same in all five entries, since they come from
        // the settings and the student. What follows is PAVAD_NR: empty for an invoice, and for a
        // payment the number of the invoice it was placed on.
        const QString tail = "|'A10'|'A9'|'Realizācija'|''|0.0|'LV80BANK'|''|'010101-11111'|''|''|0.0|''|''|''|"
                             "'Rīga, Brīvības 1'|0.0|";
        EXPECT_EQ((*lines)[2], "'03.09.2026'|'03.09.2026'|''|'R-1'|''|'Jānis Bērziņš'|100.0|'A0'|'A1'" + tail + "''");
        EXPECT_EQ((*lines)[3], "'03.09.2026'|'03.09.2026'|''|'R-1'|''|'Jānis Bērziņš'|21.0|'A2'|'A3'" + tail + "''");
        EXPECT_EQ((*lines)[4], "'10.09.2026'|'10.09.2026'|''|'R-2'|''|'Jānis Bērziņš'|50.0|'A0'|'A1'" + tail + "''");
        EXPECT_EQ((*lines)[5], "'15.09.2026'|'15.09.2026'|''|'P-1'|''|'Jānis Bērziņš'|50.0|'A4'|'A5'" + tail + "'R-1'");
        // A payment's VAT takes the proportion of its invoice: 60.50 * 21.00 / 121.00 = 10.50.
        EXPECT_EQ((*lines)[6], "'15.09.2026'|'15.09.2026'|''|'P-1'|''|'Jānis Bērziņš'|10.5|'A6'|'A7'" + tail + "'R-1'");
    }

    // the same period again: nothing new, and the workbook already sent stays
    const QByteArray first = fileBytes(book);
    const KzqExportResult again = run();
    // Finding nothing to send is not an error: the message is empty, and "written" alone tells
    // that no workbook was made.
    EXPECT_EQ(again.error, "");
    EXPECT_FALSE(again.written);
    EXPECT_EQ(again.entries, 0);
    EXPECT_EQ(fileBytes(book), first);

    // money placed after the export goes out with the next run, alone
    pay("P-2", QDate(2026, 9, 20), 2000, noVat);
    const KzqExportResult next = run();
    // The invoice paid here has no VAT, so the 20.00 is one entry. The invoice itself carries its
    // mark from the first run and is not sent again.
    EXPECT_EQ(next.entries, 1);
    EXPECT_EQ(next.invoices, 0);
    EXPECT_EQ(next.allocations, 1);
    if (const auto more = kv::test::ReadXlsWithXlrd(book)) {
        // Sheet name, heading and the one new entry: a run replaces the workbook and does not
        // append to the earlier one.
        ASSERT_EQ(more->size(), 3);
        EXPECT_TRUE((*more)[2].startsWith("'20.09.2026'|'20.09.2026'|''|'P-2'|''|'Jānis Bērziņš'|20.0|'A4'|'A5'|"));
        EXPECT_TRUE((*more)[2].endsWith("|'R-2'"));
    }
}

// The workbook holds personal codes: whatever the user's umask, it is
// readable by its owner alone, an earlier shared file included, and its
// reader still takes it.
TEST_F(AccountingExport, TheWorkbookIsOwnerOnly)
{
    // The umask belongs to the whole process, so the destructor puts the old one back even when an
    // ASSERT leaves the test early.
    struct OpenMask {
        mode_t old = ::umask(0); // the default mode would then be 0666
        ~OpenMask() { ::umask(old); }
    } mask;
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        // A missing file gives -1, which no real mode can equal, so it fails the comparison
        // instead of passing unnoticed.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    {
        // The inner scope closes the file, so its content is on disk before the export replaces
        // it.
        QFile earlier(book);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier export");
    }
    // Shows that the earlier file really is open to all users; without this, the 0600 below could
    // come from the umask and prove nothing about the export.
    ASSERT_EQ(modeOf(book), 0666);
    ASSERT_TRUE(run().written);
    EXPECT_EQ(modeOf(book), 0600);
    // Nothing else may stay in the folder, hidden files included, as a leftover working copy would
    // hold the same personal codes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"KzqExp.xls"});
    const auto lines = kv::test::ReadXlsWithXlrd(book);
    if (lines) {
        // No payment is made in this test, so there are three entries after the sheet name and the
        // heading: net and VAT of the first invoice and the net of the second.
        ASSERT_EQ(lines->size(), 5) << lines->join('\n').toStdString();
        EXPECT_EQ((*lines)[0], "sheet:Sheet");
        EXPECT_TRUE((*lines)[2].contains("|'010101-11111'|")) << (*lines)[2].toStdString();
    }
}

TEST_F(AccountingExport, ResetClearsOnlyTheChosenKindAndAFailureMarksNothing)
{
    pay("P-1", QDate(2026, 9, 15), 6050, withVat);
    ASSERT_TRUE(run().written);
    EXPECT_EQ(marked("O_PAVOUT_HD"), 2);
    EXPECT_EQ(marked("O_APMAKS_DT"), 1);

    // invoices only: the payments keep their marks; a later invoice is not touched
    EXPECT_EQ(ResetKzqMarks(tr(), kFrom, kTo, true, false), 2);
    EXPECT_EQ(marked("O_PAVOUT_HD"), 0);
    // A reset writes 'F' and not NULL. The invoice of October would make this 3 if the reset had
    // reached beyond the period.
    EXPECT_EQ(count("O_PAVOUT_HD", "KZQ_EXPORT = 'F'"), 2);
    EXPECT_EQ(marked("O_APMAKS_DT"), 1);
    const KzqExportResult invoicesAgain = run();
    // The two invoices go out again as 100.00, 21.00 and 50.00, while the payment keeps its mark
    // and stays out.
    EXPECT_EQ(invoicesAgain.entries, 3);
    EXPECT_EQ(invoicesAgain.allocations, 0);
    EXPECT_EQ(ResetKzqMarks(tr(), kFrom, kTo, false, true), 1);
    EXPECT_EQ(marked("O_APMAKS_DT"), 0);

    // a workbook that cannot be written: reported, nothing marked, the old file untouched
    ResetKzqMarks(tr(), kFrom, kTo, true, true);
    const QByteArray before = fileBytes(book);
    // The folders in this path do not exist, so the workbook cannot be created there.
    const KzqExportResult failed = run(true, true, dir.filePath("nav/tādas/mapes/KzqExp.xls"));
    EXPECT_TRUE(failed.error.startsWith("Eksporta failu")) << failed.error.toStdString();
    EXPECT_FALSE(failed.written);
    EXPECT_EQ(marked("O_PAVOUT_HD") + marked("O_APMAKS_DT"), 0);
    EXPECT_EQ(fileBytes(book), before);
    // a period that ends before it starts finds nothing
    EXPECT_FALSE(ExportToKontiro(tr(), kTo, kFrom, true, true, accounts, book).written);
    EXPECT_EQ(marked("O_PAVOUT_HD"), 0);
}

TEST_F(AccountingExport, WindowExportsInItsOwnUnitAndGuardsTheResetAndTheAccounts)
{
    pay("P-1", QDate(2026, 9, 15), 6050, withVat);
    // Stored as a change from an empty set to the test's accounts.
    SaveKzqSettings(tr(), KzqSettings(), accounts);
    // The window works in its own transaction and would not see rows that are still uncommitted
    // here.
    commitWork();

    kv::core::MainFormDati().UserName = "ANNA";
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry("42", true, true, false, false);
    TKZQEksport w;
    w.show();
    QCoreApplication::processEvents();
    // A window that refuses its user is not visible after its events have run, as the end of this
    // test shows.
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(w.fields[Operation]->text(), "Realizācija");
    w.DatumsNo->setDate(kFrom);
    w.DatumsLidz->setDate(kTo);
    w.cbRekini->setChecked(true);
    w.cbApmaksas->setChecked(true);
    // The name typed is not the name written: the workbook appears as KzqExp.xls in the same
    // folder, which is why the checks look for "book".
    w.edFails->setText(dir.filePath("marts.xls"));
    w.fields[Grounds]->clear();
    w.btSutitClick();
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts grāmatojuma pamatojums !!!");
    EXPECT_FALSE(QFile::exists(book));
    w.fields[Grounds]->setText("Par studijām");
    // a workbook that cannot be written: the export's unit has ended before
    // the user reads why, so no row waits for the OK
    w.edFails->setText(dir.filePath("nav/tādas/mapes/KzqExp.xls"));
    // Emptied so that the list holds only boxes shown by the next click.
    prompts.shownInTransaction.clear();
    w.btSutitClick();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Eksporta failu")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(prompts.shownInTransaction.isEmpty()) << prompts.shownInTransaction.join('\n').toStdString();
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE KZQ_EXPORT = 'T'").toInt(), 0);
    w.edFails->setText(dir.filePath("marts.xls"));
    w.btSutitClick();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Dati veiksmīgi eksportēti")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(QFile::exists(book));
    // committed: every workstation sees the marks and the changed text
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE KZQ_EXPORT = 'T'").toInt(), 2);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_APMAKS_DT WHERE KZQ_EXPORT = 'T'").toInt(), 1);
    // The export itself stores the text changed in the window; it does not wait for the window to
    // close.
    EXPECT_EQ(committedValue("SELECT KZQ_PAMATOJUMS FROM N_ISI").toString(), "Par studijām");

    // the reset asks first: "no" leaves the marks
    w.cbApmaksas->setChecked(false);
    prompts.answers = {Answer::No};
    w.btAtceltClick();
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE KZQ_EXPORT = 'T'").toInt(), 2);
    prompts.answers = {Answer::Yes};
    w.btAtceltClick();
    EXPECT_EQ(prompts.lastMessage(), "Datu sūtīšana veiksmīgi atcelta");
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD WHERE KZQ_EXPORT = 'T'").toInt(), 0);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_APMAKS_DT WHERE KZQ_EXPORT = 'T'").toInt(), 1);

    // closing writes only what this user changed: another workstation's change stays
    exec("UPDATE N_ISI SET KZQ_TIPS = 'CITS'");
    commitWork();
    w.fields[InvoiceDebit]->setText("2310");
    w.close();
    EXPECT_EQ(committedValue("SELECT KZQDEB_REKINS FROM N_ISI").toString(), "2310");
    EXPECT_EQ(committedValue("SELECT KZQ_TIPS FROM N_ISI").toString(), "CITS");

    // without the edit right: the accounts cannot be changed and nothing is cleared
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry("42", true, false, false, false);
    TKZQEksport viewer;
    viewer.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.fields[InvoiceDebit]->isReadOnly());
    viewer.cbApmaksas->setChecked(true);
    // A "yes" is ready, so if the reset got as far as asking, the marks would be cleared and the
    // check below would fail.
    prompts.answers = {Answer::Yes};
    viewer.btAtceltClick();
    EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību atcelt datu sūtīšanu !!!");
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_APMAKS_DT WHERE KZQ_EXPORT = 'T'").toInt(), 1);
    // Read-only stops typing but not setText, so the field does change here and closing has to
    // leave it unsaved because of the right.
    viewer.fields[InvoiceDebit]->setText("9999");
    viewer.close();
    EXPECT_EQ(committedValue("SELECT KZQDEB_REKINS FROM N_ISI").toString(), "2310");

    // and a user without the right is turned away
    prompts.messages.clear();
    // The flags are all true, so it is the entry's code that keeps the user out.
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry("27", true, true, true, true);
    TKZQEksport refused;
    refused.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(refused.isVisible());
    EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību atvērt šo logu !!!");
}

// A year of 20,000 invoices, each with a payment placed on it; the period
// holds every eighth of them (2,500), of which every fifth went out before.
// One run marks the period's other invoices and its allocations, more than
// one key list takes, and nothing else: embedded and on the test server.
class AccountingExportYear : public kv::test::FinanceTest, public ::testing::WithParamInterface<bool> {
protected:
    static constexpr int kInvoices = 20000;
    QTemporaryDir dir;
    KzqSettings accounts;

    void SetUp() override
    {
        // Has to be set before the base SetUp, which uses it to choose the database.
        onServer = GetParam();
        FinanceTest::SetUp();
        // A skip inside the base SetUp returns from that function only; without this check the
        // inserts below would still run.
        if (IsSkipped())
            return;
        ensureRow("N_ISI", 1);
        for (int i = 0; i < 11; ++i)
            accounts[i] = QStringLiteral("A%1").arg(i);
        const int s = student("010101-11111");
        // number I: in the period when I is a multiple of 8, sent before when of 40
        exec("EXECUTE BLOCK (S INTEGER = :S, N INTEGER = :N, F DATE = :F, O DATE = :O) AS "
             "DECLARE I INTEGER = 1; DECLARE D DATE; DECLARE H INTEGER; DECLARE P INTEGER; BEGIN "
             "WHILE (I <= N) DO BEGIN "
             "  D = IIF(MOD(: I, 8) = 0, : F, : O); "
             "  INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV, KZQ_EXPORT) "
             "  VALUES (: S, : D, 'R-' || : I, 0, IIF(MOD(: I, 40) = 0, 'T', 'F')) RETURNING ISN INTO : H; "
             "  INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
             "  VALUES (: S, : D, 'M-' || : I, 0, 10, 0, 0) RETURNING ISN INTO : P; "
             "  INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (: P, : H, 10); "
             "  I = I + 1; END END",
             {{"S", s}, {"N", kInvoices}, {"F", QDate(2026, 9, 14)}, {"O", QDate(2026, 10, 14)}});
        // One line of 10 without VAT for each invoice, equal to the payment placed on it.
        exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
             "SELECT ISN, 10, 1, 0, 0 FROM O_PAVOUT_HD WHERE ISSTUDENTS = :S", {{"S", s}});
        commitWork();
    }

    // The numbers (after the "R-" or "M-") of the marked rows.
    static QSet<int> markedNumbers(const QString& sql)
    {
        QSet<int> out;
        for (const QVariantList& r : kv::db::Query::select(tr(), sql).rows)
            out << r[0].toString().mid(2).toInt();
        return out;
    }
};

TEST_P(AccountingExportYear, MarksExactlyThePeriodsRowsAndFindsTheAllocationsByKey)
{
    // Built with the same rule as the rows in SetUp: 2,500 numbers in the period, 500 of them sent
    // before.
    QSet<int> invoicesInPeriod, sentBefore;
    for (int i = 8; i <= kInvoices; i += 8) {
        invoicesInPeriod << i;
        if (i % 40 == 0)
            sentBefore << i;
    }
    // the period has no index of its own: its selection reads each table once
    // in order; the marking then finds the rows by key and adds no second pass
    auto inOrder = [] {
        return kv::test::RowsReadInOrder(sessionDb(), "O_PAVOUT_HD") + kv::test::RowsReadInOrder(sessionDb(), "O_APMAKS_DT");
    };
    const qint64 readBefore = inOrder();

    const KzqExportResult r = ExportToKontiro(tr(), kFrom, kTo, true, true, accounts, dir.filePath("KzqExp.xls"));
    ASSERT_EQ(r.error, "");
    // 2,500 less 500 gives 2,000 invoices. The allocations count in full, since none of them was
    // sent before.
    EXPECT_EQ(r.invoices, invoicesInPeriod.size() - sentBefore.size());
    EXPECT_EQ(r.allocations, invoicesInPeriod.size());
    // One pass over each of the two tables is 2 * 20,000 = 40,000 rows at most. One more pass over
    // either would add 20,000 and break the limit.
    EXPECT_LE(inOrder() - readBefore, 2 * kInvoices) << "a table was read through again to mark its rows";
    commitWork();

    EXPECT_EQ(markedNumbers("SELECT NUMURS FROM O_PAVOUT_HD WHERE KZQ_EXPORT = 'T'"), invoicesInPeriod);
    EXPECT_EQ(markedNumbers("SELECT P.NUMURS FROM O_APMAKS_DT D JOIN O_APMAKS_HD P ON P.ISN = D.ISAPMAKSHD "
                            "WHERE D.KZQ_EXPORT = 'T'"),
              invoicesInPeriod);
    EXPECT_EQ(count("O_PAVOUT_HD", "KZQ_EXPORT = 'F'"), kInvoices - invoicesInPeriod.size());
    // The allocations were inserted without a mark, and in SQL NULL <> 'T' is not true, so NULL
    // has to be asked for separately.
    EXPECT_EQ(count("O_APMAKS_DT", "KZQ_EXPORT IS NULL OR KZQ_EXPORT <> 'T'"), kInvoices - invoicesInPeriod.size());
}

// The value goes to onServer. Separate names let either database be chosen with a test filter.
INSTANTIATE_TEST_SUITE_P(Embedded, AccountingExportYear, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(OnServer, AccountingExportYear, ::testing::Values(true));
