// SPDX-License-Identifier: GPL-3.0-or-later
// The whole course typed on the Braille chord keyboard: the mode comes from
// the settings and every answer of phase 1 is entered as chords.
#include <unistd.h>
#include "platform/cp1252.h"

#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "silent_voice.h"

namespace {

// The dots of the Portuguese Braille cells phase 1 needs, as the keys that
// make them (dots 1 2 3 4 5 6 are F D S J K L).
std::string Chord(uint8_t c) {
  static const std::map<uint8_t, std::string> dots = {
      {'a', "1"},    {'d', "145"},  {'f', "124"}, {'g', "1245"}, {'h', "125"},
      {'j', "245"},  {'k', "13"},   {'l', "123"}, {'s', "234"},  {0xE7, "12346"},
      {0xE3, "345"}, {'c', "14"},   {'e', "15"},  {'i', "24"},   {'r', "1235"},
  };
  if (c == ' ') return "Space";
  auto it = dots.find(c);
  if (it == dots.end()) return "";
  std::string keys;
  for (char d : it->second) keys += std::string(keys.empty() ? "" : "+") + "FDSJKL"[d - '1'];
  return keys;
}

TEST(BrailleCourse, PhaseOneTypedInChordsReachesTheFarewell) {
  const std::string dir = ::testing::TempDir() + "/braille_course-" + std::to_string(getpid());
  ASSERT_TRUE(MakeSilentVoice(dir));
  // The chord keyboard in mode 1.
  std::ofstream(dir + "/config/KORAVI.INI", std::ios::binary)
      << "[TRADUTOR]\nDIRLETRAS=" << dir << "/letras/\nDIRDIFONES=" << dir << "/difones\nVELOCIDADE=3\n"
      << "[SINTETIZADOR]\nDIFONES3=MUDA\n[BRAILLE]\nMODO=1\n";

  // Enter at the first prompt, Esc in the exploration, Enter after the
  // number row, Enter at the menu (phase 1); then every item as chords.
  std::string keys = "Enter\nEsc\nEnter\nEnter\n";
  const std::vector<std::string> items = Lines(ReadFile(std::string(TECLORA_SOURCE_DIR) + "/data/DIGITA1.DAT"));
  ASSERT_FALSE(items.empty());
  for (const std::string& item : items) {
    for (char c : item) {
      const std::string chord = Chord(static_cast<uint8_t>(c));
      ASSERT_FALSE(chord.empty()) << "no chord for " << cp1252::ToUtf8(std::string(1, c));
      keys += chord + "\n";
    }
    keys += "Enter\n";
  }
  keys += "Esc\n";
  const std::string keyFile = dir + "/keys.txt", events = dir + "/events.txt", out = dir + "/out.txt";
  std::ofstream(keyFile, std::ios::binary) << keys;
  const std::string cmd = "cd '" + std::string(TECLORA_BUILD_DIR) + "' && TECLORA_CONFIG_DIR='" + dir + "/config' '" +
        TECLORA_BUILD_DIR + "/teclora' --headless '" + keyFile + "' --events '" + events + "' > '" + out +
        "' 2>/dev/null";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::vector<std::string> screen = Lines(ReadFile(out));
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  ASSERT_GE(screen.size(), 8u);
  const std::string last = cp1252::ToUtf8(items.back());
  EXPECT_EQ(std::vector<std::string>(screen.end() - 8, screen.end()),
            (std::vector<std::string>{last, "Tecle enter após a digitação.", last,
                                      "Escolha a fase que quer treinar,", "De  1  a  5", "Tecle Esc para sair.",
                                      "Fim de programa", "Vexilor agradece!"}));
  // The mode's two tones came first, when the window opened.
  std::vector<std::string> tones;
  for (const std::string& e : Lines(ReadFile(events)))
    if (e.find(" tone start ") != std::string::npos) tones.push_back(e.substr(e.find("tone start")));
  ASSERT_GE(tones.size(), 2u);
  EXPECT_EQ(tones[0], "tone start 800 Hz");
  EXPECT_EQ(tones[1], "tone start 1600 Hz");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
