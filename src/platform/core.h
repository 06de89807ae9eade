// SPDX-License-Identifier: GPL-3.0-or-later
// What the modules of the platform layer's common core share among
// themselves; nothing outside src/platform/ includes this.
#pragma once

#include "platform/backend.h"
#include "platform/platform.h"

#include <string>

namespace plat {

// The running backend; aborts with a message when none was started.
const BackendOps& Ops();
// The running backend, or null before Start().
const BackendOps* RunningOps();
// True on the thread that called Start().
bool OnMainThread();

// The one window's handle while it exists.
constexpr WindowHandle OnlyWindow = 1;
// True when the window is invalid and no paint is under way; TakePaint
// then clears the invalid state, as the paint message is handed out once.
bool PaintPending();
void TakePaint();

// An existing path found ignoring the case of each component (as written
// for a case-blind file system); what does not exist keeps its case.
std::string ResolveCaseBlind(const std::string& path);

// Our reader of a settings file's text: the value of key in section (both
// without regard to case, quotes taken off), else deflt.
std::string ProfileValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& deflt);

}  // namespace plat
