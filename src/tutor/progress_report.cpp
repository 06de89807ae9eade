// SPDX-License-Identifier: GPL-3.0-or-later
// The history for the terminal and for the teacher's page.
#include "tutor/progress_report.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "tutor/progress_history.h"

#include <algorithm>
#include <cstdio>

namespace {

// Widths are counted in bytes, so the columns line up only for text with one byte per character;
// ProgressTable therefore passes Windows-1252, not UTF-8. Text already as wide as the column comes
// back whole, never cut.
std::string Pad(const std::string& text, size_t width, bool right) {
  if (text.size() >= width) return text;
  const std::string blanks(width - text.size(), ' ');
  return right ? blanks + text : text + blanks;
}

// Rounds to the nearest second before splitting, so the seconds can't show as 60: 89600 ms gives
// 90100 / 1000 = 90, printed as 1:30. Minutes are not carried into hours, so an hour reads 60:00.
std::string Clock(int64_t ms) {
  const int64_t total = (ms + 500) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(total / 60),
                static_cast<long long>(total % 60));
  return text;
}

// The result is plain ASCII either way, so the Windows-1252 table and the UTF-8 page can both use
// it as it is.
std::string PhaseName(const TPhaseRun& run) {
  return run.phase == DrillPhaseNumber ? "treino" : std::to_string(run.phase);
}

// A whole percentage rounded to nearest by adding half the divisor first: 2 right of 3 is (200 +
// 1) / 3 = 67. A run with no items counts as 0 instead of dividing by zero.
int Accuracy(const TPhaseRun& run) { return run.items > 0 ? (run.firstTry * 100 + run.items / 2) / run.items : 0; }

// ------------------------------------------------------------ the keyboard

struct TKeyPlace {
  double x, y, w;          // in key widths, from the top left
  const char* base;        // the character typed (UTF-8), "" for a key that types none
  const char* shifted;     // with Shift
  const char* label;       // printed on the key
};

// ABNT2, the Brazilian keyboard: ç beside l, the accents as dead keys, and
// the extra keys beside the left Shift and the right one.
const TKeyPlace Layout[] = {
    {0, 0, 1, "'", "\"", "'"},   {1, 0, 1, "1", "!", "1"},    {2, 0, 1, "2", "@", "2"},
    {3, 0, 1, "3", "#", "3"},    {4, 0, 1, "4", "$", "4"},    {5, 0, 1, "5", "%", "5"},
    {6, 0, 1, "6", "¨", "6"},    {7, 0, 1, "7", "&", "7"},    {8, 0, 1, "8", "*", "8"},
    {9, 0, 1, "9", "(", "9"},    {10, 0, 1, "0", ")", "0"},   {11, 0, 1, "-", "_", "-"},
    {12, 0, 1, "=", "+", "="},   {13, 0, 2, "", "", "Backspace"},
    {0, 1, 1.5, "", "", "Tab"},  {1.5, 1, 1, "q", "Q", "Q"},  {2.5, 1, 1, "w", "W", "W"},
    {3.5, 1, 1, "e", "E", "E"},  {4.5, 1, 1, "r", "R", "R"},  {5.5, 1, 1, "t", "T", "T"},
    {6.5, 1, 1, "y", "Y", "Y"},  {7.5, 1, 1, "u", "U", "U"},  {8.5, 1, 1, "i", "I", "I"},
    {9.5, 1, 1, "o", "O", "O"},  {10.5, 1, 1, "p", "P", "P"}, {11.5, 1, 1, "´", "`", "´"},
    {12.5, 1, 1, "[", "{", "["}, {13.5, 1, 1.5, "", "", "Enter"},
    {0, 2, 1.75, "", "", "Caps"}, {1.75, 2, 1, "a", "A", "A"}, {2.75, 2, 1, "s", "S", "S"},
    {3.75, 2, 1, "d", "D", "D"}, {4.75, 2, 1, "f", "F", "F"}, {5.75, 2, 1, "g", "G", "G"},
    {6.75, 2, 1, "h", "H", "H"}, {7.75, 2, 1, "j", "J", "J"}, {8.75, 2, 1, "k", "K", "K"},
    {9.75, 2, 1, "l", "L", "L"}, {10.75, 2, 1, "ç", "Ç", "Ç"}, {11.75, 2, 1, "~", "^", "~"},
    {12.75, 2, 1, "]", "}", "]"},
    {0, 3, 1.25, "", "", "Shift"}, {1.25, 3, 1, "\\", "|", "\\"}, {2.25, 3, 1, "z", "Z", "Z"},
    {3.25, 3, 1, "x", "X", "X"}, {4.25, 3, 1, "c", "C", "C"}, {5.25, 3, 1, "v", "V", "V"},
    {6.25, 3, 1, "b", "B", "B"}, {7.25, 3, 1, "n", "N", "N"}, {8.25, 3, 1, "m", "M", "M"},
    {9.25, 3, 1, ",", "<", ","}, {10.25, 3, 1, ".", ">", "."}, {11.25, 3, 1, ";", ":", ";"},
    {12.25, 3, 1, "/", "?", "/"}, {13.25, 3, 1.75, "", "", "Shift"},
    {3.75, 4, 6.5, " ", "", "Espaço"},
};
// An index into Layout is the identity of a key throughout: KeyOf returns one, KeyboardTallies
// makes a vector of this size in the same order, and KeyboardSvg walks both side by side.
constexpr size_t LayoutKeys = sizeof Layout / sizeof Layout[0];

