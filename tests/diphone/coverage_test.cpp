// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped voice: every text the program says, and general Portuguese
// words, are spoken without a unit falling to noise or being lost.
#include "platform/cp1252.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "diphone/translator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Speaks real text with the built diphone database and counts the units that fell to noise or were
// lost. Text is gathered from the tutor's string literals and lesson files, or sampled from the
// system's word list, and brought to Windows-1252. Each group then goes through TranslateText and
// DiphoneSpeak, whose unit reports give the result. The sound itself is thrown away. Without the
// database or a long enough word list the tests are skipped, not failed.
const fs::path Difones = fs::path(TECLORA_BUILD_DIR) / "drive_c/kvsys/som/difones";

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Word groups as the speech core hands them to the translator.
void AddGroups(const std::string& text, std::set<std::string>& out) {
  std::string g;
  for (unsigned char c : text) {
    // Bytes from 128 up count as letters because the accented ones lie there in Windows-1252.
    // Anything else ends the group: "casa, bola" gives "casa" and " bola". The char is unsigned
    // because isalpha is undefined for negative values.
    if (std::isalpha(c) || c == ' ' || c >= 128) {
      g += static_cast<char>(c);
    } else {
      if (g.find_first_not_of(' ') != std::string::npos) out.insert(g);
      g.clear();
    }
  }
  // The last group has no character after it to end it, so it is added here, again only if it is
  // more than blanks.
  if (g.find_first_not_of(' ') != std::string::npos) out.insert(g);
}

// The string literals of a source file (UTF-8 there).
void AddLiterals(const fs::path& p, std::set<std::string>& out) {
  std::string s = Read(p);
  for (size_t i = 0; i < s.size(); ++i) {
    // Line comments are passed over so that a quote inside one does not open a literal.
    if (s[i] == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (s[i] == '\'') {
      // Moves to the closing quote, 2 on for 'x' and 3 for '\n', and the loop steps past it. A '"'
      // therefore does not start a string.
      i += (i + 1 < s.size() && s[i + 1] == '\\') ? 3 : 2;
    } else if (s[i] == '"') {
      std::string lit;
      for (++i; i < s.size() && s[i] != '"'; ++i) {
        // The backslash is dropped and the next character taken as it stands, so an escaped quote
        // does not end the literal.
        if (s[i] == '\\' && i + 1 < s.size()) ++i;
        lit += s[i];
      }
      AddGroups(cp1252::FromUtf8(lit), out);
    }
  }
}

class ShippedVoice : public ::testing::Test {
 protected:
  void SetUp() override {
    // After a skip here TearDown still runs, with root empty, which is why it tests root before
    // removing anything.
    if (!fs::exists(Difones / "KVVOZ.IND")) GTEST_SKIP() << "the diphone database is not built";
    char tmpl[] = "/tmp/teclora-voice-XXXXXX";
    root = mkdtemp(tmpl);
    fs::create_directories(root / "letras");
    // The folder and the settings file must be in place before DiphoneOpen, as must the base name
    // and the cut values below.
    setenv("TECLORA_CONFIG_DIR", root.c_str(), 1);
    std::ofstream(root / "KORAVI.INI") << "[TRADUTOR]\ndirLetras=" << (root / "letras").string()
                                       << "\nDIRDIFONES=" << Difones.string() << "\n";
    diphone::State.DiphoneBaseName = "KVVOZ";
    diphone::State.DiphoneCut = 300;
    diphone::State.DiphoneMinimum = 500;
    diphone::State.WordGap = 600;
    ASSERT_EQ(DiphoneOpen(), 0);
    diphone::State.DiphoneSampleSink = [](const uint8_t*, size_t) {};
  }
  void TearDown() override {
    DiphoneClose();
    diphone::Reset();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }

  // The units of a group that fell to noise or were lost; letter units are
  // recorded waves of their own and not part of the database.
  std::vector<std::string> Missing(const std::string& group) {
    std::vector<std::string> bad;
    // The report writes into a local vector by reference, so it has to be taken away again before
    // the function returns.
    diphone::State.DiphoneUnitReport = [&](const TUnitReport& r) {
      if (r.name[0] == '_') return;
      if (r.outcome == TUnitOutcome::Noise || r.outcome == TUnitOutcome::Lost) bad.push_back(r.name);
    };
    DiphoneSpeak(TranslateText(group));
    diphone::State.DiphoneUnitReport = nullptr;
    return bad;
  }

  fs::path root;
};

TEST_F(ShippedVoice, EveryTextTheProgramSaysIsSpokenWhole) {
  std::set<std::string> groups;
  const fs::path src = TECLORA_SOURCE_DIR;
  for (const auto& e : fs::directory_iterator(src / "src/tutor"))
    if (e.path().extension() == ".cpp" || e.path().extension() == ".h") AddLiterals(e.path(), groups);
  for (int n = 1; n <= 5; ++n) {
    std::istringstream lines(Read(src / "data" / ("DIGITA" + std::to_string(n) + ".DAT")));
    std::string line;
    while (std::getline(lines, line)) AddGroups(line, groups);
  }
  // Guards against passing on nothing: if no sources or lesson files were found, the loop below
  // would check no text.
  ASSERT_GT(groups.size(), 50u);
  for (const auto& g : groups) {
    auto bad = Missing(g);
    // The message is built only on failure, so front() is not called on an empty list.
    EXPECT_TRUE(bad.empty()) << cp1252::ToUtf8(g) << " = " << cp1252::ToUtf8(TranslateText(g)) << ": "
                             << bad.size() << " units missing, first " << bad.front();
  }
}

TEST_F(ShippedVoice, WordsOutsideTheProgramSoundToo) {
  std::istringstream list(Read("/usr/share/dict/brazilian"));
  std::vector<std::string> words;
  for (std::string w; std::getline(list, w);) words.push_back(cp1252::FromUtf8(w));
  // A missing list reads as empty and is skipped here too. From 10000 words up, the step below is
  // at least 1, so the loop advances.
  if (words.size() < 10000) GTEST_SKIP() << "no Brazilian Portuguese word list";
  // Spreads the sample over the whole list: 250000 words give a step of 25.
  const size_t step = words.size() / 10000;
  int clean = 0, total = 0;
  std::string examples;
  for (size_t i = 0; i < words.size() && total < 10000; i += step, ++total) {
    auto bad = Missing(words[i]);
    if (bad.empty()) ++clean;
    else if (examples.size() < 300) examples += " " + cp1252::ToUtf8(words[i]) + "(" + bad.front() + ")";
  }
  // At least 99 in 100 in whole numbers: 9900 of 10000 words pass, 9899 do not.
  EXPECT_GE(clean * 100, total * 99) << clean << " of " << total << " clean;" << examples;
  std::cout << "[ measure  ] " << clean << " of " << total << " sampled words spoken whole\n";
}

}  // namespace
