/*
 * Runs the lesson checks, the save of new and edited lessons, the delete and the editor's
 * drop-down lists against a test database, and reads the tables back to see what was kept. A save
 * passes the required fields, the teacher's blocked times and the clash questions before a row and
 * its log entry in O_OPERACIJAS are written. Each test therefore looks at the outcome and at the
 * row counts, since a save that stops on the way must leave neither. Edits go through a record
 * editor that has to be opened first, because the save compares with what the editor read. Changes
 * by another workstation are played with direct SQL or a second connection.
 */
#include "TimetableFixture.h"
#include "teaching/LessonTime.h"
#include "teaching/LessonLists.h"
#include "teaching/Lessons.h"

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
}

// Holds the keys of one programme, two courses, two teachers and two rooms, enough to change one
// part of a lesson at a time and so choose which clash arises.
class LessonsTest : public kv::test::TimetableTest {
protected:
    int itp = 0, db = 0, web = 0, ozols = 0, liepa = 0, r101 = 0, r202 = 0;
    void SetUp() override
    {
        // The base set-up comes first, because the add helpers below already write rows to its
        // database.
        TimetableTest::SetUp();
        itp = addProgramme("ITP");
        db = addCourse(itp, "Datu bāzes");
        web = addCourse(itp, "Tīmekļa tehnoloģijas");
        ozols = addTeacher("Jānis", "Ozols");
        liepa = addTeacher("Anna", "Liepa");
        r101 = addRoom("101");
        r202 = addRoom("202");
    }
    // Gives a lesson that passes every required-field check, so a test changes just the part it is
    // about. The topic is left unset, which is allowed. The date is a Tuesday, and the weekday
    // marks in the teacher test count on that.
    Lesson complete() const
    {
        Lesson l;
        l.programme = itp;
        l.courseYear = 1;
        l.group = "A";
        l.studyCourse = db;
        l.teacher = ozols;
        l.room = r101;
        l.date = d(2024, 2, 13);
        l.from = 8.30;
        l.to = 10.05;
        return l;
    }
    // The answers stand in for the user's Yes and No, and are used up in the order the questions
    // come. The questions that were put come back in the result and are also copied to asked when
    // a caller passes it.
    LessonSave saveNew(const Lesson& l, QList<bool> answers = {}, QStringList* asked = nullptr)
    {
        const LessonSave r = saveNewLesson(l, std::move(answers));
        if (asked)
            *asked = r.asked;
        return r;
    }
};

TEST_F(LessonsTest, RequiredFieldsRefusedInTheEditorsOrder)
{
    // Each case but the last spoils two fields, the expected one and the one checked after it.
    // With both programme and course year missing, for instance, the message must name the
    // programme, which proves the order and not just the check. A key of 1 counts as not chosen,
    // as do a blank group and a time of 0 to 0.
    struct Case {
        std::function<void(Lesson&)> spoil;
        const char* message;
        const char* field;
    } cases[] = {
        {[](Lesson& l) { l.from = l.to = 0; l.programme = 1; }, "Nav izvēlēts nodarbību laiks !!!", "shLaiks"},
        {[](Lesson& l) { l.programme = 1; l.courseYear = 0; }, "Nav izvēlēta studiju programma !!!", "ISSTUDPROGR"},
        {[](Lesson& l) { l.courseYear = 0; l.group.clear(); }, "Nav izvēlēts kurss !!!", "KURSS"},
        {[](Lesson& l) { l.group = "  "; l.studyCourse = 1; }, "Nav izvēlēta grupa !!!", "GRUPA"},
        {[](Lesson& l) { l.studyCourse = 1; l.teacher = 1; }, "Nav izvēlēts studiju kurss !!!", "ISSTUDKURSS"},
        {[](Lesson& l) { l.teacher = 1; l.room = 1; }, "Nav izvēlēts pasniedzējs !!!", "ISPASNIEDZEJS"},
        {[](Lesson& l) { l.room = 1; }, "Nav izvēlēta telpa !!!", "ISTELPA"},
    };
    for (const Case& c : cases) {
        Lesson l = complete();
        c.spoil(l);
        const LessonSave r = saveNew(l);
        EXPECT_EQ(r.outcome, LessonSave::Refused);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.field, QString::fromUtf8(c.field));
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_STUNDAS"), 0);
    // The counterpart to the cases: the unspoiled lesson gives no refusal, so each refusal above
    // came from its spoiled fields.
    EXPECT_FALSE(CheckRequiredFields(complete()).has_value());
}

