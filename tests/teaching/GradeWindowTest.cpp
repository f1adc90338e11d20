#include "GradeFixture.h"
#include "support/QStringPrinting.h"
#include "support/Workstation.h"
#include "core/FileViewing.h"
#include "WorkbookReader.h"
#include "platform/db/Connection.h"
#include "platform/word/Document.h"
#include "platform/word/DocxFixture.h"
#include "documents/WordEngine.h"

#include "core/AssignmentPicker.h"
#include "core/GradeEditor.h"
#include "core/Registry.h"
#include "core/StudentSelector.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WindowParts.h"
#include "teaching/RegisterTeaching.h"
#include "teaching/GradeWindowParts.h"
#include "teaching/TEksLapuSar.h"
#include "teaching/TO_AtzimesEdit.h"
#include "teaching/TPatstavDarbiImports.h"
#include "teaching/To_atzimesSingle.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include "core/ui/DateField.h"
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kv::teaching;

namespace kv::test {

namespace {

struct FixedPicker : kv::core::AssignmentPicker {
    kv::core::AssignmentChoice answer;
    int shown = 0;
    kv::core::AssignmentChoice pickAssignment(QWidget*) override
    {
        ++shown;
        return answer;
    }
};

// The grid as the user sees it: a cell's text, a text typed into a cell (as
// the cell's editor hands it over), and whether a row is drawn red.
QString cellText(const QAbstractItemView* grid, int row, int column)
{
    return grid->model()->index(row, column).data().toString();
}

void typeCell(QAbstractItemView* grid, int row, int column, const QString& text)
{
    grid->model()->setData(grid->model()->index(row, column), text);
}

bool drawnRed(const QAbstractItemView* grid, int row)
{
    const auto* delegate = dynamic_cast<const kv::ui::RedRowsDelegate*>(grid->itemDelegate());
    return delegate && delegate->isRed(grid->model()->index(row, 0));
}

struct FixedSelector : kv::core::StudentSelector {
    QString keys;
    kv::core::StudentSelectionPreset preset;
    QString selectStudents(QWidget*) override { return keys; }
    QString selectStudentsFrom(QWidget* owner, const kv::core::StudentSelectionPreset& p) override
    {
        preset = p;
        return selectStudents(owner);
    }
};

} // namespace

class GradeWindowTest : public GradeTest {
protected:
    void TearDown() override
    {
        kv::core::Registry::instance().provide<kv::core::AssignmentPicker>(nullptr);
        kv::core::Registry::instance().provide<kv::core::StudentSelector>(nullptr);
        GradeTest::TearDown();
    }
    // The window shown, active and chosen as above, a new sheet added for
    // the group's `students`.
    void openOnANewSheet(TO_AtzimesEdit& w, int students)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        choose(w);
        prompts.answers = {kv::Prompts::Answer::Yes};
        w.addSheet();
        ASSERT_EQ(w.grdVertejumi->count(), students);
    }
    // The window shown and chosen as above on one grade of Ieva Kalna.
    void openOnOneGrade(TO_AtzimesEdit& w)
    {
        grade(student("Ieva", "Kalna"), sem1, "1");
        w.show();
        QCoreApplication::processEvents();
        choose(w);
        ASSERT_EQ(ComboKey(w.cmbStudKurss), course);
        ASSERT_EQ(w.grdVertejumi->count(), 1);
    }
};

TEST_F(GradeWindowTest, RightsOfTheWindowAndItsButtons)
{
    struct Case {
        QString rights;
        bool opens, add, del, edit;
    } cases[] = {
        {"17_TFFF", true, false, false, false},
        {"17_TTFF", true, false, false, true},
        {"17_TFTT", true, true, true, false},
        {"34_TTTT", false, false, false, false},
    };
    for (const Case& c : cases) {
        kv::core::MainFormDati().UserName = "LIETOTAJS";
        kv::core::MainFormDati().UserRights = c.rights;
        prompts.messages.clear();
        TO_AtzimesEdit w;
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.isVisible(), c.opens) << c.rights.toStdString();
        if (!c.opens)
            continue;
        EXPECT_EQ(w.btAddLapa->isEnabled(), c.add) << c.rights.toStdString();
        EXPECT_EQ(w.btAddStudent->isEnabled(), c.add);
        EXPECT_EQ(w.DatuimportsnoCSVfaila1->isEnabled(), c.add);
        EXPECT_EQ(w.Importsnoemail1->isEnabled(), c.add);
        EXPECT_EQ(w.btDelete->isEnabled(), c.del);
        EXPECT_EQ(w.canEdit(), c.edit);
        EXPECT_EQ(w.grdVertejumi->editTriggers() != QAbstractItemView::NoEditTriggers, c.edit);
        for (int i = 0; i < w.reportItems.size(); ++i)
            EXPECT_TRUE(w.reportItems[i]->isEnabled()) << i;
    }
}

TEST_F(GradeWindowTest, SheetCreatedForAGroupAndMarksTypedInTheGrid)
{
    const int a = student("Ieva", "Kalna");
    student("Zane", "Auziņa");
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cmbStudijuProgramma->currentData().toInt(), programme);
    // the course names its teacher
    EXPECT_EQ(w.cmbDocetajs->currentData().toInt(), teacher);
    choose(w);
    EXPECT_EQ(w.cmbLapasNr->currentText(), "1");
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.addSheet();
    EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties pievienot jaunu lapu ?");
    ASSERT_EQ(w.grdVertejumi->count(), 2);
    EXPECT_EQ(cellText(w.grdVertejumi, 0, 0), "Auziņa Zane");
    EXPECT_EQ(cellText(w.grdVertejumi, 1, 0), "Kalna Ieva");
    // a mark typed into the grid is stored at once
    typeCell(w.grdVertejumi, 1, 4, "9");
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}), 9);
    EXPECT_EQ(cellText(w.grdVertejumi, 1, 4), "9");
    // out of range: refused with a message, nothing stored
    prompts.messages.clear();
    typeCell(w.grdVertejumi, 1, 4, "12");
    EXPECT_EQ(prompts.lastMessage(), "Atzīmei jābūt no 0 līdz 10 !!!");
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}), 9);
    EXPECT_EQ(cellText(w.grdVertejumi, 1, 4), "9");
    // refused by the server: its text is shown and no log row stays
    const int before = count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L'");
    prompts.messages.clear();
    typeCell(w.grdVertejumi, 1, 6, "2024/20255");
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.messages.last().text.startsWith("Vērtējumu neizdevās saglabāt !!!"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L'"), before);
    // a late hand-in paints the row red
    typeCell(w.grdVertejumi, 0, 2, "01.03.2025");
    EXPECT_TRUE(drawnRed(w.grdVertejumi, 0));
    EXPECT_FALSE(drawnRed(w.grdVertejumi, 1));
}

