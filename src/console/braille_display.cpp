// SPDX-License-Identifier: GPL-3.0-or-later
// What the Braille display shows. One line at a time: outside a field the
// line the program last wrote (what was just said), in a field its label
// and the answer with the cursor, in the review mode the review row. A
// line longer than the display is read in windows of its width: panning
// moves the window, and a change that moves the cursor out of it brings
// the window to the cursor.
#include "console/braille_display.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/cp1252.h"
#include "platform/platform.h"

#include <algorithm>
#include <cstdio>

namespace braille_display {
TState State;
}  // namespace braille_display

TBrailleDouble BrailleDouble;

namespace {

// Longer lines are kept to this many characters: enough for any field of
// the program and for a screen row many times over.
constexpr size_t MaxLine = 1024;

bool ExitProcInstalled = false;
const TBrailleDriver* InstalledDriver = nullptr;

std::string TrimRight(std::string s) {
  size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}


std::string ReviewRowText(int row) {
  std::string s;
  for (int c = 1; c <= ScreenColumns; ++c) s.push_back(static_cast<char>(ScreenCharAt(c, row)));
  return TrimRight(s);
}

// The shown line, its cursor (1-based, 0 none) and the place the window
// must keep in view when the line changes.
std::string CurrentView(int& cursor, int& keep) {
  const braille_display::TState& d = braille_display::State;
  if (d.inReview) {
    cursor = keep = d.reviewColumn;
    return ReviewRowText(d.reviewRow);
  }
  if (d.inField) {
    const std::string lead = d.fieldLabel;
    cursor = keep = static_cast<int>(lead.size()) + d.fieldCursor;
    return lead + d.fieldText;
  }
  cursor = 0;
  // A line that grows write after write is followed to its end (the
  // exploration writes one key name after another); a line written at once
  // is read from its start.
  if (!d.currentLine.empty()) {
    keep = d.lineGrows ? static_cast<int>(d.currentLine.size()) : 1;
    return d.currentLine;
  }
  keep = 1;
  return d.lastLine;
}

// Hands the window to the driver when it changed. `follow`: the content
// changed, so the window goes where the cursor (or the line's end) is.
void Refresh(bool follow) {
  braille_display::TState& d = braille_display::State;
  if (d.cells <= 0) return;
  int cursor = 0, keep = 1;
  const std::string line = CurrentView(cursor, keep);
  if (follow && keep >= 1 && (keep <= d.windowStart || keep > d.windowStart + d.cells))
    d.windowStart = (keep - 1) / d.cells * d.cells;
  const int length = std::max(static_cast<int>(line.size()), cursor);
  d.windowStart = std::clamp(d.windowStart, 0, std::max(0, (length - 1) / d.cells * d.cells));
  std::string cells = d.windowStart < static_cast<int>(line.size()) ? line.substr(d.windowStart, d.cells) : "";
  cells.resize(d.cells, ' ');
  int shownCursor = cursor - d.windowStart;
  if (cursor == 0 || shownCursor < 1 || shownCursor > d.cells) shownCursor = 0;
  if (!d.taken || !d.driver) return;
  if (cells == d.shownCells && shownCursor == d.shownCursor) return;
  d.shownCells = cells;
  d.shownCursor = shownCursor;
  d.driver->show(cells, shownCursor);
}

void Take() {
  braille_display::TState& d = braille_display::State;
  if (!d.driver || d.taken || !d.focused) return;
  d.taken = d.driver->take();
  d.shownCells.clear();
  d.shownCursor = -1;
  Refresh(false);
}

void Give() {
  braille_display::TState& d = braille_display::State;
  if (d.driver && d.taken) d.driver->give();
  d.taken = false;
}

void StopAtExit() { BrailleDisplayStop(); }

// ------------------------------------------------------- headless double

bool DoubleOpen(int& cells, std::string& error) {
  if (BrailleDouble.fails) {
    error = "no display (double)";
    return false;
  }
  BrailleDouble.opened = true;
  cells = BrailleDouble.cells;
  return true;
}

void DoubleClose() {
  BrailleDouble.opened = false;
  BrailleDouble.taken = false;
}

bool DoubleTake() {
  BrailleDouble.taken = true;
  return true;
}

void DoubleGive() { BrailleDouble.taken = false; }

void DoubleShow(const std::string& cells, int cursor) {
  BrailleDouble.shown = cells;
  BrailleDouble.cursor = cursor;
  ++BrailleDouble.shows;
  // A headless run's events file shows what the display showed: the cells
  // between bars, the cursor's cell after them.
  if (plat::VirtualClock())
    plat::TraceEvent("braille |" + cp1252::ToUtf8(cells) + "| " + std::to_string(cursor));
}

const TBrailleDriver DoubleDriver = {"double", DoubleOpen, DoubleClose, DoubleTake, DoubleGive, DoubleShow};

}  // namespace

const TBrailleDriver* BrailleDoubleDriver() { return &DoubleDriver; }

void SetBrailleDriver(const TBrailleDriver* driver) { InstalledDriver = driver; }

void braille_display::Reset() {
  if (State.driver) BrailleDisplayStop();
  State = TState{};
}

