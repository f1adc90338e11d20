// One main for every test binary: a QApplication (offscreen under ctest) so
// tests can drive windows, set up as the program sets it up (its locale and
// the toolkit's Latvian texts), then GoogleTest.
#include "core/LatvianToolkit.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    kv::core::UseLatvianToolkit(&app);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
