#pragma once
// Where a window that another window asked for appears: centred over the
// window that asked, on its screen, with its title bar and close box on the
// screen.

class QWidget;

namespace ui {

// Places `window` (a top-level window about to be shown) centred over the
// window of `opener`, or over the screen's free area without one. A window
// larger than that area is made smaller to fit (its minimum size too, when
// the screen is smaller than that), and a position that would put part of
// the window off the screen is moved inside. The frame the desktop draws
// around it is counted as the opener's (a title bar's worth before the
// opener has been shown).
void PlaceOverOpener(QWidget *window, QWidget *opener);

} // namespace ui