TEST_F(LessonsTest, ANewLessonGetsItsOwnKeyAndALogRow)
{
    const int other = addLesson(complete()); // a row stored before, so the key is not simply 1
    Lesson l = complete();
    l.teacher = liepa;
    l.room = r202;
    l.group = "B";
    l.notes = "Līdzi klēpjdatoru";
    const LessonSave r = saveNew(l);
    ASSERT_EQ(r.outcome, LessonSave::Saved);
    EXPECT_GT(r.key, other);
    const auto stored = LoadLesson(tr(), r.key);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->group, "B");
    EXPECT_EQ(stored->notes, "Līdzi klēpjdatoru");
    // An unset topic reads back as key 1 although the column itself holds NULL, so code that uses
    // a loaded lesson has to treat 1 as no topic.
    EXPECT_EQ(stored->topic, 1);
    EXPECT_FALSE(scalar("SELECT ISTEMA FROM O_STUNDAS WHERE ISN = :I", {{"I", r.key}}).isValid()); // no topic: NULL
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_STUNDAS WHERE ISN = :I", {{"I", r.key}}).toInt(), 0);
    EXPECT_EQ(scalar("SELECT ISUSER_NEW FROM O_STUNDAS WHERE ISN = :I", {{"I", r.key}}).toInt(), 1);
    // The log row of a new lesson carries the key code J, the lesson's key and, as its number, the
    // lesson's date written as text.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = 'O_STUNDAS' AND TAUSTINS = 'J' AND ISN_BAZE = :I "
                    "AND NUMURS = '13.02.2024'",
                    {{"I", r.key}}),
              1);

    // a save the database refuses keeps neither the lesson nor its log row
    l.group = QString(31, 'G');
    // This lesson has the teacher, room and time of the one just saved, so clash questions arise
    // first. Three Yes answers cover all three kinds and let the save get as far as the database,
    // which refuses the group of 31 characters.
    const LessonSave refused = saveNew(l, {true, true, true});
    EXPECT_EQ(refused.outcome, LessonSave::Failed);
    // The two rows are the one stored by the helper and the first save. The log holds one row,
    // since the helper writes none and the failed save left none behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_STUNDAS"), 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = 'O_STUNDAS'"), 1);
}

