#include "FinanceFixture.h"

#include "core/MyProcStatus.h"
#include "finance/TPrKlBilance.h"
#include "finance/TPrKlBilanceSum.h"
#include "finance/TPrRekinsForm.h"
#include "finance/TPrSummas.h"
#include "platform/report/Export.h"
#include "platform/report/Fonts.h"
#include "support/Python3.h"
#include "support/QStringPrinting.h"
#include "support/ReportTexts.h"
#include "support/Workstation.h"

#include <QRegularExpression>

using namespace kv::finance;
using kv::db::Query;
using kv::report::Document;
using kv::report::TextItem;
using kv::test::namedTexts;

namespace {

// The longest values the statement's fields can hold: names of 60 letters,
// a certificate number of 30, invoice and payment numbers of 20, an invoice
// of the largest amount a clerk can type.
const QString kFirstName = QStringLiteral("Anna-Marija Šarlote Ērika Žaklīna Ģertrūde Ķepiņa Ļubova Ūna"); // 60
const QString kSurname = QStringLiteral("Šteinberga-Ozoliņa-Kalniņa-Bērziņa-Vītoliņa-Ābeltiņa-Ķirša"); // 60
const QString kCertificate = QStringLiteral("A-ŠČ-00123-ĢĶĻŅ-ŪŽ-2026-99999"); // 30
const QString kInvoiceNumber = QStringLiteral("ŠĶĒĻ-2026/0123456789");         // 20
const QString kPaymentNumber = QStringLiteral("MAKSĀJUMS-2026-00001");        // 20

// Every text of the pages is whole and inside its box: no letter left out,
// no line wider than the box less its inner margin (measured with the font
// it is printed in), and no two boxes of a page over one another.
void expectWholeAndApart(const Document& doc)
{
    ASSERT_GT(doc.pageCount(), 0);
    for (const kv::report::Page& page : doc.pages) {
        for (const TextItem& t : page.texts) {
            const std::string what = (t.name + ": " + t.text).toStdString();
            EXPECT_EQ(t.lines.join(QString()).remove(u' '), QString(t.text).remove(u' ').remove(u'\n')) << what << " is cut";
            for (const QString& line : t.lines)
                EXPECT_LE(kv::report::textWidth(line, t.font), t.rect.width() - 2 * t.padding + 1e-6)
                    << what << ": " << line.toStdString();
            EXPECT_LE(t.lines.size() * kv::report::fontMetrics(t.font).lineHeight, t.rect.height() + 0.01) << what;
        }
        for (int i = 0; i < page.texts.size(); ++i)
            for (int j = i + 1; j < page.texts.size(); ++j) {
                const TextItem& a = page.texts[i];
                const TextItem& b = page.texts[j];
                // boxes that only touch (a column's edge computed twice) are apart
                const QRectF both = a.rect.intersected(b.rect);
                EXPECT_FALSE(both.width() > 1e-6 && both.height() > 1e-6)
                    << (a.name + " " + a.text + " / " + b.name + " " + b.text).toStdString();
            }
    }
}

} // namespace

