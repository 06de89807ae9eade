// SPDX-License-Identifier: GPL-3.0-or-later
// Key to echo through the X server, for one voice type: a second X
// connection sends the key with XTest and takes the time after XSync; the
// program reads it from its window as a user's key and answers it; the time
// of the answer is taken in the sound device's mixer (sdl_audio's watch).
//   letter   the field editor's echo of a typed letter (stop, then the
//            letter's recorded wave): nothing sounding, device asleep
//   named    the keyboard exploration naming the space bar (its catalog
//            text "<barra de espaços>", spoken by the voice itself; the
//            bracket makes espeak-ng open with a pause of its own)
//   word     the key answered with a word the voice speaks ("espaço")
//   cut      a line is being spoken; the key cuts it (key -> the first
//            device buffer without it), then the letter's echo
// Usage, under an X server (bench/run_key_echo.sh starts one):
//   bench_key_echo builtin|engine|espeak|speechd [RUNS]
// speechd plays on the service's own output, which this cannot hear: its
// named echo is left out and its cut is timed to the service's cancel.
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"
#include "platform/sdl/sdl_video.h"
#include "speech/speech.h"
#include "speech/startup.h"
#include "tutor/messages.h"
#include "voices/dispatch.h"

#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const char* kLine = "Escolha a fase que quer treinar, de um a cinco, ou tecle Esc para sair do programa.";

double Ms(uint64_t from, uint64_t to) {
  return 1000.0 * (static_cast<double>(to) - static_cast<double>(from)) /
         static_cast<double>(SDL_GetPerformanceFrequency());
}

struct Series {
  const char* name;
  std::vector<double> ms;
  int missed = 0;
  void Print(const char* voice) const {
    if (ms.empty()) {
      std::printf("%-8s %-31s no figure (%d runs missed)\n", voice, name, missed);
      return;
    }
    std::vector<double> v = ms;
    std::sort(v.begin(), v.end());
    const double p95 = v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)];
    std::printf("%-8s %-31s median %7.1f ms   p95 %7.1f ms   max %7.1f ms   (%zu runs%s)\n", voice, name,
                v[v.size() / 2], p95, v.back(), v.size(),
                missed ? (", " + std::to_string(missed) + " missed").c_str() : "");
  }
};

// The key sender: its own display connection, as another program would be.
struct Sender {
  Display* dpy = nullptr;
  KeyCode code = 0;
  std::atomic<uint64_t> sentAt{0};
  std::thread thread;

  bool Open(KeySym sym) {
    dpy = XOpenDisplay(nullptr);
    if (!dpy) return false;
    int ev, er, maj, min;
    if (!XTestQueryExtension(dpy, &ev, &er, &maj, &min)) return false;
    code = XKeysymToKeycode(dpy, sym);
    return code != 0;
  }
  void PointAt(SDL_Window* w) {
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(w, &x, &y);
    SDL_GetWindowSize(w, &width, &height);
    XTestFakeMotionEvent(dpy, -1, x + width / 2, y + height / 2, CurrentTime);
    XSync(dpy, False);
  }
  // Presses and releases the key after delayMs; what to watch is armed
  // just before the press reaches the server.
  void SendAfter(unsigned delayMs, sdlaudio::Watch watch) {
    if (thread.joinable()) thread.join();
    sentAt = 0;
    thread = std::thread([this, delayMs, watch] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      sdlaudio::WatchFor(watch);
      XTestFakeKeyEvent(dpy, code, True, CurrentTime);
      XSync(dpy, False);
      sentAt = SDL_GetPerformanceCounter();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      XTestFakeKeyEvent(dpy, code, False, CurrentTime);
      XSync(dpy, False);
    });
  }
  void Join() {
    if (thread.joinable()) thread.join();
  }
};

void WaitQuiet() {
  while (SpeechBusy()) plat::WaitMessage();
}

// The counter once it is set, or 0 after a second.
uint64_t Await(uint64_t (*counter)()) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (!counter() && std::chrono::steady_clock::now() < until) {
    PumpMessages();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return counter();
}