TEST_F(LessonsTest, TeacherBlockedByDateOrWeekdayIsRefused)
{
    // A mark is a line of date or weekday number, then a time, each closed by a bar, and VISI
    // stands for every date or every time. Weekdays count from Monday as 1, so 2 blocks Tuesday
    // 13.02.2024 and 3 does not. When both kinds of mark apply, the date is the one reported.
    struct Case {
        const char* dates;
        const char* days;
        const char* message; // empty: allowed
    } cases[] = {
        {"13.02.2024|8.30|\n", "", "Pasniedzējs šajā laikā nelasa (aizņemts datums) !!!"},
        {"VISI|VISI|\n", "", "Pasniedzējs šajā laikā nelasa (aizņemts datums) !!!"},
        {"13.02.2024|10.15|\n", "", ""},                   // another lesson time that day
        {"", "2|VISI|\n", "Pasniedzējs šajā laikā nelasa (aizņemta nedēļas diena) !!!"}, // Tuesday
        {"", "3|VISI|\n", ""},
        {"13.02.2024|VISI|\n", "2|8.30|\n", "Pasniedzējs šajā laikā nelasa (aizņemts datums) !!!"}, // date first
    };
    for (const Case& c : cases) {
        // Both columns are written for each case, also when empty, so a mark from the case before
        // cannot decide this one.
        exec("UPDATE N_PASNIEDZEJS SET NELASA_DATUMS = :D, NELASA_DIENAS = :W WHERE ISN = :I",
             {{"D", QString::fromUtf8(c.dates)}, {"W", QString::fromUtf8(c.days)}, {"I", ozols}});
        const auto refusal = CheckTeacherAvailable(tr(), complete());
        // No refusal is turned into an empty text, so allowed and refused cases go through the
        // same comparison.
        EXPECT_EQ(refusal ? refusal->message : QString(), QString::fromUtf8(c.message)) << c.dates << c.days;
    }
    // The last mark here has no line break after it and must still be read.
    exec("UPDATE N_PASNIEDZEJS SET NELASA_DATUMS = 'VISI|VISI|' WHERE ISN = :I", {{"I", ozols}});
    // A blocked teacher is a refusal, not a question: three Yes answers do not get past it, and
    // the outcome is Refused rather than Declined.
    EXPECT_EQ(saveNew(complete(), {true, true, true}).outcome, LessonSave::Refused);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_STUNDAS"), 0);

    // the check reads in the transaction it is given: a mark made in this
    // unit and not yet committed refuses here, and not in the session
    exec("UPDATE N_PASNIEDZEJS SET NELASA_DATUMS = NULL, NELASA_DIENAS = NULL WHERE ISN = :I", {{"I", ozols}});
    {
        kv::db::UnitOfWork unit(sessionDb());
        kv::db::Query::execute(unit.transaction(), "UPDATE N_PASNIEDZEJS SET NELASA_DIENAS = '2|8.30|' WHERE ISN = :I",
                               {{"I", ozols}});
        // The session's transaction does not see the uncommitted mark, while the unit's own
        // transaction in the next check does. A save that checked in the session would miss
        // changes made in its own unit.
        EXPECT_FALSE(CheckTeacherAvailable(tr(), complete()).has_value());
        const auto refusal = CheckTeacherAvailable(unit.transaction(), complete());
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->message, "Pasniedzējs šajā laikā nelasa (aizņemta nedēļas diena) !!!");
    }
}

