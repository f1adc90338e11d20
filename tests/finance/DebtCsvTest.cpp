/*
 * Checks the debt report as a CSV file, down to its bytes. The tests write students, invoices and
 * payments straight into the database, build the report for the year 2020 in the same transaction,
 * and compare it with text written by hand. They cover the sums and totals, the row numbers, the
 * choice of single students, and names that hold control characters.
 */
#include "FinanceFixture.h"

#include "core/MyProcStatus.h"
#include "finance/DebtCsv.h"
#include "platform/codepage/Cp1257.h"

using namespace kv::finance;
using kv::db::Query;

class DebtCsvTest : public kv::test::FinanceTest {
protected:
    static int inProgramme(const QString& code, const QString& surname, int programme, const QString& group)
    {
        const int s = student(code, surname);
        exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P, KURSS=1, GRUPA=:G WHERE ISN=:S",
             {{"P", programme}, {"G", group}, {"S", s}});
        return s;
    }
    // A payment is split into the part placed on invoices and the rest not placed. Its whole
    // amount is the two together, so "0" and "-40" make a refund of 40.
    static void payment(int s, const QDate& date, const QString& placed, const QString& rest)
    {
        exec("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
             "VALUES (:S, :D, 'P', 0, :A, :R, 0)",
             {{"S", s}, {"D", date}, {"A", Money(cents(placed))}, {"R", Money(cents(rest))}});
    }
};

TEST_F(DebtCsvTest, BytesOfTheReport)
{
    const int p = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    // The semicolon is deliberate: the fields are parted by "|", yet the report still puts a group
    // holding ";" in quotes.
    const int a = inProgramme("010101-11111", "Ābele", p, "D;1");
    payment(a, QDate(2019, 12, 1), "0", "50");   // an opening overpayment of 50
    invoice(a, QDate(2020, 3, 1), "100");
    payment(a, QDate(2020, 3, 2), "30", "0");
    inProgramme("020202-22222", "Bērziņš", p, "D1"); // nothing: not written, its number used
    const int c = inProgramme("030303-33333", "Cīrulis", p, "D1");
    payment(c, QDate(2020, 4, 1), "0", "-40");   // a refund not placed: lowers the payments, shows as refunded
    invoice(c, QDate(2020, 6, 1), "70", 1);       // accounting: not in a student report

    const QByteArray csv = DebtReportCsv(tr(), QDate(2020, 1, 1), QDate(2020, 12, 31), 0, {}, kv::core::StatusAll);
    // For Ābele, 100 invoiced less the 50 overpaid leaves 50 to pay, and 30 paid leaves a debt of
    // 20. For Cīrulis the payments are -40, which gives a closing debt of 40. The totals add both
    // rows: 30 - 40 = -10 paid and 20 + 40 = 60 owed.
    const QByteArray golden = kv::cp1257::encode(QStringLiteral(
        "Nr.|Vārds|Uzvārds|Personas kods|Kurss|Grupa|Parāds perioda sākumā|Pārmaksa perioda sākumā|Summa bez PVN|"
        "PVN|Summa kopā|Cik jāmaksā|Stud.maksa(kopā)|Atgrieztā stud. maksa (banka)|Parāds perioda beigās|"
        "Pārmaksa beigās perioda|Parāda dzēšana|Parāda palielinājums|Pārmaksas pieaugums|Pārmaksas samazinājums\r\n"
        "1|Jānis|Ābele|010101-11111|1|\"D;1\"|0.00|50.00|100.00|0.00|100.00|50.00|30.00|0.00|20.00|0.00|0.00|20.00|0.00|50.00|\r\n"
        "3|Jānis|Cīrulis|030303-33333|1|D1|0.00|0.00|0.00|0.00|0.00|0.00|-40.00|40.00|40.00|0.00|0.00|40.00|0.00|0.00|\r\n"
        "\r\n"
        "||||||0.00|50.00|100.00|0.00|100.00|50.00|-10.00|40.00|60.00|0.00|0.00|60.00|0.00|50.00|\r\n"));
    EXPECT_EQ(csv, golden) << csv.toStdString();

    // only the chosen keys
    const QByteArray one = DebtReportCsv(tr(), QDate(2020, 1, 1), QDate(2020, 12, 31), 0, {c}, kv::core::StatusAll);
    // Four line ends: the header, one student, the empty line and the totals.
    EXPECT_EQ(kv::cp1257::decode(one).count("\r\n"), 4);
    EXPECT_TRUE(kv::cp1257::decode(one).contains("1|Jānis|Cīrulis"));
}

// A control character in a name (a tab, a line feed, a vertical tab pasted
// in) becomes a blank, as in every other file: the line keeps its fields and
// the words stay apart.
TEST_F(DebtCsvTest, ControlCharactersInNamesBecomeBlanks)
{
    const int p = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int s = inProgramme("010101-11111", QStringLiteral("Ozols\vKalns"), p, QStringLiteral("D\n1"));
    exec("UPDATE N_STUDENTS SET VARDS=:V WHERE ISN=:S", {{"V", QStringLiteral("Anna\tMarija\r\nLīze")}, {"S", s}});
    invoice(s, QDate(2020, 3, 1), "100");

    const QString csv = kv::cp1257::decode(
        DebtReportCsv(tr(), QDate(2020, 1, 1), QDate(2020, 12, 31), 0, {}, kv::core::StatusAll));
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 5) << csv.toStdString(); // header, the student, an empty line, the totals, ""
    // Each control character gives its own blank, so the tab leaves one and the "\r\n" leaves two.
    EXPECT_TRUE(lines[1].startsWith("1|Anna Marija  Līze|Ozols Kalns|010101-11111|1|D 1|0.00|")) << lines[1].toStdString();
    // Twenty columns, each closed by a "|", the last one too.
    EXPECT_EQ(lines[1].count(u'|'), 20);
    for (QChar c : csv) {
        if (c != u'\r' && c != u'\n') {
            EXPECT_NE(c.category(), QChar::Other_Control) << int(c.unicode());
        }
    }
}
