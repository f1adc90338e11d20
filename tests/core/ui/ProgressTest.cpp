// The progress of a long operation is gone when its result is told: the
// message that follows is answered with Enter, however long it stays up.
#include "core/ui/Progress.h"
#include "platform/prompts/Prompts.h"
#include "support/ProgramSeams.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

bool progressVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible())
            return true;
    return false;
}

// Shows the result through the real message box, as a window does, and
// presses Enter in it as a user would (through the window system, so a
// window blocked by another modal one does not get it) once it has been up
// `after` milliseconds. False: Enter did not close it.
bool resultAnsweredWithEnter(QWidget* window, int after, bool* progressSeen)
{
    bool pressed = false, forced = false;
    QTimer press, guard; // both end with this call
    press.setSingleShot(true);
    guard.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout, [&] {
        *progressSeen = progressVisible();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible() && b->windowHandle()) {
                QTest::keyClick(b->windowHandle(), Qt::Key_Return);
                pressed = true;
            }
        guard.start(300);
    });
    // a box that did not take the Enter is closed, so the test goes on
    QObject::connect(&guard, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible()) {
                forced = true;
                b->done(QMessageBox::Ok);
            }
    });
    press.start(after);
    kv::WidgetPrompts prompts;
    prompts.message(QStringLiteral("Importēti 2 ieraksti."), kv::Prompts::Icon::Information, {}, window);
    return pressed && !forced;
}

struct ShowDelay {
    explicit ShowDelay(int ms) { kv::test::setProgressShowDelay(ms); }
    ~ShowDelay() { kv::test::setProgressShowDelay({}); }
};

// Quick work never showed the progress; the result stays up longer than
// the progress waits before it appears. Slow work showed it; its last step
// closes it. Work that stops early (a fault, a cancel) closes it with
// finish() or with the object, before the message.
TEST(ProgressTest, TheResultAfterTheWorkIsAnsweredWithEnter)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* name;
        int showDelay;
        int total;
        int steps;
        bool finishEarly;
    } cases[] = {
        {"quick work, two lines", 500, 2, 2, false},
        {"slow work, shown", 0, 3, 3, false},
        {"stopped at the second of five", 0, 5, 2, true},
        {"unknown total", 0, 0, 4, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShowDelay delay(c.showDelay);
        kv::ui::DialogProgress progress(&window, QStringLiteral("Imports"));
        progress.start(c.total);
        bool shownDuringWork = false;
        for (int i = 1; i <= c.steps; ++i) {
            ASSERT_TRUE(progress.step(QStringLiteral("%1. rinda no %2").arg(i).arg(c.total)));
            shownDuringWork = shownDuringWork || progressVisible();
        }
        if (c.showDelay == 0) {
            EXPECT_TRUE(shownDuringWork) << "slow work shows its progress";
        }
        if (c.finishEarly)
            progress.finish();
        EXPECT_FALSE(progressVisible());
        bool progressSeen = true;
        EXPECT_TRUE(resultAnsweredWithEnter(&window, 800, &progressSeen));
        EXPECT_FALSE(progressSeen) << "the progress came back over the result";
    }
}

// "Pārtraukt" stops the work: every later step says so, also after the
// dialog closed at the end.
TEST(ProgressTest, CancelIsKeptToTheEnd)
{
    QWidget window;
    window.show();
    ShowDelay delay(0);
    kv::ui::DialogProgress progress(&window, QStringLiteral("Imports"));
    progress.start(3);
    ASSERT_TRUE(progress.step(QStringLiteral("1. rinda no 3")));
    QProgressDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            dialog = d;
    ASSERT_NE(dialog, nullptr);
    dialog->cancel();
    EXPECT_FALSE(progress.step(QStringLiteral("2. rinda no 3")));
    EXPECT_FALSE(progress.step(QStringLiteral("3. rinda no 3")));
    EXPECT_FALSE(progressVisible());
}

// A run does its units one at a time and begins none after the user's
// "Pārtraukt" or the program's end, also when the end comes while a unit
// runs a loop of its own (a preview) or lets events in (a step). The cases
// run in order: once the program is ending it stays so.
TEST(ProgressTest, ARunBeginsNoUnitAfterAStop)
{
    QWidget window;
    window.show();
    ShowDelay delay(0);
    enum class Stop { None, Cancel, Throw, EndInOwnLoop, AlreadyEnding };
    const struct {
        const char* name;
        Stop stop;
        kv::ui::RunEnd end;
        int done;
    } cases[] = {
        {"to the end", Stop::None, kv::ui::RunEnd::Done, 6},
        {"Pārtraukt in the third", Stop::Cancel, kv::ui::RunEnd::Cancelled, 3},
        {"the third throws", Stop::Throw, kv::ui::RunEnd::Cancelled, 3},
        {"the program ends in the third unit's own loop", Stop::EndInOwnLoop, kv::ui::RunEnd::Ended, 3},
        {"the program has ended", Stop::AlreadyEnding, kv::ui::RunEnd::Ended, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kv::ui::DialogProgress progress(&window, QStringLiteral("Studiju kartes"));
        int done = 0;
        kv::ui::RunEnd end = kv::ui::RunEnd::Cancelled;
        bool thrown = false;
        try {
        end = kv::ui::RunEach(
            6, progress,
            [](int i) { return QString::number(i + 1); },
            [&](int i) {
                ++done;
                if (i != 2)
                    return true;
                if (c.stop == Stop::Cancel)
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
                            d->cancel();
                if (c.stop == Stop::Throw)
                    throw std::runtime_error("datu bāze nav pieejama");
                if (c.stop == Stop::EndInOwnLoop) {
                    QEventLoop own;
                    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
                    own.exec();
                }
                return true;
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        EXPECT_EQ(thrown, c.stop == Stop::Throw);
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(done, c.done);
    }
}

} // namespace