// The keys an accented letter is typed with: its accent's dead key (by the
// character it types) and the plain letter.
struct TAccented {
  const char* letters;  // UTF-8, each with its plain letter at the same place below
  const char* plain;
  const char* accent;
};
// The pairing of letters and plain works by position once KeysOf has turned letters into one byte
// per character, so the two strings of a row must have the same number of characters in the same
// order. The ç is absent because it has a key of its own in Layout.
const TAccented Accents[] = {
    {"áéíóúÁÉÍÓÚ", "aeiouAEIOU", "´"},
    {"àÀ", "aA", "`"},
    {"âêôÂÊÔ", "aeoAEO", "^"},
    {"ãõÃÕ", "aoAO", "~"},
    {"üÜ", "uU", "¨"},
};

// The layout index of the key typing c, and whether Shift is held; -1 when
// no key types it.
int KeyOf(uint8_t c, bool& shift) {
  // Layout is written in UTF-8 while c is a Windows-1252 byte, so each entry is converted before
  // comparing. The size test passes over keys that type nothing, whose strings are empty. The
  // first match wins, and shift is left untouched when nothing matches, so callers set it
  // beforehand.
  for (size_t k = 0; k < LayoutKeys; ++k) {
    const std::string base = W(Layout[k].base), shifted = W(Layout[k].shifted);
    if (base.size() == 1 && static_cast<uint8_t>(base[0]) == c) return shift = false, static_cast<int>(k);
    if (shifted.size() == 1 && static_cast<uint8_t>(shifted[0]) == c) return shift = true, static_cast<int>(k);
  }
  return -1;
}

// Every key index c is typed with (Shift is ShiftKeys).
constexpr int ShiftKeys = -2;
// An accented letter is split into its dead key and its plain letter, and each is then looked up
// with KeyOf. Á gives the ´ key, the A key and Shift; à gives the ´ key, Shift (the ` is the
// shifted ´) and the A key. A character that no key types gives an empty list.
std::vector<int> KeysOf(uint8_t c) {
  std::vector<int> keys;
  bool shift = false;
  for (const TAccented& a : Accents) {
    // The conversion makes one byte of each accented letter, so the offset found in letters is
    // also the offset in plain.
    const std::string letters = W(a.letters), plain = a.plain;
    const size_t at = letters.find(static_cast<char>(c));
    if (at == std::string::npos) continue;
    bool accentShift = false;
    // The accent may itself need Shift, as `, ^ and ¨ do in Layout, so its Shift is kept apart
    // from the one the letter may need.
    const int accent = KeyOf(static_cast<uint8_t>(W(a.accent)[0]), accentShift);
    if (accent >= 0) keys.push_back(accent);
    if (accentShift) keys.push_back(ShiftKeys);
    // From here c is the plain letter, so the code after the loop treats it like any unaccented
    // character. The accent has to be looked up before this.
    c = static_cast<uint8_t>(plain[at]);
    break;
  }
  const int key = KeyOf(c, shift);
  if (key >= 0) keys.push_back(key);
  // Shift is listed once per character even when accent and letter both need it, as in À;
  // otherwise KeyboardTallies would count that character twice against Shift.
  if (shift && std::find(keys.begin(), keys.end(), ShiftKeys) == keys.end()) keys.push_back(ShiftKeys);
  return keys;
}

