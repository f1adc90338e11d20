#include "AdminTestSupport.h"

#include "core/ProgramRun.h"

#include "core/Placeholders.h"
#include "core/admin/BackupJob.h"
#include "core/admin/BackupSettings.h"
#include "core/admin/TArhivesana.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/clock/Clock.h"
#include "platform/settings/Settings.h"
#include "platform/zip/Zip.h"
#include "support/OtherUser.h"
#include "support/RefusedWrites.h"
#include "support/ServerUser.h"
#include "support/SmallDisk.h"
#include "support/SmtpTestServer.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kv::core;
using kv::db::Query;

namespace {

const QString kGbak = QStringLiteral("/usr/bin/gbak");

struct Outcome {
    bool ok = false;
    QString message;
    QString detail;
};

// Runs one backup to its end.
Outcome runBackup(BackupJob& job, const BackupRequest& request)
{
    QSignalSpy done(&job, &BackupJob::finished);
    const QString refusal = job.start(request);
    if (!refusal.isEmpty())
        return {false, refusal, {}};
    if (done.isEmpty() && !done.wait(180000))
        return {false, "no end", {}};
    const QList<QVariant> args = done.takeFirst();
    return {args[0].toBool(), args[1].toString(), args[2].toString()};
}

// Every file that appears in the watched folders, or in a folder made in
// them meanwhile, with its mode each time the system tells of it (made,
// moved in, attributes changed): looked at by a thread of its own the moment
// the event comes, so a file made open to others and closed only a moment
// later is seen open.
class ModesSeen {
public:
    struct Sight {
        QString path;
        int mode;
    };

    explicit ModesSeen(const QStringList& folders)
        : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_stop(::eventfd(0, EFD_CLOEXEC))
    {
        for (const QString& f : folders)
            watch(f);
        m_watching = m_stop >= 0 && m_folders.size() >= folders.size();
        m_thread = std::thread([this] { run(); });
    }
    ~ModesSeen() { stop(); }

    bool isWatching() const { return m_watching; }
    // Ends the watch; afterwards sights() is complete.
    void stop()
    {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            (void)!::write(m_stop, &one, sizeof one);
            m_thread.join();
        }
        for (int fd : {m_fd, m_stop})
            if (fd >= 0)
                ::close(fd);
        m_fd = m_stop = -1;
    }
    QList<Sight> sights() const
    {
        std::lock_guard lock(m_mutex);
        return m_sights;
    }

private:
    void look(const QString& path)
    {
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return; // gone already
        if (S_ISDIR(st.st_mode)) {
            watch(path);
            return;
        }
        std::lock_guard lock(m_mutex);
        m_sights << Sight{path, int(st.st_mode & 07777)};
    }
    // Watches a folder and looks at what is in it already (made before the
    // watch could begin).
    void watch(const QString& folder)
    {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(),
                                           IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
        if (wd < 0 || m_folders.contains(wd))
            return;
        m_folders.insert(wd, folder);
        for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            look(QDir(folder).filePath(name));
    }
    void run()
    {
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd fds[2] = {{m_fd, POLLIN, 0}, {m_stop, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 && errno != EINTR)
                return;
            // what came before the stop is still looked at
            for (;;) {
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                for (ssize_t at = 0; at < n;) {
                    const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                    if (e->len > 0 && m_folders.contains(e->wd))
                        look(QDir(m_folders.value(e->wd)).filePath(QFile::decodeName(e->name)));
                    at += ssize_t(sizeof(inotify_event) + e->len);
                }
            }
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    int m_fd;
    int m_stop;
    bool m_watching = false;
    QHash<int, QString> m_folders; // the watch's folders; the thread's alone once it runs
    mutable std::mutex m_mutex;
    QList<Sight> m_sights;
    std::thread m_thread;
};

class BackupTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped())
            return; // a server's test without the server
        committed([](kv::db::Transaction& tr) { EnsurePlaceholderRows(tr); });
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS) VALUES (2, 'Līga', 'Ozoliņa')");
        exec("INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS) VALUES (3, 'Čaba', 'Šmits')");
        exec("INSERT INTO N_PRECE (ISN, GNOS, PARDCENA1) VALUES (2, 'Mācību maksa', 123.45)");
        addUser("ZANE", "03_TTFF", "parole");
        QDir().mkpath(tempPath("arhivi"));
    }

    BackupRequest request(const QString& name = "kopija") const
    {
        BackupRequest r;
        r.databasePath = databasePath();
        r.folder = tempPath("arhivi");
        r.name = name;
        r.preparation = ComposePreparationLine(kGbak, false);
        return r;
    }

    // The rows that must come back from a restore.
    static QList<QVariantList> rows(kv::db::Transaction& tr)
    {
        QList<QVariantList> all;
        for (const char* sql : {"SELECT ISN, VARDS, UZVARDS FROM N_STUDENTS ORDER BY ISN",
                                "SELECT ISN, GNOS, PARDCENA1 FROM N_PRECE ORDER BY ISN",
                                "SELECT ISN, GNOS, PASWORD, IESPEJAS FROM N_USER ORDER BY ISN"})
            all += Query::select(tr, sql).rows;
        return all;
    }

    // Unpacks the archive's one copy and restores it with gbak into a new
    // database; returns its path, empty on failure.
    QString restore(const QString& archive, const QString& entry)
    {
        kv::zip::ZipReader zip(archive);
        EXPECT_TRUE(zip.isOpen()) << zip.errorString().toStdString();
        EXPECT_EQ(zip.entryNames(), QStringList{entry});
        EXPECT_TRUE(zip.isDeflated(entry));
        const QString backup = tempPath("atjaunots.fbk");
        if (!zip.extract(entry, backup))
            return {};
        const QString restored = tempPath("atjaunots.fdb");
        QProcess gbak;
        gbak.start(kGbak, {"-c", "-user", "SYSDBA", backup, restored});
        EXPECT_TRUE(gbak.waitForFinished(180000));
        EXPECT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();
        return QFile::exists(restored) ? restored : QString();
    }

    // One run with no file-creation mask at all and the shared temporary
    // folder (TMPDIR) one of the test's that everyone may enter, as /tmp:
    // the modes of every file made there (the run's folder for the copy and
    // the private temporary folder are made in it) and in the archive's
    // folder, and whether another user of the machine could open the copy
    // while it was written (asked as root only).
    struct Watched {
        Outcome out;
        QString copy;
        QString archive;
        QList<ModesSeen::Sight> sights;
        std::optional<bool> otherOpened;
    };
    Watched watchedRun(const BackupRequest& request)
    {
        const QString shared = tempPath("tmp");
        EXPECT_TRUE(QDir().mkpath(shared));
        EXPECT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        EXPECT_EQ(::chmod(QFile::encodeName(tempPath({})).constData(), 0711), 0); // passed through, as / is
        const QByteArray oldTmp = qgetenv("TMPDIR");
        const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared));
        Watched w;
        {
            kv::test::NoFileMask noMask;
            ModesSeen modes({QDir(shared).canonicalPath(), request.folder});
            EXPECT_TRUE(modes.isWatching());
            BackupJob job;
            QObject::connect(&job, &BackupJob::progress, [&] {
                if (w.otherOpened || ::getuid() != 0)
                    return;
                const QFileInfo copy(job.copyPath());
                if (copy.isFile() && copy.size() > 0)
                    w.otherOpened = otherUserReads(job.copyPath());
            });
            w.out = runBackup(job, request);
            w.copy = job.copyPath();
            w.archive = job.archivePath();
            modes.stop();
            w.sights = modes.sights();
        }
        if (hadTmp)
            qputenv("TMPDIR", oldTmp);
        else
            qunsetenv("TMPDIR");
        return w;
    }

    // Whether an ordinary user of the machine (no account needed) reads the
    // file's first byte.
    static bool otherUserReads(const QString& path)
    {
        QProcess p;
        kv::test::actAs(p, QStringLiteral("kvcits"), 4712, {4712}, QStringLiteral("/"));
        p.start(QStringLiteral("/usr/bin/head"), {QStringLiteral("-c"), QStringLiteral("1"), path});
        return kv::test::WaitStarted(p) && kv::test::WaitFinished(p) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0 && p.readAllStandardOutput().size() == 1;
    }

    // The run's copy and archive were owner-only whenever they were seen, as
    // was every other file it made on the way; nobody else opened the copy.
    static void expectOwnerOnlyThroughout(const Watched& w)
    {
        ASSERT_TRUE(w.out.ok) << w.out.detail.toStdString();
        QStringList seen;
        for (const ModesSeen::Sight& s : w.sights) {
            EXPECT_EQ(s.mode, 0600) << s.path.toStdString();
            seen << s.path;
        }
        EXPECT_TRUE(seen.contains(w.copy)) << w.copy.toStdString();
        EXPECT_TRUE(seen.contains(w.archive)) << w.archive.toStdString();
        if (::getuid() == 0) {
            ASSERT_TRUE(w.otherOpened.has_value());
            EXPECT_FALSE(*w.otherOpened);
        }
    }

    void expectSameRows(const QString& restored)
    {
        kv::db::Connection copy;
        copy.open(restored);
        const QList<QVariantList> original = rows(MainFormDati().STUDENTS_DB_TRAN);
        EXPECT_EQ(original.size(), 3 + 2 + 1);
        EXPECT_EQ(rows(copy.defaultTransaction()), original);
    }
};

} // namespace

