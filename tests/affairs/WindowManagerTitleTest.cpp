// The signing date dialog under a real window manager: openbox at its
// default theme on an X display of the test's own (Xvfb), both started here.
// The window manager centres the title on the whole bar; the dialog must be
// wide enough for its whole title there ("Parkstīš… datums" otherwise).
#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// A process ended when the test is done with it, whatever happened.
struct Running {
    QProcess process;
    ~Running()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
};

} // namespace

TEST(WindowManagerTitle, TheSigningDialogShowsItsWholeTitleUnderOpenbox)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    ASSERT_FALSE(xvfb.isEmpty() || openbox.isEmpty()) << "Xvfb and openbox come from scripts/install-deps";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // a free display: the server names the one it took
    Running server;
    server.process.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
    QByteArray out;
    ASSERT_TRUE(kv::test::WaitForOutput(server.process, "\n", out)) << server.process.readAllStandardError().toStdString();
    const QString display = u':' + QString::fromLatin1(out.trimmed());

    // openbox with nothing of the machine's user: its own defaults and theme
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
    env.remove(QStringLiteral("XDG_CONFIG_DIRS"));
    Running manager;
    manager.process.setProcessEnvironment(env);
    manager.process.start(openbox, {});
    ASSERT_TRUE(kv::test::WaitStarted(manager.process));

    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // the X keyboard library reads its key names with strndup() past their
    // end when they fill their buffer: the strict string checks of a
    // sanitized build would stop the probe in that library, not in ours
    if (env.contains(QStringLiteral("ASAN_OPTIONS")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":strict_string_checks=0"));
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(kv::test::buildPath(QStringLiteral(KV_TITLE_PROBE)), {dir.path()});
    ASSERT_TRUE(kv::test::WaitFinished(probe));
    const QString said = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
    ASSERT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();

    // "title <in a wide window> <in the dialog> <dialog width>"
    const QStringList measured = said.split(u' ');
    ASSERT_EQ(measured.size(), 4) << said.toStdString();
    const int whole = measured[1].toInt();
    const int shown = measured[2].toInt();
    ASSERT_GT(whole, 50) << said.toStdString();
    // an elided title is narrower ("Parkstīš… datums")
    EXPECT_EQ(shown, whole) << "dialog " << measured[3].toStdString() << " wide; title bars in "
                            << dir.path().toStdString();
    if (shown != whole)
        dir.setAutoRemove(false);
}