// A copy of the shipped settings with the voice switched on.
std::string WriteSettings(const std::string& voice) {
  std::ifstream in(plat::DataDirectory() + "/drive_c/windows/KORAVI.INI", std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  std::string ini = all.str();
  const int type = voice == "engine" ? 3 : voice == "speechd" ? 5 : 4;
  ini = std::regex_replace(ini, std::regex("\nSAPI=N"), voice == "builtin" ? "\nSAPI=N" : "\nSAPI=S");
  ini = std::regex_replace(ini, std::regex("\nTIPOSAPI=[0-9]+"), "\nTIPOSAPI=" + std::to_string(type));
  const std::string path = std::filesystem::temp_directory_path() /
                           ("teclora_key_echo_" + std::to_string(::getpid()) + ".ini");
  std::ofstream(path, std::ios::binary) << ini;
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string voice = argc > 1 ? argv[1] : "builtin";
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 30;
  if (voice != "builtin" && voice != "engine" && voice != "espeak" && voice != "speechd") {
    std::fprintf(stderr, "usage: bench_key_echo builtin|engine|espeak|speechd [RUNS]\n");
    return 2;
  }
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "bench_key_echo needs an X server (bench/run_key_echo.sh starts one)\n");
    return 2;
  }
  setenv("SDL_AUDIODRIVER", "disk", 0);
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 0);
  const std::string settings = WriteSettings(voice);
  plat::SetSettingsFile(settings);
  if (!plat::Start(plat::StartOptions{})) return 1;
  ConsoleStartup();
  VoicesStartup();
  ClearScreen();
  SpeechStart(0, "");
  std::filesystem::remove(settings);
  if (voice != "builtin" && !speech_core::State.SystemVoiceActive) {
    std::fprintf(stderr, "the %s voice does not start\n", voice.c_str());
    return 1;
  }
  if (!sdlaudio::Available()) {
    std::fprintf(stderr, "no audio device\n");
    return 1;
  }
  Sender letter, space;
  if (!letter.Open(XK_a) || !space.Open(XK_space)) {
    std::fprintf(stderr, "no XTest on this X server\n");
    return 1;
  }
  // The window must have the pointer (no window manager: focus follows it).
  for (int i = 0; i < 100 && !sdlvideo::Window(); ++i) plat::Sleep(10);
  SDL_Window* w = sdlvideo::Window();
  if (!w) return 1;
  PumpMessages();
  plat::Sleep(300);
  letter.PointAt(w);
  SpeakText("pronto");
  WaitQuiet();

  std::mt19937 random(7);
  std::uniform_int_distribution<int> jitter(0, 60);
  Series typed{"key -> letter echo (idle)", {}}, named{"key -> named key (idle)", {}},
      word{"key -> word by the voice", {}},
      cut{"key -> silence (line cut)", {}}, after{"key -> letter echo (after cut)", {}};
  for (int run = 0; run < runs; ++run) {
    // The letter, with the device asleep as at a prompt.
    WaitQuiet();
    letter.SendAfter(250 + jitter(random), sdlaudio::Watch::Loud);
    ReadKeyAndSpeak();
    uint64_t loud = Await(sdlaudio::FirstLoudCounter);
    letter.Join();
    if (loud) typed.ms.push_back(Ms(letter.sentAt, loud));
    else ++typed.missed;
    DiscardKeys();

    // The space bar named by the voice, as the exploration does.
    if (voice != "speechd") {
      WaitQuiet();
      space.SendAfter(250 + jitter(random), sdlaudio::Watch::Loud);
      uint8_t code = ReadKeyCode();
      StopSpeech();
      if (code == ' ') SpeakMessage("KVTECBCO", 0);
      loud = Await(sdlaudio::FirstLoudCounter);
      space.Join();
      if (loud) named.ms.push_back(Ms(space.sentAt, loud));
      else ++named.missed;
      DiscardKeys();

      WaitQuiet();
      space.SendAfter(250 + jitter(random), sdlaudio::Watch::Loud);
      code = ReadKeyCode();
      StopSpeech();
      if (code == ' ') SpeakText("espa\xE7o");
      loud = Await(sdlaudio::FirstLoudCounter);
      space.Join();
      if (loud) word.ms.push_back(Ms(space.sentAt, loud));
      else ++word.missed;
      DiscardKeys();
    }

    // A line cut by the key, then the letter's echo.
    WaitQuiet();
    letter.SendAfter(600 + jitter(random), sdlaudio::Watch::Reset);
    SpeakText(kLine);
    while (!KeyAvailable() && SpeechBusy()) plat::WaitMessage();
    uint64_t silenced = 0;
    if (voice == "speechd") {
      // The key is seen here; the stop returns on the service's cancel.
      ReadKeyCode();
      StopSpeech();
      silenced = SDL_GetPerformanceCounter();
      sdlaudio::WatchFor(sdlaudio::Watch::Loud);
      SpeakChar('a');
    } else {
      ReadKeyAndSpeak();
      silenced = Await(sdlaudio::SilencedCounter);
    }
    loud = Await(sdlaudio::FirstLoudCounter);
    letter.Join();
    if (silenced) cut.ms.push_back(Ms(letter.sentAt, silenced));
    else ++cut.missed;
    if (loud) after.ms.push_back(Ms(letter.sentAt, loud));
    else ++after.missed;
    DiscardKeys();
  }
  WaitQuiet();
  for (const Series* s : {&typed, &named, &word, &cut, &after})
    if (voice != "speechd" || (s != &named && s != &word)) s->Print(voice.c_str());
  std::fflush(stdout);
  SpeechEnd();
  plat::Exit(0);
}
