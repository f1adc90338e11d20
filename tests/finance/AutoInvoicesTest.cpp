/*
 * Checks how invoice templates are chosen for a date and months, turned into one invoice per
 * student, and edited. Templates are written through SaveTemplate or in bulk, listed by
 * SelectTemplates, and passed as rows to CreateAutoInvoices, which numbers the invoices from the
 * series counter and reports each student to a progress object. The same run is then driven
 * through the dialog TAutoRekiniNoSar, with its question about repeated invoices, its messages and
 * its stop button. Failures and stops have to leave headers, lines, log rows and the counter as
 * they were. Since the dialog works in its own transactions, tests commit their data before
 * opening it and compare committed values afterwards.
 */
#include "FinanceFixture.h"

#include "core/Amounts.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "finance/AutoInvoiceRun.h"
#include "finance/InvoiceTemplates.h"
#include "finance/Invoices.h"
#include "finance/TAutoRekiniNoSar.h"
#include "platform/clock/Clock.h"
#include "platform/db/DbError.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/StepsHeard.h"

#include <QApplication>
#include <QCheckBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStatusBar>

using namespace kv::finance;
using kv::db::Query;

namespace {

using Heard = kv::test::StepsHeard;

class AutoInvoicesTest : public kv::test::FinanceTest {
protected:
    // The price includes VAT and the third value is the VAT percent: 121 with 21 becomes a line
    // price of 100 on the invoice.
    static int feeItem(const QString& name, double gross, double vat)
    {
        return Query::insertReturningIsn(tr(), "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES (:G, :P, :V) RETURNING ISN",
                                         {{"G", name}, {"P", gross}, {"V", vat}});
    }
    // months as "1,2" (billed months), "" none
    static int tmpl(int s, int item, const QString& summa, const QString& months, const QDate& from = {}, const QDate& to = {},
                    int kind = 0, int deleted = 0)
    {
        InvoiceTemplate t;
        t.student = s;
        t.prece = item;
        // Kept at the scale of prices, finer than a cent, so that tests can use amounts such as
        // 0.004.
        t.summa = dec(summa, kPriceScale);
        t.datNo = from;
        t.datLidz = to;
        t.kind = kind;
        // Month numbers start at 1 and the array at 0, so "9" ticks months[8]. An empty text
        // leaves no month ticked.
        for (const QString& m : months.split(',', Qt::SkipEmptyParts))
            t.months[m.toInt() - 1] = true;
        // The empty first argument stands for no earlier state, so a new row is made. The deleted
        // flag is set afterwards by a plain update.
        const int isn = SaveTemplate(tr(), {}, t);
        if (deleted)
            exec("UPDATE O_AUTOREKINI SET DEL_FLAG=1 WHERE ISN=:I", {{"I", isn}});
        return isn;
    }
    // `n` students S00001 … with a template each: 121.00 (21 % VAT) billed in
    // September; committed.
    static void studentsWithTemplates(int n)
    {
        const int fee = feeItem("Maksa", 121, 21);
        // One block inserts the students on the database side. LPAD gives the surnames equal
        // length, so their text order is also their number order.
        exec("EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
             "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS) VALUES ('Jānis', 'S' || LPAD(: I, 5, '0'), 'K' || : I); "
             "I = I + 1; END END",
             {{"N", n}});
        // The filter 'S0' finds students up to S09999; student 10,000 would be called S10000 and
        // get no template.
        exec("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9, DEL_FLAG) "
             "SELECT ISN, :P, 121, 1, 0 FROM N_STUDENTS WHERE UZVARDS STARTING WITH 'S0'",
             {{"P", fee}});
        commitWork();
    }
    // Keeps the order of the selection, so comparing with a list checks the sorting as well as the
    // choice.
    static QStringList listed(const QDate& d, const QList<int>& months, int kind)
    {
        QStringList out;
        for (const TemplateRow& r : SelectTemplates(tr(), d, months, kind))
            out << QStringLiteral("%1/%2").arg(r.uzvards, r.prece);
        return out;
    }
};

TEST_F(AutoInvoicesTest, TemplatesThatApply)
{
    const int a = student("1", "Ābele");
    const int b = student("2", "Bērziņa");
    const int fee = feeItem("Maksa", 121, 21);
    const int dorm = feeItem("Kopmītne", 50, 0);
    const QDate d(2025, 9, 1);
    tmpl(a, fee, "121", "9");
    tmpl(a, dorm, "50", "1,2");
    tmpl(b, fee, "100", "");                                  // no months: only when none is ticked
    tmpl(b, dorm, "50", "9", d, {});                          // starts on the date: not yet
    tmpl(b, dorm, "60", "9", {}, d);                          // ends on the date: no longer
    tmpl(b, dorm, "70", "9", d.addDays(-1), d.addDays(1));    // valid around it
    tmpl(b, fee, "80", "9", {}, {}, 1);                       // accounting
    tmpl(a, fee, "90", "9", {}, {}, 0, 1);                    // deleted
    struct Case { QList<int> months; int kind; QStringList rows; } cases[] = {
        {{9}, 0, {"Ābele/Maksa", "Bērziņa/Kopmītne"}},
        {{1, 2}, 0, {"Ābele/Kopmītne"}},                      // billed in both: once
        {{}, 0, {"Ābele/Kopmītne", "Ābele/Maksa", "Bērziņa/Kopmītne", "Bērziņa/Maksa"}},
        {{9}, 1, {"Bērziņa/Maksa"}},
        {{5}, 0, {}},
    };
    // Rows are expected by surname and then by item: the dormitory comes before the fee although
    // its template was saved later.
    for (const auto& c : cases)
        EXPECT_EQ(listed(d, c.months, c.kind), c.rows);
    // Without ticked months the four live templates of this kind that are valid on the date count:
    // 121 + 50 + 100 + 70 = 341.
    EXPECT_EQ(TemplatesTotal(SelectTemplates(tr(), d, {}, 0)), cents("341.00"));
}

TEST_F(AutoInvoicesTest, ARunMakesOneInvoicePerStudentWithNumbersFromTheSeries)
{
    const int a = student("1", "Ābele");
    const int b = student("2", "Bērziņa");
    const int fee = feeItem("Maksa", 121, 21);
    const int dorm = feeItem("Kopmītne", 50, 0);
    tmpl(a, fee, "121", "9");
    tmpl(a, dorm, "50", "9");
    tmpl(b, fee, "121", "9");
    // The date is in February while the templates are chosen for September: the months ticked and
    // the invoice date are independent.
    const QDate d(2025, 2, 28);
    // Takes the number AR-1 in the same series before the run, as a user typing an invoice would.
    ASSERT_TRUE(InsertInvoice(tr(), [&] {
        InvoiceHeader h; h.student = a; h.datums = d; h.numurs = "AR-1"; h.serija = "S"; return h; }(), 0).ok());
    const QList<TemplateRow> rows = SelectTemplates(tr(), d, {9}, 0);
    // The invoice typed by hand has the same student and date but no lines, and it does not count
    // as made from these templates.
    EXPECT_EQ(StudentsAlreadyInvoiced(tr(), rows, d, 0), 0);
    Heard heard;
    const QList<int> made = CreateAutoInvoices(tr(), rows, d, "S", "AR-", 0, 0, heard).made;
    ASSERT_EQ(made.size(), 2);
    // Progress counts students, not templates: three templates make two steps.
    EXPECT_EQ(heard.total, 2);
    EXPECT_EQ(heard.texts, (QStringList{"Ābele Jānis (1 no 2)", "Bērziņa Jānis (2 no 2)"}));
    const InvoiceHeader first = ReadInvoice(tr(), made[0]);
    EXPECT_EQ(first.numurs, "AR-2"); // AR-1 was typed by hand already
    EXPECT_EQ(first.serija, "S");
    // The due date is five days after 28.02.2025 and passes the end of the month correctly.
    EXPECT_EQ(first.apmaksLidz, QDate(2025, 3, 5));
    // Both templates of the first student are on one invoice: 121.00 + 50.00.
    EXPECT_EQ(first.kopsumma, cents("171.00"));
    EXPECT_EQ(ReadInvoice(tr(), made[1]).numurs, "AR-3");
    EXPECT_EQ(ReadInvoice(tr(), made[1]).kopsumma, cents("121.00"));
    // The line stores the price without VAT: 121 / 1.21 = 100.
    EXPECT_EQ(scalar("SELECT CENA FROM O_PAVOUT_DT WHERE ISPAVOUTHD=:H AND ISPRECE=:P", {{"H", made[1]}, {"P", fee}}).toDouble(),
              100.0);
    EXPECT_EQ(count("O_OPERACIJAS", "PIEZIMES='Autorēķins'"), 2);
    EXPECT_EQ(count("O_PAVOUT_HD", "APMAKS_SUM IS NULL"), 0); // unpaid is 0, as on an invoice typed in
    // a second run for the same date is seen, and numbered on
    EXPECT_EQ(StudentsAlreadyInvoiced(tr(), rows, d, 0), 2);
    kv::ui::NullProgress quiet;
    // CreateAutoInvoices does not refuse to bill the same templates twice; asking the user is left
    // to the dialog.
    const QList<int> again = CreateAutoInvoices(tr(), rows, d, "S", "AR-", 0, 0, quiet).made;
    EXPECT_EQ(ReadInvoice(tr(), again[0]).numurs, "AR-4");
}

// The dialog opens with the templates of its date (the one used last time,
// else today) listed with their total, and ready to make their invoices
// without a month or the kind changed first; with none listed it is not.
TEST_F(AutoInvoicesTest, TheDialogOpensReadyToInvoiceTheTemplatesItLists)
{
    const int fee = feeItem("Maksa", 121, 21);
    tmpl(student("1", "Ābele"), fee, "121", "", QDate(2025, 9, 1), QDate(2026, 1, 1));
    tmpl(student("2", "Bērziņa"), fee, "50", "", QDate(2025, 9, 1), QDate(2026, 1, 1));
    commitWork();
    // With the clock fixed, "today" is a known date inside the templates' validity. The guard
    // below releases the clock even if the test ends early.
    kv::clock::setFixed(QDateTime(QDate(2025, 10, 15), QTime(12, 0)));
    const auto realClock = qScopeGuard([] { kv::clock::reset(); });
    // The dialog writes amounts with the workstation's own decimal point, so the expected texts
    // are built with it.
    const QChar point = kv::core::WorkstationDecimalPoint();
    const struct {
        const char* what;
        QDate stored; // the date used last time
        QDate shown;
        int listed;
        QString total;
    } cases[] = {
        {"today", {}, QDate(2025, 10, 15), 2, QStringLiteral("171") + point + QStringLiteral("00")},
        {"the date used last time", QDate(2025, 12, 31), QDate(2025, 12, 31), 2, QStringLiteral("171") + point + QStringLiteral("00")},
        {"a date no template applies to", QDate(2026, 1, 5), QDate(2026, 1, 5), 0, QStringLiteral("0") + point + QStringLiteral("00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting is written or removed before the dialog is built, because the date is taken
        // from it when the dialog opens.
        if (c.stored.isValid())
            kv::settings::kolvara()->setValue("AutoRekini/Datums", c.stored);
        else
            kv::settings::kolvara()->remove("AutoRekini/Datums");
        TAutoRekiniNoSar dialog;
        dialog.show();
        kv::test::settleEvents();
        EXPECT_EQ(dialog.dateField()->date(), c.shown);
        EXPECT_EQ(dialog.list()->count(), c.listed);
        EXPECT_EQ(dialog.totalField()->text(), c.total);
        EXPECT_EQ(dialog.createButton()->isEnabled(), c.listed > 0);
    }
}

// A student whose templates come to an invoice of nothing (0.00 or less, as
// the database would sum the lines) is left out and named with the reason;
// the others' invoices are made and numbered on without a gap, and the
// dialog keeps them and says who was left out.
TEST_F(AutoInvoicesTest, AStudentWhoseInvoiceWouldBillNothingIsLeftOutAndTheOthersAreMade)
{
    const int a = student("1", "Ābele");
    const int b = student("2", "Bērziņa");
    const int c = student("3", "Cīrule");
    const int d = student("4", "Dālderis");
    const int e = student("5", "Eglīte");
    const int fee = feeItem("Maksa", 10, 0);
    const int taxed = feeItem("Nodokļa maksa", 10, 21);
    const int dorm = feeItem("Kopmītne", 10, 0);
    tmpl(a, fee, "10", "9");
    // Rounds to 0.00, so this student would be billed nothing.
    tmpl(b, fee, "0.004", "9");
    // 0.005 with VAT is 0.004132 without it, and 0.00499972 again with it: 0.00
    tmpl(c, taxed, "0.005", "9");
    // 0.003 twice is 0.006: the invoice rounds once, to 0.01
    tmpl(d, fee, "0.003", "9");
    tmpl(d, dorm, "0.003", "9");
    tmpl(e, fee, "20", "9");
    commitWork();
    const QDate day(2025, 9, 1);
    // The reason shown to the user contains an amount, which again depends on the workstation's
    // decimal point.
    const QChar point = kv::core::WorkstationDecimalPoint();
    const QStringList why = {
        QStringLiteral("Bērziņa Jānis: Rēķina summa būtu 0") + point + QStringLiteral("00, bet tai jābūt lielākai par 0"),
        QStringLiteral("Cīrule Jānis: Rēķina summa būtu 0") + point + QStringLiteral("00, bet tai jābūt lielākai par 0"),
    };
    // Reads through the transaction it is given, so it serves both the uncommitted run and the
    // dialog's committed one.
    const auto numbered = [](kv::db::Transaction& t, const QList<int>& made) {
        QStringList out;
        for (const int k : made) {
            const InvoiceHeader h = ReadInvoice(t, k);
            out << QStringLiteral("%1 %2 %3").arg(h.numurs).arg(h.student).arg(FormatAmountPoint(h.kopsumma));
        }
        return out;
    };
    // A student left out uses up no number: the second student is refused and AR-2 goes to the
    // fourth.
    const QStringList invoices = {QStringLiteral("AR-1 %1 10.00").arg(a), QStringLiteral("AR-2 %1 0.01").arg(d),
                                  QStringLiteral("AR-3 %1 20.00").arg(e)};
    {
        // This unit is never committed, so its invoices and counter moves are gone at the end of
        // the block and the dialog below starts again from AR-1.
        kv::db::UnitOfWork unit(sessionDb());
        Heard heard;
        const AutoInvoices run = CreateAutoInvoices(unit.transaction(), SelectTemplates(unit.transaction(), day, {9}, 0),
                                                    day, "S", "AR-", 0, 0, heard);
        EXPECT_EQ(run.refused.join(u'\n'), why.join(u'\n'));
        EXPECT_EQ(numbered(unit.transaction(), run.made).join(u'\n'), invoices.join(u'\n'));
        // The students left out are not part of the progress: the count runs to 3, not 5.
        EXPECT_EQ(heard.texts.join(u'\n'), "Ābele Jānis (1 no 3)\nDālderis Jānis (2 no 3)\nEglīte Jānis (3 no 3)");
        // nothing of the students left out is written
        EXPECT_EQ(Query::scalar(unit.transaction(), "SELECT COUNT(*) FROM O_PAVOUT_HD WHERE ISSTUDENTS IN (:B, :C)",
                                {{"B", b}, {"C", c}}).toInt(), 0);
    }
    TAutoRekiniNoSar dialog;
    dialog.Series = "S";
    dialog.fixedPartField()->setText("AR-");
    dialog.dateField()->setDate(day);
    // Box 8 is September, as the boxes are counted from 0.
    dialog.monthBox(8)->setChecked(true);
    // The list shows templates, not students, and includes those that will be refused when the
    // invoices are made.
    ASSERT_EQ(dialog.list()->count(), 6);
    prompts.failShownInTransaction = true; // told once the run is committed
    dialog.veidotRekinus();
    EXPECT_EQ(prompts.lastMessage(),
              QStringLiteral("Izveidoti rēķini: 3\nStudenti bez rēķina: 2\n\n") + why.join(u'\n'));
    EXPECT_EQ(prompts.messages.last().icon, kv::Prompts::Icon::Warning);
    // Some invoices were made, so the dialog closes as accepted in spite of the warning.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    kv::db::UnitOfWork look(sessionDb());
    EXPECT_EQ(numbered(look.transaction(), dialog.Created).join(u'\n'), invoices.join(u'\n'));
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 3);
    // One line each for the first and last student and two for the one with two small templates.
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), 4);
    EXPECT_EQ(committedValue("SELECT TEKNR FROM O_PAVOUT_SERIJA WHERE SERIJA='S'").toInt(), 4); // the next number
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_OPERACIJAS WHERE PIEZIMES='Autorēķins'").toInt(), 3);
}

