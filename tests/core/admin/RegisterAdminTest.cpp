#include "AdminTestSupport.h"

#include "core/Placeholders.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "core/ui/KeyedGrid.h"
#include "core/admin/RegisterAdmin.h"
#include "core/admin/TArhivesana.h"

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

using namespace kv::core;

namespace {

class RegisterAdminTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { EnsurePlaceholderRows(tr); });
        Registry::instance().clear();
        RegisterAdminWindows(kv::core::Registry::instance());
        // the main window's bar across the top of the screen
        owner = std::make_unique<QWidget>();
        owner->setGeometry(QGuiApplication::primaryScreen()->availableGeometry().left(),
                           QGuiApplication::primaryScreen()->availableGeometry().top(), 600, 60);
        owner->show();
    }
    void TearDown() override
    {
        Registry::instance().clear();
        owner.reset();
        DbTest::TearDown();
    }

    QWidget* open(const char* id)
    {
        return Registry::instance().openWindow(QString::fromLatin1(id), owner.get(),
                                               {{"DatabasePath", databasePath()}});
    }

    std::unique_ptr<QWidget> owner;
};

struct WindowCase {
    const char* id;
    const char* right;
    const char* caption;
};
const WindowCase kWindows[] = {
    {kv::ids::SystemSettings, "11", "Sistēmas iestatījumi"},
    {kv::ids::UserRights, "12", "Lietotāju tiesības"},
    {kv::ids::Backup, "14", "Datu rezerves kopijas veidošana"},
};

} // namespace

// Each window opens for the administrator below the main window's bar,
// whole on the screen (the user rights' window, made larger than a small
// screen, made to fit it).
TEST_F(RegisterAdminTest, EachWindowOpensForAdmin)
{
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.id);
        QWidget* w = open(c.id);
        ASSERT_NE(w, nullptr);
        kv::test::settle();
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowTitle(), c.caption);
        const QRect shown = w->frameGeometry();
        EXPECT_TRUE(room.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height()
                                          << " on " << room.width() << "x" << room.height();
        // created once, kept for the run
        EXPECT_EQ(open(c.id), w);
    }
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    auto* backup = qobject_cast<TArhivesana*>(open(kv::ids::Backup));
    ASSERT_NE(backup, nullptr);
    EXPECT_EQ(backup->DatabasePath, databasePath());
}

TEST_F(RegisterAdminTest, EachWindowIsClosedToUserWithoutItsRight)
{
    for (const WindowCase& c : kWindows) {
        SCOPED_TRACE(c.id);
        // every other right, and this one without its view flag
        QString rights;
        for (const WindowCase& o : kWindows)
            rights += QString(o.right) + (QString(o.right) == c.right ? "_FTTT" : "_TTTT");
        kv::test::loginAs("LIETOTAJS", rights);
        prompts.messages.clear();
        QWidget* w = open(c.id);
        ASSERT_NE(w, nullptr);
        kv::test::settle();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(prompts.lastMessage(), "Jums nav tiesību atvērt šo logu !!!");
    }
    // nothing of the users was read for the refused user
    auto* users = owner->findChild<kv::ui::KeyedGrid*>("LietotajiList");
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->count(), 0);
}