TEST_F(BackupTest, OpenDatabaseBacksUpToZipThatRestoresTheSameRows)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    BackupJob job;
    QStringList lines;
    QObject::connect(&job, &BackupJob::progress, [&](const QString& l) { lines << l; });
    // the program works on the database the whole time
    ASSERT_TRUE(MainFormDati().STUDENTS_DB.isOpen());
    const Outcome out = runBackup(job, request());
    ASSERT_TRUE(out.ok) << out.detail.toStdString();
    // the message says where the archive is
    EXPECT_EQ(out.message, "Arhīva fails veiksmīgi izveidots !!!\n" + QDir(tempPath("arhivi")).absoluteFilePath("kopija.zip"));
    EXPECT_EQ(job.archivePath(), QDir(tempPath("arhivi")).filePath("kopija.zip"));
    // the whole database is in it: nobody but its owner may read it
    EXPECT_EQ(QFile::permissions(job.archivePath()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                                       | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(lines.isEmpty()); // the tool's report was passed on
    // the copy beside the archive is gone
    EXPECT_FALSE(QFile::exists(job.copyPath()));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(job.copyPath()).path()));

    const QString restored = restore(job.archivePath(), "kopija.cpy");
    ASSERT_FALSE(restored.isEmpty());
    expectSameRows(restored);
}

// The copy holds every personal code of the college: it and the archive are
// the user's alone from their first byte, whatever the mask of the program
// that makes them.
TEST_F(BackupTest, CopyAndArchiveAreOwnerOnlyFromTheFirstByteWhateverTheMask)
{
    const Watched w = watchedRun(request());
    expectOwnerOnlyThroughout(w);
    const QString restored = restore(w.archive, "kopija.cpy");
    ASSERT_FALSE(restored.isEmpty());
    expectSameRows(restored);
}

TEST_F(BackupTest, GbakProcessBacksUpALocalFileNobodyHoldsOpen)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    // gbak as its own process: it needs the file free, so this copy of the
    // database is closed while the session goes on with its own
    const QString closed = tempPath("slegta.fdb");
    ASSERT_TRUE(QFile::copy(databasePath(), closed));
    const QString copy = tempPath("slegta.cpy");
    const GbakCommand cmd = BuildGbakCommand(ComposePreparationLine(kGbak, false), closed, copy, {});
    EXPECT_EQ(cmd.arguments, (QStringList{"-g", "-v", "-user", "SYSDBA", closed, copy}));
    QProcess gbak;
    gbak.setProcessEnvironment(cmd.environment);
    gbak.start(cmd.program, cmd.arguments);
    ASSERT_TRUE(gbak.waitForFinished(180000));
    ASSERT_EQ(gbak.exitCode(), 0) << gbak.readAll().toStdString();

    QString error;
    ASSERT_TRUE(kv::zip::ZipFiles(tempPath("arhivi/slegta.zip"), {copy}, &error)) << error.toStdString();
    const QString restored = restore(tempPath("arhivi/slegta.zip"), "slegta.cpy");
    ASSERT_FALSE(restored.isEmpty());
    expectSameRows(restored);
}

