// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: where it is found, "@" expansion, numbers, and the
// numbered synthesizer keys of a speed level.
#include "diphone/diphone.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "wave/wave.h"

#include <gtest/gtest.h>

#include <climits>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Gives each test its own pair of settings directories: "windows", found through
// TECLORA_CONFIG_DIR, and "start", found through the start-up state. Both are process-wide, so
// their old values are saved in SetUp and put back in TearDown.
class SettingsFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("teclora_settings_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A directory left by an earlier run with the same process number would bring old settings
    // files into the test.
    fs::remove_all(root);
    windows = root / "windows";
    startup = root / "start";
    fs::create_directories(windows);
    fs::create_directories(startup);
    const char* old = std::getenv("TECLORA_CONFIG_DIR");
    hadConfig = old != nullptr;
    // The text is copied before setenv below, which may make the pointer from getenv invalid.
    // hadConfig is kept apart so that a variable that was unset is unset again, rather than set to
    // an empty text.
    if (old) oldConfig = old;
    setenv("TECLORA_CONFIG_DIR", windows.c_str(), 1);
    oldStartup = speech_startup::State.StartupDirectory;
    speech_startup::State.StartupDirectory = startup.string();
  }
  void TearDown() override {
    if (hadConfig) setenv("TECLORA_CONFIG_DIR", oldConfig.c_str(), 1);
    else unsetenv("TECLORA_CONFIG_DIR");
    speech_startup::State.StartupDirectory = oldStartup;
    fs::remove_all(root);
  }
  // Replaces the whole file; binary mode writes the line ends just as the test gives them.
  static void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  fs::path root, windows, startup;
  bool hadConfig = false;
  std::string oldConfig, oldStartup;
};

TEST_F(SettingsFile, TheWindowsDirectoryCopyWinsOverTheStartUpCopy) {
  // With no file in the windows directory yet, the start-up copy is read.
  Write(startup / "KORAVI.INI", "[TRADUTOR]\nVELOCIDADE=2\nSOMENTE=start\n");
  EXPECT_EQ(ReadSetting("TRADUTOR", "VELOCIDADE"), "2");
  // File name, section and key are in lower case here and are still found by the upper-case
  // request.
  Write(windows / "koravi.ini", "[tradutor]\nvelocidade=4\n");
  EXPECT_EQ(ReadSetting("TRADUTOR", "VELOCIDADE"), "4");
  // The two files are not merged: once the windows copy exists, a key found just in the start-up
  // copy reads as empty.
  EXPECT_EQ(ReadSetting("TRADUTOR", "SOMENTE"), "");
}

TEST_F(SettingsFile, AnEmptySectionMeansKoravi) {
  Write(windows / "KORAVI.INI", "[KORAVI]\nPROG.HTM=browser\n");
  EXPECT_EQ(ReadSetting("", "PROG.HTM"), "browser");
  EXPECT_EQ(ReadSetting("", "ABSENT"), "");
}

TEST_F(SettingsFile, AtStandsForTheProgramDirectory) {
  const std::string s = startup.string();
  struct Case {
    const char* pgm;  // nullptr: no PGMKORAVI key
    const char* value;
    std::string expected;
  };
  // "@" is expanded when it stands alone or before a backslash, so "a@b" stays as it is. An absent
  // or empty PGMKORAVI, or one that itself begins with "@\", gives way to the start-up directory.
  const Case cases[] = {
      {"c:\\kvsys", "@", "c:\\kvsys"},
      {"c:\\kvsys", "@\\voz", "c:\\kvsys\\voz"},
      {"c:\\kvsys", "x@\\y", "xc:\\kvsys\\y"},
      {"c:\\kvsys", "@\\a@\\b", "c:\\kvsys\\ac:\\kvsys\\b"},
      {"c:\\kvsys", "a@b", "a@b"},
      {nullptr, "@\\voz", s + "\\voz"},
      {"", "@\\voz", s + "\\voz"},
      {"@\\outro", "@\\voz", s + "\\voz"},
      // A program directory holding "@\" is put in once, not again and again.
      {"c:\\k@\\v", "@\\voz", "c:\\k@\\v\\voz"},
      {"c:\\k@\\v", "x@\\y", "xc:\\k@\\v\\y"},
  };
  for (const auto& c : cases) {
    std::string ini = "[TESTE]\nVALOR=" + std::string(c.value) + "\n";
    if (c.pgm) ini += "[KORAVI]\nPGMKORAVI=" + std::string(c.pgm) + "\n";
    // Each row rewrites the file, so a row without PGMKORAVI cannot see the one of the row before.
    // It also needs ReadSetting to notice the new content on its next call.
    Write(windows / "KORAVI.INI", ini);
    EXPECT_EQ(ReadSetting("TESTE", "VALOR"), c.expected) << c.value << " with " << (c.pgm ? c.pgm : "none");
  }
}

