/*
 * Drives the study plans window the way a clerk does and checks the grids and the database after
 * it. Widgets are found by object name; the programme, course and group boxes fill the student
 * grid, and its current student decides which courses and which plan rows are shown. Buttons, menu
 * actions and cell editors then write through the window, and the tests compare the reloaded grids
 * with O_STUDPLANI and O_ATZIMES. The login has to be set before a window is built and shown,
 * because opening it and enabling its writing controls depend on the user's rights.
 */
#include "masterdata/CommittedOps.h"
#include "PlanFixture.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/plans/PlanRowsModel.h"
#include "masterdata/plans/RegisterPlans.h"
#include "masterdata/plans/StudyPlans.h"
#include "masterdata/plans/TO_StudPlans.h"
#include "support/Workstation.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

using namespace kv::masterdata;

namespace {

class StudyPlansWindow : public PlanFixture {
protected:
    // The object names are part of what the tests rely on: after a widget is renamed, the lookup
    // gives null and the failure shows the name that was sought.
    template <typename T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QLatin1String(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    // Chooses an item of a filter box the way the user does.
    static void choose(QComboBox* box, const QString& text)
    {
        // findText matches the whole text by default, so the caller gives the item exactly as
        // shown. A missing item ends this helper with a failure and leaves the box as it was.
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        // setCurrentIndex does not emit activated, which Qt keeps for a choice by the user, so it
        // is sent by hand. It also goes out when the item was already current.
        Q_EMIT box->activated(i);
    }
    // An empty list just clears the selection. Selecting through the selection model does not move
    // the current cell.
    static void selectRows(QTableView* view, const QList<int>& rowNumbers)
    {
        view->selectionModel()->clearSelection();
        for (int r : rowNumbers)
            view->selectionModel()->select(view->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // The window on programme 5, course 1, group A.
    static void onGroupA(TO_StudPlans& w)
    {
        choose(child<QComboBox>(&w, "cmbStudijuProgramma"), "Programmēšana PR");
        choose(child<QComboBox>(&w, "cmbKurss"), "1");
        choose(child<QComboBox>(&w, "cmbGrupa"), "A");
    }
};

TEST_F(StudyPlansWindow, RegisteredAndGuardedByItsRight)
{
    // The registry is one shared object. Clearing it first makes hasWindow prove this
    // registration, and clearing it at the end keeps the window out of later tests.
    kv::core::Registry::instance().clear();
    RegisterStudyPlanWindows(kv::core::Registry::instance());
    EXPECT_TRUE(kv::core::Registry::instance().hasWindow(kv::ids::StudyPlans));

    loginWith("38_FTFF");
    // The object is created even for a user without the right; the refusal shows in the message
    // and in the window staying hidden.
    QWidget* w = kv::core::Registry::instance().openWindow(kv::ids::StudyPlans, nullptr);
    ASSERT_NE(qobject_cast<TO_StudPlans*>(w), nullptr);
    // Lets events queued while opening run before the visibility is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību atvērt šo logu !!!");
    EXPECT_EQ(child<QComboBox>(w, "cmbStudijuProgramma")->count(), 0); // nothing read for that user
    kv::core::Registry::instance().clear();
}

TEST_F(StudyPlansWindow, WritingControlsFollowTheEditRight)
{
    struct Case {
        QString rights;
        bool edit;
    } cases[] = {{"38_TFFF", false}, {"38_TTFF", true}};
    // Each case logs in first and then builds a fresh window, so no state is carried over from the
    // other user.
    for (const Case& c : cases) {
        loginWith(c.rights);
        TO_StudPlans w;
        w.show();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(child<QPushButton>(&w, "btParvietotUz")->isEnabled(), c.edit);
        EXPECT_EQ(child<QPushButton>(&w, "btParvietotNo")->isEnabled(), c.edit);
        EXPECT_EQ(child<QAction>(&w, "Pievienotstudijukursusnoatmias1")->isEnabled(), c.edit);
        EXPECT_EQ(child<QAction>(&w, "Pievienotvisaigrupai1")->isEnabled(), c.edit);
        // Remembering plan rows changes no data, so it is open to a user who may only look.
        EXPECT_TRUE(child<QAction>(&w, "Iezmtosieliktatmi1")->isEnabled());
        EXPECT_FALSE(child<QAction>(&w, "Studijuplnuatskaite1")->isEnabled()); // printout not built yet
        auto* plan = child<QTableView>(&w, "grdAtlasitie");
        // The cast holds only while the plan grid works directly on a PlanRowsModel, with no proxy
        // model between. The flag is checked besides the buttons because typing into a cell is a
        // way of writing too.
        EXPECT_EQ(static_cast<PlanRowsModel*>(plan->model())->editable(), c.edit);
    }
}

TEST_F(StudyPlansWindow, ChoosingTheGroupAndMovingCoursesThroughTheGrids)
{
    TO_StudPlans w;
    w.show();
    auto* students = child<kv::ui::KeyedGrid>(&w, "grdStudentuSar");
    auto* courses = child<kv::ui::KeyedGrid>(&w, "grdNeatlasitie");
    auto* plan = child<QTableView>(&w, "grdAtlasitie");
    // The year is preset before anything is chosen, and it is the year that the courses moved
    // below receive.
    EXPECT_EQ(child<QComboBox>(&w, "cmbMacGads")->currentText(), "2024/2025");

    onGroupA(w);
    EXPECT_EQ(AllKeys(students->rows()), (QList<int>{102, 101, 107, 100}));
    // The first student of the sorted list becomes current by itself, and the course list is
    // filled for that student without a further click.
    EXPECT_EQ(w.currentStudent(), 102);
    EXPECT_EQ(AllKeys(courses->rows()), (QList<int>{21, 22, 20}));
    choose(child<QComboBox>(&w, "cmbIndividPlans"), "IP1");
    EXPECT_EQ(AllKeys(students->rows()), QList<int>{107});
    choose(child<QComboBox>(&w, "cmbIndividPlans"), "Visi plāni");

    // two courses into the plan of the current student
    students->selectKey(100);
    // Rows 0 and 2 of the list 21, 22, 20 are courses 21 and 20, so 22 is what remains after the
    // move.
    selectRows(courses, {0, 2});
    child<QPushButton>(&w, "btParvietotUz")->click();
    EXPECT_EQ(plan->model()->rowCount(), 2);
    EXPECT_EQ(AllKeys(courses->rows()), QList<int>{22});
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100 AND MAC_GADS = '2024/2025'"), 2);

    // "Reverss" turns the selection of the other list around
    selectRows(courses, {});
    child<QPushButton>(&w, "btReverss")->click();
    EXPECT_EQ(SelectedKeys(courses), QList<int>{22});

    // typing over a cell writes it
    const QModelIndex yearCell = plan->model()->index(0, 1);
    // Column 1 holds the study year. Writing through the model takes the same path as a finished
    // cell edit, so the change has to reach the table.
    ASSERT_TRUE(plan->model()->setData(yearCell, "2025/2026"));
    QCoreApplication::processEvents();
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100 AND MAC_GADS = '2025/2026'"), 1);
    // Only one of the two rows got the new year; the other has to survive the edit and any reload.
    EXPECT_EQ(plan->model()->rowCount(), 2);

    // out of the plan again
    selectRows(plan, {0, 1});
    child<QPushButton>(&w, "btParvietotNo")->click();
    EXPECT_EQ(plan->model()->rowCount(), 0);
    EXPECT_EQ(count("O_STUDPLANI"), 0);
    // Courses taken out of the plan are offered again, which makes the list three long as at the
    // start.
    EXPECT_EQ(AllKeys(courses->rows()).size(), 3);
}

// A plan cell whose typed text does not read: the message names the
// problem, then the same cell is open again with the typed text selected,
// so the clerk sees which one it was and corrects it; nothing is written.
TEST_F(StudyPlansWindow, ACellThatDoesNotReadOpensAgainWithItsTextSelected)
{
    // The rows are in the table before the window reads the student's plan, so no reload has to be
    // forced.
    kv::test::addCourseToPlan(20, 100, "2024/2025");
    kv::test::addCourseToPlan(21, 100, "2024/2025");
    TO_StudPlans w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // Typed keys go to the widget with the focus, so the window has to be on screen and active
    // before the first cell is opened.
    w.activateWindow();
    onGroupA(w);
    child<kv::ui::KeyedGrid>(&w, "grdStudentuSar")->selectKey(100);
    auto* plan = child<QTableView>(&w, "grdAtlasitie");
    ASSERT_EQ(plan->model()->rowCount(), 2);
    const auto* model = static_cast<PlanRowsModel*>(plan->model());
    // Row 1 is course 21, since its semester 2 sorts after semester 1 of course 20. The row is
    // remembered by key and its index looked up anew each time, because an index may no longer be
    // valid after the model reloads.
    const int second = model->keyOf(model->index(1, 0));
    const auto stored = [&](const char* column) {
        return scalar(QStringLiteral("SELECT %1 FROM O_STUDPLANI WHERE ISN = :K").arg(QLatin1String(column)),
                      {{"K", second}});
    };
    // Finds the column by field name, so the test does not depend on the column order. An unknown
    // field gives -1, which leads to an invalid index.
    const auto columnOf = [&](const char* field) {
        for (int c = 0; c < model->columns().size(); ++c)
            if (model->columns()[c].field == QLatin1String(field))
                return c;
        return -1;
    };
    // ASSERT_TRUE leaves only this lambda, which therefore returns nothing; the case goes on after
    // a failure.
    const auto type = [&](const QModelIndex& cell, const QString& text, Qt::Key end = Qt::Key_Return) {
        ASSERT_TRUE(kv::test::typeIntoCell(plan, cell, text, end));
    };
    struct Case {
        const char* column;
        QString typed;
        const char* message;
        Qt::Key end = Qt::Key_Return;
    } cases[] = {
        {"KREDITPUNKTI", "2,5 KP", "Kredītp.: \"2,5 KP\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        // Tab has opened the next cell meanwhile: the refused one opens instead
        {"KREDITPUNKTI", "2;5", "Kredītp.: \"2;5\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!",
         Qt::Key_Tab},
        {"ECTS_PUNKTI", "tris", "ECT: \"tris\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"ECTS_PUNKTI", "nan", "ECT: \"nan\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"ECTS_PUNKTI", "4.125", "ECT: \"4.125\" ir pārāk daudz ciparu aiz komata (ne vairāk kā 2) !!!"},
        {"PARS_DAT", "31.02.2023", "Nav korekts datums !!!"},
        {"SEMESTRIS", "otrais", "Nav korekts semestra numurs !!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const QVariant before = stored(c.column);
        prompts.messages.clear();
        type(model->indexOfKey(second).siblingAtColumn(columnOf(c.column)), c.typed, c.end);
        // Exactly one message: opening the cell again must not check the text a second time and
        // repeat it.
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(stored(c.column), before);
        // the same cell, current and open, holding what was typed, selected
        const QModelIndex cell = model->indexOfKey(second).siblingAtColumn(columnOf(c.column));
        ASSERT_TRUE(kv::test::OpenWithTextSelected(plan, cell, c.typed));
        QTest::keyClick(plan->indexWidget(cell), Qt::Key_Escape); // the clerk gives up: the stored value shows again
        kv::test::settleEvents();
        // indexWidget gives the open editor of a cell, so null means it is closed. The next case
        // then starts from a plan without a leftover editor.
        EXPECT_EQ(plan->indexWidget(cell), nullptr);
    }
    // corrected where it stands, it is written
    prompts.messages.clear();
    type(model->indexOfKey(second).siblingAtColumn(columnOf("KREDITPUNKTI")), "x");
    ASSERT_EQ(prompts.messages.size(), 1);
    // The refused cell is still the current one, so its editor can be fetched without looking up
    // the row again.
    auto* editor = qobject_cast<QLineEdit*>(plan->indexWidget(plan->currentIndex()));
    ASSERT_NE(editor, nullptr);
    // Typing replaces the selected "x". Without the selection the text would become "x2,5" or
    // "2,5x" and be refused again.
    QTest::keyClicks(editor, "2,5"); // over the selected text
    QTest::keyClick(editor, Qt::Key_Return);
    kv::test::settleEvents();
    // Still the one message from "x": the corrected text raised none.
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_DOUBLE_EQ(stored("KREDITPUNKTI").toDouble(), 2.5);
    EXPECT_EQ(plan->indexWidget(plan->currentIndex()), nullptr);
}

// The points of the plan show every decimal they have, with the
// workstation's separator, as the course list beside them shows its points;
// a cell opened for typing starts from the same text.
TEST_F(StudyPlansWindow, PointsTakeTheWorkstationsSeparator)
{
    kv::test::addCourseToPlan(22, 100, "2024/2025"); // 1.5 points, 2.25 ECTS
    for (const QChar point : {QChar(u','), QChar(u'.')}) {
        SCOPED_TRACE(QString(point).toStdString());
        // Declared before the window so that the separator is in force when the window is built.
        // The variable needs its name: an unnamed object would be gone at the end of the
        // statement.
        const kv::test::WorkstationPoint workstation(point);
        TO_StudPlans w;
        w.show();
        onGroupA(w);
        child<kv::ui::KeyedGrid>(&w, "grdStudentuSar")->selectKey(100);
        auto* plan = child<QTableView>(&w, "grdAtlasitie");
        const auto* model = static_cast<PlanRowsModel*>(plan->model());
        ASSERT_EQ(model->rowCount(), 1);
        // Takes the column by field and gives a std::string, which gtest prints readably when a
        // comparison fails. A missing field is reported by name instead of passing as an empty
        // cell.
        const auto cell = [&](const kv::ui::RowSetModel* m, int row, const char* field, int role = Qt::DisplayRole) {
            for (int c = 0; c < m->columns().size(); ++c)
                if (m->columns()[c].field == QLatin1String(field))
                    return m->index(row, c).data(role).toString().toStdString();
            ADD_FAILURE() << field;
            return std::string();
        };
        // Builds the expected text with the separator of this round: "2" and "25" become 2,25 and
        // then 2.25. Whole points keep one decimal, so 3 is expected as 3,0 and then 3.0.
        const auto number = [&](const char* whole, const char* decimals) {
            return (QString::fromLatin1(whole) + point + QString::fromLatin1(decimals)).toStdString();
        };
        EXPECT_EQ(cell(model, 0, "KREDITPUNKTI"), number("1", "5"));
        EXPECT_EQ(cell(model, 0, "ECTS_PUNKTI"), number("2", "25"));
        EXPECT_EQ(cell(model, 0, "KREDITPUNKTI", Qt::EditRole), number("1", "5"));
        // the course list beside: "Angļu valoda", 3 points
        EXPECT_EQ(cell(child<kv::ui::KeyedGrid>(&w, "grdNeatlasitie")->rows(), 0, "KREDITPUNKTI"), number("3", "0"));
    }
}

TEST_F(StudyPlansWindow, TransferBoxOffersTheTransferProgrammesCourses)
{
    TO_StudPlans w;
    w.show();
    onGroupA(w);
    auto* courses = child<kv::ui::KeyedGrid>(&w, "grdNeatlasitie");
    auto* transfer = child<QCheckBox>(&w, "chkParskaitisana");
    auto* transferProgramme = child<QComboBox>(&w, "cmbParskStudProgr");
    EXPECT_FALSE(transferProgramme->isEnabled());
    // setChecked emits toggled but not clicked, so the window has to react to the change of state
    // for the lines below to hold.
    transfer->setChecked(true);
    EXPECT_TRUE(transferProgramme->isEnabled());
    // Programme 6 is the only one with ISPAMATAPROGR = 5 and is preselected, so its course 30
    // shows at once.
    EXPECT_EQ(transferProgramme->currentText(), "Programmēšana pārsk. PRP");
    EXPECT_EQ(AllKeys(courses->rows()), QList<int>{30});
    // choosing the main programme again returns to its courses
    choose(child<QComboBox>(&w, "cmbStudijuProgramma"), "Programmēšana PR");
    // The programme box already stood on this item, so its index did not change. The activated
    // signal alone has to untick the transfer box and bring back the courses of programme 5.
    EXPECT_FALSE(transfer->isChecked());
    EXPECT_EQ(AllKeys(courses->rows()), (QList<int>{21, 22, 20}));
}

TEST_F(StudyPlansWindow, ContextMenuCopiesToTheGroupAndMakesExamSheets)
{
    kv::test::addCourseToPlan(20, 106, "2024/2025");
    kv::test::addCourseToPlan(22, 106, "2024/2025");
    TO_StudPlans w;
    w.show();
    choose(child<QComboBox>(&w, "cmbStudijuProgramma"), "Programmēšana PR");
    choose(child<QComboBox>(&w, "cmbKurss"), "1");
    choose(child<QComboBox>(&w, "cmbGrupa"), "B");
    auto* plan = child<QTableView>(&w, "grdAtlasitie");
    // Student 106 is alone in group B and so becomes current, which puts the two rows added above
    // into the plan grid.
    ASSERT_EQ(plan->model()->rowCount(), 2);
    selectRows(plan, {0, 1});
    child<QAction>(&w, "Iezmtosieliktatmi1")->trigger();
    // The keys are joined by commas with none at the end, so two keys contain one comma.
    EXPECT_EQ(w.work().RememberedPlanRows.count(u',') + 1, 2);

    // Works on the rows selected in the plan grid, one grade row for each of the two.
    child<QAction>(&w, "Noatlastiemstudijukursiem1")->trigger();
    EXPECT_EQ(count("O_ATZIMES", "ISSTUDENTS = 106"), 2);

    // The remembered rows have to outlast the change of group, although the plan grid now shows
    // another student.
    choose(child<QComboBox>(&w, "cmbGrupa"), "A");
    child<QAction>(&w, "Pievienotvisaigrupai1")->trigger();
    // Four listed students times two remembered rows make 8. Their plans were empty, so no row
    // meets a duplicate and no question is due.
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS IN (100, 101, 102, 107)"), 8);
    EXPECT_EQ(plan->model()->rowCount(), 2); // the current student's plan shows them
}

} // namespace