class PrintoutValues : public kv::test::FinanceTest {
protected:
    // A payment of `type` placed whole on one invoice.
    static void payInvoice(int s, int inv, const QDate& date, const QString& number, int type, const QString& amount)
    {
        const int hd = Query::insertReturningIsn(
            tr(), "INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
                  "VALUES (:S, :D, :N, :T, :A, 0, 0) RETURNING ISN",
            {{"S", s}, {"D", date}, {"N", number}, {"T", type}, {"A", Money(cents(amount))}});
        exec("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (:H, :I, :A)",
             {{"H", hd}, {"I", inv}, {"A", Money(cents(amount))}});
    }
    // A student whose statement holds the longest values of every column:
    // an invoice of the largest amount, paid in part by a payment with the
    // longest number, late, with a fee.
    int longestStatementStudent()
    {
        const int s = student("311299-19999");
        exec("UPDATE N_STUDENTS SET VARDS=:V, UZVARDS=:U, STUDAPL_NR=:A, SODPROC=0.1 WHERE ISN=:S",
             {{"V", kFirstName}, {"U", kSurname}, {"A", kCertificate}, {"S", s}});
        const int inv = invoice(s, QDate(2020, 3, 1), "9999999999.99", 0, kInvoiceNumber);
        exec("UPDATE O_PAVOUT_HD SET APMAKS_LIDZ='2020-03-10' WHERE ISN=:I", {{"I", inv}});
        payInvoice(s, inv, QDate(2020, 3, 20), kPaymentNumber, 0, "1234567.89");
        // an invoice of the year before, paid in the period: its total in parentheses
        const int old = invoice(s, QDate(2019, 12, 1), "12099899.98", 0, "R-OLD");
        payInvoice(s, old, QDate(2020, 1, 15), "B-1", 1, "30");
        return s;
    }
    static kv::report::LayoutResult statementOf(int student)
    {
        static TPrKlBilance form;
        form.StudentIsn = student;
        form.DatNo = QDate(2020, 1, 1);
        form.DatLidz = QDate(2020, 12, 31);
        form.PenaltyAsOfToday = false;
        return form.layout();
    }
};

// The statement's heading, columns and sums hold the longest values their
// fields can have: each whole, inside its own box, none over another.
TEST_F(PrintoutValues, TheStatementHoldsTheLongestValuesWholeAndApart)
{
    const int s = longestStatementStudent();
    commitWork();
    const auto r = statementOf(s);
    ASSERT_TRUE(r.ok());
    expectWholeAndApart(r.document);

    const QString heading = kFirstName + u' ' + kSurname + QStringLiteral(" Pers.kods :311299-19999 Apliecības Nr :")
        + kCertificate;
    EXPECT_EQ(namedTexts(r.document, "KLIENTA_REKVIZITI"), QStringList{heading});
    EXPECT_EQ(namedTexts(r.document, "PZNUMURS"), QStringList({"R-OLD", kInvoiceNumber}));
    EXPECT_EQ(namedTexts(r.document, "APMNR"), QStringList({"B-1", kPaymentNumber}));
    EXPECT_EQ(namedTexts(r.document, "PZSUMMA"), QStringList({"(12099899.98)", "9999999999.99"}));
    EXPECT_EQ(namedTexts(r.document, "SAKUMA_ATLIKUMS"), QStringList{"12099899.98"});
    EXPECT_EQ(namedTexts(r.document, "PZATLIKUMS"), QStringList({"-30.00", "9998765432.10"}));
    EXPECT_EQ(namedTexts(r.document, "BEIGU_ATLIKUMS"), QStringList{"10010865302.08"});
    EXPECT_EQ(namedTexts(r.document, "KAVDIENAS"), QStringList{"296"});
    EXPECT_EQ(namedTexts(r.document, "SODANAUDA"), QStringList({"0.00", "2959634567.90"}));

    // the heading's lines stand above the opening balance's caption
    const kv::report::Page& page = r.document.pages[0];
    const TextItem* name = page.findNamed("KLIENTA_REKVIZITI");
    const TextItem* caption = page.find("Studenta sākotnējais atlikums :");
    ASSERT_TRUE(name && caption);
    EXPECT_LE(name->rect.bottom(), caption->rect.top() + 1e-9);
}