// ----------------------------------------------------------------- the page

std::string Html(const std::string& utf8) {
  std::string out;
  // Going byte by byte is sound for UTF-8, since the bytes of a multi-byte character are never
  // equal to these ASCII signs. The single quote is left alone, so the result belongs in element
  // text or in double-quoted attributes.
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Number(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// The step of a scale of at most five steps up to max: 1, 2 or 5 times a
// power of ten.
int ScaleStep(int max) {
  // Tries 1, 2, 5, 10, 20, 50 and so on until five steps reach max: 10 gives 2, 100 gives 20 and
  // 237 gives 50. The result is at least 1, which Chart needs because it divides by it and
  // advances its grid loop by it.
  for (int power = 1;; power *= 10)
    for (int f : {1, 2, 5})
      if (f * power * 5 >= max) return f * power;
}

// A line chart of one figure per run, with its own title and description
// for the screen reader that meets it before the table.
std::string Chart(const std::string& id, const std::string& title, const std::string& unit,
                  const std::vector<int>& values, int floorMax) {
  // The id also prefixes the ids of the title and the description that aria-labelledby points to,
  // so each chart on a page needs a different one. It is written without escaping, unlike title
  // and unit.
  const int width = 640, height = 240, left = 50, right = 20, top = 20, bottom = 40;
  // floorMax keeps the scale from shrinking around small figures and is all there is to go by when
  // values is empty. It must be above zero, because Y divides by the top of the scale.
  int max = floorMax;
  for (int v : values) max = std::max(max, v);
  const int step = ScaleStep(max);
  // Rounds the top of the scale up to a whole number of steps, so that the last grid line lies on
  // the upper edge: for 237 and a step of 50, (237 + 49) / 50 = 5 steps, hence 250.
  const int top10 = ((max + step - 1) / step) * step;
  const double plotW = width - left - right, plotH = height - top - bottom;
  // A single run is put in the middle, at 50 + 285 = 335, since spreading it would divide by zero.
  // Two or more run from the left edge of the plot, 50, to the right one, 620.
  auto X = [&](size_t i) { return left + (values.size() < 2 ? plotW / 2 : plotW * i / (values.size() - 1)); };
  // SVG counts y downwards, so the fraction is turned over: 0 falls at 200, the bottom of the
  // plot, and the top of the scale at 20.
  auto Y = [&](int v) { return top + plotH * (1.0 - static_cast<double>(v) / top10); };
  std::string s = "<svg id=\"" + id + "\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " +
                  std::to_string(width) + " " + std::to_string(height) + "\" width=\"" + std::to_string(width) +
                  "\" height=\"" + std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + id + "-t " + id +
                  "-d\">\n<title id=\"" + id + "-t\">" + Html(title) + "</title>\n<desc id=\"" + id + "-d\">" +
                  Html(title) + " em cada fase, da mais antiga à mais nova; os números estão na tabela abaixo." +
                  "</desc>\n";
  s += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
       "\" fill=\"#ffffff\"/>\n";
  for (int v = 0; v <= top10; v += step) {
    const std::string y = Number(Y(v), 1);
    s += "<line x1=\"" + std::to_string(left) + "\" y1=\"" + y + "\" x2=\"" + std::to_string(width - right) +
         "\" y2=\"" + y + "\" stroke=\"#cccccc\"/>\n<text x=\"" + std::to_string(left - 6) + "\" y=\"" + y +
         "\" dy=\"4\" text-anchor=\"end\" font-size=\"12\">" + std::to_string(v) + "</text>\n";
  }
  s += "<text x=\"" + std::to_string(left) + "\" y=\"12\" font-size=\"12\">" + Html(unit) + "</text>\n";
  s += "<text x=\"" + std::to_string(width / 2) + "\" y=\"" + std::to_string(height - 8) +
       "\" text-anchor=\"middle\" font-size=\"12\">fase feita (1 é a mais antiga)</text>\n";
  std::string points;
  for (size_t i = 0; i < values.size(); ++i) points += (i ? " " : "") + Number(X(i), 1) + "," + Number(Y(values[i]), 1);
  // A line needs two points; a lone run is shown by its circle only.
  if (values.size() > 1)
    s += "<polyline fill=\"none\" stroke=\"#1f4e9c\" stroke-width=\"3\" points=\"" + points + "\"/>\n";
  // The circles come after the line so that they are painted over it. Each carries its run number
  // and figure in a title, which still tells them when the numbers under the axis are left out.
  for (size_t i = 0; i < values.size(); ++i) {
    s += "<circle cx=\"" + Number(X(i), 1) + "\" cy=\"" + Number(Y(values[i]), 1) +
         "\" r=\"5\" fill=\"#1f4e9c\"><title>" + std::to_string(i + 1) + ": " + std::to_string(values[i]) + " " +
         Html(unit) + "</title></circle>\n";
    // With 20 runs the numbers stand 570 / 19 = 30 units apart; with many more they would run into
    // each other.
    if (values.size() <= 20)
      s += "<text x=\"" + Number(X(i), 1) + "\" y=\"" + std::to_string(height - bottom + 16) +
           "\" text-anchor=\"middle\" font-size=\"11\">" + std::to_string(i + 1) + "</text>\n";
  }
  return s + "</svg>\n";
}

// White for no errors to red for half or more of the presses wrong.
std::string Shade(const TKeyboardKey& key) {
  // Comes first because the rate below divides by expected. Grey also keeps a key nobody was asked
  // for apart from one typed without errors, which is white.
  if (key.expected == 0) return "#e6e6e6";
  // Doubling the rate makes the colour reach full red at half wrong, and the cap keeps it there.
  // One error in 4 gives t = 0.5, so green is 160 and blue 152: #ffa098. The cap also keeps each
  // component within two hex digits, which the 8-byte buffer relies on.
  const double t = std::min(1.0, 2.0 * key.errors / key.expected);
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02x%02x%02x", 255, static_cast<int>(255 - t * (255 - 0x40) + 0.5),
                static_cast<int>(255 - t * (255 - 0x30) + 0.5));
  return colour;
}

// Empty for a key that was not asked for, where a rate would mean dividing by zero; 1 error in 3
// gives 33%.
std::string Rate(const TKeyboardKey& key) {
  return key.expected ? Number(100.0 * key.errors / key.expected, 0) + "%" : "";
}

// keys must come from KeyboardTallies, or at least have one entry per Layout key in the same
// order, because keys[k] is read with no check of the size.
std::string KeyboardSvg(const std::vector<TKeyboardKey>& keys) {
  const double unit = 44;
  // The rows of Layout are 15 key widths across and there are five of them; the 20 is a margin of
  // 10 on each side, and the 70 leaves room for the legend under the keys. That makes 680 by 290.
  const int width = static_cast<int>(15 * unit + 20), height = static_cast<int>(5 * unit + 70);
  std::string s = "<svg id=\"teclado\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + std::to_string(width) +
                  " " + std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" +
                  std::to_string(height) +
                  "\" role=\"img\" aria-labelledby=\"teclado-t teclado-d\">\n<title id=\"teclado-t\">Teclado "
                  "ABNT2: erros por tecla</title>\n<desc id=\"teclado-d\">Cada tecla pintada pela taxa de erro: "
                  "branca sem erros, vermelha com metade ou mais das vezes errada, cinza quando não foi pedida. "
                  "Os números estão na tabela abaixo.</desc>\n<rect x=\"0\" y=\"0\" width=\"" +
                  std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" fill=\"#ffffff\"/>\n";
  for (size_t k = 0; k < LayoutKeys; ++k) {
    const TKeyPlace& place = Layout[k];
    // Layout is in key widths, scaled here by 44. Taking 4 off the width and the height leaves a
    // gap between neighbours without moving their corners: Q starts at 10 + 1.5 * 44 = 76.
    const double x = 10 + place.x * unit, y = 10 + place.y * unit, w = place.w * unit - 4, h = unit - 4;
    const TKeyboardKey& key = keys[k];
    std::string tip = key.label + ": ";
    tip += key.expected ? std::to_string(key.errors) + " erros em " + std::to_string(key.expected) + " (" + Rate(key) + ")"
                        : "não pedida";
    s += "<g><title>" + Html(tip) + "</title><rect x=\"" + Number(x, 1) + "\" y=\"" + Number(y, 1) + "\" width=\"" +
         Number(w, 1) + "\" height=\"" + Number(h, 1) + "\" rx=\"5\" fill=\"" + Shade(key) +
         "\" stroke=\"#333333\"/><text x=\"" + Number(x + w / 2, 1) + "\" y=\"" + Number(y + h / 2, 1) +
         "\" dy=\"5\" text-anchor=\"middle\" font-size=\"" + (std::string(place.label).size() > 3 ? "11" : "15") +
         "\">" + Html(place.label) + "</text></g>\n";
  }
  // The legend: the scale of the shading.
  const double ly = 10 + 5 * unit + 10;
  s += "<text x=\"10\" y=\"" + Number(ly + 14, 1) + "\" font-size=\"12\">taxa de erro:</text>\n";
  for (int p = 0; p <= 5; ++p) {
    // A made-up key with p errors in 10 goes through Shade, so the legend follows any change to
    // the colours. At 5 the shade is already the full red, which is why that caption says "ou
    // mais". The initializer depends on the order label, expected, errors.
    TKeyboardKey sample{"", 10, p};
    s += "<rect x=\"" + Number(100 + p * 60, 1) + "\" y=\"" + Number(ly, 1) + "\" width=\"56\" height=\"20\" fill=\"" +
         Shade(sample) + "\" stroke=\"#333333\"/><text x=\"" + Number(128 + p * 60, 1) + "\" y=\"" +
         Number(ly + 36, 1) + "\" text-anchor=\"middle\" font-size=\"12\">" + std::to_string(p * 10) +
         (p == 5 ? "% ou mais" : "%") + "</text>\n";
  }
  // This grey is written out by hand and has to stay the same as the one Shade returns for a key
  // not asked for.
  s += "<rect x=\"480\" y=\"" + Number(ly, 1) + "\" width=\"56\" height=\"20\" fill=\"#e6e6e6\" stroke=\"#333333\"/>"
       "<text x=\"508\" y=\"" + Number(ly + 36, 1) + "\" text-anchor=\"middle\" font-size=\"12\">não pedida</text>\n";
  return s + "</svg>\n";
}

}  // namespace