TEST_F(LessonsTest, EachClashIsAskedAndANoStoresNothing)
{
    // teacher Ozols in room 101 with ITP 1 A, 8.30 - 10.05
    addLesson(complete());
    const QString teacherQ = ClashQuestion(ClashKind::Teacher), roomQ = ClashQuestion(ClashKind::Room),
                  groupQ = ClashQuestion(ClashKind::Group);
    // The wording is pinned here once, with its line break and the blank after it, so the cases
    // below can compare whole questions.
    EXPECT_EQ(teacherQ, "Šim pasniedzējam šis laiks jau ir aizņemts.\n Vai tiešām vēlaties saglabāt ?");
    EXPECT_EQ(roomQ, "Šī telpa šajā laikā jau ir aizņemta.\n Vai tiešām vēlaties saglabāt ?");
    EXPECT_EQ(groupQ, "Šai studentu grupai jau ir piereģistrēta cita nodarbība šajā laikā.\n Vai tiešām vēlaties saglabāt ?");

    // Questions come in the order teacher, room, group, and the first No ends the asking: in the
    // first case all three clash, yet the group is not reached. Two lessons clash when each starts
    // before the other ends. 9.00 to 10.30 meets 8.30 to 10.05, because 9.00 is before 10.05 and
    // 8.30 before 10.30, but a start at 10.05 is not before 10.05.
    struct Case {
        std::function<void(Lesson&)> change;
        QList<bool> answers;
        QStringList asked;
        bool saved;
    } cases[] = {
        {[](Lesson&) {}, {true, false}, {teacherQ, roomQ}, false},                 // Yes to the teacher, No to the room
        {[&](Lesson& l) { l.teacher = liepa; l.group = "B"; }, {false}, {roomQ}, false},
        {[&](Lesson& l) { l.teacher = liepa; l.room = r202; }, {false}, {groupQ}, false},
        {[&](Lesson& l) { l.teacher = liepa; l.room = r202; l.group = "B"; }, {}, {}, true},
        // another slot that day, and an overlapping time that starts later
        {[&](Lesson& l) { l.from = 10.15; l.to = 11.50; }, {}, {}, true},
        {[&](Lesson& l) { l.room = r202; l.group = "C"; l.from = 9.00; l.to = 10.30; }, {false}, {teacherQ}, false},
        {[](Lesson& l) { l.date = l.date.addDays(1); }, {}, {}, true},
        // lessons that meet end to start do not clash, in either order
        {[](Lesson& l) { l.from = 10.05; l.to = 11.40; }, {}, {}, true},
        {[](Lesson& l) { l.from = 7.00; l.to = 8.30; }, {}, {}, true},
        // a group of the same name in another course year is another group
        {[&](Lesson& l) { l.teacher = liepa; l.room = r202; l.courseYear = 2; }, {}, {}, true},
        // and of another programme too
        {[&](Lesson& l) { l.teacher = liepa; l.room = r202; l.programme = addProgramme("ITX"); }, {}, {}, true},
        {[](Lesson&) {}, {true, true, true}, {teacherQ, roomQ, groupQ}, true},
    };
    for (const Case& c : cases) {
        Lesson l = complete();
        // The change runs only when its case is reached, so the case that adds a second programme
        // does so here and not while the table is built.
        c.change(l);
        QStringList asked;
        // Counted afresh for each case, so the expected number rests on this save alone: one more
        // row when saved, the same number when declined.
        const int before = count("SELECT COUNT(*) FROM O_STUNDAS");
        const LessonSave r = saveNew(l, c.answers, &asked);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(r.outcome, c.saved ? LessonSave::Saved : LessonSave::Declined);
        EXPECT_EQ(count("SELECT COUNT(*) FROM O_STUNDAS"), before + (c.saved ? 1 : 0));
        if (c.saved) { // keep each case to itself
            // The row is really removed, not marked deleted. Were the saved lesson of Liepa in
            // room 202 to stay, the later case with course year 2 would be asked about the teacher
            // and the room.
            exec("DELETE FROM O_STUNDAS WHERE ISN = :I", {{"I", r.key}});
        }
    }
}

TEST_F(LessonsTest, ADeletedLessonOrTheLessonItselfIsNoClash)
{
    const int own = addLesson(complete());
    Lesson deleted = complete();
    deleted.teacher = liepa;
    deleted.group = "B";
    // The deleted lesson shares room and time with the first one, and teacher and group with the
    // new lesson saved at the end, so both saves would raise a question if deleted rows counted.
    addLesson(deleted, 1);
    kv::ui::RecordEditing editor(LessonEditorSpec({}));
    ASSERT_TRUE(editor.open(own));
    Lesson l = *LoadLesson(tr(), own);
    // Only the notes change, so teacher, room, group and time all still match the lesson's own
    // stored row, which the clash search has to leave out by its key.
    l.notes = "jauna piezīme";
    LessonSave r = saveLesson(editor, l);
    EXPECT_EQ(r.outcome, LessonSave::Saved);
    EXPECT_TRUE(r.asked.isEmpty());
    l = complete();
    l.teacher = liepa;
    l.room = r202;
    l.group = "B";
    r = saveNew(l);
    EXPECT_EQ(r.outcome, LessonSave::Saved);
    EXPECT_TRUE(r.asked.isEmpty());
}

