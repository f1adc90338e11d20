#include "app/Registration.h"
#include "app/SessionEnd.h"
#include "core/Registry.h"
#include "listgen/TKaltepMain.h"
#include "core/Login.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/HeldSettingsLock.h"
#include "support/StandardError.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QSessionManager>
#include <QSettings>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <iterator>
#include <thread>

#include <unistd.h>

using kv::test::DbTest;

class SessionEnd : public DbTest {
protected:
    void TearDown() override
    {
        if (kv::app::EndedBySignal())
            kv::test::runApplicationAgain();
        // the tests after it begin with no end signal noted
        kv::app::ForgetEndSignals();
        DbTest::TearDown();
    }
};

// A workstation stopped by its desktop session (SIGTERM) or a terminal
// (SIGHUP, SIGINT) while a modal window is open still records when its user
// left, as a normal close does.
TEST_F(SessionEnd, ASignalDuringAModalWindowLeavesEveryLoopAndClosesTheLogonRow)
{
    kv::settings::kolvara()->setValue("Bazes/Test", databasePath());
    kv::core::LoginModel login;
    login.load();
    const auto r = login.confirm(0, "ADMIN", "");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const int logon = kv::core::MainFormDati().LogonIsn;
    ASSERT_GT(logon, 0);

    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(qApp);
    bool innerLeft = false, outerLeft = false, timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(1); });
    guard.start(10000);
    QEventLoop outer;
    QTimer::singleShot(0, [&] {
        QEventLoop modal; // as a dialog's exec() runs one
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        modal.exec();
        innerLeft = true;
    });
    outer.exec();
    outerLeft = true;
    ASSERT_FALSE(timedOut) << "the signal did not end the loops";
    EXPECT_TRUE(innerLeft);
    EXPECT_TRUE(outerLeft);

    EXPECT_TRUE(kv::app::EndedBySignal());
    kv::app::EndSession();

    kv::db::Connection c;
    c.open(databasePath(), connectionOptions());
    kv::db::UnitOfWork read(c);
    const kv::db::RowSet row = kv::db::Query::select(read.transaction(),
        "SELECT END_TIME, LOGOFF FROM O_LOGON WHERE ISN = :I", {{"I", logon}});
    ASSERT_EQ(row.size(), 1);
    EXPECT_TRUE(row.value(0, "END_TIME").toDateTime().isValid());
    EXPECT_EQ(row.value(0, "LOGOFF").toString(), "OK");
    read.commit();
    c.close();
}

// The end signals' handler leaves errno as the code it interrupted had it,
// also when its write fails: its pipe full, as after many signals that no
// loop has read yet.
TEST_F(SessionEnd, TheHandlerKeepsErrno)
{
    kv::app::InstallSignalHandlers();
    for (int i = 0; i < 70000; ++i)
        std::raise(SIGTERM);
    for (const int given : {0, EDOM, EINTR}) {
        errno = given;
        std::raise(SIGTERM);
        EXPECT_EQ(errno, given);
    }
}

namespace {

void ownHandler(int) {}

bool sameAction(const struct sigaction& a, const struct sigaction& b)
{
    if (a.sa_handler != b.sa_handler || a.sa_flags != b.sa_flags)
        return false;
    for (int s = 1; s < NSIG; ++s)
        if (sigismember(&a.sa_mask, s) != sigismember(&b.sa_mask, s))
            return false;
    return true;
}

} // namespace

