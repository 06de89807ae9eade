// SPDX-License-Identifier: GPL-3.0-or-later
// The text the window shows, kept as a grid of character cells beside the
// pixels and written to the file named by TECLORA_SCREEN_DUMP after every
// present: how a test under a virtual X server reads the screen without
// recognising glyphs. Does nothing when the variable is not set.
#pragma once

#include "platform/platform.h"

#include <string>

namespace screendump {

void Reset();  // no dump, a blank screen
void Start();  // a blank screen; reads TECLORA_SCREEN_DUMP
void Text(int x, int y, int cellW, int cellH, const std::string& cp1252);
void Fill(const plat::Rect& r);
void Copy(const plat::Rect& src, int dstX, int dstY);
void Write();  // only when something changed since the last write

}  // namespace screendump