// One rule for every amount the finance printouts show: the workstation's
// decimal separator, on a "," workstation and on a "." one alike.
TEST_F(PrintoutValues, EveryAmountTakesTheWorkstationsSeparator)
{
    ensureRow("N_ISI", 1);
    const int programme = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int s = student("010101-11111", "Ābele");
    exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P, KURSS=1, GRUPA='D1', SODPROC=0.1 WHERE ISN=:S", {{"P", programme}, {"S", s}});
    const int inv = invoice(s, QDate(2020, 3, 1), "100.5");
    exec("UPDATE O_PAVOUT_HD SET APMAKS_LIDZ='2020-03-10' WHERE ISN=:I", {{"I", inv}});
    payInvoice(s, inv, QDate(2020, 3, 20), "M1", 0, "30.25");
    commitWork();

    // what each printout shows under these names: amounts only
    struct Shown {
        const char* printout;
        QStringList names;
        std::function<kv::report::LayoutResult()> layout;
    };
    TPrKlBilanceSum balance;
    balance.DatNo = QDate(2020, 1, 1);
    balance.DatLidz = QDate(2020, 12, 31);
    balance.Status = kv::core::StatusAll;
    TPrSummasParStud sums;
    sums.Period = {QDate(2020, 1, 1), QDate(2020, 6, 30), QDate(2020, 7, 1), QDate(2020, 12, 31)};
    sums.StatusIndex = kv::core::StatusAll;
    TPrRekinsForm invoicePrintout;
    invoicePrintout.InvoiceIsn = inv;
    const QList<Shown> printouts = {
        {"statement",
         {"PZSUMMA", "BANKA", "PZATLIKUMS", "KOPATLIKUMS", "SODANAUDA", "SAKUMA_ATLIKUMS", "SUM_PZSUMMA", "SUM_BANKA",
          "BEIGU_ATLIKUMS", "KOPA_BEIGU_ATLIKUMS", "KOPA_SODANAUDA"},
         [s] { return statementOf(s); }},
        {"summary balance", {"SAKATLIK", "REKINI", "APMAKSAS", "PARADS", "KOPA_REKINI", "KOPA_PARADS"},
         [&balance] { return balance.layout(); }},
        {"sums", {"T1", "GADS", "APMSUMMA", "PARADS", "KOPA_GADS", "KOPA_PARADS"}, [&sums] { return sums.layout(); }},
        {"invoice", {"CENA", "DAUDZUMS", "SUMMA", "BEZPVNSUMMA", "KOPSUMMA"},
         [&invoicePrintout] { return invoicePrintout.layout(); }},
    };
    for (const QChar point : {QChar(u','), QChar(u'.')}) {
        const kv::test::WorkstationPoint workstation(point);
        const QRegularExpression amount(QStringLiteral("^\\(?-?[0-9]+") + QRegularExpression::escape(point)
                                        + QStringLiteral("[0-9]{2,3}\\)?$"));
        for (const Shown& p : printouts) {
            SCOPED_TRACE(QStringLiteral("%1, workstation %2").arg(QString::fromUtf8(p.printout), point).toStdString());
            const auto r = p.layout();
            ASSERT_TRUE(r.ok());
            for (const QString& name : p.names) {
                const QStringList shown = namedTexts(r.document, name);
                EXPECT_FALSE(shown.isEmpty()) << name.toStdString();
                for (const QString& text : shown)
                    EXPECT_TRUE(amount.match(text).hasMatch()) << name.toStdString() << ": " << text.toStdString();
            }
        }
        // the breakdown of an invoice's payments too: "%8.2f" the workstation's way
        EXPECT_EQ(namedTexts(statementOf(s).document, "PIEZIMES"),
                  QStringList{QStringLiteral("   30") + point + QStringLiteral("25-20.03.2020 ")});
    }
}

