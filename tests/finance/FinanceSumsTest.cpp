/*
 * Checks the yearly sums of invoices and payments, first as figures from BuildSums and then as
 * printed by the three report classes. Helpers put students, invoices and payments into the test's
 * own unit of work and flatten each resulting line into one string, so a whole table is compared
 * at once, order included. The first test reads through that open unit; the second commits before
 * it lays out the reports.
 */
#include "FinanceFixture.h"

#include "core/MyProcStatus.h"
#include "finance/FinanceSums.h"
#include "finance/TPrSummas.h"

using namespace kv::finance;
using kv::db::Query;

class FinanceSumsTest : public kv::test::FinanceTest {
protected:
    // Needs two steps because student() stores only the names and personal code; programme, course
    // and group follow by an UPDATE in the same unit.
    static int inProgramme(const QString& code, const QString& surname, int programme, int course, const QString& group)
    {
        const int s = student(code, surname);
        exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P, KURSS=:K, GRUPA=:G WHERE ISN=:S",
             {{"P", programme}, {"K", course}, {"G", group}, {"S", s}});
        return s;
    }
    // Puts the whole amount in PARPALIKUMS, leaves SUMMA at 0 and links no invoice. The sums must
    // still count it as paid.
    static void payment(int s, const QDate& date, const QString& amount)
    {
        exec("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
             "VALUES (:S, :D, 'P', 0, 0, :A, 0)",
             {{"S", s}, {"D", date}, {"A", Money(cents(amount))}});
    }
    // Field order is name, group, students, first semester, second semester, year, paid, debt,
    // overpaid; the expected strings below depend on it.
    static QString row(const SumsLine& l)
    {
        QStringList parts{l.name, l.group, QString::number(l.students)};
        for (Cents c : {l.sem1, l.sem2, l.year, l.paid, l.debt, l.overpaid})
            parts << FormatAmountPoint(c);
        return parts.join('|');
    }
    static QStringList rows(const Sums& s)
    {
        QStringList out;
        for (const auto& l : s.lines)
            out << row(l);
        return out;
    }
};

TEST_F(FinanceSumsTest, ByStudentGroupAndProgramme)
{
    // The semesters leave January 2021 uncovered, which lets an invoice fall inside the year but
    // in neither semester.
    const SumsPeriod period{QDate(2020, 9, 1), QDate(2020, 12, 31), QDate(2021, 2, 1), QDate(2021, 6, 30)};
    const int it = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int law = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Ārstniecība') RETURNING ISN");
    const int a = inProgramme("010101-11111", "Ābele", it, 1, "D'1");
    invoice(a, QDate(2020, 10, 1), "300");
    invoice(a, QDate(2021, 3, 1), "200");
    invoice(a, QDate(2021, 1, 15), "7"); // between the semesters: the year only
    payment(a, QDate(2020, 11, 1), "600");
    // The spaces around the group are deliberate: this student must land in the same D'1 line as
    // the others. The apostrophe tests a quote inside a group name.
    const int b = inProgramme("020202-22222", "Bērziņš", it, 1, " D'1 ");
    invoice(b, QDate(2020, 10, 1), "100");
    const int c = inProgramme("030303-33333", "Cīrulis", law, 2, "A");
    invoice(c, QDate(2020, 10, 1), "50", 1); // accounting only: no line in the student sums
    inProgramme("040404-44444", "Dārziņa", law, 2, "A"); // nothing in the period: zeros
    inProgramme("050505-55555", "Egle", it, 1, "D'1");    // nothing either

    // For Ābele the year is 300 + 200 + 7 = 507, and 600 paid leaves 93 overpaid.
    const Sums byStudent = BuildSums(tr(), SumsBy::Student, period, 0, {}, kv::core::StatusAll);
    EXPECT_EQ(rows(byStudent), QStringList({
                                   "Jānis Ābele|D'1|0|300.00|200.00|507.00|600.00|0.00|93.00",
                                   "Jānis Bērziņš|D'1|0|100.00|0.00|100.00|0.00|100.00|0.00",
                                   "Jānis Dārziņa|A|0|0.00|0.00|0.00|0.00|0.00|0.00",
                                   "Jānis Egle|D'1|0|0.00|0.00|0.00|0.00|0.00|0.00",
                               }));
    // The totals add up the lines' debts and overpayments separately: 100 and 93 both stay, not a
    // net debt of 7.
    EXPECT_EQ(FormatAmountPoint(byStudent.totals.debt), "100.00");
    EXPECT_EQ(FormatAmountPoint(byStudent.totals.overpaid), "93.00");
    EXPECT_TRUE(byStudent.title.startsWith("Summas par studentiem 01.09.2020-30.06.2021"));

    // in a group, debts and overpayments offset; the count takes every student there
    const Sums byGroup = BuildSums(tr(), SumsBy::Group, period, 0, {}, kv::core::StatusAll);
    // D'1 owes 507 + 100 = 607 against 600 paid, so 7 remains as debt. Its count of 3 includes
    // Egle, who has no invoices, and the 2 in group A includes Cīrulis, who has no line by
    // student.
    EXPECT_EQ(rows(byGroup), QStringList({"|D'1|3|400.00|200.00|607.00|600.00|7.00|0.00",
                                          "|A|2|0.00|0.00|0.00|0.00|0.00|0.00"}));
    // Limited to two chosen students; Cīrulis has only an accounting invoice, so no line for the
    // second programme is expected.
    const Sums byProgramme = BuildSums(tr(), SumsBy::Programme, period, 0, {a, c}, kv::core::StatusAll);
    EXPECT_EQ(rows(byProgramme), QStringList({"Datorika||1|300.00|200.00|507.00|600.00|0.00|93.00"}));
    EXPECT_EQ(byProgramme.totals.students, 1);
}

