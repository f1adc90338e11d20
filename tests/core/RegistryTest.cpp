#include "core/MyProcLookups.h"
#include "core/Registry.h"
#include "platform/db/Connection.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using kv::core::Registry;

namespace {

class RegistryTest : public ::testing::Test {
protected:
    void TearDown() override { Registry::instance().clear(); }
};

TEST_F(RegistryTest, StartupStepsRunByOrderThenInTheOrderAdded)
{
    Registry& r = Registry::instance();
    QStringList ran;
    r.addStartupStep(50, [&](kv::db::Transaction&) { ran << "b50"; });
    r.addStartupStep(10, [&](kv::db::Transaction&) { ran << "a10"; });
    r.addStartupStep(50, [&](kv::db::Transaction&) { ran << "c50"; });
    // the steps get the start-up's transaction; these ones do not use it
    kv::db::Connection unopened;
    kv::db::Transaction tr(unopened);
    r.runStartupSteps(tr);
    EXPECT_EQ(ran, (QStringList{"a10", "b50", "c50"}));
}

TEST_F(RegistryTest, WindowsPrintoutsAndProvidedInterfacesAreFoundByIdOrType)
{
    struct Chooser : kv::core::PersonalCodeChooser {
        int choose(const QString&) override { return 7; }
    } chooser;
    Registry& r = Registry::instance();
    EXPECT_FALSE(r.hasWindow("x.window"));
    EXPECT_EQ(r.window("x.window", nullptr), nullptr);
    EXPECT_FALSE(r.hasPrintout("x.print"));
    EXPECT_FALSE(r.openPrintout("x.print", {}));
    EXPECT_EQ(r.provided<kv::core::PersonalCodeChooser>(), nullptr);

    int made = 0;
    r.addWindow("x.window", [&](QWidget*) {
        ++made;
        return new QWidget;
    });
    int printed = 0;
    r.addPrintout("x.print", [&](const kv::core::PrintoutRequest& q) { printed += q.programmeIsn; });
    r.provide<kv::core::PersonalCodeChooser>(&chooser);

    QWidget* w = r.window("x.window", nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(r.window("x.window", nullptr), w); // one instance, made once
    EXPECT_EQ(made, 1);
    kv::core::PrintoutRequest q;
    q.programmeIsn = 3;
    EXPECT_TRUE(r.openPrintout("x.print", q));
    EXPECT_EQ(printed, 3);
    EXPECT_EQ(kv::core::personalCodeChooser(), &chooser);

    r.clear();
    EXPECT_FALSE(r.hasWindow("x.window"));
    EXPECT_FALSE(r.hasPrintout("x.print"));
    EXPECT_EQ(kv::core::personalCodeChooser(), nullptr);
}

// A window's first showing places it just below the owner's bar, across the
// middle of the screen and whole on it. One larger than the room its screen
// has is made to fit, frame and all, never below its least size; where even
// that does not fit, its top left corner stays on the screen, with its title
// and first buttons in reach. A window that fits keeps its size.
TEST_F(RegistryTest, AWindowsFirstShowingPlacesItBelowTheBarWholeOnTheScreen)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget bar;
    bar.setGeometry(room.left(), room.top(), room.width() / 2, 40);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    const QSize frame = bar.frameGeometry().size() - bar.size();
    const QSize fits = room.size() - frame;
    const struct {
        const char* what;
        QSize size;
        QSize least;
        QSize shown;
    } cases[] = {
        {"one that fits", {300, 200}, {}, {300, 200}},
        {"wider than the screen", {room.width() + 400, 300}, {}, {fits.width(), 300}},
        {"taller than the screen", {300, room.height() + 300}, {}, {300, fits.height()}},
        {"larger both ways", room.size() * 2, {200, 100}, fits},
        {"its least size wider than the screen", {room.width() + 400, 300}, {room.width() + 100, 100},
         {room.width() + 100, 300}},
    };
    Registry& r = Registry::instance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString id = QString::fromUtf8(c.what);
        r.addWindow(id, [&c](QWidget* owner) {
            auto* w = new QWidget(owner, Qt::Window);
            w->setMinimumSize(c.least);
            w->resize(c.size);
            return w;
        });
        QWidget* w = r.openWindow(id, &bar);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        const QRect shown = w->frameGeometry();
        const auto where = QStringLiteral("%1,%2 %3x%4 on %5x%6").arg(shown.x()).arg(shown.y()).arg(shown.width())
                               .arg(shown.height()).arg(room.width()).arg(room.height()).toStdString();
        EXPECT_EQ(w->size(), c.shown) << where;
        if (c.shown.width() <= fits.width()) {
            EXPECT_TRUE(room.contains(shown)) << where;
        } else {
            EXPECT_EQ(shown.left(), room.left()) << where;
            EXPECT_TRUE(room.contains(shown.topLeft())) << where;
        }
        if (shown.height() <= room.bottom() - bar.frameGeometry().bottom()) {
            EXPECT_EQ(shown.top(), bar.frameGeometry().bottom() + 1) << where;
        }
        w->hide();
    }
}

} // namespace
