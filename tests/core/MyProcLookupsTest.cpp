/*
 * Fills combo boxes and runs lookups against rows that each test inserts, then compares the shown
 * texts, keys and errors. The fillers read through the session's database and replace what the box
 * held before. The code search returns a key, or 0 when nothing matches, and turns to a chooser
 * from the registry when several students share a personal code. Tests that register a chooser
 * must withdraw it before they end, because it is a local object.
 */
#include "core/MyProcLookups.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"
#include "support/Workstation.h"

#include <QComboBox>
#include <QLocale>
#include <algorithm>

using namespace kv::core;
using kv::test::DbTest;

namespace {

// Texts come in display order, so one comparison covers order, number and duplicates.
QStringList items(const QComboBox& box)
{
    QStringList out;
    for (int i = 0; i < box.count(); ++i)
        out << box.itemText(i);
    return out;
}

} // namespace

class LookupsTest : public DbTest {
protected:
    // The statement must be an INSERT without its own RETURNING clause, as that is appended here
    // to get the new key.
    static int add(const QString& sql, const QVariantMap& params = {})
    {
        return kv::test::DbTest::insertRow(sql + " RETURNING ISN", params);
    }
    // The first name is always Anna, which the text offered for duplicate codes relies on. Plan
    // and code are NULL unless given.
    static int student(const QString& surname, const QVariant& programme, const QVariant& course, const QVariant& group,
                       const QVariant& plan = {}, const QVariant& code = {})
    {
        ensureRow("N_STUDPROGR", programme);
        return add("INSERT INTO N_STUDENTS (VARDS, UZVARDS, ISSTUDPROGR, KURSS, GRUPA, INDIVID_PLANS, PERS_KODS) "
                   "VALUES ('Anna', :U, :P, :K, :G, :I, :C)",
                   {{"U", surname}, {"P", programme}, {"K", course}, {"G", group}, {"I", plan}, {"C", code}});
    }
    static int programme(const QString& name, const QVariant& code = {})
    {
        return add("INSERT INTO N_STUDPROGR (GNOS, KODS) VALUES (:G, :K)", {{"G", name}, {"K", code}});
    }
};

TEST_F(LookupsTest, CourseGroupAndPlanFillersFilterAsAsked)
{
    // Programme p1 has courses 1, 2 and 2, while p2 has course 3 and a student with neither course
    // nor group.
    const int p1 = programme("Grāmatvedība");
    const int p2 = programme("Programmēšana");
    student("A", p1, 1, "G1", "IP-1");
    student("B", p1, 2, "G2", "IP-2");
    student("C", p1, 2, "G3", QVariant());
    student("D", p2, 3, "X1", "IP-9");
    student("E", p2, QVariant(), QVariant());

    QComboBox box;
    // Two students share course 2, but it is listed once. The item data carries the course as a
    // number beside the text.
    FillCourseCombo(&box, p1, false);
    EXPECT_EQ(items(box), QStringList({"1", "2"}));
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.itemData(1).toInt(), 2);
    // With the flag set the programme no longer filters, so the courses of p2 appear too.
    FillCourseCombo(&box, p1, true);
    EXPECT_EQ(items(box).size(), 4); // 1, 2, 3 and the student without a course
    EXPECT_TRUE(items(box).contains(""));

    FillGroupCombo(&box, p1, "2", false, false);
    EXPECT_EQ(items(box), QStringList({"G2", "G3"}));
    FillGroupCombo(&box, p1, "", false, false); // empty course text: no course filter
    EXPECT_EQ(items(box), QStringList({"G1", "G2", "G3"}));
    // The last flag drops the course filter: G1 belongs to course 1 and is listed although the
    // text says 2.
    FillGroupCombo(&box, p1, "2", false, true);
    EXPECT_EQ(items(box), QStringList({"G1", "G2", "G3"}));
    // The first flag drops the programme filter but keeps the course: X1 belongs to p2, the only
    // programme with a course 3 student.
    FillGroupCombo(&box, p1, "3", true, false);
    EXPECT_EQ(items(box), QStringList({"X1"}));
    // A programme without students leaves an empty box with nothing selected, and the groups from
    // the call before are gone.
    FillGroupCombo(&box, 999, "", false, false);
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(box.currentIndex(), -1);

    // The two fixed entries come first whatever the filter finds. Student C has no plan and adds
    // no entry of its own.
    FillIndividualPlanCombo(&box, p1, "", "");
    EXPECT_EQ(items(box), QStringList({"Visi plāni", "Bez Ind.plāna", "IP-1", "IP-2"}));
    EXPECT_EQ(box.currentIndex(), 0);
    // Only student C is in course 2 and group G3, so just the fixed entries remain.
    FillIndividualPlanCombo(&box, p1, "2", "G3");
    EXPECT_EQ(items(box), QStringList({"Visi plāni", "Bez Ind.plāna"}));
    EXPECT_EQ(box.currentText(), "Visi plāni");
    FillIndividualPlanCombo(&box, p1, "1", "");
    EXPECT_EQ(items(box), QStringList({"Visi plāni", "Bez Ind.plāna", "IP-1"}));
}

