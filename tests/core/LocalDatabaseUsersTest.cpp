// Local databases of ordinary users: the program run as clerks of the
// machine (no root, no group of the engine's), each with a default
// database of their own, whoever made or owns the engine's folder for the
// whole machine (/tmp/firebird).
#include "ProgramRun.h"
#include "core/Login.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <optional>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using kv::test::Clerk;

// Ids no account or group of the machine has.
uid_t freeId(uid_t after)
{
    uid_t id = after + 1;
    while (::getpwuid(id) || ::getgrgid(id))
        ++id;
    return id;
}

bool setOwner(const QString& path, uid_t uid, gid_t gid, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), uid, gid) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The test's folder, open for the clerks to pass through, with a
// temporary folder they share as they share /tmp, and the clerks in it.
class Machine {
public:
    Machine()
    {
        EXPECT_TRUE(m_dir.isValid());
        EXPECT_TRUE(setOwner(m_dir.path(), 0, 0, 0755));
        m_tmp = m_dir.filePath(QStringLiteral("tmp"));
        EXPECT_TRUE(QDir().mkpath(m_tmp));
        EXPECT_TRUE(setOwner(m_tmp, 0, 0, 01777));
    }

    Clerk addClerk(const QString& name, gid_t shared = 0)
    {
        m_last = freeId(m_last);
        Clerk c;
        c.name = name;
        c.uid = m_last;
        c.gid = m_last;
        c.shared = shared;
        c.home = m_dir.filePath(name);
        c.tmp = m_tmp;
        EXPECT_TRUE(QDir().mkpath(c.home));
        EXPECT_TRUE(setOwner(c.home, c.uid, c.gid, 0700));
        return c;
    }
    gid_t freeGroup() { return m_last = freeId(m_last); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_tmp;
    uid_t m_last = 61000;
};

// The engine's folder for the whole machine put in a state for the test
// and given back as it was afterwards.
class MachineLockFolder {
public:
    static inline const QString kPath = QStringLiteral("/tmp/firebird");