// What the end of a session in the same process gives back (the tests run
// sessions one after another): each signal the session takes has its
// action as before, whether that was a handler of the process's own,
// ignored or the default.
TEST_F(SessionEnd, ForgettingTheSignalsGivesTheirActionsBack)
{
    const int taken[] = {SIGTERM, SIGINT, SIGHUP, SIGBUS, SIGXFSZ, SIGPIPE};
    struct sigaction original[std::size(taken)];
    struct sigaction given[std::size(taken)];
    for (std::size_t i = 0; i < std::size(taken); ++i) {
        ASSERT_EQ(::sigaction(taken[i], nullptr, &original[i]), 0);
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        switch ((i + 1) % 3) {
        case 0:
            sa.sa_handler = ownHandler;
            sa.sa_flags = SA_NODEFER;
            sigaddset(&sa.sa_mask, SIGUSR2);
            break;
        case 1:
            sa.sa_handler = SIG_IGN;
            break;
        default:
            sa.sa_handler = SIG_DFL;
            break;
        }
        ASSERT_EQ(::sigaction(taken[i], &sa, nullptr), 0);
        ASSERT_EQ(::sigaction(taken[i], nullptr, &given[i]), 0);
    }
    kv::app::InstallSignalHandlers();
    for (std::size_t i = 0; i < std::size(taken); ++i) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(taken[i], nullptr, &now), 0);
        EXPECT_FALSE(sameAction(now, given[i])) << "signal " << taken[i] << " not taken by the session";
    }
    kv::app::ForgetEndSignals();
    for (std::size_t i = 0; i < std::size(taken); ++i) {
        struct sigaction now {};
        ASSERT_EQ(::sigaction(taken[i], nullptr, &now), 0);
        EXPECT_TRUE(sameAction(now, given[i])) << "signal " << taken[i] << " not given back";
        ::sigaction(taken[i], &original[i], nullptr);
    }
}

// A session begun again in the same process (as a test does) keeps one
// reader of the end signals: a signal leaves the loops at once, not only
// when a second signal frees a reader waiting for the byte the other took.
TEST_F(SessionEnd, ASessionBegunAgainStillEndsAtOnceOnASignal)
{
    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(qApp);
    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(qApp);
    std::atomic<bool> left{false};
    // signals again until every waiting reader is freed
    std::thread rescue([&left] {
        for (int i = 0; i < 400 && !left; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (i >= 200)
                ::kill(::getpid(), SIGTERM);
        }
    });
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    loop.exec();
    const qint64 took = clock.elapsed();
    left = true;
    rescue.join();
    EXPECT_TRUE(kv::app::EndedBySignal());
    EXPECT_LT(took, 5000) << "the signal was taken only when a second one came";
}

// The end of a session closes every connection the program opened (the list
// generator's two as well) while the database engine is still there, so
// nothing is left for the end of the process to close after the engine has
// gone ("closing the database failed: connection shutdown").
TEST_F(SessionEnd, EveryConnectionClosesWithTheSession)
{
    kv::core::Registry::instance().clear();
    kv::app::RegisterSubsystems();
    kv::app::InstallSignalHandlers(); // a session of its own
    kv::app::ListenForEndSignals(qApp);
    kv::settings::kolvara()->setValue("Bazes/Test", databasePath());
    kv::core::LoginModel login;
    login.load();
    ASSERT_TRUE(login.confirm(0, "ADMIN", "").ok);
    auto& lists = kv::listgen::KaltepDati::instance();
    lists.connect(databasePath(), tempPath("KALTEP.FDB"));
    ASSERT_TRUE(lists.KaltepMainDati().isOpen());
    ASSERT_TRUE(lists.DBF_D().isOpen());

    kv::app::EndSession();

    EXPECT_FALSE(lists.KaltepMainDati().isOpen());
    EXPECT_FALSE(lists.DBF_D().isOpen());
    EXPECT_FALSE(kv::core::MainFormDati().STUDENTS_DB.isOpen());
    kv::core::Registry::instance().clear();
}

