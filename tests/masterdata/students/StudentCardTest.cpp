/*
 * Tests the rules behind the student card without opening its window. A record is opened by key,
 * where 0 starts a new student, a positive key edits and a negative one copies; it is then changed
 * in memory and saved, and the stored row and the log are compared with what was expected. Nothing
 * reaches the table before the save. The remaining tests call the functions that fill the card's
 * choice lists and turn control states into stored values, the latter without a database.
 */
#include "masterdata/students/StudentFixture.h"

#include "core/Passwords.h"
#include "core/Session.h"
#include "masterdata/students/StudentCard.h"
#include "masterdata/StudentTables.h"
#include "platform/clock/Clock.h"

#include <QRegularExpression>

using namespace kv::masterdata;
using kv::ui::EditMode;
using kv::core::Record;
using kv::ui::RecordEditing;

namespace {

// Fixture holding one editing session, which a test may reopen as often as it needs.
class StudentCardTest : public kv::test::StudentDbTest {
protected:
    // Shared between the editor's spec and StudentOpened(), so both work on the same object. It
    // must stay declared above `editing`, whose initializer already uses it.
    std::shared_ptr<StudentSaveState> state = std::make_shared<StudentSaveState>();
    RecordEditing editing{StudentEditorSpec(state)};

    // Opens the record and then completes the save state from it. When the key is not found it
    // returns false before StudentOpened() runs, so the state is never filled from a failed
    // opening.
    bool open(int key)
    {
        if (!editing.open(key))
            return false;
        StudentOpened(editing, *state);
        return true;
    }
    // Fills in just what the save checks ask for, so that a test can break one rule at a time. It
    // writes into the current record and therefore needs a successful open() first.
    void fillValid()
    {
        Record& r = editing.record();
        r["VARDS"] = QStringLiteral("Jānis");
        r["UZVARDS"] = QStringLiteral("Bērziņš");
        r["ISSTUDPROGR"] = programme;
        r["KURSS"] = 1;
        r["GRUPA"] = QStringLiteral("IT1");
        r["ISRAJONS"] = district;
    }
};

TEST_F(StudentCardTest, NewCardStartsWithPlaceholdersAndPreviousEducationDefaults)
{
    // The clock is fixed before opening because the defaults are taken at that moment: the year
    // 2024 and the entry time below both come from it.
    kv::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    ASSERT_TRUE(open(0));
    const Record& r = editing.record();
    EXPECT_EQ(editing.mode(), EditMode::New);
    // District and programme start on key 1, the placeholder row. The save accepts it for the
    // district but refuses it for the programme.
    EXPECT_EQ(r.value("ISRAJONS").toInt(), 1);
    EXPECT_EQ(r.value("ISSTUDPROGR").toInt(), 1);
    EXPECT_EQ(r.value("IEPR_IZGLIT").toInt(), 0);
    EXPECT_EQ(r.value("IEPR_GADS").toInt(), 2024);
    EXPECT_EQ(r.value("IEPR_VALSTS").toString(), QStringLiteral("Latvija"));
    EXPECT_EQ(r.value("ATBRIVOTS_MAKSA").toInt(), 0);
    EXPECT_EQ(r.value("ISUSER_NEW").toInt(), 1);
    EXPECT_EQ(r.value("IEVDAT_NEW").toDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 30)));
    EXPECT_FALSE(r.value("PERS_KODS").isValid());
    // nothing is stored until the save
    EXPECT_EQ(count("N_STUDENTS", "ISN<>1"), 0);
}

