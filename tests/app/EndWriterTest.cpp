// The windows' settings written at the session's end, when nobody waits for
// the program any more: at the toolkit's exit() (its display gone) and after
// an end signal. Each end runs in a process of its own, this test binary
// started again for its one test below, which ends it as the program ends.
#include "app/RefusalNotices.h"
#include "app/SessionEnd.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WrittenAtEnd.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FolderWatch.h"
#include "support/HeldSettingsLock.h"
#include "support/ProgramSeams.h"
#include "support/ProgramWait.h"
#include "support/QStringPrinting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <unistd.h>

namespace {

// What the process of its own does (KV_END_WRITER), in the settings folder
// KV_END_WRITER_FOLDER.
const char* const kMode = "KV_END_WRITER";
const char* const kFolder = "KV_END_WRITER_FOLDER";
// The data folder of the process of its own, where a mode sets one.
const char* const kDataFolder = "KV_END_WRITER_DATA";
// Written on its standard error right before its end begins.
const QByteArray kEnding = "--- the end begins";

const QString kKept = QStringLiteral("[Logs]\nPlatums=1\n");

// The settings folder with the user's Kolvara.ini as it stood before.
QString settingsFolder(const QTemporaryDir& dir)
{
    const QString folder = dir.filePath(QStringLiteral("ORVELIN"));
    if (!kv::settings::makePrivateFolder(folder)
        || !kv::settings::writePrivateFile(QDir(folder).filePath(QStringLiteral("Kolvara.ini")), kKept.toUtf8()))
        return {};
    return folder;
}

// What valgrind is told to pass over: the test binary's own mount namespace
// (TestMain.cpp) remounts with no file system type, as the system allows.
const QByteArray kPassedOver = "{\n"
                               "   remount without a type\n"
                               "   Memcheck:Param\n"
                               "   mount(type)\n"
                               "   fun:mount\n"
                               "}\n";

// Starts this binary's process of its own: under valgrind when `checked`
// (a build without the sanitizer, which would not see a freed buffer read),
// its suppressions written beside the settings folder.
// `more` is added to its environment.
void startEnd(QProcess& p, const QString& mode, const QString& folder, bool checked = false,
              const QProcessEnvironment& more = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kMode), mode);
    env.insert(QString::fromLatin1(kFolder), folder);
    env.insert(more);
    p.setProcessEnvironment(env);
    QStringList args{QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=EndWriterProcess.*")};
    QString program = args.takeFirst();
    if (checked) {
        args.prepend(program);
        const QString passedOver = folder + QStringLiteral(".supp");
        QFile supp(passedOver);
        if (!supp.open(QIODevice::WriteOnly) || supp.write(kPassedOver) != kPassedOver.size())
            return;
        args = QStringList{QStringLiteral("--error-exitcode=97"), QStringLiteral("--leak-check=no"),
                           QStringLiteral("--suppressions=") + passedOver} + args;
        program = QStringLiteral("valgrind");
    }
    p.start(program, args);
}

bool sanitized()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#else
    return false;
#endif
}

} // namespace

