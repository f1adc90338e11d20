#pragma once

// How a session ends: on a normal close and on SIGTERM, SIGINT or SIGHUP
// alike, the logon row is closed and the connection is closed before the
// database engine is unloaded.

#include <stdexcept>

class QObject;

namespace kv::app {

// The signals end the program through its event loop: every running loop,
// modal ones included, is left, and main() then ends the session. The
// database engine's own reaction (it shuts itself down, and every later
// call fails with "connection shutdown") is refused: the program ends its
// work itself.
void InstallSignalHandlers(QObject* context);

// The command line's create and upgrade, which run no event loop, stop at
// the next statement of a migration once an end signal came (their work is
// then rolled back and their work file removed): throws CommandStopped, its
// text the Latvian message, when one came since InstallSignalHandlers().
class CommandStopped : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
void StopOnEndSignal();

// Closes the logon row, runs the subsystems' end steps (their own
// connections) and closes the session's connection, once; failures are
// written to standard error (nobody is left to read a window). After an end
// signal the connection is left open: the engine's detach can spin then, and
// the caller ends the process at once (EndedBySignal).
void EndSession();
bool EndedBySignal();

} // namespace kv::app
