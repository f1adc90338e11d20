// The signing date dialog under a real window manager: openbox at its
// default theme on an X display of the test's own (Xvfb).
// The window manager centres the title on the whole bar; the dialog must be
// wide enough for its whole title there ("Parkstīš… datums" otherwise).
#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include "support/XDisplay.h" // last: the X11 headers' names would shadow others'

TEST(WindowManagerTitle, TheSigningDialogShowsItsWholeTitleUnderOpenbox)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    kv::test::XDisplay x;
    ASSERT_TRUE(x.isOpen()) << "no display of the test's own (Xvfb, libX11, libXtst)";
    ASSERT_TRUE(x.startWindowManager(dir.path())) << "no window manager (openbox, from scripts/install-deps)";

    // the probe with nothing of the machine's user either
    QProcessEnvironment env = x.environment();
    env.insert(QStringLiteral("HOME"), dir.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral(".cache")));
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
