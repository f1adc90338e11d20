/*
 * Runs the study plan queries and StudyPlanWork without a window, on the rows PlanFixture seeds.
 * The reading tests compare whole key lists, so a wrong order fails just as a wrong row does. The
 * writing tests call StudyPlanWork, which checks rights and typed text and reports through
 * prompts, and then look into O_STUDPLANI to see what was stored. Where a test only needs a plan
 * row to start from, it uses the kv::test helpers, which do not depend on the logged-in user's
 * edit right.
 */
#include "masterdata/CommittedOps.h"
#include "masterdata/plans/StudyPlanWork.h"
#include "masterdata/plans/StudyPlans.h"
#include "PlanFixture.h"

using namespace kv::masterdata;

namespace {

class StudyPlans : public PlanFixture {};

TEST_F(StudyPlans, TheGroupListsItsActiveStudentsInLatvianOrder)
{
    // The fields are programme, course, group, planIndex and planName. planIndex 0 takes students
    // with and without an individual plan, which is why 107 is in the first list.
    PlanStudentFilter f{5, "1", "A", 0, {}};
    // The expected order is Cers, Čakste, Ind, Zariņš. Sorting by character code would put Čakste
    // last, and treating Č as a plain C would put Čakste before Cers, so only a sort with Č as a
    // letter of its own after C passes.
    kv::db::RowSet rs = PlanStudents(f);
    // 103 is on academic leave, 104 exmatriculated, 105 never matriculated, 106 another group
    EXPECT_EQ(keysOf(rs), (QList<int>{102, 101, 107, 100}));
    EXPECT_EQ(rs.value(1, "NAME").toString(), "Čakste Anna");
    EXPECT_EQ(keysOf(rs, "ISSTUDENTS"), keysOf(rs));

    f.planIndex = 1; // without an individual plan
    EXPECT_EQ(keysOf(PlanStudents(f)), (QList<int>{102, 101, 100}));
    // planName counts with planIndex 2: the list then narrows to students whose INDIVID_PLANS is
    // that name.
    f.planIndex = 2;
    f.planName = "IP1";
    EXPECT_EQ(keysOf(PlanStudents(f)), (QList<int>{107}));

    // a leave-end order signed later brings the student back
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS) "
         "VALUES (301, '2025-02-01', '2025-02-02', 'A-2', 4, 0)");
    // Order 301 is of kind 4 and signed on 2025-02-02, after the leave order of 2024-10-02, so 103
    // is listed again.
    exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, DZESTS) VALUES (301, 103, 0)");
    EXPECT_TRUE(keysOf(PlanStudents({5, "1", "A", 0, {}})).contains(103));
    EXPECT_TRUE(PlanStudents({5, "2", "A", 0, {}}).isEmpty());
    // An empty course and group match nobody; they do not mean "all students".
    EXPECT_TRUE(PlanStudents({5, "", "", 0, {}}).isEmpty());
}

TEST_F(StudyPlans, ProgrammesAndTheirTransferProgrammes)
{
    // The keys follow the names Dizains, Programmēšana, Programmēšana pārsk., so a transfer
    // programme is listed here among the others.
    const kv::db::RowSet all = PlanProgrammes();
    EXPECT_EQ(keysOf(all), (QList<int>{7, 5, 6})); // the placeholder is never offered
    // SHOWN is GNOS and INOS with a space between. The window tests pick items of the programme
    // box by exactly this text.
    EXPECT_EQ(all.value(1, "SHOWN").toString(), "Programmēšana PR");
    EXPECT_EQ(keysOf(TransferProgrammes(5)), QList<int>{6});
    EXPECT_TRUE(TransferProgrammes(7).isEmpty());
}

