#include "FinanceFixture.h"
#include "core/MyProcLookups.h"
#include "core/Registry.h"
#include "core/ui/Progress.h"
#include "finance/Balance.h"
#include "finance/Ledger.h"
#include "finance/PaymentImport.h"
#include "finance/Payments.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/OpenWrites.h"

#include <QFile>

using namespace kv::finance;
using kv::db::Query;

class PaymentImport : public kv::test::FinanceTest {};

TEST_F(PaymentImport, FixtureFileIsTakenLineByLineWithEveryRefusalReported)
{
    const int withDash = student("121212-12345", "Šņore");
    const int withoutDash = student("13131354321");
    const int older = invoice(withDash, QDate(2020, 8, 1), "30");
    const int newer = invoice(withDash, QDate(2020, 8, 20), "80");
    const QString text = QStringLiteral(
        "121212-12345;05.09.2020;B-17;100;0\n"       // good: 30 + 70
        "999999-99999;05.09.2020;B-18;10;0\r\n"      // unknown code
        "12121212345;06.09.2020;Ž-1;5,5;1\n"         // without the dash: found, placed on what is left
        "131313-54321;07.09.2020;C-1;12.30;2\n"      // with a dash the register lacks
        "121212-12345;05.09.2020;B-17;100;0\n"       // duplicate of the first
        "\n"                                         // blank
        "121212-12345;08.09.2020;B-19;abc;0\n"       // unreadable amount
        "121212-12345;2020-09-05;B-20;10;0\n"        // date year first
        "121212-12345;09.09.2020;B-21;10;7\n"        // unknown type
        "121212-12345;09.09.2020;B-22;0;0\n");       // nothing: no payment (a refund is below 0)
    commitWork(); // a refused line rolls back only its own work
    const QString path = tempPath("apmaksas.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kv::cp1257::encode(text));
    }
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentsFile(sessionDb(), path, progress);
    EXPECT_EQ(r.imported, 3) << kv::ui::ImportReportText(r, PaymentImportWording()).toStdString();
    ASSERT_EQ(r.skipped, 1);
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_EQ(r.notes[0].line, 5);
    EXPECT_TRUE(r.notes[0].text.contains("jau ir ievadīta")) << r.notes[0].text.toStdString();
    QList<int> refusedLines;
    for (const kv::ui::ImportNote& n : r.refused)
        refusedLines << n.line;
    EXPECT_EQ(refusedLines, (QList<int>{2, 7, 8, 9, 10}));
    EXPECT_TRUE(r.refused[0].text.contains("Nav studenta ar personas kodu 999999-99999"));
    const QString report = kv::ui::ImportReportText(r, PaymentImportWording());
    EXPECT_TRUE(report.contains("Importētas apmaksas: 3"));
    EXPECT_TRUE(report.contains("8. rinda"));

    const int first = Query::scalar(tr(), "SELECT ISN FROM O_APMAKS_HD WHERE NUMURS='B-17'").toInt();
    const PaymentRow p = ReadPayment(tr(), first);
    EXPECT_EQ(p.summa, 10000);
    EXPECT_EQ(p.parpalikums, 0);
    EXPECT_EQ(p.datums, QDate(2020, 9, 5));
    EXPECT_EQ(links(first), (QStringList{QStringLiteral("%1:30.00").arg(older), QStringLiteral("%1:70.00").arg(newer)}));
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", older}}).toString(), "B-17");
    EXPECT_EQ(scalar("SELECT APMAKS_DAT FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", older}}).toDate(), QDate(2020, 9, 5));
    // the later line stamps the invoice it paid last
    EXPECT_EQ(scalar("SELECT APMAKS_NR FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", newer}}).toString(), "Ž-1");
    EXPECT_EQ(paid(newer), 7550);
    EXPECT_EQ(scalar("SELECT ISUSER_NEW FROM O_APMAKS_HD WHERE ISN=:I", {{"I", first}}).toInt(), 1);
    const int cp = Query::scalar(tr(), "SELECT ISN FROM O_APMAKS_HD WHERE NUMURS='Ž-1'").toInt();
    EXPECT_EQ(ReadPayment(tr(), cp).student, withDash);
    EXPECT_EQ(ReadPayment(tr(), cp).summa, 550);
    EXPECT_EQ(ReadPayment(tr(), cp).parpalikums, 0);
    EXPECT_EQ(ReadPayment(tr(), cp).apmaksveids, 1);
    EXPECT_EQ(ReadPayment(tr(), Query::scalar(tr(), "SELECT ISN FROM O_APMAKS_HD WHERE NUMURS='C-1'").toInt()).student,
              withoutDash);
    EXPECT_EQ(r.keys.last(), Query::scalar(tr(), "SELECT MAX(ISN) FROM O_APMAKS_HD").toInt());
    EXPECT_EQ(count("O_OPERACIJAS", "PIEZIMES='No CSV'"), 3);

    // the same file again adds nothing
    const kv::ui::ImportReport again = ImportPaymentsFile(sessionDb(), path, progress);
    EXPECT_EQ(again.imported, 0);
    EXPECT_EQ(again.skipped, 4);
    EXPECT_EQ(count("O_APMAKS_HD"), 3);
}

