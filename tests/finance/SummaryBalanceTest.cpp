/*
 * Checks the per-student balance of a period in three ways: as numbers from BuildSummaryBalance,
 * as pages laid out by TPrKlBilanceSum, and through the TFinAtsk window opened by way of the
 * printout registry. Each test books its own students, invoices and payments. The first passes the
 * fixture's transaction to the builder, while the other two commit first, because the form and the
 * window are not handed that transaction. The last test also sets process-wide state, the registry
 * and the preview function, and empties both at its end.
 */
#include "FinanceFixture.h"

#include "core/MyProcStatus.h"
#include "finance/Balance.h"
#include "finance/SummaryBalance.h"
#include "core/PrintoutOpeners.h"
#include "core/Registry.h"
#include "finance/RegisterFinance.h"
#include "finance/TFinAtsk.h"
#include "finance/TPrKlBilanceSum.h"
#include "platform/report/Printout.h"
#include "support/ReportTexts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include "core/ui/DateField.h"
#include <QDialog>
#include <QPushButton>
#include <QTimer>

using namespace kv::finance;
using kv::db::Query;
using kv::test::namedTexts;

class SummaryBalanceTest : public kv::test::FinanceTest {
protected:
    // Inserts the payment head directly and links it to no invoice, so placed and rest can be
    // chosen freely. They land in SUMMA and PARPALIKUMS, and the balance counts both: placed 10
    // with rest 0.01 gives 10.01 paid. type and rest are QVariants so that a null can be stored.
    static void payment(int s, const QDate& date, const QVariant& type, const QString& placed, const QVariant& rest,
                        int kind = 0)
    {
        exec("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
             "VALUES (:S, :D, 'P', :T, :A, :R, :K)",
             {{"S", s}, {"D", date}, {"T", type}, {"A", Money(cents(placed))}, {"R", rest}, {"K", kind}});
    }
    // Joins the amounts in a fixed order, so one in the wrong column fails even when closing is
    // right. They obey opening + invoiced - paid - paidOther = closing, with invoiced = net + vat;
    // for Ābele 100.00 + 50.00 - 60.00 - 0.00 = 90.00.
    static QString row(const SummaryLine& l)
    {
        QStringList parts{l.name};
        for (Cents c : {l.opening, l.net, l.vat, l.invoiced, l.paid, l.paidOther, l.closing})
            parts << FormatAmountPoint(c);
        return parts.join('|');
    }
};

TEST_F(SummaryBalanceTest, LinesTotalsDebtorsAndTheBalanceRule)
{
    const QDate from(2020, 1, 1), to(2020, 12, 31);
    const int a = student("010101-11111", "Ābele");
    // Dated before from, so this 100 reaches the line only as its opening amount, not as invoiced.
    invoice(a, QDate(2019, 11, 1), "100");
    const int inv = invoice(a, QDate(2020, 2, 1), "0");
    line(inv, "41.32", "1", "21"); // 50.00 with VAT
    payment(a, QDate(2020, 3, 1), 0, "60", QVariant());
    const int b = student("020202-22222", "Bērziņš");
    invoice(b, QDate(2020, 4, 1), "30");
    payment(b, QDate(2020, 5, 1), 2, "20", QVariant()); // a cancellation: other means
    payment(b, QDate(2020, 5, 2), QVariant(), "10", Money(cents("0.01"))); // empty type: bank or cash
    const int c = student("030303-33333", "Cīrulis");
    invoice(c, QDate(2020, 4, 1), "10");
    payment(c, QDate(2020, 4, 2), 1, "10", QVariant());
    invoice(c, QDate(2020, 6, 1), "500", 1); // accounting: not in a student summary
    payment(c, QDate(2020, 6, 2), 0, "500", QVariant(), 1); // an accounting payment: in both, as the titles say

    const SummaryBalance all = BuildSummaryBalance(tr(), from, to, 0, {}, kv::core::StatusAll, false);
    QStringList rows;
    for (const auto& l : all.lines)
        rows << row(l);
    EXPECT_EQ(rows, QStringList({"Jānis Ābele 010101-11111|100.00|41.32|8.68|50.00|60.00|0.00|90.00",
                                 "Jānis Bērziņš 020202-22222|0.00|30.00|0.00|30.00|10.01|20.00|-0.01",
                                 "Jānis Cīrulis 030303-33333|0.00|10.00|0.00|10.00|510.00|0.00|-500.00"}));
    // The totals keep the same rule as a line: 100.00 + 90.00 - 580.01 - 20.00 = -410.01. Credit
    // balances reduce the closing total here, since no line is left out.
    EXPECT_EQ(row(all.totals), "|100.00|81.32|8.68|90.00|580.01|20.00|-410.01");
    // StudentBalance gets only the end date. The two agree because opening carries what was booked
    // before from, so both count the same documents.
    for (const auto& l : all.lines)
        EXPECT_EQ(l.closing, StudentBalance(tr(), l.student, 0, to)) << l.name.toStdString();

    // With the last argument true only debtors stay. Bērziņš closes at -0.01 and is dropped from
    // the lines and from the totals too: 9000 cents, where counting him would give 8999.
    const SummaryBalance debtors = BuildSummaryBalance(tr(), from, to, 0, {a, b}, kv::core::StatusAll, true);
    ASSERT_EQ(debtors.lines.size(), 1);
    EXPECT_EQ(debtors.lines[0].student, a);
    EXPECT_EQ(debtors.totals.closing, 9000);

    const SummaryBalance accounting = BuildSummaryBalance(tr(), from, to, 1, {c}, kv::core::StatusAll, false);
    ASSERT_EQ(accounting.lines.size(), 1);
    EXPECT_EQ(accounting.heading, "Studentu bilance - summārā forma 01.01.2020 - 31.12.2020 - Grāmatvedības rēķini/Studentu apmaksas");
    // the student's own cash payment of 10 reduces the accounting balance too
    EXPECT_EQ(row(accounting.lines[0]), "Jānis Cīrulis 030303-33333|0.00|500.00|0.00|500.00|510.00|0.00|-10.00");
}

