// SPDX-License-Identifier: GPL-3.0-or-later
#include "tutor/run_trace.h"

#include "console/screen.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "speech/speech.h"

#include <string>

namespace {

// Passes spoken texts and the screen's rows to the platform's event record, converted from
// Windows-1252 to UTF-8. Both functions are hooks, so nothing is recorded until TraceRunToEvents
// has installed them.
void NoteSpeech(const std::string& event) { plat::TraceEvent("say " + cp1252::ToUtf8(event)); }

// Every row that holds text, then the clearing itself.
void NoteScreen() {
  for (int row = 1; row <= ScreenRows; ++row) {
    std::string text;
    for (int column = 1; column <= ScreenColumns; ++column) text += static_cast<char>(ScreenCharAt(column, row));
    // Trailing spaces are dropped: "ab" followed by blanks on row 3 gives "screen 3 ab".
    const size_t end = text.find_last_not_of(' ');
    if (end == std::string::npos) continue;
    plat::TraceEvent("screen " + std::to_string(row) + " " + cp1252::ToUtf8(text.substr(0, end + 1)));
  }
  plat::TraceEvent("screen cleared");
}

}  // namespace

void TraceRunToEvents() {
  speech_core::State.SpeechTrace = NoteSpeech;
  screen::State.ClearScreenTrace = NoteScreen;
}