// Many students left out: the box names the first ten and says how many
// more there are; all of them wait behind its details.
TEST_F(AutoInvoicesTest, ManyStudentsLeftOutWaitBehindTheDetails)
{
    const int fee = feeItem("Maksa", 10, 0);
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        // Two digits with a leading zero keep the surnames in numeric order when sorted, which the
        // expected message relies on.
        const QString surname = QStringLiteral("Students%1").arg(i, 2, 10, QChar(u'0'));
        tmpl(student(QString::number(i), surname), fee, "0.004", "");
        names << surname + QStringLiteral(" Jānis: Rēķina summa būtu 0") + kv::core::WorkstationDecimalPoint()
                + QStringLiteral("00, bet tai jābūt lielākai par 0");
    }
    commitWork();
    TAutoRekiniNoSar dialog;
    dialog.dateField()->setDate(QDate(2025, 9, 1));
    // No month is ticked here, so the templates saved without months are the ones to be listed.
    dialog.AtlasitSagataves();
    ASSERT_EQ(dialog.list()->count(), 12);
    dialog.veidotRekinus();
    ASSERT_FALSE(prompts.messages.isEmpty());
    // Twelve were left out and ten are named, which leaves "2 more" in the text; the details hold
    // the complete list.
    EXPECT_EQ(prompts.messages.last().shown, QStringLiteral("Izveidoti rēķini: 0\nStudenti bez rēķina: 12\n\n")
                                                 + names.mid(0, 10).join(u'\n')
                                                 + QStringLiteral("\n… un vēl 2 (viss saraksts – sīkākajā informācijā)"));
    EXPECT_EQ(prompts.messages.last().detail, names.join(u'\n'));
    EXPECT_TRUE(dialog.Created.isEmpty());
    EXPECT_NE(dialog.result(), QDialog::Accepted); // nothing made: the dialog stays
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 0);
}