TEST_F(LookupsTest, StudyYearsOfAStudentOrOfTheSemesterTable)
{
    // the placeholder semester's year is no study year to choose
    exec("UPDATE OR INSERT INTO N_SEMESTRI (ISN, MACIBU_GADS, SEMESTRIS) VALUES (1, '2000/2000', 1) MATCHING (ISN)");
    exec("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS) VALUES ('2021/2022', 1)");
    exec("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS) VALUES ('2020/2021', 2)");
    exec("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS) VALUES ('2020/2021', 1)");
    QComboBox box;
    // Student key 0 switches to the years of the semester table. They were inserted out of order
    // and 2020/2021 twice, yet come back sorted and once each.
    FillStudyYearCombo(&box, 0); // no grades anywhere
    EXPECT_EQ(items(box), QStringList({"2020/2021", "2021/2022"}));
    EXPECT_EQ(box.currentIndex(), 0);

    const int s = student("A", 1, 1, "G");
    ensureRow("N_STUDKURSS", 1); // the placeholder course of grade rows without one
    exec("INSERT INTO O_ATZIMES (ISSTUDENTS, MAC_GADS) VALUES (:S, '2023/2024')", {{"S", s}});
    exec("INSERT INTO O_ATZIMES (ISSTUDENTS, MAC_GADS) VALUES (:S, '2022/2023')", {{"S", s}});
    exec("INSERT INTO O_ATZIMES (ISSTUDENTS, MAC_GADS) VALUES (:S, '2023/2024')", {{"S", s}});
    // This second student's year must not show up in the list of the first.
    ensureRow("N_STUDENTS", s + 1);
    exec("INSERT INTO O_ATZIMES (ISSTUDENTS, MAC_GADS) VALUES (:S, '2019/2020')", {{"S", s + 1}});
    // For a real student the years come from the grade rows, so the semester table's years are
    // absent.
    FillStudyYearCombo(&box, s);
    EXPECT_EQ(items(box), QStringList({"2022/2023", "2023/2024"}));
    EXPECT_EQ(box.currentText(), "2022/2023");
}

TEST_F(LookupsTest, PaymentTypesSelectNothing)
{
    QComboBox box;
    // An old entry shows that filling clears the box first.
    box.addItem("vecs");
    FillPaymentTypeCombo(&box);
    EXPECT_EQ(items(box), QStringList({"Banka", "Kase", "Parāda anulēšana"}));
    // Unlike the course and study year fillers, this one leaves the choice open instead of
    // selecting the first entry.
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.itemData(2).toInt(), 2);
}

