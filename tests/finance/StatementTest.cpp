#include "FinanceFixture.h"

#include "finance/Balance.h"
#include "finance/Statement.h"
#include "finance/TPrKlBilance.h"
#include "platform/report/Fonts.h"
#include "support/QStringPrinting.h"
#include "support/ReportTexts.h"

using namespace kv::finance;
using kv::db::Query;
using kv::test::namedTexts;

class StatementTest : public kv::test::FinanceTest {
protected:
    // A payment of `type` on `date`: parts placed on invoices and an unplaced rest.
    static int pay(int s, const QDate& date, int type, const QList<QPair<int, QString>>& parts,
                   const QString& unplaced = "0")
    {
        Cents placed = 0;
        for (const auto& part : parts)
            placed += cents(part.second);
        const int hd = Query::insertReturningIsn(
            tr(), "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
                  "VALUES (:S, :D, :N, :T, :A, :R, 0) RETURNING ISN",
            {{"S", s}, {"D", date}, {"N", "M" + date.toString("MMdd")}, {"T", type}, {"A", Money(placed)},
             {"R", Money(cents(unplaced))}});
        for (const auto& part : parts)
            exec("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (:H, :I, :A)",
                 {{"H", hd}, {"I", part.first}, {"A", Money(cents(part.second))}});
        return hd;
    }
    static int dueInvoice(int s, const QDate& date, const QString& amount, const QDate& due)
    {
        const int inv = invoice(s, date, amount);
        exec("UPDATE O_PAVOUT_HD SET APMAKS_LIDZ=:D WHERE ISN=:I", {{"D", due}, {"I", inv}});
        return inv;
    }
    static QString fee(const StatementLine& l)
    {
        return l.lateFee ? FormatAmountPoint(*l.lateFee) : QStringLiteral("-");
    }
    static QString days(const StatementLine& l) { return l.daysLate ? QString::number(*l.daysLate) : "-"; }
    // The student's statement of 2020 laid out, late fees reckoned to its end.
    static kv::report::LayoutResult statement2020(TPrKlBilance& form, int student)
    {
        form.StudentIsn = student;
        form.DatNo = QDate(2020, 1, 1);
        form.DatLidz = QDate(2020, 12, 31);
        form.PenaltyAsOfToday = false;
        return form.layout();
    }
};

