// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/screen_dump.h"

#include "platform/cp1252.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace screendump {

namespace {

constexpr int Columns = 80, Rows = 25;

std::string g_path;
std::vector<char> g_cells(Columns * Rows, ' ');
int g_cellW = 0, g_cellH = 0;
bool g_changed = false;

int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

char* Cell(int column, int row) {
  if (column < 0 || row < 0 || column >= Columns || row >= Rows) return nullptr;
  return &g_cells[static_cast<size_t>(row) * Columns + column];
}

}  // namespace

void Start() {
  const char* path = std::getenv("TECLORA_SCREEN_DUMP");
  g_path = path ? path : "";
}

void Text(int x, int y, int cellW, int cellH, const std::string& text) {
  if (g_path.empty() || cellW <= 0 || cellH <= 0) return;
  g_cellW = cellW;
  g_cellH = cellH;
  const int column = FloorDiv(x, cellW), row = FloorDiv(y, cellH);
  for (size_t i = 0; i < text.size(); ++i)
    if (char* c = Cell(column + static_cast<int>(i), row)) *c = text[i];
  g_changed = true;
}

void Fill(const plat::Rect& r) {
  if (g_path.empty() || g_cellW <= 0) return;
  for (int row = FloorDiv(r.top, g_cellH); row < CeilDiv(r.bottom, g_cellH); ++row)
    for (int column = FloorDiv(r.left, g_cellW); column < CeilDiv(r.right, g_cellW); ++column)
      if (char* c = Cell(column, row)) *c = ' ';
  g_changed = true;
}

void Copy(const plat::Rect& src, int dstX, int dstY) {
  if (g_path.empty() || g_cellW <= 0) return;
  const int c0 = FloorDiv(src.left, g_cellW), c1 = CeilDiv(src.right, g_cellW);
  const int r0 = FloorDiv(src.top, g_cellH), r1 = CeilDiv(src.bottom, g_cellH);
  const int dc = FloorDiv(dstX, g_cellW) - c0, dr = FloorDiv(dstY, g_cellH) - r0;
  const std::vector<char> before = g_cells;
  for (int row = r0; row < r1; ++row)
    for (int column = c0; column < c1; ++column) {
      char* to = Cell(column + dc, row + dr);
      if (!to) continue;
      const bool inside = column >= 0 && row >= 0 && column < Columns && row < Rows;
      *to = inside ? before[static_cast<size_t>(row) * Columns + column] : ' ';
    }
  g_changed = true;
}

void Write() {
  if (g_path.empty() || !g_changed) return;
  g_changed = false;
  std::string out;
  for (int row = 0; row < Rows; ++row) {
    std::string line(&g_cells[static_cast<size_t>(row) * Columns], Columns);
    line.erase(line.find_last_not_of(' ') + 1);
    out += cp1252::ToUtf8(line) + "\n";
  }
  // Written aside and renamed, so that a reader never sees half a screen.
  const std::string temp = g_path + ".part";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  if (std::fclose(f) != 0 || !ok) return;
#ifdef _WIN32
  // Windows renames onto no existing file.
  std::remove(g_path.c_str());
#endif
  std::rename(temp.c_str(), g_path.c_str());
}

}  // namespace screendump
