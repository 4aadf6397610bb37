#pragma once
// Where a window that another window asked for appears: over the window
// that asked (a picker beside it), on its screen, whole, with its title bar
// and close box on the screen.

class QWidget;

namespace ui {

enum class Placement {
    // Centred over the opener's window.
    Over,
    // A picker: beside the opener's window when the screen has room for
    // both (the opener moves aside as far as that needs), otherwise over the
    // opener's lower part. The line being edited stays in view: the opener
    // itself when it is a field inside its window, or, when it is a list
    // (or holds one), the list's current row, or the row after the last
    // when none is current; an opener that is its window stands for the
    // control that has its focus.
    Beside,
};

// Places `window` (a top-level window about to be shown) over the window of
// `opener` as `placement` says, or centred on the screen's free area without
// an opener. A window larger than that area, or than the room a picker is
// given, is made smaller to fit (its minimum size and its layout's too, so
// that it does not grow again when shown), and a position that would put
// part of the window off the screen is moved inside. A window never sized
// yet takes the size it would take when shown. The frame the desktop draws
// around it is counted as the opener's (a title bar's worth before the
// opener has been shown; none for a window without a frame).
//
// Once shown, while it settles (the desktop framing and placing it, the
// window sizing itself: its first moments on the screen, until it is
// hidden), every change of its place or size is followed by the same rule
// with the frame the desktop really drew: the whole window, title bar
// included, stays on the screen, made smaller when it has grown larger.
void PlaceOverOpener(QWidget *window, QWidget *opener, Placement placement = Placement::Over);

} // namespace ui