// Another workstation on the same grade: a mark it is writing right now, or
// stored after this window read the row, is told in plain words and shown;
// nothing of its work is overwritten.
TEST_F(GradeWindowTest, AMarkAnotherWorkstationIsWritingOrChangedIsToldAndShown)
{
    const int a = student("Ieva", "Kalna");
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    choose(w);
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.addSheet();
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    {
        kv::db::UnitOfWork theirs(other);
        kv::db::Query::execute(theirs.transaction(), "UPDATE O_ATZIMES SET ATZIME = 4 WHERE ISSTUDENTS = :S", {{"S", a}});
        prompts.messages.clear();
        typeCell(w.grdVertejumi, 0, 4, "9");
        ASSERT_FALSE(prompts.messages.isEmpty());
        EXPECT_TRUE(prompts.lastMessage().startsWith("Ierakstu neizdevās saglabāt: to tieši tagad saglabā cits lietotājs."))
            << prompts.lastMessage().toStdString();
        EXPECT_EQ(cellText(w.grdVertejumi, 0, 4), "0");
        theirs.commit();
    }
    // they stored 4 while the window still shows 0
    prompts.messages.clear();
    typeCell(w.grdVertejumi, 0, 4, "9");
    EXPECT_EQ(prompts.lastMessage(), GradeChangedMeanwhileMessage);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}), 4);
    EXPECT_EQ(cellText(w.grdVertejumi, 0, 4), "4");
    // now that the window shows theirs, a change goes through
    typeCell(w.grdVertejumi, 0, 4, "9");
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}), 9);
    other.close();
}

// The import's result is shown once its progress has gone, so the result's
// OK is the only thing the user has to answer.
TEST_F(GradeWindowTest, TheImportsProgressIsGoneBeforeItsResultIsShown)
{
    student("Ieva", "Kalna", "A", {}, "010101-10101");
    const QString file = tempPath("atzimes.csv");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("010101-10101;K1;111111-11111;12.01.2025;8;0;%1;2024/2025\r\n").arg(sem1).toUtf8());
    }
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    struct Watching : ScriptedPrompts {
        QWidget* window = nullptr;
        int progressAtMessage = -1;
        void message(const QString& text, Icon icon, const QString& caption, QWidget* parent,
                 const QString& detail) override
        {
            progressAtMessage = int(window->findChildren<QProgressDialog*>().size());
            ScriptedPrompts::message(text, icon, caption, parent, detail);
        }
    } watching;
    watching.window = &w;
    watching.files = {file};
    kv::setPrompts(&watching);
    w.importCsv();
    kv::setPrompts(&prompts);
    ASSERT_EQ(watching.messages.size(), 1);
    EXPECT_TRUE(watching.lastMessage().startsWith("Importēti vērtējumi: 1")) << watching.lastMessage().toStdString();
    EXPECT_EQ(watching.progressAtMessage, 0);
}

// 1500 lines, none of them taken: the box names a few and says how many more
// there are; every one is behind its details.
TEST_F(GradeWindowTest, AnImportRefusingEveryLineShowsAFewAndKeepsAllInTheDetails)
{
    const QString file = tempPath("atzimes.csv");
    {
        QStringList lines;
        for (int i = 1; i <= 1500; ++i)
            lines << QString("%1-99999;K1;111111-11111;12.01.2025;8;0;%2;2024/2025").arg(i, 6, 10, QChar('0')).arg(sem1);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lines.join("\r\n").toUtf8());
    }
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    prompts.files = {file};
    prompts.messages.clear();
    w.importCsv();
    ASSERT_EQ(prompts.messages.size(), 1);
    const auto& said = prompts.messages[0];
    EXPECT_TRUE(said.shown.startsWith("Importēti vērtējumi: 0\nNeimportētas rindas: 1500\n\n")) << said.shown.toStdString();
    EXPECT_LE(said.shown.count('\n'), 16) << said.shown.toStdString();
    EXPECT_TRUE(said.shown.contains("… un vēl 1490 rindas")) << said.shown.toStdString();
    int named = 0;
    for (const QString& line : said.detail.split('\n'))
        named += line.startsWith(QString("%1. rinda: \"%2-99999;").arg(named + 1).arg(named + 1, 6, 10, QChar('0')));
    EXPECT_EQ(named, 1500);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0);
}

TEST_F(GradeWindowTest, ANewSheetForAGroupWithoutActiveStudentsSaysSo)
{
    student("Aiga", "Bite", "A", "E-3"); // exmatriculated: the group has no active student
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    choose(w);
    prompts.answers = {kv::Prompts::Answer::Yes};
    prompts.messages.clear();
    w.addSheet();
    // said at once: there is nothing to ask about
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.value(0).toStdString();
    EXPECT_EQ(prompts.lastMessage(), NoActiveStudentsMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0);
}

// Opened, the window stands on the earliest study year with no semester
// chosen (so no rows yet) and on the teacher the first course names, though
// another comes first in the alphabet.
TEST_F(GradeWindowTest, OpensWithNoSemesterAndTheTeacherTheCourseNames)
{
    const int first = addTeacher("Ilze", "Ābola");
    grade(student("Ieva", "Kalna"), semOld, "1", 0, QDate(2024, 1, 10), 0, 0, "2023/2024");
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.cmbDocetajs->itemData(0).toInt(), first);
    EXPECT_EQ(ComboKey(w.cmbDocetajs), teacher);
    EXPECT_EQ(w.cmbMacGads->currentText(), "2023/2024");
    EXPECT_EQ(w.ISSEMESTRIS->currentIndex(), -1);
    EXPECT_EQ(w.grdVertejumi->count(), 0);
    EXPECT_EQ(w.cmbLapasNr->currentText(), "1");
    // a new sheet, once a semester is chosen, takes that teacher
    w.cmbMacGads->setCurrentText("2024/2025");
    w.cmbMacGads->activated(w.cmbMacGads->currentIndex());
    w.ISSEMESTRIS->setCurrentIndex(w.ISSEMESTRIS->findData(sem1));
    w.ISSEMESTRIS->activated(w.ISSEMESTRIS->currentIndex());
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.addSheet();
    EXPECT_EQ(count("SELECT ISPASNIEDZEJS FROM O_ATZIMES WHERE MAC_GADS = '2024/2025'"), teacher);
}

