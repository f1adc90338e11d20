/*
 * Drives the statistics window and the Koledza2 dialog through their real widgets and checks what
 * reaches the preview. The fixture replaces the preview function with one that lays out each
 * printable and stores the result, so a click on a print button returns at once and the test can
 * read the finished document. One test puts the real preview window back to check what happens
 * while it is open. The tests share the recorded lists, the fixture's database helpers and its
 * captured prompts, which have to be emptied between two checks in one test.
 */
#include "StateFixture.h"

#include "core/Rights.h"
#include "core/WindowGuard.h"
#include "platform/report/Preview.h"
#include "platform/report/PreviewWindow.h"
#include "platform/report/Printout.h"
#include "statereports/StatPage.h"
#include "statereports/TKoledza2.h"
#include "statereports/TPrKoledza2.h"
#include "statereports/TStatAtskaites.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include "core/ui/DateField.h"
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>

using namespace kv::statereports;
using namespace kv::statereports::test;
using kv::report::PreviewResult;

namespace {

class StateWindows : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        // every preview is laid out and recorded instead of shown
        kv::report::SetPreviewFunction([this](kv::report::Printable& p) {
            const kv::report::LayoutResult r = p.layout();
            // A document without pages is recorded under an empty title, so a later check for
            // non-empty titles also proves that each page produced output.
            previews << (r.document.pages.isEmpty() ? QString() : r.document.title);
            documents << r.document;
            return PreviewResult::Closed;
        });
    }
    void TearDown() override
    {
        // The recorder captures this fixture, so it is removed before the lists it writes to are
        // destroyed.
        kv::report::SetPreviewFunction({});
        StateTest::TearDown();
    }
    // Filled in step with `documents`: entry i of both comes from the same preview.
    QStringList previews;
    QList<kv::report::Document> documents;
};

} // namespace

TEST_F(StateWindows, StatisticsWindowPreviewsEachBuiltPageWithTheChosenStudyMode)
{
    student("Part", {{"ISSTUDPROGR", progG}, {"KURSS", 1}, {"IMATRIK_NR", "I-1"}});
    TStatAtskaites w;
    w.show();
    const QStringList built = {"spTitullapa", "spStudSad_1", "spStudSad_2", "spUznRez_1", "spUznRez_2", "spGradsKvalifikacija",
                               "spAugstskPersonals", "spTelpuPlatiba", "spFinansejumsBudzets", "spDatori", "sp14", "spIzzinas"};
    for (const QString& name : built) {
        // ASSERT rather than EXPECT, because the lines below dereference the button.
        ASSERT_TRUE(w.button(name)) << name.toStdString();
        EXPECT_TRUE(w.button(name)->isEnabled()) << name.toStdString();
        w.button(name)->click();
    }
    EXPECT_EQ(previews.size(), built.size());
    for (const QString& title : previews)
        EXPECT_FALSE(title.isEmpty());
    // every page of the form is built
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
        // The close button and the radio buttons open no page, so they are left out of this check.
        if (b != w.btClose && !qobject_cast<QRadioButton*>(b)) {
            EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
        }
    }
    // the admission pages take the report year
    EXPECT_EQ(w.page("spUznRez_2")->Gads, 2026);

    // one instance per page; the second press uses the study mode chosen now
    StatPage* table1 = w.page("spStudSad_1");
    EXPECT_EQ(table1->StudLaiks, 0);
    w.rbNepilna->setChecked(true);
    // Emptied so that documents[0] below is the second press and not one of the twelve before it.
    previews.clear();
    documents.clear();
    w.button("spStudSad_1")->click();
    EXPECT_EQ(w.page("spStudSad_1"), table1);
    EXPECT_EQ(table1->StudLaiks, 1);
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(namedTexts(documents[0], "Total2"), QStringList{"1 "}); // the part-time student
    w.button("spGradsKvalifikacija")->click();
    EXPECT_EQ(w.page("spGradsKvalifikacija")->Gads, 2026);

    // closing hides the window and keeps the choice
    w.btClose->click();
    EXPECT_FALSE(w.isVisible());
    w.show();
    EXPECT_TRUE(w.rbNepilna->isChecked());
}