// The process of its own: a window's settings kept at the end (one value in
// Kolvara.ini; after a refusal during the day, a large one in Kolvara.ini
// and, at the end only, one in KALTEP.ini), then the end as asked. Left out
// when not started by the tests below.
TEST(EndWriterProcess, EndsAsAsked)
{
    const QString mode = qEnvironmentVariable(kMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "run by the EndWriter tests in a process of its own";
    if (mode == QLatin1String("folders-set-late")) {
        // the window first, and the exit's writer with it; the folders only
        // then, the first use of either
        const kv::settings::WrittenAtEnd window{[] {
            kv::settings::kolvara()->setValue(QStringLiteral("Logs/Beigas"), QStringLiteral("ja"));
            kv::settings::writePrivateFile(QDir(kv::settings::dataFolder()).filePath(QStringLiteral("Beigas.txt")), "ja");
        }};
        kv::test::setSettingsRoot(qEnvironmentVariable(kFolder));
        kv::test::setDataFolder(qEnvironmentVariable(kDataFolder));
        std::exit(0); // as the toolkit ends the program when its display goes away
    }
    kv::test::setSettingsRoot(qEnvironmentVariable(kFolder));
    kv::app::InstallRefusalNotices();
    int round = 0;
    const bool refused = mode == QLatin1String("refused-twice");
    // the window's writer: made (and the exit's writer with it) before
    // anything of the settings is written
    const kv::settings::WrittenAtEnd window{[&round, refused] {
        ++round;
        if (!refused) {
            kv::settings::kolvara()->setValue(QStringLiteral("Logs/Beigas"), QStringLiteral("ja"));
            return;
        }
        kv::settings::kolvara()->setValue(QStringLiteral("Logs/Platums"), QString(16 * 1024, u'a') + QString::number(round));
        if (round > 1)
            kv::settings::kaltep()->setValue(QStringLiteral("Virsraksts1"), QString(16 * 1024, u'b'));
    }};
    if (mode == QLatin1String("signal-while-saving")) {
        // a save of the day that waits for another program's lock, and the
        // end signal the moment it has begun to wait (it opens the lock)
        kv::app::InstallSignalHandlers();
        kv::app::ListenForEndSignals(qApp);
        kv::test::FolderWatch opened(kv::settings::root(), IN_OPEN);
        ASSERT_TRUE(opened.isWatching());
        std::thread signaller([&opened] {
            if (opened.waitFor(QStringLiteral("Kolvara.ini.lock")))
                ::kill(::getpid(), SIGTERM);
        });
        {
            kv::settings::Store s = kv::settings::kolvara();
            s->setValue(QStringLiteral("Logs/Diena"), QStringLiteral("ja"));
            s.sync();
        }
        signaller.join();
        std::fprintf(stderr, "%s\n", kEnding.constData());
        std::fflush(stderr);
        kv::app::EndSession();
        std::_Exit(0); // as the program ends after a signal
    }
    std::optional<kv::test::FileSizeLimit> limit;
    if (refused) {
        // a disk that fills during the day: the first refused write after
        // the first window was made
        limit.emplace(8 * 1024);
        ASSERT_TRUE(limit->isSet());
        kv::settings::WriteLivingWindowsSettings();
    }
    if (mode == QLatin1String("signal")) {
        kv::app::InstallSignalHandlers();
        kv::app::ListenForEndSignals(qApp);
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        QEventLoop loop;
        loop.exec();
        ASSERT_TRUE(kv::app::EndedBySignal());
    }
    std::fprintf(stderr, "%s\n", kEnding.constData());
    std::fflush(stderr);
    if (mode == QLatin1String("signal")) {
        kv::app::EndSession();
        std::_Exit(0); // as the program ends after a signal
    }
    // as the toolkit ends the program when its display goes away
    std::exit(0);
}

// A disk that fills during the day, after the first window was made, and a
// write refused again when the toolkit's exit() (the display gone) writes
// the windows' settings: nothing that write uses has been taken down before
// it (the refused write's probe, the stores' shared work, the queue of
// refusals to tell), so it reads no freed memory, and it tells the file it
// could not write with the system's words. Under the sanitizer, or valgrind
// where the build has none.
TEST(EndWriter, AWriteRefusedAtTheExitAfterOneDuringTheDayReadsNothingFreed)
{
    const bool valgrind = !sanitized();
    if (valgrind && QStandardPaths::findExecutable(QStringLiteral("valgrind")).isEmpty())
        GTEST_SKIP() << "valgrind is not installed (scripts/install-deps installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = settingsFolder(dir);
    ASSERT_FALSE(folder.isEmpty());

    QProcess end;
    startEnd(end, QStringLiteral("refused-twice"), folder, valgrind);
    ASSERT_TRUE(kv::test::WaitStarted(end));
    ASSERT_TRUE(kv::test::WaitFinished(end));
    const QString said = QString::fromUtf8(end.readAllStandardError());
    ASSERT_EQ(end.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_EQ(end.exitCode(), 0) << said.toStdString();

    const qsizetype ending = said.indexOf(QString::fromLatin1(kEnding));
    ASSERT_GE(ending, 0) << said.toStdString();
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    EXPECT_TRUE(said.left(ending).contains(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.")
                                               .arg(QDir(folder).filePath(QStringLiteral("Kolvara.ini")), tooLarge)))
        << "no refusal during the day: " << said.toStdString();
    EXPECT_TRUE(said.mid(ending).contains(QStringLiteral("Kolvara nevar izmantot failu %1 !!!\nSistēmas kļūda: %2.")
                                              .arg(QDir(folder).filePath(QStringLiteral("KALTEP.ini")), tooLarge)))
        << "no refusal at the exit: " << said.toStdString();
    EXPECT_EQ(kv::test::fileBytes(QDir(folder).filePath(QStringLiteral("Kolvara.ini"))), kKept.toUtf8());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("KALTEP.ini"))));
}