TEST_F(AutoInvoicesTest, AFailureInTheMiddleLeavesNothing)
{
    const int a = student("1", "Ābele");
    const int b = student("2", "Bērziņa");
    const int fee = feeItem("Maksa", 10, 0);
    tmpl(a, fee, "10", "");
    tmpl(b, fee, "10", "");
    commitWork();
    const QList<TemplateRow> rows = SelectTemplates(tr(), QDate(2025, 9, 1), {}, 0);
    commitWork();
    // the second student's number runs past the 20 characters of NUMURS
    committed([](kv::db::Transaction& t) {
        // The fixed part below has 19 characters. With the counter at 9 the first number has 20
        // and fits, while the next ends in 10, has 21 and fails. The error therefore comes after
        // one invoice has been written.
        Query::execute(t, "INSERT INTO O_PAVOUT_SERIJA (SERIJA, TEKNR) VALUES ('', 9)");
    });
    {
        kv::db::UnitOfWork unit(sessionDb());
        kv::ui::NullProgress quiet;
        // The error is passed on to the caller. Leaving the unit without a commit is what takes
        // the first invoice back.
        EXPECT_THROW(CreateAutoInvoices(unit.transaction(), rows, QDate(2025, 9, 1), "", "ABCDEFGHIJKLMNOPQRS", 0, 0, quiet),
                     kv::db::DbError);
    }
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 0);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), 0);
    // The first invoice had moved the counter on, and that move has to be undone too, or a number
    // would be lost.
    EXPECT_EQ(committedValue("SELECT TEKNR FROM O_PAVOUT_SERIJA WHERE SERIJA=''").toInt(), 9);
}

