// SPDX-License-Identifier: GPL-3.0-or-later
// The screen review mode: a review cursor moved over the 80 x 25 screen by
// keys, reading characters, words, lines, fields or the whole screen from
// screen memory without changing it. Esc returns with the console cursor
// back where it was.
#pragma once

#include <string>

// Runs the mode until Esc.
void ScreenReview();

namespace review {
struct TState {
  // The review cursor: row 1..25, column 1..81 (81 is just past the last
  // column). They keep the last position after the mode returns.
  int ReviewRow = 1;
  int ReviewColumn = 1;
  // The last text searched for; kept from one use of the mode to the next.
  std::string ReviewSearchText;
};
extern TState State;
// Program start: the review cursor home, nothing searched for.
void Reset();
}  // namespace review