TEST_F(StatementTest, LateFeesOnWhatWasReallyOpen)
{
    const QDate march(2020, 3, 1), due(2020, 3, 10), asOf(2020, 3, 20);
    const struct {
        const char* name;
        QList<QPair<QDate, QString>> payments; // on the invoice of 200
        const char* days;
        const char* fee;
        const char* remaining; // the row's
    } cases[] = {
        {"nothing paid", {}, "10", "2.00", "200.00"},
        {"part paid by the due date", {{QDate(2020, 3, 5), "150"}}, "-", "0.00", "50.00"},
        {"paid in full, late", {{QDate(2020, 3, 15), "200"}}, "5", "-", "0.00"},
        {"paid before the period", {{QDate(2020, 2, 20), "200"}}, "-", "0.00", "200.00"},
        {"part before the period, part late", {{QDate(2020, 2, 20), "150"}, {QDate(2020, 3, 15), "20"}}, "10", "0.30", "180.00"},
        {"paid late after the penalty date", {{QDate(2020, 3, 25), "200"}}, "10", "2.00", "200.00"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const int s = student(QStringLiteral("0101%1-1").arg(++n, 2, 10, QChar('0')));
        exec("UPDATE N_STUDENTS SET SODPROC=0.1 WHERE ISN=:S", {{"S", s}});
        const int inv = dueInvoice(s, march, "200", due);
        for (const auto& pmt : c.payments)
            pay(s, pmt.first, 0, {{inv, pmt.second}});
        // the period ends before the late payment of the last case is due to count
        const QDate to = QDate(2020, 3, 20);
        const Statement st = BuildStatement(tr(), s, march, to, 0, asOf);
        ASSERT_EQ(st.lines.size(), 1) << c.name;
        const StatementLine& l = st.lines[0];
        EXPECT_EQ(days(l), c.days) << c.name;
        EXPECT_EQ(fee(l), c.fee) << c.name;
        EXPECT_EQ(FormatAmountPoint(l.remaining), c.remaining) << c.name;
        EXPECT_EQ(st.closing, StudentBalance(tr(), s, 0, to)) << c.name;
    }
}

TEST_F(StatementTest, OpeningClosingAndPaymentRows)
{
    const int s = student("020202-22222", "Ozola");
    exec("UPDATE N_STUDENTS SET SODPROC=0.1, STUDAPL_NR='A1' WHERE ISN=:S", {{"S", s}});
    const QDate from(2020, 1, 1), to(2020, 12, 31);
    // an invoice of the year before, partly paid in the period by bank
    const int old = dueInvoice(s, QDate(2019, 12, 10), "100", QDate(2019, 12, 20));
    pay(s, QDate(2020, 1, 15), 0, {{old, "40"}});
    // an invoice of the period: 30 of a cash payment of 100, 70 left unplaced
    const int now = dueInvoice(s, QDate(2020, 3, 1), "50", QDate(2020, 3, 10));
    pay(s, QDate(2020, 3, 5), 1, {{now, "30"}}, "70");
    // an invoice after the period paid in the period: a row of its own
    const int later = invoice(s, QDate(2021, 1, 10), "25");
    pay(s, QDate(2020, 6, 1), 2, {{later, "25"}});
    // a payment of an earlier period prints nothing
    pay(s, QDate(2019, 5, 1), 0, {}, "10");
    // an accounting invoice stays out of a student statement
    invoice(s, QDate(2020, 4, 1), "999", 1);

    const Statement st = BuildStatement(tr(), s, from, to, 0, to);
    EXPECT_EQ(st.studentHeading, "Jānis Ozola Pers.kods :020202-22222 Apliecības Nr :A1");
    EXPECT_EQ(st.title, "STUDENTA BILANCE 01.01.2020-31.12.2020 - Studentu rēķini");
    EXPECT_EQ(FormatAmountPoint(st.opening), "90.00");
    QStringList rows;
    for (const StatementLine& l : st.lines)
        if (l.printed)
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8").arg(l.kind).arg(
                        l.invoiceTotal ? FormatAmountPoint(*l.invoiceTotal) : "", FormatAmountPoint(l.bank),
                        FormatAmountPoint(l.cash), FormatAmountPoint(l.other), FormatAmountPoint(l.remaining),
                        FormatAmountPoint(l.runningBalance), l.breakdown);
    EXPECT_EQ(rows, QStringList({
                        "1|100.00|40.00|0.00|0.00|-40.00|-40.00|   40.00-15.01.2020 ",
                        "1|50.00|0.00|30.00|0.00|20.00|-20.00|   30.00-05.03.2020 ",
                        "4||0.00|70.00|0.00|-70.00|-90.00|",
                        "3||0.00|0.00|25.00|-25.00|-115.00|",
                    }));
    // the old invoice still has 60 open: a fee from its due date to the end
    EXPECT_EQ(days(st.lines[1]), "377");
    EXPECT_EQ(fee(st.lines[1]), "22.62");
    EXPECT_EQ(FormatAmountPoint(st.periodInvoices), "50.00");
    EXPECT_EQ(FormatAmountPoint(st.closing), "-25.00");
    EXPECT_EQ(st.closing, StudentBalance(tr(), s, 0, to));

    // a student with nothing up to the end: no rows, zeros
    const int none = student("030303-33333");
    const Statement empty = BuildStatement(tr(), none, from, to, 0, to);
    EXPECT_TRUE(empty.lines.isEmpty());
    EXPECT_EQ(empty.opening, 0);
    EXPECT_EQ(empty.closing, 0);
}

