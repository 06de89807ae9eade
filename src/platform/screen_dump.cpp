// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen_dump.h"

#include "platform/cp1252.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace screendump {

namespace {

// Keeps a character copy of the drawn screen and writes it as UTF-8 to the file named by an
// environment variable. Start clears the state and reads that variable; without it, drawing and
// writing return at once. Text, Fill and Copy turn pixels into cells and mark a change, which
// Write needs before it puts anything out. Fill and Copy do nothing until Text has given the cell
// size.
constexpr int Columns = 80, Rows = 25;

struct TState {
  std::string path;  // empty: no dump
  std::vector<char> cells = std::vector<char>(Columns * Rows, ' ');
  int cellW = 0, cellH = 0;
  bool changed = false;
};
TState S;

// Rounds down below zero too: -1 by 8 gives -1, where plain division gives 0. b must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

char* Cell(int column, int row) {
  if (column < 0 || row < 0 || column >= Columns || row >= Rows) return nullptr;
  return &S.cells[static_cast<size_t>(row) * Columns + column];
}

}  // namespace

void Reset() { S = TState{}; }

void Start() {
  Reset();
  const char* path = std::getenv("TECLORA_SCREEN_DUMP");
  S.path = path ? path : "";
}

void Text(int x, int y, int cellW, int cellH, const std::string& text) {
  if (S.path.empty() || cellW <= 0 || cellH <= 0) return;
  S.cellW = cellW;
  S.cellH = cellH;
  const int column = FloorDiv(x, cellW), row = FloorDiv(y, cellH);
  for (size_t i = 0; i < text.size(); ++i)
    if (char* c = Cell(column + static_cast<int>(i), row)) *c = text[i];
  S.changed = true;
}

void Fill(const plat::Rect& r) {
  if (S.path.empty() || S.cellW <= 0) return;
  // Partly covered cells are cleared whole: with cells 8 wide, pixels 4 to 17 clear columns 0 to
  // 2.
  for (int row = FloorDiv(r.top, S.cellH); row < CeilDiv(r.bottom, S.cellH); ++row)
    for (int column = FloorDiv(r.left, S.cellW); column < CeilDiv(r.right, S.cellW); ++column)
      if (char* c = Cell(column, row)) *c = ' ';
  S.changed = true;
}

void Copy(const plat::Rect& src, int dstX, int dstY) {
  if (S.path.empty() || S.cellW <= 0) return;
  const int c0 = FloorDiv(src.left, S.cellW), c1 = CeilDiv(src.right, S.cellW);
  const int r0 = FloorDiv(src.top, S.cellH), r1 = CeilDiv(src.bottom, S.cellH);
  const int dc = FloorDiv(dstX, S.cellW) - c0, dr = FloorDiv(dstY, S.cellH) - r0;
  // Source and target may overlap, so cells are read from a snapshot, not from ones already
  // overwritten.
  const std::vector<char> before = S.cells;
  for (int row = r0; row < r1; ++row)
    for (int column = c0; column < c1; ++column) {
      char* to = Cell(column + dc, row + dr);
      if (!to) continue;
      const bool inside = column >= 0 && row >= 0 && column < Columns && row < Rows;
      *to = inside ? before[static_cast<size_t>(row) * Columns + column] : ' ';
    }
  S.changed = true;
}

void Write() {
  if (S.path.empty() || !S.changed) return;
  S.changed = false;
  std::string out;
  for (int row = 0; row < Rows; ++row) {
    std::string line(&S.cells[static_cast<size_t>(row) * Columns], Columns);
    // In a blank row nothing is found, and npos + 1 wraps to 0, so the whole line goes.
    line.erase(line.find_last_not_of(' ') + 1);
    out += cp1252::ToUtf8(line) + "\n";
  }
  // Written aside and renamed, so that a reader never sees half a screen.
  const std::string temp = S.path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Closing comes first in the test, so the file is closed even after a short write.
  if (std::fclose(f) != 0 || !ok) return;
  // The file system's rename replaces the older screen on every system.
  std::error_code ec;
  std::filesystem::rename(temp, S.path, ec);
}

}  // namespace screendump