TEST_F(LookupsTest, LookupReadsOneColumnAndRaisesRealErrors)
{
    const int p = programme("Grāmatvedība", "41344");
    const int c = add("INSERT INTO N_STUDKURSS (GNOS) VALUES ('Ekonomika')");
    exec("UPDATE N_STUDKURSS SET SEMESTRIS = 3 WHERE ISN = :I", {{"I", c}});
    const int sem = add("INSERT INTO N_SEMESTRI (MACIBU_GADS, SEMESTRIS, DATUMS_NO) VALUES ('2020/2021', 2, '2020-09-01')");

    EXPECT_EQ(LookupText("N_STUDPROGR", p, "GNOS"), "Grāmatvedība");
    // Table and column names are accepted in lower case too.
    EXPECT_EQ(LookupText("n_studprogr", p, "kods"), "41344");
    EXPECT_EQ(LookupText("N_SEMESTRI", sem, "SEMESTRIS"), "2");
    EXPECT_EQ(LookupText("N_SEMESTRI", sem, "DATUMS_NO"), "01.09.2020");
    // A missing row and an empty value give the same empty text, so a caller cannot tell them
    // apart by the result.
    EXPECT_EQ(LookupText("N_STUDPROGR", 424242, "GNOS"), "");     // no row
    EXPECT_EQ(LookupText("N_STUDPROGR", p, "KLASIFNOS"), "");     // empty value
    EXPECT_DOUBLE_EQ(LookupFloat("N_STUDKURSS", c, "SEMESTRIS"), 3.0);
    // A missing row reads as 0.0, but text in the column raises an error instead of passing for 0.
    EXPECT_DOUBLE_EQ(LookupFloat("N_STUDKURSS", 424242, "SEMESTRIS"), 0.0);
    EXPECT_THROW(LookupFloat("N_STUDPROGR", p, "GNOS"), kv::db::DbError); // not a number

    // Names outside the fixed list never reach the database.
    EXPECT_THROW(LookupText("N_USER", 1, "PASWORD"), std::invalid_argument);
    // Names become part of the SQL text and cannot be bound as parameters, so the whole name must
    // match the list. The refusal is an invalid_argument, not the DbError a failed statement
    // gives.
    EXPECT_THROW(LookupText("N_STUDPROGR", p, "GNOS FROM N_USER --"), std::invalid_argument);
    EXPECT_THROW(LookupText("N_STUDPROGR; DELETE FROM N_STUDPROGR", p, "GNOS"), std::invalid_argument);
    EXPECT_THROW(LookupFloat("N_STUDENTS", 1, "NOSUCH"), std::invalid_argument);
}

TEST_F(LookupsTest, StudentNameFirstNameThenSurname)
{
    // The blank is added only when both parts are present.
    const struct {
        QVariant first, surname;
        QString name;
    } cases[] = {
        {"Anna", "Bērziņa", "Anna Bērziņa"},
        {QVariant(), "Bērziņa", "Bērziņa"}, // no first name: no blank in front
        {"Anna", QVariant(), "Anna"},
    };
    for (const auto& c : cases) {
        const int s = add("INSERT INTO N_STUDENTS (VARDS, UZVARDS) VALUES (:V, :U)", {{"V", c.first}, {"U", c.surname}});
        EXPECT_EQ(StudentName(MainFormDati().STUDENTS_DB_TRAN, s), c.name);
    }
    EXPECT_EQ(StudentName(MainFormDati().STUDENTS_DB_TRAN, 424242), ""); // no such student
}

// Answers with a preset key instead of asking a person, and records each code it was asked about,
// so a test can also prove that it was not called.
class ScriptedChooser : public PersonalCodeChooser {
public:
    int answer = 0;
    QStringList asked;
    int choose(const QString& code) override
    {
        asked << code;
        return answer;
    }
};