void BrailleDisplayStart(const TBrailleDriver* driver) {
  braille_display::TState& d = braille_display::State;
  if (d.driver) return;
  const std::string v = plat::GetProfileString("BRAILLE", "LINHA", "N", "KORAVI.INI");
  d.wanted = !v.empty() && (v[0] == 'S' || v[0] == 's');
  if (!d.wanted) return;
  if (!driver) driver = InstalledDriver ? InstalledDriver : ServerBrailleDriver();
  if (!driver) {
    d.problem = W("A linha braille não está disponível nesta versão do programa.");
    return;
  }
  int cells = 0;
  std::string error;
  if (!driver->open(cells, error) || cells <= 0) {
    if (cells <= 0 && error.empty()) error = "the display has no cells";
    std::fprintf(stderr, "teclora: linha braille (%s): %s\n", driver->name, error.c_str());
    d.problem = W("Nenhuma linha braille foi encontrada.");
    return;
  }
  d.driver = driver;
  d.cells = cells;
  if (!ExitProcInstalled) {
    plat::AddExitProc(StopAtExit);
    ExitProcInstalled = true;
  }
  Take();
}

void BrailleDisplayStop() {
  braille_display::TState& d = braille_display::State;
  if (!d.driver) return;
  Give();
  d.driver->close();
  d.driver = nullptr;
  d.cells = 0;
}

std::string TakeBrailleDisplayProblem() {
  std::string p;
  p.swap(braille_display::State.problem);
  return p;
}

void BrailleDisplayFocus(bool focused) {
  braille_display::State.focused = focused;
  if (focused)
    Take();
  else
    Give();
}

void BrailleDisplayOutput(const char* bytes, int count) {
  braille_display::TState& d = braille_display::State;
  if (!d.wanted) return;
  // A field draws itself; what it shows is the field's own text.
  if (d.inField) return;
  bool changed = false;
  const bool grows = !d.currentLine.empty() && !d.carriage;
  for (int i = 0; i < count; ++i) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    if (b == 8) {
      if (!d.currentLine.empty()) d.currentLine.pop_back();
    } else if (b == 10) {
      if (!d.currentLine.empty()) d.lastLine = TrimRight(d.currentLine);
      d.currentLine.clear();
      d.carriage = false;
    } else if (b == 13) {
      d.carriage = true;
    } else if (b >= 32) {
      // A carriage return without a line feed writes the row again.
      if (d.carriage) d.currentLine.clear();
      d.carriage = false;
      if (d.currentLine.size() < MaxLine) d.currentLine.push_back(static_cast<char>(b));
    } else {
      continue;
    }
    changed = true;
  }
  if (!changed) return;
  d.lineGrows = grows;
  if (d.inReview) return;
  d.windowStart = 0;
  Refresh(true);
}

void BrailleFieldLabel(const std::string& label) {
  braille_display::State.pendingLabel = label.substr(0, MaxLine);
}

void BrailleFieldShow(const std::string& text, int cursor) {
  braille_display::TState& d = braille_display::State;
  if (!d.wanted) return;
  if (!d.inField) {
    d.inField = true;
    d.routedCursor = 0;
    // The dictated item when the program named one, else the prompt that
    // stands before the field on its line.
    d.fieldLabel = !d.pendingLabel.empty() ? d.pendingLabel + ": " : d.currentLine;
    d.pendingLabel.clear();
    d.windowStart = 0;
  }
  d.fieldText = TrimRight(text.substr(0, MaxLine));
  d.fieldCursor = std::clamp(cursor, 1, static_cast<int>(MaxLine) + 1);
  if (!d.inReview) Refresh(true);
}

void BrailleFieldEnd() {
  braille_display::TState& d = braille_display::State;
  if (!d.inField) return;
  d.inField = false;
  d.routedCursor = 0;
  // The line now holds what was typed after its prompt.
  d.currentLine = (d.currentLine + d.fieldText).substr(0, MaxLine);
  d.carriage = false;
  d.lineGrows = false;
  d.windowStart = 0;
  Refresh(true);
}

int BrailleTakeRoute() {
  const int p = braille_display::State.routedCursor;
  braille_display::State.routedCursor = 0;
  return p;
}

void BrailleReviewShow(int row, int column) {
  braille_display::TState& d = braille_display::State;
  if (!d.wanted) return;
  if (!d.inReview) d.windowStart = 0;
  d.inReview = true;
  d.reviewRow = std::clamp(row, 1, ScreenRows);
  d.reviewColumn = std::clamp(column, 1, ScreenColumns + 1);
  Refresh(true);
}

void BrailleReviewEnd() {
  braille_display::TState& d = braille_display::State;
  if (!d.inReview) return;
  d.inReview = false;
  d.windowStart = 0;
  Refresh(true);
}

void BrailleDisplayKey(TBrailleKey key, int cell) {
  braille_display::TState& d = braille_display::State;
  if (d.cells <= 0) return;
  int cursor = 0, keep = 1;
  const std::string line = CurrentView(cursor, keep);
  const int length = std::max(static_cast<int>(line.size()), cursor);
  switch (key) {
    case TBrailleKey::PanLeft:
      if (d.windowStart > 0) d.windowStart = std::max(0, d.windowStart - d.cells);
      Refresh(false);
      break;
    case TBrailleKey::PanRight:
      if (d.windowStart + d.cells < length) d.windowStart += d.cells;
      Refresh(false);
      break;
    case TBrailleKey::Route: {
      if (!d.inField || d.inReview || cell < 1 || cell > d.cells) break;
      // A cell of the label has no place in the field.
      const int place = d.windowStart + cell - static_cast<int>(d.fieldLabel.size());
      if (place < 1) break;
      // The field reads it as a key of its own, so the move is answered
      // like a typed one; with no room in the queue the key is dropped.
      if (QueuedKeyCount() > 62) break;
      d.routedCursor = place;
      QueueKeyCode(0);
      QueueKeyCode(BrailleRouteCode);
      break;
    }
  }
}

std::string BrailleDisplayLine(int& cursor) {
  int keep = 1;
  return CurrentView(cursor, keep);
}