// A backup that cannot make its copy says so and makes no archive: the
// engine's or the tool's words behind the box's details; the program's own
// refusal of a file or of the way to it (it names the file or the folder,
// why, and what to do) in the box itself, as every refusal of the
// program's is told.
TEST_F(BackupTest, FailedCopyIsReportedAsFailureWithoutArchive)
{
    // another's database under a name in the program's own data folder is
    // not the user's to copy: refused as every attach refuses it, untouched
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::dataFolder()));
    const QString planted = QDir(kv::settings::dataFolder()).filePath("CITA.FDB");
    const QString theirs = tempPath("VINU.FDB");
    ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), theirs));
    ASSERT_TRUE(QFile::link(theirs, planted));
    const QByteArray before = [&] {
        QFile f(theirs);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString installation = kv::settings::credentialsFile();
    struct Case {
        const char* what;
        QString database;
        QString shown; // in the box after "Arhīva fails nav izveidots !!!"; empty: nothing, the reason in the details
        std::function<void()> before = {};
    } cases[] = {
        {"local file that does not exist", tempPath("nav/STUDENTS.FDB"), {}},
        {"server that does not answer", "127.0.0.1/1:/nav/STUDENTS.FDB", {}},
        {"link planted in the data folder", planted, "Kolvara neizmanto failu " + planted + " !!!\n"},
        // the engine opens the file by its name twice: nobody else may change what it leads to
        {"a folder every user may write in on the way", tempPath("visiem/STUDENTS.FDB"),
         "Kolvara neatver datu bāzi " + tempPath("visiem/STUDENTS.FDB") + " !!!\nMapē " + tempPath("visiem")
             + " drīkst rakstīt visi datora lietotāji, un tai nav t bita (sticky)",
         [&] {
             ASSERT_TRUE(QDir().mkpath(tempPath("visiem")));
             ASSERT_EQ(::chmod(QFile::encodeName(tempPath("visiem")).constData(), 0777), 0);
             ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), tempPath("visiem/STUDENTS.FDB")));
         }},
        // the server's login is read from a file that is not the user's own
        {"the installation file a link", "127.0.0.1/1:/nav/STUDENTS.FDB",
         "Kolvara neizmanto failu " + installation + " !!!\n",
         [&] {
             QFile::remove(installation);
             ASSERT_TRUE(QFile::link(tempPath("VINU.ini"), installation));
         }},
    };
    // an archive of that name from an earlier day must not count as success
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.before)
            c.before();
        BackupJob job;
        BackupRequest r = request("kluda");
        r.databasePath = c.database;
        const Outcome out = runBackup(job, r);
        EXPECT_FALSE(out.ok);
        if (c.shown.isEmpty()) {
            EXPECT_EQ(out.message, "Arhīva fails nav izveidots !!!");
            EXPECT_FALSE(out.detail.isEmpty());
        } else {
            EXPECT_TRUE(out.message.startsWith("Arhīva fails nav izveidots !!!\n" + c.shown)) << out.message.toStdString();
            EXPECT_FALSE(out.detail.contains("Kolvara neizmanto")) << out.detail.toStdString();
        }
        EXPECT_FALSE(QFile::exists(tempPath("arhivi/kluda.zip")));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(job.copyPath()).path()));
    }
    QFile f(theirs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before) << "their database was written";
}

