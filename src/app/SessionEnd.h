#pragma once

// How a session ends: on a normal close and on SIGTERM, SIGINT or SIGHUP
// alike, the logon row is closed and the connection is closed before the
// database engine is unloaded.

#include <stdexcept>

class QObject;

namespace kv::app {

// The first thing main() does, before the toolkit and the database engine
// are loaded (on a busy machine that loading takes a second or more), so
// that an end signal is the program's own from then on: SIGTERM, SIGINT and
// SIGHUP are noted and the event loop told once it is there, the session
// beginning with none noted. SIGBUS, the engine's lack of room in its
// folder, is told in one line with exit code 1. SIGXFSZ and SIGPIPE are
// ignored: a write past the file-size limit fails with EFBIG, one to a pipe
// nobody reads any more with EPIPE, and its writer tells it.
void InstallSignalHandlers();

// Gives back what InstallSignalHandlers() and ListenForEndSignals() took,
// for a process that begins sessions one after another (the tests): the
// signals' actions as they were before, no end signal noted, no reader of
// the signals left.
void ForgetEndSignals();

// Once the application object is there: the signals end the program through
// its event loop (every running loop, modal ones included, is left, and
// main() then ends the session), one that came earlier as soon as events are
// taken (a loop begun after that returns at once). The database engine's own
// reaction (it shuts itself down, and every later call fails with
// "connection shutdown") is refused: the program ends its work itself.
// The session manager's request to save (commitDataRequest,
// saveStateRequest) writes the windows' settings, waiting for another
// Kolvara's lock on them no longer than the end does (a checkpoint, after
// which the program goes on, says so as a file left for now). A save of the
// day that waits for that lock says so in a box while the windows keep being
// drawn, and an end that comes meanwhile (an end signal, the session
// manager's end) cuts the wait short.
void ListenForEndSignals(QObject* context);

// The command line's create and upgrade, which run no event loop, stop
// before they begin and at the next statement of a migration once an end
// signal came (their work is then rolled back and their work file removed):
// throws CommandStopped, its text the Latvian message, when one came since
// InstallSignalHandlers().
class CommandStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
void StopOnEndSignal();

// Writes the settings of the windows still there (those a window writes as
// it ends), runs the subsystems' clean-up steps (what the session leaves
// outside the database), closes the logon row, runs their end steps (their own
// connections) and closes the session's connection, once; failures are
// written to standard error (nobody is left to read a window). From here to
// the process's end the settings wait for another Kolvara's lock as at every
// end, a few seconds at most in all. After an end signal the connection is
// left open: the engine's detach can spin then, and the caller ends the
// process at once (EndedBySignal).
void EndSession();
bool EndedBySignal();

} // namespace kv::app
