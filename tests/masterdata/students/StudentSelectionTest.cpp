/*
 * Checks which students are offered for selection under a filter, and how the chosen keys are
 * joined into text. Each test writes its own students, sets fields of a SelectionFilter and
 * compares the offered names as an ordered list. One test changes a student's status through order
 * rows instead of the student's own columns. The last one needs no rows and fixes the key list
 * format and the texts of an empty selection.
 */
#include "masterdata/students/StudentFixture.h"

#include "masterdata/students/StudentSelection.h"

using namespace kv::masterdata;

namespace {

class StudentSelectionTest : public kv::test::StudentDbTest {
protected:
    // Returns the display texts, surname before first name, in the order offered, so a wrong sort
    // fails too.
    QStringList offered(const SelectionFilter& f)
    {
        QStringList out;
        for (const SelectableStudent& s : SelectableStudents(f))
            out << s.text;
        return out;
    }
};

TEST_F(StudentSelectionTest, FiltersByProgrammeCourseGroupPlanAndStatus)
{
    const int other = addProgramme("Cita", "C");
    // The rows cover the edge cases: Cīrulis has an empty group and both numbers, and Dārziņš has
    // no matriculation number and an empty plan text, while Ābele's plan is not set at all.
    addStudent("Anna", "Ābele", {{"KURSS", 1}, {"GRUPA", "A"}, {"IMATRIK_NR", "1"}});
    addStudent("Ilze", "Bērziņa", {{"KURSS", 2}, {"GRUPA", "A"}, {"INDIVID_PLANS", "IP-1"}, {"IMATRIK_NR", "2"}});
    addStudent("Juris", "Cīrulis", {{"KURSS", 2}, {"GRUPA", ""}, {"IMATRIK_NR", "3"}, {"EKSMATRIK_NR", "E"}});
    addStudent("Kārlis", "Dārziņš", {{"KURSS", 2}, {"GRUPA", "A"}, {"ISSTUDPROGR", other}, {"INDIVID_PLANS", ""}});
    commit();
    struct Case {
        const char* name;
        std::function<void(SelectionFilter&)> set;
        QStringList names;
    };
    // Each entry changes only the fields it tests on a default filter, and the first entry shows
    // that the default restricts nothing. Empty text means different things: for the course it
    // drops the condition, for the group it asks for students whose group is empty. Plan index 1
    // takes both a NULL and an empty plan. Dārziņš is missing under active and exmatriculated
    // alike, as he has neither number.
    const QList<Case> cases = {
        // the placeholder student ("Noteikts Nav") is never offered
        {"everything", [](SelectionFilter&) {}, {"Ābele Anna", "Bērziņa Ilze", "Cīrulis Juris", "Dārziņš Kārlis"}},
        {"programme", [&](SelectionFilter& f) { f.allProgrammes = false; f.programmeIsn = programme; },
         {"Ābele Anna", "Bērziņa Ilze", "Cīrulis Juris"}},
        {"course 2", [](SelectionFilter& f) { f.allCourses = false; f.course = "2"; },
         {"Bērziņa Ilze", "Cīrulis Juris", "Dārziņš Kārlis"}},
        {"empty course text is no condition", [](SelectionFilter& f) { f.allCourses = false; f.course = ""; },
         {"Ābele Anna", "Bērziņa Ilze", "Cīrulis Juris", "Dārziņš Kārlis"}},
        {"group A", [](SelectionFilter& f) { f.allGroups = false; f.group = "A"; },
         {"Ābele Anna", "Bērziņa Ilze", "Dārziņš Kārlis"}},
        {"empty group lists the empty group only", [](SelectionFilter& f) { f.allGroups = false; f.group = ""; },
         {"Cīrulis Juris"}},
        {"without an individual plan", [](SelectionFilter& f) { f.planIndex = 1; },
         {"Ābele Anna", "Cīrulis Juris", "Dārziņš Kārlis"}},
        {"one individual plan", [](SelectionFilter& f) { f.planIndex = 2; f.planText = "IP-1"; }, {"Bērziņa Ilze"}},
        {"active", [](SelectionFilter& f) { f.status = 0; }, {"Ābele Anna", "Bērziņa Ilze"}},
        {"exmatriculated", [](SelectionFilter& f) { f.status = 1; }, {"Cīrulis Juris"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new filter for each case, so that no condition carries over from the one before.
        SelectionFilter f;
        c.set(f);
        EXPECT_EQ(offered(f), c.names);
    }
}

TEST_F(StudentSelectionTest, SignedLeaveOrderWithoutReturnMovesAStudentOffTheActiveList)
{
    const int onLeave = addStudent("Anna", "Ābele", {{"IMATRIK_NR", "1"}});
    addStudent("Ilze", "Bērziņa", {{"IMATRIK_NR", "2"}});
    // The rows go in from the top down: order kind 40 marked as leave, signed order 500 of that
    // kind, then the line that ties the order to the student.
    exec("INSERT INTO N_PAVELES (ISN, GNOS, AKADEMATVALIN_UZ) VALUES (40, 'Akad. atvaļinājums', 'T')");
    exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS) "
         "VALUES (500, '2024-02-01', '2024-02-02', 'R-1', 40, 0)");
    exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, DZESTS) VALUES (500, :S, 0)", {{"S", onLeave}});
    commit();
    SelectionFilter f;
    f.status = 0;
    // Both students have a matriculation number and AKAD_ATV is set for neither, so only the order
    // can have taken Ābele off the list.
    EXPECT_EQ(offered(f), QStringList{"Bērziņa Ilze"});
}

TEST_F(StudentSelectionTest, KeyListIsJoinedWithoutATrailingComma)
{
    EXPECT_EQ(JoinKeys({}), QString());
    EXPECT_EQ(JoinKeys({7}), "7");
    // The keys keep the order they were given in; they are not sorted.
    EXPECT_EQ(JoinKeys({12, 5, 300}), "12,5,300");
    // A selection nobody has filled has no keys, and its texts say "all" in Latvian, in the gender
    // of each noun.
    const StudentSelection none;
    EXPECT_EQ(none.IsnList, QString());
    EXPECT_EQ(none.ProgrammeText, "Visas");
    EXPECT_EQ(none.CourseText, "Visi");
    EXPECT_EQ(none.GroupText, "Visas");
}

} // namespace
