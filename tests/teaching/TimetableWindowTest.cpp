/*
 * Drives the timetable window as a user would: choosing a semester, selecting cells, and adding,
 * editing, deleting and exporting lessons. Lessons are written to the database before the window
 * is shown, since it reads them when it opens; afterwards both the visible table and the stored
 * rows are checked. Dialogs opened by an action block it, so their handler is set up with
 * whenModal and the replies to questions are queued in prompts.answers before the action is
 * called. The clock is fixed for every test here, because the window picks its semester and week
 * by today's date.
 */
#include "TimetableFixture.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "support/RefusedWrites.h"
#include "support/Workstation.h"
#include "teaching/TLekcijuIzmainasE_mail.h"
#include "teaching/TLekcijuPlans.h"
#include "teaching/TO_StundasEdit.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QCoreApplication>
#include "core/ui/DateField.h"
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace kv::teaching;

namespace {
QDate d(int y, int m, int day) { return QDate(y, m, day); }
}

// The window on a semester list of two semesters, opened on 14 February 2024.
class TimetableWindowTest : public kv::test::TimetableTest {
protected:
    // A lesson on Tuesday 13 February 2024 that fills the first slot exactly. Tests store it as it
    // is or copy it and change one value.
    Lesson base;
    void SetUp() override
    {
        TimetableTest::SetUp();
        // The date lies in the second semester set below. That semester starts on Wednesday 7
        // February, so its first week runs to Sunday the 11th and the 14th falls in week 2, from
        // the 12th to the 18th.
        kv::clock::setFixed(QDateTime(d(2024, 2, 14), QTime(10, 0)));
        // One semester per line as year, number, first day and last day, parted by bars, each line
        // ended by character 10. This is an update, so the settings row from the base SetUp must
        // exist already.
        exec("UPDATE N_ISI SET SEMESTRI = '2023/2024|1|04.09.2023|28.01.2024' || ASCII_CHAR(10) || "
             "'2023/2024|2|07.02.2024|06.03.2024' || ASCII_CHAR(10)");
        const int itp = addProgramme("ITP");
        base.programme = itp;
        base.courseYear = 1;
        base.group = "A";
        base.studyCourse = addCourse(itp, "Datu bāzes");
        base.teacher = addTeacher("Jānis", "Ozols");
        base.room = addRoom("101");
        base.date = d(2024, 2, 13);
        base.from = 8.30;
        base.to = 10.05;
        // Exports are written to this folder, so it is created here inside the test's temporary
        // path.
        kv::core::MainFormDati().ReportOutDir = tempPath("atskaites");
        QDir().mkpath(tempPath("atskaites"));
    }
    void TearDown() override
    {
        // The fixed time is process-wide; left in place it would carry over into later tests.
        kv::clock::reset();
        TimetableTest::TearDown();
    }
};

TEST_F(TimetableWindowTest, OpensOnTodaysSemesterAndWeekAndShowsEveryLesson)
{
    const int inGrid = addLesson(base);
    Lesson off = base;
    off.from = 8.00; // no slot starts at 8.00
    addLesson(off);
    TLekcijuPlans w;
    w.show();
    EXPECT_EQ(w.cmbMacGads->currentText(), "2023/2024");
    EXPECT_EQ(w.cmbSemestris->currentText(), "2");
    EXPECT_EQ(w.cmbNedela->currentText(), "2");
    EXPECT_EQ(w.shDatumi->text(), "12.02.2024 - 18.02.2024");
    ASSERT_EQ(w.grdTabula->columnCount(), 2);
    EXPECT_EQ(w.grdTabula->horizontalHeaderItem(1)->text(), "ITP 1 -A ");
    // rowOf takes a date and a slot number from 0. The table has the slot times in its column 0,
    // so grid column 0 is table column 1.
    const int row = w.grid().rowOf(d(2024, 2, 13), 0);
    EXPECT_EQ(w.grdTabula->item(row, 1)->text(), "Datu bāzes 101");
    // A cell holds positions in the grid's lesson list, not database keys, hence the lookup
    // through lessons.
    EXPECT_EQ(w.grid().lessons[w.grid().cellLessons(row, 0)[0]].isn, inGrid);
    EXPECT_FALSE(w.lstArpus->isHidden());
    ASSERT_EQ(w.lstArpus->count(), 1);
    EXPECT_TRUE(w.lstArpus->item(0)->text().startsWith("Otrdiena-13.02.2024 8.00 - 10.05"));

    // another semester: the week list and the grid together
    w.cmbSemestris->setCurrentIndex(w.cmbSemestris->findText("1"));
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the test
    // emits it to make the window react.
    Q_EMIT w.cmbSemestris->activated(w.cmbSemestris->currentIndex());
    EXPECT_EQ(w.cmbNedela->currentText(), "1");
    EXPECT_EQ(w.shDatumi->text(), "04.09.2023 - 10.09.2023");
    // The first week of that semester has no lessons, so only the column of slot times remains and
    // the list of lessons outside the slots is hidden.
    EXPECT_EQ(w.grdTabula->columnCount(), 1);
    EXPECT_TRUE(w.lstArpus->isHidden());
}

