// The program's first start on a display of the test's own (Xvfb) under a
// window manager (openbox), as a person starts it on a desktop: what it
// tells when it cannot make the default database is seen where the person
// looks, and read as a screen reader reads it.
#include "support/A11yTree.h"

#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "app/ProgramOnDisplay.h" // last: the X11 headers' names would shadow others'

// The first start under `ulimit -f 1024`: the default database (a copy of
// the build's empty one, larger than that) cannot be made. The box that
// says so stands above the splash window, which stays on top of other
// windows (the window manager's order), and holds the reason, the system's
// words, with the file; the standard error has the same line, as for the
// start's other refusals. As the test's own user and as an ordinary one.
TEST(FirstStartProgram, ADefaultDatabaseNotMadeIsToldAboveTheSplashWithItsReason)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = kv::test::makeProgramHome(dir, clerk);
        ASSERT_FALSE(home.isEmpty());
        const QString database = home + QStringLiteral("/.local/share/ORVELIN/Kolvara/STUDENTS.FDB");
        ASSERT_GT(QFileInfo(kv::test::templateDatabase()).size(), 1024 * 1024);
        kv::test::XDisplay x;
        ASSERT_TRUE(x.isOpen()) << "no display of the test's own (Xvfb, libX11, libXtst)";
        ASSERT_TRUE(x.startWindowManager(dir.filePath(QStringLiteral("wm")))) << "no window manager (openbox)";
        kv::test::A11yTree a11y(dir.path());
        ASSERT_TRUE(a11y.isOpen()) << "no accessibility bus of the test's own (dbus-daemon)";

        kv::test::ProgramOnDisplay run(x, dir, clerk, a11y.environment(), 1024 * 1024);
        ASSERT_TRUE(run.started());
        QProcess& program = run.process();
        const kv::test::A11yNode app = a11y.waitForProgram(program.processId());
        ASSERT_FALSE(app.isNull()) << "the program's accessibility tree never came: "
                                   << program.readAllStandardError().toStdString();

        // the splash window and the box, as the window manager has them
        Window splash = 0;
        Window box = 0;
        ASSERT_TRUE(x.waitUntil([&] {
            for (const Window w : x.stacking()) {
                if (x.isOfType(w, "_NET_WM_WINDOW_TYPE_SPLASH"))
                    splash = w;
                else if (x.isOfType(w, "_NET_WM_WINDOW_TYPE_DIALOG") && x.titleOf(w) == QLatin1String("Kolvara"))
                    box = w;
            }
            return splash && box;
        }, &program)) << "no splash window and box: " << program.readAllStandardError().toStdString();
        // what the program asked of the window manager for them, taken
        ASSERT_TRUE(x.taken(box, &program));
        const QList<Window> order = x.stacking();
        EXPECT_GT(order.indexOf(box), order.indexOf(splash)) << "the box lies under the splash window";

        const kv::test::A11yNode label = a11y.find(app, QStringLiteral("label"),
                                                   QStringLiteral("Noklusētās datu bāzes izveide neizdevās !!!"));
        ASSERT_FALSE(label.isNull()) << "no box that tells it";
        const QString text = a11y.name(label);
        EXPECT_TRUE(text.contains(database)) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << text.toStdString();
        // all it wrote before its box, which is up, is there to read
        program.setReadChannel(QProcess::StandardError);
        while (program.waitForReadyRead(0)) {
        }
        const QString said = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("Kolvara: ") + text)) << said.toStdString();

        ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), SIGTERM), 0);
        ASSERT_TRUE(kv::test::WaitFinished(program));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    }
}
