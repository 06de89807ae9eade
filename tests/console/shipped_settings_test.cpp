// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file we ship: every key the program reads is there with a
// comment that explains it, and its values are the defaults.
#include "console_fixture.h"

#include "console/braille.h"
#include "console/braille_display.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using ShippedSettings = ConsoleTest;

std::string ShippedFile() {
  std::ifstream in(std::string(TECLORA_SOURCE_DIR) + "/data/KORAVI.INI", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

TEST_F(ShippedSettings, EveryKeyReadIsThereWithAComment) {
  // Section, key (the numbered keys of SINTETIZADOR for each speed 1..5).
  std::vector<std::pair<std::string, std::string>> keys = {
      {"TRADUTOR", "VELOCIDADE"}, {"TRADUTOR", "DIRLETRAS"}, {"TRADUTOR", "DIRDIFONES"},
      {"TRADUTOR", "SAPI"},       {"SERVFALA", "TIPOSAPI"},  {"SERVFALA", "VOZ"},
      {"SERVFALA", "VELOCIDADE"}, {"SERVFALA", "TOM"},       {"VIDEO", "TABCORES"},
      {"VIDEO", "CORESFIXAS"},    {"VIDEO", "LENTO"},        {"VIDEO", "CORFUNDO"},
      {"VIDEO", "CORLETRA"},      {"VIDEO", "AMPLIF"},       {"VIDEO", "FONTE"},
      {"VIDEO", "LARGURALETRA"},  {"VIDEO", "ALTURALETRA"},  {"VIDEO", "PESOLETRA"},
      {"VIDEO", "CANTOTELA"},     {"BRAILLE", "MODO"},       {"BRAILLE", "LINHA"},
      {"LIRAFONTTS", "MBROLA_DB"},
      {"LIRAFONTTS", "DIR"},      {"LIRAFONTTS", "BASE"},    {"KORAVI", "PGMKORAVI"},
      {"KORAVI", "PROG.HTM"},     {"TECLORA", "PROGRESSO"},
  };
  for (const char* k : {"DIFONES", "CORTEFON", "SOBRAFON", "INTERPAL", "CORTAFALA", "RAPIDINHO",
                        "PAUSAPONTO", "PAUSAVIRG", "PAUSADOISPONTOS"})
    for (int n = 1; n <= 5; ++n) keys.push_back({"SINTETIZADOR", k + std::to_string(n)});

  // Each key line with whether a comment explains it: the first line above
  // it that is not a key line of the same run must be a comment.
  std::map<std::pair<std::string, std::string>, bool> found;
  std::istringstream in(ShippedFile());
  std::string line, section;
  bool commented = false;
  for (int n = 1; std::getline(in, line); ++n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      commented = false;
    } else if (line[0] == ';') {
      commented = true;
    } else if (line[0] == '[') {
      section = Upper(line.substr(1, line.find(']') - 1));
      commented = false;
    } else {
      const size_t eq = line.find('=');
      ASSERT_NE(eq, std::string::npos) << "line " << n << ": " << line;
      const auto key = std::make_pair(section, Upper(line.substr(0, eq)));
      EXPECT_FALSE(found.count(key)) << "twice: " << section << " " << key.second;
      found[key] = commented;
    }
  }
  for (const auto& k : keys) {
    SCOPED_TRACE(k.first + " " + k.second);
    ASSERT_TRUE(found.count(k));
    EXPECT_TRUE(found[k]) << "no comment explains it";
  }
}

TEST_F(ShippedSettings, TheConsoleKeysHoldTheDefaults) {
  // The shipped file and no file at all give the same console.
  auto state = [] {
    std::ostringstream s;
    const settings::TState& set = settings::State;
    const TConsoleFont& font = set.ConsoleFontSettings;
    s << int(screen::State.CurrentAttribute) << " " << set.ColorsFixed << set.ScrollByCopy << set.StartMaximized << " "
      << braille::State.BrailleMode << braille_display::State.wanted << " " << set.MagnifierZoom << " " << font.face << " "
      << font.width << "x" << font.height << " "
      << font.weight << " " << window::State.ConsoleWindowWidth << "x" << window::State.ConsoleWindowHeight;
    for (uint8_t c : set.ColorTable) s << " " << int(c);
    return s.str();
  };
  EnsureConsoleWindow();
  const std::string none = state();
  WriteSettings(ShippedFile());
  plat::headless::Reset();
  ConsoleStartup();
  EnsureConsoleWindow();
  EXPECT_EQ(state(), none);
  EXPECT_TRUE(plat::headless::Tones().empty());
}

}  // namespace