TEST(SettingNumbers, WholeAndLeadingNumbers) {
  struct Case {
    const char* text;
    bool whole;
    int wholeValue;
    int leading;
  };
  // Blanks are accepted before a whole number but not after it: "12 " fails as a whole and still
  // leads with 12. "$" and "0x" both mean hexadecimal, so "$1F" is 16 + 15 = 31. "1e20" is no
  // whole number, and its leading part ends at the "e".
  const Case cases[] = {
      {"300", true, 300, 300},
      {"  42", true, 42, 42},
      {"-5", true, -5, -5},
      {"+7", true, 7, 7},
      {"$1F", true, 31, 31},
      {"0x10", true, 16, 16},
      {"300ms", false, 0, 300},
      {"abc", false, 0, 0},
      {"", false, 0, 0},
      {"12 ", false, 0, 12},
      // Beyond the integer range: its end, for the callers' bounds to hold.
      {"99999999999", true, INT_MAX, INT_MAX},
      {"2147483648", true, INT_MAX, INT_MAX},
      {"100000000000000000000", true, INT_MAX, INT_MAX},
      {"-2147483649", true, INT_MIN, INT_MIN},
      {"1e20", false, 0, 1},
  };
  for (const auto& c : cases) {
    int v = 0;
    EXPECT_EQ(WholeNumber(c.text, v), c.whole) << c.text;
    // In the rows that are not whole, wholeValue is a filler and v is not looked at.
    if (c.whole) {
      EXPECT_EQ(v, c.wholeValue) << c.text;
    }
    EXPECT_EQ(LeadingNumber(c.text), c.leading) << c.text;
  }
}

TEST(SettingYes, OnUnlessEmptyOrNo) {
  EXPECT_FALSE(YesSetting(""));
  EXPECT_FALSE(YesSetting("N"));
  EXPECT_FALSE(YesSetting("nao"));
  EXPECT_TRUE(YesSetting("S"));
  EXPECT_TRUE(YesSetting("1"));
  EXPECT_TRUE(YesSetting("yes"));
}

TEST_F(SettingsFile, TheSpeedLevel) {
  struct Case {
    const char* velocidade;
    int asked;
    int level;
  };
  // An asked level of 0 or -1 means the one in the settings, read by its leading digits: "5x" is
  // 5. A result outside the range falls to 3 and not to the nearest end, whether it came from the
  // file ("7") or from the caller (6, although the file says 2).
  const Case cases[] = {
      {"7", 0, 3}, {"2", 0, 2}, {"5x", -1, 5}, {"abc", 0, 3}, {"2", 4, 4}, {"2", 6, 3},
  };
  for (const auto& c : cases) {
    Write(windows / "KORAVI.INI", "[TRADUTOR]\nVELOCIDADE=" + std::string(c.velocidade) + "\n");
    EXPECT_EQ(SpeechLevel(c.asked), c.level) << c.velocidade << " asked " << c.asked;
  }
}

TEST_F(SettingsFile, TheNumberedSynthesizerKeysOfALevel) {
  Write(windows / "KORAVI.INI",
        "[SINTETIZADOR]\n"
        "DIFONES3=outra\n"
        "DIFONES5=portugues\n"
        "CORTEFON5=300ms\n"
        "SOBRAFON5=120\n"
        "INTERPAL5=abc\n"
        "CORTAFALA5=S\n"
        "RAPIDINHO5=N\n"
        "PAUSAPONTO5=300ms\n"
        "PAUSAVIRG5=90\n"
        "PAUSADOISPONTOS5=\n");
  // The level is the digit at the end of the key names, so DIFONES3 must have no effect here.
  ReadSynthesizerSettings(5);
  // The base name is cut to eight characters.
  EXPECT_EQ(diphone::State.DiphoneBaseName, "portugue");
  // Lengths in samples take the leading number, so "300ms" is 300, and "abc" for the word gap
  // gives 0.
  EXPECT_EQ(diphone::State.DiphoneCut, 300);
  EXPECT_EQ(diphone::State.DiphoneMinimum, 120);
  EXPECT_EQ(diphone::State.WordGap, 0);
  EXPECT_TRUE(wave::State.PeriodCutOn);
  EXPECT_FALSE(wave::State.FastRateOn);
  // Pauses want a whole number: the same "300ms" is refused here and the default of 250 stands.
  // The empty PAUSADOISPONTOS5 likewise gives its default, 200.
  EXPECT_EQ(speech_core::State.PeriodPause, 250);
  EXPECT_EQ(speech_core::State.CommaPause, 90);
  EXPECT_EQ(speech_core::State.ColonPause, 200);

  Write(windows / "KORAVI.INI", "[SINTETIZADOR]\nPAUSAPONTO1=300\nRAPIDINHO1=sim\n");
  // A second reading must not keep what the first one left: the period cut, on for level 5, goes
  // off because level 1 has no CORTAFALA key.
  ReadSynthesizerSettings(1);
  EXPECT_EQ(speech_core::State.PeriodPause, 300);
  EXPECT_EQ(diphone::State.DiphoneBaseName, "");
  EXPECT_FALSE(wave::State.PeriodCutOn);
  EXPECT_TRUE(wave::State.FastRateOn);
  // These flags are global and TearDown does not restore them, so they are cleared for the tests
  // that follow.
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;
}

