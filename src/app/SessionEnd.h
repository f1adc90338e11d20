#pragma once

// How a session ends: on a normal close and on SIGTERM, SIGINT or SIGHUP
// alike, the logon row is closed and the connection is closed before the
// database engine is unloaded.

class QObject;

namespace kv::app {

// The signals end the program through its event loop: every running loop,
// modal ones included, is left, and main() then ends the session.
void InstallSignalHandlers(QObject* context);

// Closes the logon row, runs the subsystems' end steps (their own
// connections) and closes the session's connection, once; failures are
// written to standard error (nobody is left to read a window). After an end
// signal the connection is left open: the engine's detach can spin then, and
// the caller ends the process at once (EndedBySignal).
void EndSession();
bool EndedBySignal();

} // namespace kv::app