TEST_F(LookupsTest, FindIsnByCodeOfEachKind)
{
    const int p = programme("Programmēšana", "P-01");
    const int s = student("Bērziņš", p, 1, "G", {}, "010101-12345");
    const int d = add("INSERT INTO N_RAJONS (GNOS) VALUES ('Rīga')");
    const int c = add("INSERT INTO N_STUDKURSS (GNOS, KODS) VALUES ('Fizika', 'FIZ1')");
    const int t = add("INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, PERS_KODS) VALUES ('Jānis', 'Ozols', '020202-22222')");
    const int f = add("INSERT INTO N_PRECE (GNOS) VALUES ('Studiju maksa')");

    ScriptedChooser chooser;
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(&chooser);
    EXPECT_EQ(FindIsnByCode("010101-12345", CodeStudentPersonal), s);
    EXPECT_EQ(FindIsnByCode("P-01", CodeProgramme), p);
    EXPECT_EQ(FindIsnByCode("Rīga", CodeDistrict), d);
    EXPECT_EQ(FindIsnByCode("FIZ1", CodeCourse), c);
    EXPECT_EQ(FindIsnByCode("020202-22222", CodeTeacherPersonal), t);
    EXPECT_EQ(FindIsnByCode("Studiju maksa", CodeFeeItem), f);
    // This kind takes the programme's own key as text and returns it only if such a row exists.
    EXPECT_EQ(FindIsnByCode(QString::number(p), CodeProgrammeKey), p);
    EXPECT_TRUE(chooser.asked.isEmpty()); // one match: nobody is asked

    EXPECT_EQ(FindIsnByCode("999999-99999", CodeStudentPersonal), 0);
    EXPECT_EQ(FindIsnByCode("p-01", CodeProgramme), 0);       // exact comparison
    EXPECT_EQ(FindIsnByCode(" P-01", CodeProgramme), 0);      // not trimmed
    EXPECT_EQ(FindIsnByCode("424242", CodeProgrammeKey), 0);
    // An unknown kind finds nothing and raises no error.
    EXPECT_EQ(FindIsnByCode("P-01", 8), 0);
    // The same text is a valid programme code above, but as a key it has to be a number, so the
    // database raises an error rather than reporting no match.
    EXPECT_THROW(FindIsnByCode("P-01", CodeProgrammeKey), kv::db::DbError);
    // Withdrawn before the local chooser is destroyed, as a later lookup would otherwise call a
    // dead object.
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);
}

TEST_F(LookupsTest, DuplicatePersonalCodeAsksTheChooser)
{
    const int p = programme("Programmēšana");
    const int first = student("Kalniņa", p, 2, "P2", {}, "121212-11111");
    const int second = student("Kalniņa", p, 3, "P3", {}, "121212-11111");
    const int third = student("Bez programmas", QVariant(), 1, "X", {}, "121212-11111");

    ScriptedChooser chooser;
    // The answer is the second student, so a search that ignored the chooser and took the first
    // one inserted would fail.
    chooser.answer = second;
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(&chooser);
    EXPECT_EQ(FindIsnByCode("121212-11111", CodeStudentPersonal), second);
    EXPECT_EQ(chooser.asked, QStringList({"121212-11111"}));
    kv::core::Registry::instance().provide<kv::core::PersonalCodeChooser>(nullptr);

    // What the chooser offers: students with an existing programme only.
    const QList<DuplicateStudent> offered = StudentsWithPersonalCode("121212-11111");
    // The third student has the code but no programme and is left out.
    ASSERT_EQ(offered.size(), 2);
    QList<int> keys{offered[0].isn, offered[1].isn};
    // The order of the offered students is not fixed, so the keys are sorted before comparing.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, QList<int>({first, second}));
    // Course and group share their number, so one argument fills both places: the first student
    // reads "Kurss-2 Grupa-P2".
    for (const DuplicateStudent& d : offered)
        EXPECT_EQ(d.text, QStringLiteral("Kalniņa Anna Kurss-%1 Grupa-P%1 Progr-Programmēšana").arg(d.isn == first ? 2 : 3));

    // Without a chooser the first student found counts.
    const int found = FindIsnByCode("121212-11111", CodeStudentPersonal);
    EXPECT_TRUE(QList<int>({first, second, third}).contains(found)) << found;
}

