// The embedded engine maps its lock tables and shared memory as files in its
// folder (the private temporary folder's "firebird"). On a full disk, or
// past the file-size limit, a page of them cannot be had, and the engine's
// process ends by SIGBUS. So every entry that attaches a local database
// checks first that the folder's disk and the limit give the room the engine
// maps there, counting what the engine's own files for that database hold
// already, and tells a lack in Latvian, naming the folder, what it lacks and
// what helps, with nothing made or changed.
#include "ProgramRun.h"
#include "platform/db/Connection.h"
#include "platform/db/EngineFolder.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "core/Schema.h"
#include "support/FileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Entry { Create, Upgrade, Login };

const char* nameOf(Entry entry)
{
    switch (entry) {
    case Entry::Create:
        return "--create-database";
    case Entry::Upgrade:
        return "--upgrade-database";
    case Entry::Login:
        return "the login";
    }
    return "";
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One entry of the program run by the test's own user or by an ordinary
// one (the clerk, when the test runs as root), its temporary folder "tmp" in
// the test's folder and its databases in its home: the command's database,
// an older one of the clerk's for the upgrade, the college's for the login.
class EntryRun {
public:
    EntryRun(bool clerk)
        : m_clerk(clerk)
    {
        EXPECT_TRUE(m_dir.isValid());
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755); // the clerk passes through
        QDir().mkpath(home());
        QDir().mkpath(tmp());
        created = home() + QStringLiteral("/JAUNA.FDB");
        older = home() + QStringLiteral("/VECA.FDB");
        college = home() + QStringLiteral("/KOLEDZA.FDB");
        kv::db::Connection::createDatabase(older, {}, true, {kv::db::schemaVersionTableStatement()});
        QFile::copy(kv::test::templateDatabase(), college);
        for (const QString& file : {older, college})
            ::chmod(QFile::encodeName(file).constData(), 0600);
        if (m_clerk)
            for (const QString& path : {home(), older, college})
                kv::test::chownAll(path, uid(), uid());
    }

    uid_t uid() const { return m_clerk ? kv::test::programUser() : ::getuid(); }
    gid_t gid() const { return m_clerk ? kv::test::programUser() : ::getgid(); }
    QString home() const { return kv::test::programHome(m_dir); }
    QString tmp() const { return kv::test::programTmp(m_dir); }
    // where the engine's files go for this user
    QString engineFolder() const
    {
        return tmp() + QStringLiteral("/kolvara-") + kv::test::loginName(uid()) + QStringLiteral("/firebird");
    }

    bool start(QProcess& p, Entry entry)
    {
        QString program = kv::test::buildPath(QStringLiteral(KV_PROGRAM));
        QStringList args;
        switch (entry) {
        case Entry::Create:
            args = {QStringLiteral("--create-database"), created};
            break;
        case Entry::Upgrade:
            args = {QStringLiteral("--upgrade-database"), older};
            break;
        case Entry::Login:
            // what the login dialog shows in its status bar
            program = kv::test::buildPath(QStringLiteral(KV_LOGIN_PROBE));
            args = {college, QStringLiteral("ADMIN")};
            break;
        }
        return m_clerk ? kv::test::startAsClerk(p, m_dir, program, args)
                       : kv::test::startWithHome(p, m_dir, program, args, tmp());
    }

    QString created;
    QString older;
    QString college;

private:
    bool m_clerk;
    QTemporaryDir m_dir;
};

constexpr qint64 kMB = 1024 * 1024;

// A file of `bytes` bytes, every page of it on the disk.
bool writeWhole(const QString& path, qint64 bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(64 * 1024, 'x');
    for (qint64 written = 0; written < bytes; written += block.size())
        if (f.write(block.constData(), std::min<qint64>(block.size(), bytes - written)) < 0)
            return false;
    return f.flush();
}

// The name the engine gives a database file's files in its folder: the
// file's device and inode as the system gives them, in hex.
QString engineIdOf(const QString& file)
{
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return {};
    QByteArray id(reinterpret_cast<const char*>(&st.st_dev), sizeof st.st_dev);
    id.append(reinterpret_cast<const char*>(&st.st_ino), sizeof st.st_ino);
    return QString::fromLatin1(id.toHex());
}

} // namespace