// "Studiju programma" of the grade window and of its sheet list shows each
// programme's short name and name, by name.
TEST_F(GradeWindowTest, TheProgrammeBoxesShowTheShortNameAndTheName)
{
    addProgramme("CP", "Ceļu projektēšana");
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    w.showSheetList();
    ASSERT_NE(w.sheetList(), nullptr);
    for (const QComboBox* box : {w.cmbStudijuProgramma, w.sheetList()->cmbStudijuProgramma}) {
        SCOPED_TRACE(box->window()->objectName().toStdString());
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown << box->itemText(i);
        EXPECT_EQ(shown, QStringList({"CP  Ceļu projektēšana", "PR  PR programma"}));
    }
}

// "Lapas Nr" of a new sheet is a whole number from 1 up: anything else is
// refused at the field before the user is asked anything; a number stored
// shows as stored, and a sheet every student already has is said, not asked.
TEST_F(GradeWindowTest, ANewSheetsNumberIsAWholeNumberAndShowsAsStored)
{
    student("Ieva", "Kalna");
    student("Zane", "Auziņa");
    TO_AtzimesEdit w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    choose(w);
    for (const char* typed : {"-1", "abc", "0", "", "1,5x"}) {
        SCOPED_TRACE(typed);
        prompts.questions.clear();
        prompts.messages.clear();
        w.cmbLapasNr->setEditText(QString::fromLatin1(typed));
        w.addSheet();
        EXPECT_TRUE(prompts.questions.isEmpty());
        EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts eksamenācijas lapas Nr !!!");
        EXPECT_TRUE(w.cmbLapasNr->hasFocus());
        EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0);
    }
    w.cmbLapasNr->setEditText(" 01");
    prompts.questions.clear();
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.addSheet();
    EXPECT_EQ(prompts.questions.value(0), "Vai tiešām vēlaties pievienot jaunu lapu ?");
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE LAPAS_NR = 1"), 2);
    EXPECT_EQ(w.cmbLapasNr->currentText(), "1");
    EXPECT_EQ(w.cmbLapasNr->count(), 2);
    EXPECT_EQ(w.cmbLapasNr->itemText(1), "2");
    EXPECT_EQ(w.grdVertejumi->count(), 2);
    // the same sheet again: every student has a row
    prompts.questions.clear();
    prompts.messages.clear();
    w.addSheet();
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.value(0).toStdString();
    EXPECT_EQ(prompts.lastMessage(), EveryStudentHasARowMessage);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 2);
}

TEST_F(GradeWindowTest, TheCurrentRowsCreditsEctsAndDatesAreEditedInTheirBoxes)
{
    const int a = student("Ieva", "Kalna");
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    choose(w);
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.addSheet();
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 4));
    // the boxes show the row's values, copied from the course
    EXPECT_EQ(w.KREDITPUNKTI->text(), "2.50");
    EXPECT_EQ(w.ECTS_PUNKTI->text(), "4.0");
    EXPECT_TRUE(w.TERMINS->text().isEmpty());
    auto ects = [&] { return scalar("SELECT ECTS_PUNKTI FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}).toDouble(); };
    const int logRowsBefore = count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L'");
    // leaving a box unchanged writes nothing
    Q_EMIT w.ECTS_PUNKTI->editingFinished();
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'L'"), logRowsBefore);
    const struct {
        QLineEdit* box;
        const char* typed;
        const char* message; // empty: stored
        const char* shown;   // the box afterwards
    } cases[] = {
        {w.ECTS_PUNKTI, "3,5", "", "3.5"},
        // refused: the box keeps what was typed, selected, for the clerk to correct
        {w.ECTS_PUNKTI, "-1", "ECTS punkti nevar būt negatīvi !!!", "-1"},
        {w.KREDITPUNKTI, "-2", "Kredītpunkti nevar būt negatīvi !!!", "-2"},
        {w.TERMINS, "31.02.2025", "Nav korekts datums !!!", "31.02.2025"},
        {w.TERMINS, "01.02.2025", "", "01.02.2025"},
    };
    for (const auto& c : cases) {
        prompts.messages.clear();
        c.box->setFocus();
        c.box->setText(QString::fromUtf8(c.typed));
        Q_EMIT c.box->editingFinished();
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(c.box->text(), QString::fromUtf8(c.shown)) << c.typed;
        if (*c.message) {
            EXPECT_EQ(c.box->selectedText(), QString::fromUtf8(c.typed));
            EXPECT_TRUE(c.box->hasFocus()) << c.typed;
        }
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}).toDouble(), 2.5);
    // a refused text left again without a change: told once, then the stored value shows
    prompts.messages.clear();
    w.ECTS_PUNKTI->setFocus();
    w.ECTS_PUNKTI->setText("trīs");
    Q_EMIT w.ECTS_PUNKTI->editingFinished();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(w.ECTS_PUNKTI->hasFocus());
    w.KREDITPUNKTI->setFocus();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(w.ECTS_PUNKTI->text(), "3.5");
    EXPECT_DOUBLE_EQ(ects(), 3.5);
    EXPECT_EQ(scalar("SELECT TERMINS FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}).toDate(), QDate(2025, 2, 1));
    // a deadline with no hand-in paints the row red
    EXPECT_TRUE(drawnRed(w.grdVertejumi, 0));
}

// The credits and ECTS points of the current row, in the grid and in their
// boxes, and the credits of the courses offered take the workstation's
// separator; a value typed with it is stored.
TEST_F(GradeWindowTest, CreditsShowAndAreTypedWithTheWorkstationsSeparator)
{
    const int a = student("Ieva", "Kalna");
    const struct {
        QChar point;
        const char *credits, *ects, *typed;
        double stored;
        const char* shown; // the box afterwards
        const char* course; // as "Studiju kurss" offers it
    } cases[] = {
        {u'.', "2.50", "4.0", "3.5", 3.5, "3.50", "Matemātika K1   Sem=0    KP=2.5"},
        {u',', "2,50", "4,0", "4,5", 4.5, "4,50", "Matemātika K1   Sem=0    KP=2,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.point).toStdString());
        exec("DELETE FROM O_ATZIMES");
        grade(a, sem1, "1");
        exec("UPDATE O_ATZIMES SET KREDITPUNKTI = 2.5, ECTS_PUNKTI = 4");
        const WorkstationPoint workstation(c.point);
        TO_AtzimesEdit w;
        w.show();
        QCoreApplication::processEvents();
        choose(w);
        ASSERT_EQ(w.grdVertejumi->count(), 1);
        w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 4));
        EXPECT_EQ(cellText(w.grdVertejumi, 0, 9).toStdString(), c.credits);
        EXPECT_EQ(w.KREDITPUNKTI->text().toStdString(), c.credits);
        EXPECT_EQ(w.ECTS_PUNKTI->text().toStdString(), c.ects);
        EXPECT_EQ(w.cmbStudKurss->currentText().toStdString(), c.course);
        prompts.messages.clear();
        w.KREDITPUNKTI->setFocus();
        w.KREDITPUNKTI->setText(c.typed);
        Q_EMIT w.KREDITPUNKTI->editingFinished();
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
        EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}).toDouble(), c.stored);
        EXPECT_EQ(w.KREDITPUNKTI->text().toStdString(), c.shown);
    }
}

