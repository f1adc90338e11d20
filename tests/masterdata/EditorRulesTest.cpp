// The editors' rules called without any window: each editor's checks in
// their order, its starting values and what happens before a write, on a
// migrated database.
#include "MasterDataFixture.h"

#include "masterdata/ClassifierRules.h"
#include "masterdata/MasterTables.h"
#include "masterdata/ProgrammeRules.h"
#include "masterdata/TeacherCard.h"
#include "platform/clock/Clock.h"

using namespace kv::masterdata;
using kv::core::Record;
using kv::ui::RecordEditing;

namespace {

// One step of an editor's run: a value to fill in and what the next save must answer. With an
// empty column nothing is filled, so the save meets the record as it stands, for example a new one
// untouched.
struct Step {
    QString column;
    QVariant value;
    QString message; // the check that fails once the steps so far are filled; empty: the save passes
    QString focus;
};

class EditorRules : public kv::test::MasterDataTest {
protected:
    // A failed ASSERT_TRUE returns from this function only, so an editor that does not open is
    // reported under its name and the test goes on with the next one.
    static void runInOrder(const char* what, kv::ui::EditorSpec spec, const QList<Step>& steps, const QString& table);
};

// Fills the steps one by one into a new record and saves after each: every
// save but the last stops at the next check in order and writes nothing.
void EditorRules::runInOrder(const char* what, kv::ui::EditorSpec spec, const QList<Step>& steps, const QString& table)
{
    // One record serves all the steps, so the values add up: a later step keeps what the earlier
    // ones filled, unless it names the same column again.
    RecordEditing e(std::move(spec));
    ASSERT_TRUE(e.open(0)) << what;
    // Compared with the count at the start and not with zero, because the fixture has already put
    // placeholder rows into the database.
    const int before = scalar("SELECT COUNT(*) FROM " + table).toInt();
    for (const Step& s : steps) {
        if (!s.column.isEmpty())
            e.record()[s.column] = s.value;
        const kv::ui::SaveResult res = e.save();
        // The passing step has to be the last. The count it leaves is one higher than before, and
        // a refused step after it would still expect the old count.
        if (s.message.isEmpty()) {
            EXPECT_TRUE(res.ok) << what << ": " << res.error.toStdString() << res.message.toStdString();
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table).toInt(), before + 1) << what;
        } else {
            // A refusal has three sides: the message, the field that gets the focus and a table
            // with no new row.
            EXPECT_FALSE(res.ok) << what << " " << s.message.toStdString();
            EXPECT_EQ(res.message, s.message) << what;
            EXPECT_EQ(res.focusField, s.focus) << what;
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM " + table).toInt(), before) << what;
        }
    }
}