TEST_F(StudyPlans, ACourseMovedIntoThePlanCarriesItsDataAndLeavesTheOtherList)
{
    EXPECT_EQ(keysOf(CoursesNotInPlan(100, 5)), (QList<int>{21, 22, 20})); // Angļu, Ētika, Matemātika
    ASSERT_TRUE(kv::test::addCourseToPlan(21, 100, "2024/2025"));
    // An unknown course key gives false and adds nothing; the size check below would see a second
    // row.
    EXPECT_FALSE(kv::test::addCourseToPlan(999, 100, "2024/2025"));
    const kv::db::RowSet plan = rows("SELECT * FROM O_STUDPLANI WHERE ISSTUDENTS = 100");
    ASSERT_EQ(plan.size(), 1);
    EXPECT_EQ(plan.value(0, "KODS").toString(), "A1");
    EXPECT_EQ(plan.value(0, "GNOS").toString(), "Angļu valoda");
    EXPECT_EQ(plan.value(0, "APRAKSTS").toString(), "A1 Angļu valoda");
    EXPECT_EQ(plan.value(0, "ISSTUDKURSS").toInt(), 21);
    EXPECT_EQ(plan.value(0, "ISSEMESTRIS").toInt(), 11);
    EXPECT_EQ(plan.value(0, "SEMESTRIS").toInt(), 2); // taken from the semester row
    EXPECT_DOUBLE_EQ(plan.value(0, "KREDITPUNKTI").toDouble(), 3);
    EXPECT_DOUBLE_EQ(plan.value(0, "ECTS_PUNKTI").toDouble(), 4.5);
    EXPECT_EQ(plan.value(0, "KONTR_VEIDS").toInt(), 1);
    EXPECT_EQ(plan.value(0, "STUNDAS").toInt(), 120);
    EXPECT_EQ(plan.value(0, "MAC_GADS").toString(), "2024/2025");
    // A null column reads as an invalid QVariant. An empty string would be valid and fail here.
    EXPECT_FALSE(plan.value(0, "PARS_SKOLA").isValid());

    // whatever year and semester it got, the course is no longer offered to that student
    exec("UPDATE O_STUDPLANI SET MAC_GADS = '1999/2000', SEMESTRIS = 9");
    EXPECT_EQ(keysOf(CoursesNotInPlan(100, 5)), (QList<int>{22, 20}));
    // The exclusion is per student: the row of student 100 takes nothing from the list of 101.
    EXPECT_EQ(keysOf(CoursesNotInPlan(101, 5)), (QList<int>{21, 22, 20}));
    // the transfer programme's courses are offered from its own list
    EXPECT_EQ(keysOf(CoursesNotInPlan(100, 6)), QList<int>{30});

    const kv::db::RowSet shown = PlanRows(100);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.value(0, "STUDKURSS").toString(), "Angļu valoda");
}

TEST_F(StudyPlans, PlanRowsAreOrderedByYearSemesterAndName)
{
    // The rows go in out of order on purpose, so key order cannot pass for the sort. Sorting by
    // name before semester would put Angļu valoda first in 2024/2025, yet it comes third because
    // its semester is 2.
    kv::test::addCourseToPlan(20, 100, "2025/2026");
    kv::test::addCourseToPlan(22, 100, "2024/2025");
    kv::test::addCourseToPlan(21, 100, "2024/2025");
    kv::test::addCourseToPlan(20, 100, "2024/2025");
    const kv::db::RowSet plan = PlanRows(100);
    QStringList seen;
    for (int i = 0; i < plan.size(); ++i)
        seen << plan.value(i, "MAC_GADS").toString() + u' ' + plan.value(i, "SEMESTRIS").toString() + u' '
                    + plan.value(i, "STUDKURSS").toString();
    EXPECT_EQ(seen, (QStringList{"2024/2025 1 Ētika", "2024/2025 1 Matemātika", "2024/2025 2 Angļu valoda",
                                 "2025/2026 1 Matemātika"}));
}

TEST_F(StudyPlans, MovingNeedsTheEditRightAndAStudent)
{
    // One work object serves the whole test while the login changes around it, so the rights have
    // to be looked up at each call and not kept from construction.
    StudyPlanWork work;
    loginWith("38_TFFF");
    EXPECT_FALSE(work.moveIntoPlan(100, {20, 21}, "2024/2025"));
    EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību labot studiju plānus !!!");
    EXPECT_EQ(count("O_STUDPLANI"), 0);

    loginWith("38_TTFF");
    // Student 0 means that none is chosen. The edit right is given here, so the refusal comes from
    // the missing student alone.
    EXPECT_FALSE(work.moveIntoPlan(0, {20}, "2024/2025"));
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts students, kam pievienot studiju plānu !!!");
    EXPECT_TRUE(work.moveIntoPlan(100, {}, "2024/2025")); // nothing selected: nothing changes
    EXPECT_EQ(count("O_STUDPLANI"), 0);
    EXPECT_TRUE(work.moveIntoPlan(100, {20, 21}, "2024/2025"));
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100"), 2);
    // committed
    kv::core::sessionTransaction().rollback(); // what was committed stays
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100"), 2);

    const QList<int> plan = keysOf(PlanRows(100));
    // moveOutOfPlan takes keys of plan rows, whereas moveIntoPlan above takes keys of courses.
    EXPECT_TRUE(work.moveOutOfPlan({plan.first()}));
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100"), 1);

    // the grid's own delete asks first
    prompts.answers = {kv::Prompts::Answer::Cancel, kv::Prompts::Answer::Ok};
    // The answers are used up in order: Cancel keeps the row, so the same key can be deleted by
    // the second call with Ok.
    EXPECT_FALSE(work.deletePlanRow(plan.last()));
    EXPECT_TRUE(work.deletePlanRow(plan.last()));
    EXPECT_EQ(count("O_STUDPLANI"), 0);

    loginWith("38_TFFF");
    kv::test::addCourseToPlan(20, 100, "2024/2025");
    EXPECT_FALSE(work.moveOutOfPlan(keysOf(PlanRows(100))));
    EXPECT_FALSE(work.editPlanCell(keysOf(PlanRows(100)).first(), "MAC_GADS", "2030/2031", QString("2024/2025")));
    EXPECT_EQ(count("O_STUDPLANI"), 1);
}