// A grid cell whose typed text is refused: the message, then the same cell
// open again with the typed text selected; the cell shows the stored value
// when the clerk gives up, and the text corrected where it stands is stored.
TEST_F(GradeWindowTest, ACellThatDoesNotReadOpensAgainWithItsTextSelected)
{
    const int a = student("Ieva", "Kalna");
    student("Zane", "Auziņa");
    TO_AtzimesEdit w;
    ASSERT_NO_FATAL_FAILURE(openOnANewSheet(w, 2));
    kv::ui::KeyedGrid* grid = w.grdVertejumi;
    ASSERT_EQ(cellText(grid, 1, 0), "Kalna Ieva");
    const auto stored = [&](const char* column) {
        return scalar(QStringLiteral("SELECT %1 FROM O_ATZIMES WHERE ISSTUDENTS = :S").arg(QLatin1String(column)),
                      {{"S", a}});
    };
    const auto type = [&](int column, const QString& text, Qt::Key end = Qt::Key_Return) {
        ASSERT_TRUE(typeIntoCell(grid, grid->model()->index(1, column), text, end));
    };
    struct Case {
        int column;
        const char* field;
        QString typed;
        QString message;
        Qt::Key end = Qt::Key_Return;
    } cases[] = {
        {4, "ATZIME", "8,5", "Vērtība \"8,5\" nav pareiza !!!"},
        {4, "ATZIME", "12", "Atzīmei jābūt no 0 līdz 10 !!!"},
        {2, "TERMINS", "31.02.2025", "Nav korekts datums !!!"},
        // Tab has opened the next cell meanwhile: the refused one opens instead
        {2, "TERMINS", "1.13.2025", "Nav korekts datums !!!", Qt::Key_Tab},
        {9, "KREDITPUNKTI", "divi", "Vērtība \"divi\" nav pareiza !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const QVariant before = stored(c.field);
        const QString shown = cellText(grid, 1, c.column);
        prompts.messages.clear();
        type(c.column, c.typed, c.end);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.lastMessage(), c.message);
        EXPECT_EQ(stored(c.field), before);
        const QModelIndex cell = grid->model()->index(1, c.column);
        ASSERT_TRUE(OpenWithTextSelected(grid, cell, c.typed));
        QTest::keyClick(grid->indexWidget(cell), Qt::Key_Escape); // the clerk gives up
        settleEvents();
        EXPECT_EQ(grid->indexWidget(cell), nullptr);
        EXPECT_EQ(cellText(grid, 1, c.column), shown);
    }
    prompts.messages.clear();
    type(4, "x");
    ASSERT_EQ(prompts.messages.size(), 1);
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "7"); // over the selected text
    QTest::keyClick(editor, Qt::Key_Return);
    settleEvents();
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(stored("ATZIME").toInt(), 7);
}

// The window lives for the whole run: a course added meanwhile (in the
// programmes window, or by another workstation) is in "Studiju kurss" when
// the window is opened again, the chosen course staying chosen; a chosen
// course deleted meanwhile gives way to the first, whose rows are shown.
TEST_F(GradeWindowTest, ACourseAddedMeanwhileIsOfferedWhenTheWindowOpensAgain)
{
    TO_AtzimesEdit w;
    ASSERT_NO_FATAL_FAILURE(openOnOneGrade(w));
    w.close();
    const int added = addCourse(programme, "Angļu valoda", "K0");
    const int elsewhere = addCourse(addProgramme("CP"), "Fizika");
    w.show();
    QCoreApplication::processEvents();
    EXPECT_GE(w.cmbStudKurss->findData(added), 0);
    EXPECT_LT(w.cmbStudKurss->findData(elsewhere), 0);
    EXPECT_EQ(ComboKey(w.cmbStudKurss), course);
    EXPECT_EQ(w.grdVertejumi->count(), 1);

    // the new course chosen, then deleted while the window is closed
    w.cmbStudKurss->setCurrentIndex(w.cmbStudKurss->findData(added));
    w.cmbStudKurss->activated(w.cmbStudKurss->currentIndex());
    EXPECT_EQ(w.grdVertejumi->count(), 0);
    w.close();
    exec("DELETE FROM N_STUDKURSS WHERE ISN = :K", {{"K", added}});
    w.show();
    QCoreApplication::processEvents();
    EXPECT_LT(w.cmbStudKurss->findData(added), 0);
    EXPECT_EQ(ComboKey(w.cmbStudKurss), course);
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    EXPECT_EQ(cellText(w.grdVertejumi, 0, 0), "Kalna Ieva");
}