// On a workstation that writes decimals with a comma the lesson times are
// shown with it: the grid's slot rows, the lessons outside the slots, the
// lesson editor's slots, the change list; the times stored stay the same.
TEST_F(TimetableWindowTest, LessonTimesShowTheWorkstationsSeparator)
{
    // Created before the window, so every text the window builds is formatted with the comma.
    const kv::test::WorkstationPoint workstation(u',');
    const int key = addLesson(base);
    Lesson off = base;
    off.from = 8.00;
    addLesson(off);
    TLekcijuPlans w;
    w.show();
    const int row = w.grid().rowOf(d(2024, 2, 13), 0);
    EXPECT_EQ(w.grdTabula->item(row, 0)->text().toStdString(), "8,30 - 10,05");
    ASSERT_EQ(w.lstArpus->count(), 1);
    EXPECT_TRUE(w.lstArpus->item(0)->text().startsWith("Otrdiena-13.02.2024 8,00 - 10,05")) << w.lstArpus->item(0)->text().toStdString();

    w.selectCell(row, 0);
    // Runs while editLesson() is blocked in the dialog. It must be registered first, and it has to
    // close the dialog or editLesson() would not return.
    kv::test::whenModal([&](QDialog* dialog) {
        auto* ed = qobject_cast<TO_StundasEdit*>(dialog);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->shLaiks->currentText().toStdString(), "8,30 - 10,05");
        EXPECT_EQ(ed->shLaiks->itemText(1).toStdString(), "10,15 - 11,50");
        // Moves the lesson from 8.30 - 10.05 to the second slot, 10.15 - 11.50. That gives the
        // stored times and the change list below something to show.
        ed->shLaiks->setCurrentIndex(1);
        ed->btSave->click();
        EXPECT_FALSE(ed->isVisible());
    });
    w.editLesson();
    EXPECT_DOUBLE_EQ(scalar("SELECT LAIKS_NO FROM O_STUNDAS WHERE ISN = :I", {{"I", key}}).toDouble(), 10.15);
    EXPECT_DOUBLE_EQ(scalar("SELECT LAIKS_LIDZ FROM O_STUNDAS WHERE ISN = :I", {{"I", key}}).toDouble(), 11.50);
    // the change, as the change list shows it (its last column the time)
    TLekcijuIzmainasE_mail changes;
    changes.show();
    ASSERT_GE(changes.grdIzmainas->rowCount(), 1);
    EXPECT_EQ(changes.grdIzmainas->item(0, changes.grdIzmainas->columnCount() - 1)->text().toStdString(), "10,15-11,50");
}

TEST_F(TimetableWindowTest, RightsOfTheWindowAndItsButtons)
{
    // In these cases the first letter after 29_ opens the window. After 34_, the second letter
    // goes with editing and mailing, while the third and fourth go with adding and deleting. The
    // last case has all of 34_ but no 29_, and the window stays shut.
    struct Case {
        QString rights;
        bool opens, edit, add, del, mail;
    } cases[] = {
        {"29_TFFF", true, false, false, false, false},
        {"29_TFFF34_TTFF", true, true, false, false, true},
        {"29_TFFF34_TFTT", true, false, true, true, false},
        {"34_TTTT", false, false, false, false, false},
    };
    for (const Case& c : cases) {
        kv::core::MainFormDati().UserName = "LIETOTAJS";
        kv::core::MainFormDati().UserRights = c.rights;
        prompts.messages.clear();
        TLekcijuPlans w;
        w.show();
        // Lets events queued by show() run before visibility and messages are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(w.isVisible(), c.opens) << c.rights.toStdString();
        EXPECT_EQ(prompts.lastMessage(), c.opens ? QString() : QString("Jums nav tiesību atvērt šo logu !!!"));
        if (!c.opens)
            continue;
        EXPECT_EQ(w.btEdit->isEnabled(), c.edit);
        EXPECT_EQ(w.btNew->isEnabled(), c.add);
        EXPECT_EQ(w.btKopet->isEnabled(), c.add);
        EXPECT_EQ(w.btDelete->isEnabled(), c.del);
        EXPECT_TRUE(w.btUzExcel->isEnabled());
        w.changesWindow()->show();
        EXPECT_EQ(w.changesWindow()->btSend->isEnabled(), c.mail);
        w.changesWindow()->hide();
    }
}