TEST_F(PaymentImport, ALineThatFailsHalfWayLeavesNothingAndTheRestGoesOn)
{
    const int s = student("141414-14141");
    const int inv = invoice(s, QDate(2020, 8, 1), "50");
    const int free = student("151515-15151");
    commitWork();
    // another workstation holds the invoice
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::Transaction otherWork(other);
    Query::execute(otherWork, "UPDATE O_PAVOUT_HD SET APMAKS_NR='X' WHERE ISN=:I", {{"I", inv}});
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentLines(
        sessionDb(), {"141414-14141;05.09.2020;L-1;20;0", "151515-15151;05.09.2020;L-2;20;0"}, progress);
    otherWork.rollback();
    EXPECT_EQ(r.imported, 1);
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 1);
    // the import commits: the refused line's savepoint left nothing in it
    commitWork();
    auto committedCount = [](const QString& table, const QString& where) {
        return committedValue(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    };
    EXPECT_EQ(committedCount("O_APMAKS_HD", "NUMURS='L-1'"), 0);
    EXPECT_EQ(committedCount("O_APMAKS_DT", QStringLiteral("ISPAVOUTHD=%1").arg(inv)), 0);
    EXPECT_EQ(committedCount("O_OPERACIJAS", "PIEZIMES='No CSV'"), 1);
    EXPECT_EQ(committedCount("O_APMAKS_HD", QStringLiteral("ISSTUDENTS=%1").arg(free)), 1);
    EXPECT_EQ(paid(inv), 0);
}

TEST_F(PaymentImport, AFileThatCannotBeOpenedSaysSoAndBlankLinesAreCounted)
{
    kv::ui::NullProgress progress;
    const QString missing = tempPath("nav/apmaksas.csv");
    const kv::ui::ImportReport none = ImportPaymentsFile(sessionDb(), missing, progress);
    EXPECT_EQ(none.imported, 0);
    EXPECT_TRUE(none.refused.isEmpty());
    const QString text = kv::ui::ImportReportText(none, PaymentImportWording());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Failu %1 nevar atvērt").arg(missing))) << text.toStdString();
    EXPECT_FALSE(text.contains("rinda"));

    student("161616-16161");
    commitWork();
    const kv::ui::ImportReport r =
        ImportPaymentLines(sessionDb(), {"", ";;;;", "161616-16161;05.09.2020;K-1;3;0", "   "}, progress);
    EXPECT_EQ(r.imported, 1);
    EXPECT_EQ(r.emptyLines, 3);
    EXPECT_EQ(r.lines, 4);
    EXPECT_TRUE(r.refused.isEmpty());
    EXPECT_EQ(kv::ui::ImportReportText(r, PaymentImportWording()), QStringLiteral("Importētas apmaksas: 1\nTukšas rindas (izlaistas): 3"));
}

