#include "core/MyProcLookups.h"
#include "core/Registry.h"
#include "platform/db/Connection.h"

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

} // namespace
