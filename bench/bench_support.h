// SPDX-License-Identifier: GPL-3.0-or-later
// What the in-process benches share: the median of a sample, elapsed time on
// SDL's counter, and a key put into SDL's queue as the keyboard would.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/sdl/sdl_video.h"

// The middle value (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double Ms(uint64_t from, uint64_t to) {
  return 1000.0 * static_cast<double>(to - from) / static_cast<double>(SDL_GetPerformanceFrequency());
}

// A key-down (followed by its text, when it has one) or a key-up, for the
// program's window.
inline void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode sym, char text = 0) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = scancode;
  e.key.keysym.sym = sym;
  e.key.windowID = SDL_GetWindowID(sdlvideo::Window());
  SDL_PushEvent(&e);
  if (down && text) {
    SDL_Event t{};
    t.type = SDL_TEXTINPUT;
    t.text.windowID = e.key.windowID;
    t.text.text[0] = text;
    SDL_PushEvent(&t);
  }
}
