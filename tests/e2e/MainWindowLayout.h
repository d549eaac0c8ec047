#pragma once
// Where the main window's controls are, for clicks on them.

#include "Desktop.h"

#include <utility>

namespace e2e {

// The centre of radio item Speed in the window at R (the group's columns are filled top to bottom).
inline std::pair<int, int> RadioAt(const TRect& R, int Speed) {
    const int Column = (Speed - 1) / 4;
    const int Row = (Speed - 1) % 4;
    return {R.X + 19 + Column * 1016 / 10, R.Y + 119 + Row * 77};
}
// The first tool button, "更新".
inline std::pair<int, int> ApplyButtonAt(const TRect& R) {
    return {R.X + 25, R.Y + 15};
}

} // namespace e2e
