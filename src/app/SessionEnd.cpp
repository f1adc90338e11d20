#include "app/SessionEnd.h"

#include "core/Login.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "core/ui/Progress.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/EngineFolder.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WrittenAtEnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace kv::app {

namespace {

// The handler only writes a byte, for the event loop, and notes that an end
// signal came, for the command line.
int g_signalPipe[2] = {-1, -1};
bool g_ended = false;
bool g_signalled = false;
// The end has begun for good (the session's end, the windows' loops told to
// end), besides an end signal: every wait for another program's lock on the
// settings is the end's from then on, the one under way included.
bool g_endBegun = false;
// The session manager's end (its Quit) came while a save of the day waited
// for that lock: the end, unless a window then stays open.
bool g_sessionEnds = false;
volatile std::sig_atomic_t g_endSignal = 0;
QPointer<QSocketNotifier> g_reader; // the pipe's one reader

// What the signals did before InstallSignalHandlers(), given back by
// ForgetEndSignals().
constexpr int kHandled[] = {SIGTERM, SIGINT, SIGHUP, SIGBUS, SIGXFSZ, SIGPIPE};
struct sigaction g_before[std::size(kHandled)];
bool g_installed = false;

void onSignal(int)
{
    // the code it interrupted may be about to read errno, and a full pipe
    // sets it
    const int saved = errno;
    g_endSignal = 1;
    const char b = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &b, 1);
    errno = saved;
}

// The engine's lock tables and shared memory are files it maps in its
// folder: a page the disk could not give ends the process with SIGBUS, which
// a user would see only as a vanished window or "Bus error". Told instead in
// the line the engine's folder prepared, and ended with the exit code of a
// failure. Before the engine's first use there is no such line: the fault
// is no lack of room then, and takes its default course.
void onBusError(int)
{
    const std::string_view line = kv::db::engineFolderFullLine();
    if (line.empty()) {
        ::signal(SIGBUS, SIG_DFL);
        ::raise(SIGBUS); // taken as soon as the handler returns
        return;
    }
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    ::_exit(1);
}

// The database engine shuts every attachment down on SIGINT/SIGTERM by
// itself ("connection shutdown" half-way through a write); it asks first,
// and is told no: the program ends through its own loop instead.
int refuseEngineShutdown(int reason, int, void*)
{
    if (reason == fb_shutrsn_signal) {
        onSignal(0);
        return 1;
    }
    return 0;
}

bool endBegun()
{
    return g_endSignal != 0 || g_endBegun || g_sessionEnds;
}

// The desktop's session manager waits for the program's answer before it
// goes on (a logout, a saved session): the windows' settings, as the end
// writes them, within the end's bound. After a checkpoint the program goes
// on; what was left then the windows write again.
void writeForTheSession(QSessionManager&)
{
    const kv::settings::BoundedLockWaits bounded(kv::settings::BoundedLockWaits::For::SessionSave);
    kv::settings::WriteLivingWindowsSettings();
}

// The desktop's session manager ends the program with a Quit once it has
// asked it to save, and the windows then end as at "Beigt darbu". One that
// comes while a save of the day waits in its box is held back here: the
// box cannot close, and the window whose save it is is still closing.
class QuitHeard : public QObject {
public:
    bool heard = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Quit || watched != QCoreApplication::instance())
            return false;
        heard = true;
        return true;
    }
};

// The Quit held back, given again once the save is over: the program ends
// as it would have; should a window stay open (an edit kept), it goes on,
// and its saves wait for the lock as during the day again.
void quitAgain()
{
    QEvent quit(QEvent::Quit);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    if (!quit.isAccepted())
        g_sessionEnds = false;
}

// What stands above the windows while a save of the day waits for another
// Kolvara's lock on a settings file: the save is half-way, so nothing is to
// be done in them meanwhile, and the box cannot be closed either; it goes
// when the lock is had.
class LockWaitBox : public QDialog {
public:
    explicit LockWaitBox(const QString& file)
    {
        setWindowTitle(QStringLiteral("Iestatījumu saglabāšana"));
        setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        setWindowModality(Qt::ApplicationModal);
        auto* text = new QLabel(QStringLiteral("Iestatījumu fails %1 ir aizņemts: to šobrīd raksta cita jūsu Kolvara.\n"
                                               "Iestatījumi tiks saglabāti, tiklīdz tā to atlaidīs. Ja tas ieilgst "
                                               "(varbūt otra Kolvara ir apturēta), atsāciet vai aizveriet to.")
                                    .arg(file),
                                this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(text);
        setMinimumWidth(420);
    }

protected:
    void reject() override {}
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
};

// A save of the day that waits for another Kolvara's lock, told in the box
// while the windows keep being drawn and answering the desktop (input to
// them waits). The program's end may come meanwhile: an end signal, the
// session manager's end, or the loops told to end ("Beigt darbu" from a
// nested loop); from then on the wait is the end's.
void showLockWait(const QString& file, const std::function<bool()>& over)
{
    LockWaitBox box(file);
    QEventLoop loop;
    QuitHeard quit;
    QCoreApplication::instance()->installEventFilter(&quit);
    bool had = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (quit.heard || over()) {
            had = true;
            loop.quit();
        }
    });
    poll.start();
    box.show();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QCoreApplication::instance()->removeEventFilter(&quit);
    box.hide();
    if (quit.heard) {
        g_sessionEnds = true;
        QTimer::singleShot(0, QCoreApplication::instance(), quitAgain);
    } else if (!had) {
        // the loop was left without the lock: every loop was told to end
        g_endBegun = true;
    }
}

} // namespace

