// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files and Windows paths as the common half of the platform
// layer reads them.
#include "headless_fixture.h"

#include "platform/cp1252.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class Files : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    root_ = fs::path(TECLORA_BUILD_DIR) / ("profile_test_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "drive_c" / "KVSYS" / "Som" / "Letras");
    fs::create_directories(root_ / "windows");
    std::ofstream(root_ / "drive_c" / "KVSYS" / "Som" / "Letras" / "_65.WAV") << "x";
    setenv("TECLORA_DRIVES", root_.c_str(), 1);
    setenv("TECLORA_CONFIG_DIR", (root_ / "windows").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TECLORA_DRIVES");
    unsetenv("TECLORA_CONFIG_DIR");
    fs::remove_all(root_);
  }
  void WriteIni(const std::string& name, const std::string& text) {
    std::ofstream(root_ / "windows" / name, std::ios::binary) << text;
  }
  fs::path root_;
};

TEST_F(Files, WindowsPathsMapUnderTheDrivesCaseBlind) {
  const std::string letters = (root_ / "drive_c" / "KVSYS" / "Som" / "Letras").string();
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"c:\\kvsys\\som\\letras\\", letters + "/"},
      {"C:\\KVSYS\\SOM\\LETRAS\\_65.wav", letters + "/_65.WAV"},
      // What does not exist keeps the case it was written in.
      {"c:\\kvsys\\som\\letras\\_66.wav", letters + "/_66.wav"},
      {"c:\\kvsys\\nada\\x.wav", (root_ / "drive_c" / "KVSYS").string() + "/nada/x.wav"},
      {"d:", (root_ / "drive_d").string()},
      // A rooted path without a drive is on c:.
      {"\\kvsys\\som\\letras\\", letters + "/"},
      {"/usr/share/x.wav", "/usr/share/x.wav"},
      {"DIGITA1.DAT", "DIGITA1.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(plat::MapPath(c.in), c.out);
  }
}

TEST_F(Files, ProfileStringsWithTheirDefaults) {
  WriteIni("KORAVI.INI",
           "; settings\r\n"
           "Stray=before any section\r\n"
           "[Video]\r\n"
           "  Cores = 1F  \r\n"
           "Fonte=\"Lucida Console\"\r\n"
           "Vazio=\r\n"
           "[TRADUTOR]\r\n"
           "DIRDIF=c:\\kvsys\\som\r\n"
           "[braille\r\n"
           "Modo=2\r\n");
  struct Case {
    const char* section;
    const char* key;
    const char* file;
    const char* want;
  };
  const Case cases[] = {
      {"VIDEO", "CORES", "KORAVI.INI", "1F"},
      {"video", "fonte", "koravi.ini", "Lucida Console"},  // quotes dropped, names case-blind
      {"VIDEO", "VAZIO", "KORAVI.INI", ""},                 // present but empty is not missing
      {"VIDEO", "NADA", "KORAVI.INI", "default"},
      {"VIDEO", "Stray", "KORAVI.INI", "default"},
      {"NADA", "CORES", "KORAVI.INI", "default"},
      {"TRADUTOR", "DIRDIF", "KORAVI.INI", "c:\\kvsys\\som"},
      {"BRAILLE", "MODO", "KORAVI.INI", "2"},  // a section line without its bracket
      {"VIDEO", "CORES", "FALTA.INI", "default"},
      {"VIDEO", "CORES", "c:\\kvsys\\falta.ini", "default"},
      {"VIDEO", "CORES", "", "default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key + " in " + c.file);
    EXPECT_EQ(plat::GetProfileString(c.section, c.key, "default", c.file), c.want);
  }
}

// The settings file is kept between reads, yet a change is always seen:
// one in place with the same size and its old time put back, a removal, and
// a file written just now.
TEST_F(Files, ASettingsFileChangedWhileRunningIsReadAgain) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows reads settings files with its own reader, which keeps them its own way";
#endif
  const fs::path ini = root_ / "windows" / "KORAVI.INI";
  const auto old = fs::last_write_time(root_) - std::chrono::hours(1);
  WriteIni("KORAVI.INI", "[A]\nB=1\n");
  fs::last_write_time(ini, old);
  // A file changed in the last two seconds is read every time: only an
  // older one is kept, and the in-place change below must still be seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(plat::GetProfileString("A", "B", "", "KORAVI.INI"), "1");
  EXPECT_EQ(plat::GetProfileString("A", "B", "", "KORAVI.INI"), "1");
  WriteIni("KORAVI.INI", "[A]\nB=2\n");
  fs::last_write_time(ini, old);
  EXPECT_EQ(plat::GetProfileString("A", "B", "", "KORAVI.INI"), "2");
  fs::remove(ini);
  EXPECT_EQ(plat::GetProfileString("A", "B", "none", "KORAVI.INI"), "none");
  WriteIni("KORAVI.INI", "[A]\nB=3\n");
  EXPECT_EQ(plat::GetProfileString("A", "B", "", "KORAVI.INI"), "3");
  WriteIni("KORAVI.INI", "[A]\nB=4\n");
  EXPECT_EQ(plat::GetProfileString("A", "B", "", "KORAVI.INI"), "4");
}

TEST_F(Files, ProfileFilesGivenByWindowsPath) {
  std::ofstream(root_ / "drive_c" / "KVSYS" / "Prog.ini") << "[A]\nB=c\n";
  EXPECT_EQ(plat::GetProfileString("A", "B", "", "C:\\kvsys\\PROG.INI"), "c");
  EXPECT_EQ(plat::WindowsDirectory(), (root_ / "windows").string());
}


#ifndef _WIN32
// A settings file saved as UTF-8 reads as the same file in Windows-1252; one
// too large for a settings file is not read at all. (Windows reads settings
// with the system's own profile reader.)
TEST_F(Files, Utf8SettingsReadAsTheirCharactersAndAHugeFileIsNone) {
  const std::string ini = "; configuração\r\n[SEÇÃO]\r\nVOZ=ação\r\n";
  WriteIni("UTF8.INI", "\xEF\xBB\xBF" + ini);
  WriteIni("LATIN.INI", W(ini.c_str()));
  for (const char* file : {"UTF8.INI", "LATIN.INI"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(plat::GetProfileString(W("SEÇÃO"), "VOZ", "", file), W("ação"));
  }
  WriteIni("HUGE.INI", "[A]\r\nB=1\r\n");
  fs::resize_file(root_ / "windows" / "HUGE.INI", plat::MaxProfileFile + 1);
  EXPECT_EQ(plat::GetProfileString("A", "B", "none", "HUGE.INI"), "none");
}
#endif

}  // namespace