TEST_F(StudyPlans, EditingAPlanCellChecksTheTextForItsColumn)
{
    kv::test::addCourseToPlan(20, 100, "2024/2025");
    const int key = keysOf(PlanRows(100)).first();
    StudyPlanWork work;
    // The cases share one plan row, so a refused text has to leave the value of an earlier case
    // alone. SEMESTRIS ignores spaces around the number but may not be empty, while empty ECTS
    // points or an empty transfer date are stored as null. The limit of 250 for PARS_SKOLA counts
    // characters, not bytes: 250 times ā takes 500 bytes in UTF-8 and still fits.
    struct Case {
        const char* column;
        QString text;
        bool ok;
        QVariant stored; // when ok
    } cases[] = {
        {"MAC_GADS", "2025/2026", true, QString("2025/2026")},
        {"MAC_GADS", "2025/20266", false, {}},
        {"SEMESTRIS", " 4 ", true, 4},
        {"SEMESTRIS", "", false, {}},
        {"SEMESTRIS", "ceturtais", false, {}},
        {"KREDITPUNKTI", "2,5", true, 2.5},
        {"KREDITPUNKTI", "divi", false, {}},
        {"ECTS_PUNKTI", "", true, QVariant()},
        {"PARS_SKOLA", QString(250, u'ā'), true, QString(250, u'ā')},
        {"PARS_SKOLA", QString(251, u'a'), false, {}},
        {"PARS_NR", "D-17", true, QString("D-17")},
        {"PARS_DAT", "15.06.2023", true, QDate(2023, 6, 15)},
        {"PARS_DAT", "31.02.2023", false, {}},
        {"PARS_DAT", "", true, QVariant()},
        {"ISSTUDENTS", "5", false, {}}, // not a column the user may change
    };
    for (const Case& c : cases) {
        const QString col = QString::fromLatin1(c.column);
        prompts.messages.clear();
        // the grid hands on what the cell showed: the value stored now
        const QVariant read = col == QLatin1String("ISSTUDENTS")
            ? QVariant()
            : scalar(QStringLiteral("SELECT %1 FROM O_STUDPLANI WHERE ISN = :K").arg(col), {{"K", key}});
        EXPECT_EQ(work.editPlanCell(key, col, c.text, read), c.ok) << c.column << " " << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM O_STUDPLANI WHERE ISN = :K").arg(col), {{"K", key}}), c.stored)
                << c.column;
        } else {
            EXPECT_FALSE(prompts.messages.isEmpty()) << c.column;
        }
    }
    EXPECT_EQ(scalar("SELECT ISSTUDENTS FROM O_STUDPLANI").toInt(), 100);
    // The column name becomes part of the statement. Called directly, the helper throws on
    // anything that is not the name of an editable column, where editPlanCell shows a message.
    EXPECT_THROW(kv::test::updatePlanCell(key, "ISSTUDENTS = 1, MAC_GADS", 1, QVariant()), std::invalid_argument);
}

TEST_F(StudyPlans, ACellAnotherWorkstationChangedMeanwhileIsNotWrittenOver)
{
    kv::test::addCourseToPlan(20, 100, "2024/2025");
    const int key = keysOf(PlanRows(100)).first();
    StudyPlanWork work;
    // the grid showed 2024/2025; another workstation stored 2026/2027 since
    exec("UPDATE O_STUDPLANI SET MAC_GADS = '2026/2027' WHERE ISN = :K", {{"K", key}});
    // The last argument is what the grid showed. It is compared with the stored value before
    // writing: 2024/2025 against 2026/2027 differs, so the edit is refused and the newer value
    // stays.
    EXPECT_FALSE(work.editPlanCell(key, "MAC_GADS", "2025/2026", QString("2024/2025")));
    EXPECT_TRUE(prompts.lastMessage().contains("cits lietotājs")) << prompts.lastMessage().toStdString();
    EXPECT_EQ(scalar("SELECT MAC_GADS FROM O_STUDPLANI WHERE ISN = :K", {{"K", key}}).toString(), "2026/2027");
    // points read as a number keep comparing equal
    EXPECT_TRUE(work.editPlanCell(key, "KREDITPUNKTI", "2,5",
                                  scalar("SELECT KREDITPUNKTI FROM O_STUDPLANI WHERE ISN = :K", {{"K", key}})));
    // The edit before stored "2,5" as 2.5, so a plain double 2.5 has to count as the value read;
    // comparing by text or type could refuse this edit.
    EXPECT_TRUE(work.editPlanCell(key, "KREDITPUNKTI", "3", 2.5));
    EXPECT_EQ(scalar("SELECT KREDITPUNKTI FROM O_STUDPLANI WHERE ISN = :K", {{"K", key}}).toDouble(), 3.0);
}

} // namespace
