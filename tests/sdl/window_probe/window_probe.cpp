// SPDX-License-Identifier: GPL-3.0-or-later
// A real window on the desktop backend: draws two rows of text and writes
// the lock keys' state at start and every key and character message it
// receives to standard output, so a script can type with xdotool and
// compare. Alt+F4 (through the default handling of system keys) ends it
// with code 0.
#include "platform/cp1252.h"
#include "platform/platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

plat::FontHandle g_font = 0;

void Log(const char* what, uintptr_t code) {
  std::string mods;
  if (plat::KeyDown(plat::VkShift)) mods += " S";
  if (plat::KeyDown(plat::VkControl)) mods += " C";
  if (plat::KeyDown(plat::VkMenu)) mods += " A";
  std::printf("%s %02X%s\n", what, static_cast<unsigned>(code), mods.c_str());
  std::fflush(stdout);
}

intptr_t Proc(plat::WindowHandle w, uint32_t id, uintptr_t wp, intptr_t lp) {
  using namespace plat;
  switch (id) {
    case MsgPaint: {
      Rect r;
      Surface s = BeginPaint(w, r);
      FillRect(s, r, Rgb{0, 0, 0});
      FontMetrics m = GetFontMetrics(g_font);
      DrawText(s, g_font, 0, 0, "TECLORA,", Rgb{255, 255, 255}, Rgb{0, 0, 0});
      DrawText(s, g_font, 0, m.height, W("Atenção: ç á õ"), Rgb{255, 255, 255}, Rgb{0, 0, 255});
      EndPaint(w, s);
      return 0;
    }
    case MsgKeyDown: Log("down", wp); return 0;
    case MsgSysKeyDown: Log("sysdown", wp); return DefaultWindowProc(w, id, wp, lp);
    case MsgChar: Log("char", wp); return 0;
    case MsgClose:
      std::printf("close\n");
      std::fflush(stdout);
      DestroyWindow(w);
      Exit(0);
    default: return DefaultWindowProc(w, id, wp, lp);
  }
}

}  // namespace

int main() {
  if (!plat::Start(plat::StartOptions{})) return 3;
  // The lock keys as the desktop had them when the program started.
  std::printf("locks caps %d num %d\n", plat::GetKeyState(plat::VkCapital) & 1,
              plat::GetKeyState(plat::VkNumLock) & 1);
  g_font = plat::CreateFont("Lucida Console", 22, 9, 700);
  plat::FontMetrics m = plat::GetFontMetrics(g_font);
  std::printf("font %d %d %d\n", m.height, m.avgCharWidth, m.ascent);
  plat::WindowHandle w = plat::CreateWindow("TECLORA probe", 80 * m.avgCharWidth, 25 * m.height, Proc);
  if (w == plat::NoWindow) return 4;
  int cw = 0, ch = 0;
  plat::GetClientSize(w, cw, ch);
  std::printf("client %d %d\n", cw, ch);
  std::fflush(stdout);
  plat::ShowWindow(w, plat::ShowNormal);
  plat::UpdateWindow(w);
  uint64_t until = plat::TickCount() + 30000;
  while (plat::TickCount() < until) {
    plat::Message msg;
    while (plat::PeekMessage(msg)) plat::DispatchMessage(msg);
    plat::WaitMessage();
  }
  std::printf("timeout\n");
  plat::Exit(5);
}