// Checks the order of the rules by breaking two at once: with both names missing, only the first
// name is reported and only its field gets the focus.
TEST_F(StudentCardTest, ChecksRunInOrderAndStopAtTheFirstFailure)
{
    struct Case {
        const char* name;
        std::function<void(Record&)> change;
        QString message;
        QString focus;
    };
    // Note the different limits: programme 1 is refused as a placeholder, whereas district 1
    // passes and only 0 or an empty district fails. A course of 0 counts as missing.
    const QList<Case> cases = {
        {"no first name, no surname", [](Record& r) { r["VARDS"] = QVariant(); r["UZVARDS"] = QString(); },
         "Nav ievadīts vārds !!!", "VARDS"},
        {"no surname, placeholder programme", [](Record& r) { r["UZVARDS"] = QVariant(); r["ISSTUDPROGR"] = 1; },
         "Nav ievadīts uzvārds !!!", "UZVARDS"},
        {"placeholder programme", [](Record& r) { r["ISSTUDPROGR"] = 1; }, "Nav ievadīta studiju programma !!!",
         "ISSTUDPROGR"},
        {"no programme", [](Record& r) { r["ISSTUDPROGR"] = QVariant(); }, "Nav ievadīta studiju programma !!!",
         "ISSTUDPROGR"},
        {"course 0 and no group", [](Record& r) { r["KURSS"] = 0; r["GRUPA"] = QVariant(); },
         "Nav ievadīts kurss !!!", "KURSS"},
        {"no course", [](Record& r) { r["KURSS"] = QVariant(); }, "Nav ievadīts kurss !!!", "KURSS"},
        {"no group", [](Record& r) { r["GRUPA"] = QString(); }, "Nav ievadīta grupa !!!", "GRUPA"},
        {"district 0", [](Record& r) { r["ISRAJONS"] = 0; }, "Lūdzu aizpildat novadu !!!", "ISRAJONS"},
        {"no district", [](Record& r) { r["ISRAJONS"] = QVariant(); }, "Lūdzu aizpildat novadu !!!", "ISRAJONS"},
        {"placeholder district passes", [](Record& r) { r["ISRAJONS"] = 1; }, QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh new record, so a change made by one case cannot reach the
        // next.
        ASSERT_TRUE(open(0));
        fillValid();
        c.change(editing.record());
        const auto res = editing.save();
        EXPECT_EQ(res.message, c.message);
        EXPECT_EQ(res.focusField, c.focus);
        EXPECT_EQ(res.ok, c.message.isEmpty());
        EXPECT_EQ(count("N_STUDENTS", "ISN<>1"), c.message.isEmpty() ? 1 : 0);
        // The passing case does store a student. Clearing the table, except for the placeholder
        // row 1, keeps the row counts of the cases independent of their order.
        exec("DELETE FROM N_STUDENTS WHERE ISN<>1");
        commit();
    }
}

TEST_F(StudentCardTest, NewStudentIsStoredAndLoggedWithItsOwnKey)
{
    ASSERT_TRUE(open(0));
    fillValid();
    editing.record()["PERS_KODS"] = QStringLiteral("010101-12345");
    const auto res = editing.save();
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    // Key 1 belongs to the placeholder row, so a real student must get a higher one.
    EXPECT_GT(res.key, 1);
    EXPECT_EQ(scalar("SELECT PERS_KODS FROM N_STUDENTS WHERE ISN=:K", {{"K", res.key}}).toString(), "010101-12345");
    EXPECT_EQ(scalar("SELECT IEPR_VALSTS FROM N_STUDENTS WHERE ISN=:K", {{"K", res.key}}).toString(), "Latvija");
    // the log keeps the first ten characters of "first name surname"
    EXPECT_EQ(logRows("N_STUDENTS"), QStringList{QStringLiteral("J|Jānis Bērz|%1|").arg(res.key)});
}

// Changes the group only. The diploma number, which the test never touches, must survive the save,
// and the log must show L for a change where a new student gets J.
TEST_F(StudentCardTest, EditingKeepsOtherColumnsAndLogsAChange)
{
    const int id = addStudent("Anna", "Kalniņa", {{"PERS_KODS", "111111-22222"}, {"DIPL_NR", "D-7"}});
    commit();
    ASSERT_TRUE(open(id));
    EXPECT_EQ(editing.mode(), EditMode::Edit);
    editing.record()["GRUPA"] = QStringLiteral("B2");
    ASSERT_TRUE(editing.save().ok);
    EXPECT_EQ(scalar("SELECT GRUPA FROM N_STUDENTS WHERE ISN=:K", {{"K", id}}).toString(), "B2");
    EXPECT_EQ(scalar("SELECT DIPL_NR FROM N_STUDENTS WHERE ISN=:K", {{"K", id}}).toString(), "D-7");
    EXPECT_EQ(scalar("SELECT ISUSER_EDIT FROM N_STUDENTS WHERE ISN=:K", {{"K", id}}).toInt(), 1);
    EXPECT_EQ(logRows("N_STUDENTS"), QStringList{QStringLiteral("L|Anna Kalni|%1|").arg(id)});
}

// The source is given both data that may be copied and data that may not, so the test can tell the
// two apart in the opened record and again in the stored row.
TEST_F(StudentCardTest, CopyIsCreatedOnlyOnSaveWithoutPersonalData)
{
    const QByteArray photo = pictureBytes("JPEG");
    const int source = addStudent("Pēteris", "Ozols",
                                  {{"PERS_KODS", "010190-11111"}, {"WWW_PASWORD", kv::core::HashPassword("123456", {})},
                                   {"FOTO_SCAN", photo}, {"PASE_SCAN", photo}, {"AKADIZZ_SCAN", photo},
                                   {"E_MAIL", "p@example.lv"}, {"DZIM_DAT", QDate(1990, 1, 1)},
                                   {"KONTAKTPERSONA", "Māte"}, {"SODPROC", 0.5}});
    commit();
    // The negative key asks for a copy of that student.
    ASSERT_TRUE(open(-source));
    EXPECT_EQ(editing.mode(), EditMode::Copy);
    EXPECT_EQ(count("N_STUDENTS", "ISN<>1"), 1) << "opening a copy stores nothing";
    const Record& r = editing.record();
    // Compares against the program's own list of excluded columns, so a column added to that list
    // is checked here as well.
    for (const QString& c : StudentColumnsNotCopied())
        EXPECT_FALSE(r.value(c).isValid()) << c.toStdString();
    EXPECT_EQ(r.value("E_MAIL").toString(), "p@example.lv");
    // The source has a web password; the save state must not hold it, or the copy could carry it
    // along.
    EXPECT_TRUE(state->savedWebPassword.isEmpty());

    const auto res = editing.save();
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    ASSERT_NE(res.key, source);
    // Reads one column of the new row. The name is put into the SQL text because a column cannot
    // be a bound parameter, so only fixed names are passed.
    const auto row = [&](const char* col) {
        return scalar(QStringLiteral("SELECT %1 FROM N_STUDENTS WHERE ISN=:K").arg(col), {{"K", res.key}});
    };
    EXPECT_FALSE(row("PERS_KODS").isValid());
    EXPECT_FALSE(row("WWW_PASWORD").isValid());
    EXPECT_FALSE(row("FOTO_SCAN").isValid());
    EXPECT_FALSE(row("PASE_SCAN").isValid());
    EXPECT_FALSE(row("AKADIZZ_SCAN").isValid());
    EXPECT_EQ(row("DZIM_DAT").toDate(), QDate(1990, 1, 1));
    EXPECT_EQ(row("KONTAKTPERSONA").toString(), "Māte");
    EXPECT_DOUBLE_EQ(row("SODPROC").toDouble(), 0.5);
    // the source is untouched, the copy is a new row
    EXPECT_EQ(scalar("SELECT PERS_KODS FROM N_STUDENTS WHERE ISN=:K", {{"K", source}}).toString(), "010190-11111");
    EXPECT_EQ(logRows("N_STUDENTS"), QStringList{QStringLiteral("J|Pēteris Oz|%1|").arg(res.key)});
}

TEST_F(StudentCardTest, OpeningAMissingStudentFails)
{
    // A missing key fails for editing and for copying alike.
    EXPECT_FALSE(open(4242));
    EXPECT_FALSE(open(-4242));
}

// Six semesters are stored and four are expected: two of the programme itself and two common ones.
// Another programme's semester and one of another year are left out.
TEST_F(StudentCardTest, SemestersOfAProgrammeAndStudyYear)
{
    const int other = addProgramme("Cita", "C");
    const int a2 = addSemester(programme, "2023/2024", 2, "Pavasaris");
    // Stored after semester 2 but expected before it, so the order comes from the semester number.
    // The long name tests the cut to 50 characters: "1-2023/2024-" takes 12, which leaves 38 of
    // the 60.
    const int a1 = addSemester(programme, "2023/2024", 1, QString(60, u'x'));
    const int common = addSemester(0, "2023/2024", 3, "Vasara");
    // Writes 0 into the programme column explicitly: a semester stored that way must be offered as
    // a common one too.
    exec("UPDATE N_SEMESTRI SET ISSTUDPROGR=0 WHERE ISN=:K", {{"K", addSemester(0, "2023/2024", 4, "Nulle")}});
    addSemester(other, "2023/2024", 1, "Citas programmas");
    addSemester(programme, "2022/2023", 1, "Cits gads");
    const QList<SemesterChoice> list = SemesterChoices(programme, "2023/2024");
    ASSERT_EQ(list.size(), 4);
    EXPECT_EQ(list[0].isn, a1);
    EXPECT_EQ(list[0].text, QStringLiteral("1-2023/2024-") + QString(38, u'x'));
    EXPECT_EQ(list[0].text.size(), 50);
    EXPECT_EQ(list[1].isn, a2);
    EXPECT_EQ(list[1].text, "2-2023/2024-Pavasaris");
    EXPECT_EQ(list[2].isn, common);
    EXPECT_EQ(list[3].text, "4-2023/2024-Nulle");
    EXPECT_TRUE(SemesterChoices(programme, "1999/2000").isEmpty());
}

TEST_F(StudentCardTest, KnownValuesAreDistinctInLatvianOrder)
{
    // Six cities with one repeated and one blank leave four. Ordering by character code would put
    // Ādaži after Valmiera, so its first place shows that the Latvian order is used.
    for (const char* city : {"Valmiera", "Cēsis", "Ādaži", "Cēsis", "Bauska", ""})
        addStudent("A", "B", {{"PILSETA", QString::fromUtf8(city)}});
    EXPECT_EQ(KnownValues("PILSETA"), (QStringList{"Ādaži", "Bauska", "Cēsis", "Valmiera"}));
    // First names are stored, yet the list is empty: the column itself is refused, as is the name
    // in the next check.
    EXPECT_TRUE(KnownValues("VARDS").isEmpty()) << "only the card's suggestion columns";
    EXPECT_TRUE(KnownValues("X; DROP TABLE N_STUDENTS").isEmpty());
}

} // namespace