TEST_F(StatementTest, PrintoutShowsThePrintedRowsAndBalances)
{
    const int s = student("040404-44444", "Liepa");
    const int old = dueInvoice(s, QDate(2019, 12, 10), "100", QDate(2019, 12, 20));
    pay(s, QDate(2020, 1, 15), 0, {{old, "40"}});
    invoice(s, QDate(2019, 6, 1), "15"); // earlier, untouched in the period: not printed
    commitWork();

    TPrKlBilance form;
    const auto r = statement2020(form, s);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.document.title, "STUDENTA BILANCE 01.01.2020-31.12.2020 - Studentu rēķini");
    EXPECT_EQ(namedTexts(r.document, "PZSUMMA"), QStringList{"(100.00)"});
    EXPECT_EQ(namedTexts(r.document, "BANKA"), QStringList{"40.00"});
    EXPECT_EQ(namedTexts(r.document, "PZATLIKUMS"), QStringList{"-40.00"});
    EXPECT_EQ(namedTexts(r.document, "SAKUMA_ATLIKUMS"), QStringList{"115.00"});
    EXPECT_EQ(namedTexts(r.document, "BEIGU_ATLIKUMS"), QStringList{"75.00"});
    EXPECT_EQ(namedTexts(r.document, "SUM_PZSUMMA"), QStringList{"0.00"});
    EXPECT_TRUE(r.document.pages[0].find("Soda nauda uz 31.12.2020") != nullptr);
    EXPECT_EQ(namedTexts(r.document, "STUDENTS"), QStringList{"Jānis Liepa"});
    // the report's summary band under the student's, the same sums
    const kv::report::Page& page = r.document.pages[0];
    ASSERT_NE(page.find("Kopā studentam:"), nullptr);
    ASSERT_NE(page.find("Kopā atskaitē:"), nullptr);
    ASSERT_NE(page.find("Beigu atlikums :"), nullptr);
    EXPECT_GT(page.find("Kopā atskaitē:")->rect.top(), page.find("Kopā studentam:")->rect.top());
    EXPECT_EQ(namedTexts(r.document, "KOPA_BEIGU_ATLIKUMS"), QStringList{"75.00"});
    EXPECT_EQ(namedTexts(r.document, "KOPA_BANKA"), QStringList{"40.00"});
    EXPECT_EQ(namedTexts(r.document, "KOPA_PZSUMMA"), QStringList{"0.00"});
    // "APMAKSĀTS" over the four paid columns' captions
    const kv::report::TextItem* paid = page.findNamed("APMAKSATS");
    ASSERT_NE(paid, nullptr);
    EXPECT_EQ(paid->text, "APMAKSĀTS");
    QList<const kv::report::TextItem*> captions = page.findAllNamed("CAPTION");
    ASSERT_EQ(captions.size(), 14);
    for (const char* under : {"Datums", "Banka", "Kase", "Cits apmaksas veids"}) {
        const kv::report::TextItem* c = page.find(QString::fromUtf8(under));
        ASSERT_NE(c, nullptr) << under;
        EXPECT_GE(c->rect.left(), paid->rect.left() - 0.01) << under;
        EXPECT_LE(c->rect.right(), paid->rect.right() + 0.01) << under;
        EXPECT_GE(c->rect.top(), paid->rect.bottom()) << under;
    }
    // every caption whole inside its own column: no line wider than it, no
    // line cut off below it, no caption over its neighbour
    for (const kv::report::TextItem* c : captions) {
        const QStringList lines = kv::report::wrapLines(c->text, c->font, c->rect.width() - 2 * c->padding, true);
        for (const QString& l : lines)
            EXPECT_LE(kv::report::textWidth(l, c->font), c->rect.width()) << c->text.toStdString() << ": " << l.toStdString();
        EXPECT_LE(lines.size() * kv::report::fontMetrics(c->font).lineHeight, c->rect.height() + 0.01)
            << c->text.toStdString();
        EXPECT_EQ(c->lines, lines) << c->text.toStdString();
        for (const kv::report::TextItem* other : captions) {
            if (other != c) {
                EXPECT_FALSE(c->rect.intersects(other->rect)) << c->text.toStdString() << " / " << other->text.toStdString();
            }
        }
    }

    // nothing up to the end: nothing to print
    form.StudentIsn = student("050505-55555");
    commitWork();
    EXPECT_EQ(form.layout().status, kv::report::LayoutResult::Status::NoData);
}

