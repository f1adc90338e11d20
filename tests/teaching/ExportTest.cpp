/*
 * Checks how a week of lessons is turned into a CSV timetable and how the choice of columns is
 * remembered. SetUp stores two lessons, builds the week's grid and reads the extra details by
 * lesson key. TimetableCsvLines combines grid, options and details into lines, and
 * WriteTimetableCsv encodes them into a file. The options test uses a settings fixture in place of
 * the timetable one.
 */
#include "TimetableFixture.h"
#include "platform/settings/WindowSettings.h"
#include "teaching/TimetableExport.h"
#include "teaching/WeekGrid.h"

#include <QFile>

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
// The week runs from Monday to Sunday, but the expected lines cover only Monday to Friday, as no
// lesson lies on the weekend.
const Week kWeek{d(2024, 2, 12), d(2024, 2, 18)};
}

class ExportTest : public kv::test::TimetableTest {
protected:
    WeekGrid grid;
    QHash<int, ExportLesson> details;
    void SetUp() override
    {
        TimetableTest::SetUp();
        const int itp = addProgramme("ITP");
        Lesson a;
        a.programme = itp;
        a.courseYear = 1;
        a.group = "A";
        a.studyCourse = addCourse(itp, "Datu bāzes", "DB1");
        a.topic = addTopic(a.studyCourse, "Ievads; SQL");
        a.teacher = addTeacher("Jānis", "Ozols");
        a.room = addRoom("101");
        a.date = d(2024, 2, 12);
        a.from = 8.30;
        a.to = 10.05;
        a.notes = "Ņem līdzi \"grāmatu\"";
        addLesson(a);
        Lesson b = a; // no topic, no notes
        b.studyCourse = addCourse(itp, "Tīmekļa tehnoloģijas", "WEB");
        b.topic = 1;
        b.notes.clear();
        b.date = d(2024, 2, 13);
        b.from = 10.15;
        b.to = 11.50;
        addLesson(b);
        // The grid is a picture of the data at this moment. A test that adds a lesson afterwards
        // has to build its own grid and read the details again.
        grid = BuildWeekGrid(GridView::Groups, kWeek, ReadTimetableSettings(tr()), ReadWeekLessons(tr(), GridView::Groups, kWeek));
        QList<int> keys;
        for (const WeekLesson& l : grid.lessons)
            keys << l.isn;
        details = ReadExportLessons(tr(), keys);
    }
};

// A lesson's details follow its time line, each on a line with an empty first field. A detail that
// is empty gets no line: WEB has neither topic nor notes, so its programme is followed directly by
// the teacher. Text that holds a semicolon or a quote is put in quotes, with inner quotes doubled.
// Without the course, five bare lines remain: one from below the first heading and four between
// the five days.
TEST_F(ExportTest, LinesForEachOptionSet)
{
    const QStringList plainDays = {";", "Trešdiena-14.02.2024;;", "8.30 - 10.05;;", "10.15 - 11.50;;", "12.30 - 14.05;;",
                                   ";", "Ceturtdiena-15.02.2024;;", "8.30 - 10.05;;", "10.15 - 11.50;;", "12.30 - 14.05;;",
                                   ";", "Piektdiena-16.02.2024;;", "8.30 - 10.05;;", "10.15 - 11.50;;", "12.30 - 14.05;;"};
    struct Case {
        ExportOptions options;
        QStringList firstLines; // Monday and Tuesday
        bool restPlain;
    } cases[] = {
        {{},
         {"Pirmdiena-12.02.2024;ITP 1 -A ;", ";", "8.30 - 10.05;Datu bāzes;", "10.15 - 11.50;;", "12.30 - 14.05;;", ";",
          "Otrdiena-13.02.2024;;", "8.30 - 10.05;;", "10.15 - 11.50;Tīmekļa tehnoloģijas;", "12.30 - 14.05;;"},
         true},
        {{ExportOptions::CourseCode, true, true, true, true},
         {"Pirmdiena-12.02.2024;ITP 1 -A ;", ";", "8.30 - 10.05;DB1;", ";ITP;", ";\"Ievads; SQL\";",
          ";\"Ņem līdzi \"\"grāmatu\"\"\";", ";Jānis Ozols;", "10.15 - 11.50;;", "12.30 - 14.05;;", ";",
          "Otrdiena-13.02.2024;;", "8.30 - 10.05;;", "10.15 - 11.50;WEB;", ";ITP;", ";Jānis Ozols;", "12.30 - 14.05;;"},
         true},
        // without the course the main lines go, and with them the headings
        {{ExportOptions::NoCourse, false, false, false, false}, {";", ";", ";", ";", ";"}, false},
        {{ExportOptions::NoCourse, false, true, false, false}, {";", ";\"Ievads; SQL\";", ";", ";", ";", ";"}, false},
    };
    for (const Case& c : cases) {
        const QStringList lines = TimetableCsvLines(grid, c.options, details);
        QStringList expected = c.firstLines;
        if (c.restPlain)
            expected += plainDays;
        EXPECT_EQ(lines, expected) << c.options.courses;
    }
}