// The archive takes its place in its folder only at the end, after the whole
// database is copied and packed: a folder that takes no file of the user's
// is told at once, before anything of the database is read, in the box
// itself, naming the folder with the system's words. Asked as the system
// decides for the program's user (the clerk when the tests run as root).
TEST_F(BackupTest, AFolderThatTakesNoArchiveIsToldBeforeTheCopy)
{
    const uid_t who = kv::test::programUser();
    // the user passes through the test's folder; its temporary folder its own
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath({})).constData(), 0711), 0);
    const QString tmp = tempPath("tmp-lietotajs");
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(kv::test::chownAll(tmp, who, who));
    const QString file = tempPath("fails.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const auto words = [](int code) { return QString::fromLocal8Bit(std::strerror(code)); };
    const struct {
        const char* what;
        QString folder;
        int mode; // the folder made so, the test's user's; 0: not made
        QString why;
    } cases[] = {
        {"a folder the user may read but not write", tempPath("lasamais"), 0555, words(EACCES)},
        {"a folder the user may not enter", tempPath("neieejamais"), 0666, words(EACCES)},
        {"no such folder", tempPath("nav/arhivi"), 0, words(ENOENT)},
        {"a file, not a folder", file, 0, words(ENOTDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.mode) {
            ASSERT_TRUE(QDir().mkpath(c.folder));
            ASSERT_EQ(::chmod(QFile::encodeName(c.folder).constData(), mode_t(c.mode)), 0);
        }
        int told[2];
        ASSERT_EQ(::pipe(told), 0);
        const int code = kv::test::forkAs(who, [&] {
            ::close(told[0]);
            ::setenv("TMPDIR", QFile::encodeName(tmp).constData(), 1);
            BackupJob job;
            int heard = 0;
            QObject::connect(&job, &BackupJob::progress, [&] { ++heard; });
            QObject::connect(&job, &BackupJob::finished, [&] { ++heard; });
            BackupRequest r = request();
            r.folder = c.folder;
            const QString said = job.start(r) + u'|' + QString::number(heard) + u'|'
                + (job.isRunning() ? QStringLiteral("running") : QString()) + u'|' + job.copyPath();
            const QByteArray bytes = said.toUtf8();
            return ::write(told[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? 0 : 1;
        });
        ::close(told[1]);
        QFile heard;
        ASSERT_TRUE(heard.open(told[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QString said = QString::fromUtf8(heard.readAll());
        EXPECT_EQ(code, 0);
        // nothing begun: no copy, no word of the tool, no work folder
        EXPECT_EQ(said, "Arhīva fails nav izveidots !!!\nKatalogā " + c.folder + " nevar izveidot arhīva failu: " + c.why
                            + "|0||");
        EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList());
        if (c.mode) {
            EXPECT_EQ(QDir(c.folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList());
        }
    }
    // Root writes into a folder whatever its modes say: the system lets its
    // backup put the archive there, and the program does not stand in the way.
    if (::getuid() == 0 && QFile::exists(kGbak)) {
        BackupJob job;
        BackupRequest r = request();
        r.folder = cases[0].folder;
        const Outcome out = runBackup(job, r);
        EXPECT_TRUE(out.ok) << out.message.toStdString() << out.detail.toStdString();
        EXPECT_TRUE(QFile::exists(QDir(r.folder).filePath("kopija.zip")));
    }
}

// The copy of the database is made in a folder of its own in the temporary
// folder: a temporary folder that takes no folder of the user's is told in
// the box itself, naming it, with the system's words; nothing is begun.
// Asked as the system decides for the program's user (the clerk when the
// tests run as root).
TEST_F(BackupTest, ATemporaryFolderThatTakesNoCopyIsToldInTheBox)
{
    const uid_t who = kv::test::programUser();
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath({})).constData(), 0711), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(tempPath("arhivi")).constData(), 0777), 0);
    // the user's own temporary folder, which the user may read but not write
    const QString tmp = tempPath("tmp-lasamais");
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_TRUE(kv::test::chownAll(tmp, who, who));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 0555), 0);
    const std::optional<QString> said = kv::test::saidAs(who, [&] {
        ::setenv("TMPDIR", QFile::encodeName(tmp).constData(), 1);
        BackupJob job;
        QString told;
        QObject::connect(&job, &BackupJob::finished, [&](bool ok, const QString& message, const QString& detail) {
            told = QString::number(ok) + u'|' + message + u'|' + detail;
        });
        return job.start(request()) + u'|' + told;
    });
    ASSERT_TRUE(said);
    EXPECT_EQ(*said, "|0|Arhīva fails nav izveidots !!!\n" + kv::test::folderRefusedText(tmp, EACCES) + u'|');
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), QStringList());
    EXPECT_EQ(QDir(tempPath("arhivi")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
}

// A disk that fills while the archive is packed is found only at the end:
// the box itself says that the archive was not written, with the system's
// words, naming the archive, or the temporary folder when it is its disk
// that fills (the archive is packed beside the copy in the run's own folder
// there, which is gone with the run by the time the box is read). No archive
// stands there, and nothing is left in either.
TEST_F(BackupTest, ADiskThatFillsWhilePackingIsToldInTheBox)
{
    const QString archives = tempPath("arhivi");
    ASSERT_TRUE(QDir().mkpath(archives));
    const struct {
        const char* what;
        bool temporary; // the temporary folder's disk fills, else the archive folder's
    } cases[] = {{"the archive's folder", false}, {"the temporary folder", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString small = tempPath(c.temporary ? "mazs-tmp" : "mazs");
        kv::test::SmallDisk disk(small, 32 * 1024 * 1024);
        if (!disk.isMounted())
            GTEST_SKIP() << "a small disk needs root";
        const QByteArray tmpBefore = qgetenv("TMPDIR");
        const auto tmpBack = qScopeGuard([&] { qputenv("TMPDIR", tmpBefore); });
        if (c.temporary)
            qputenv("TMPDIR", QFile::encodeName(small));
        BackupJob job;
        bool filled = false;
        QObject::connect(&job, &BackupJob::progress, [&](const QString& line) {
            if (line == QStringLiteral("Arhīva veidošana ...") && !filled)
                filled = disk.fill(0);
        });
        BackupRequest r = request();
        r.folder = c.temporary ? archives : small;
        const Outcome out = runBackup(job, r);
        ASSERT_TRUE(filled);
        EXPECT_FALSE(out.ok);
        const QString archive = QDir(r.folder).filePath("kopija.zip");
        const QString said = out.message.section(u'\n', 1, -1);
        EXPECT_TRUE(out.message.startsWith("Arhīva fails nav izveidots !!!\n")) << out.message.toStdString();
        if (c.temporary) {
            EXPECT_EQ(said, kv::test::folderRefusedText(small, ENOSPC));
            EXPECT_TRUE(job.copyPath().startsWith(small + u'/')) << job.copyPath().toStdString();
        } else {
            EXPECT_EQ(said, kv::test::refusedText(archive, ENOSPC, kv::test::Target::New));
        }
        disk.release();
        for (const QString& folder : {archives, small})
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList());
    }
}

namespace {

// The copy of the whole database is made first in a folder of its own in
// the temporary folder: a disk there that fills while the engine or gbak
// writes the copy is told in the box itself, in Latvian with the system's
// words, naming the temporary folder (the copy's own folder in it is gone
// with the run by then), not only by the tool's English under the details.
// No archive is made, and nothing is left in either folder.
void expectATemporaryDiskFillingToldInTheBox(const QString& testFolder, const BackupRequest& request)
{
    const QString archives = QDir(testFolder).filePath("arhivi");
    ASSERT_TRUE(QDir().mkpath(archives));
    // room for the copy's folder and a few pages of the copy, not for the
    // whole copy (the tools write more than this of a database with no rows)
    const QString small = QDir(testFolder).filePath("mazs-tmp");
    kv::test::SmallDisk disk(small, 8 * kv::test::SmallDisk::kPage);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk needs root";
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const auto tmpBack = qScopeGuard([&] { qputenv("TMPDIR", tmpBefore); });
    qputenv("TMPDIR", QFile::encodeName(small));
    BackupJob job;
    const Outcome out = runBackup(job, request);
    EXPECT_FALSE(out.ok);
    ASSERT_TRUE(job.copyPath().startsWith(small + u'/')) << job.copyPath().toStdString();
    EXPECT_EQ(out.message.toStdString(),
              ("Arhīva fails nav izveidots !!!\n" + kv::test::folderRefusedText(small, ENOSPC)).toStdString());
    for (const QString& folder : {archives, small})
        EXPECT_EQ(kv::test::SmallDisk::namesIn(folder), QStringList()) << folder.toStdString();
}

} // namespace

TEST_F(BackupTest, ATemporaryDiskThatFillsDuringTheCopyIsToldInTheBox)
{
    expectATemporaryDiskFillingToldInTheBox(tempPath({}), request());
}

namespace {

// The backup probe started on `database` with the home and temporary folder
// of `dir` (and the probe's arguments `more`); the folder of the copy it
// makes, once it tells it (empty when it did not begin).
QString startBackupProbe(QProcess& probe, const QTemporaryDir& dir, bool clerk, const QString& database,
                         const QStringList& more = {})
{
    const QString program = kv::test::buildPath(QStringLiteral(KV_BACKUP_PROBE));
    const QStringList args = QStringList{database, kv::test::programHome(dir) + QStringLiteral("/arhivi")} + more;
    if (!(clerk ? kv::test::startAsClerk(probe, dir, program, args)
                : kv::test::startWithHome(probe, dir, program, args, kv::test::programTmp(dir))))
        return {};
    QByteArray out;
    if (!kv::test::WaitForOutput(probe, "\n", out))
        return {};
    return QFileInfo(QString::fromUtf8(out.trimmed())).path();
}

// The program started with the home and temporary folder of `dir` and
// ended once it is at its login (its login list written): what a start does
// before the login is done.
void startToItsLogin(const QTemporaryDir& dir, bool clerk)
{
    QProcess program;
    ASSERT_TRUE(clerk ? kv::test::startProgramAsClerk(program, dir, {})
                      : kv::test::startProgram(program, dir, {}, kv::test::programTmp(dir)));
    const auto atLogin = [&] {
        QFile list(kv::test::programHome(dir) + QStringLiteral("/.config/ORVELIN/Kolvara.ini"));
        return list.open(QIODevice::ReadOnly) && list.readAll().contains("[Bazes]");
    };
    const QDeadlineTimer bound(kv::test::kProgramWaitMs);
    while (!atLogin() && program.state() == QProcess::Running && !bound.hasExpired())
        program.waitForFinished(50);
    EXPECT_TRUE(atLogin()) << "the program did not reach its login: " << program.readAllStandardError().toStdString();
    program.kill();
    kv::test::WaitFinished(program);
}

// The files under `folder` whose name holds `part`, at any depth.
QStringList filesNamed(const QString& folder, const QString& part)
{
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().contains(part))
            found << path;
    }
    return found;
}

} // namespace

