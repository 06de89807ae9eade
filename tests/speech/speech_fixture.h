// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh console, wave device and speech state on the headless backend for
// each test, with fixture waves in a temporary letters directory and every
// sound the core asks for recorded.
#pragma once

#include "console/keyboard.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/cp1252.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "diphone/diphone.h"
#include "diphone/diphone_trace.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "wave/wave.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

struct SpeechEnded {
  int code;
};

inline std::vector<std::string>& SpeechLog() {
  static std::vector<std::string> log;
  return log;
}

// An 8-bit mono 11025 Hz wave image with n samples of value v.
inline TWaveBuffer ToneWave(uint32_t n, uint8_t v = 200, uint32_t rate = 11025, int bits = 8,
                            int channels = 1) {
  TWaveBuffer b(44 + n, v);
  FillWaveHeader(b.data(), n, rate, bits, channels);
  return b;
}

class SpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    root_ = fs::temp_directory_path() /
            ("teclora_speech_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "windows");
    fs::create_directories(root_ / "letras");
    fs::create_directories(root_ / "palavras");
    setenv("TECLORA_CONFIG_DIR", (root_ / "windows").c_str(), 1);
    plat::headless::Reset();
    plat::SetExitHook([](int code) { throw SpeechEnded{code}; });
    ConsoleStartup();
    StopWave();  // forget a device the reset closed under us
    wave::Reset();
    speech_core::Reset();
    diphone::Reset();
    speech_core::State.LettersDir = diphone::State.SynthLettersDir = (root_ / "letras").string() + "/";
    speech_core::State.WordsDir = (root_ / "palavras").string() + "/";
    SpeechLog().clear();
    speech_core::State.SpeechTrace = [](const std::string& e) { SpeechLog().push_back(e); };
    // The diphone voice speaks into nothing: these tests look at what the
    // core hands it, not at its sound.
    diphone::State.DiphoneSampleSink = [](const uint8_t*, size_t) {};
    diphone::State.DiphoneLookup = [](const std::string&) { return true; };
  }
  void TearDown() override {
    speech_core::Reset();
    diphone::Reset();
    wave::Reset();
    plat::SetExitHook(nullptr);
    std::filesystem::remove_all(root_);
  }

  void Script(const std::string& text) {
    std::string err;
    ASSERT_TRUE(plat::headless::LoadScript(text, err)) << err;
  }

  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }

  void WriteFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::ofstream(root_ / relative, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // The smallest diphone voice that opens and says nothing of its own: one
  // unit no text asks for, one rule, one exception.
  void WriteSilentVoice(const std::string& base) const {
    WriteFile("difones/" + base + ".IND", {1, '#', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    WriteFile("difones/" + base + ".DIF", {128});
  }
  void WriteSmallRules() const {
    const std::string rules = "(A)=a|\n", exceptions = "kkkk=kkkk\n";
    WriteFile("difones/regras.rgr", std::vector<uint8_t>(rules.begin(), rules.end()));
    WriteFile("difones/portug.exc", std::vector<uint8_t>(exceptions.begin(), exceptions.end()));
  }
  void WriteSettings(const std::string& text) const {
    std::ofstream(root_ / "windows" / "KORAVI.INI", std::ios::binary) << text;
  }

  template <class F>
  int ExitCodeOf(F f) {
    try {
      f();
    } catch (const SpeechEnded& e) {
      return e.code;
    }
    return -1;
  }

  static std::vector<std::string> Log() { return SpeechLog(); }

  static std::vector<uint32_t> WaveLengths() {
    std::vector<uint32_t> out;
    for (const auto& w : plat::headless::Waves()) out.push_back(static_cast<uint32_t>(w.bytes.size()));
    return out;
  }

  std::filesystem::path root_;
};