// Each character's tally is added in full to every key it is typed with, so the sums over the keys
// exceed the number of characters. Ten À with 2 errors add 10 and 2 to the ´ key, to A and to both
// Shift keys. Characters that no key types drop out.
std::vector<TKeyboardKey> KeyboardTallies(const TKeyTallies& tallies) {
  std::vector<TKeyboardKey> keys(LayoutKeys);
  for (size_t k = 0; k < LayoutKeys; ++k) keys[k].label = Layout[k].label;
  for (const auto& [c, tally] : tallies) {
    for (int k : KeysOf(c)) {
      if (k == ShiftKeys) {
        // A character's tally can't tell which Shift was held, so both get it. They are found by
        // their label, so renaming them in Layout would lose these counts.
        for (size_t s = 0; s < LayoutKeys; ++s)
          if (std::string(Layout[s].label) == "Shift") keys[s].expected += tally.expected, keys[s].errors += tally.errors;
        continue;
      }
      keys[k].expected += tally.expected;
      keys[k].errors += tally.errors;
    }
  }
  return keys;
}

// The text is in Windows-1252, for Pad to count characters correctly; PrintProgress turns it into
// UTF-8 on the way out. An empty history gives a sentence in place of a table with headings only.
std::string ProgressTable(const std::vector<TPhaseRun>& runs) {
  if (runs.empty()) return W("O histórico está vazio: nenhuma fase foi feita com o progresso ligado.\n");
  struct TColumn {
    const char* heading;
    size_t width;
    bool right;
  };
  // Row takes the width and alignment of each cell by its position, so the cells built for a run
  // below must keep this order and may not outnumber the columns.
  const TColumn columns[] = {{"Início", 19, false}, {"Fase", 6, true},   {"Lição", 13, false},
                             {"Palavras", 8, true},  {"Certas", 6, true}, {"Erros", 5, true},
                             {"Toques", 6, true},    {"Tempo", 6, true},  {"Toques/min", 10, true}};
  auto Row = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t c = 0; c < cells.size(); ++c)
      line += (c ? "  " : "") + Pad(cells[c], columns[c].width, columns[c].right);
    // Drops the padding after the last cell. For a line of blanks alone, find_last_not_of gives
    // npos, and npos + 1 wraps to 0, leaving just the newline.
    const size_t end = line.find_last_not_of(' ');
    return line.substr(0, end + 1) + "\n";
  };
  std::vector<std::string> headings;
  for (const TColumn& c : columns) headings.push_back(W(c.heading));
  std::string out = Row(headings);
  for (const TPhaseRun& r : runs)
    out += Row({r.started, PhaseName(r), r.phase == DrillPhaseNumber ? std::string("-") : r.lesson,
                std::to_string(r.items), std::to_string(r.firstTry), std::to_string(r.wrong), std::to_string(r.keys),
                Clock(r.ms), std::to_string(KeysPerMinute(r.keys, r.typingMs))});
  return out;
}