TEST_F(TimetableWindowTest, DeletingFromACellOfTwoLessonsAsksWhichOne)
{
    const int first = addLesson(base);
    // Same group, day and slot in another room, so both lessons fall into one cell and their texts
    // are joined with a slash.
    Lesson other = base;
    other.room = addRoom("202");
    const int second = addLesson(other);
    TLekcijuPlans w;
    w.show();
    const int row = w.grid().rowOf(d(2024, 2, 13), 0);
    EXPECT_EQ(w.grdTabula->item(row, 1)->text(), "Datu bāzes 101/Datu bāzes 202");

    // the first column cannot be deleted; an empty cell has nothing
    w.selectCell(row, -1);
    w.deleteLesson();
    EXPECT_EQ(prompts.lastMessage(), "Šis ir nedzēšamais lauks !!!");
    w.selectCell(row + 1, 0);
    w.deleteLesson();
    EXPECT_EQ(prompts.lastMessage(), "Nav datu, ko dzēst !!!");

    w.selectCell(row, 0);
    // Answers the confirmation that follows the chooser. Both the answer and the chooser's handler
    // must be ready before deleteLesson() is called.
    prompts.answers = {kv::Prompts::Answer::Ok};
    kv::test::whenModal([](QDialog* chooser) {
        auto* list = chooser->findChild<QListWidget*>("lstStundas");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 2);
        list->setCurrentRow(1);
        chooser->accept();
    });
    w.deleteLesson();
    EXPECT_EQ(prompts.questions.last(), "Vai tiešām vēlaties dzēst ierakstu ?");
    // Deleting sets DZESTS to 1 and keeps the row, so the row can still be read here by its key.
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_STUNDAS WHERE ISN = :I", {{"I", second}}).toInt(), 1);
    EXPECT_EQ(scalar("SELECT DZESTS FROM O_STUNDAS WHERE ISN = :I", {{"I", first}}).toInt(), 0);
    EXPECT_EQ(w.grdTabula->item(row, 1)->text(), "Datu bāzes 101");
}

TEST_F(TimetableWindowTest, AddingFromACellPresetsTheEditorAndAClashCanBeRefused)
{
    addLesson(base);
    TLekcijuPlans w;
    w.show();
    const int row = w.grid().rowOf(d(2024, 2, 13), 0);
    w.selectCell(row, 0);
    prompts.answers = {kv::Prompts::Answer::No}; // to the teacher's clash
    kv::test::whenModal([&](QDialog* dialog) {
        auto* ed = qobject_cast<TO_StundasEdit*>(dialog);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(ed->shDatums->date(), d(2024, 2, 13));
        EXPECT_EQ(ed->shLaiks->currentText(), "8.30 - 10.05");
        EXPECT_EQ(ed->KURSS->currentText(), "1");
        EXPECT_EQ(ed->GRUPA->currentText(), "A");
        EXPECT_EQ(ed->ISTELPA->currentData().toInt(), base.room);
        // The preset values repeat the teacher and slot of the stored lesson, so saving them
        // unchanged raises the teacher's clash, and the queued No refuses it.
        ed->btSave->click();
        EXPECT_EQ(prompts.questions.value(0), ClashQuestion(ClashKind::Teacher));
        EXPECT_TRUE(ed->isVisible()); // refused: the editor stays open
        // another slot: saved
        ed->shLaiks->setCurrentIndex(1);
        ed->btSave->click();
        EXPECT_FALSE(ed->isVisible());
    });
    w.newLesson();
    // Two, not three: the refused attempt wrote nothing, and the save in the second slot added one
    // row.
    EXPECT_EQ(liveLessons(), 2);
    EXPECT_EQ(w.grdTabula->item(w.grid().rowOf(d(2024, 2, 13), 1), 1)->text(), "Datu bāzes 101");
}