TEST_F(StateWindows, AnOpenPreviewKeepsItsFields)
{
    kv::report::SetPreviewFunction({}); // the real preview window
    TStatAtskaites w;
    w.show();
    bool wasOpen = false;
    int modeWhileOpen = -1;
    // Queued before the click, since the click does not return until the preview closes; the
    // lambda runs in the event loop that the preview keeps going meanwhile.
    QTimer::singleShot(0, &w, [&] {
        StatPage* page = w.page("spTitullapa");
        kv::report::PreviewWindow* open = kv::report::openPreview(page->report());
        wasOpen = open != nullptr;
        w.rbNepilna->setChecked(true);
        w.button("spTitullapa")->click(); // returns at once: the preview is open
        // Still 0 although the radio button now says 1: a press during an open preview must not
        // change the page being shown.
        modeWhileOpen = page->StudLaiks;
        if (open)
            open->close();
    });
    w.button("spTitullapa")->click();
    EXPECT_TRUE(wasOpen);
    EXPECT_EQ(modeWhileOpen, 0);
    // with the preview closed the next press takes the new choice
    QTimer::singleShot(0, &w, [&] {
        // Without this close the click below would never return.
        if (auto* open = kv::report::openPreview(w.page("spTitullapa")->report()))
            open->close();
    });
    w.button("spTitullapa")->click();
    EXPECT_EQ(w.page("spTitullapa")->StudLaiks, 1);
}

TEST_F(StateWindows, Koledza2DialogListsAndPrints)
{
    const int s = student("Anna", {{"ISSTUDPROGR", progA}, {"KURSS", 1}, {"GRUPA", "DS-1"}, {"STUDIJU_FINANSEJUMS", 0},
                                   {"IMATRIK_DAT", QDate(2026, 9, 1)}});
    // The order is dated 30.08.2026 and the matriculation 01.09.2026, so the date expected in
    // column 6 shows that the list takes the order's.
    order(enrolKind, {s}, QDate(2026, 8, 30));
    TKoledza2 d;
    // the period starts as this month
    EXPECT_EQ(d.dtDatNo->date(), QDate(2026, 12, 1));
    EXPECT_EQ(d.dtDatLidz->date(), QDate(2026, 12, 31));
    d.show();
    EXPECT_EQ(d.grid->rowCount(), 1);
    EXPECT_EQ(d.grid->item(0, 4)->text(), QStringLiteral("Annas"));
    EXPECT_EQ(d.grid->item(0, 6)->text(), QStringLiteral("30.08.2026"));
    // Switching the financing refills the grid without a further press: the student has
    // STUDIJU_FINANSEJUMS 0 and drops out here, then counts again under rbBudzets.
    d.rbMaksa->setChecked(true);
    EXPECT_EQ(d.grid->rowCount(), 0);
    d.rbBudzets->setChecked(true);
    d.btAtskaite->click();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(namedTexts(documents[0], "SumKopa"), QStringList{"1"});
    EXPECT_EQ(d.printout().AtskDatLidz, QDate(2026, 12, 31));
    // a period that ends before it starts is refused with a message
    d.dtDatNo->setDate(QDate(2027, 1, 1));
    d.btAtskaite->click();
    EXPECT_EQ(documents.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Perioda sākums ir vēlāk par tā beigām !"));
}

TEST_F(StateWindows, WindowsTurnAwayAUserWithoutTheirRight)
{
    kv::core::MainFormDati().UserName = QStringLiteral("ANNA");
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry(QStringLiteral("03"), true, true, true, true);
    TStatAtskaites w;
    w.show();
    EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage());
    // The message is there once show() returns, but the window is checked for being hidden only
    // after pending events have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
    // Emptied so that the dialog's check cannot pass on the message left by the first window.
    prompts.messages.clear();
    TKoledza2 d;
    d.show();
    EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage());
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.grid->rowCount(), 0);
}
