/*
 * Checks the path from a menu item to its result: an id is looked up in the registry, its opener
 * takes a PrintoutRequest, and the outcome is a prompt message or one preview per selected
 * student. Previews are recorded by the fixture, and a substitute semester picker logs its calls
 * in the same list as the messages. Two tests bring back the real semester dialog and the real
 * preview window and drive them from a zero-delay timer queued before the blocking call. The last
 * test goes through the student list's menu.
 */
#include "PrintoutFixture.h"

#include "core/Registry.h"
#include "core/StudentListPrintouts.h"
#include "affairs/printouts/StudentPrintouts.h"
#include "affairs/printouts/TGetSemestris.h"
#include "affairs/printouts/TPrStudijuKarte.h"
#include "platform/report/PreviewWindow.h"
#include "support/ProgramWait.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>

using namespace kv::affairs;
using namespace kv::affairs::test;
using namespace kv::core;

namespace {

// Registers the printout openers before each test and swaps the semester dialog for a function
// that answers sem1 at once.
class Menu : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        RegisterAffairsPrintouts(kv::core::Registry::instance());
        // The lambda holds a pointer to this fixture; the base TearDown clears the picker, so it
        // does not outlive the test.
        SetSemesterPicker([this](QWidget*) {
            events << "picker";
            return QString::number(sem1);
        });
    }
    QStringList events;
};

// Finds an open window by its class from inside a timer callback, where the test has no pointer to
// it. Hidden widgets are passed over, and the result is null when none is visible.
template <class W> W* visibleTopLevel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<W*>(w); found && found->isVisible())
            return found;
    return nullptr;
}

} // namespace

// Opens ten printouts with an empty request. openPrintout still returns true, because true means
// that the id has an opener, not that something was printed; an unknown id gives false.
TEST_F(Menu, EveryItemHasAnOpenerAndSaysWhenNothingIsSelected)
{
    namespace ids = printout_ids;
    const struct {
        const char* id;
        bool picker;
        const char* message;
    } items[] = {
        {ids::StudyCard, false, "Nav izvēlēti studenti,kuriem drukāt studenta karti !!!"},
        {ids::StudyCardBySemester, true, "Nav izvēlēti studenti, kuriem drukāt studenta karti !!!"},
        {ids::CertificatePassed, false, "Nav izvēlēti studenti, kuriem drukāt izziņu !!!"},
        {ids::CertificateAll, false, "Nav izvēlēti studenti, kuriem drukāt izziņu !!!"},
        {ids::AcademicVLB, false, "Nav izvēlēti studenti,kuriem drukāt akadēmisko izziņu !!!"},
        {ids::AcademicPLOVU, false, "Nav izvēlēti studenti,kuriem drukāt akadēmisko izziņu !!!"},
        {ids::StudyProgress, false, "Nav izvēlēti studenti,kuriem drukāt studenta gaitas atskaiti !!!"},
        {ids::GradeBook, true, "Nav izvēlēti studenti, kuriem drukāt atzīmju grāmatiņu !!!"},
        {ids::IndividualPlan, true, "Nav izvēlēti studenti, kuriem drukāt individuālo studiju plānu !!!"},
        {ids::StudyPlans, false, "Nav izvēlēti studenti, kuriem drukāt studiju plānu !!!"},
    };
    for (const auto& item : items) {
        // Both logs start empty for each item, so a message left by the previous one cannot pass
        // for this one's.
        events.clear();
        prompts.messages.clear();
        ASSERT_TRUE(Registry::instance().openPrintout(item.id, {})) << item.id;
        events << prompts.lastMessage();
        // the semester items show the picker first and the message afterwards
        const QStringList expected = item.picker ? QStringList{"picker", QString::fromUtf8(item.message)}
                                                 : QStringList{QString::fromUtf8(item.message)};
        EXPECT_EQ(events, expected) << item.id;
    }
    // These two are only looked up, not opened, so they have no message in the table above.
    EXPECT_TRUE(Registry::instance().hasPrintout(ids::StudentList));
    EXPECT_TRUE(Registry::instance().hasPrintout(ids::ProgrammeCourses));
    EXPECT_FALSE(Registry::instance().openPrintout("affairs.print.none", {}));
    EXPECT_TRUE(previews.isEmpty());
}