// A run stopped before the k-th student's invoice (by the user, or at the
// program's end) takes back all it wrote: its transaction holds no header,
// line, log row or counter move of it, so even a caller that commits stores
// nothing; a run after it numbers on from where the counter stood.
TEST_F(AutoInvoicesTest, ARunStoppedAtAStudentLeavesNothing)
{
    const int fee = feeItem("Maksa", 121, 21);
    const int dorm = feeItem("Kopmītne", 50, 0);
    QList<int> students;
    for (int i = 1; i <= 5; ++i)
        students << student(QString::number(i), QStringLiteral("Students%1").arg(i));
    // One template per student, and a second one for the second student below: six templates for
    // five invoices.
    for (const int s : students)
        tmpl(s, fee, "121", "9");
    tmpl(students[1], dorm, "50", "9"); // two lines on one invoice
    exec("INSERT INTO O_PAVOUT_SERIJA (SERIJA, TEKNR) VALUES ('S', 7)");
    commitWork();
    const QDate day(2025, 9, 1);
    const QList<TemplateRow> rows = SelectTemplates(tr(), day, {9}, 0);
    ASSERT_EQ(rows.size(), 6);
    // The reading function is a parameter, so the same four values can be taken inside the run's
    // transaction and from what is committed.
    const auto state = [](const std::function<QVariant(const QString&)>& read) {
        return QStringLiteral("headers %1, lines %2, log rows %3, next number %4")
            .arg(read("SELECT COUNT(*) FROM O_PAVOUT_HD").toString(), read("SELECT COUNT(*) FROM O_PAVOUT_DT").toString(),
                 read("SELECT COUNT(*) FROM O_OPERACIJAS").toString(),
                 read("SELECT TEKNR FROM O_PAVOUT_SERIJA WHERE SERIJA = 'S'").toString())
            .toStdString();
    };
    const auto inRun = [](const QString& sql) { return scalar(sql); };
    const auto stored = [](const QString& sql) { return committedValue(sql); };
    const std::string before = state(inRun);
    EXPECT_EQ(before, "headers 0, lines 0, log rows 0, next number 7");
    // Stops before anything is written, in the middle after the invoice with two lines, and before
    // the last student.
    for (const int k : {1, 3, 5}) {
        Heard stop(k);
        const AutoInvoices run = CreateAutoInvoices(tr(), rows, day, "S", "AR-", 0, 0, stop);
        EXPECT_EQ(run.end, kv::ui::RunEnd::Cancelled) << k;
        EXPECT_TRUE(run.made.isEmpty()) << k;
        // The stopping step is itself reported, and nothing is reported after it.
        EXPECT_EQ(stop.texts.size(), k);
        EXPECT_EQ(stop.texts.last().toStdString(), QStringLiteral("Students%1 Jānis (%1 no 5)").arg(k).toStdString());
        // Read in the same transaction, which is still open: the run has undone its own rows
        // without relying on the caller to roll back.
        EXPECT_EQ(state(inRun), before) << "stopped at the student " << k;
    }
    commitWork();
    EXPECT_EQ(state(stored), before);
    kv::ui::NullProgress quiet;
    const AutoInvoices whole = CreateAutoInvoices(tr(), rows, day, "S", "AR-", 0, 0, quiet);
    EXPECT_EQ(whole.end, kv::ui::RunEnd::Done);
    ASSERT_EQ(whole.made.size(), 5);
    EXPECT_EQ(ReadInvoice(tr(), whole.made[0]).numurs.toStdString(), "AR-7");
    // The three stopped runs used up no numbers: 7 to 11 go to the five invoices and 12 is next.
    EXPECT_EQ(state(inRun), "headers 5, lines 6, log rows 5, next number 12");
}