TEST_F(FinanceSumsTest, PrintoutsShowTheLinesAndTotals)
{
    const int it = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int a = inProgramme("010101-11111", "Ābele", it, 1, "D1");
    invoice(a, QDate(2020, 10, 1), "300");
    payment(a, QDate(2020, 11, 1), "340");
    inProgramme("020202-22222", "Bērziņš", it, 1, "D1");
    // The reports are not handed tr(), so the rows must be committed before layout() to be visible
    // outside the test's unit.
    commitWork();

    // Collects the text of every item with the given name, page by page, so repeated fields come
    // out in print order.
    auto texts = [](const kv::report::Document& d, const QString& name) {
        QStringList out;
        for (const auto& p : d.pages)
            for (const auto* t : p.findAllNamed(name))
                out << t->text;
        return out;
    };
    const SumsPeriod period{QDate(2020, 9, 1), QDate(2020, 12, 31), QDate(2021, 2, 1), QDate(2021, 6, 30)};
    TPrSummasParStud byStudent;
    byStudent.Period = period;
    auto r = byStudent.layout();
    // Stops the test here on failure, so the checks below never read the document of a failed
    // layout.
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(texts(r.document, "UZVARDS"), QStringList({"Ābele", "Bērziņš"}));
    // 340 paid against 300 invoiced gives 40.00; the student without invoices is still printed,
    // with zero.
    EXPECT_EQ(texts(r.document, "PARMAKSA"), QStringList({"40.00", "0.00"}));
    EXPECT_EQ(texts(r.document, "KOPA_PARMAKSA"), QStringList{"40.00"});
    EXPECT_EQ(texts(r.document, "PROGRAMMA"), QStringList{"Visas"});

    TPrSummasParGrupa byGroup;
    byGroup.Period = period;
    r = byGroup.layout();
    ASSERT_TRUE(r.ok());
    // Both students share group D1, so one line counts 2 and the grand total repeats it.
    EXPECT_EQ(texts(r.document, "SKAITS"), QStringList{"2"});
    EXPECT_EQ(texts(r.document, "KOPA_SKAITS"), QStringList{"2"});

    TPrSummasParProgr byProgramme;
    byProgramme.Period = period;
    r = byProgramme.layout();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(texts(r.document, "GNOS"), QStringList{"Datorika"});
    EXPECT_EQ(r.document.title, "Summas par studiju programmām 01.09.2020-30.06.2021 - Studentu rēķini/apmaksas");
}
