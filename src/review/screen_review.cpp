// SPDX-License-Identifier: GPL-3.0-or-later
// The screen review mode. A blind user cannot glance at the screen, so this
// mode walks it by keys: every move answers by voice or by a click, and a
// key that means nothing answers beep, click, beep.
#include "review/screen_review.h"

#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "diphone/translator.h"
#include "platform/text_bytes.h"
#include "speech/speech.h"

#include <algorithm>
#include <cstdint>
#include <string>

int ReviewRow = 1;
int ReviewColumn = 1;
std::string ReviewSearchText;

namespace {

constexpr int SearchTextLimit = 255;

// Cells outside the screen read as blanks with attribute 0.
uint8_t ReviewChar(int row, int column) {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return ' ';
  return ScreenCharAt(column, row);
}

uint8_t ReviewAttribute(int row, int column) {
  if (row < 1 || row > ScreenRows || column < 1 || column > ScreenColumns) return 0;
  return ScreenAttributeAt(column, row);
}

bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Letters, digits and the accented letters Portuguese (and Spanish ñ) use.
bool IsReviewWordChar(uint8_t c) {
  if ((c >= '0' && c <= '9') || IsAsciiLetter(c)) return true;
  static const std::string Accented = "\xC0\xC1\xC2\xC3\xC7\xC9\xCA\xCD\xD1\xD3\xD4\xD5\xDA";
  c = static_cast<uint8_t>(plat::UpperShift(static_cast<char>(c)));
  return c >= 192 && Accented.find(static_cast<char>(c)) != std::string::npos;
}

// Signs and the line-drawing range end a field, as a change of colour does.
bool IsFieldSeparator(uint8_t c) { return c == '!' || c == ':' || c == '?' || c == '|' || (c >= 176 && c <= 223); }

void ErrorSignal() {
  PlayBeep();
  PlayClick();
  PlayBeep();
}

// The field around column k of the review row; empty (start right of end)
// when cell k is a separator.
void FieldAt(int k, int& start, int& end) {
  const int r = ReviewRow;
  const uint8_t attribute = ReviewAttribute(r, k);
  auto inField = [&](int c) { return ReviewAttribute(r, c) == attribute && !IsFieldSeparator(ReviewChar(r, c)); };
  int i = k;
  while (i >= 1 && inField(i)) --i;
  start = i + 1;
  int j = k;
  while (j <= ScreenColumns && inField(j)) ++j;
  end = j - 1;
}

int EndOfRowText(int row) {
  int c = ScreenColumns;
  while (c >= 1 && ReviewChar(row, c) == ' ') --c;
  return c + 1;
}

void GoToEndOfRowText() { ReviewColumn = EndOfRowText(ReviewRow); }

// Reads the word at the review column and moves the column past it.
void ReadWordAtReviewColumn() {
  const int r = ReviewRow;
  while (ReviewColumn <= ScreenColumns && ReviewChar(r, ReviewColumn) == ' ') ++ReviewColumn;
  // A character in the last column is read too: stopping before it would
  // leave it unheard, and a line reader waiting on it would never move on.
  if (ReviewColumn > ScreenColumns) return;
  std::string word;
  do {
    MoveCursor(ReviewColumn, r);
    word.push_back(static_cast<char>(ReviewChar(r, ReviewColumn)));
    ++ReviewColumn;
  } while (ReviewColumn <= ScreenColumns && IsReviewWordChar(ReviewChar(r, ReviewColumn)));
  if (word.size() == 1) {
    // A run of one sign (a line of dashes) is heard as three of them.
    const char sign = word[0];
    while (ReviewColumn <= ScreenColumns && ReviewChar(r, ReviewColumn) == static_cast<uint8_t>(sign)) {
      if (word.size() < 3) word.push_back(sign);
      ++ReviewColumn;
    }
    SpeakText(word);
    return;
  }
  bool consonantsOnly = true;
  for (char ch : word) consonantsOnly = consonantsOnly && Consonants[static_cast<uint8_t>(ch)];
  // An abbreviation is spelled: read as a word it would be nonsense.
  if (consonantsOnly)
    SpeakLetters(word);
  else
    SpeakText(word);
}

void ReadRange(int firstRow, int firstColumn, int lastRow, int lastColumn, bool restore) {
  if (firstRow == lastRow && lastColumn < firstColumn) {
    PlayBeep();
    return;
  }
  const int savedRow = ReviewRow, savedColumn = ReviewColumn;
  ReviewColumn = firstColumn;
  for (int row = firstRow; row <= lastRow; ++row) {
    ReviewRow = row;
    const int endColumn = row == lastRow ? lastColumn : ScreenColumns;
    if (speech_core::State.SystemVoiceActive) {
      std::string text;
      for (int c = ReviewColumn; c <= endColumn; ++c) text.push_back(static_cast<char>(ReviewChar(row, c)));
      if (!text.empty()) SpeakText(text);
    } else {
      while (ReviewColumn <= endColumn && !KeyAvailable()) {
        ReadWordAtReviewColumn();
        while (ReviewColumn <= endColumn && ReviewChar(row, ReviewColumn) == ' ') ++ReviewColumn;
      }
    }
    // A key stops the reading where it got to.
    if (KeyAvailable()) break;
    ReviewColumn = 1;
    PlayClick();
  }
  SpeechBusy();
  if (lastColumn >= ScreenColumns) GoToEndOfRowText();
  if (restore) {
    ReviewRow = savedRow;
    ReviewColumn = savedColumn;
  }
}

void ReadWholeLine() { ReadRange(ReviewRow, 1, ReviewRow, ScreenColumns, true); }

// Reads the second code of an extended key so it is not taken for a key of
// its own.
uint8_t ReadKey(bool& extended) {
  uint8_t code = ReadKeyCode();
  StopSpeech();
  extended = code == 0;
  if (extended) code = ReadKeyCode();
  return code;
}

void ReadingCommand(uint8_t first) {
  if (first >= 'a' && first <= 'z') first = static_cast<uint8_t>(first - 32);
  if (first == 'L') first = 'T';
  if (first != 'I' && first != 'T' && first != 'F') {
    ErrorSignal();
    return;
  }
  bool extended = false;
  uint8_t second = ReadKey(extended);
  if (second >= 'a' && second <= 'z') second = static_cast<uint8_t>(second - 32);
  if (extended || (second != 'T' && second != 'L' && second != 'C')) {
    ErrorSignal();
    return;
  }
  const int r = ReviewRow, k = ReviewColumn;
  int s = 0, e = 0;
  FieldAt(k, s, e);
  switch (first * 256 + second) {
    case 'I' * 256 + 'T': ReadRange(1, 1, r, k - 1, false); break;
    case 'I' * 256 + 'L': ReadRange(r, 1, r, k - 1, true); break;
    case 'I' * 256 + 'C': ReadRange(r, s, r, k, true); break;
    case 'T' * 256 + 'T': ReadRange(1, 1, ScreenRows, ScreenColumns, false); break;
    case 'T' * 256 + 'L': ReadRange(r, 1, r, ScreenColumns, true); break;
    case 'T' * 256 + 'C': ReadRange(r, s, r, e, true); break;
    case 'F' * 256 + 'T': ReadRange(r, k, ScreenRows, ScreenColumns, false); break;
    case 'F' * 256 + 'L': ReadRange(r, k, r, ScreenColumns, true); break;
    case 'F' * 256 + 'C': ReadRange(r, k, r, e, true); break;
    default: break;
  }
}

void PreviousWord() {
  int c = ReviewColumn - 1;
  while (c >= 1 && ReviewChar(ReviewRow, c) == ' ') --c;
  if (c < 1) {
    PlayBeep();
    ReviewColumn = 1;
    return;
  }
  while (c >= 1 && ReviewChar(ReviewRow, c) != ' ') --c;
  if (c > 0)
    PlayClick();
  else
    PlayBeep();
  ReviewColumn = c + 1;
}

void NextWord() {
  int c = ReviewColumn;
  while (c <= ScreenColumns && ReviewChar(ReviewRow, c) != ' ') ++c;
  while (c <= ScreenColumns && ReviewChar(ReviewRow, c) == ' ') ++c;
  if (c <= ScreenColumns) {
    PlayClick();
    ReviewColumn = c;
  } else {
    PlayBeep();
    GoToEndOfRowText();
  }
}

void NextField() {
  int s = 0, e = 0;
  FieldAt(ReviewColumn, s, e);
  ReviewColumn = e + 2;
  if (ReviewColumn <= ScreenColumns)
    PlayClick();
  else
    GoToEndOfRowText();
}

// The first (or last) cell holding an ASCII letter, read as its line.
void GoToLetter(bool first) {
  for (int i = 0; i < ScreenRows * ScreenColumns; ++i) {
    const int n = first ? i : ScreenRows * ScreenColumns - 1 - i;
    const int row = n / ScreenColumns + 1, column = n % ScreenColumns + 1;
    if (IsAsciiLetter(ReviewChar(row, column))) {
      ReviewRow = row;
      ReviewColumn = column;
      ReadWholeLine();
      return;
    }
  }
  // Nothing to go to: the position stays, as after a search that found nothing.
  PlayBeep();
  PlayBeep();
}

void SpeakPosition() { SpeakText(std::to_string(ReviewRow) + " " + std::to_string(ReviewColumn % 1000)); }

void CopyScreen() {
  std::string text;
  text.reserve(ScreenRows * (ScreenColumns + 2));
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) text.push_back(static_cast<char>(ReviewChar(row, column)));
    text += "\r\n";
  }
  CopyToClipboard(text);
}

