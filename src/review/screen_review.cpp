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

namespace review {
TState State;
void Reset() { State = TState(); }
}  // namespace review

namespace {

review::TState& S = review::State;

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
  const int r = S.ReviewRow;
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

void GoToEndOfRowText() { S.ReviewColumn = EndOfRowText(S.ReviewRow); }

// Reads the word at the review column and moves the column past it.
void ReadWordAtReviewColumn() {
  const int r = S.ReviewRow;
  while (S.ReviewColumn <= ScreenColumns && ReviewChar(r, S.ReviewColumn) == ' ') ++S.ReviewColumn;
  // A character in the last column is read too: stopping before it would
  // leave it unheard, and a line reader waiting on it would never move on.
  if (S.ReviewColumn > ScreenColumns) return;
  std::string word;
  do {
    MoveCursor(S.ReviewColumn, r);
    word.push_back(static_cast<char>(ReviewChar(r, S.ReviewColumn)));
    ++S.ReviewColumn;
  } while (S.ReviewColumn <= ScreenColumns && IsReviewWordChar(ReviewChar(r, S.ReviewColumn)));
  if (word.size() == 1) {
    // A run of one sign (a line of dashes) is heard as three of them.
    const char sign = word[0];
    while (S.ReviewColumn <= ScreenColumns && ReviewChar(r, S.ReviewColumn) == static_cast<uint8_t>(sign)) {
      if (word.size() < 3) word.push_back(sign);
      ++S.ReviewColumn;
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
  const int savedRow = S.ReviewRow, savedColumn = S.ReviewColumn;
  S.ReviewColumn = firstColumn;
  for (int row = firstRow; row <= lastRow; ++row) {
    S.ReviewRow = row;
    const int endColumn = row == lastRow ? lastColumn : ScreenColumns;
    if (speech_core::State.SystemVoiceActive) {
      std::string text;
      for (int c = S.ReviewColumn; c <= endColumn; ++c) text.push_back(static_cast<char>(ReviewChar(row, c)));
      if (!text.empty()) SpeakText(text);
    } else {
      while (S.ReviewColumn <= endColumn && !KeyAvailable()) {
        ReadWordAtReviewColumn();
        while (S.ReviewColumn <= endColumn && ReviewChar(row, S.ReviewColumn) == ' ') ++S.ReviewColumn;
      }
    }
    // A key stops the reading where it got to.
    if (KeyAvailable()) break;
    S.ReviewColumn = 1;
    PlayClick();
  }
  SpeechBusy();
  if (lastColumn >= ScreenColumns) GoToEndOfRowText();
  if (restore) {
    S.ReviewRow = savedRow;
    S.ReviewColumn = savedColumn;
  }
}

void ReadWholeLine() { ReadRange(S.ReviewRow, 1, S.ReviewRow, ScreenColumns, true); }

// Reads the second code of an extended key so it is not taken for a key of
// its own.
uint8_t ReadKey(bool& extended) {
  uint8_t code = ReadKeyCode();
  StopSpeech();
  extended = code == KeyExtended;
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
  const int r = S.ReviewRow, k = S.ReviewColumn;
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
  int c = S.ReviewColumn - 1;
  while (c >= 1 && ReviewChar(S.ReviewRow, c) == ' ') --c;
  if (c < 1) {
    PlayBeep();
    S.ReviewColumn = 1;
    return;
  }
  while (c >= 1 && ReviewChar(S.ReviewRow, c) != ' ') --c;
  if (c > 0)
    PlayClick();
  else
    PlayBeep();
  S.ReviewColumn = c + 1;
}

void NextWord() {
  int c = S.ReviewColumn;
  while (c <= ScreenColumns && ReviewChar(S.ReviewRow, c) != ' ') ++c;
  while (c <= ScreenColumns && ReviewChar(S.ReviewRow, c) == ' ') ++c;
  if (c <= ScreenColumns) {
    PlayClick();
    S.ReviewColumn = c;
  } else {
    PlayBeep();
    GoToEndOfRowText();
  }
}

void NextField() {
  int s = 0, e = 0;
  FieldAt(S.ReviewColumn, s, e);
  S.ReviewColumn = e + 2;
  if (S.ReviewColumn <= ScreenColumns)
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
      S.ReviewRow = row;
      S.ReviewColumn = column;
      ReadWholeLine();
      return;
    }
  }
  // Nothing to go to: the position stays, as after a search that found nothing.
  PlayBeep();
  PlayBeep();
}

void SpeakPosition() { SpeakText(std::to_string(S.ReviewRow) + " " + std::to_string(S.ReviewColumn % 1000)); }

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
  if (!S.ReviewSearchText.empty()) {
    for (int row = fromRow; row <= ScreenRows; ++row) {
      std::string line;
      for (int column = 1; column <= ScreenColumns; ++column) line.push_back(static_cast<char>(ReviewChar(row, column)));
      // On the cursor's own row a match must begin after the cursor.
      if (row == fromRow) line.replace(0, std::min(cursorColumn, ScreenColumns), std::min(cursorColumn, ScreenColumns), '\0');
      const size_t at = line.find(S.ReviewSearchText);
      if (at != std::string::npos) {
        S.ReviewRow = row;
        S.ReviewColumn = static_cast<int>(at) + 1;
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
  S.ReviewSearchText.clear();
  for (;;) {
    bool extended = false;
    const uint8_t code = ReadKey(extended);
    if (extended) {
      // A special key is no character to look for.
      PlayBeep();
      continue;
    }
    if (code == KeyEsc) return;
    if (code == KeyEnter) break;
    if (code == KeyBackspace) {
      if (!S.ReviewSearchText.empty()) {
        PlayWord("_DEL");
        SpeakChar(static_cast<uint8_t>(S.ReviewSearchText.back()));
        S.ReviewSearchText.pop_back();
      }
      continue;
    }
    if (S.ReviewSearchText.size() < SearchTextLimit) S.ReviewSearchText.push_back(static_cast<char>(code));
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
  S.ReviewRow = digits[0] * 10 + digits[1];
  S.ReviewColumn = digits[2] * 10 + digits[3];
}

void CharacterKey(uint8_t code) {
  switch (code) {
    case KeyEnter:
      ++S.ReviewRow;
      S.ReviewColumn = 1;
      PlayClick();
      break;
    case KeySpace: ReadWholeLine(); break;
    case KeyBackspace:
      if (S.ReviewColumn < 2)
        PlayBeep();
      else
        SpeakChar(ReviewChar(S.ReviewRow, S.ReviewColumn - 1));
      --S.ReviewColumn;
      break;
    case KeyTab: NextField(); break;
    case KeyCtrlK: case KeyCtrlL: SpeakPosition(); break;
    case KeyCtrlC: CopyScreen(); break;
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
    case KeyLeft:
      CharacterKey(KeyBackspace);
      break;
    case KeyRight:
      if (S.ReviewColumn > ScreenColumns + 1)
        PlayBeep();
      else
        SpeakChar(ReviewChar(S.ReviewRow, S.ReviewColumn));
      ++S.ReviewColumn;
      break;
    case KeyUp:
      --S.ReviewRow;
      S.ReviewColumn = 1;
      if (S.ReviewRow < 1) {
        PlayBeep();
        S.ReviewRow = 1;
      } else {
        ReadWholeLine();
      }
      break;
    case KeyDown:
      ++S.ReviewRow;
      S.ReviewColumn = 1;
      PlayClick();
      if (S.ReviewRow > ScreenRows) {
        PlayBeep();
        S.ReviewRow = ScreenRows;
      } else {
        ReadWholeLine();
      }
      break;
    case KeyHome: S.ReviewColumn = 1; break;
    case KeyEnd: GoToEndOfRowText(); break;
    case KeyPgUp:
      S.ReviewRow = 1;
      S.ReviewColumn = 1;
      ReadWholeLine();
      break;
    case KeyPgDn:
      S.ReviewRow = ScreenRows;
      S.ReviewColumn = 1;
      ReadWholeLine();
      break;
    case KeyCtrlPgUp: GoToLetter(true); break;
    case KeyCtrlPgDn: GoToLetter(false); break;
    case KeyCtrlLeft: PreviousWord(); break;
    case KeyCtrlRight: NextWord(); break;
    case KeyF1:
      if (!(speech_core::State.SystemVoiceActive && KeyAvailable())) ReadWordAtReviewColumn();
      if (S.ReviewColumn > ScreenColumns - 1) {
        PlayClick();
        GoToEndOfRowText();
      }
      break;
    case KeyCtrlF1: {
      int s = 0, e = 0;
      FieldAt(S.ReviewColumn, s, e);
      ReadRange(S.ReviewRow, s, S.ReviewRow, e, true);
      break;
    }
    case KeyF5: Search(); break;
    case KeyCtrlF5: SearchAgain(); break;
    case KeyF6: GoToRowAndColumn(); break;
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
  fix(S.ReviewColumn, S.ReviewColumn < 1, 1);
  fix(S.ReviewColumn, S.ReviewColumn > ScreenColumns + 1, ScreenColumns);
  fix(S.ReviewRow, S.ReviewRow < 1, 1);
  fix(S.ReviewRow, S.ReviewRow > ScreenRows, ScreenRows);
}

}  // namespace

void ScreenReview() {
  PlayBeep();
  S.ReviewRow = CursorRow();
  S.ReviewColumn = CursorColumn();
  const int savedRow = S.ReviewRow, savedColumn = S.ReviewColumn;
  for (;;) {
    MoveCursor(S.ReviewColumn, S.ReviewRow);
    BrailleReviewShow(S.ReviewRow, S.ReviewColumn);
    bool extended = false;
    const uint8_t code = ReadKey(extended);
    if (!extended && code == KeyEsc) break;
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