TEST_F(LookupsTest, LessonTimesStopAtTheFirstEmptyPair)
{
    exec("INSERT INTO N_ISI (ISN, ORGNOS) VALUES (10, 'Koledža')");
    QStringList list{"vecs"};
    // Without any times the result is empty, and the entry already in the list is removed.
    EXPECT_EQ(LessonTimes(list), "");
    EXPECT_TRUE(list.isEmpty());

    // The decimals are minutes, not parts of an hour: 8.3 means 8:30 and 10.15 means 10:15. Pair 3
    // starts at 0, so pair 4 is not reached although it is filled.
    exec("UPDATE N_ISI SET LAIKS1_NO = 8.3, LAIKS1_LIDZ = 10, LAIKS2_NO = 10.15, LAIKS2_LIDZ = 11.45, "
         "LAIKS3_NO = 0, LAIKS3_LIDZ = 13.3, LAIKS4_NO = 14, LAIKS4_LIDZ = 15.3");
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::Latvian, QLocale::Latvia)); // a "," workstation
    {
        // The decimal sign set here lasts until the closing brace, so the later calls write a
        // point again.
        const kv::test::WorkstationPoint workstation(u',');
        // The return value is the first pair alone, while the list receives all pairs up to the
        // stop.
        EXPECT_EQ(LessonTimes(list), "8,30 - 10,00");
    }
    QLocale::setDefault(saved);
    EXPECT_EQ(list, QStringList({"8,30 - 10,00", "10,15 - 11,45"}));

    exec("UPDATE N_ISI SET LAIKS3_NO = 12, LAIKS3_LIDZ = NULL");
    LessonTimes(list);
    EXPECT_EQ(list.size(), 2); // an empty end stops the list too
    // With pair 3 complete the reading goes on to pair 4, which has been in the row since the
    // first update.
    exec("UPDATE N_ISI SET LAIKS3_LIDZ = 13.3");
    LessonTimes(list);
    EXPECT_EQ(list, QStringList({"8.30 - 10.00", "10.15 - 11.45", "12.00 - 13.30", "14.00 - 15.30"}));
}

TEST_F(LookupsTest, PersonalCodeTakenIgnoresTheStudentBeingSaved)
{
    const int s = student("A", 1, 1, "G", {}, "111111-11111");
    // An empty code never counts as taken, so students without a code do not block each other.
    EXPECT_FALSE(PersonalCodeTaken("", 0));
    EXPECT_TRUE(PersonalCodeTaken("111111-11111", 0));
    // The second argument is the student being saved, whose own row does not count. Key 0 leaves
    // no row out.
    EXPECT_FALSE(PersonalCodeTaken("111111-11111", s));
    EXPECT_FALSE(PersonalCodeTaken("222222-22222", 0));
    // Now another student holds the same code, so leaving out the first one no longer helps.
    student("B", 1, 1, "G", {}, "111111-11111");
    EXPECT_TRUE(PersonalCodeTaken("111111-11111", s));
}

TEST_F(LookupsTest, OpenAndPrefetchReadsTheRows)
{
    programme("A");
    programme("B");
    // No separate call opens the query; OpenAndPrefetch runs it and hands back the rows, in the
    // order the statement asks for.
    kv::db::Query q(MainFormDati().STUDENTS_DB_TRAN, "SELECT GNOS FROM N_STUDPROGR ORDER BY GNOS");
    const kv::db::RowSet rs = OpenAndPrefetch(q);
    ASSERT_EQ(rs.size(), 2);
    EXPECT_EQ(rs.value(1, "GNOS").toString(), "B");
}