TEST_F(AutoInvoicesTest, TemplateEditorRules)
{
    const int a = student("1", "Ābele");
    const int b = student("2", "Bērziņa");
    const int fee = feeItem("Maksa", 10, 0);
    struct Case { int item; QDate from, to; const char* summa; const char* message; TemplateField field; } cases[] = {
        {0, {}, {}, "5", "Nav ievadīta prece !!!", TemplateField::Item},
        {fee, QDate(2025, 9, 1), QDate(2025, 9, 1), "5", "Datumam \"No\" jābūt pirms datuma \"Līdz\" !!!", TemplateField::DateFrom},
        {fee, {}, {}, "0", "Summai jābūt lielākai par 0 !!!", TemplateField::Amount},
        {fee, {}, {}, "-3", "Summai jābūt lielākai par 0 !!!", TemplateField::Amount},
        {fee, QDate(2025, 9, 1), {}, "5", "", TemplateField::None},
    };
    for (const auto& c : cases) {
        InvoiceTemplate t;
        t.prece = c.item;
        t.datNo = c.from;
        t.datLidz = c.to;
        t.summa = dec(c.summa, kPriceScale);
        // Starts with a value other than None, so the valid case passes only if CheckTemplate
        // really sets the field.
        TemplateField f = TemplateField::Item;
        EXPECT_EQ(CheckTemplate(t, &f), QString::fromUtf8(c.message));
        EXPECT_EQ(f, c.field);
    }
    // 0 asks for a new template for the student; a negative key, as used below, asks for a copy of
    // that template.
    InvoiceTemplate t = PrepareTemplate(tr(), 0, a);
    EXPECT_EQ(t.student, a);
    t.prece = fee;
    t.summa = dec("12.5", kPriceScale);
    t.months[0] = true;
    t.months[2] = true;
    const int isn = SaveTemplate(tr(), {}, t);
    // The original is marked deleted first, to show that the copy does not take the flag over.
    exec("UPDATE O_AUTOREKINI SET DEL_FLAG=1 WHERE ISN=:I", {{"I", isn}});
    // a copy made for another student belongs to that student and is live
    const InvoiceTemplate copy = PrepareTemplate(tr(), -isn, b);
    // A key of 0 makes SaveTemplate insert a new row instead of changing the original.
    EXPECT_EQ(copy.isn, 0);
    EXPECT_EQ(copy.student, b);
    EXPECT_EQ(copy.summa, dec("12.5", kPriceScale));
    const int copyIsn = SaveTemplate(tr(), {}, copy);
    EXPECT_EQ(scalar("SELECT ISSTUDENTS || '/' || DEL_FLAG FROM O_AUTOREKINI WHERE ISN=:I", {{"I", copyIsn}}).toString(),
              QStringLiteral("%1/0").arg(b));
    // unticking a month stores 0; only what changed is written
    InvoiceTemplate before = ReadTemplate(tr(), copyIsn);
    InvoiceTemplate after = before;
    after.months[2] = false;
    // Both states in memory still hold 12.5, so the save sees no change in the amount and must not
    // overwrite the 99.
    exec("UPDATE O_AUTOREKINI SET SUMMA = 99 WHERE ISN=:I", {{"I", copyIsn}}); // meanwhile elsewhere
    SaveTemplate(tr(), before, after);
    // Six characters cover "1/0/99" and cut off the decimals of the amount, whose number depends
    // on the column.
    EXPECT_EQ(scalar("SELECT MENESIS_1 || '/' || MENESIS_3 || '/' || SUMMA FROM O_AUTOREKINI WHERE ISN=:I", {{"I", copyIsn}})
                  .toString()
                  .left(6),
              "1/0/99");
}

} // namespace

