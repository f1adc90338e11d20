#include "platform/settings/WrittenAtEnd.h"

#include "platform/settings/Settings.h"

#include <QCoreApplication>
#include <QList>
#include <QSettings>
#include <QThread>

#include <cstdlib>

namespace kv::settings {

namespace {

QList<WrittenAtEnd*>& living()
{
    static QList<WrittenAtEnd*> writers;
    return writers;
}

// The toolkit ends the process with exit() from within its event loop when
// its display goes away (a logout that ends the X server), and nothing of
// the program's own end runs then. Its windows are all still there, and what
// they keep is written at that exit, without the display, after a save of
// the day that was waiting for another program's lock meanwhile (in the
// loop of its box). Not after main() has returned: the application object,
// and the windows, are gone then.
void writeAtExit()
{
    if (!QCoreApplication::instance())
        return;
    // the session is ending: nobody waits for the program
    const BoundedLockWaits bounded;
    FinishWritesUnderWay();
    WriteLivingWindowsSettings();
}

// Registered once the first window is made, when the settings have been
// read (the toolkit's and the program's parts they use are there by then):
// exit() runs it before it takes those parts down.
void writeAtExitOnce()
{
    static const bool registered = [] {
        // what it uses, made now if not yet (the toolkit's own parts of
        // every settings file, the list of writers), so that it is there
        living();
        const QSettings none(QStringLiteral("/dev/null/kolvara-exit.ini"), QSettings::IniFormat);
        return std::atexit(writeAtExit) == 0;
    }();
    Q_UNUSED(registered);
}

} // namespace

WrittenAtEnd::WrittenAtEnd(std::function<void()> write)
    : m_write(std::move(write))
{
    writeAtExitOnce();
    living() << this;
}

WrittenAtEnd::~WrittenAtEnd()
{
    living().removeOne(this);
}

void WriteLivingWindowsSettings()
{
    // the windows' own thread: the program may be ended from another one
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        return;
    // once at a time: a writer that ends the program meanwhile (exit())
    // does not begin them all again
    static bool writing = false;
    if (writing)
        return;
    writing = true;
    // a writer may end a window (and its writer) meanwhile
    const QList<WrittenAtEnd*> writers = living();
    for (WrittenAtEnd* w : writers)
        if (living().contains(w))
            w->m_write();
    writing = false;
}

} // namespace kv::settings