void SearchAgain() {
  const int fromRow = CursorRow(), cursorColumn = CursorColumn();
  if (!ReviewSearchText.empty()) {
    for (int row = fromRow; row <= ScreenRows; ++row) {
      std::string line;
      for (int column = 1; column <= ScreenColumns; ++column) line.push_back(static_cast<char>(ReviewChar(row, column)));
      // On the cursor's own row a match must begin after the cursor.
      if (row == fromRow) line.replace(0, std::min(cursorColumn, ScreenColumns), std::min(cursorColumn, ScreenColumns), '\0');
      const size_t at = line.find(ReviewSearchText);
      if (at != std::string::npos) {
        ReviewRow = row;
        ReviewColumn = static_cast<int>(at) + 1;
        PlayClick();
        return;
      }
    }
  }
  PlayBeep();
  PlayBeep();
}

void Search() {
  SpeakText("Qual texto");
  ReviewSearchText.clear();
  for (;;) {
    bool extended = false;
    const uint8_t code = ReadKey(extended);
    if (extended) {
      // A special key is no character to look for.
      PlayBeep();
      continue;
    }
    if (code == 27) return;
    if (code == 13) break;
    if (code == 8) {
      if (!ReviewSearchText.empty()) {
        PlayWord("_DEL");
        SpeakChar(static_cast<uint8_t>(ReviewSearchText.back()));
        ReviewSearchText.pop_back();
      }
      continue;
    }
    if (ReviewSearchText.size() < SearchTextLimit) ReviewSearchText.push_back(static_cast<char>(code));
    SpeakChar(code);
  }
  SearchAgain();
}