namespace {

// Whether a widget (or one inside it) is painted once the watch is armed.
struct PaintWatch : QObject {
    // The filter sits on the application because a list paints through an inner widget, and a
    // filter on the list alone would not get that event.
    explicit PaintWatch(QWidget* watched) : widget(watched) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // The widget test comes before the cast, since the application's filter also receives
        // events of objects that are not widgets.
        if (armed && e->type() == QEvent::Paint && o->isWidgetType()
            && (o == widget || widget->isAncestorOf(static_cast<QWidget*>(o))))
            painted = true;
        // The event is passed on; the watch must not change what is painted.
        return false;
    }
    QWidget* widget;
    bool armed = false;
    bool painted = false;
};

} // namespace

// More templates than one IN list takes (2,001 students, one template
// each): the run makes every invoice, and a second run for the same date
// counts them all in its question, worded for the count ("2001 studentam").
TEST_F(AutoInvoicesTest, MoreTemplatesThanOneListTakesAreCheckedAndInvoiced)
{
    constexpr int students = 2001;
    studentsWithTemplates(students);
    const QDate day(2025, 9, 1);
    // whether the list's part of the window was drawn again after the question
    bool redrawn = false;
    // Opens a new dialog each time, so nothing but the stored invoices carries over from one run
    // to the next. It returns how many invoices the dialog made.
    auto run = [&] {
        TAutoRekiniNoSar dialog;
        dialog.Series = "S";
        dialog.fixedPartField()->setText("AR-");
        dialog.dateField()->setDate(day);
        dialog.monthBox(8)->setChecked(true);
        // An ASSERT cannot be used here: it returns without a value, and this lambda returns a
        // count.
        EXPECT_EQ(dialog.list()->count(), students);
        dialog.show();
        kv::test::settleEvents();
        PaintWatch watch(dialog.list());
        // Armed when a box appears, so the painting done while the dialog opened does not count.
        prompts.whileShown = [&](const QString&) { watch.armed = true; };
        dialog.veidotRekinus();
        // The function refers to the watch, which ends with this lambda, so it must not stay
        // behind for later boxes.
        prompts.whileShown = {};
        redrawn = watch.painted;
        return dialog.Created.size();
    };
    prompts.failShownInTransaction = true;
    EXPECT_EQ(run(), students) << prompts.lastMessage().toStdString();
    EXPECT_EQ(prompts.lastMessage().toStdString(), "Rēķini izveidoti !!!");
    // No invoices exist yet for this date, so the first run has nothing to ask.
    EXPECT_TRUE(prompts.questions.isEmpty());
    EXPECT_EQ(committedValue("SELECT COUNT(DISTINCT ISSTUDENTS) FROM O_PAVOUT_HD WHERE DATUMS = :D", {{"D", day}}).toInt(),
              students);

    const QString asked = QStringLiteral("2001 studentam jau ir rēķini no šīm sagatavēm ar datumu 01.09.2025.\n"
                                         "Vai tiešām veidot rēķinus vēlreiz ?");
    EXPECT_EQ(run(), 0); // answered "no"
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0].toStdString(), asked.toStdString());
    prompts.answers.push_back(kv::Prompts::Answer::Yes);
    EXPECT_EQ(run(), students);
    // Refers to the latest run, the one where the question was answered with "yes".
    EXPECT_TRUE(redrawn) << "the window is drawn again where the question's box stood, before the run";
    ASSERT_EQ(prompts.questions.size(), 2);
    EXPECT_EQ(prompts.questions[1].toStdString(), asked.toStdString());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 2 * students);
}