// A program killed while its backup made the copy (the whole database, in a
// work folder of its own in the temporary folder) leaves the copy there: the
// program's next start removes it, and never the copy of a backup another
// program of the user's is making at that moment. As the test's own user and
// as an ordinary one.
TEST(BackupLeftCopies, TheNextStartRemovesTheCopyAKilledProgramLeft)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = kv::test::makeProgramHome(dir, clerk);
        ASSERT_FALSE(home.isEmpty());
        const QString killedDb = home + QStringLiteral("/NOGALINATA.FDB");
        const QString livingDb = home + QStringLiteral("/DZIVA.FDB");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/arhivi")));
        for (const QString& db : {killedDb, livingDb}) {
            ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), db));
            ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0600), 0);
        }
        if (clerk) {
            for (const QString& path : {home + QStringLiteral("/arhivi"), killedDb, livingDb})
                ASSERT_TRUE(kv::test::chownAll(path, kv::test::programUser(), kv::test::programUser()));
        }

        QProcess killed;
        const QString left = startBackupProbe(killed, dir, clerk, killedDb);
        ASSERT_FALSE(left.isEmpty()) << killed.readAllStandardError().toStdString();
        killed.kill();
        ASSERT_TRUE(kv::test::WaitFinished(killed));
        ASSERT_TRUE(QFileInfo(left).isDir());
        QProcess living;
        const QString held = startBackupProbe(living, dir, clerk, livingDb);
        ASSERT_FALSE(held.isEmpty()) << living.readAllStandardError().toStdString();
        const auto endLiving = qScopeGuard([&] {
            living.kill();
            kv::test::WaitFinished(living);
        });

        startToItsLogin(dir, clerk);

        EXPECT_FALSE(QFileInfo::exists(left)) << "the killed program's copy is left";
        EXPECT_TRUE(QFileInfo(held).isDir()) << "the living program's copy was removed";
        EXPECT_TRUE(QFileInfo::exists(QDir(held).filePath(QStringLiteral("kopija.cpy"))));
    }
}