TEST_F(Menu, SelectedStudentsGetOnePreviewEachInListOrderForOneSemester)
{
    const int a = student("Anna", "Zariņa");
    const int b = student("Bruno", "Ābols");
    const int c = student("Cilda", "Kalna");
    // The codes carry the student's key, so a course text shows whose document it stands in. The
    // sem2 course must stay out, because the picker answers sem1.
    for (int s : {a, b, c}) {
        grade(s, course(QStringLiteral("K-%1").arg(s), "Kurss"), sem1, 8, 0, 2, 3);
        grade(s, course(QStringLiteral("X-%1").arg(s), "Cits semestris"), sem2, 8, 0, 2, 3);
    }
    PrintoutRequest request;
    // Neither the order of creation (a, b, c) nor that of the surnames (b, c, a), so sorting by
    // either would fail the check on names.
    request.studentKeys = {c, a, b}; // the list's order
    ASSERT_TRUE(Registry::instance().openPrintout(printout_ids::StudyCardBySemester, request));
    EXPECT_EQ(events, QStringList{"picker"}); // one choice serves all
    ASSERT_EQ(previews.size(), 3);
    QStringList names, courses;
    for (const auto& doc : previews) {
        names << one(doc, "StudVardsUzvards");
        courses << namedTexts(doc, "Prieksmets");
    }
    EXPECT_EQ(names, (QStringList{"Cilda Kalna", "Anna Zariņa", "Bruno Ābols"}));
    EXPECT_EQ(courses, (QStringList{QStringLiteral("K-%1 Kurss").arg(c), QStringLiteral("K-%1 Kurss").arg(a),
                                    QStringLiteral("K-%1 Kurss").arg(b)}));
}

TEST_F(Menu, SemesterPickerOffersEverySemesterAndStartsWithNoChoice)
{
    SetSemesterPicker({}); // the real dialog
    QStringList offered;
    int startIndex = 0;
    // PickSemester blocks while the dialog is open, so the callback is queued first and runs from
    // the event loop during that call. It fills locals by reference, which are read after the call
    // returns.
    QTimer::singleShot(0, [&] {
        auto* dialog = visibleTopLevel<TGetSemestris>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Semestris");
        for (int i = 0; i < dialog->ISSEMESTRIS->count(); ++i)
            offered << dialog->ISSEMESTRIS->itemText(i);
        startIndex = dialog->ISSEMESTRIS->currentIndex();
        // Index 1 is "0-2022/2023-0. sem.", the fixture's transfer semester, whose key must come
        // back as text.
        dialog->ISSEMESTRIS->setCurrentIndex(1);
        dialog->btOK->click();
    });
    const QString chosen = PickSemester(nullptr);
    // the newest study year first, then by number
    EXPECT_EQ(offered, (QStringList{"3-2023/2024-3. sem.", "0-2022/2023-0. sem.", "1-2022/2023-1. sem.",
                                    "2-2022/2023-2. sem."}));
    // -1 is Qt's index for no current item. startIndex began at 0, so this value was read from the
    // dialog.
    EXPECT_EQ(startIndex, -1);
    EXPECT_EQ(chosen, QString::number(transfer));

    // shown again: no choice kept, and closing without one gives "0"
    QTimer::singleShot(0, [&] {
        auto* dialog = visibleTopLevel<TGetSemestris>();
        ASSERT_NE(dialog, nullptr);
        startIndex = dialog->ISSEMESTRIS->currentIndex();
        dialog->reject();
    });
    EXPECT_EQ(PickSemester(nullptr), "0");
    EXPECT_EQ(startIndex, -1);
}

