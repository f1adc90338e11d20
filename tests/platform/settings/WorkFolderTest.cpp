// The hidden work folder beside a file (kv::settings::WorkFolder), where a
// database is made or copied before it takes its name, on a disk whose file
// system keeps no modes of its own: a memory stick (FAT) whose mount gives
// every folder and file its mode. A folder there that nobody but its user
// may write in is as good as one of mode 0700; the work takes its name only
// where none stands, also without a rename that refuses to replace or a
// second name (link()). A work folder that cannot be used is removed, and
// the system's own reason given. In processes of their own, as the test's
// own user and as an ordinary one.
#include "platform/settings/WorkFolder.h"
#include "support/FatStick.h"
#include "support/OtherUser.h"
#include "support/QStringPrinting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using kv::settings::WorkFolder;

constexpr uid_t kClerk = 4711; // no account needs to exist

// Who the work runs as: the test's own user, and an ordinary one where the
// test may start one.
QList<uid_t> workers()
{
    if (::getuid() == 0)
        return {::getuid(), kClerk};
    return {::getuid()};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::NewOnly) && f.write(bytes) == bytes.size();
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// The work folder made beside `target`, as it came out: "open" and what the
// folder lets others do, or the system's words for why not.
QString made(const WorkFolder& work)
{
    if (!work.isOpen())
        return QStringLiteral("not made: ") + QString::fromLocal8Bit(std::strerror(work.errorCode()));
    struct stat st {};
    if (::stat(QFile::encodeName(QFileInfo(work.file()).path()).constData(), &st) != 0)
        return QStringLiteral("open, not there");
    return QStringLiteral("open, others may write: %1")
        .arg((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 ? QStringLiteral("yes") : QStringLiteral("no"));
}

QStringList leftBeside(const QString& target)
{
    QStringList out;
    for (const QString& name : kv::test::FatStick::namesIn(QFileInfo(target).path()))
        if (kv::settings::isBesideName(target, name))
            out << name;
    return out;
}

} // namespace

// On a stick mounted for the user (as a desktop mounts one, where others may
// read; and as fusefat does by itself, the user's alone) the work folder is
// made and used: the file made in it takes the free name, not one that is
// taken (the file there stays as it was), and replaces the file when asked.
TEST(WorkFolder, OnAStickMountedForTheUserItIsMadeAndItsWorkTakesItsName)
{
    for (const uid_t who : workers()) {
        for (const mode_t mask : {mode_t(022), mode_t(077)}) {
            SCOPED_TRACE(QStringLiteral("user %1, umask %2").arg(who).arg(int(mask), 3, 8, QLatin1Char('0')).toStdString());
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
            kv::test::FatStick stick(dir.path(), who, gid_t(who), mask);
            if (!stick.isMounted())
                GTEST_SKIP() << "a FAT stick needs root, fusefat and mkfs.vfat";
            const QString target = stick.path() + QStringLiteral("/JAUNA.FDB");
            const std::optional<QString> said = kv::test::saidAs(who, [&] {
                QStringList out;
                {
                    WorkFolder work(target);
                    out << made(work);
                    if (!work.isOpen() || !writeFile(work.file(), "pirmais"))
                        return out.join(u'\n');
                    out << QStringLiteral("new: %1").arg(work.takePlace(WorkFolder::Place::New));
                }
                {
                    WorkFolder work(target);
                    if (!work.isOpen() || !writeFile(work.file(), "otrais"))
                        return out.join(u'\n');
                    out << QStringLiteral("new where one stands: %1 (%2)")
                               .arg(QString::fromLocal8Bit(std::strerror(work.takePlace(WorkFolder::Place::New))),
                                    QString::fromLatin1(bytesOf(target)));
                    out << QStringLiteral("replacing: %1 (%2)")
                               .arg(work.takePlace(WorkFolder::Place::Replace))
                               .arg(QString::fromLatin1(bytesOf(target)));
                }
                return out.join(u'\n');
            });
            ASSERT_TRUE(said);
            EXPECT_EQ(said->toStdString(), "open, others may write: no\n"
                                           "new: 0\n"
                                           "new where one stands: File exists (pirmais)\n"
                                           "replacing: 0 (otrais)");
            EXPECT_EQ(kv::test::FatStick::namesIn(stick.path()), QStringList{QStringLiteral("JAUNA.FDB")});
        }
    }
}