// A program killed while its backup packs the copy into the archive (the
// whole database again, compressed) leaves the half-written archive with the
// copy, in the run's work folder: the next start removes both, and nothing
// of the run stays in the user's temporary folders, nor an archive in the
// archive folder. As the test's own user and as an ordinary one.
TEST(BackupLeftCopies, TheNextStartRemovesAHalfPackedArchiveWithTheCopy)
{
    for (const bool clerk : kv::test::programUsers()) {
        SCOPED_TRACE(clerk ? "an ordinary user" : "the test's user");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString home = kv::test::makeProgramHome(dir, clerk);
        ASSERT_FALSE(home.isEmpty());
        const QString db = home + QStringLiteral("/LIELA.FDB");
        ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/arhivi")));
        // filled in the test's own folder: the test's user opens no
        // database in a folder the clerk could put another file in
        const QString filled = dir.filePath(QStringLiteral("LIELA.FDB"));
        ASSERT_TRUE(QFile::copy(kv::test::templateDatabase(), filled));
        ASSERT_EQ(::chmod(QFile::encodeName(filled).constData(), 0600), 0);
        {
            // rows of random text, which packing takes its time over
            kv::db::Connection c;
            c.open(filled);
            for (const char* sql :
                 {"CREATE TABLE KV_SMAGS (T VARCHAR(8000))",
                  // each row 222 new identifiers, from the rows of a system table
                  "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < 700) DO BEGIN "
                  "INSERT INTO KV_SMAGS SELECT CAST(LIST(UUID_TO_CHAR(GEN_UUID()), '') AS VARCHAR(8000)) "
                  "FROM (SELECT FIRST 222 1 AS N FROM RDB$RELATION_FIELDS); I = I + 1; END END"}) {
                kv::db::UnitOfWork unit(c);
                kv::db::Query::execute(unit.transaction(), QString::fromLatin1(sql));
                unit.commit();
            }
            c.close();
        }
        ASSERT_TRUE(QFile::rename(filled, db));
        if (clerk) {
            for (const QString& path : {home + QStringLiteral("/arhivi"), db})
                ASSERT_TRUE(kv::test::chownAll(path, kv::test::programUser(), kv::test::programUser()));
        }

        QProcess killed;
        const QString left = startBackupProbe(killed, dir, clerk, db, {QStringLiteral("--packing")});
        ASSERT_FALSE(left.isEmpty()) << killed.readAllStandardError().toStdString();
        // killed once the archive's bytes have begun
        const QString tmp = kv::test::programTmp(dir);
        const auto begun = [&] {
            for (const QString& f : filesNamed(tmp, QStringLiteral(".kvpart")))
                if (QFileInfo(f).size() > 0)
                    return true;
            return false;
        };
        const QDeadlineTimer bound(kv::test::kProgramWaitMs);
        while (!begun() && killed.state() == QProcess::Running && !bound.hasExpired())
            QThread::msleep(5);
        ASSERT_TRUE(begun()) << "the archive was never begun, or was done first: "
                             << killed.readAllStandardError().toStdString();
        killed.kill();
        ASSERT_TRUE(kv::test::WaitFinished(killed));

        startToItsLogin(dir, clerk);

        EXPECT_FALSE(QFileInfo::exists(left)) << "the killed program's copy is left";
        EXPECT_EQ(filesNamed(tmp, QStringLiteral(".kvpart")), QStringList()) << "the half-packed archive is left";
        EXPECT_EQ(filesNamed(tmp, QStringLiteral(".cpy")), QStringList());
        EXPECT_EQ(QDir(home + QStringLiteral("/arhivi")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

TEST_F(BackupTest, ServerCredentialsTravelOnlyInTheEnvironment)
{
    // a stand-in tool that records what it was given and makes the copy
    const QString tool = tempPath("gbak");
    const QString seen = tempPath("seen.txt");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QString("#!/bin/sh\n"
                         "printf '%s\\n' \"$@\" > '%1'\n"
                         "printf 'USER=%s\\nPASS=%s\\n' \"$ISC_USER\" \"$ISC_PASSWORD\" >> '%1'\n"
                         "for last; do :; done\n"
                         "echo kopija > \"$last\"\n")
                     .arg(seen)
                     .toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({"BACKUPUSER", "Sl3pen-s", {}}));

    BackupJob job;
    BackupRequest r = request("serveris");
    r.databasePath = "dbserveris:/data/STUDENTS.FDB";
    // an old line that still names credentials: they never reach the command line
    r.preparation = ComposePreparationLine(tool, true) + " -USER VECAIS -PAS vecaparole";
    const Outcome out = runBackup(job, r);
    ASSERT_TRUE(out.ok) << out.detail.toStdString();

    QFile f(seen);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList got = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(got.size(), 6);
    EXPECT_EQ(got.mid(0, 4), (QStringList{"-g", "-v", "dbserveris:/data/STUDENTS.FDB", job.copyPath()}));
    EXPECT_EQ(got[4], "USER=BACKUPUSER");
    EXPECT_EQ(got[5], "PASS=Sl3pen-s");
    kv::zip::ZipReader zip(job.archivePath());
    EXPECT_EQ(zip.read("serveris.cpy").value_or(""), "kopija\n");
}

// The session's end gives up a backup whose tool is still writing the copy:
// when it returns, the tool is gone (not left running, nor a process still
// to be reaped) and the copy's folder with it; nothing of the run is told.
// A stand-in tool that writes the copy over and over until it is killed.
TEST_F(BackupTest, TheSessionsEndLeavesNoToolBehind)
{
    const QString tool = tempPath("gbak");
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n"
                 "for last; do :; done\n"
                 "echo \"$$\"\n"
                 "while :; do echo kopija > \"$last\"; done\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({"BACKUPUSER", "Sl3pen-s", {}}));

    BackupJob job;
    QSignalSpy done(&job, &BackupJob::finished);
    QSignalSpy lines(&job, &BackupJob::progress);
    BackupRequest r = request();
    // a server that does not answer: the tool is run all the same, as gbak
    // reports such a server itself
    r.databasePath = "127.0.0.1/1:/nav/STUDENTS.FDB";
    r.preparation = ComposePreparationLine(tool, false);
    ASSERT_EQ(job.start(r), QString());
    // the tool's first line: its process id, said once it runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lines.isEmpty() || !done.isEmpty(); }, 180000));
    ASSERT_TRUE(done.isEmpty()) << done.first().at(2).toString().toStdString();
    bool number = false;
    const pid_t pid = lines.first().at(0).toString().toInt(&number);
    ASSERT_TRUE(number && pid > 0) << lines.first().at(0).toString().toStdString();
    const QString folder = QFileInfo(job.copyPath()).path();
    // writing the copy
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(job.copyPath()).size() > 0; }, 180000));

    BackupJob::abandonRunning();

    const int noSuchProcess = ::kill(pid, 0) == -1 ? errno : 0;
    EXPECT_EQ(noSuchProcess, ESRCH) << "the tool is still there (running, or ended but not waited for)";
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the copy is left: " << job.copyPath().toStdString();
    EXPECT_FALSE(job.isRunning());
    kv::test::settleEvents();
    EXPECT_EQ(done.count(), 0);
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_FALSE(QFileInfo::exists(tempPath("arhivi/kopija.zip")));
}