TEST_F(LessonsTest, AnEditWritesOnlyWhatChangedWhileTheRowIsAsRead)
{
    const int key = addLesson(complete());
    kv::ui::RecordEditing editor(LessonEditorSpec({}));
    ASSERT_TRUE(editor.open(key));
    // Read before the other workstation's update, so this copy and the editor's record both hold
    // room 101.
    const Lesson read = *LoadLesson(tr(), key);

    // meanwhile another workstation moves the lesson to another room
    exec("UPDATE O_STUNDAS SET ISTELPA = :R WHERE ISN = :I", {{"R", r202}, {"I", key}});
    Lesson mine = read;
    mine.studyCourse = web;
    // The room handed to the save equals the one the editor read, so it does not count as changed.
    // Only the study course is written, and room 202 from the other workstation survives.
    // Comparing with the row as it is now would have put 101 back.
    mine.room = editor.record().value("ISTELPA").toInt(); // what the editor shows
    EXPECT_EQ(saveLesson(editor, mine).outcome, LessonSave::Saved);
    Lesson now = *LoadLesson(tr(), key);
    EXPECT_EQ(now.studyCourse, web);
    EXPECT_EQ(now.room, r202); // the other change stays
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L' AND ISN_BAZE = :I", {{"I", key}}), 1);

    // a change of a column that the other side changed too is refused, and the editor shows theirs
    const int r303 = addRoom("303");
    ASSERT_TRUE(editor.open(key)); // read while the room was 202
    Lesson edit = now;
    edit.room = r303;
    exec("UPDATE O_STUNDAS SET ISTELPA = :R WHERE ISN = :I", {{"R", r101}, {"I", key}});
    // Here both sides changed the room: read as 202, wanted as 303, stored meanwhile as 101. The
    // Yes answers make sure that no clash question is what stops the save.
    const LessonSave r = saveLesson(editor, edit, {true, true, true});
    EXPECT_EQ(r.outcome, LessonSave::Changed);
    EXPECT_FALSE(r.message.isEmpty());
    EXPECT_EQ(LoadLesson(tr(), key)->room, r101);
    // After the conflict the editor's record has been read again, so it holds 101 and a later save
    // compares with the stored value.
    EXPECT_EQ(editor.record().value("ISTELPA").toInt(), r101);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L' AND ISN_BAZE = :I", {{"I", key}}), 1);

    // a lesson another workstation deleted meanwhile is not changed
    ASSERT_TRUE(editor.open(key));
    exec("UPDATE O_STUNDAS SET DZESTS = 1 WHERE ISN = :I", {{"I", key}});
    // Loading still returns a lesson that is marked deleted, so having been loaded does not show
    // that it may be edited. The save itself has to refuse it.
    Lesson late = *LoadLesson(tr(), key);
    late.notes = "vēlu";
    const LessonSave gone = saveLesson(editor, late);
    EXPECT_EQ(gone.outcome, LessonSave::Refused);
    EXPECT_EQ(gone.message, "Šo nodarbību pa to laiku ir dzēsis cits lietotājs; izmaiņas nav saglabātas !!!");
    EXPECT_TRUE(scalar("SELECT PIEZIMES FROM O_STUNDAS WHERE ISN = :I", {{"I", key}}).toString().isEmpty());
}

TEST_F(LessonsTest, DeleteMarksTheRowThenLogsItOnce)
{
    const int key = addLesson(complete());
    // The result tells whether this call marked the row. The log row is written only then, which
    // is why the repeated delete and the unknown key below leave the count at one.
    EXPECT_TRUE(committed([&](kv::db::Transaction& t) { return DeleteLesson(t, key); }));
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_STUNDAS WHERE ISN = :I", {{"I", key}}).toInt(), 1);
    const auto log = kv::db::Query::select(tr(), "SELECT TAUSTINS, NUMURS, DATUMS FROM O_OPERACIJAS WHERE ISN_BAZE = :I "
                                                 "AND BAZE = 'O_STUNDAS'", {{"I", key}});
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log.value(0, "TAUSTINS").toString(), "D");
    EXPECT_EQ(log.value(0, "NUMURS").toString(), "13.02.2024");
    // The log's date is the day of the lesson, not the day of the delete.
    EXPECT_EQ(log.value(0, "DATUMS").toDateTime().date(), d(2024, 2, 13));
    // a second delete (another workstation was first) writes nothing
    EXPECT_FALSE(committed([&](kv::db::Transaction& t) { return DeleteLesson(t, key); }));
    EXPECT_FALSE(committed([&](kv::db::Transaction& t) { return DeleteLesson(t, 99999); }));
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = 'O_STUNDAS'"), 1);
}

