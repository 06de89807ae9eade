// SPDX-License-Identifier: GPL-3.0-or-later
// The speaking field editor: one line of text edited at a place on the
// console, every key answered by sound. Every typed answer comes through here.
#pragma once

#include "review/screen_review.h"

#include <string>

using TScreenReviewProc = void (*)();

namespace field_editor {
struct TState {
  // Typed characters are spoken; on at start, F4 toggles it.
  bool EchoTyping = true;
  // Ctrl+Alt+F9 runs this: the screen review mode, unless replaced; while
  // it is null the key does nothing.
  TScreenReviewProc ScreenReviewProc = ScreenReview;
};
extern TState State;
// Program start: echo on, Ctrl+Alt+F9 enters the screen review mode.
void Reset();
}  // namespace field_editor

// Edits text at (column, row) until a key ends the edit and returns that
// key's code: 9, 10, 13, 27, or the extended code of the key (104 for
// Alt+F1, 102 for Ctrl+F9, 16..18 for Alt+Q/W/E before an extended key).
// The text comes back without trailing blanks. maxLength is at most 2048,
// width at most maxLength.
int FieldEdit(std::string& text, int column, int row, int maxLength, int width, bool editable);

// Edits an empty field at the cursor (at most 255 characters); Esc blanks
// it and gives the empty text. The cursor then goes to the next line.
void ReadLine(std::string& text);
std::string ReadLine();

// Opens a word as a link, a program or a document by its extension, with
// the programs named in the KORAVI section of the settings.
void OpenLink(const std::string& word);
// Plays the digits, "#" and "*" of text as telephone dial tones; "," is a
// one-second pause.
void PlayDialTones(const std::string& text);