// Builds the whole page in memory as UTF-8, with the styles and drawings inside it. The runs are
// expected oldest first, as HistoryRead gives them: the numbering, the charts and the dates in the
// opening sentence depend on it.
std::string ProgressReportPage(const std::vector<TPhaseRun>& runs) {
  // Both lists have one entry per run at the same index as in runs. The charts and the table read
  // them, so the two show the same figures.
  std::vector<int> speeds, accuracies;
  TKeyTallies all;
  for (const TPhaseRun& r : runs) {
    speeds.push_back(KeysPerMinute(r.keys, r.typingMs));
    accuracies.push_back(Accuracy(r));
    for (const auto& [c, t] : r.tallies) {
      // The tallies of all runs are added together, so the keyboard shows the whole history and
      // not the latest run.
      all[c].expected += t.expected;
      all[c].errors += t.errors;
    }
  }
  std::string p =
      "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>TECLORA: progresso do aluno</title>\n<style>\n"
      "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em;color:#111}\n"
      "table{border-collapse:collapse;margin:1em 0;font-size:.9em}\n"
      "caption{font-weight:bold;text-align:left;padding:.3em 0}\n"
      "th,td{border:1px solid #888;padding:.2em .6em}\n"
      "td.n{text-align:right}\n"
      "td{white-space:nowrap}\n"
      "svg{display:block;max-width:100%;height:auto}\n"
      "</style>\n</head>\n<body>\n<h1>Progresso no TECLORA</h1>\n";
  // front() and back() need at least one run. With none, the rest of the page is still made:
  // charts with a scale but no points, tables without rows and a grey keyboard.
  if (runs.empty()) {
    p += "<p>O histórico está vazio: nenhuma fase foi feita com o progresso ligado.</p>\n";
  } else {
    p += "<p>" + std::to_string(runs.size()) + (runs.size() == 1 ? " fase feita" : " fases feitas") + ", de " +
         Html(runs.front().started) + " a " + Html(runs.back().started) + ".</p>\n";
  }
  p += "<h2>Velocidade</h2>\n" + Chart("velocidade", "Velocidade", "toques por minuto", speeds, 10);
  // The floor of 100 keeps the percentage on a scale from 0 to 100 in steps of 20, however low the
  // figures are.
  p += "<h2>Acertos</h2>\n" + Chart("acertos", "Palavras certas na primeira vez", "%", accuracies, 100);
  p += "<table id=\"fases\">\n<caption>Cada fase feita, da mais antiga à mais nova</caption>\n<thead><tr>"
       "<th scope=\"col\">Nº</th><th scope=\"col\">Início</th><th scope=\"col\">Fase</th>"
       "<th scope=\"col\">Lição</th><th scope=\"col\">Palavras</th><th scope=\"col\">Certas na primeira vez</th>"
       "<th scope=\"col\">Acertos (%)</th><th scope=\"col\">Respostas erradas</th><th scope=\"col\">Toques</th>"
       "<th scope=\"col\">Tempo</th><th scope=\"col\">Toques por minuto</th></tr></thead>\n<tbody>\n";
  for (size_t i = 0; i < runs.size(); ++i) {
    const TPhaseRun& r = runs[i];
    p += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" + Html(r.started) + "</td><td>" +
         PhaseName(r) + "</td><td>" + Html(r.phase == DrillPhaseNumber ? "-" : cp1252::ToUtf8(r.lesson)) +
         "</td><td class=\"n\">" + std::to_string(r.items) + "</td><td class=\"n\">" + std::to_string(r.firstTry) +
         "</td><td class=\"n\">" + std::to_string(accuracies[i]) + "</td><td class=\"n\">" + std::to_string(r.wrong) +
         "</td><td class=\"n\">" + std::to_string(r.keys) + "</td><td class=\"n\">" + Clock(r.ms) +
         "</td><td class=\"n\">" + std::to_string(speeds[i]) + "</td></tr>\n";
  }
  p += "</tbody>\n</table>\n";
  const std::vector<TKeyboardKey> keys = KeyboardTallies(all);
  p += "<h2>Teclado</h2>\n" + KeyboardSvg(keys);
  // Holds pointers into keys, so keys must stay alive and unchanged until the table below is
  // written.
  std::vector<const TKeyboardKey*> asked;
  for (const TKeyboardKey& k : keys)
    if (k.expected > 0) asked.push_back(&k);
  std::stable_sort(asked.begin(), asked.end(), [](const TKeyboardKey* a, const TKeyboardKey* b) {
    // Compares the error rates by cross-multiplying, with no rounding: 1 of 3 goes before 3 of 10
    // because 1 * 10 > 3 * 3. This holds because keys with expected 0 were left out above. The
    // 64-bit products avoid overflow, and the stable sort leaves equal rates in keyboard order.
    return static_cast<int64_t>(a->errors) * b->expected > static_cast<int64_t>(b->errors) * a->expected;
  });
  p += "<table id=\"teclas\">\n<caption>Erros por tecla do teclado ABNT2, da mais errada à menos errada</caption>\n"
       "<thead><tr><th scope=\"col\">Tecla</th><th scope=\"col\">Vezes pedida</th><th scope=\"col\">Vezes errada"
       "</th><th scope=\"col\">Taxa de erro</th></tr></thead>\n<tbody>\n";
  for (const TKeyboardKey* k : asked)
    p += "<tr><th scope=\"row\">" + Html(k->label) + "</th><td class=\"n\">" + std::to_string(k->expected) +
         "</td><td class=\"n\">" + std::to_string(k->errors) + "</td><td class=\"n\">" + Rate(*k) + "</td></tr>\n";
  p += "</tbody>\n</table>\n<p>Uma letra maiúscula conta também para Shift; uma letra com acento, também para a "
       "tecla do acento.</p>\n</body>\n</html>\n";
  return p;
}

// The return value is 0 on success and 1 on failure. A missing history file counts as an empty
// history, so it prints the sentence from ProgressTable and still returns 0.
int PrintProgress() {
  std::vector<TPhaseRun> runs;
  // What went wrong is on standard error already.
  if (!HistoryRead(runs).ok) return 1;
  std::fputs(cp1252::ToUtf8(ProgressTable(runs)).c_str(), stdout);
  return 0;
}

// The history is read first, so a failure there returns 1 before path is touched. The page is
// already UTF-8 and is written without conversion, unlike the table in PrintProgress.
int WriteProgressReport(const std::string& path) {
  std::vector<TPhaseRun> runs;
  // What went wrong is on standard error already.
  if (!HistoryRead(runs).ok) return 1;
  std::string error;
  if (!plat::WriteFileSafely(path, ProgressReportPage(runs), error)) {
    std::fprintf(stderr, "teclora: --report: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}