// The statement saved as a workbook keeps its amounts as numbers, with the
// student's and the report's sums under their columns; read back by an
// independent reader.
TEST_F(PrintoutValues, TheStatementsWorkbookHoldsNumbersAndItsSums)
{
    const int s = student("040404-44444", "Liepa");
    const int inv = invoice(s, QDate(2020, 3, 1), "100.5");
    payInvoice(s, inv, QDate(2020, 3, 20), "M1", 1, "40");
    commitWork();

    // on a "," workstation: the workbook's numbers are no texts with a comma
    const kv::test::WorkstationPoint workstation(u',');
    TPrKlBilance form;
    form.StudentIsn = s;
    form.DatNo = QDate(2020, 1, 1);
    form.DatLidz = QDate(2020, 12, 31);
    form.PenaltyAsOfToday = false;
    const QString path = tempPath("bilance.xlsx");
    ASSERT_EQ(kv::report::exportReport(form.report(), path), kv::report::RunStatus::Ok);
    const QStringList rows = kv::test::WorkbookRows(path);
    ASSERT_EQ(rows.size(), 6) << rows.join('\n').toStdString();
    EXPECT_TRUE(rows[0].startsWith("str:Rēķina datums|str:Rēķina numurs|str:Rēķina kopējā summa|")) << rows[0].toStdString();
    // the invoice: its total, paid in cash, its remainder, the running
    // balance and the fee as numbers
    EXPECT_EQ(rows[1], QStringLiteral("str:01.03.2020|str:R-%1-%2|float:100.5|str:20.03.2020||int:40||float:60.5|"
                                      "float:60.5|str:M1|int:0|str:   40,00-20.03.2020 ")
                           .arg(QDate(2020, 3, 1).toJulianDay()).arg(s_invoiceNumber));
    // the student's sums, then the report's, each under its column
    EXPECT_EQ(rows[2], "str:Kopā studentam:||float:100.5||int:0|int:40|int:0||||int:0|");
    EXPECT_EQ(rows[3], "||||str:Studenta beigu atlikums :||||float:60.5|||");
    EXPECT_EQ(rows[4], "str:Kopā atskaitē:||float:100.5||int:0|int:40|int:0||||int:0|");
    EXPECT_EQ(rows[5], "||||str:Beigu atlikums :||||float:60.5|||");
}

// A fee item's whole name on the invoice, wrapped at its blanks: no word cut
// and none left out, however long the name its field can hold; the
// recipient's longest name and certificate, and the postal block, whole too.
TEST_F(PrintoutValues, TheInvoiceWrapsLongFeeNamesAtWordBoundaries)
{
    QStringList words;
    while (words.join(u' ').size() < 240)
        words << QStringLiteral("Studiju") << QStringLiteral("programmas") << QStringLiteral("„Viesnīcu") << QStringLiteral("un")
              << QStringLiteral("restorānu") << QStringLiteral("pakalpojumu") << QStringLiteral("vadība”")
              << QStringLiteral("maksa");
    const QString name = words.join(u' ').left(250).section(u' ', 0, -2);
    const int s = student("050505-55555");
    exec("UPDATE N_STUDENTS SET VARDS=:V, UZVARDS=:U, STUDAPL_NR=:A, ZIP_NR=:Z, ADRESE=:R WHERE ISN=:S",
         {{"V", kFirstName}, {"U", kSurname}, {"A", kCertificate}, {"Z", QStringLiteral("LV-1010 Rīga, Latvija")},
          {"R", QStringLiteral("Kr. Valdemāra iela 123 k-4 dz. 56, Centra rajons")}, {"S", s}});
    const int inv = invoice(s, QDate(2020, 3, 1), "1234567.5");
    const int fee = Query::insertReturningIsn(tr(), "INSERT INTO N_PRECE (GNOS) VALUES (:G) RETURNING ISN", {{"G", name}});
    exec("UPDATE O_PAVOUT_DT SET ISPRECE=:P WHERE ISPAVOUTHD=:I", {{"P", fee}, {"I", inv}});
    commitWork();

    TPrRekinsForm form;
    form.InvoiceIsn = inv;
    const auto r = form.layout();
    ASSERT_TRUE(r.ok());
    const kv::report::Page& page = r.document.pages[0];
    const TextItem* shown = page.findNamed("PRECE");
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->text, name);
    EXPECT_GT(shown->lines.size(), 1);
    EXPECT_EQ(shown->lines.join(u' '), name); // broken at blanks only, every word whole
    for (const QString& line : shown->lines)
        EXPECT_LE(kv::report::textWidth(line, shown->font), shown->rect.width() + 1e-6) << line.toStdString();
    // the figures beside it, and the line under it, keep clear of it
    for (const char* other : {"CENA", "DAUDZUMS", "SUMMA"}) {
        const TextItem* t = page.findNamed(other);
        ASSERT_NE(t, nullptr) << other;
        EXPECT_FALSE(t->rect.intersects(shown->rect)) << other;
    }
    EXPECT_EQ(namedTexts(r.document, "SUMMA"), QStringList{"1234567.500"});
    expectWholeAndApart(r.document);
    EXPECT_EQ(namedTexts(r.document, "PASTS_KLIENTS"), QStringList{kFirstName + u' ' + kSurname});
    EXPECT_EQ(namedTexts(r.document, "STUDAPL_NR"), QStringList{kCertificate});
}

