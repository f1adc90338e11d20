// The program itself, its display gone under it (a logout that ends the X
// server) while nothing was being edited: what it says on its way out. It
// runs on a display of the test's own (Xvfb).
#include "support/QStringPrinting.h"

#include "app/ProgramOnDisplay.h" // last: the X11 headers' names would shadow others'

// Logged in, the main window waiting for the person, and the display gone:
// the engine shuts its attachments down at the end of the process, before
// the connections close, but no work was open on them and nothing was lost,
// so nothing is said of unfinished work ("Nepabeigtais nav saglabāts") nor
// of a failed close. As the test's own user and as an ordinary one.
TEST(DisplayGoneProgram, NothingIsToldAsNotSavedWhenNothingWasEdited)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_FALSE(kv::test::makeProgramHome(dir, clerk).isEmpty());
        kv::test::XDisplay x;
        ASSERT_TRUE(x.isOpen()) << "no display of the test's own (Xvfb, libX11, libXtst)";
        kv::test::ProgramOnDisplay run(x, dir, clerk);
        ASSERT_TRUE(run.started());
        QProcess& program = run.process();
        ASSERT_FALSE(x.waitForWindow(QStringLiteral("Paroles ievads"), &program).isEmpty())
            << "no login: " << program.readAllStandardError().toStdString();
        // it has taken everything before (the answer to a ping), however long that takes on a loaded machine
        ASSERT_TRUE(x.taken(QStringLiteral("Paroles ievads"), &program)) << program.readAllStandardError().toStdString();
        x.press(XK_Return); // "OK", the login's default button: ADMIN, no password
        ASSERT_FALSE(x.waitForWindow(QStringLiteral("Kolvara - A ver."), &program).isEmpty())
            << "no main window: " << program.readAllStandardError().toStdString();
        ASSERT_TRUE(x.taken(QStringLiteral("Kolvara - A ver."), &program)) << program.readAllStandardError().toStdString();

        x.end();
        ASSERT_TRUE(kv::test::WaitFinished(program)) << "the program did not end";
        const QString said = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Nepabeigtais nav saglabāts"))) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("closing the database failed"))) << said.toStdString();
    }
}