void InstallSignalHandlers()
{
    // Neither end ever waits: the handler writes to a full pipe and the
    // loop reads an empty one without stopping. The programs the session
    // starts (gbak) get neither.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        g_signalPipe[0] = g_signalPipe[1] = -1;
    g_endSignal = 0;
    g_ended = false;
    g_signalled = false;
    g_endBegun = false;
    g_sessionEnds = false;
    // a run begins no unit once the signal came, before the loops hear of it
    kv::ui::SetEndAsked([] { return g_endSignal != 0 && !g_signalled; });
    // a wait for another program's lock on the settings is cut short once it came
    kv::settings::setEndBegun(endBegun);
    if (!g_installed) {
        for (std::size_t i = 0; i < std::size(kHandled); ++i)
            sigaction(kHandled[i], nullptr, &g_before[i]);
        g_installed = true;
    }
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
    sa.sa_handler = onBusError;
    sigaction(SIGBUS, &sa, nullptr);
    // A write past the file-size limit (ulimit -f) fails with EFBIG, which
    // every writer of the program tells and cleans up after, instead of
    // ending the process half-way through the write. The engine's tools the
    // program starts inherit it.
    sa.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &sa, nullptr);
    // So a write to a pipe whose reader has gone (the command's output
    // piped to a program that ended first) fails with EPIPE, which its
    // writer tells, instead of ending the process after its work was done.
    sigaction(SIGPIPE, &sa, nullptr);
}

void ForgetEndSignals()
{
    if (g_installed) {
        for (std::size_t i = 0; i < std::size(kHandled); ++i)
            sigaction(kHandled[i], &g_before[i], nullptr);
        g_installed = false;
    }
    delete g_reader.data();
    if (g_signalPipe[0] >= 0) {
        char bytes[64];
        while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
        }
    }
    g_endSignal = 0;
    g_ended = false;
    g_signalled = false;
    g_endBegun = false;
    g_sessionEnds = false;
    kv::ui::SetEndAsked(nullptr);
    kv::settings::setEndBegun(nullptr);
    kv::settings::setLockWaitShown({});
}

void ListenForEndSignals(QObject* context)
{
    static const bool engineAsks = [] {
        ISC_STATUS_ARRAY status;
        return fb_shutdown_callback(status, refuseEngineShutdown, fb_shut_confirmation, nullptr) == 0;
    }();
    Q_UNUSED(engineAsks);
    // The desktop's session manager asks the program to keep what it would
    // keep at its end before it ends it: the windows' settings, as the end
    // writes them. Once for each application object.
    static QPointer<QGuiApplication> asked;
    if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()); gui && asked != gui) {
        asked = gui;
        QObject::connect(gui, &QGuiApplication::commitDataRequest, gui, writeForTheSession);
        QObject::connect(gui, &QGuiApplication::saveStateRequest, gui, writeForTheSession);
    }
    // a save of the day that waits for another Kolvara's lock says so
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        kv::settings::setLockWaitShown(showLockWait);
    if (g_signalPipe[0] < 0)
        return;
    // One reader of the pipe, however often a session begins: a second one
    // would wait there for the byte the first has taken. A byte written
    // before it was there (a signal while the toolkit was still loading) is
    // read as soon as the loop runs.
    if (!g_reader) {
        g_reader = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, context);
        QObject::connect(g_reader, &QSocketNotifier::activated, context, [] {
            char bytes[64];
            while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
            }
            g_signalled = true;
            QCoreApplication::exit(0);
        });
    }
}

bool EndedBySignal()
{
    return g_signalled;
}

void StopOnEndSignal()
{
    // which signal it was is not told: the engine may have caught it before
    // the program's own handler
    if (g_endSignal != 0)
        throw CommandStopped("Darbs pārtraukts, jo programmai lika beigt darbu !!!\n"
                             "Nepabeigtais nav saglabāts; palaidiet komandu vēlreiz.");
}

void EndSession()
{
    if (g_ended)
        return;
    g_ended = true;
    // From here to the process's end (the windows destroyed after this write
    // theirs again) a wait for another program's lock on a settings file is
    // the end's: a few seconds at most in all, whoever ended the program.
    g_endBegun = true;
    // what the windows still open or hidden keep of their settings, as
    // their own end writes it: also after a signal, before the process ends
    {
        const kv::settings::BoundedLockWaits bounded;
        kv::settings::WriteLivingWindowsSettings();
    }
    // what the session leaves outside the database goes with it, after a
    // signal too (the process ends right after)
    kv::core::Registry::instance().runCleanUpSteps();
    try {
        kv::core::CloseLogonRow();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(kv::db::failureLine(QStringLiteral("Kolvara: darba beigas neizdevās ierakstīt"), e)));
    }
    // After a signal the engine's detach can spin for ever; the logon row is
    // committed, so the attachment is left to the end of the process.
    if (g_signalled)
        return;
    // the subsystems' own connections, before the engine goes with the process
    try {
        kv::core::Registry::instance().runEndSteps();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(kv::db::failureLine(QStringLiteral("Kolvara: darba beigas neizdevās pabeigt"), e)));
    }
    try {
        kv::core::MainFormDati().STUDENTS_DB.close();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(kv::db::failureLine(QStringLiteral("Kolvara: datu bāzi neizdevās aizvērt"), e)));
    }
}

} // namespace kv::app
