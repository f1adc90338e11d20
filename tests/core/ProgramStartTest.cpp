// The program itself, started under a session that gives every new file to
// everyone (file-creation mask 000).
#include "ProgramRun.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QThread>

#include <sys/stat.h>

namespace {

// The mask the running process has, as the kernel tells it.
QString maskOf(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("Umask:"))
            return QString::fromLatin1(line.mid(6).trimmed());
    return {};
}

QStringList everythingIn(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

} // namespace

// From its first moment the program's mask is 077, so whatever it or its
// toolkit makes later without a mode of its own (the file dialogs'
// QtProject.conf) is the user's alone; by its login everything it made is
// 0600 or 0700, and the data folder an older version left open, with the
// college's database in it, is closed again.
TEST(ProgramStart, EverythingItMakesIsTheUsersAloneWhateverTheMask)
{
    for (const bool olderHome : {false, true}) {
        SCOPED_TRACE(olderHome ? "a home an older version left open" : "a new home");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = kv::test::programHome(dir);
        const QString data = home + QStringLiteral("/.local/share/ORVELIN/Kolvara");
        const QString database = data + QStringLiteral("/STUDENTS.FDB");
        const QString settings = home + QStringLiteral("/.config/ORVELIN/Kolvara.ini");
        if (olderHome) {
            kv::test::NoFileMask noMask;
            ASSERT_TRUE(QDir().mkpath(data));
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), database));
        } else {
            ASSERT_TRUE(QDir().mkpath(home));
        }
        const QStringList before = everythingIn(home);

        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.setChildProcessModifier([] { ::umask(0); });
        ASSERT_TRUE(kv::test::startProgram(program, dir, {}));
        // at its login: the list of databases written, the database there
        QElapsedTimer waited;
        waited.start();
        const auto atLogin = [&] {
            QFile list(settings);
            return QFile::exists(database) && list.open(QIODevice::ReadOnly) && list.readAll().contains("[Bazes]");
        };
        while (!atLogin() && program.state() == QProcess::Running && waited.elapsed() < kv::test::kProgramWaitMs)
            QThread::msleep(20);
        ASSERT_TRUE(atLogin()) << "the program did not reach its login";
        EXPECT_EQ(maskOf(program.processId()), QStringLiteral("0077"));
        program.kill();
        kv::test::WaitFinished(program);

        EXPECT_EQ(kv::test::FileMode(data), 0700);
        const QSet<QString> made = QSet<QString>(before.begin(), before.end());
        for (const QString& path : everythingIn(home)) {
            if (made.contains(path))
                continue;
            EXPECT_EQ(kv::test::FileMode(path), QFileInfo(path).isDir() ? 0700 : 0600) << path.toStdString();
        }
    }
}