TEST_F(EditorRules, EveryEditorChecksInItsOrderAndSavesOnceAllPass)
{
    // The fixed day is the start and the end a new semester opens with. The semester steps below
    // rely on it: an end on 1 October lies before the start and is refused, an end on 2 October
    // equals it and passes.
    kv::clock::setFixed(QDateTime(QDate(2025, 10, 2), QTime(9, 0)));
    const int programme = addProgramme("Grāmatvedība", "41344", "GR");
    const QString name = QStringLiteral("Nav ievadīts nosaukums !!!");
    for (const char* t : {"N_USERGROUP", "N_RAJONS", "N_TELPA", "N_PRECE"}) {
        // Any name without a branch of its own ends at N_PRECE. A table added to the loop needs a
        // branch too, or its rows would be counted while the fee rules write elsewhere.
        const kv::core::TableDef* def = t == QLatin1String("N_USERGROUP") ? &tables::N_USERGROUP()
                                        : t == QLatin1String("N_RAJONS")  ? &tables::N_RAJONS()
                                        : t == QLatin1String("N_TELPA")   ? &tables::N_TELPA()
                                                                           : &tables::N_PRECE();
        // The untouched record stops at the name, and the name alone is enough to save.
        runInOrder(t, SimpleClassifierEditorSpec(*def), {{{}, {}, name, "GNOS"}, {"GNOS", "Ierakstīts", {}, {}}}, t);
    }
    runInOrder("order wording", OrderWordingEditorSpec(),
               {{"GNOS", QString(), name, "GNOS"}, {"GNOS", "Ieskaitīt", {}, {}}}, "N_PAVELES");
    // A new semester already has its study year, so after the number the save stops at the
    // programme. Emptying the year then brings the year's message although the programme is
    // missing as well, which shows that the year is checked first. With the year back, the
    // programme is the last thing asked for.
    runInOrder("semester", SemesterEditorSpec(),
               {{"DATUMS_LIDZ", QDate(2025, 10, 1), "Nav korekti semestra laika periodi !!!", "DatNo"},
                {"DATUMS_LIDZ", QDate(2025, 10, 2), name, "GNOS"},
                {"GNOS", "Rudens", "Nav ievadīts semestris !!!", "SEMESTRIS"},
                {"SEMESTRIS", 1, "Nav izvēlēta studiju programma !!!", "ISSTUDPROGR"},
                {"MACIBU_GADS", QString(), "Nav ievadīts mācību gads !!!", "MACIBU_GADS"},
                {"MACIBU_GADS", "2025/2026", "Nav izvēlēta studiju programma !!!", "ISSTUDPROGR"},
                {"ISSTUDPROGR", programme, {}, {}}},
               "N_SEMESTRI");
    runInOrder("programme", ProgrammeEditorSpec(),
               {{{}, {}, name, "GNOS"},
                {"GNOS", "Datorika", "Nav ievadīts īsais nosaukums !!!", "INOS"},
                {"INOS", "DT", "Nav ievadīts klasifikācijas nosaukums !!!", "KLASIFNOS"},
                {"KLASIFNOS", "Datorzinātnes", {}, {}}},
               "N_STUDPROGR");
    // The programme comes from the function handed to the rules, so no step has to fill it.
    runInOrder("course", CourseEditorSpec([programme] { return programme; }),
               {{{}, {}, name, "GNOS"},
                {"GNOS", "Algebra", "Nav ievadīti kredītpunkti !!!", "KREDITPUNKTI"},
                {"KREDITPUNKTI", 2.0, "Nav ievadīti ECTS punkti !!!", "ECTS_PUNKTI"},
                {"ECTS_PUNKTI", 3.0, "Nav ievadīts semestris !!!", "SEMESTRIS"},
                {"SEMESTRIS", 1, {}, {}}},
               "N_STUDKURSS");
    // The surname alone stops at the first name, and so does a record with both empty. Together
    // the two steps show that the first name is checked before the surname.
    runInOrder("teacher", TeacherEditorSpec(),
               {{"UZVARDS", "Liepa", "Nav ievadīts vārds !!!", "VARDS"},
                {"UZVARDS", QString(), "Nav ievadīts vārds !!!", "VARDS"},
                {"VARDS", "Anna", "Nav ievadīts uzvārds !!!", "UZVARDS"},
                {"UZVARDS", "Liepa", {}, {}}},
               "N_PASNIEDZEJS");
}