// Every amount of the file is read exactly or refused with the field and the
// true reason; a refused line stores nothing, and the lines around it go on.
TEST_F(PaymentImport, AmountsAreReadExactlyOrRefusedWithTheirReason)
{
    const int s = student("181818-18181");
    const int inv = invoice(s, QDate(2020, 8, 1), "100");
    commitWork();
    const struct {
        const char* amount;
        const char* reason; // empty: imported
    } cases[] = {
        {"9300000000", ""},
        {"20000000000", "4. lauks (summa): \"20000000000\" ir pārāk daudz ciparu (ne vairāk kā 10 pirms komata)"},
        {"nan", "4. lauks (summa): \"nan\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu)"},
        {"inf", "4. lauks (summa): \"inf\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu)"},
        {"1e5", "4. lauks (summa): \"1e5\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu)"},
        {"", "4. lauks (summa): nav norādīts skaitlis"},
    };
    QStringList lines;
    for (int i = 0; i < int(std::size(cases)); ++i)
        lines << QStringLiteral("181818-18181;05.09.2020;S-%1;%2;0").arg(i).arg(QString::fromUtf8(cases[i].amount));
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentLines(sessionDb(), lines, progress);
    EXPECT_EQ(r.imported, 1) << kv::ui::ImportReportText(r, PaymentImportWording()).toStdString();
    const QString report = kv::ui::ImportReportText(r, PaymentImportWording());
    int refused = 0;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const QString reason = QString::fromUtf8(cases[i].reason);
        const QString number = QStringLiteral("S-%1").arg(i);
        SCOPED_TRACE(number.toStdString());
        if (reason.isEmpty()) {
            EXPECT_EQ(count("O_APMAKS_HD", QStringLiteral("NUMURS='%1'").arg(number)), 1);
            continue;
        }
        ASSERT_LT(refused, r.refused.size());
        const kv::ui::ImportNote& n = r.refused[refused++];
        EXPECT_EQ(n.line, i + 1);
        EXPECT_EQ(n.text, u'"' + lines[i].left(30) + QStringLiteral("\": ") + reason);
        EXPECT_TRUE(report.contains(QStringLiteral("%1. rinda: ").arg(i + 1) + n.text)) << report.toStdString();
        EXPECT_EQ(count("O_APMAKS_HD", QStringLiteral("NUMURS='%1'").arg(number)), 0);
    }
    EXPECT_EQ(refused, r.refused.size());

    // the large amount to the cent: 100.00 placed, the rest unplaced
    const int big = scalar("SELECT ISN FROM O_APMAKS_HD WHERE NUMURS='S-0'").toInt();
    EXPECT_EQ(scalar("SELECT CAST(SUMMA AS VARCHAR(30)) || '/' || CAST(PARPALIKUMS AS VARCHAR(30)) FROM O_APMAKS_HD "
                     "WHERE ISN=:P",
                     {{"P", big}})
                  .toString(),
              "100.00/9299999900.00");
    EXPECT_EQ(links(big), QStringList{QStringLiteral("%1:100.00").arg(inv)});
    EXPECT_EQ(count("O_APMAKS_HD"), 1);
    EXPECT_EQ(count("O_APMAKS_DT"), 1);
    EXPECT_EQ(count("O_OPERACIJAS", "PIEZIMES='No CSV'"), 1);
}

// A file whose byte-order mark stands twice: the second one is no part of a
// personal code, and the refusal names it instead of showing it invisible.
TEST_F(PaymentImport, ASecondByteOrderMarkIsNamedNotHiddenInTheCode)
{
    student("171717-17171");
    commitWork();
    const QString path = tempPath("apmaksas-bom.csv");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\xEF\xBB\xBF\xEF\xBB\xBF" "171717-17171;05.09.2020;D-1;10;0\r\n"
                "171717-17171;05.09.2020;D-2;20;0\r\n");
    }
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentsFile(sessionDb(), path, progress);
    EXPECT_EQ(r.imported, 1) << kv::ui::ImportReportText(r, PaymentImportWording()).toStdString();
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 1);
    EXPECT_TRUE(r.refused[0].text.contains(QStringLiteral("1. laukā ir neredzama zīme U+FEFF (baitu secības zīme)")))
        << r.refused[0].text.toStdString();
    EXPECT_EQ(count("O_APMAKS_HD"), 1);
}

// A payment number longer than its column is refused, never cut: a later
// payment whose number is the first 20 characters of it is another payment.
TEST_F(PaymentImport, APaymentNumberTooLongIsRefusedNotCut)
{
    student("191919-19191");
    commitWork();
    const QString longNumber = QStringLiteral("MAKSĀJUMS-2020-09-051"); // 21 characters
    const QString shortNumber = longNumber.left(20);
    ASSERT_EQ(longNumber.size(), 21);
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentLines(
        sessionDb(),
        {QStringLiteral("191919-19191;05.09.2020;%1;10;0").arg(longNumber),
         QStringLiteral("191919-19191;05.09.2020;%1;20;0").arg(shortNumber)},
        progress);
    EXPECT_EQ(r.imported, 1) << kv::ui::ImportReportText(r, PaymentImportWording()).toStdString();
    EXPECT_EQ(r.skipped, 0);
    EXPECT_TRUE(r.notes.isEmpty());
    ASSERT_EQ(r.refused.size(), 1);
    EXPECT_EQ(r.refused[0].line, 1);
    EXPECT_TRUE(r.refused[0].text.endsWith(
        QStringLiteral("Apmaksas dokumenta numurs \"%1\" ir 21 zīmes garš, bet var būt ne garāks par 20 zīmēm")
            .arg(longNumber)))
        << r.refused[0].text.toStdString();
    EXPECT_EQ(count("O_APMAKS_HD"), 1);
    EXPECT_EQ(centsOf("SELECT PARPALIKUMS FROM O_APMAKS_HD WHERE NUMURS=:N", {{"N", shortNumber}}), 2000);
}

