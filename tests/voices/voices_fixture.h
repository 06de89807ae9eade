// SPDX-License-Identifier: GPL-3.0-or-later
// The speech fixture with the engine's data of the build, the stand-in
// synthesis library and an empty diphone voice that opens, so that speech
// start-up can choose a system voice.
#pragma once

#include "speech/speech_fixture.h"
#include "tts/engine.h"
#include "tts/mbrola_binding.h"
#include "voices/dispatch.h"
#include "voices/voice_player.h"

#include <cmath>
#include <numeric>

inline const std::string EngineData = std::string(TECLORA_BUILD_DIR) + "/drive_c/kvsys/lirafontts/";

class VoicesTest : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    unsetenv("TECLORA_MBROLA_LIB");
    dispatch::Reset();
    voice_player::Reset();
    std::filesystem::create_directories(root_ / "difones");
    WriteSilentVoice("VOZ");
    WriteSmallRules();
  }
  void TearDown() override {
    dispatch::Reset();
    EngineClose();
    DiphoneClose();
    SpeechTest::TearDown();
  }
  // Settings that open the empty diphone voice and, with type >= 0, ask
  // for that system voice; the engine finds the stand-in library.
  void Settings(int type, const std::string& servfala = "", bool realLibrary = false) {
    std::string ini = "[TRADUTOR]\ndirLetras=" + Path("letras") + "\nDIRDIFONES=" + Path("difones") +
                      "\nDIRLETRAS=" + Path("letras") + "\nVELOCIDADE=3\n" +
                      (type >= 0 ? "SAPI=S\n" : "SAPI=N\n") + "[SINTETIZADOR]\nDIFONES3=VOZ\n";
    if (type >= 0) ini += "[SERVFALA]\nTIPOSAPI=" + std::to_string(type) + "\n" + servfala;
    ini += "[LIRAFONTTS]\nDIR=" + EngineData + "\n";
    ini += realLibrary ? "MBROLA_LIB=" + RealLibrary() + "\nMBROLA_DB=" + EngineData + "br4\n"
                       : std::string("MBROLA_LIB=") + FAKE_MBROLA + "\n";
    WriteSettings(ini);
    VoicesStartup();
  }
  // Our synthesis library and its voice, when the build has them.
  static std::string RealLibrary() { return std::string(TECLORA_BUILD_DIR) + "/libkvmbrola.so"; }
  static bool RealLibraryBuilt() {
    return std::filesystem::exists(RealLibrary()) && std::filesystem::exists(EngineData + "br4");
  }
  // The samples of every 16000 Hz block played so far, in order.
  static std::vector<int16_t> EngineSamples(size_t fromBlock = 0) {
    std::vector<int16_t> out;
    const auto& waves = plat::headless::Waves();
    for (size_t i = fromBlock; i < waves.size(); ++i) {
      if (waves[i].format.samplesPerSec != 16000 || waves[i].format.bitsPerSample != 16) continue;
      const auto& b = waves[i].bytes;
      for (size_t k = 0; k + 1 < b.size(); k += 2)
        out.push_back(static_cast<int16_t>(b[k] | (b[k + 1] << 8)));
    }
    return out;
  }
};

// Pitch of each voiced 40 ms frame (10 ms apart), by autocorrelation
// between 60 and 400 Hz; unvoiced and quiet frames are left out.
inline std::vector<double> PitchTrack(const std::vector<int16_t>& s, int rate = 16000) {
  std::vector<double> out;
  const int frame = rate / 25, hop = rate / 100;
  const int minLag = rate / 400, maxLag = rate / 60;
  for (size_t start = 0; start + frame + maxLag < s.size(); start += hop) {
    double energy = 0;
    for (int i = 0; i < frame; ++i) energy += double(s[start + i]) * s[start + i];
    if (energy / frame < 150.0 * 150.0) continue;
    std::vector<double> r(maxLag + 2, 0.0);
    double best = 0;
    for (int lag = minLag; lag <= maxLag + 1; ++lag) {
      double c = 0, e2 = 0;
      for (int i = 0; i < frame; ++i) {
        c += double(s[start + i]) * s[start + i + lag];
        e2 += double(s[start + i + lag]) * s[start + i + lag];
      }
      r[lag] = c / std::sqrt(energy * e2 + 1);
      best = std::max(best, r[lag]);
    }
    // The shortest period that is nearly as good: no octave errors.
    int bestLag = 0;
    for (int lag = minLag + 1; lag <= maxLag && !bestLag; ++lag)
      if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) bestLag = lag;
    if (!bestLag) continue;
    if (best > 0.6) out.push_back(double(rate) / bestLag);
  }
  return out;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}