TEST_F(SummaryBalanceTest, PrintoutGroupsByProgrammeAndTotals)
{
    const int p = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int a = student("010101-11111", "Ābele");
    exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P, KURSS=2, GRUPA='D2' WHERE ISN=:S", {{"P", p}, {"S", a}});
    invoice(a, QDate(2020, 2, 1), "40");
    const int b = student("020202-22222", "Bērziņš");
    invoice(b, QDate(2020, 2, 1), "5");
    payment(b, QDate(2020, 3, 1), 0, "5", QVariant());
    commitWork();

    TPrKlBilanceSum form;
    form.DatNo = QDate(2020, 1, 1);
    form.DatLidz = QDate(2020, 12, 31);
    form.Status = kv::core::StatusAll;
    // Mode 1 prints debtors only, so Bērziņš, whose 5 is fully paid, must be missing from the
    // names collected below.
    form.ReportMode = 1;
    const auto r = form.layout();
    ASSERT_TRUE(r.ok());
    QStringList names, programmes;
    for (const auto& page : r.document.pages) {
        for (const auto* t : page.findAllNamed("VARDSUZVARDS"))
            names << t->text;
        for (const auto* t : page.findAllNamed("STUDPROGR"))
            programmes << t->text;
    }
    EXPECT_EQ(names, QStringList{"Jānis Ābele 010101-11111"});
    EXPECT_EQ(programmes, QStringList{"Datorika"});
    EXPECT_EQ(r.document.pages[0].findNamed("KOPA_PARADS")->text, "40.00");
    EXPECT_TRUE(r.document.pages[0].find("Tikai parādnieki") != nullptr);
    // PROGRAMMA is the selection's caption, not the group heading STUDPROGR; the form was given no
    // selection text, so it reads "Visas".
    EXPECT_EQ(r.document.pages[0].findNamed("PROGRAMMA")->text, "Visas");
}

// The student list opens "Finansu atskaites" modeless (the previews it opens
// take clicks) and hands it the selection's programme, course and group,
// which the summary balance and the sums print under their headings.
TEST_F(SummaryBalanceTest, TheReportsDialogOpensModelessWithTheSelectionsTexts)
{
    const int a = student("010101-11111", "Ābele");
    invoice(a, QDate(2020, 2, 1), "40");
    commitWork();
    kv::core::Registry::instance().clear();
    RegisterFinance(kv::core::Registry::instance());
    // a modal loop would stop here: close whatever modal window opens, and say so
    bool modalLoop = false;
    // A modal window runs its own event loop, in which this timer still fires; that is what lets
    // the test end with a failure instead of hanging. It repeats, so a second modal window would
    // be closed as well.
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            modalLoop = true;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
        }
    });
    guard.start(200);
    kv::core::PrintoutRequest request;
    request.filterIsnList = QString::number(a);
    request.programmeText = "Datorika";
    request.courseText = "2";
    request.groupText = "D2";
    request.statusIndex = kv::core::StatusAll;
    ASSERT_TRUE(kv::core::Registry::instance().openPrintout(kv::core::printout_ids::StudentSums, request));
    EXPECT_FALSE(modalLoop);
    // openPrintout only tells whether it succeeded, so the window has to be looked up among the
    // application's top-level widgets.
    TFinAtsk* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TFinAtsk*>(w))
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());

    QStringList seen;
    // Takes the place of the preview: it lays the report out and records the three selection texts
    // as "programme/course/group". It holds seen by reference, so it must be unset before this
    // test returns.
    kv::report::SetPreviewFunction([&](kv::report::Printable& p) {
        const auto r = p.layout();
        seen << namedTexts(r.document, "PROGRAMMA").join('|') + '/' + namedTexts(r.document, "KURSS_T").join('|') + '/'
                    + namedTexts(r.document, "GRUPA_T").join('|');
        return kv::report::PreviewResult::Closed;
    });
    dialog->Sem_1_DatNo->setDate(QDate(2020, 1, 1));
    dialog->Sem_2_DatLidz->setDate(QDate(2020, 12, 31));
    for (int kind : {0, 2, 3}) {
        dialog->rgAtskVeids->button(kind)->click();
        dialog->findChild<QPushButton*>("btAtskaite")->click();
    }
    kv::report::SetPreviewFunction({});
    // Three equal entries show that each of the three clicks reached the preview exactly once and
    // with all three texts.
    EXPECT_EQ(seen, QStringList({"Datorika/2/D2", "Datorika/2/D2", "Datorika/2/D2"}));
    dialog->close();
    kv::core::Registry::instance().clear();
}
