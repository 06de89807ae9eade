// SPDX-License-Identifier: GPL-3.0-or-later
// A refreshable Braille display: a reader who cannot hear the voice nor see
// the screen reads with the fingers what was just said, the item and the
// answer being typed in a field, or the review cursor's row. The display
// is driven by the screen reader's server (BrlAPI on Linux); the program
// takes it only while its window has the focus.
#pragma once

#include <cstdint>
#include <string>

// A driver: the way to one kind of display. The server's (Linux), the
// headless double (tests and runs without a display), none (Windows).
struct TBrailleDriver {
  const char* name;
  // Connects; cells is the width of the display. False with error set when
  // there is no display.
  bool (*open)(int& cells, std::string& error);
  void (*close)();
  // Takes the display for the program, and gives it back to the server.
  bool (*take)();
  void (*give)();
  // Shows exactly `cells` Windows-1252 characters; cursor is the 1-based
  // cell raised with dots 7 and 8, 0 for none.
  void (*show)(const std::string& cells, int cursor);
};

// The server's driver; its keys come back through BrailleDisplayKey. Null
// where the system has none (Windows).
const TBrailleDriver* ServerBrailleDriver();

// Keys from the display that the program answers; the others stay with the
// server.
enum class TBrailleKey { PanLeft, PanRight, Route };

// What the module shows and where it is: one record, reset at start.
enum class TBrailleView { Line, Field, Review };

namespace braille_display {
struct TState {
  bool wanted = false;  // setting [BRAILLE] LINHA
  const TBrailleDriver* driver = nullptr;  // null: no display connected
  int cells = 0;
  bool focused = false;
  bool taken = false;
  std::string problem;  // said once by the program: why there is no display
  // The console's line output: the line being written and the last one
  // finished.
  std::string currentLine, lastLine;
  bool carriage = false;
  bool lineGrows = false;  // the last write added to a line already begun
  // The field being edited: what leads it (the dictated item and ": ",
  // else what stands before it on its line), its text and its cursor
  // (1-based).
  bool inField = false;
  std::string fieldLabel, fieldText;
  int fieldCursor = 1;
  std::string pendingLabel;
  int routedCursor = 0;  // a routing key's place in the field, 0 none
  // Screen review: the row and column of the review cursor.
  bool inReview = false;
  int reviewRow = 1, reviewColumn = 1;
  // The window on the shown line: its first character (0-based), and what
  // was last handed to the driver.
  int windowStart = 0;
  std::string shownCells;
  int shownCursor = -1;
};
extern TState State;
// Program start: nothing connected, nothing shown.
void Reset();
}  // namespace braille_display

// The extended key code (after a 0) a routing key queues while a field is
// edited; the field editor then takes the place with BrailleTakeRoute.
constexpr uint8_t BrailleRouteCode = 200;

// Reads [BRAILLE] LINHA and, when on, connects through the driver (null:
// the one set below, else the server's). Called when the console window is
// created.
void BrailleDisplayStart(const TBrailleDriver* driver = nullptr);
// Gives the display back and disconnects (also at the program's end).
void BrailleDisplayStop();
// Why the display asked for could not be used ("" when it works or was not
// asked for); cleared once taken, so it is said once.
std::string TakeBrailleDisplayProblem();

// ------------------------------------------------ calls from the console
// The window gained or lost the keyboard focus.
void BrailleDisplayFocus(bool focused);
// Bytes handed to the console's output.
void BrailleDisplayOutput(const char* bytes, int count);
// A field: its label for the next field (the dictated item), the field as
// drawn after every key, its end.
void BrailleFieldLabel(const std::string& label);
void BrailleFieldShow(const std::string& text, int cursor);
void BrailleFieldEnd();
// The field position a routing key asked for (0 none), taken once.
int BrailleTakeRoute();
// Screen review: the review cursor after every key, and the mode's end.
void BrailleReviewShow(int row, int column);
void BrailleReviewEnd();
// A key from the display (cell: 1-based, for Route).
void BrailleDisplayKey(TBrailleKey key, int cell);

// What the display shows now: the whole line and the cursor's place in it
// (1-based, 0 none), for drivers and tests.
std::string BrailleDisplayLine(int& cursor);

// The headless double: records what it was shown and whether it holds the
// display. Its width is 40 cells unless set before BrailleDisplayStart.
struct TBrailleDouble {
  int cells = 40;
  bool fails = false;  // open fails as with no server
  bool opened = false, taken = false;
  std::string shown;
  int cursor = 0;
  int shows = 0;  // show calls
};
extern TBrailleDouble BrailleDouble;
const TBrailleDriver* BrailleDoubleDriver();
// The driver the program's start uses in place of the server's (tests set
// the double; null: the server's again). Kept across braille_display::Reset.
void SetBrailleDriver(const TBrailleDriver* driver);
