#include "FinanceFixture.h"

#include "core/MyProcStatus.h"
#include "core/ui/DateField.h"
#include "finance/DebtCsv.h"
#include "finance/FinanceSums.h"
#include "finance/SummaryBalance.h"
#include "finance/TFinAtsk.h"
#include "platform/codepage/Cp1257.h"
#include "platform/report/Printout.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QPushButton>
#include <QSet>

using namespace kv::finance;
using kv::db::Query;

namespace {

constexpr int kStudents = 20000;
const QDate kFrom(2025, 1, 1), kTo(2025, 12, 31);

// What a report must hold for the ticked students: each was invoiced 121.00
// (100.00 and 21 % VAT); a student with an even key paid 100.00.
struct Expected {
    QSet<int> students;
    Cents invoiced = 0;
    Cents paid = 0;
};

Expected expectedFor(const QList<int>& ticked)
{
    Expected e;
    e.students = QSet<int>(ticked.begin(), ticked.end());
    for (const int s : e.students) {
        e.invoiced += 12100;
        e.paid += s % 2 == 0 ? 10000 : 0;
    }
    return e;
}

// The students of the debt file's lines (the personal code is "K" and the key).
QSet<int> debtFileStudents(const QByteArray& csv, int* lines)
{
    QSet<int> out;
    const QStringList rows = kv::cp1257::decode(csv).split(QStringLiteral("\r\n"));
    *lines = int(rows.size());
    for (const QString& row : rows) {
        const QStringList f = row.split(u'|');
        if (f.size() > 3 && f[3].startsWith(u'K'))
            out << f[3].mid(1).toInt();
    }
    return out;
}

} // namespace

// A college of 20,000 students, each with an invoice in the year, every
// other one with a payment; the reports over the students ticked in the
// student list take any number of them.
class WholeCollegeTest : public kv::test::FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        const int p = Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
        exec("EXECUTE BLOCK (P INTEGER = :P, N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN "
             "WHILE (I <= N) DO BEGIN "
             "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS, ISSTUDPROGR, KURSS, GRUPA) "
             "VALUES ('Jānis', 'S' || LPAD(: I, 5, '0'), 'X', : P, 1, 'D1'); I = I + 1; END END",
             {{"P", p}, {"N", kStudents}});
        exec("UPDATE N_STUDENTS SET PERS_KODS = 'K' || ISN WHERE ISSTUDPROGR = :P", {{"P", p}});
        exec("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) "
             "SELECT ISN, :D, 'R-' || ISN, 0 FROM N_STUDENTS WHERE ISSTUDPROGR = :P",
             {{"D", QDate(2025, 3, 1)}, {"P", p}});
        exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
             "SELECT ISN, 100, 1, 21, 0 FROM O_PAVOUT_HD");
        exec("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV) "
             "SELECT ISN, :D, 'M', 0, 0, 100, 0 FROM N_STUDENTS WHERE ISSTUDPROGR = :P AND MOD(ISN, 2) = 0",
             {{"D", QDate(2025, 4, 1)}, {"P", p}});
        for (const QVariantList& r : Query::select(tr(), "SELECT ISN FROM N_STUDENTS WHERE ISSTUDPROGR = :P ORDER BY ISN",
                                                   {{"P", p}}).rows)
            everyone << r[0].toInt();
        commitWork();
        ASSERT_EQ(everyone.size(), kStudents);
    }

    QList<int> everyone;
};