    MachineLockFolder()
    {
        struct stat st {};
        m_existed = ::lstat(QFile::encodeName(kPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        if (m_existed)
            m_before = st;
    }
    ~MachineLockFolder()
    {
        if (m_existed)
            setOwner(kPath, m_before.st_uid, m_before.st_gid, m_before.st_mode & 07777);
        else
            ::rmdir(QFile::encodeName(kPath).constData()); // only while nothing is in it
    }
    bool set(uid_t uid, gid_t gid)
    {
        QDir().mkpath(kPath);
        return setOwner(kPath, uid, gid, 0770);
    }

private:
    bool m_existed = false;
    struct stat m_before {};
};

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Ran {
    int exitCode = -1;
    QString said; // standard output and error
};

Ran runAs(const Clerk& clerk, const QStringList& args)
{
    QProcess p;
    Ran r;
    if (!kv::test::startProgramAs(p, clerk, args) || !kv::test::WaitFinished(p))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return r;
}

QString defaultDatabase(const Clerk& clerk)
{
    return clerk.home + QStringLiteral("/.local/share/ORVELIN/Kolvara/STUDENTS.FDB");
}

// Where the clerk's engine keeps its files: in the clerk's private
// temporary folder, named by the clerk's user id, whatever USER says.
QString engineFolderOf(const Clerk& clerk)
{
    return clerk.tmp + QStringLiteral("/kolvara-") + kv::test::loginName(clerk.uid) + QStringLiteral("/firebird");
}

// A database of the oldest kind (the schema table, no migration yet): an
// upgrade of it takes every migration, time enough for a second program.
void makeOlderDatabase(const QString& file)
{
    kv::db::Connection::createDatabase(file, {}, true, {kv::db::schemaVersionTableStatement()});
}

bool needsRoot()
{
    if (::getuid() == 0)
        return false;
    std::printf("(running the program as other users of the machine needs root; left out)\n");
    return true;
}

// Two clerks start the program at once, then make and upgrade databases at
// once: each gets a default database of their own from the build's
// ready-made copy, opens it, and makes a new one; the engine's files go to a
// folder only that clerk reaches.
void expectEachClerkMakesAndOpensDatabases(Machine& machine)
{
    const Clerk anna = machine.addClerk(QStringLiteral("anna"));
    const Clerk berta = machine.addClerk(QStringLiteral("berta"));
    const QList<Clerk> clerks = {anna, berta};
    const QString prebuilt = kv::test::buildPath(QStringLiteral(KV_PROGRAM)).section(u'/', 0, -2)
        + QStringLiteral("/kolvara-empty.fdb");
    ASSERT_TRUE(QFileInfo::exists(prebuilt));

    // the window's first start, both at once, up to the login
    {
        QProcess windows[2];
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(kv::test::startProgramAs(windows[i], clerks[i], {}));
        for (int i = 0; i < 2; ++i) {
            const QString settings = clerks[i].home + QStringLiteral("/.config/ORVELIN/Kolvara.ini");
            const auto atLogin = [&] {
                QFile list(settings);
                return QFile::exists(defaultDatabase(clerks[i])) && list.open(QIODevice::ReadOnly)
                    && list.readAll().contains("[Bazes]");
            };
            QElapsedTimer waited;
            waited.start();
            while (!atLogin() && windows[i].state() == QProcess::Running && waited.elapsed() < kv::test::kProgramWaitMs)
                QThread::msleep(20);
            EXPECT_TRUE(atLogin()) << clerks[i].name.toStdString() << " did not reach the login: "
                                   << windows[i].readAllStandardError().toStdString();
        }
        for (QProcess& w : windows) {
            w.kill();
            kv::test::WaitFinished(w);
        }
    }
    for (const Clerk& c : clerks) {
        SCOPED_TRACE(c.name.toStdString());
        const QString database = defaultDatabase(c);
        EXPECT_EQ(QFileInfo(database).ownerId(), c.uid);
        EXPECT_EQ(kv::test::FileMode(database), 0600);
        // the build's ready-made copy, not every migration run anew
        EXPECT_TRUE(contents(database) == contents(prebuilt)) << "the default database is not the build's copy";
    }

    // the commands, the four of them at once: each opens the clerk's default
    // database, and makes a new one
    QProcess commands[4];
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(kv::test::startProgramAs(commands[2 * i], clerks[i],
                                             {QStringLiteral("--upgrade-database"), defaultDatabase(clerks[i])}));
        ASSERT_TRUE(kv::test::startProgramAs(commands[2 * i + 1], clerks[i],
                                             {QStringLiteral("--create-database"),
                                              clerks[i].home + QStringLiteral("/JAUNA.FDB")}));
    }
    for (int i = 0; i < 4; ++i) {
        QProcess& p = commands[i];
        ASSERT_TRUE(kv::test::WaitFinished(p));
        const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << clerks[i / 2].name.toStdString() << ' ' << p.arguments()[0].toStdString() << ": "
                                   << said.toStdString();
    }
    for (const Clerk& c : clerks) {
        SCOPED_TRACE(c.name.toStdString());
        const QString created = c.home + QStringLiteral("/JAUNA.FDB");
        EXPECT_EQ(QFileInfo(created).ownerId(), c.uid);
        EXPECT_EQ(kv::test::FileMode(created), 0600);
        const QFileInfo engine(engineFolderOf(c));
        EXPECT_TRUE(engine.isDir() && !engine.isSymLink()) << engine.filePath().toStdString();
        EXPECT_EQ(engine.ownerId(), c.uid);
        EXPECT_EQ(kv::test::FileMode(engine.filePath()), 0700);
        EXPECT_FALSE(QDir(engine.filePath()).isEmpty()) << "the engine's files are not in the clerk's folder";
    }
}

// A clerk's own database file in a folder two clerks share through a group
// (root's, the group's to write, each member renaming only the member's own
// files) stays held by one program at a time: while another program of the
// clerk's upgrades it, the clerk's second upgrade is told in Latvian, with
// the exit code for a database in use, and once it is free the clerk opens
// it. The other clerk
// of the group opens nothing of it: another user's file (exit code 1, not
// "in use").
void expectHeldByOneProgramAtATime(Machine& machine)
{
    const gid_t office = machine.freeGroup();
    const Clerk anna = machine.addClerk(QStringLiteral("anna-kopa"), office);
    const Clerk berta = machine.addClerk(QStringLiteral("berta-kopa"), office);
    const QString folder = machine.path(QStringLiteral("kopiga"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(setOwner(folder, 0, office, 03770));
    const QString file = folder + QStringLiteral("/STUDENTS.FDB");
    makeOlderDatabase(file);
    ASSERT_TRUE(setOwner(file, anna.uid, office, 0640));
    const QStringList upgrade = {QStringLiteral("--upgrade-database"), file};

    auto expectInUse = [&](const char* holder) {
        const Ran second = runAs(anna, upgrade);
        EXPECT_EQ(second.exitCode, 4) << holder << ": " << second.said.toStdString();
        EXPECT_TRUE(second.said.startsWith(kv::core::DatabaseInUseMessage)) << holder << ": " << second.said.toStdString();
    };
    QProcess first;
    ASSERT_TRUE(kv::test::startProgramAs(first, anna, upgrade));
    const QDeadlineTimer bound(kv::test::kProgramWaitMs);
    while (kv::test::workFileOf(file).isEmpty() && !bound.hasExpired())
        if (first.waitForFinished(20))
            break;
    ASSERT_FALSE(kv::test::workFileOf(file).isEmpty())
        << "the first upgrade did not begin: " << first.readAllStandardError().toStdString();
    expectInUse("her own first upgrade");
    const Ran theirs = runAs(berta, upgrade);
    EXPECT_EQ(theirs.exitCode, 1) << theirs.said.toStdString();
    EXPECT_TRUE(theirs.said.contains(QStringLiteral("Kolvara neatver datu bāzi %1 !!!").arg(file))) << theirs.said.toStdString();
    ASSERT_TRUE(kv::test::WaitFinished(first));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    // free again: she opens it (nothing left to add)
    const Ran after = runAs(anna, upgrade);
    EXPECT_EQ(after.exitCode, 0) << after.said.toStdString();
    EXPECT_TRUE(after.said.contains(QStringLiteral("Pievienotas 0 izmaiņas."))) << after.said.toStdString();
}

} // namespace

// Whoever owns the machine's engine folder (the server package's group, or a
// clerk who opened a local database before), every clerk makes and opens
// local databases, and each stays held by one program at a time.
// The only test that changes /tmp/firebird (for a while, given back as it
// was): tests run side by side.
TEST(LocalDatabaseUsers, EveryClerkUsesLocalDatabasesWhoeverOwnsTheMachinesEngineFolder)
{
    if (needsRoot())
        GTEST_SKIP();
    const passwd* firebird = ::getpwnam("firebird");
    struct State {
        const char* name;
        std::optional<std::pair<uid_t, gid_t>> owner; // empty: another clerk's
    };
    std::vector<State> states;
    if (firebird)
        states.push_back({"/tmp/firebird as the server package leaves it (firebird:firebird 0770)",
                          std::make_pair(firebird->pw_uid, firebird->pw_gid)});
    else
        std::printf("(no user firebird on this machine: the server package's state is left out)\n");
    states.push_back({"/tmp/firebird made by another clerk (0770)", std::nullopt});

    for (const State& state : states) {
        SCOPED_TRACE(state.name);
        Machine machine;
        const Clerk first = machine.addClerk(QStringLiteral("pirmais"));
        MachineLockFolder lockFolder;
        ASSERT_TRUE(state.owner ? lockFolder.set(state.owner->first, state.owner->second)
                                : lockFolder.set(first.uid, first.gid));
        expectEachClerkMakesAndOpensDatabases(machine);
        expectHeldByOneProgramAtATime(machine);
    }
}

// A work folder the clerk's engine cannot use, or may not (another user's,
// even one open to everybody: whoever owns it decides what lies in it), is
// named in Latvian with what to do; the engine's and the system's words come
// only after it.
TEST(LocalDatabaseUsers, AnEngineFolderThatCannotBeUsedIsToldInLatvian)
{
    if (needsRoot())
        GTEST_SKIP();
    enum class Plant {
        File,          // a file where the folder goes
        OthersLock,    // the clerk's folder, another user's lock file in it
        OthersFolder,  // another user's folder, open to everybody
    };
    const struct {
        const char* name;
        Plant plant;
        const char* told; // the line naming the folder (%1)
        const char* why;  // the line after it; none: the engine's words
    } cases[] = {
        {"a file where the folder goes", Plant::File, "Kolvara neizmanto mapi %1 !!!", "Tā nav mape."},
        {"a lock file of another user in it", Plant::OthersLock, "Datu bāzu dzinējs nevar izmantot savu darba mapi %1 !!!",
         nullptr},
        {"another user's folder open to everybody", Plant::OthersFolder, "Kolvara neizmanto mapi %1 !!!",
         "Tā pieder citam lietotājam (root)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        const Clerk anna = machine.addClerk(QStringLiteral("anna"));
        const QString engine = engineFolderOf(anna);
        const QString own = QFileInfo(engine).path();
        ASSERT_TRUE(QDir().mkpath(own));
        ASSERT_TRUE(setOwner(own, anna.uid, anna.gid, 0700));
        if (c.plant == Plant::File) {
            QFile f(engine);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_TRUE(setOwner(engine, anna.uid, anna.gid, 0600));
        } else if (c.plant == Plant::OthersLock) {
            ASSERT_TRUE(QDir().mkpath(engine));
            ASSERT_TRUE(setOwner(engine, anna.uid, anna.gid, 0700));
            QFile f(engine + QStringLiteral("/fb_init"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_TRUE(setOwner(f.fileName(), 0, 0, 0600));
        } else {
            ASSERT_TRUE(QDir().mkpath(engine));
            ASSERT_TRUE(setOwner(engine, 0, 0, 0777));
        }
        const QString created = anna.home + QStringLiteral("/JAUNA.FDB");
        const QString existing = anna.home + QStringLiteral("/VECA.FDB");
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), existing));
        ASSERT_TRUE(setOwner(existing, anna.uid, anna.gid, 0600));
        const QString told = QString::fromUtf8(c.told).arg(engine);
        for (const QStringList& args : {QStringList{QStringLiteral("--create-database"), created},
                                        QStringList{QStringLiteral("--upgrade-database"), existing}}) {
            SCOPED_TRACE(args[0].toStdString());
            const Ran r = runAs(anna, args);
            // a failure, not "no such database"
            EXPECT_EQ(r.exitCode, 1) << r.said.toStdString();
            // Latvian up to the folder and what to do; the engine's words after
            const QStringList lines = r.said.split(u'\n');
            const qsizetype at = lines.indexOf(told);
            EXPECT_TRUE(at == 0 || (at == 1 && lines[0] == QStringLiteral("Nevaru atvērt datu bāzi !!!")))
                << r.said.toStdString();
            if (c.why && at >= 0) {
                EXPECT_EQ(lines.value(at + 1), QString::fromUtf8(c.why)) << r.said.toStdString();
            }
        }
        EXPECT_FALSE(QFileInfo::exists(created));
        if (c.plant == Plant::OthersFolder) {
            EXPECT_TRUE(QDir(engine).isEmpty()) << "the engine worked in another user's folder";
        }
    }
}

// A clerk whose engine has no folder at all (the private temporary folder
// cannot be made, and its stand-in in the data folder is a link) is told so
// for a local database; a server that cannot be reached is told in the
// engine's own words, not taken for trouble with a folder there is none of.
TEST(LocalDatabaseUsers, WithoutAnEngineFolderTheEnginesOwnErrorsAreToldAsTheirs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0); // the clerk passes through
    const uid_t clerk = kv::test::programUser();
    const QString home = kv::test::programHome(dir);
    const QString data = home + QStringLiteral("/.local/share/ORVELIN/Kolvara");
    ASSERT_TRUE(QDir().mkpath(data));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("kur")), data + QStringLiteral("/Temp")));
    for (const QString& folder : {home, home + QStringLiteral("/.local"), home + QStringLiteral("/.local/share"),
                                  home + QStringLiteral("/.local/share/ORVELIN"), data}) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), clerk, clerk), 0) << folder.toStdString();
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0700), 0) << folder.toStdString();
    }
    ASSERT_EQ(::lchown(QFile::encodeName(data + QStringLiteral("/Temp")).constData(), clerk, clerk), 0);
    // a temporary folder nobody but root may make anything in
    const QString closed = dir.filePath(QStringLiteral("slegta"));
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0555), 0);
    const Clerk anna{QStringLiteral("kvclerk%1").arg(::getpid()), clerk, clerk, 0, home, closed};

    // the setting holds: the engine has no folder, and a local database says so
    const Ran local = runAs(anna, {QStringLiteral("--create-database"), home + QStringLiteral("/JAUNA.FDB")});
    EXPECT_EQ(local.exitCode, 1) << local.said.toStdString();
    EXPECT_TRUE(local.said.startsWith(QStringLiteral("Kolvara neizmanto mapi %1/Temp !!!\nTās vietā ir saite uz citu vietu.")
                                          .arg(data)))
        << local.said.toStdString();

    // nothing listens on port 1 of the machine itself
    const Ran server = runAs(anna, {QStringLiteral("--upgrade-database"), QStringLiteral("127.0.0.1/1:/nav/STUDENTS.FDB")});
    EXPECT_EQ(server.exitCode, 1) << server.said.toStdString();
    const QStringList lines = server.said.split(u'\n');
    EXPECT_EQ(lines.value(0), QStringLiteral("Nevaru atvērt datu bāzi !!!")) << server.said.toStdString();
    EXPECT_TRUE(lines.value(1).contains(QStringLiteral("127.0.0.1"))) << server.said.toStdString();
    EXPECT_FALSE(server.said.contains(QStringLiteral("Datu bāzu dzinējs nevar izmantot"))) << server.said.toStdString();
}