// A mistyped length must not make a word gap of hours or a pause that never
// ends: every one is kept to what a listener could want.
TEST_F(SettingsFile, LengthsAreKeptInBounds) {
  // The same text is tried on lengths in samples and on pauses in milliseconds, whose bounds
  // differ: 11025 is just allowed as samples but is cut to 3000 as a pause.
  struct {
    const char* value;
    int samples, ms;
  } cases[] = {
      // The bounds the README promises: one second of samples, 3 s of pause.
      {"2147483647", 11025, 3000},
      {"0x7FFFFFFF", 11025, 3000},
      {"-2147483648", 0, 0},
      {"-5", 0, 0},
      {"11025", 11025, 3000},
      {"11026", 11025, 3000},
      {"400", 400, 400},
  };
  for (const auto& c : cases) {
    std::string ini = "[SINTETIZADOR]\n";
    for (const char* key : {"CORTEFON3", "SOBRAFON3", "INTERPAL3", "PAUSAPONTO3", "PAUSAVIRG3", "PAUSADOISPONTOS3"})
      ini += std::string(key) + "=" + c.value + "\n";
    Write(windows / "KORAVI.INI", ini);
    ReadSynthesizerSettings(3);
    EXPECT_EQ(diphone::State.DiphoneCut, c.samples) << c.value;
    EXPECT_EQ(diphone::State.DiphoneMinimum, c.samples) << c.value;
    EXPECT_EQ(diphone::State.WordGap, c.samples) << c.value;
    EXPECT_EQ(speech_core::State.PeriodPause, c.ms) << c.value;
    EXPECT_EQ(speech_core::State.CommaPause, c.ms) << c.value;
    EXPECT_EQ(speech_core::State.ColonPause, c.ms) << c.value;
  }
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;
}

// Every numeric key of the synthesizer at the values a user mistypes: each
// bounded, text taken as the key's default, and standard error says so only
// for a value beyond its bounds.
TEST_F(SettingsFile, EveryNumberIsBoundedAndOnlyABoundIsTold) {
  // Ties a key to the live variable it fills, so one loop can check them all.
  struct Key {
    const char* name;
    int* value;
    int high;
    int forText;  // what a value that is no number gives
  };
  diphone::TState& voice = diphone::State;
  speech_core::TState& speech = speech_core::State;
  const Key keys[] = {{"CORTEFON3", &voice.DiphoneCut, 11025, 0},      {"SOBRAFON3", &voice.DiphoneMinimum, 11025, 0},
                      {"INTERPAL3", &voice.WordGap, 11025, 0},         {"PAUSAPONTO3", &speech.PeriodPause, 3000, 250},
                      {"PAUSAVIRG3", &speech.CommaPause, 3000, 150}, {"PAUSADOISPONTOS3", &speech.ColonPause, 3000, 200}};
  struct Value {
    const char* text;
    // The markers are negative because a bounded result never is, so they cannot be taken for a
    // real value.
    int bounded;  // -2: the key's bound; -3: the key's text default
    bool told;
  };
  const Value values[] = {{"-1", 0, true},         {"0", 0, false},   {"2147483648", -2, true},
                          {"100000000000000000000", -2, true}, {"muito", -3, false}, {"300", 300, false}};
  for (const Key& k : keys)
    for (const Value& v : values) {
      SCOPED_TRACE(std::string(k.name) + "=" + v.text);
      // The file holds this one key, so a message on standard error can come from no other
      // setting.
      Write(windows / "KORAVI.INI", std::string("[SINTETIZADOR]\n") + k.name + "=" + v.text + "\n");
      ::testing::internal::CaptureStderr();
      ReadSynthesizerSettings(3);
      const std::string err = ::testing::internal::GetCapturedStderr();
      // For "2147483648" the marker -2 gives 11025 for CORTEFON3 and 3000 for PAUSAPONTO3; for
      // "muito" the marker -3 gives 0 and 250.
      EXPECT_EQ(*k.value, v.bounded == -2 ? k.high : v.bounded == -3 ? k.forText : v.bounded);
      // The message has to name the key, and silence is checked as strictly: 0, 300 and plain text
      // must not mention it.
      EXPECT_EQ(err.find(k.name) != std::string::npos, v.told) << err;
    }
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;
}

}  // namespace