TEST_F(WholeCollegeTest, TheBalanceTheSumsAndTheDebtFileTakeAnyNumberOfTickedStudents)
{
    QList<int> reversed(everyone.rbegin(), everyone.rend());
    QList<int> someTwice = everyone.mid(100, 1501);
    someTwice += everyone.mid(100, 20);
    const struct {
        const char* name;
        QList<int> ticked;
    } cases[] = {
        {"the whole college, last first", reversed},
        {"one more than one list takes, some twice", someTwice},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Expected e = expectedFor(c.ticked);

        const SummaryBalance balance = BuildSummaryBalance(tr(), kFrom, kTo, 0, c.ticked, kv::core::StatusAll, false);
        QSet<int> listed;
        for (const SummaryLine& l : balance.lines)
            listed << l.student;
        EXPECT_EQ(balance.lines.size(), e.students.size());
        EXPECT_EQ(listed, e.students);
        EXPECT_EQ(balance.totals.invoiced, e.invoiced);
        EXPECT_EQ(balance.totals.paid, e.paid);

        const Sums sums = BuildSums(tr(), SumsBy::Student, {kFrom, QDate(2025, 6, 30), QDate(2025, 7, 1), kTo}, 0,
                                    c.ticked, kv::core::StatusAll);
        listed.clear();
        for (const SumsLine& l : sums.lines)
            listed << l.key;
        EXPECT_EQ(listed, e.students);
        EXPECT_EQ(sums.totals.year, e.invoiced);
        EXPECT_EQ(sums.totals.paid, e.paid);

        int lines = 0;
        const QByteArray csv = DebtReportCsv(tr(), kFrom, kTo, 0, c.ticked, kv::core::StatusAll);
        EXPECT_EQ(debtFileStudents(csv, &lines), e.students);
        EXPECT_EQ(lines, e.students.size() + 4); // heading, blank line, totals, the end
    }
    // all of them ticked read as none ticked (every student)
    EXPECT_EQ(BuildSummaryBalance(tr(), kFrom, kTo, 0, {}, kv::core::StatusAll, false).totals.closing,
              BuildSummaryBalance(tr(), kFrom, kTo, 0, everyone, kv::core::StatusAll, false).totals.closing);
}

// "Finansu atskaites" with the whole college ticked: a database failure in
// a report's work is told in Latvian with the server's text behind it, no
// file is written, and the window stays and makes the next report.
TEST_F(WholeCollegeTest, TheReportsWindowTellsADatabaseFailureAndGoesOn)
{
    const int broken = everyone[kStudents / 2];
    // the engine refuses the keys when they reach the statement's key table
    exec(QStringLiteral("CREATE TRIGGER KV_TEST_ATSLEGAS FOR KV_ATSLEGAS BEFORE INSERT AS BEGIN "
                        "IF (NEW.ATSLEGA = %1) THEN NEW.ATSLEGA = 1 / 0; END")
             .arg(broken));
    commitWork();
    prompts.failShownInTransaction = true;

    TFinAtsk dialog;
    dialog.show();
    dialog.Sem_1_DatNo->setDate(kFrom);
    dialog.Sem_1_DatLidz->setDate(QDate(2025, 6, 30));
    dialog.Sem_2_DatNo->setDate(QDate(2025, 7, 1));
    dialog.Sem_2_DatLidz->setDate(kTo);
    dialog.StatusIndex = kv::core::StatusAll;
    dialog.Students = everyone;
    int previews = 0;
    kv::report::SetPreviewFunction([&](kv::report::Printable& p) {
        ++previews;
        return p.layout().ok() ? kv::report::PreviewResult::Closed : kv::report::PreviewResult::NoData;
    });
    const QString file = *TFinAtsk::debtFilePath();
    QFile::remove(file);
    for (const int report : {0, 2, 5}) {
        SCOPED_TRACE(report);
        prompts.messages.clear();
        dialog.rgAtskVeids->button(report)->click();
        dialog.findChild<QPushButton*>("btAtskaite")->click();
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.messages[0].shown, "Atskaiti sagatavot neizdevās !!!");
        EXPECT_TRUE(prompts.messages[0].detail.contains("divide by zero", Qt::CaseInsensitive))
            << prompts.messages[0].detail.toStdString();
    }
    EXPECT_EQ(previews, 2);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(dialog.isVisible());

    // the same window, the rest of the college: the file is made
    dialog.Students.removeAll(broken);
    prompts.messages.clear();
    dialog.findChild<QPushButton*>("btAtskaite")->click();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages[0].shown.startsWith("CSV faila veidošana pabeigta.")) << prompts.messages[0].shown.toStdString();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int lines = 0;
    EXPECT_EQ(debtFileStudents(f.readAll(), &lines).size(), kStudents - 1);
    kv::report::SetPreviewFunction({});
}
