// SPDX-License-Identifier: GPL-3.0-or-later
// The tutor's course: greeting, keyboard exploration, finger placement, the
// phase menu and the dictation phases.
#pragma once

#include <fstream>
#include <string>
#include <vector>

// Writes the text on the console, speaks it and ends the line.
void Say(const std::string& text);
void BeepLow();
void BeepHigh();
// A rising pair of short tones: the tutor is ready for the user.
void ReadySignal();
void TutorStart();
[[noreturn]] void TutorEnd();
[[noreturn]] void Farewell();
// The whole course; ends the program.
[[noreturn]] void TutorMain();

// One lesson file, open for one phase.
struct TLessonFile {
  std::string name;
  std::ifstream in;
  bool utf8 = false;      // saved as UTF-8: each item is converted as it is read
  bool tooLarge = false;  // the last open failed because of the file's size
};
constexpr int LessonItemLimit = 255;
// Folders a lesson file is looked for in, in order: the start-up folder,
// the settings folder, the shipped data.
std::vector<std::string> LessonFolders();
// The first of them holding the file (a name with a "/" is used as it is).
std::string LessonPath(const std::string& name);
bool OpenLesson(TLessonFile& file);
// At the end of the file or at a Ctrl+Z.
bool LessonAtEnd(TLessonFile& file);
// The next line (ended by CR, LF or CR LF), cut to what an answer can hold:
// at most 255 characters and no trailing blanks, so that every item can be
// typed.
std::string ReadLessonItem(TLessonFile& file);
void CloseLesson(TLessonFile& file);

namespace tutor {
// Program start: the lesson files closed and unnamed.
void Reset();
}  // namespace tutor