TEST_F(BackupTest, ArchiveIsMailedWhenAsked)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    kv::test::SmtpTestServer server;
    ASSERT_TRUE(kv::settings::saveMailSecurity({{}, true})); // a relay on this host without TLS
    exec("UPDATE OR INSERT INTO N_ISI (ISN, HOST_OUT, USER_NAME_MAIL, USER_MAIL) VALUES (10, :H, 'kolvara', "
         "'kolvara@koledza.lv') MATCHING (ISN)",
         {{"H", server.host()}});

    BackupJob job;
    BackupRequest r = request();
    r.email = true;
    r.recipients = "direktors@koledza.lv";
    const Outcome out = runBackup(job, r);
    ASSERT_TRUE(out.ok) << out.detail.toStdString();
    ASSERT_EQ(server.mails().size(), 1);
    const auto mail = server.mails().first();
    EXPECT_EQ(mail.to, QStringList{"direktors@koledza.lv"});
    EXPECT_TRUE(mail.data.contains("kopija.zip"));

    // no recipients: the mail procedure says so, the archive is made all the same
    QFile::remove(job.archivePath());
    r.recipients.clear();
    prompts.messages.clear();
    const Outcome second = runBackup(job, r);
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(prompts.lastMessage().startsWith("Nav ievadīts saņēmēja e-mail !!!")) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(QFile::exists(job.archivePath()));
    EXPECT_EQ(server.mails().size(), 1);
}

TEST(BackupSettingsTest, NamesAndPlaces)
{
    EXPECT_EQ(ArchiveNameFromDate(QDate(2024, 3, 7)), "07032024");
    struct NameCase {
        QString typed, safe;
    } names[] = {
        {"kopija", "kopija"},
        {"../../etc/passwd", "passwd"},
        {"C:\\Kopijas\\N", "N"},
        {"a:b*c?\"d\"", "a_b_c__d_"},
        {"..", ""},
        {"  ", ""},
    };
    for (const NameCase& c : names)
        EXPECT_EQ(SafeArchiveName(c.typed), c.safe) << c.typed.toStdString();

    struct PathCase {
        QString path;
        bool server;
    } paths[] = {
        {"/var/lib/kolvara/STUDENTS.FDB", false},
        {"STUDENTS.FDB", false},
        {"C:\\DB\\STUDENTS.GDB", false},
        {"serveris:/data/STUDENTS.FDB", true},
        {"10.0.0.5/3051:/data/x.fdb", true},
        {"inet://serveris/data/x.fdb", true},
    };
    for (const PathCase& c : paths)
        EXPECT_EQ(IsServerPath(c.path), c.server) << c.path.toStdString();

    EXPECT_EQ(ToolPathOf("\"/opt/my fb/bin/gbak\" -g -v"), "/opt/my fb/bin/gbak");
    EXPECT_EQ(ToolPathOf("C:\\FB\\bin\\gbak.exe -g -v"), "C:\\FB\\bin\\gbak.exe");
    EXPECT_EQ(ToolOptionsOf("\"/opt/my fb/bin/gbak\" -g -use -v -user X -password Y"), (QStringList{"-g", "-use", "-v"}));
    // a stored line that still names credentials is kept and shown without them
    EXPECT_EQ(CleanPreparationLine("\"/opt/my fb/bin/gbak\" -g -v -USER SYSDBA -PAS masterkey"), "\"/opt/my fb/bin/gbak\" -g -v");
    EXPECT_EQ(CleanPreparationLine("/usr/bin/gbak -g -v"), "/usr/bin/gbak -g -v");
}

// --- the window

namespace {

class BackupWindowTest : public BackupTest {
protected:
    void SetUp() override
    {
        BackupTest::SetUp();
        kv::clock::setFixed(QDateTime(QDate(2024, 3, 7), QTime(10, 0)));
        auto s = kv::settings::kolvara();
        s->setValue("Arhivs/Katalogs", tempPath("arhivi/x.rar"));
        s->setValue("Arhivs/FailaVards", "vecais");
        s->setValue("Arhivs/VeidotNoDat", true);
        s->setValue("Arhivs/ArhPrepare", "/nav/vairs/gbak -g -v");
        s->setValue("Arhivs/E_mail", "a@b.lv");
    }
};

} // namespace

TEST_F(BackupWindowTest, ArchivesUnderTheDateNameAndKeepsTheSettings)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    TArhivesana w;
    w.DatabasePath = databasePath();
    w.show();
    // a tool that is gone is looked for at the usual places
    EXPECT_EQ(w.findChild<QLineEdit*>("shArhPrepare")->text(), "/usr/bin/gbak -g -v");
    EXPECT_EQ(w.findChild<QLineEdit*>("shArhivaVards")->text(), "07032024");
    EXPECT_FALSE(w.findChild<QCheckBox*>("chkEMail")->isChecked());
    EXPECT_FALSE(w.findChild<QLineEdit*>("shE_mail")->isEnabled());

    QSignalSpy done(w.job(), &BackupJob::finished);
    w.findChild<QPushButton*>("btArhivet")->click();
    ASSERT_TRUE(done.wait(180000));
    EXPECT_EQ(prompts.lastMessage(),
              "Arhīva fails veiksmīgi izveidots !!!\n" + QDir(tempPath("arhivi")).absoluteFilePath("07032024.zip"));
    EXPECT_TRUE(QFile::exists(tempPath("arhivi/07032024.zip")));
    EXPECT_TRUE(w.findChild<QPushButton*>("btArhivet")->isEnabled());

    w.findChild<QPushButton*>("BitBtn2")->click();
    const ArchiveSettings saved = LoadArchiveSettings(kv::settings::WindowSettings());
    EXPECT_EQ(saved.name, "07032024");
    EXPECT_EQ(saved.preparation, "/usr/bin/gbak -g -v");
    EXPECT_EQ(saved.email, "a@b.lv");
}

