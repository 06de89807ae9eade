// SPDX-License-Identifier: GPL-3.0-or-later
// The speaking field editor. A blind user cannot see the field, so every
// key answers by sound: typed characters are echoed, moves speak the
// character reached, deletions say a cue and what went, errors beep.
#include "editor/field_editor.h"

#include "console/braille_display.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "platform/platform.h"
#include "review/screen_review.h"
#include "speech/numbers.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "wave/wave.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace field_editor {
TState State;
// Assigning a fresh value rather than recreating the object keeps the reference S below valid.
void Reset() { State = TState(); }
}  // namespace field_editor

namespace {

field_editor::TState& S = field_editor::State;

constexpr int MaxFieldLength = 2048;

// Positions in text are 1-based. While Run is active text holds exactly maxLength characters, and
// the substr and erase calls below rely on that; whatever changes the text must pad or cut it back
// to that length.
struct TField {
  std::string text;  // padded with blanks to maxLength while editing
  int column = 1, row = 1;
  int maxLength = 0;
  int width = 0;
  bool editable = true;
  // The value maxLength + 1 means just past the last cell: nothing can be typed or deleted there.
  int cursor = 1;  // 1 .. maxLength + 1
  int firstVisible = 1;
  // selStart is the anchor and selEnd follows the cursor, so a selection made leftwards has selEnd
  // below selStart; SelectionBounds puts them in order.
  int selStart = 0, selEnd = 0;  // 0: none; covers start .. end - 1
  std::string saved;
  bool firstKey = true;
  bool done = false;
  int lastCode = 0;
};

// ------------------------------------------------------------------ helpers

uint8_t At(const TField& f, int pos) {
  // A position outside the text reads as a blank, so the cursor may stand just past the end and
  // still be looked up.
  return pos >= 1 && pos <= static_cast<int>(f.text.size()) ? static_cast<uint8_t>(f.text[pos - 1]) : ' ';
}

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Letters as the word moves see them: accented letters are the upper half.
bool IsWordLetter(uint8_t c) { return IsAsciiLetter(c) || c >= 128; }

// W and Y are left out, unlike in the translator's Consonants set, and accented letters fail the
// test too. So "TV" counts as an abbreviation and "TWA" does not.
bool IsSpelledConsonant(uint8_t c) {
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  return c >= 'B' && c <= 'Z' && std::string("BCDFGHJKLMNPQRSTVXZ").find(static_cast<char>(c)) != std::string::npos;
}

std::string TrimRight(std::string s) {
  size_t e = s.find_last_not_of(' ');
  // With nothing but blanks the search finds no position, and erasing from 0 gives an empty
  // string.
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

// Gives the 1-based position of the last non-blank, or 0 for a blank string. Adding 1 therefore
// always gives a valid cursor place: just past the text, or the first cell.
int LastNonBlank(const std::string& s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? 0 : static_cast<int>(e) + 1;
}

void WaitWhileSpeechBusy() {
  while (SpeechBusy()) plat::WaitMessage();
}

void Blank(TField& f) { f.text.assign(f.maxLength, ' '); }

// A selection with something in it.
bool HasSelection(const TField& f) { return f.selStart > 0 && f.selEnd > 0 && f.selStart != f.selEnd; }
void ClearSelection(TField& f) { f.selStart = f.selEnd = 0; }
void SelectionBounds(const TField& f, int& from, int& to) {
  from = std::min(f.selStart, f.selEnd);
  to = std::max(f.selStart, f.selEnd);
}

// Control codes can reach the text by pasting; on the screen they would act
// (bell, backspace) instead of showing, so they are shown as blanks.
std::string Printable(std::string s) {
  // Each control code becomes exactly one blank, so screen cells still match text positions. The
  // cast matters: with a signed char, accented letters would be negative and be blanked as well.
  for (char& c : s)
    if (static_cast<uint8_t>(c) < 32) c = ' ';
  return s;
}

// ------------------------------------------------------------------ drawing

void Scroll(TField& f) {
  // The cursor may stand one cell to the right of the visible part. With width 10 and firstVisible
  // 1, cursor 11 does not scroll, while cursor 12 moves firstVisible to 2.
  if (f.cursor < f.firstVisible) f.firstVisible = f.cursor;
  if (f.firstVisible + f.width < f.cursor) f.firstVisible = f.cursor - f.width;
}

void Draw(TField& f) {
  BrailleFieldShow(f.text, f.cursor);
  // Scrolling must come before the visible part is cut out, since it sets firstVisible.
  Scroll(f);
  MoveCursor(f.column, f.row);
  const std::string visible = Printable(f.text.substr(f.firstVisible - 1, f.width));
  const int shownEnd = f.firstVisible + static_cast<int>(visible.size());  // exclusive
  int from = 0, to = 0;
  if (HasSelection(f)) SelectionBounds(f, from, to);
  // Clips the selection to what is visible. With selection 3 to 8, firstVisible 5 and width 10, lo
  // is 5 and hi is 8: nothing is written before the highlight, three characters are highlighted,
  // and the rest follows from offset 3.
  const int lo = std::max(from, f.firstVisible), hi = std::min(to, shownEnd);
  if (from > 0 && lo < hi) {
    ConsoleWrite(visible.substr(0, lo - f.firstVisible));
    // The attribute is put back after the highlight so that the rest of the field keeps its own
    // colours.
    const uint8_t attribute = screen::State.CurrentAttribute;
    SetBackgroundColor(8);
    ConsoleWrite(visible.substr(lo - f.firstVisible, hi - lo));
    screen::State.CurrentAttribute = attribute;
    ConsoleWrite(visible.substr(hi - f.firstVisible));
  } else {
    ConsoleWrite(visible);
  }
  if (visible.size() < static_cast<size_t>(ScreenColumns)) ClearToLineEnd();
  // Writing moved the screen cursor, so it is set back to the cell that stands for the editing
  // position.
  MoveCursor(f.column + f.cursor - f.firstVisible, f.row);
}

// ------------------------------------------------------------------ editing

void InsertAtCursor(TField& f, uint8_t ch) {
  if (!f.editable) return;
  if (f.cursor > f.maxLength) {
    PlayBeep();
    return;
  }
  // Inserting pushes the rest to the right and the resize drops the last cell. In a field of 5,
  // typing x at position 2 of "abc" gives "axbc"; if the last cell held a character, that
  // character is lost.
  f.text.insert(f.text.begin() + (f.cursor - 1), static_cast<char>(ch));
  f.text.resize(f.maxLength);
  // Shown at once so the screen is right before the echo starts; a cursor
  // past the visible part waits for the next pass to scroll.
  if (f.cursor - f.firstVisible < f.width) {
    MoveCursor(f.column + f.cursor - f.firstVisible, f.row);
    ConsoleWrite(Printable(std::string(1, static_cast<char>(ch))));
  }
  if (S.EchoTyping) SpeakChar(ch);
  ++f.cursor;
}

void DeleteAtCursor(TField& f, bool cue) {
  if (!f.editable || f.cursor > f.maxLength) return;
  // The character is taken before the erase so that it can be spoken afterwards. The blank added
  // at the end keeps the length, and the cursor stays where it is, now on the next character.
  const uint8_t removed = At(f, f.cursor);
  f.text.erase(f.cursor - 1, 1);
  f.text.push_back(' ');
  Draw(f);
  if (cue) PlayWord("_DEL");
  SpeakChar(removed);
}

void DeleteSelection(TField& f) {
  int from = 0, to = 0;
  SelectionBounds(f, from, to);
  f.cursor = from;
  // Nothing goes from a read-only field, so nothing is announced either.
  if (f.editable) {
    PlayWord("_DEL");
    // The cursor stays at the start of the selection while the text closes up, so deleting there
    // once per selected character removes the whole range. Each character is spoken, but the cue
    // is heard only once.
    for (int i = from; i < to; ++i) DeleteAtCursor(f, false);
  }
  f.selEnd = f.selStart;
}

// First key of the edit on a field that holds something from the cursor on:
// two clicks warn that typing replaces the content.
void FirstKeyRule(TField& f, uint8_t code) {
  if (!f.firstKey) return;
  if (LastNonBlank(f.text) < f.cursor) return;
  PlayClick();
  PlayClick();
  // Only a printable character empties the field; other codes that get here just click.
  // CharacterKey calls this before inserting, so typing J over "Ana" leaves "J".
  if (code >= KeySpace && f.editable) Blank(f);
}

// ------------------------------------------------------------------ words

void NextWord(TField& f) {
  // A word is a run of digits, or one non-blank character with the letters after it. In "casa 12,
  // fim" the stops from 1 are 6, 8 (the comma) and 10. With nothing further on, the cursor goes
  // just past the text and a beep replaces the click.
  const int n = f.maxLength;
  int p = f.cursor;
  if (p <= n && IsDigit(At(f, p))) {
    while (p <= n && IsDigit(At(f, p))) ++p;
  } else if (p <= n && At(f, p) != ' ') {
    ++p;
    while (p <= n && IsWordLetter(At(f, p))) ++p;
  }
  while (p <= n && At(f, p) == ' ') ++p;
  if (p > n) {
    f.cursor = LastNonBlank(f.text) + 1;
    PlayBeep();
  } else {
    f.cursor = p;
    PlayClick();
  }
}

void PreviousWord(TField& f) {
  // Starts before the cursor, so a cursor already at the start of a word goes to the one before.
  // In "casa 12, fim" the stops from 10 are 8, 6 and 1.
  int p = f.cursor - 1;
  while (p >= 1 && At(f, p) == ' ') --p;
  if (p < 1) {
    f.cursor = 1;
    PlayBeep();
    return;
  }
  if (IsDigit(At(f, p))) {
    while (p >= 1 && IsDigit(At(f, p))) --p;
  } else {
    // One character of whatever kind is taken first, so a punctuation mark counts as a stop of its
    // own.
    --p;
    while (p >= 1 && IsWordLetter(At(f, p))) --p;
  }
  f.cursor = p + 1;
  PlayClick();
}

void DeleteWord(TField& f) {
  // From inside a word or just after it, the deletion starts at the word's beginning. In "casa
  // fim" with the cursor at 3, a becomes 1 and b becomes 6, so five characters go, the blank
  // included, and "fim" remains.
  if (f.cursor > 1 && At(f, f.cursor - 1) != ' ') PreviousWord(f);
  const int a = f.cursor;
  NextWord(f);
  const int b = f.cursor;
  PreviousWord(f);
  // The moves are heard; the deletion is from where the word began, even
  // when the way back stopped at an earlier word.
  f.cursor = a;
  // When the cursor stands in the blanks after the text, b is less than a and nothing is deleted.
  // Only the first deletion plays the cue.
  for (int i = 0; i < b - a; ++i) DeleteAtCursor(f, i == 0);
}

// Reads from the cursor on, not from the start of the word, and leaves the cursor after what was
// read, so pressing the key again reads the next piece.
void SpeakWordAtCursor(TField& f) {
  const int n = f.maxLength;
  int p = f.cursor;
  while (p <= n && At(f, p) == ' ') ++p;
  if (p > n) {
    PlayBeep();
    return;
  }
  const uint8_t c = At(f, p);
  std::string run;
  // A minus sign is joined to the digits after it and spoken as one text: "12-5" is read as "12"
  // and then "-5".
  if (IsDigit(c) || c == '-') {
    run.push_back(static_cast<char>(c));
    ++p;
    while (p <= n && IsDigit(At(f, p))) run.push_back(static_cast<char>(At(f, p++)));
    SpeakText(run);
  } else if (IsWordLetter(c)) {
    while (p <= n && IsWordLetter(At(f, p))) run.push_back(static_cast<char>(At(f, p++)));
    // A run of consonants only is an abbreviation: spelled, not read.
    bool consonantsOnly = std::all_of(run.begin(), run.end(),
                                      [](char ch) { return IsSpelledConsonant(static_cast<uint8_t>(ch)); });
    if (consonantsOnly)
      SpeakLetters(run);
    else
      SpeakText(run);
  } else {
    SpeakLetters(std::string(1, static_cast<char>(c)));
    ++p;
  }
  f.cursor = p;
}

// The word around the cursor without the decoration links and names are
// often written with on the screen.
void OpenWordAtCursor(const TField& f) {
  // The cursor is brought back inside the text first. On the blank right after a word that word is
  // taken; between blanks the word is empty and the search below ends in a beep.
  const int p = std::min(f.cursor, f.maxLength);
  int from = p, to = p;
  while (from > 1 && At(f, from - 1) != ' ') --from;
  while (to <= f.maxLength && At(f, to) != ' ') ++to;
  std::string word = from >= 1 ? f.text.substr(from - 1, to - from) : std::string();
  static const std::string Strip = "\"(*-.<=>[_{";
  size_t first = word.find_first_not_of(Strip);
  if (first == std::string::npos) {
    PlayBeep();
    return;
  }
  // Only the two ends are stripped, so inner dots survive: "<ajuda.exe>" opens as "ajuda.exe".
  size_t last = word.find_last_not_of(Strip);
  OpenLink(word.substr(first, last - first + 1));
}

void ChangeSpeed() {
  PlayWord("_VELOC");
  uint8_t code = 0;
  // Reads until no key is waiting and keeps the last code, so a key that sends two codes leaves
  // nothing behind for the field.
  do {
    code = ReadKeyAndSpeak();
  } while (KeyAvailable());
  if (code == KeyEsc || code == KeyEnter) return;
  // Copied before speech is shut down, so the restart does not depend on what SpeechEnd leaves in
  // that state.
  const std::string wordsDir = speech_core::State.WordsDir;
  SpeechEnd();
  // The digit key becomes its number: '3' passes 3.
  SpeechStart(static_cast<int>(code) - '0', wordsDir);
}

// ---------------------------------------------------------------- clipboard

void Copy(const TField& f) {
  if (HasSelection(f)) {
    int from = 0, to = 0;
    SelectionBounds(f, from, to);
    CopyToClipboard(f.text.substr(from - 1, to - from));
  } else {
    // Without a selection the whole field is copied as a line. Paste cuts at the first line end,
    // so the added line break does not come back into a field.
    CopyToClipboard(TrimRight(f.text) + "\r\n");
  }
}

void Paste(TField& f) {
  std::vector<char> buffer(f.maxLength + 1, 0);
  PasteFromClipboard(buffer.data(), static_cast<int>(buffer.size()));
  std::string pasted(buffer.data());
  size_t lineEnd = pasted.find_first_of("\r\n");
  if (lineEnd != std::string::npos) pasted.erase(lineEnd);
  // Pasting as the first key replaces the old content, with the same two clicks as typing.
  if (f.firstKey) {
    PlayClick();
    PlayClick();
    Blank(f);
  }
  int from = f.cursor, to = f.cursor;
  if (HasSelection(f)) {
    SelectionBounds(f, from, to);
    f.cursor = from;
  }
  // Replaces the selection, or inserts at the cursor when from and to are equal. With "abcdef" and
  // selection 2 to 4, pasting "X" gives "aXdef". The resize then pads the result or cuts what does
  // not fit.
  std::string fresh = f.text.substr(0, from - 1) + pasted + f.text.substr(to - 1);
  fresh.resize(f.maxLength, ' ');
  f.text = fresh;
  // After Ctrl+V the pasted part stays selected with the cursor at its start. The end is capped at
  // the place just past the last cell.
  f.selStart = from;
  f.selEnd = std::min(from + static_cast<int>(pasted.size()), f.maxLength + 1);
}

// --------------------------------------------------------------------- keys

// The cursor goes to the cell the reader touched, at most just past the
// text, and the character reached is said as with an arrow.
void RouteCursor(TField& f) {
  const int place = BrailleTakeRoute();
  if (place < 1) return;
  f.cursor = std::min(place, LastNonBlank(f.text) + 1);
  SpeakChar(At(f, f.cursor));
}

void ExtendedKey(TField& f, uint8_t code, bool shift) {
  const bool clipboardKey = code == KeyShiftInsert || code == KeyCtrlInsert;
  // Selection is settled before the key acts: the first shifted key fixes the anchor at the old
  // cursor, and Run sets selEnd after the move. Shift+Right twice from 3 gives 3 to 5, covering
  // two characters. The clipboard keys are exempt because Ctrl+Insert comes without Shift and
  // would otherwise lose the selection it is to copy.
  if (!shift) {
    if (!clipboardKey) ClearSelection(f);
  } else if (f.selStart == 0) {
    f.selStart = f.cursor;
  }
  const bool alt = plat::KeyDown(plat::VkMenu);
  switch (code) {
    case KeyF1:
      if (alt) {
        f.lastCode = KeyAltF1;
        f.done = true;
      } else {
        SpeakWordAtCursor(f);
      }
      break;
    case KeyF4:
      // Kept in the shared state, so the choice carries over to later fields.
      S.EchoTyping = !S.EchoTyping;
      PlayWord(S.EchoTyping ? "_FALACI" : "_FALDLG");
      break;
    case KeyF8: SpeakCurrentTime(); break;
    case KeyF12: OpenWordAtCursor(f); break;
    case KeyHome: f.cursor = 1; break;
    case KeyLeft:
      if (f.cursor > 1) {
        --f.cursor;
        SpeakChar(At(f, f.cursor));
      } else {
        PlayBeep();
      }
      break;
    case KeyRight:
      if (f.cursor > f.maxLength) {
        PlayBeep();
      } else {
        // Right speaks the character being passed over, whereas Left speaks the one it lands on.
        // In "abc" from 1, Right says "a" and stops at 2, and Left then says "a" again. With Alt a
        // letter plays a recorded word chosen by its code, such as "_FON97" for a.
        const uint8_t c = At(f, f.cursor);
        if (alt && IsAsciiLetter(c))
          PlayWord("_FON" + std::to_string(c));
        else
          SpeakChar(c);
        ++f.cursor;
      }
      break;
    case KeyEnd: f.cursor = LastNonBlank(f.text) + 1; break;
    case KeyDelete:
      if (HasSelection(f))
        DeleteSelection(f);
      else
        DeleteAtCursor(f, true);
      break;
    case KeyCtrlF1: SpeakText(TrimRight(f.text)); break;
    case KeyCtrlF4: ChangeSpeed(); break;
    case KeyCtrlF8: SpeakCurrentDate(); break;
    case KeyCtrlF9:
      if (alt) {
        if (S.ScreenReviewProc) S.ScreenReviewProc();
      } else {
        f.lastCode = KeyCtrlF9;
        f.done = true;
      }
      break;
    case BrailleRouteCode: RouteCursor(f); break;  // a routing key of the Braille display
    case KeyCtrlLeft: PreviousWord(f); break;
    case KeyCtrlRight: NextWord(f); break;
    case KeyShiftInsert: Paste(f); break;
    case KeyCtrlInsert: Copy(f); break;
    default:
      // Alt with a digit is ignored. Other extended keys not handled above end the edit, and their
      // code goes to the caller.
      if (code >= KeyAlt1 && code <= KeyAlt0) break;
      f.lastCode = code;
      f.done = true;
      break;
  }
}

void CharacterKey(TField& f, uint8_t code) {
  // Copy and paste need the selection, and the other two codes do not touch the text. Any other
  // character key drops the marking but not the marked text.
  if (code != KeyCtrlC && code != KeyCtrlV && code != KeyReadAll && code != KeyIgnored) ClearSelection(f);
  switch (code) {
    case KeyCtrlC: Copy(f); break;
    case KeyCtrlV: Paste(f); break;
    case KeyCtrlD:
      if (f.editable) {
        // Blanks everything from the cursor on: with maxLength 10 and cursor 4, three characters
        // stay and seven blanks follow. Just past the end the count is 0 and nothing changes.
        f.text.replace(f.cursor - 1, std::string::npos, f.maxLength - f.cursor + 1, ' ');
        PlayWord("_APFCPO");
      }
      break;
    case KeyBackspace:
      if (f.cursor == 1) {
        PlayBeep();
      } else {
        --f.cursor;
        DeleteAtCursor(f, true);
      }
      break;
    case KeyTab: case KeyCtrlEnter: case KeyEnter: case KeyEsc:
      // Esc does not bring back the old text; the caller tells the keys apart by the returned
      // code.
      f.lastCode = code;
      f.done = true;
      break;
    case KeyCtrlK: SpeakText(std::to_string(f.cursor)); break;
    case KeyCtrlS:
      if (f.editable) {
        // Drops what stands before the cursor: "abcdef" with the cursor at 4 becomes "def".
        f.text = f.text.substr(f.cursor - 1);
        f.text.resize(f.maxLength, ' ');
        f.cursor = 1;
        PlayWord("_APICPO");
      }
      break;
    case KeyCtrlU:
      if (f.editable) {
        f.text = f.saved;
        f.cursor = 1;
        PlayBeep();
        PlayBeep();
        PlayBeep();
      }
      break;
    case KeyCtrlY:
      if (f.editable) {
        Blank(f);
        PlayWord("_CPOAPA");
        f.cursor = 1;
      }
      break;
    case KeyCtrlBackslash: PlayDialTones(f.text); break;
    case KeyCtrlBackspace: DeleteWord(f); break;
    case KeyReadAll:
      WaitWhileSpeechBusy();
      SpeakText(TrimRight(f.text));
      break;
    case KeyIgnored: break;
    default:
      FirstKeyRule(f, code);
      if (code >= KeySpace) InsertAtCursor(f, code);
      break;
  }
}

void Enter(TField& f, std::string text, int column, int row, int maxLength, int width, bool editable) {
  f.maxLength = std::clamp(maxLength, 0, MaxFieldLength);
  f.column = std::clamp(column, 1, ScreenColumns);
  f.row = std::clamp(row, 1, ScreenRows);
  // The field is one row: it cannot run past the right edge.
  f.width = std::clamp(width, 0, std::min(f.maxLength, ScreenColumns - f.column + 1));
  // Keeps the field out of the bottom right cell of the screen. With 80 columns, a field at column
  // 71 of the last row gets 9 cells instead of 10.
  if (f.row == ScreenRows && f.column + f.width > ScreenColumns && f.width > 0) --f.width;
  f.editable = editable;
  if (static_cast<int>(text.size()) > f.maxLength) text.resize(f.maxLength);
  text.resize(f.maxLength, ' ');
  f.text = text;
  // Saved after cutting and padding, so Ctrl+U can put it back without breaking the length rule.
  f.saved = f.text;
  f.cursor = 1;
  f.firstVisible = 1;
  ClearSelection(f);
  f.firstKey = true;
  f.done = false;
  f.lastCode = 0;
}

int Run(TField& f) {
  while (!f.done) {
    Draw(f);
    uint8_t code = ReadKeyCode();
    // Any key cuts short what is still being said, before its own answer starts.
    StopSpeech();
    const bool shift = plat::KeyDown(plat::VkShift);
    bool extended = false;
    if (code == KeyExtended) {
      const uint8_t second = ReadKeyCode();
      if (second >= KeyAltQ && second <= KeyAltE) {
        // Alt+Q/W/E lead in a key typed as itself.
        code = ReadKeyCode();
        // A second extended key after the lead-in ends the edit with the Alt key's code. An
        // ordinary key is handled as a character, with extended left false.
        if (code == KeyExtended) {
          f.lastCode = second;
          break;
        }
      } else {
        code = second;
        extended = true;
      }
    }
    if (extended) {
      ExtendedKey(f, code, shift);
      // Done only for extended keys, so typing capitals with Shift does not start a selection.
      if (shift) f.selEnd = f.cursor;
    } else {
      CharacterKey(f, code);
    }
    // Any key counts, even a move: after an arrow, typing inserts instead of replacing the
    // content.
    f.firstKey = false;
  }
  // The start of the field is drawn again without highlight or scrolling. The text is trimmed only
  // afterwards, because its padding is what overwrites old characters in the cells.
  MoveCursor(f.column, f.row);
  ConsoleWrite(Printable(f.text.substr(0, f.width)));
  MoveCursor(f.column, f.row);
  f.text = TrimRight(f.text);
  BrailleFieldEnd();
  return f.lastCode;
}

// With 80 columns, column 1 gives 78 and column 80 gives -1, which Enter raises to 0.
int EdgeWidth(int column) { return ScreenColumns - 1 - column; }

}  // namespace

// The edited text, without trailing blanks, replaces the caller's whichever key ended the edit,
// Esc included.
int FieldEdit(std::string& text, int column, int row, int maxLength, int width, bool editable) {
  TField f;
  Enter(f, text, column, row, maxLength, width, editable);
  const int code = Run(f);
  text = f.text;
  return code;
}

void ReadLine(std::string& text) {
  // A pending wrap leaves the cursor at column 81: the field then starts in
  // the last column rather than outside the screen.
  const int column = std::min(CursorColumn(), ScreenColumns);
  TField f;
  // Editing starts from an empty line; what the caller's string held is not offered.
  Enter(f, "", column, CursorRow(), 255, EdgeWidth(column), true);
  const int code = Run(f);
  text = f.text;
  if (code == KeyEsc) {
    // Only what the field showed is blanked: a longer text would otherwise
    // wipe the rows below it.
    ConsoleWrite(std::string(std::min<size_t>(text.size(), f.width), ' '));
    text.clear();
  }
  ConsoleWriteLn("");
}

std::string ReadLine() {
  std::string text;
  ReadLine(text);
  return text;
}

void OpenLink(const std::string& link) {
  const std::string word = link.substr(0, 255);
  if (word.empty()) return;
  const std::string directory = plat::CurrentDirectory();
  std::string program, parameter;
  // These prefix tests are case sensitive; other words go by their extension.
  if (word.rfind("http://", 0) == 0 || word.rfind("https://", 0) == 0 || word.rfind("www.", 0) == 0) {
    program = ReadSetting("KORAVI", "PROG.HTM");
    parameter = word;
  } else {
    const size_t dot = word.find('.');
    // The extension is up to three characters after the first dot, or the first three of the word
    // when it has none. "leia.txt" gives "TXT" and looks up the setting PROG.TXT.
    const std::string extension = UpperCaseText(dot == std::string::npos ? word.substr(0, 3) : word.substr(dot + 1, 3));
    if (extension == "EXE" || extension == "COM") {
      // A leading backslash or a drive letter with a colon means a full path; any other program
      // name is looked for in the current directory.
      const bool absolute = word[0] == '\\' || (word.size() >= 2 && IsAsciiLetter(static_cast<uint8_t>(word[0])) && word[1] == ':');
      if (absolute) {
        program = word;
      } else {
        const bool separated = !directory.empty() && (directory.back() == '\\' || directory.back() == '/');
        program = directory + (separated ? "" : "\\") + word;
      }
    } else {
      // No program for the extension: the word is opened as it stands.
      program = ReadSetting("KORAVI", "PROG." + extension);
      parameter = word;
    }
  }
  WaitWhileSpeechBusy();
  plat::ShellExecute(program, parameter, directory);
  WaitWhileSpeechBusy();
}

void PlayDialTones(const std::string& text) {
  // Tones are played with the fast rate off. The loop leaves by break, not return, so the setting
  // is always put back below.
  const bool fast = wave::State.FastRateOn;
  wave::State.FastRateOn = false;
  for (char ch : UpperCaseText(text)) {
    // A key stops the dialling as it stops any other sound.
    if (KeyAvailable()) break;
    std::string key;
    if ((ch >= '0' && ch <= '9') || ch == '#') {
      key = std::string(1, ch);
    } else if (ch == '*') {
      // An asterisk cannot stand in a Windows file name, so its tone file is named with X.
      key = "X";
    } else if (ch == ',') {
      // A comma is a wait of up to 20 short pauses, which a key cuts short.
      for (int i = 0; i < 20 && !KeyAvailable(); ++i) Pause(50);
      continue;
    } else {
      // Other characters are skipped, so "12-34" dials the same as "1234".
      continue;
    }
    PlayWaveFile(diphone::State.SynthLettersDir + "dtmf_" + key + ".wav");
    WaitWhileSpeechBusy();
    Pause(100);
  }
  wave::State.FastRateOn = fast;
}
