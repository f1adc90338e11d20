#include "masterdata/CommittedOps.h"
#include "PlanFixture.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/plans/PlanRowsModel.h"
#include "masterdata/plans/RegisterPlans.h"
#include "masterdata/plans/StudyPlans.h"
#include "masterdata/plans/TO_StudPlans.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>

using namespace kv::masterdata;

namespace {

class StudyPlansWindow : public PlanFixture {
protected:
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
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
        Q_EMIT box->activated(i);
    }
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
    kv::core::Registry::instance().clear();
    RegisterStudyPlanWindows(kv::core::Registry::instance());
    EXPECT_TRUE(kv::core::Registry::instance().hasWindow(kv::ids::StudyPlans));

    loginWith("38_FTFF");
    QWidget* w = kv::core::Registry::instance().openWindow(kv::ids::StudyPlans, nullptr);
    ASSERT_NE(qobject_cast<TO_StudPlans*>(w), nullptr);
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
    for (const Case& c : cases) {
        loginWith(c.rights);
        TO_StudPlans w;
        w.show();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(child<QPushButton>(&w, "btParvietotUz")->isEnabled(), c.edit);
        EXPECT_EQ(child<QPushButton>(&w, "btParvietotNo")->isEnabled(), c.edit);
        EXPECT_EQ(child<QAction>(&w, "Pievienotstudijukursusnoatmias1")->isEnabled(), c.edit);
        EXPECT_EQ(child<QAction>(&w, "Pievienotvisaigrupai1")->isEnabled(), c.edit);
        EXPECT_TRUE(child<QAction>(&w, "Iezmtosieliktatmi1")->isEnabled());
        EXPECT_FALSE(child<QAction>(&w, "Studijuplnuatskaite1")->isEnabled()); // printout not built yet
        auto* plan = child<QTableView>(&w, "grdAtlasitie");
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
    EXPECT_EQ(child<QComboBox>(&w, "cmbMacGads")->currentText(), "2024/2025");

    onGroupA(w);
    EXPECT_EQ(AllKeys(students->rows()), (QList<int>{102, 101, 107, 100}));
    EXPECT_EQ(w.currentStudent(), 102);
    EXPECT_EQ(AllKeys(courses->rows()), (QList<int>{21, 22, 20}));
    choose(child<QComboBox>(&w, "cmbIndividPlans"), "IP1");
    EXPECT_EQ(AllKeys(students->rows()), QList<int>{107});
    choose(child<QComboBox>(&w, "cmbIndividPlans"), "Visi plāni");

    // two courses into the plan of the current student
    students->selectKey(100);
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
    ASSERT_TRUE(plan->model()->setData(yearCell, "2025/2026"));
    QCoreApplication::processEvents();
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS = 100 AND MAC_GADS = '2025/2026'"), 1);
    EXPECT_EQ(plan->model()->rowCount(), 2);

    // out of the plan again
    selectRows(plan, {0, 1});
    child<QPushButton>(&w, "btParvietotNo")->click();
    EXPECT_EQ(plan->model()->rowCount(), 0);
    EXPECT_EQ(count("O_STUDPLANI"), 0);
    EXPECT_EQ(AllKeys(courses->rows()).size(), 3);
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
    transfer->setChecked(true);
    EXPECT_TRUE(transferProgramme->isEnabled());
    EXPECT_EQ(transferProgramme->currentText(), "Programmēšana pārsk. PRP");
    EXPECT_EQ(AllKeys(courses->rows()), QList<int>{30});
    // choosing the main programme again returns to its courses
    choose(child<QComboBox>(&w, "cmbStudijuProgramma"), "Programmēšana PR");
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
    ASSERT_EQ(plan->model()->rowCount(), 2);
    selectRows(plan, {0, 1});
    child<QAction>(&w, "Iezmtosieliktatmi1")->trigger();
    EXPECT_EQ(w.work().RememberedPlanRows.count(u',') + 1, 2);

    child<QAction>(&w, "Noatlastiemstudijukursiem1")->trigger();
    EXPECT_EQ(count("O_ATZIMES", "ISSTUDENTS = 106"), 2);

    choose(child<QComboBox>(&w, "cmbGrupa"), "A");
    child<QAction>(&w, "Pievienotvisaigrupai1")->trigger();
    EXPECT_EQ(count("O_STUDPLANI", "ISSTUDENTS IN (100, 101, 102, 107)"), 8);
    EXPECT_EQ(plan->model()->rowCount(), 2); // the current student's plan shows them
}

} // namespace