TEST_F(Menu, StudyCardPreviewSavesAPdfWithLatvianText)
{
    kv::report::SetPreviewFunction({}); // the real preview window
    const int s = student("Līga", "Ābele", {{"PILSETA", "Ķekava"}});
    const QString pdf = tempPath("karte.pdf");
    // Answers the file prompt for save(), so it has to be queued before the window opens.
    prompts.files.push_back(pdf);
    int pages = 0;
    QTimer::singleShot(0, [&] {
        auto* window = visibleTopLevel<kv::report::PreviewWindow>();
        ASSERT_NE(window, nullptr);
        pages = window->pageCount();
        // The order matters: close() ends the blocking Preview() below, which then returns Closed.
        window->save();
        window->close();
    });
    TPrStudijuKarte form;
    form.IsStudents = s;
    EXPECT_EQ(form.Preview(), PreviewResult::Closed);
    EXPECT_EQ(pages, 1);

    QProcess p;
    // pdftotext must be on the PATH. The final "-" sends the text to standard output, in the UTF-8
    // that fromUtf8 expects below.
    p.start("pdftotext", {"-enc", "UTF-8", "-layout", pdf, "-"});
    ASSERT_TRUE(kv::test::WaitFinished(p));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    // The date follows from the clock, which the fixture fixes at 15 March 2024, and "Ķekava" from
    // the PILSETA given to this student.
    for (const char* expected : {"Studiju karte", "Rīgas Biznesa koledža", "Ābele", "Ķekava",
                                 "Pārcelšana citā stud. programmā rīkojuma Nr :", "2024.gada 15.martā"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
}

TEST_F(Menu, StudentListMenuOpensEachPrintoutWithTheListsStateAndKeepsFinanceDisabled)
{
    const int a = student("Anna", "Zariņa");
    student("Bruno", "Ābols");
    QMenu menu;
    PrintoutRequest state;
    state.studentKeys = {a};
    // The callback returns the state as it is when an item is triggered, so the changes to state
    // further down take effect without building the menu again.
    const QList<QAction*> actions = AddStudentListPrintoutItems(&menu, [&] { return state; });
    QStringList texts;
    QList<bool> enabled;
    for (QAction* action : actions) {
        texts << action->text();
        enabled << action->isEnabled();
    }
    EXPECT_EQ(texts, (QStringList{"Studentu saraksts", "Studiju karte", "Studiju karte (VLB)",
                                  "Izziņa (tikai nokārtotie studiju kursi)", "Izziņa (visi studiju kursi)",
                                  "Akadēmiskā izziņa (VLB)", "Akadēmiskā izziņa (PLOVU)", "Studiju gaita",
                                  "Studenta atzīmju grāmatiņa", "Individuālais studiju plāns",
                                  "Studenta bilance (rēķini)",
                                  "Summas par studentiem, grupām, studiju programmām, apmaksām"}));
    EXPECT_EQ(enabled, (QList<bool>{true, true, true, true, true, true, true, true, true, true, false, false}));
    // The returned list is flat although this item sits in a submenu. The title is read as a
    // property because parentWidget() gives a plain QWidget.
    EXPECT_EQ(actions[10]->parentWidget()->property("title").toString(), "Finansu atsakites");

    actions[1]->trigger(); // "Studiju karte" for the selected student
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(one(previews.last(), "UZVARDS"), "Zariņa");

    state.studentKeys.clear(); // the list printout uses the filter, not the selection
    state.filterIsnList = QString::number(a);
    state.statusIndex = 3;
    actions[0]->trigger();
    ASSERT_EQ(previews.size(), 2);
    // Bruno is in the table as well, so the single name shows that the filter was applied.
    EXPECT_EQ(namedTexts(previews.last(), "ShFIO"), QStringList{"Zariņa Anna"});
}
