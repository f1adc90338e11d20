#pragma once

namespace kv::ui {

// The program's one look, set once at start: the toolkit's Fusion style,
// and one font for a window and what drops from it. A desktop theme may give
// combo-box pop-ups a font of their own (its menu font, often smaller); here
// they take the program's font, as the fields they drop from do. Every
// window is shown at least as wide as its title bar needs for its whole
// title: a small dialog is often narrower than its title, which the window
// manager then cuts short ("Parkstīš… datums"); window managers centre the
// title on the whole bar, so the room is measured from the middle.
void ApplyApplicationLook();

} // namespace kv::ui
