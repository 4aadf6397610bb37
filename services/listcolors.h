#pragma once
// The list colours and the frozen asset-list columns of this workstation,
// kept in "config.dat" and loaded at sign-in.

#include <QColor>
#include <QString>

#include <array>

// [0] font, [1] background, [2] alternate-row background, [3] selection
// background, as Windows colour values 0x00BBGGRR (255 is red).
extern std::array<qint64, 4> ListColors;

// The text of Config/FixedCols: how many leading asset-list columns stay
// when the list scrolls. Read at sign-in.
extern QString FrozenColumnsText;

// The keys under Config/Color and their defaults, in the order of ListColors.
inline constexpr const char *kListColorKeys[4] = {"FontColor", "BackColor", "BackColorAlternate",
                                                  "BackColorSel"};
inline constexpr const char *kListColorDefaults[4] = {"255", "16709118", "16772829", "11337727"};

// Reads the four colours from Config/Color of "config.dat"; a missing file
// or key gives the default.
void LoadListColors();

// A colour value's text as a number: leading blanks and an optional sign,
// then the digits up to the first other character; 0 when there are none.
qint64 WinColorFromText(const QString &text);

// ListColors[index] as a QColor.
QColor ListColor(int index);
