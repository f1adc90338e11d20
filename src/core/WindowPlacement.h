#pragma once

// Where a window its owner opens shows itself: whole on the owner's screen,
// and clear of what the user works with in the owner.

class QWidget;

namespace kv::core {

enum class Placement {
    // Just below the owner (the main window's thin bar across the top of the
    // screen), across the middle of the screen: left to the toolkit it would
    // be centred on the bar, its title above the screen, its tool bar under
    // the bar.
    BelowOwner,
    // Beside the owner, at its height, a window the user keeps working with
    // while this one is open (the student list and its financial reports):
    // right of it, else left of it; where the screen has no room beside it,
    // in the screen's lower right corner, away from the owner's buttons and
    // filters at its top.
    BesideOwner,
    // Centred over the owner, as the toolkit puts a dialog: a window the
    // owner opens over itself (the grade window's sheet list).
    OverOwner,
};

// Moves a window that is about to show to its place, whole on the owner's
// screen; its frame, not known before its first showing, is taken to be as
// wide as its owner's. A window larger than the room the screen has is first
// made to fit, frame and all, so every button of it is in reach; never
// below its least size (where even that does not fit, its left edge and top
// stay on the screen). A window that fits keeps its size.
void PlaceWindow(QWidget* window, const QWidget* owner, Placement how);

} // namespace kv::core