// The same for every other list of the window: a programme, a study year, a
// group and a teacher added while the window is closed are offered when it
// opens again, and what was chosen stays chosen, its rows shown.
TEST_F(GradeWindowTest, WhatWasAddedMeanwhileIsOfferedAndTheChoicesStay)
{
    TO_AtzimesEdit w;
    ASSERT_NO_FATAL_FAILURE(openOnOneGrade(w));
    w.close();
    const int otherProgramme = addProgramme("CP", "Ceļu projektēšana");
    semester(1, "2025/2026");
    student("Zane", "Auziņa", "B");
    const int newTeacher = addTeacher("Pēteris", "Liepa");
    w.show();
    QCoreApplication::processEvents();
    EXPECT_GE(w.cmbStudijuProgramma->findData(otherProgramme), 0);
    EXPECT_EQ(ComboKey(w.cmbStudijuProgramma), programme);
    EXPECT_GE(w.cmbMacGads->findText("2025/2026"), 0);
    EXPECT_EQ(w.cmbMacGads->currentText(), "2024/2025");
    EXPECT_EQ(ComboKey(w.ISSEMESTRIS), sem1);
    EXPECT_GE(w.cmbGrupa->findText("B"), 0);
    EXPECT_EQ(w.cmbGrupa->currentText(), "A");
    EXPECT_GE(w.cmbDocetajs->findData(newTeacher), 0);
    EXPECT_EQ(ComboKey(w.cmbDocetajs), teacher);
    EXPECT_EQ(ComboKey(w.cmbStudKurss), course);
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    EXPECT_EQ(cellText(w.grdVertejumi, 0, 0), "Kalna Ieva");
}

// Marks typed with the keyboard one under another, each ended with Enter,
// as a teacher fills a sheet: each is stored and the cursor stays in the
// grid for the next one, so no key goes to another field or button.
TEST_F(GradeWindowTest, MarksTypedOneUnderAnotherKeepTheCursorInTheGrid)
{
    const int a = student("Ieva", "Kalna");
    const int b = student("Zane", "Auziņa");
    TO_AtzimesEdit w;
    ASSERT_NO_FATAL_FAILURE(openOnANewSheet(w, 2));
    prompts.questions.clear();
    prompts.messages.clear();
    w.grdVertejumi->setFocus();
    w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 4));
    for (const char* mark : {"8", "6"}) {
        SCOPED_TRACE(mark);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(mark)); // the cell opens on the first key
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settleEvents();
        EXPECT_EQ(QApplication::focusWidget(), w.grdVertejumi);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    }
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", b}}), 8);
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}), 6);
    EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.value(0).toStdString();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
}

// A value typed into a cell and left with any key a clerk uses, without
// Enter first: the value is stored, the cursor is where the key sent it, in
// the grid, and the next value typed there is stored as well; also when
// another workstation added a student to the sheet meanwhile, whose row the
// grid shows once the value is stored.
TEST_F(GradeWindowTest, EveryKeyThatLeavesACellStoresItAndMovesOnForTheNext)
{
    // the rows by surname: Auziņa, Kalna, Ozola (and Bērziņa once added)
    const int people[] = {student("Zane", "Auziņa"), student("Ieva", "Kalna"), student("Liene", "Ozola")};
    TO_AtzimesEdit w;
    ASSERT_NO_FATAL_FAILURE(openOnANewSheet(w, 3));
    kv::ui::KeyedGrid* grid = w.grdVertejumi;
    enum Column { Termins = 2, IesutDat = 3, Atzime = 4, Veids = 5 };
    const char* fields[] = {"", "", "TERMINS", "IESUT_DAT", "ATZIME"};
    const auto stored = [&](int person, int column) {
        const QVariant v = scalar(QStringLiteral("SELECT %1 FROM O_ATZIMES WHERE ISSTUDENTS = :S").arg(QLatin1String(fields[column])),
                                  {{"S", people[person]}});
        return column == Atzime ? v.toString() : v.toDate().toString("dd.MM.yyyy");
    };
    const auto cell = [&](int person, int column) {
        return grid->cellOf(count("SELECT ISN FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", people[person]}}),
                            QLatin1String(fields[Atzime])).siblingAtColumn(column);
    };
    // keys go where the user's keys go: to the widget with the focus
    const auto type = [](const QString& text) {
        for (const QChar ch : text)
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    };
    const auto key = [](Qt::Key k) { return [k] { QTest::keyClick(QApplication::focusWidget(), k); }; };
    const auto addedMeanwhile = [this] {
        grade(student("Anna", "Bērziņa"), sem1, "1", 0, QDate(2025, 1, 15), 1);
    };
    struct Case {
        const char* name;
        int column;
        QString first; // typed into Kalna's row
        std::function<void()> leave;
        int person, to; // where the cursor goes
        QString second; // typed there and ended with Enter; none on a cell nobody types into
        std::function<void()> meanwhile = {};
    } cases[] = {
        {"Enter", Atzime, "8", key(Qt::Key_Return), 1, Atzime, "7"},
        {"Down", Atzime, "8", key(Qt::Key_Down), 2, Atzime, "7"},
        {"Up", Atzime, "8", key(Qt::Key_Up), 0, Atzime, "7"},
        {"click", Atzime, "8", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell(2, Atzime)).center()); },
         2, Atzime, "7"},
        {"Tab", Atzime, "8", key(Qt::Key_Tab), 1, Veids, ""},
        {"Tab to a date", Termins, "01.02.2025", key(Qt::Key_Tab), 1, IesutDat, "03.02.2025"},
        {"Shift+Tab", IesutDat, "03.02.2025", key(Qt::Key_Backtab), 1, Termins, "01.02.2025"},
        {"Down, a student added meanwhile", Atzime, "8", key(Qt::Key_Down), 2, Atzime, "7", addedMeanwhile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec("UPDATE O_ATZIMES SET ATZIME = 0, TERMINS = NULL, IESUT_DAT = NULL");
        w.AtlasitVertejumus();
        if (c.meanwhile)
            c.meanwhile();
        prompts.messages.clear();
        grid->setFocus();
        grid->setCurrentIndex(cell(1, c.column));
        type(c.first); // the cell opens on the first key
        c.leave();
        settleEvents();
        EXPECT_EQ(stored(1, c.column), c.first);
        EXPECT_EQ(grid->currentIndex(), cell(c.person, c.to));
        EXPECT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid);
        if (!c.second.isEmpty()) {
            type(c.second);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            settleEvents();
            EXPECT_EQ(stored(c.person, c.to), c.second);
            EXPECT_EQ(grid->currentIndex(), cell(c.person, c.to));
        }
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    }
    EXPECT_EQ(grid->count(), 4);
}