TEST_F(ExportTest, TwoLessonsInACellExportBoth)
{
    Lesson c = *LoadLesson(tr(), grid.lessons[0].isn);
    // The loaded lesson still has the key of the stored one. With 0 it is added as a second lesson
    // at the same time for the same group, so both fall into one cell.
    c.isn = 0;
    c.group = "A";
    c.room = addRoom("202");
    c.notes.clear();
    addLesson(c);
    const WeekGrid g = BuildWeekGrid(GridView::Groups, kWeek, ReadTimetableSettings(tr()),
                                     ReadWeekLessons(tr(), GridView::Groups, kWeek));
    QList<int> keys;
    for (const WeekLesson& l : g.lessons)
        keys << l.isn;
    const QStringList lines = TimetableCsvLines(g, {ExportOptions::CourseName, false, false, true, false},
                                                ReadExportLessons(tr(), keys));
    // Values of one cell are joined with a slash in the order of the lessons. The second lesson
    // has no notes, yet its slash stays, so each part can still be matched to its course.
    EXPECT_EQ(lines.mid(2, 2), QStringList({"8.30 - 10.05;Datu bāzes/Datu bāzes;", ";\"Ņem līdzi \"\"grāmatu\"\"/\";"}));
}

TEST_F(ExportTest, FileIsCodePage1257WithCrLf)
{
    const QString path = tempPath(TimetableCsvName);
    // Removes a file left by an earlier run, so that the bytes read below come from this call.
    QFile::remove(path);
    const auto error = WriteTimetableCsv(path, TimetableCsvLines(grid, {}, details));
    ASSERT_FALSE(error) << error->toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("Pirmdiena-12.02.2024;ITP 1 -A ;\r\n;\r\n8.30 - 10.05;Datu b\xe2zes;\r\n"));
    // 25 lines: five days with a heading or separator, three times and one more line each. Equal
    // counts of CR LF and of LF alone show that no line ends with a bare LF.
    EXPECT_EQ(bytes.count("\r\n"), 25);
    EXPECT_EQ(bytes.count('\n'), 25);
    // The literal is split because a hex escape takes in every hex digit that follows it: "\xefa"
    // would be read as one number and not as ļ followed by a.
    EXPECT_TRUE(bytes.contains("T\xee" "mek\xef" "a tehnolo\xec" "ijas"));
}

class ExportOptionsTest : public kv::test::SettingsTest {};

TEST_F(ExportOptionsTest, KeptInTheLekcijuPlansGroup)
{
    using kv::settings::WindowSettings;
    EXPECT_EQ(LoadExportOptions(WindowSettings()), ExportOptions{});
    const ExportOptions o{ExportOptions::CourseCode, true, false, true, true};
    // Saved through one settings object and loaded through another, so the values must really have
    // reached the store.
    ASSERT_TRUE(WindowSettings().save(ExportOptionsValues(o)));
    EXPECT_EQ(LoadExportOptions(WindowSettings()), o);
    auto s = kv::settings::kolvara();
    EXPECT_EQ(s->value("LekcijuPlans/StudijuKursi").toInt(), 1);
    EXPECT_EQ(s->value("LekcijuPlans/Piezimes").toInt(), 1);
    EXPECT_EQ(s->value("LekcijuPlans/LekcijuTemas").toInt(), 0);
    // a value missing or out of range keeps its default
    s->remove("LekcijuPlans/Pasniedzejs");
    s->setValue("LekcijuPlans/StudijuKursi", 7);
    // Writes the two changes out before a new settings object reads them.
    s->sync();
    const ExportOptions back = LoadExportOptions(WindowSettings());
    EXPECT_FALSE(back.teacher);
    // The stored 7 falls back to the default and not to the course code saved earlier. The
    // programme flag keeps its saved value, so one bad entry does not reset the others.
    EXPECT_EQ(back.courses, ExportOptions::CourseName);
    EXPECT_TRUE(back.programme);
}
