// SPDX-License-Identifier: GPL-3.0-or-later
// Key to silence with each system voice, through the speech core as the
// tutor uses it: a line is handed to the voice, a key arrives while it
// speaks, and the core's next busy test stops the voice.
//   version 4 (espeak-ng through our wave-out): virtual ms from the key to
//     the device reset on the headless clock, plus the real CPU time;
//   version 5 (speech-dispatcher): real ms from the key to the service's
//     cancel event, measured only under tests/voices/speechd_real.sh, which
//     starts a private service that needs no sound card.
// Usage: [tests/voices/speechd_real.sh] bench_system_voice_silence [runs]
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "speech/speech.h"
#include "wave/wave.h"
#include "voices/sapi4.h"
#include "voices/sapi5.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* kLine = "Escolha a fase que quer treinar, de um a cinco, ou tecle Esc para sair do programa.";

bool Start4(int v, int s, int p, TVoiceType) { return Sapi4Start(v, s, p); }
void End4() { Sapi4End(); }
bool Busy4(int mode) {
  PumpMessages();
  return Sapi4Busy(mode);
}
const TSystemVoice kVoice4{Start4, End4, Sapi4Speak, Busy4, Sapi4Stop};

bool Start5(int v, int s, int, TVoiceType) { return Sapi5Start(v, s); }
bool Busy5(int) {
  PumpMessages();
  return Sapi5Busy();
}
const TSystemVoice kVoice5{Start5, Sapi5End, Sapi5Speak, Busy5, Sapi5Stop};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

uint64_t EventTime(const std::string& prefix, uint64_t after) {
  for (const auto& e : plat::headless::Events())
    if (e.ms >= after && e.what.rfind(prefix, 0) == 0) return e.ms;
  return 0;
}

void Fresh() {
  plat::headless::Reset();
  ConsoleStartup();
  ClearScreen();
  StopWave();
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  plat::StartOptions options;
  options.backend = plat::Backend::Headless;
  if (!plat::Start(options)) return 1;

  std::vector<double> virtualMs, cpuUs;
  for (int r = 0; r < runs; ++r) {
    Fresh();
    speech_core::State.SystemVoice = &kVoice4;
    speech_core::State.SystemVoiceActive = Sapi4Start(1, 0, 0);
    if (!speech_core::State.SystemVoiceActive) {
      std::printf("version 4: no espeak-ng voice\n");
      break;
    }
    SpeakText(kLine);
    // Real time for the service's thread to hand the sound back.
    for (int i = 0; i < 2000 && !sapi4_adapter::State.SapiAudioPlaying; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      PumpMessages();
    }
    std::string err;
    plat::headless::LoadScript("wait 400\n\"x\"\n", err);
    const uint64_t from = plat::TickCount();
    while (!KeyAvailable()) plat::WaitMessage();
    const uint64_t key = EventTime("type ", from);
    const auto t0 = std::chrono::steady_clock::now();
    while (SpeechBusy()) plat::WaitMessage();
    const auto t1 = std::chrono::steady_clock::now();
    const uint64_t reset = EventTime("wave reset", key);
    if (std::getenv("BENCH_EVENTS")) std::fputs(plat::headless::EventsText().c_str(), stderr);
    virtualMs.push_back(static_cast<double>(reset - key));
    cpuUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    Sapi4End();
    speech_core::State.SystemVoiceActive = false;
  }
  if (!virtualMs.empty())
    std::printf("version 4 (espeak-ng, our wave-out): key to device reset median %.0f ms (virtual), "
                "work in the stop %.0f us real, %d runs\n",
                Median(virtualMs), Median(cpuUs), static_cast<int>(virtualMs.size()));

  std::fflush(stdout);
  // Version 5 speaks on the service's own sound output in real time.
  std::vector<double> realMs;
  const char* spd = std::getenv("TECLORA_SPEECHD_TEST");
  if (!spd || std::string(spd) != "1") {
    std::printf("version 5: run under tests/voices/speechd_real.sh to measure\n");
    return 0;
  }
  for (int r = 0; r < runs; ++r) {
    Fresh();
    speech_core::State.SystemVoice = &kVoice5;
    speech_core::State.SystemVoiceActive = Sapi5Start(1, 0);
    if (!speech_core::State.SystemVoiceActive) {
      std::printf("version 5: the speech service does not answer\n");
      break;
    }
    // The private service plays into a null driver, which takes the sound as
    // fast as it is made: a long text keeps it busy, and the key comes soon.
    std::string longText;
    for (int i = 0; i < 12; ++i) longText += std::string(kLine) + " ";
    SpeakText(longText);
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    if (!Sapi5Busy()) std::printf("version 5: the line had ended before the key\n");
    // The stop returns when the service has reported its cancel.
    const auto t0 = std::chrono::steady_clock::now();
    StopSpeech();
    const auto t1 = std::chrono::steady_clock::now();
    realMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    Sapi5End();
    speech_core::State.SystemVoiceActive = false;
  }
  if (!realMs.empty())
    std::printf("version 5 (speech-dispatcher): stop to cancel event median %.1f ms real (%.1f..%.1f), %d runs\n",
                Median(realMs), *std::min_element(realMs.begin(), realMs.end()),
                *std::max_element(realMs.begin(), realMs.end()), static_cast<int>(realMs.size()));
  return 0;
}