// The summary balance and the sums hold their longest values too: a
// programme's name of 250 letters, names of 60, a group of 30 and amounts of
// the largest size wrap or shrink inside their own boxes.
TEST_F(PrintoutValues, TheBalancesAndSumsHoldTheLongestValuesWholeAndApart)
{
    QString programmeName;
    while (programmeName.size() < 250)
        programmeName += QStringLiteral("Viesnīcu un restorānu pakalpojumu vadība ");
    programmeName = programmeName.left(250).trimmed();
    const int programme = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES (:G) RETURNING ISN",
                                                    {{"G", programmeName}});
    const int s = student("311299-19999");
    exec("UPDATE N_STUDENTS SET VARDS=:V, UZVARDS=:U, ISSTUDPROGR=:P, KURSS=6, GRUPA=:G WHERE ISN=:S",
         {{"V", kFirstName}, {"U", kSurname}, {"P", programme}, {"G", QStringLiteral("ŠĶĒĻ-ŪŽ-2026-vakara-grupa-Nr-1")},
          {"S", s}});
    invoice(s, QDate(2019, 12, 1), "9999999999.99");
    invoice(s, QDate(2020, 3, 1), "9999999999.99");
    commitWork();

    TPrKlBilanceSum balance;
    balance.DatNo = QDate(2020, 1, 1);
    balance.DatLidz = QDate(2020, 12, 31);
    balance.Status = kv::core::StatusAll;
    TPrSummasParStud byStudent;
    TPrSummasParGrupa byGroup;
    TPrSummasParProgr byProgramme;
    for (TPrSummas* sums : {static_cast<TPrSummas*>(&byStudent), static_cast<TPrSummas*>(&byGroup),
                            static_cast<TPrSummas*>(&byProgramme)}) {
        sums->Period = {QDate(2019, 9, 1), QDate(2020, 1, 31), QDate(2020, 2, 1), QDate(2020, 6, 30)};
        sums->StatusIndex = kv::core::StatusAll;
    }
    const struct {
        const char* printout;
        kv::report::Printout* form;
        const char* name; // a long value it shows
        QString shown;
        const char* amount; // and its largest amount
    } cases[] = {
        {"summary balance", &balance, "STUDPROGR", programmeName, "KOPA_PARADS"},
        {"sums by student", &byStudent, "UZVARDS", kSurname, "KOPA_GADS"},
        {"sums by group", &byGroup, "GRUPA", "ŠĶĒĻ-ŪŽ-2026-vakara-grupa-Nr-1", "KOPA_GADS"},
        {"sums by programme", &byProgramme, "GNOS", programmeName, "KOPA_GADS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.printout);
        const auto r = c.form->layout();
        ASSERT_TRUE(r.ok());
        expectWholeAndApart(r.document);
        EXPECT_EQ(namedTexts(r.document, c.name), QStringList{c.shown});
        EXPECT_EQ(namedTexts(r.document, c.amount), QStringList{"19999999999.98"});
        // a first name of several words stays whole under "Vārds"
        if (c.form == &byStudent) {
            EXPECT_EQ(namedTexts(r.document, "VARDS"), QStringList{kFirstName});
        }
    }
}