// Students sharing a personal code: the user chooses one with the lines
// before stored, so nothing of the import waits for the choice (another
// workstation changes the invoice the first line paid, meanwhile).
TEST_F(PaymentImport, TheChoiceAmongStudentsSharingACodeWaitsOnNothingOfTheImport)
{
    const int first = student("151515-15151", "Ābele");
    student("161616-16161", "Liepa");
    const int twin = student("161616-16161", "Liepa");
    const int paidFirst = invoice(first, QDate(2020, 8, 1), "30");
    const int twinsOwn = invoice(twin, QDate(2020, 8, 1), "40");
    commitWork();
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    struct Chooser : kv::core::PersonalCodeChooser {
        kv::db::Connection* other = nullptr;
        int answer = 0, invoice = 0;
        QStringList asked, elsewhere;
        bool held = false;
        int choose(const QString& code) override
        {
            asked << code;
            held = held || kv::db::WriteOpen(kv::core::sessionConnection());
            try {
                kv::db::UnitOfWork editing(*other);
                Query::execute(editing.transaction(), "UPDATE O_PAVOUT_HD SET KOMENTARS = 'Labots citur' WHERE ISN = :I",
                               {{"I", invoice}});
                editing.commit();
                elsewhere << "labots";
            } catch (const kv::db::DbError& e) {
                elsewhere << e.serverText();
            }
            return answer;
        }
    } chooser;
    chooser.other = &other;
    chooser.answer = twin;
    chooser.invoice = paidFirst;
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(&chooser);
    kv::ui::NullProgress progress;
    const kv::ui::ImportReport r = ImportPaymentLines(
        sessionDb(), {"151515-15151;05.09.2020;P-1;30;0", "161616-16161;05.09.2020;P-2;40;0"}, progress);
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);
    EXPECT_EQ(chooser.asked, QStringList{"161616-16161"});
    EXPECT_FALSE(chooser.held);
    EXPECT_EQ(chooser.elsewhere, QStringList{"labots"});
    EXPECT_EQ(r.imported, 2) << kv::ui::ImportReportText(r, PaymentImportWording()).toStdString();
    EXPECT_EQ(paid(paidFirst), 3000);
    EXPECT_EQ(paid(twinsOwn), 4000);
    EXPECT_EQ(scalar("SELECT KOMENTARS FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", paidFirst}}).toString(), "Labots citur");
}

class Balance : public kv::test::FinanceTest {};

TEST_F(Balance, CountsDocumentsOfItsKindUpToAndIncludingTheDate)
{
    const int s = student("161616-16161");
    invoice(s, QDate(1900, 1, 1), "1000");          // never counts
    const int a = invoice(s, QDate(2020, 1, 10), "10.004");
    const int b = invoice(s, QDate(2020, 1, 20), "10.004");
    invoice(s, QDate(2020, 1, 21), "500");           // after the date
    invoice(s, QDate(2020, 1, 15), "70", 1);         // accounting
    exec("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, NUMURS) VALUES (:S, 'NODATE')", {{"S", s}});
    ASSERT_EQ(total(a) + total(b), 2000);             // each rounded first
    const QDate at(2020, 1, 20);
    EXPECT_EQ(StudentBalance(tr(), s, 0, at), 2000);
    EXPECT_EQ(StudentBalance(tr(), s, 0, at.addDays(-1)), 1000);
    EXPECT_EQ(StudentBalance(tr(), s, 1, at), 7000);

    auto pay = [&](const QDate& d, const char* summa, const char* rest, int kind) {
        exec(QStringLiteral("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
                            "VALUES (:S, :D, %1, %2, :K)").arg(summa, rest),
             {{"S", s}, {"D", d}, {"K", kind}});
    };
    pay(at, "5", "3", 0);              // placed and unplaced both count
    pay(at, "NULL", "1.99", 0);        // an empty part counts as 0
    pay(at.addDays(1), "100", "0", 0); // after the date
    pay(QDate(1900, 1, 1), "100", "0", 0);
    pay(at, "60", "0", 1);             // accounting: payments of both kinds count in either balance
    EXPECT_EQ(StudentBalance(tr(), s, 0, at), 2000 - 800 - 199 - 6000);
    EXPECT_EQ(StudentBalance(tr(), s, 1, at), 7000 - 800 - 199 - 6000);
    EXPECT_EQ(StudentBalance(tr(), s, 0, QDate(2019, 12, 31)), 0);
    EXPECT_EQ(StudentBalance(tr(), student("171717-17171"), 0, at), 0);
}