void GoToRowAndColumn() {
  SpeakText("Entre linha e coluna");
  int digits[4] = {};
  for (int& d : digits) {
    bool extended = false;
    const uint8_t code = ReadKey(extended);
    if (extended || code < '0' || code > '9') {
      PlayBeep();
      PlayBeep();
      return;
    }
    SpeakChar(code);
    d = code - '0';
  }
  ReviewRow = digits[0] * 10 + digits[1];
  ReviewColumn = digits[2] * 10 + digits[3];
}

void CharacterKey(uint8_t code) {
  switch (code) {
    case 13:
      ++ReviewRow;
      ReviewColumn = 1;
      PlayClick();
      break;
    case 32: ReadWholeLine(); break;
    case 8:
      if (ReviewColumn < 2)
        PlayBeep();
      else
        SpeakChar(ReviewChar(ReviewRow, ReviewColumn - 1));
      --ReviewColumn;
      break;
    case 9: NextField(); break;
    case 11: case 12: SpeakPosition(); break;  // Ctrl+K, Ctrl+L
    case 3: CopyScreen(); break;              // Ctrl+C
    default:
      if (IsAsciiLetter(code))
        ReadingCommand(code);
      else
        ErrorSignal();
      break;
  }
}

void ExtendedKey(uint8_t code) {
  switch (code) {
    case 75:  // Left
      CharacterKey(8);
      break;
    case 77:  // Right
      if (ReviewColumn > ScreenColumns + 1)
        PlayBeep();
      else
        SpeakChar(ReviewChar(ReviewRow, ReviewColumn));
      ++ReviewColumn;
      break;
    case 72:  // Up
      --ReviewRow;
      ReviewColumn = 1;
      if (ReviewRow < 1) {
        PlayBeep();
        ReviewRow = 1;
      } else {
        ReadWholeLine();
      }
      break;
    case 80:  // Down
      ++ReviewRow;
      ReviewColumn = 1;
      PlayClick();
      if (ReviewRow > ScreenRows) {
        PlayBeep();
        ReviewRow = ScreenRows;
      } else {
        ReadWholeLine();
      }
      break;
    case 71: ReviewColumn = 1; break;  // Home
    case 79: GoToEndOfRowText(); break;  // End
    case 73:  // PgUp
      ReviewRow = 1;
      ReviewColumn = 1;
      ReadWholeLine();
      break;
    case 81:  // PgDn
      ReviewRow = ScreenRows;
      ReviewColumn = 1;
      ReadWholeLine();
      break;
    case 132: GoToLetter(true); break;   // Ctrl+PgUp
    case 118: GoToLetter(false); break;  // Ctrl+PgDn
    case 115: PreviousWord(); break;     // Ctrl+Left
    case 116: NextWord(); break;         // Ctrl+Right
    case 59:                             // F1
      if (!(speech_core::State.SystemVoiceActive && KeyAvailable())) ReadWordAtReviewColumn();
      if (ReviewColumn > ScreenColumns - 1) {
        PlayClick();
        GoToEndOfRowText();
      }
      break;
    case 94: {  // Ctrl+F1
      int s = 0, e = 0;
      FieldAt(ReviewColumn, s, e);
      ReadRange(ReviewRow, s, ReviewRow, e, true);
      break;
    }
    case 63: Search(); break;            // F5
    case 98: SearchAgain(); break;       // Ctrl+F5
    case 64: GoToRowAndColumn(); break;  // F6
    default: ErrorSignal(); break;
  }
}