// Enter finishes what the field it is pressed in does: a sheet number typed
// into "Lapas Nr" chooses that sheet, a box of the row stores its value, the
// grid stays where it is. No button of the window is pressed by it (the
// first one would offer to add a new sheet).
TEST_F(GradeWindowTest, EnterInAFieldDoesItsOwnWorkAndPressesNoButton)
{
    const int a = student("Ieva", "Kalna");
    const int b = student("Zane", "Auziņa");
    grade(a, sem1, "1");
    grade(b, sem1, "2");
    TO_AtzimesEdit w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    choose(w);
    const struct {
        const char* what;
        QWidget* field;
        const char* typed; // empty: only Enter
    } cases[] = {
        {"the sheet number", w.cmbLapasNr, "01"},
        {"a box of the row", w.KREDITPUNKTI, "3"},
        {"the grid", w.grdVertejumi, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.messages.clear();
        prompts.questions.clear();
        w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 4));
        c.field->setFocus();
        ASSERT_TRUE(c.field->hasFocus());
        if (auto* box = qobject_cast<QLineEdit*>(c.field))
            box->selectAll();
        if (auto* combo = qobject_cast<QComboBox*>(c.field))
            combo->lineEdit()->selectAll();
        QTest::keyClicks(c.field, QString::fromUtf8(c.typed));
        QTest::keyClick(c.field, Qt::Key_Return);
        settleEvents();
        EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.value(0).toStdString();
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
        // sheet 1 is shown: its one row, Kalna Ieva
        ASSERT_EQ(w.grdVertejumi->count(), 1);
        EXPECT_EQ(cellText(w.grdVertejumi, 0, 0), "Kalna Ieva");
    }
    EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES WHERE ISSTUDENTS = :S", {{"S", a}}).toDouble(), 3.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 2);
    // a button with the focus is pressed by Enter
    w.btClose->setFocus();
    QTest::keyClick(w.btClose, Qt::Key_Return);
    EXPECT_FALSE(w.isVisible());
}

// The window goes away (the program ends) while the cursor is in a box of
// the current row or in a cell being typed into: it ends quietly, without a
// message and without writing.
TEST_F(GradeWindowTest, EndsQuietlyWithTheCursorInABoxOrACell)
{
    student("Ieva", "Kalna");
    const struct {
        const char* what;
        const char* typed; // into the credits box; empty: into the mark cell
    } cases[] = {{"a box left as it was", "2.50"}, {"a box with a refused text", "-2"}, {"a cell being typed into", ""}};
    bool sheetMade = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TO_AtzimesEdit w;
            w.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            w.activateWindow();
            choose(w);
            if (!sheetMade) {
                prompts.answers = {kv::Prompts::Answer::Yes};
                w.addSheet();
                sheetMade = true;
            }
            ASSERT_EQ(w.grdVertejumi->count(), 1);
            w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 4));
            if (*c.typed) {
                w.KREDITPUNKTI->setFocus();
                w.KREDITPUNKTI->setText(c.typed);
                Q_EMIT w.KREDITPUNKTI->editingFinished();
                ASSERT_TRUE(w.KREDITPUNKTI->hasFocus());
            } else {
                const QModelIndex cell = w.grdVertejumi->model()->index(0, 4);
                w.grdVertejumi->setFocus();
                w.grdVertejumi->edit(cell);
                auto* editor = qobject_cast<QLineEdit*>(w.grdVertejumi->indexWidget(cell));
                ASSERT_NE(editor, nullptr);
                editor->setText("8");
            }
            prompts.messages.clear();
        }
        EXPECT_TRUE(prompts.messages.isEmpty());
        EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES"), 0);
        EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES").toDouble(), 2.5);
    }
}

// The window closed (its close box, "Aizvērt", Escape; the end of work
// closes it the same way) while a value typed into a box of the row or a
// cell was never left, and the focus does not leave it first (another window
// is the active one): the value is stored as leaving it would store it. A
// value the rules refuse is told and keeps the window open on it; closed
// again as it stands, the window goes and the stored value stays.
TEST_F(GradeWindowTest, ClosingStoresWhatWasTypedAndNotLeft)
{
    const int a = student("Ieva", "Kalna");
    grade(a, sem1, "1");
    enum class Close { Box, Button, Escape };
    const struct {
        const char* what;
        const char* typed; // into the credits box; with `cell` into the mark cell
        bool cell;
        Close how;
        const char* refused; // the message; empty: stored
    } cases[] = {
        {"a box, the close box", "3.5", false, Close::Box, ""},
        {"a box, Escape", "4", false, Close::Escape, ""},
        {"a cell, Aizvērt", "8", true, Close::Button, ""},
        {"a cell, the close box", "7", true, Close::Box, ""},
        {"a refused box", "-2", false, Close::Box, "Kredītpunkti nevar būt negatīvi !!!"},
        {"a refused cell", "12", true, Close::Button, "Atzīmei jābūt no 0 līdz 10 !!!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariant credits = scalar("SELECT KREDITPUNKTI FROM O_ATZIMES");
        const QVariant mark = scalar("SELECT ATZIME FROM O_ATZIMES");
        TO_AtzimesEdit w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        choose(w);
        ASSERT_EQ(w.grdVertejumi->count(), 1);
        w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 4));
        // another window is the active one: no focus leaves the field
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        ASSERT_FALSE(w.isActiveWindow());
        QWidget* field = w.KREDITPUNKTI;
        if (c.cell) {
            w.grdVertejumi->setFocus();
            w.grdVertejumi->edit(w.grdVertejumi->currentIndex());
            field = w.grdVertejumi->indexWidget(w.grdVertejumi->currentIndex());
            ASSERT_NE(field, nullptr);
        }
        field->setFocus();
        qobject_cast<QLineEdit*>(field)->selectAll();
        QTest::keyClicks(field, QString::fromUtf8(c.typed));
        prompts.messages.clear();
        const auto close = [&] {
            switch (c.how) {
            case Close::Box: w.close(); break;
            case Close::Button: w.btClose->click(); break;
            case Close::Escape: QTest::keyClick(field, Qt::Key_Escape); break; // a box: the cell takes Escape itself
            }
            settleEvents();
        };
        close();
        if (!*c.refused) {
            EXPECT_FALSE(w.isVisible());
            EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
            if (c.cell)
                EXPECT_EQ(scalar("SELECT ATZIME FROM O_ATZIMES").toString(), QString::fromUtf8(c.typed));
            else
                EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES").toDouble(), QString::fromUtf8(c.typed).toDouble());
            continue;
        }
        // refused: told, and the window stays on the typed text
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.refused));
        if (c.cell) {
            auto* editor = qobject_cast<QLineEdit*>(w.grdVertejumi->indexWidget(w.grdVertejumi->currentIndex()));
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.typed));
            QTest::keyClick(editor, Qt::Key_Escape); // given up
            settleEvents();
        } else {
            EXPECT_EQ(w.KREDITPUNKTI->text(), QString::fromUtf8(c.typed));
        }
        prompts.messages.clear();
        close();
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
        EXPECT_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES"), credits);
        EXPECT_EQ(scalar("SELECT ATZIME FROM O_ATZIMES"), mark);
    }
}

