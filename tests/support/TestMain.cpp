// One main for every test binary: a QApplication (offscreen under ctest) so
// tests can drive windows, set up as the program sets it up (its locale, the
// toolkit's Latvian texts, its look), then GoogleTest.
#include "core/LatvianToolkit.h"
#include "core/ui/ApplicationLook.h"
#include "platform/settings/DecimalPoint.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kv::core::UseLatvianToolkit(&app);
    kv::ui::ApplyApplicationLook();
    kv::settings::useCNumericLocale();
    // Every test runs on a workstation that writes "." whatever the locale of
    // the machine that runs it; a test of the separator rule states its own
    // (WorkstationPoint).
    kv::settings::setDecimalPoint(u'.');
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
