// SPDX-License-Identifier: GPL-3.0-or-later
// A lesson file, read item by item: every item can be typed into the
// answer field (at most 255 characters, no trailing blank).
#include "fuzz_support.h"

#include "tutor/tutor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TLessonFile file;
  file.name = fuzz::Write("DIGITA1.DAT", fuzz::Bytes(data, size));
  if (!OpenLesson(file)) return 0;
  size_t items = 0;
  while (!LessonAtEnd(file)) {
    const std::string item = ReadLessonItem(file);
    fuzz::Require(item.size() <= static_cast<size_t>(LessonItemLimit), "an item fits the field");
    fuzz::Require(item.empty() || item.back() != ' ', "no trailing blank");
    fuzz::Require(++items <= size + 1, "the reader moves on");
  }
  CloseLesson(file);
  return 0;
}