TEST_F(GradeWindowTest, AddStudentsDeleteAndTheEmailImportWindow)
{
    const int a = student("Ieva", "Kalna");
    const int leave = student("Aiga", "Bite");
    onLeave(leave);
    FixedSelector selector;
    selector.keys = QString("%1,%2").arg(a).arg(leave);
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(&selector);
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    choose(w);
    w.addStudents();
    EXPECT_TRUE(prompts.lastMessage().contains("Aiga Bite: akadēmiskajā atvaļinājumā")) << prompts.lastMessage().toStdString();
    // the picker opens on the window's group
    EXPECT_EQ(selector.preset.programme, programme);
    EXPECT_EQ(selector.preset.courseYear, "1");
    EXPECT_EQ(selector.preset.group, "A");
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    w.grdVertejumi->selectRow(0);
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.deleteSelected();
    EXPECT_EQ(w.grdVertejumi->count(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_OPERACIJAS WHERE TAUSTINS = 'D'"), 1);

    TPatstavDarbiImports mail;
    mail.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(mail.lblNotice->text(), EmailImportUnavailableText());
    mail.btImports->click();
    mail.btSave->click();
    EXPECT_EQ(mail.grdMaili->rowCount(), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 0);
}

// The sheet list, made wider than a small screen, opens whole on the grade
// window's screen, its buttons in reach.
TEST_F(GradeWindowTest, TheSheetListOpensWholeOnItsScreen)
{
    TO_AtzimesEdit w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.showSheetList();
    TEksLapuSar* list = w.sheetList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    const QRect room = list->screen()->availableGeometry();
    const QRect shown = list->frameGeometry();
    ASSERT_GT(1100, room.width()) << "a screen the list's own size fits";
    EXPECT_TRUE(room.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
                                      << " on " << room.width() << "x" << room.height();
}

TEST_F(GradeWindowTest, SheetListPicksASheetAndLinksItsAssignment)
{
    const int a = student("Ieva", "Kalna");
    const int row = grade(a, sem1, "1", teacher2);
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    // without a picker the button stays off
    {
        TEksLapuSar list(&w);
        EXPECT_FALSE(list.btMoodle->isEnabled());
    }
    FixedPicker picker;
    kv::core::Registry::instance().provide<kv::core::AssignmentPicker>(&picker);
    w.showSheetList();
    TEksLapuSar* list = w.sheetList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->btMoodle->isEnabled());
    ASSERT_EQ(list->lines().size(), 1);
    list->linkAssignment(); // nothing chosen
    EXPECT_EQ(picker.shown, 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES WHERE MDL_GRADE IS NOT NULL OR MDL_ASSIGN IS NOT NULL"), 0);
    picker.answer = {12, 34};
    list->linkAssignment();
    EXPECT_EQ(scalar("SELECT MDL_ASSIGN || '-' || MDL_GRADE FROM O_ATZIMES WHERE ISN = :I", {{"I", row}}).toString(), "34-12");
    EXPECT_EQ(cellText(list->grdEksLapuSaraksts, 0, 12), "34-12");
    // choosing the line shows that very sheet in the grade window, its teacher included
    list->choose();
    EXPECT_EQ(w.cmbMacGads->currentText(), "2024/2025");
    EXPECT_EQ(w.ISSEMESTRIS->currentData().toInt(), sem1);
    EXPECT_EQ(w.cmbLapasNr->currentText(), "1");
    EXPECT_EQ(w.cmbDocetajs->currentData().toInt(), teacher2);
    EXPECT_FALSE(w.chkVisasLapas->isChecked());
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    EXPECT_EQ(w.grdVertejumi->currentKey(), row);
}

TEST_F(GradeWindowTest, OneGradeEditorNewCopyAndEdit)
{
    kv::teaching::RegisterTeaching(kv::core::Registry::instance());
    ASSERT_NE(kv::core::GradeEditors(), nullptr);
    const int a = student("Ieva", "Kalna");
    To_atzimesSingle e;
    e.EditKey = 0;
    e.ProgrammeIsn = programme;
    e.StudentIsn = a;
    e.StudentName = "Ieva Kalna";
    e.prepare();
    EXPECT_EQ(e.windowTitle(), "Sekmju dati Ieva Kalna");
    // the latest study year is chosen and its semesters listed
    EXPECT_EQ(e.cmbMacGads->currentText(), "2024/2025");
    EXPECT_EQ(e.ISSEMESTRIS->count(), 2);
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts studiju kursa nosaukums !!!");
    e.ISSTUDKURSS->setCurrentIndex(e.ISSTUDKURSS->findData(course));
    e.courseChosen();
    EXPECT_EQ(e.KREDITPUNKTI->text(), "2.50");
    EXPECT_EQ(e.VEIDS->checkedId(), 1);
    e.cmbDocetajs->setCurrentIndex(e.cmbDocetajs->findData(teacher));
    e.ISSEMESTRIS->setCurrentIndex(e.ISSEMESTRIS->findData(sem1));
    e.ATZIME->setCurrentText("8");
    e.DATUMS->setText("15.01.2025");
    ASSERT_TRUE(e.save()) << prompts.lastMessage().toStdString();
    const int stored = e.savedKey();
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 8);
    EXPECT_DOUBLE_EQ(scalar("SELECT KREDITPUNKTI FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}).toDouble(), 2.5);

    // a copy stores nothing until saved; unchanged it is refused as a duplicate
    e.EditKey = -stored;
    e.prepare();
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 1);
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), "Šāds studiju kurss šajā semestrī un mācību gadā jau ir ievadīts !");
    // a sheet number is a whole number
    e.LAPAS_NR->setText("1a");
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), "Sekmju lapas Nr: \"1a\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!");
    e.LAPAS_NR->setText("02");
    e.ISSEMESTRIS->setCurrentIndex(e.ISSEMESTRIS->findData(sem2));
    ASSERT_TRUE(e.save()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(count("SELECT LAPAS_NR FROM O_ATZIMES WHERE ISN = :I", {{"I", e.savedKey()}}), 2);
    exec("DELETE FROM O_ATZIMES WHERE ISN = :I", {{"I", e.savedKey()}});
    e.EditKey = -stored;
    e.prepare();
    EXPECT_EQ(count("SELECT COUNT(*) FROM O_ATZIMES"), 1);
    // copying needs the same right as saving a new grade
    kv::core::MainFormDati().UserName = "LIETOTAJS";
    kv::core::MainFormDati().UserRights = "17_TTFF";
    e.prepare();
    EXPECT_FALSE(e.btSave->isEnabled());
    EXPECT_FALSE(e.save());
    kv::core::MainFormDati().UserRights = "17_TTTF";

    // editing one mark keeps the row's kind
    exec("UPDATE O_ATZIMES SET VEIDS = 3 WHERE ISN = :I", {{"I", stored}});
    e.EditKey = stored;
    e.prepare();
    EXPECT_TRUE(e.btSave->isEnabled());
    e.ATZIME->setCurrentText("10");
    ASSERT_TRUE(e.save()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(count("SELECT ATZIME FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 10);
    EXPECT_EQ(count("SELECT VEIDS FROM O_ATZIMES WHERE ISN = :I", {{"I", stored}}), 3);
    e.ATZIME->setCurrentText("11");
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), "Atzīmei jābūt no 0 līdz 10 !!!");
}

} // namespace kv::test

