#pragma once
// Where the main window's controls are, for clicks on them.

#include "Desktop.h"

#include <utility>

namespace e2e {

// The window's size in the default font; a desktop whose settings daemon sets a larger one (MATE's
// xsettings) makes it larger, and everything in it moves in proportion.
constexpr int DefaultWidth = 526;
constexpr int DefaultHeight = 426;

// The point (X, Y) of the window at its default size, in the window at R.
inline std::pair<int, int> Scaled(const TRect& R, int X, int Y) {
    return {R.X + X * R.Width / DefaultWidth, R.Y + Y * R.Height / DefaultHeight};
}
// The centre of radio item Speed in the window at R (the group's columns are filled top to bottom).
inline std::pair<int, int> RadioAt(const TRect& R, int Speed) {
    const int Column = (Speed - 1) / 4;
    const int Row = (Speed - 1) % 4;
    return Scaled(R, 19 + Column * 1016 / 10, 119 + Row * 77);
}
// The first tool button, "更新".
inline std::pair<int, int> ApplyButtonAt(const TRect& R) {
    return Scaled(R, 25, 15);
}

} // namespace e2e