// The column headings are read one by one: each whole inside its box, and
// between the text of two headings more room than between two words of one
// (a blank of their print on either side), so "Cits apmaksas veids" and
// "Rēķina atlikums" never read as one line. Measured with the fonts' metrics
// where the lines are drawn.
TEST_F(StatementTest, EveryColumnHeadingStandsApartWholeInItsBox)
{
    const int s = student("040404-44444", "Liepa");
    invoice(s, QDate(2020, 2, 10), "100");
    commitWork();
    TPrKlBilance form;
    const auto r = statement2020(form, s);
    ASSERT_TRUE(r.ok());
    const QList<const kv::report::TextItem*> headings = r.document.pages[0].findAllNamed("CAPTION");
    ASSERT_EQ(headings.size(), 14);
    // where a heading's lines are drawn, a blank wider on either side
    auto inked = [](const kv::report::TextItem* h) {
        const QRectF block = kv::report::textBlock(*h);
        double widest = 0;
        for (const QString& l : h->lines)
            widest = std::max(widest, kv::report::textWidth(l, h->font));
        double left = block.left();
        if (h->alignment & Qt::AlignRight)
            left = block.right() - widest;
        else if (h->alignment & Qt::AlignHCenter)
            left = block.left() + (block.width() - widest) / 2;
        const double blank = kv::report::textWidth(QStringLiteral(" "), h->font);
        return QRectF(left - blank, block.top(), widest + 2 * blank, block.height());
    };
    for (const kv::report::TextItem* h : headings) {
        SCOPED_TRACE(h->text.toStdString());
        EXPECT_EQ(h->lines.join(u' '), h->text);
        const QRectF block = kv::report::textBlock(*h);
        for (const QString& l : h->lines)
            EXPECT_LE(kv::report::textWidth(l, h->font), block.width() + 1e-6) << l.toStdString();
        EXPECT_GE(block.left(), h->rect.left() - 1e-6);
        EXPECT_LE(block.right(), h->rect.right() + 1e-6);
        EXPECT_GE(block.top(), h->rect.top() - 1e-6);
        EXPECT_LE(block.bottom(), h->rect.bottom() + 1e-6);
        for (const kv::report::TextItem* other : headings)
            if (other != h) {
                const QRectF both = inked(h).intersected(inked(other));
                EXPECT_FALSE(both.width() > 1e-6 && both.height() > 1e-6) << "over " << other->text.toStdString();
            }
    }
}

// An accounting statement's title says "+ Studenta apmaksas": the student's
// own payments reduce it, as they reduce its opening balance.
TEST_F(StatementTest, AnAccountingStatementTakesTheStudentsPaymentsAsItsTitleSays)
{
    const int s = student("060606-66666", "Kalna");
    invoice(s, QDate(2019, 12, 1), "300", 1); // accounting, before the period
    invoice(s, QDate(2020, 2, 1), "100", 1);  // accounting, in the period
    pay(s, QDate(2019, 12, 5), 0, {}, "50");  // a student payment before the period
    pay(s, QDate(2020, 3, 1), 0, {}, "70");   // and one in it
    const QDate from(2020, 1, 1), to(2020, 12, 31);
    const Statement st = BuildStatement(tr(), s, from, to, 1, to);
    EXPECT_EQ(st.title, "STUDENTA BILANCE 01.01.2020-31.12.2020 - Grāmatvedības rēķini + Studenta apmaksas");
    EXPECT_EQ(st.opening, cents("250"));
    EXPECT_EQ(st.closing, cents("280"));
    EXPECT_EQ(st.closing, StudentBalance(tr(), s, 1, to));
    EXPECT_EQ(StudentBalance(tr(), s, 0, to), cents("-120")); // the student invoices' balance takes them too
}