// The settings and data folders set only after the first window was made
// (and with it the writer of the toolkit's exit()), as a test sets them,
// are the folders that writer writes into: nothing of them is taken down
// before it runs. The process's freed memory is filled at once and not
// given out again as it stood (the C library's own settings), so a folder
// name read after it was freed names no folder of the test's.
TEST(EndWriter, FoldersSetAfterTheFirstWindowAreTheOnesTheExitWritesInto)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = settingsFolder(dir);
    ASSERT_FALSE(folder.isEmpty());
    const QString data = dir.filePath(QStringLiteral("DATI"));
    ASSERT_TRUE(kv::settings::makePrivateFolder(data));

    QProcess end;
    end.setProcessChannelMode(QProcess::MergedChannels);
    // whatever the process writes into a folder not its own, here
    end.setWorkingDirectory(dir.path());
    QProcessEnvironment more;
    more.insert(QString::fromLatin1(kDataFolder), data);
    more.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.tcache_count=0:glibc.malloc.perturb=165"));
    startEnd(end, QStringLiteral("folders-set-late"), folder, false, more);
    ASSERT_TRUE(kv::test::WaitStarted(end));
    ASSERT_TRUE(kv::test::WaitFinished(end));
    const std::string said = end.readAllStandardOutput().toStdString();
    ASSERT_EQ(end.exitStatus(), QProcess::NormalExit) << said;
    EXPECT_EQ(end.exitCode(), 0) << said;
    const QSettings written(QDir(folder).filePath(QStringLiteral("Kolvara.ini")), QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Logs/Beigas")).toString().toStdString(), "ja") << said;
    EXPECT_EQ(kv::test::fileBytes(QDir(data).filePath(QStringLiteral("Beigas.txt"))), QByteArray("ja")) << said;
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{QStringLiteral("DATI"), QStringLiteral("ORVELIN")}))
        << said;
}

namespace {

// When the other Kolvara lets go of the lock once the end has come to it.
enum class LetGo {
    Never,     // it holds on long past the end (kHeldPastTheEndsWait)
    AtOnce,    // as soon as the end comes to the lock
    PastFive,  // once the end is over, or else kPastFiveMs after it came to the lock
};

// Well past the end's 5 seconds and well before 12: an end that waited
// longer than it should (as long as 12 seconds) still waits when the lock is
// let go then, and takes it and writes.
constexpr int kPastFiveMs = 9000;

} // namespace

// At the session's end (the display gone: the toolkit's exit(); an end
// signal, also one that comes while a save of the day waits for the lock),
// another Kolvara of the user's holds the settings' writers' lock: the end
// waits for it 5 seconds, then leaves the file as it stands, says so on
// the standard error and the program ends while the other still holds the
// lock. One that lets go within those seconds has the end's settings
// written; one that lets go only past them (before twice as long), nothing.
TEST(EndWriter, TheEndWaitsForAnotherProgramsLockAFewSecondsAtMost)
{
    const struct {
        const char* mode;
        LetGo letGo;
    } cases[] = {{"exit", LetGo::Never},   {"exit", LetGo::AtOnce},   {"exit", LetGo::PastFive},
                 {"signal", LetGo::Never}, {"signal", LetGo::AtOnce}, {"signal", LetGo::PastFive},
                 {"signal-while-saving", LetGo::Never}};
    for (const auto& [mode, letGo] : cases) {
        SCOPED_TRACE(mode);
        SCOPED_TRACE(letGo == LetGo::Never ? "held" : letGo == LetGo::AtOnce ? "let go soon" : "let go past 5 s");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString folder = settingsFolder(dir);
        ASSERT_FALSE(folder.isEmpty());
        const QString settings = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));
        kv::test::HeldSettingsLock held(settings, letGo == LetGo::Never ? kv::test::kHeldPastTheEndsWait : 0);
        ASSERT_TRUE(held.taken());

        // the end's writer opening the lock: nothing before the end writes
        kv::test::FolderWatch opened(folder, IN_OPEN);
        ASSERT_TRUE(opened.isWatching());

        QProcess end;
        end.setProcessChannelMode(QProcess::MergedChannels);
        startEnd(end, QString::fromLatin1(mode), folder);
        ASSERT_TRUE(kv::test::WaitStarted(end));
        QByteArray said;
        if (letGo != LetGo::Never) {
            ASSERT_TRUE(opened.waitFor(QStringLiteral("Kolvara.ini.lock"))) << "the end never came to the lock";
            if (letGo == LetGo::PastFive)
                end.waitForFinished(kPastFiveMs);
            held.letGo();
        }
        const bool ended = kv::test::WaitFinished(end);
        said += end.readAllStandardOutput();
        const bool stillHeld = held.holds();
        held.letGo();
        if (!ended) {
            end.kill();
            end.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the end waits for the lock: " << said.toStdString();
        EXPECT_EQ(end.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(end.exitCode(), 0) << said.toStdString();
        const bool toldNotKept = QString::fromUtf8(said).contains(kv::test::kNotKeptAtTheEnd.arg(settings));
        if (letGo == LetGo::AtOnce) {
            EXPECT_FALSE(toldNotKept) << said.toStdString();
            const QSettings written(settings, QSettings::IniFormat);
            EXPECT_EQ(written.value(QStringLiteral("Logs/Beigas")).toString().toStdString(), "ja");
            EXPECT_EQ(written.value(QStringLiteral("Logs/Platums")).toString().toStdString(), "1");
        } else {
            if (letGo == LetGo::Never) {
                EXPECT_TRUE(stillHeld) << "the holder let go first";
            }
            EXPECT_TRUE(toldNotKept) << said.toStdString();
            EXPECT_EQ(kv::test::fileBytes(settings), kKept.toUtf8());
        }
    }
}