// A full disk under the engine's folder (a small disk of the test's own, its
// last page taken) and a file-size limit of 8 KB (`ulimit -f 8`, the signal
// for it ignored, as a full quota gives): --create-database,
// --upgrade-database and the login each refuse before the engine is reached,
// with the folder, what it lacks and what helps; the command ends with exit
// code 1 (never "Bus error"), the create leaves neither the database nor its
// work folder, the upgrade and the login leave the database byte for byte as
// it was. Files in the engine's folder that the engine does not keep there
// for the database being opened are no room for it, whatever they hold:
// another program's files, the lock table and monitoring area of another
// database; with them the whole room is asked for (the database has no files
// of its own there yet). As the test's own user and as an ordinary one.
TEST(EngineFolderRoom, EveryEntryRefusesAFolderWithoutRoomAndMakesNothing)
{
    enum class Lack { FullDisk, FileSizeLimit };
    const struct {
        const char* name;
        Lack lack;
        QStringList engineFiles; // 1 MB each in the engine's folder, "%1": the identity of another database's file
        const char* told;
    } cases[] = {
        {"a full disk", Lack::FullDisk, {}, "kam vajag vismaz 6 MB, bet diskā brīvi ir tikai 0 KB."},
        {"a full disk and six files of 1 MB of somebody's in the folder", Lack::FullDisk,
         {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin", "f.bin"}, "kam vajag vismaz 6 MB, bet diskā brīvi ir tikai 0 KB."},
        {"a full disk and five such files", Lack::FullDisk, {"a.bin", "b.bin", "c.bin", "d.bin", "e.bin"},
         "kam vajag vismaz 6 MB, bet diskā brīvi ir tikai 0 KB."},
        {"a full disk and the lock tables and monitoring areas another database left", Lack::FullDisk,
         {"fb_lock_%1", "fb12_monitor_%1", "fb_lock_%1.1", "fb12_monitor_%1.1", "fb_lock_%1.2", "fb12_monitor_%1.2"},
         "kam vajag vismaz 6 MB, bet diskā brīvi ir tikai 0 KB."},
        {"a file-size limit of 8 KB", Lack::FileSizeLimit, {}, "kam vajag vismaz 6 MB, bet programmai atļautais faila lielums ir tikai 8 KB."},
    };
    for (const auto& c : cases) {
        for (const bool clerk : kv::test::programUsers()) {
            for (const Entry entry : {Entry::Create, Entry::Upgrade, Entry::Login}) {
                SCOPED_TRACE(std::string(c.name) + (clerk ? ", an ordinary user, " : ", the test's user, ")
                             + nameOf(entry));
                EntryRun run(clerk);
                std::optional<kv::test::SmallDisk> disk;
                if (c.lack == Lack::FullDisk) {
                    disk.emplace(run.tmp(), 16 * kv::test::SmallDisk::kPage + c.engineFiles.size() * kMB, 0700,
                                 run.uid(), run.gid());
                    if (!disk->isMounted()) {
                        std::printf("(%s: a small disk of the test's own needs root; left out)\n", c.name);
                        break;
                    }
                    const QString folder = run.engineFolder();
                    ASSERT_TRUE(QDir().mkpath(folder));
                    for (const QString& made : {QFileInfo(folder).path(), folder}) {
                        ASSERT_TRUE(kv::test::chownAll(made, run.uid(), run.gid()));
                        ASSERT_EQ(::chmod(QFile::encodeName(made).constData(), 0700), 0);
                    }
                    const QString another = engineIdOf(kv::test::templateDatabase());
                    for (const QString& file : c.engineFiles)
                        ASSERT_TRUE(
                            writeWhole(QDir(folder).filePath(QString(file).replace(QStringLiteral("%1"), another)), kMB));
                    ASSERT_TRUE(disk->fill());
                }
                const QByteArray olderBefore = bytesOf(run.older);
                const QByteArray collegeBefore = bytesOf(run.college);

                QProcess program;
                {
                    std::optional<kv::test::FileSizeLimit> limit;
                    if (c.lack == Lack::FileSizeLimit) {
                        limit.emplace(8 * 1024);
                        ASSERT_TRUE(limit->isSet());
                    }
                    ASSERT_TRUE(run.start(program, entry));
                }
                ASSERT_TRUE(kv::test::WaitFinished(program));
                const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
                ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << said.toStdString();
                EXPECT_EQ(program.exitCode(), 1) << said.toStdString();
                EXPECT_TRUE(said.contains(QStringLiteral("Datu bāzu dzinējs nevar izmantot savu darba mapi %1 !!!\n")
                                              .arg(run.engineFolder())))
                    << said.toStdString();
                EXPECT_TRUE(said.contains(QString::fromUtf8(c.told))) << said.toStdString();
                EXPECT_TRUE(said.contains(QStringLiteral("norādiet mainīgajā TMPDIR mapi citā diskā")))
                    << said.toStdString();

                EXPECT_FALSE(QFileInfo::exists(run.created)) << "a database was made";
                EXPECT_EQ(kv::test::workNamesBeside(run.created), QStringList()) << "the create's work folder is left";
                EXPECT_EQ(kv::test::workNamesBeside(run.older), QStringList()) << "the upgrade's work folder is left";
                EXPECT_TRUE(bytesOf(run.older) == olderBefore) << "the older database was changed";
                EXPECT_TRUE(bytesOf(run.college) == collegeBefore) << "the college's database was changed";
            }
        }
    }
}

// The room the entries ask for is what the engine uses: on a disk with just
// that much free under its folder, the create, the upgrade and the login go
// through (had the engine wanted a page more, SIGBUS would have ended them).
TEST(EngineFolderRoom, ADiskWithTheRoomAskedForIsEnoughForEveryEntry)
{
    for (const bool clerk : kv::test::programUsers()) {
        for (const Entry entry : {Entry::Create, Entry::Upgrade, Entry::Login}) {
            SCOPED_TRACE(std::string(clerk ? "an ordinary user, " : "the test's user, ") + nameOf(entry));
            EntryRun run(clerk);
            kv::test::SmallDisk disk(run.tmp(), kv::db::kEngineFolderRoom, 0700, run.uid(), run.gid());
            if (!disk.isMounted())
                GTEST_SKIP() << "a small disk of the test's own needs root";
            ASSERT_EQ(disk.freeBytes(), kv::db::kEngineFolderRoom);

            QProcess program;
            ASSERT_TRUE(run.start(program, entry));
            ASSERT_TRUE(kv::test::WaitFinished(program));
            const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
            ASSERT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << said.toStdString();
            EXPECT_EQ(program.exitCode(), 0) << said.toStdString();
            if (entry == Entry::Create) {
                EXPECT_TRUE(QFileInfo(run.created).isFile()) << said.toStdString();
            }
        }
    }
}

// What the engine maps in its folder while two databases are open at once,
// the most the program holds (a database and the one made beside it while
// it is open), each file in whole pages: the lock table and the monitoring
// area of each (the files named by the database file's identity) and the
// files the engine keeps for all its databases (named by none). The room
// the entries ask for covers all of it, so the check never lets through an
// attach the engine could not have the pages for.
TEST(EngineFolderRoom, TheRoomAskedForCoversWhatTheEngineMapsForTwoOpenDatabases)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath(QStringLiteral("PIRMA.FDB"));
    const QString second = dir.filePath(QStringLiteral("OTRA.FDB"));
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), first));
    kv::db::Connection a;
    a.open(first);
    kv::core::CreateDatabase(second);
    kv::db::Connection b;
    b.open(second);
    for (kv::db::Connection* c : {&a, &b}) {
        kv::db::Transaction tr(*c, kv::db::Transaction::Access::ReadOnly);
        EXPECT_GT(kv::db::Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS")).toInt(), 0);
        tr.commit();
    }

    const QStringList ours = {engineIdOf(first), engineIdOf(second)};
    static const QRegularExpression ofADatabase(QStringLiteral("_([0-9a-f]{32})$"));
    qint64 mapped = 0;
    QStringList counted;
    const QDir folder(kv::db::engineFolder());
    for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden)) {
        const auto id = ofADatabase.match(file.fileName());
        if (id.hasMatch() && !ours.contains(id.captured(1)))
            continue; // another database's, held by another test of this process
        const qint64 pages = (file.size() + kv::test::SmallDisk::kPage - 1) / kv::test::SmallDisk::kPage;
        mapped += pages * kv::test::SmallDisk::kPage;
        counted << QStringLiteral("%1 %2").arg(file.fileName()).arg(file.size());
    }
    for (const QString& id : ours)
        EXPECT_EQ(counted.filter(id).size(), 2) << "the lock table and the monitoring area of " << id.toStdString()
                                                << " in " << counted.join(u' ').toStdString();
    EXPECT_LE(mapped, kv::db::kEngineFolderRoom) << counted.join(u' ').toStdString();
    b.close();
    a.close();
}