// The lesson editor is the shared record editor: a lesson another
// workstation is writing is told as such and the input stays; closing with
// changes asks first.
TEST_F(TimetableWindowTest, TheLessonEditorTellsAnotherWorkstationAndAsksBeforeDroppingChanges)
{
    const int key = addLesson(base);
    TLekcijuPlans w;
    w.show();
    w.selectCell(w.grid().rowOf(d(2024, 2, 13), 0), 0);
    // A second connection to the same database plays the other workstation.
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::test::whenModal([&](QDialog* dialog) {
        auto* ed = qobject_cast<TO_StundasEdit*>(dialog);
        ASSERT_NE(ed, nullptr);
        ed->PIEZIMES->setPlainText("Līdzi klēpjdatoru");
        {
            // The update changes no value but holds the row, uncommitted, for as long as this
            // block lasts. The save must be clicked inside it; after the block there would be
            // nothing to collide with.
            kv::db::UnitOfWork theirs(other);
            kv::db::Query::execute(theirs.transaction(), "UPDATE O_STUNDAS SET ISTELPA = ISTELPA WHERE ISN = :I", {{"I", key}});
            ed->btSave->click();
            EXPECT_TRUE(prompts.lastMessage().startsWith("Ierakstu neizdevās saglabāt: to tieši tagad saglabā cits lietotājs."))
                << prompts.lastMessage().toStdString();
            EXPECT_TRUE(ed->isVisible());
            EXPECT_EQ(ed->PIEZIMES->toPlainText(), "Līdzi klēpjdatoru");
        }
        // closing with the change asks; No drops it
        prompts.answers = {kv::Prompts::Answer::No};
        ed->btClose->click();
        EXPECT_EQ(prompts.questions.value(0), "Ir veiktas korekcijas.\n Vai saglabāt izmaiņas ?");
        EXPECT_FALSE(ed->isVisible());
    });
    w.editLesson();
    // Neither the failed save nor the dropped change may leave the note in the table.
    EXPECT_TRUE(scalar("SELECT PIEZIMES FROM O_STUNDAS WHERE ISN = :I", {{"I", key}}).toString().isEmpty());
    other.close();
}

TEST_F(TimetableWindowTest, ExportGoesToTheReportFolder)
{
    addLesson(base);
    TLekcijuPlans w;
    w.show();
    w.exportCsv();
    const QString path = tempPath("atskaites") + "/NODARBIBAS.CSV";
    EXPECT_TRUE(QFile::exists(path));
    // The message names the file and then, on a new line, its absolute path.
    EXPECT_EQ(prompts.lastMessage(), "Fails NODARBIBAS.CSV izveidots !\n" + QFileInfo(path).absoluteFilePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The first line starts with Monday's heading, followed by the group's column heading; fields
    // end with a semicolon and lines with CR LF.
    EXPECT_TRUE(f.readAll().startsWith("Pirmdiena-12.02.2024;ITP 1 -A ;\r\n"));
}

// A lessons file the system will not write is told in the box by the
// system's reason; the earlier file stays as it was and nothing is left
// beside it.
TEST_F(TimetableWindowTest, AnExportNotWrittenIsToldByTheSystemsReason)
{
    addLesson(base);
    TLekcijuPlans w;
    w.show();
    // The first callback points the export at the stage's folder and clears earlier messages, so
    // that the check for a single message counts only those of this attempt. The second exports,
    // and the third compares what was told with the stage's reason.
    kv::test::eachRefusedWrite(
        tempPath("atteikts"), QStringLiteral("NODARBIBAS.CSV"),
        [&](kv::test::RefusedWriteStage& stage) {
            kv::core::MainFormDati().ReportOutDir = stage.folder();
            prompts.messages.clear();
        },
        [&](kv::test::RefusedWriteStage&) { w.exportCsv(); },
        [&](const kv::test::RefusedWrite&, kv::test::RefusedWriteStage& stage) {
            kv::test::expectToldOnce(prompts, stage.said());
        });
}