namespace {

// The box that tells of a save waiting for the lock, shown now: its text.
QString waitToldNow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == QStringLiteral("Iestatījumu saglabāšana"))
            if (const auto* text = w->findChild<QLabel*>())
                return text->text();
    return {};
}

} // namespace

// During the day a save waits for another program's lock on the settings
// for as long as it is held, past the few seconds an end waits: the end of
// another process of the user's on the same file, begun as the save began
// to wait, gives up first (and says so); only then is the lock let go, and
// the save writes. Meanwhile a box tells what it waits for, naming the
// file, and the windows are drawn (the program takes its events); it is
// gone once the save is done.
TEST(EndWriter, ASaveDuringTheDayWaitsForTheLockForAsLongAsItIsHeld)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = settingsFolder(dir);
    ASSERT_FALSE(folder.isEmpty());
    kv::test::setSettingsRoot(folder);
    const auto back = qScopeGuard([] { kv::test::setSettingsRoot({}); });
    kv::app::ListenForEndSignals(qApp);
    const auto forget = qScopeGuard([] { kv::app::ForgetEndSignals(); });
    const QString file = QDir(folder).filePath(QStringLiteral("Kolvara.ini"));
    // let go below once the other end has given up, from the loop of the
    // box that tells of the wait; should the box never come, by itself long
    // after that end, so the save goes on and the test fails, not hangs
    kv::test::HeldSettingsLock held(file, kv::test::kHeldPastTheEndsWait);
    ASSERT_TRUE(held.taken());
    // what the program shows while it waits, seen as its events are taken
    QString told;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&told] {
        if (told.isEmpty())
            told = waitToldNow();
    });
    look.start();
    // the other process's end, and the lock let go once it has given up
    bool saving = true;
    bool endedWhileSaving = false;
    QProcess end;
    end.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&end, &QProcess::finished, [&] {
        endedWhileSaving = saving;
        held.letGo();
    });
    startEnd(end, QStringLiteral("exit"), folder);
    ASSERT_TRUE(kv::test::WaitStarted(end));
    bool synced = false;
    {
        kv::settings::Store s = kv::settings::kolvara();
        ASSERT_TRUE(s);
        s->setValue(QStringLiteral("Logs/Diena"), QStringLiteral("ja"));
        synced = s.sync();
    }
    saving = false;
    look.stop();
    const bool ended = kv::test::WaitFinished(end);
    held.letGo();
    const std::string said = end.readAllStandardOutput().toStdString();
    ASSERT_TRUE(ended) << said;
    EXPECT_TRUE(endedWhileSaving) << "the save did not wait past the end's few seconds";
    EXPECT_TRUE(QString::fromStdString(said).contains(kv::test::kNotKeptAtTheEnd.arg(file))) << said;
    EXPECT_TRUE(synced);
    EXPECT_TRUE(told.contains(file)) << "the wait is not told naming the file: " << told.toStdString();
    EXPECT_TRUE(waitToldNow().isEmpty()) << "the box stays after the save";
    const QSettings written(file, QSettings::IniFormat);
    EXPECT_EQ(written.value(QStringLiteral("Logs/Diena")).toString().toStdString(), "ja");
    EXPECT_FALSE(written.contains(QStringLiteral("Logs/Beigas"))) << "the end wrote";
}