// "Pārtraukt" pressed while the dialog's run goes: the progress named the
// student being invoiced and the count, the dialog's controls stayed shut
// meanwhile, nothing is stored and the user is told so; the dialog stays
// open, and its next run makes every invoice, numbered from the start.
TEST_F(AutoInvoicesTest, PartrauktStopsTheDialogsRunAndStoresNothing)
{
    constexpr int students = 300;
    constexpr int stopAt = 100;
    studentsWithTemplates(students);
    // Without a delay the progress window is there from the start, and its button can be pressed
    // however fast the run is. The guard restores the usual delay.
    kv::test::setProgressShowDelay(0);
    const auto delay = qScopeGuard([] { kv::test::setProgressShowDelay({}); });
    TAutoRekiniNoSar dialog;
    dialog.Series = "S";
    dialog.fixedPartField()->setText("AR-");
    dialog.dateField()->setDate(QDate(2025, 9, 1));
    dialog.monthBox(8)->setChecked(true);
    ASSERT_EQ(dialog.list()->count(), students);
    dialog.show();
    int heard = 0;
    bool stopping = true;
    QString shownAtStop;
    bool shut = false;
    // The status bar gets one text per student, which gives the test a place to act from inside
    // the run.
    QObject::connect(dialog.findChild<QStatusBar*>(), &QStatusBar::messageChanged, &dialog, [&](const QString& text) {
        // The order of the conditions matters: clearing the bar is not counted, while texts go on
        // being counted in the second run, when "stopping" is false and the button is left alone.
        if (text.isEmpty() || ++heard != stopAt || !stopping)
            return;
        shut = !dialog.createButton()->isEnabled() && !dialog.monthBox(0)->isEnabled()
            && !dialog.fixedPartField()->isEnabled() && !dialog.dateField()->isEnabled();
        // The progress window is a window of its own and has to be looked for among the visible
        // top-level ones. Its text is kept before the click.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible()) {
                shownAtStop = p->labelText();
                p->findChild<QPushButton*>()->click();
            }
    });
    prompts.failShownInTransaction = true; // told once the run is taken back
    dialog.veidotRekinus();
    // No further student was announced after the button was pressed.
    EXPECT_EQ(heard, stopAt);
    // the progress window named a student invoiced before "Pārtraukt" and the count
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("^S(\\d{5}) Jānis \\((\\d+) no 300\\)$")).match(shownAtStop);
    ASSERT_TRUE(named.hasMatch()) << shownAtStop.toStdString();
    // Surnames sort by number, so the student named and the running count must be the same: S00042
    // is number 42.
    EXPECT_EQ(named.captured(1).toInt(), named.captured(2).toInt());
    EXPECT_LT(named.captured(2).toInt(), stopAt);
    EXPECT_TRUE(shut) << "the dialog's controls were open while the run went";
    EXPECT_EQ(prompts.lastMessage().toStdString(), "Rēķinu veidošana pārtraukta, neviens rēķins netika saglabāts !!!");
    // The dialog must not offer keys of invoices that were taken back.
    EXPECT_TRUE(dialog.Created.isEmpty());
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(dialog.createButton()->isEnabled());
    EXPECT_TRUE(dialog.findChild<QStatusBar*>()->currentMessage().isEmpty());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 0);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), 0);
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_OPERACIJAS").toInt(), 0);
    // The series had no counter row before the run, so even the row created for it has to be gone.
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_SERIJA").toInt(), 0);

    stopping = false;
    // The connection made above stays in place, so the same counter is used again for the full
    // run.
    heard = 0;
    dialog.veidotRekinus();
    EXPECT_EQ(heard, students);
    EXPECT_EQ(prompts.lastMessage(), "Rēķini izveidoti !!!");
    EXPECT_EQ(dialog.Created.size(), students);
    // The stopped run had reached the hundredth student, yet numbering starts again at 1.
    EXPECT_EQ(committedValue("SELECT H.NUMURS FROM O_PAVOUT_HD H JOIN N_STUDENTS S ON S.ISN = H.ISSTUDENTS "
                             "WHERE S.UZVARDS = 'S00001'").toString(),
              "AR-1");
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), students);
}