// A position off the screen is brought back with a beep; the keys typed
// ahead went with a move the user did not mean.
void KeepInRange() {
  auto fix = [](int& value, bool out, int to) {
    if (!out) return;
    PlayBeep();
    DiscardKeys();
    value = to;
  };
  fix(ReviewColumn, ReviewColumn < 1, 1);
  fix(ReviewColumn, ReviewColumn > ScreenColumns + 1, ScreenColumns);
  fix(ReviewRow, ReviewRow < 1, 1);
  fix(ReviewRow, ReviewRow > ScreenRows, ScreenRows);
}

}  // namespace

void ScreenReview() {
  PlayBeep();
  ReviewRow = CursorRow();
  ReviewColumn = CursorColumn();
  const int savedRow = ReviewRow, savedColumn = ReviewColumn;
  for (;;) {
    MoveCursor(ReviewColumn, ReviewRow);
    BrailleReviewShow(ReviewRow, ReviewColumn);
    bool extended = false;
    const uint8_t code = ReadKey(extended);
    if (!extended && code == 27) break;
    if (extended)
      ExtendedKey(code);
    else
      CharacterKey(code);
    KeepInRange();
  }
  BrailleReviewEnd();
  PlayBeep();
  PlayBeep();
  MoveCursor(savedColumn, savedRow);
}