namespace {

// The level lists and flag boxes store a new value only when the user changed
// them: an untouched control keeps what was stored, even what it cannot show.
TEST(StudentCardControls, LevelsAndFlagsChangeOnlyWhatTheUserChanged)
{
    // Each row gives the stored level, the list position shown for it, the position chosen and the
    // value to write. Positions run from 0 to 9 and a stored value outside is shown at the nearer
    // end. For 12, leaving the list at 9 keeps 12, while choosing 2 writes 2.
    struct Level {
        QVariant stored;
        int shown;
        int chosen;
        QVariant written;
    } levels[] = {
        {QVariant(), 0, 0, 0},          // nothing stored: the shown first level is written
        {3, 3, 3, 3},
        {3, 3, 5, 5},
        {12, 9, 9, 12},                 // out of the list: shown as the last, kept when untouched
        {12, 9, 2, 2},
        {-4, 0, 0, -4},
        {4, 4, -1, 0},                  // nothing chosen stores the first level
    };
    for (const Level& l : levels) {
        EXPECT_EQ(EducationLevelShown(l.stored), l.shown) << l.stored.toString().toStdString();
        const QVariant w = EducationLevelToStore(l.stored, l.chosen);
        EXPECT_EQ(w.toInt(), l.written.toInt()) << l.stored.toString().toStdString() << " " << l.chosen;
    }

    // Each row gives the stored value and its kind, whether the box starts ticked, how the user
    // leaves it and what is then written. If the tick ends as it started, the stored value is kept
    // as it is, even 2 or "T", which both show as off.
    struct Flag {
        QVariant stored;
        FlagKind kind;
        bool on;
        bool ticked;
        QVariant written; // invalid: NULL kept
    } flags[] = {
        {QStringLiteral("1"), FlagKind::Text, true, true, QStringLiteral("1")},
        {QStringLiteral("1"), FlagKind::Text, true, false, QStringLiteral("0")},
        {QStringLiteral("0"), FlagKind::Text, false, true, QStringLiteral("1")},
        {QStringLiteral("T"), FlagKind::Text, false, false, QStringLiteral("T")}, // an odd value stays when untouched
        {QVariant(), FlagKind::Text, false, false, QVariant()},
        {QVariant(), FlagKind::Number, false, true, 1},
        {1, FlagKind::Number, true, false, 0},
        {2, FlagKind::Number, false, false, 2},
        {1, FlagKind::Text, true, true, 1},
    };
    for (const Flag& f : flags) {
        const std::string name = f.stored.toString().toStdString() + (f.kind == FlagKind::Text ? " text" : " number");
        EXPECT_EQ(FlagIsOn(f.stored, f.kind), f.on) << name;
        const QVariant w = FlagToStore(f.stored, f.kind, f.ticked);
        // Validity is compared separately because NULL and an empty text both turn into an empty
        // string in the next check.
        EXPECT_EQ(w.isValid(), f.written.isValid()) << name;
        EXPECT_EQ(w.toString(), f.written.toString()) << name;
        // The type is checked only where the value changed: a new value takes the type of its
        // kind, while a kept one retains its own, as with the number 1 in a text flag.
        if (f.written.isValid() && f.stored != w) {
            EXPECT_EQ(w.typeId(), f.kind == FlagKind::Text ? QMetaType::QString : QMetaType::Int) << name;
        }
    }
}

} // namespace