// Several programs of the user's put their work under one free name on the
// stick at once: exactly one gets it, every other is told a file is there,
// and the name holds the one that got it.
TEST(WorkFolder, OnAStickOfSeveralAtOnceOneTakesTheFreeName)
{
    const uid_t who = workers().constLast();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    kv::test::FatStick stick(dir.path(), who, gid_t(who));
    if (!stick.isMounted())
        GTEST_SKIP() << "a FAT stick needs root, fusefat and mkfs.vfat";
    const QString target = stick.path() + QStringLiteral("/JAUNA.FDB");
    constexpr int kPrograms = 8;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    QList<pid_t> programs;
    for (int i = 0; i < kPrograms; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(go[1]);
            if (who != ::getuid() && !kv::test::becomeUser(who))
                ::_exit(125);
            int placed = -1;
            {
                WorkFolder work(target);
                if (!work.isOpen() || !writeFile(work.file(), QByteArray::number(i)))
                    ::_exit(126);
                pollfd let{go[0], POLLIN, 0};
                ::poll(&let, 1, kv::test::kProgramWaitMs); // all at once, once the test lets them
                placed = work.takePlace(WorkFolder::Place::New);
            } // the folder goes, as the program's does
            ::_exit(placed == 0 ? 100 + i : placed == EEXIST ? 1 : 127);
        }
        programs << pid;
    }
    ::close(go[1]); // lets them go
    QList<int> winners;
    int refused = 0;
    for (const pid_t pid : programs) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) >= 100 && WEXITSTATUS(status) < 100 + kPrograms)
            winners << WEXITSTATUS(status) - 100;
        else if (WEXITSTATUS(status) == 1)
            ++refused;
        else
            ADD_FAILURE() << "a program ended with " << WEXITSTATUS(status);
    }
    ::close(go[0]);
    ASSERT_EQ(winners.size(), 1);
    EXPECT_EQ(refused, kPrograms - 1);
    EXPECT_EQ(bytesOf(target), QByteArray::number(winners.first()));
    EXPECT_EQ(leftBeside(target), QStringList());
}

// A work folder that cannot be used is removed at once and the system's
// reason given: on a stick whose mount lets the group write in every folder
// (its mode cannot be made the user's alone there: chmod is not there), and
// where the process has no file handle left to open the folder it made.
TEST(WorkFolder, OneThatCannotBeUsedIsRemovedWithTheSystemsReason)
{
    for (const uid_t who : workers()) {
        SCOPED_TRACE(QStringLiteral("user %1").arg(who).toStdString());
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
        const QString own = dir.filePath(QStringLiteral("sava"));
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(kv::test::chownAll(own, who, gid_t(who)));
        const QString onDisk = own + QStringLiteral("/JAUNA.FDB");
        const std::optional<QString> noHandle = kv::test::saidAs(who, [&] {
            // every handle from the lowest free one on taken away
            const int next = ::dup(0);
            ::close(next);
            const rlimit none{rlim_t(next), rlim_t(next)};
            if (::setrlimit(RLIMIT_NOFILE, &none) != 0)
                return QStringLiteral("no limit");
            return made(WorkFolder(onDisk));
        });
        ASSERT_TRUE(noHandle);
        EXPECT_EQ(noHandle->toStdString(), std::string("not made: ") + std::strerror(EMFILE));
        EXPECT_EQ(leftBeside(onDisk), QStringList());

        kv::test::FatStick stick(dir.path(), who, gid_t(who), 002);
        if (!stick.isMounted())
            GTEST_SKIP() << "a FAT stick needs root, fusefat and mkfs.vfat";
        const QString onStick = stick.path() + QStringLiteral("/JAUNA.FDB");
        const std::optional<QString> groupMayWrite = kv::test::saidAs(who, [&] { return made(WorkFolder(onStick)); });
        ASSERT_TRUE(groupMayWrite);
        EXPECT_EQ(groupMayWrite->toStdString(), std::string("not made: ") + std::strerror(ENOSYS));
        EXPECT_EQ(kv::test::FatStick::namesIn(stick.path()), QStringList());
    }
}
