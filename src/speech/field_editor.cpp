// The line reader: one editable field at the cursor for every typed answer.
#include "speech/field_editor.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "platform/platform.h"

#include <algorithm>

namespace {

struct TField {
  std::string text;  // padded with blanks to maxLength while editing
  int column = 1, row = 1;
  int maxLength = 0;
  int width = 0;
  int cursor = 1;        // 1 .. maxLength + 1
  int firstVisible = 1;
};

std::string TrimRight(std::string s) {
  size_t e = s.find_last_not_of(' ');
  s.erase(e == std::string::npos ? 0 : e + 1);
  return s;
}

void DrawField(TField& f) {
  if (f.cursor < f.firstVisible) f.firstVisible = f.cursor;
  if (f.firstVisible + f.width < f.cursor) f.firstVisible = f.cursor - f.width;
  MoveCursor(f.column, f.row);
  std::string visible = f.text.substr(f.firstVisible - 1, f.width);
  ConsoleWrite(visible);
  if (visible.size() < static_cast<size_t>(ScreenColumns)) ClearToLineEnd();
  MoveCursor(f.column + f.cursor - f.firstVisible, f.row);
}

void InsertAtCursor(TField& f, uint8_t ch) {
  if (f.cursor > f.maxLength) return;
  f.text.insert(f.text.begin() + (f.cursor - 1), static_cast<char>(ch));
  f.text.resize(f.maxLength);
  ++f.cursor;
}

void DeleteAtCursor(TField& f) {
  if (f.cursor > f.maxLength) return;
  f.text.erase(f.cursor - 1, 1);
  f.text.push_back(' ');
}

int LastNonBlank(const TField& f) {
  size_t e = f.text.find_last_not_of(' ');
  return e == std::string::npos ? 0 : static_cast<int>(e) + 1;
}

// Extended codes the speaking editor answers itself (speaking, clipboard,
// word moves); they never end the edit.
bool HandledInPlace(uint8_t code) {
  switch (code) {
    case 59: case 62: case 66: case 70: case 94: case 97: case 101:
    case 115: case 116: case 254: case 255:
      return true;
    default:
      return code >= 120 && code <= 129;
  }
}

// Edits the field until a key ends it; returns that key's code.
int FieldEdit(TField& f) {
  f.maxLength = std::min(f.maxLength, 2048);
  f.width = std::min(f.width, f.maxLength);
  if (f.row == ScreenRows && f.column + f.width > ScreenColumns) --f.width;
  f.width = std::max(f.width, 0);
  f.text.resize(f.maxLength, ' ');
  f.cursor = 1;
  f.firstVisible = 1;
  int last = 13;
  for (;;) {
    DrawField(f);
    uint8_t code = ReadKeyCode();
    bool ended = false;
    if (code == 0) {
      uint8_t ext = ReadKeyCode();
      if (ext == 16 || ext == 17 || ext == 18) {
        // Alt+Q/W/E lead in a character typed as itself.
        code = ReadKeyCode();
        if (code == 0) {
          last = ext;
          break;
        }
      } else {
        const bool alt = plat::KeyDown(plat::VkMenu);
        switch (ext) {
          case 71: f.cursor = 1; break;
          case 75: if (f.cursor > 1) --f.cursor; break;
          case 77: if (f.cursor <= f.maxLength) ++f.cursor; break;
          case 79: f.cursor = LastNonBlank(f) + 1; break;
          case 83: DeleteAtCursor(f); break;
          default:
            if (ext == 59 && alt) {
              last = 104;
              ended = true;
            } else if (ext == 102 && !alt) {
              last = 102;
              ended = true;
            } else if (!HandledInPlace(ext) && ext != 102) {
              last = ext;
              ended = true;
            }
            break;
        }
        if (ended) break;
        continue;
      }
    }
    switch (code) {
      case 8:
        if (f.cursor > 1) {
          --f.cursor;
          DeleteAtCursor(f);
        }
        break;
      case 9: case 10: case 13: case 27:
        last = code;
        ended = true;
        break;
      default:
        // 127 deletes a word and 222 speaks the field in the speaking
        // editor; 223 does nothing there either.
        if (code >= 32 && code != 127 && code != 222 && code != 223) InsertAtCursor(f, code);
        break;
    }
    if (ended) break;
  }
  MoveCursor(f.column, f.row);
  ConsoleWrite(f.text.substr(0, f.width));
  MoveCursor(f.column, f.row);
  f.text = TrimRight(f.text);
  return last;
}

}  // namespace

std::string ReadLine() {
  TField f;
  // A pending wrap leaves the cursor at column 81: the field then starts in
  // the last column rather than outside the screen.
  f.column = std::min(CursorColumn(), ScreenColumns);
  f.row = CursorRow();
  f.maxLength = 255;
  f.width = std::max(0, ScreenColumns - 1 - f.column);
  int last = FieldEdit(f);
  if (last == 27) {
    // Only what the field showed is blanked: a longer text would otherwise
    // wipe the rows below it.
    ConsoleWrite(std::string(std::min<size_t>(f.text.size(), f.width), ' '));
    MoveCursor(f.column, f.row);
    f.text.clear();
  }
  ConsoleWriteLn("");
  return f.text;
}
