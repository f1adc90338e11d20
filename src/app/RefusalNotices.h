#pragma once

// A settings file or folder refused while the windows go on (a full disk, a
// quota, a file another user planted) is told on the screen, once for each
// file in a run: the user learns that what the windows show may not be what
// was kept, and that what they change is not kept.

namespace kv::app {

// From now on every such refusal is queued and shown when the event loop is
// next free (never inside the window that met it while it is being made or
// closed).
void InstallRefusalNotices();
// Forgets what is queued: the program stops at its start on a refusal and
// tells it itself.
void DropRefusalNotices();
// Shows what is still queued: called at the end of the run once the windows
// are gone, whose last settings are written then. Nothing after an end
// signal: nobody is there to answer.
void ShowRefusalNotices();

} // namespace kv::app
