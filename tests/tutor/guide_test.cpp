// SPDX-License-Identifier: GPL-3.0-or-later
// The user's guide against the program: every settings key and section the
// sources read is explained in docs/guia.txt, the parts its index lists are
// there, and Linux paths stay in the Linux part (the Windows zip ships the
// same guide).
#include "text_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct TSettingsRead {
  std::map<std::string, std::string> keys;  // key -> where it is read
  std::set<std::string> sections;
};

// Every call of a settings reader in the program's sources whose key is a
// literal: ReadSetting(section, "KEY"...), Setting("SECTION", "KEY", ...),
// GetProfileString(..., "KEY", ...) and the like, and DirectSetting("KEY").
// A key built from a literal ("DIFONES" + n) counts by its literal.
TSettingsRead SettingsTheProgramReads() {
  static const std::regex call(
      R"re(\b(\w*(?:Setting|Profile\w*))\(\s*("[^"]*"|[A-Za-z_][\w.]*)\s*,\s*"([^"]+)")re");
  static const std::regex direct(R"re(\bDirectSetting\(\s*"([^"]+)")re");
  TSettingsRead found;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(TECLORA_SOURCE_DIR) / "src")) {
    if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
    const std::string text = ReadFile(e.path());
    const std::string where = fs::relative(e.path(), TECLORA_SOURCE_DIR).string();
    for (std::sregex_iterator m(text.begin(), text.end(), call), end; m != end; ++m) {
      if ((*m)[1] == "DirectSetting") continue;
      found.keys.emplace(Upper((*m)[3]), where);
      const std::string section = (*m)[2];
      if (section.size() > 2 && section.front() == '"') found.sections.insert(section.substr(1, section.size() - 2));
    }
    for (std::sregex_iterator m(text.begin(), text.end(), direct), end; m != end; ++m) {
      found.keys.emplace(Upper((*m)[1]), where);
      found.sections.insert("TRADUTOR");
    }
  }
  return found;
}

// The word stands in the text on its own (not inside a longer name);
// a key ending in "." (PROG.) may be followed by its extension.
bool Names(const std::string& text, const std::string& word) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
    const bool startOk = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    if (startOk) return true;
  }
  return false;
}

class Guide : public ::testing::Test {
 protected:
  void SetUp() override {
    text_ = ReadFile(fs::path(TECLORA_SOURCE_DIR) / "docs" / "guia.txt");
    ASSERT_FALSE(text_.empty()) << "docs/guia.txt is missing";
  }
  // The part whose title line is "N. title", up to the next title line.
  std::string Part(const std::string& title) const {
    const size_t at = text_.find("\n" + title + "\n\n");
    if (at == std::string::npos) return "";
    static const std::regex next(R"(\n\n\n[0-9]+\. )");
    std::smatch m;
    const std::string rest = text_.substr(at + 1);
    return std::regex_search(rest, m, next) ? rest.substr(0, m.position(0)) : rest;
  }
  std::string text_;
};

TEST_F(Guide, ExplainsEverySettingTheProgramReads) {
  const TSettingsRead read = SettingsTheProgramReads();
  // The scan finds the readers of every module: a change of their form that
  // hid them would leave the test checking nothing.
  for (const char* known : {"VELOCIDADE", "DIFONES", "CORESFIXAS", "TABCORES", "MODO", "TIPOSAPI",
                            "MBROLA_LIB", "PROG.HTM", "PGMKORAVI", "DIRLETRAS"})
    EXPECT_TRUE(read.keys.count(known)) << known << " was not found in the sources";
  const std::string guide = Upper(text_);
  for (const auto& [key, where] : read.keys)
    EXPECT_TRUE(Names(guide, key)) << "the key " << key << " (read in " << where << ") is not in docs/guia.txt";
  for (const std::string& section : read.sections)
    EXPECT_TRUE(Names(text_, "seção " + section) || Names(text_, "Seção " + section) ||
                Names(text_, "[" + section + "]"))
        << "the section " << section << " is not named in docs/guia.txt";
}

TEST_F(Guide, EveryPartOfTheIndexIsThereInOrder) {
  const size_t start = text_.find("\nPartes:\n");
  ASSERT_NE(start, std::string::npos);
  const size_t stop = text_.find("\n\n", start + 1);
  std::istringstream index(text_.substr(start + 9, stop - start - 9));
  std::string line;
  size_t last = stop;
  int parts = 0;
  while (std::getline(index, line)) {
    const size_t at = text_.find("\n\n\n" + line + "\n\n", last);
    EXPECT_NE(at, std::string::npos) << "the part \"" << line << "\" is not where the index puts it";
    if (at != std::string::npos) last = at;
    ++parts;
  }
  EXPECT_GE(parts, 10);
}

TEST_F(Guide, EachSystemHasItsOwnPartAndLinuxPathsStayInIt) {
  const std::string linuxPart = Part("13. No Linux");
  const std::string windowsPart = Part("14. No Windows");
  ASSERT_FALSE(linuxPart.empty());
  ASSERT_FALSE(windowsPart.empty());
  std::string elsewhere = text_;
  elsewhere.erase(elsewhere.find(linuxPart), linuxPart.size());
  for (const char* only : {"/usr/", "~/", ".config", "num terminal", "drive_c/"}) {
    EXPECT_NE(linuxPart.find(only), std::string::npos) << only;
    EXPECT_EQ(elsewhere.find(only), std::string::npos) << only << " is outside the Linux part";
  }
  // Both say where the settings are and how to list the voices; the Linux
  // part says which keys the desktop keeps.
  for (const std::string* part : {&linuxPart, &windowsPart}) {
    EXPECT_NE(part->find("KORAVI.INI"), std::string::npos);
    EXPECT_NE(part->find("--list-voices"), std::string::npos);
  }
  EXPECT_NE(linuxPart.find("AltGr mais F9"), std::string::npos);
  EXPECT_NE(linuxPart.find("F1 a F12"), std::string::npos);
}

}  // namespace