// A connection closed under the program before its end (here as a
// database administrator closes it, by its monitoring row; a server's stop
// or the engine's end says the same): the end's lines on the standard error
// tell it in Latvian, once, with no English after them: not the engine's
// "connection shutdown", nor the failed rollbacks of the work the closed
// connection took with it.
TEST_F(SessionEnd, AConnectionClosedBeforeTheEndIsToldInLatvianAlone)
{
    kv::settings::kolvara()->setValue("Bazes/Test", databasePath());
    kv::core::LoginModel login;
    login.load();
    ASSERT_TRUE(login.confirm(0, "ADMIN", "").ok);
    ASSERT_GT(kv::core::MainFormDati().LogonIsn, 0);
    {
        kv::db::Connection admin;
        admin.open(databasePath(), connectionOptions());
        kv::db::UnitOfWork unit(admin);
        const qint64 id = kv::db::Query::scalar(kv::core::MainFormDati().STUDENTS_DB.defaultTransaction(),
                                                "SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toLongLong();
        kv::db::Query::execute(unit.transaction(), "DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :I",
                               {{"I", id}});
        unit.commit();
    }

    const QString said = kv::test::standardErrorOf([] { kv::app::EndSession(); });
    EXPECT_EQ(said.toStdString(),
              "Kolvara: darba beigas neizdevās ierakstīt: Savienojums ar datu bāzi ir slēgts: to slēdza datu bāzu "
              "dzinējs, beidzot darbu, vai datu bāzes serveris vai tā pārzinis !!!\n"
              "Nepabeigtais nav saglabāts; atveriet datu bāzi vēlreiz.\n");
}

// The desktop's session manager asks the program to keep its data before it
// ends the session (commitDataRequest; saveStateRequest for a session it
// saves): the windows' settings are written as the program's end writes
// them, the list generator's heading among them, while the window stays.
// Asked through the application's own session manager object, as the
// toolkit asks when the desktop's manager calls.
TEST_F(SessionEnd, TheSessionManagersRequestWritesTheWindowsSettings)
{
    kv::app::ListenForEndSignals(qApp);
    auto* manager = qApp->findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr) << "the toolkit has no session manager object";
    const QString file = QDir(kv::settings::root()).filePath(QStringLiteral("KALTEP.ini"));
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commitDataRequest" : "saveStateRequest");
        QFile::remove(file);
        kv::listgen::TKaltepMain lists(nullptr, QStringLiteral("D_STUDENTS"), databasePath(), tempPath(QStringLiteral("KALTEP.FDB")),
                                       QStringLiteral("Anketas dati"));
        const QString heading = commit ? QStringLiteral("Studentu saraksts") : QStringLiteral("Rīkojumi");
        lists.findChild<QLineEdit*>(QStringLiteral("Virsraksts1"))->setText(heading);
        if (commit)
            Q_EMIT qGuiApp->commitDataRequest(*manager);
        else
            Q_EMIT qGuiApp->saveStateRequest(*manager);
        const QSettings written(file, QSettings::IniFormat);
        EXPECT_EQ(written.value(QStringLiteral("Virsraksts1")).toString().toStdString(), heading.toStdString());
    }
}

// The desktop's session manager asks the program to save (a logout, a saved
// session) while another Kolvara of the user's holds the settings' writers'
// lock (one stopped while it writes them): the request waits for it a few
// seconds at most, as the program's end does, and its answer goes back to the
// session manager, which waits for it, while the other still holds the lock;
// the file stays as it stood.
TEST_F(SessionEnd, TheSessionManagersRequestWaitsForAnotherProgramsLockAFewSecondsAtMost)
{
    kv::app::ListenForEndSignals(qApp);
    auto* manager = qApp->findChild<QSessionManager*>();
    ASSERT_NE(manager, nullptr) << "the toolkit has no session manager object";
    ASSERT_TRUE(kv::settings::makePrivateFolder(kv::settings::root()));
    const QString file = QDir(kv::settings::root()).filePath(QStringLiteral("KALTEP.ini"));
    const QByteArray before = "[General]\nVirsraksts1=Agrak\n";
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commitDataRequest" : "saveStateRequest");
        ASSERT_TRUE(kv::settings::writePrivateFile(file, before));
        kv::listgen::TKaltepMain lists(nullptr, QStringLiteral("D_STUDENTS"), databasePath(), tempPath(QStringLiteral("KALTEP.FDB")),
                                       QStringLiteral("Anketas dati"));
        lists.findChild<QLineEdit*>(QStringLiteral("Virsraksts1"))->setText(QStringLiteral("Studentu saraksts"));
        // a request that waits for it longer than the few seconds comes
        // back once it lets go, the file written
        kv::test::HeldSettingsLock held(file, kv::test::kHeldPastTheEndsWait);
        ASSERT_TRUE(held.taken());
        if (commit)
            Q_EMIT qGuiApp->commitDataRequest(*manager);
        else
            Q_EMIT qGuiApp->saveStateRequest(*manager);
        EXPECT_TRUE(held.holds()) << "the request waited until the other let go";
        held.letGo();
        EXPECT_EQ(kv::test::fileBytes(file), before);
    }
}
