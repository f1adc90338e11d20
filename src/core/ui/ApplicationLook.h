#pragma once

namespace kv::ui {

// The program's one look, set once at start: the toolkit's Fusion style,
// and one font for a window and what drops from it. A desktop theme may give
// combo-box pop-ups a font of their own (its menu font, often smaller); here
// they take the program's font, as the fields they drop from do.
void ApplyApplicationLook();

} // namespace kv::ui
