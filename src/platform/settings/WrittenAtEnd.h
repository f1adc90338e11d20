#pragma once

// What a window writes of its settings when it ends (its grids' column
// layouts, its last choices), known to the program for as long as the
// window lives: the program's own end writes it through the same call, so
// it is kept also when the window is never closed, as when the desktop
// session ends the program (an end signal), takes its display away, or its
// session manager asks it to save.
//
//   WrittenAtEnd m_atEnd{[this] { writeSettings(); }}; // the window's last member
//   ~Window() { writeSettings(); }

#include <functional>

namespace kv::settings {

// Runs the writer of every window alive, in the order the windows were
// made, in the thread of the windows alone. It reads the windows' state and
// writes the settings files; it never draws, nor asks anything.
void WriteLivingWindowsSettings();

class WrittenAtEnd {
public:
    explicit WrittenAtEnd(std::function<void()> write);
    ~WrittenAtEnd();
    WrittenAtEnd(const WrittenAtEnd&) = delete;
    WrittenAtEnd& operator=(const WrittenAtEnd&) = delete;

private:
    friend void WriteLivingWindowsSettings();
    std::function<void()> m_write;
};

} // namespace kv::settings