namespace kv::test {

// Every output of the menu "Atskaites" made from the window as a user would.
TEST_F(GradeWindowTest, ReportsMenuMakesTheWorkbooksAndExamSheets)
{
    exec("UPDATE N_SEMESTRI SET DATUMS_LIDZ = '2025-01-31' WHERE ISN = :S", {{"S", sem1}});
    const int a = student("Ieva", "Kalna");
    const int row = grade(a, sem1, "1", teacher, QDate(2025, 1, 10), 0, 8);
    exec("UPDATE O_ATZIMES SET KREDITPUNKTI = 2 WHERE ISN = :I", {{"I", row}});
    TO_AtzimesEdit w;
    w.show();
    QCoreApplication::processEvents();
    w.selectSheet(programme, "1", "A", QString(), "2024/2025", sem1, course, "1", teacher);
    ASSERT_EQ(w.grdVertejumi->count(), 1);
    const QString out = kv::core::MainFormDati().ReportOutDir;

    struct Workbook {
        int item;
        QString file, sheet, column;
    } books[] = {
        {9, "SekmesStudijuKursos.xlsx", "STUDENTI", "VIDĒJĀ_ATZĪME"},
        {10, "Reitings.xlsx", "PR_Kopā", "VIDĒJĀ_ATZĪME_PR_KOPĀ"},
    };
    for (const Workbook& b : books) {
        prompts.messages.clear();
        w.reportItems[b.item]->trigger();
        // the message names where the workbook is
        EXPECT_EQ(prompts.lastMessage(), QString("Atskaites fails %1 izveidots !!!\n%2").arg(b.file, QDir(out).absoluteFilePath(b.file)));
        const ReadBook book = ReadWithOpenpyxl(QDir(out).filePath(b.file));
        ASSERT_TRUE(book.error.isEmpty()) << book.error.toStdString();
        EXPECT_EQ(book.sheets[b.sheet].value(0, b.column).toString().toDouble(), 8.0) << b.file.toStdString();
    }
    // a workbook that cannot replace the old file says so, never "izveidots"
    QFile::remove(QDir(out).filePath("Reitings.xlsx"));
    ASSERT_TRUE(QDir().mkpath(QDir(out).filePath("Reitings.xlsx")));
    prompts.messages.clear();
    w.reportItems[10]->trigger();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Atskaites failu Reitings.xlsx neizdevās izveidot !!!"))
        << prompts.lastMessage().toStdString();
    // the writer's reason, naming the file, in the box itself
    EXPECT_TRUE(prompts.messages.last().shown.contains(QDir(out).filePath("Reitings.xlsx")))
        << prompts.messages.last().shown.toStdString();
    EXPECT_EQ(prompts.messages.last().detail.toStdString(), "");

    // the exam sheets: a cancelled template dialog makes nothing; a chosen one fills it
    QStringList opened;
    kv::core::SetFileViewer([&](const QString& file) {
        opened << file;
        return true;
    });
    kv::test::docx::Fixture f;
    f.body = kv::test::docx::p("<UZVARDS> <VARDS> <KURSA_NOS>");
    const QString templ = tempPath("Sagatave.docx");
    f.write(templ);
    w.reportItems[6]->trigger(); // no file queued: cancelled
    EXPECT_TRUE(opened.isEmpty());
    prompts.files = {templ};
    w.reportItems[6]->trigger();
    ASSERT_EQ(opened.size(), 1);
    // each says where it is, whether or not the desktop finds a program for it
    EXPECT_EQ(prompts.lastMessage(), "Dokuments saglabāts failā :\n" + opened[0]);
    prompts.files = {templ};
    w.grdVertejumi->setCurrentIndex(w.grdVertejumi->model()->index(0, 0));
    w.reportItems[7]->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(prompts.lastMessage(), "Dokuments saglabāts failā :\n" + opened[1]);
    for (const QString& file : opened) {
        EXPECT_EQ(QFileInfo(file).absolutePath(), QDir(kv::core::MainFormDati().ReportOutDir).absolutePath());
        const kv::word::Document doc = kv::word::Document::open(file);
        EXPECT_EQ(doc.paragraphs().value(0).text(), "Kalna Ieva Matemātika");
    }
    kv::core::SetFileViewer({});

    // an empty or mistyped sheet number is a message, not a conversion error nor a blank sheet
    for (const char* typed : {"", "abc"}) {
        w.cmbLapasNr->setEditText(QString::fromLatin1(typed));
        prompts.files = {templ};
        prompts.messages.clear();
        w.reportItems[6]->trigger();
        EXPECT_EQ(prompts.lastMessage(), "Lūdzu izvēlaties lapas numuru !!!") << typed;
        prompts.messages.clear();
        EXPECT_FALSE(w.sheetRequest(1, true, false).has_value()) << typed;
        EXPECT_EQ(prompts.lastMessage(), "Lūdzu izvēlaties lapas numuru !!!") << typed;
    }
    w.cmbLapasNr->setEditText("0");
    const std::optional<SheetPrintRequest> zero = w.sheetRequest(1, true, false);
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(zero->sheetNo, 0);
}

} // namespace kv::test