TEST_F(LessonsTest, ARowAnotherWorkstationIsWritingIsToldSoAndNothingIsKept)
{
    const int key = addLesson(complete());
    kv::ui::RecordEditing editor(LessonEditorSpec({}));
    ASSERT_TRUE(editor.open(key));
    Lesson mine = *LoadLesson(tr(), key);
    mine.room = r202;

    // A second connection to the same database file is needed, as a row lock held by another
    // workstation cannot be shown within one session.
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    {
        kv::db::UnitOfWork theirs(other);
        // Their update touches the notes and ours the room. It still conflicts, because the
        // database locks the whole row and not the column.
        kv::db::Query::execute(theirs.transaction(), "UPDATE O_STUNDAS SET PIEZIMES = 'cits' WHERE ISN = :I", {{"I", key}});
        // the save fails as another workstation writing, and its unit keeps nothing
        const LessonSave r = saveLesson(editor, mine);
        EXPECT_EQ(r.outcome, LessonSave::Failed);
        EXPECT_EQ(r.failure.kind, kv::ui::WriteFailure::Kind::LockConflict);
        // A locked row makes the delete throw instead of returning false, so a caller can tell it
        // from a lesson that was already deleted.
        EXPECT_THROW(committed([&](kv::db::Transaction& t) { return DeleteLesson(t, key); }), kv::db::DbError);
        EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = 'O_STUNDAS'"), 0);
        // the other workstation gives up its change
    }
    // The same editor saves without being opened again: the failed attempt left its record usable,
    // and the other side's change was not committed, so the row is still as read.
    EXPECT_EQ(saveLesson(editor, mine).outcome, LessonSave::Saved);
    EXPECT_EQ(LoadLesson(tr(), key)->room, r202);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE = 'O_STUNDAS'"), 1);
    other.close();
}

TEST_F(LessonsTest, TheEditorsListsLeaveOutThePlaceholdersAndSortInLatvian)
{
    using kv::teaching::LessonChoice;
    // The one course with a code. It is listed as code and name, while courses without a code show
    // the name alone.
    const int kods = addCourse(itp, "Algoritmi", "ALG1");
    addTopic(db, "Ievads");
    const int sql = addTopic(db, "SQL");
    addTopic(web, "HTML");
    const int cers = addTeacher("Ilze", "Cers");
    const int cakste = addTeacher("Jānis", "Čakste");
    // Course years and groups are gathered from the student rows. The third student, with year 0
    // and an empty group, must add nothing to either list.
    addStudent(itp, 2, "Č", "A", "A", QVariant());
    addStudent(itp, 1, "C", "B", "B", QVariant());
    addStudent(itp, 0, "", "C", "C", QVariant());

    EXPECT_EQ(LessonCourseYears(tr()), (QStringList{"1", "2"}));
    EXPECT_EQ(LessonGroups(tr()), (QStringList{"C", "Č"}));
    EXPECT_EQ(LessonProgrammes(tr()), (QList<LessonChoice>{{itp, "ITP ITP programma"}}));
    EXPECT_EQ(LessonStudyCourses(tr()), (QList<LessonChoice>{{kods, "ALG1 Algoritmi"}, {db, "Datu bāzes"},
                                                             {web, "Tīmekļa tehnoloģijas"}}));
    // Only topics of the given course are listed, so HTML, which belongs to the other course, is
    // missing from the two.
    const QList<LessonChoice> topics = LessonTopics(tr(), db);
    ASSERT_EQ(topics.size(), 2);
    EXPECT_EQ(topics.last(), (LessonChoice{sql, "SQL"}));
    const QList<LessonChoice> teachers = LessonTeachers(tr());
    QList<int> order;
    for (const LessonChoice& t : teachers)
        order << t.key;
    // In Latvian Č is a letter of its own after C, so Cers comes before Čakste. Ignoring the
    // accent would put Čakste first, and sorting by character code would put it after Ozols.
    EXPECT_EQ(order, (QList<int>{cers, cakste, liepa, ozols}));
    EXPECT_EQ(teachers.first().text, "Cers Ilze");
    EXPECT_EQ(LessonRooms(tr()), (QList<LessonChoice>{{r101, "101 Telpa 101"}, {r202, "202 Telpa 202"}}));
}