TEST_F(BackupWindowTest, MissingFolderOrNameIsRefused)
{
    auto s = kv::settings::kolvara();
    s->setValue("Arhivs/Katalogs", "");
    TArhivesana w;
    w.DatabasePath = databasePath();
    w.show();
    w.findChild<QPushButton*>("btArhivet")->click();
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts arhīva katalogs !!!");
    EXPECT_FALSE(w.job()->isRunning());

    w.findChild<QLineEdit*>("shArhivaKatalogs")->setText(tempPath("arhivi/x.zip"));
    w.findChild<QCheckBox*>("chkVeidotNoDat")->setChecked(false);
    w.findChild<QLineEdit*>("shArhivaVards")->setText(" ");
    w.findChild<QPushButton*>("btArhivet")->click();
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīts arhīva faila vārds !!!");
    EXPECT_FALSE(w.job()->isRunning());

    // a folder that takes no archive: its reason in the box, nothing begun
    QFile file(tempPath("fails.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QSignalSpy heard(w.job(), &BackupJob::progress);
    w.findChild<QLineEdit*>("shArhivaKatalogs")->setText(tempPath("fails.txt/x.zip"));
    w.findChild<QLineEdit*>("shArhivaVards")->setText("kopija");
    w.findChild<QPushButton*>("btArhivet")->click();
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_EQ(prompts.messages.last().shown, "Arhīva fails nav izveidots !!!\nKatalogā " + tempPath("fails.txt")
                                                 + " nevar izveidot arhīva failu: " + QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_FALSE(w.job()->isRunning());
    EXPECT_TRUE(w.job()->copyPath().isEmpty());
    EXPECT_EQ(heard.count(), 0);
}

// --- a database on a server

namespace {

// The database on the test server, and a workstation's server user made for
// the test as scripts/server-setup makes one (the workstation role, not the
// owner), dropped after it.
class BackupOnServerTest : public BackupWindowTest {
protected:
    void SetUp() override
    {
        onServer = true;
        BackupWindowTest::SetUp();
        if (IsSkipped())
            return;
        worker.emplace(databasePath(), connectionOptions(), QStringLiteral("KV_ARHIVS"), QStringLiteral("Arhivs-1"));
    }
    void TearDown() override
    {
        BackupWindowTest::TearDown();
        worker.reset();
    }

    // "Arhivēt" in the window, to its end.
    void archive()
    {
        TArhivesana w;
        w.DatabasePath = databasePath();
        w.show();
        QSignalSpy done(w.job(), &BackupJob::finished);
        w.findChild<QPushButton*>("btArhivet")->click();
        ASSERT_TRUE(done.wait(180000));
    }

    std::optional<kv::test::ServerUser> worker;
};

} // namespace

TEST_F(BackupOnServerTest, AWorkstationUserIsToldWhoMakesTheBackup)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({worker->name(), worker->password(), "KOLVARA_DARBS"}));
    archive();
    ASSERT_FALSE(prompts.messages.isEmpty());
    const auto& said = prompts.messages.last();
    EXPECT_TRUE(said.shown.startsWith("Arhīva fails nav izveidots !!!\n"
                                      "Servera datu bāzes rezerves kopiju var izveidot tikai tās īpašnieks vai servera "
                                      "administrators (SYSDBA); servera lietotājam " + worker->name() + " tas nav atļauts."))
        << said.shown.toStdString();
    EXPECT_TRUE(said.shown.contains("failā " + kv::settings::credentialsFile() + " ir īpašnieka vai SYSDBA lietotājs"))
        << said.shown.toStdString();
    // the engine's own words only behind the details
    EXPECT_FALSE(said.shown.contains("SYSDBA or owner")) << said.shown.toStdString();
    EXPECT_TRUE(said.detail.contains("SYSDBA or owner")) << said.detail.toStdString();
    EXPECT_FALSE(QFile::exists(tempPath("arhivi/07032024.zip")));

    // the owner's login in the same file: the same window makes the archive
    const kv::db::ConnectionOptions owner = kv::test::testServerOptions();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({owner.user, owner.password, {}}));
    archive();
    EXPECT_EQ(prompts.lastMessage(),
              "Arhīva fails veiksmīgi izveidots !!!\n" + QDir(tempPath("arhivi")).absoluteFilePath("07032024.zip"));
    const QString restored = restore(tempPath("arhivi/07032024.zip"), "07032024.cpy");
    ASSERT_FALSE(restored.isEmpty());
    expectSameRows(restored);
}

// gbak writes the copy of a server's database where the program runs: a
// temporary disk there that fills is told as for the engine's own copy.
TEST_F(BackupOnServerTest, ATemporaryDiskThatFillsDuringGbaksCopyIsToldInTheBox)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    const kv::db::ConnectionOptions owner = kv::test::testServerOptions();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({owner.user, owner.password, {}}));
    expectATemporaryDiskFillingToldInTheBox(tempPath({}), request());
}

// gbak writes the copy of a server's database where the program runs: the
// user's alone from its first byte as the engine's own copy is.
TEST_F(BackupOnServerTest, GbakCopyIsOwnerOnlyFromTheFirstByteWhateverTheMask)
{
    if (!QFile::exists(kGbak))
        GTEST_SKIP() << "gbak not installed";
    const kv::db::ConnectionOptions owner = kv::test::testServerOptions();
    ASSERT_TRUE(kv::settings::saveDatabaseCredentials({owner.user, owner.password, {}}));
    const Watched w = watchedRun(request());
    expectOwnerOnlyThroughout(w);
    const QString restored = restore(w.archive, "kopija.cpy");
    ASSERT_FALSE(restored.isEmpty());
    expectSameRows(restored);
}