TEST_F(EditorRules, NewRecordsStartWithTheirValuesAndOwners)
{
    // The last day of August still belongs to the study year begun the autumn before, so the
    // semester below starts with 2025/2026 although the calendar year is 2026.
    kv::clock::setFixed(QDateTime(QDate(2026, 8, 31), QTime(9, 0)));
    const int programme = addProgramme("Grāmatvedība", "41344", "GR");
    const int course = addCourse(programme, "Algebra", 1);

    RecordEditing fee(SimpleClassifierEditorSpec(tables::N_PRECE()));
    ASSERT_TRUE(fee.open(0));
    EXPECT_EQ(fee.record().value("NODOKLIS").toInt(), 22);
    RecordEditing district(SimpleClassifierEditorSpec(tables::N_RAJONS()));
    ASSERT_TRUE(district.open(0));
    // The district goes through the same simple rules as the fee but gets no tax rate: the 22
    // belongs to N_PRECE alone.
    EXPECT_FALSE(district.record().value("NODOKLIS").isValid());

    RecordEditing semester(SemesterEditorSpec());
    ASSERT_TRUE(semester.open(0));
    EXPECT_EQ(semester.record().value("VALODA").toString(), "LV");
    EXPECT_EQ(semester.record().value("MACIBU_GADS").toString(), "2025/2026");
    EXPECT_EQ(semester.record().value("DATUMS_NO").toDate(), QDate(2026, 8, 31));
    EXPECT_EQ(semester.record().value("DATUMS_LIDZ").toDate(), QDate(2026, 8, 31));

    RecordEditing prog(ProgrammeEditorSpec());
    ASSERT_TRUE(prog.open(0));
    EXPECT_EQ(prog.record().value("STUD_LIMENIS").toInt(), 1);

    // the owner is read when the record opens, not when the rules are made
    int owner = 0;
    // The variable is captured by reference and is still 0 here. Rules that read the owner when
    // they are made would file the topic under 0.
    RecordEditing topic(TopicEditorSpec([&owner] { return owner; }));
    owner = course;
    ASSERT_TRUE(topic.open(0));
    EXPECT_EQ(topic.record().value("ISSTUDKURSS").toInt(), course);
    topic.record()["GNOS"] = QStringLiteral("Matricas");
    const auto saved = topic.save();
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    // Read back from the table, since the owner must reach the stored row and not just the open
    // record.
    EXPECT_EQ(scalar("SELECT ISSTUDKURSS FROM N_TEMA WHERE ISN = :I", {{"I", saved.key}}).toInt(), course);

    // The variable still holds the course's key at this point. The programme's key is set on the
    // next line, before the record opens.
    RecordEditing c(CourseEditorSpec([&owner] { return owner; }));
    owner = programme;
    ASSERT_TRUE(c.open(0));
    EXPECT_EQ(c.record().value("ISSTUDPROGR").toInt(), programme);
    EXPECT_EQ(c.record().value("IZVELE").toInt(), 0);
}

TEST_F(EditorRules, ACourseIsFiledUnderTheSemesterRowOfItsNumberBeforeItIsWritten)
{
    // The course gets only its semester number, 2. On save the rules look up the N_SEMESTRI row of
    // that programme with that number and store its key in ISSEMESTRIS.
    const int programme = addProgramme("Grāmatvedība", "41344", "GR");
    const int second = addSemester("2024/2025", 2, "Pavasaris", programme);
    RecordEditing c(CourseEditorSpec([programme] { return programme; }));
    ASSERT_TRUE(c.open(0));
    Record& r = c.record();
    r["GNOS"] = QStringLiteral("Statistika");
    r["KREDITPUNKTI"] = 2.0;
    r["ECTS_PUNKTI"] = 3.0;
    r["SEMESTRIS"] = 2;
    const auto res = c.save();
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    EXPECT_EQ(scalar("SELECT ISSEMESTRIS FROM N_STUDKURSS WHERE ISN = :I", {{"I", res.key}}).toInt(), second);
}

TEST_F(EditorRules, TheTeacherIsLoggedByFirstNameAndSurname)
{
    RecordEditing e(TeacherEditorSpec());
    ASSERT_TRUE(e.open(0));
    e.record()["VARDS"] = QStringLiteral("Anna");
    e.record()["UZVARDS"] = QStringLiteral("Liepa");
    const auto res = e.save();
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    // The query has no key because the database is fresh for the test and this save is the only
    // one that logs a new teacher.
    EXPECT_EQ(scalar("SELECT NUMURS FROM O_OPERACIJAS WHERE BAZE = 'N_PASNIEDZEJS' AND TAUSTINS = 'J'").toString(),
              QStringLiteral("Anna Liepa"));
}

} // namespace
