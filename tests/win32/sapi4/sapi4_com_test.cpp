// SPDX-License-Identifier: GPL-3.0-or-later
// The version-4 voice through the system's COM runtime: the adapter against
// our test server, registered under the service's class identifiers, with
// its notifications coming through the program's message pump; and the
// program itself, speaking through the server or, with nothing registered,
// through the built-in voice.
#include "platform/win32_api.h"

#include "console/keyboard.h"
#include "platform/platform.h"
#include "voices/sapi4.h"
#include "voices/voice_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

const char* const kClasses[] = {"{CB96B400-C743-11CD-80E5-00AA003E4B50}",   // the audio destination
                                "{D67C0280-C743-11CD-80E5-00AA003E4B50}"};  // the enumerator
const char* const kServer = "sapi4_test_server.dll";

fs::path Here() { return fs::path(plat::ModuleFileName()).parent_path(); }

// Under the classes root: Wine's COM reads the machine's classes only, not
// the current user's.
std::string ClassKey(const char* clsid) { return std::string("CLSID\\") + clsid; }

void RegisterServer() {
  const std::string dll = (Here() / kServer).string();
  for (const char* c : kClasses) {
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, (ClassKey(c) + "\\InprocServer32").c_str(), 0, nullptr, 0,
                              KEY_WRITE, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()), dll.size() + 1);
    const char model[] = "Apartment";
    RegSetValueExA(k, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), sizeof model);
    RegCloseKey(k);
  }
}

void UnregisterServer() {
  for (const char* c : kClasses) RegDeleteTreeA(HKEY_CLASSES_ROOT, ClassKey(c).c_str());
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Lines SplitLines(const std::string& text) {
  Lines lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

int Count(const Lines& lines, const std::string& prefix) {
  return static_cast<int>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

// Pumps as the program does until the condition holds, or 5 s pass.
template <typename Condition>
bool PumpUntil(Condition holds) {
  const ULONGLONG end = GetTickCount64() + 5000;
  while (!holds()) {
    if (GetTickCount64() > end) return false;
    PumpMessages();
    Sleep(5);
  }
  return true;
}

// Runs a program of the build with its output into a file; its exit code.
int RunProgram(const std::string& commandLine, const fs::path& output) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE out = CreateFileA(output.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (out == INVALID_HANDLE_VALUE) return -1;
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = out;
  si.hStdError = out;
  PROCESS_INFORMATION pi{};
  std::string line = commandLine;
  const std::string dir = Here().string();
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(), &si, &pi)) {
    CloseHandle(out);
    return -1;
  }
  DWORD code = static_cast<DWORD>(-1);
  if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0) GetExitCodeProcess(pi.hProcess, &code);
  else TerminateProcess(pi.hProcess, 99);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(out);
  return static_cast<int>(code);
}

class Sapi4Com : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(plat::Start(plat::StartOptions{})); }
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("teclora_sapi4_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    log_ = dir_ / "server.log";
    SetEnvironmentVariableA("TECLORA_SAPI4_LOG", log_.string().c_str());
    RegisterServer();
  }
  void TearDown() override {
    Sapi4End();
    sapi4_adapter::Reset();
    UnregisterServer();
    SetEnvironmentVariableA("TECLORA_SAPI4_LOG", nullptr);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  Lines Served() const { return SplitLines(ReadText(log_)); }
  void ClearServed() const { std::ofstream(log_, std::ios::binary | std::ios::trunc).flush(); }
  // The server's own answer: no object of it is alive (or it is not loaded).
  static bool ServerIdle() {
    HMODULE m = GetModuleHandleA(kServer);
    if (!m) return true;
    auto canUnload =
        reinterpret_cast<HRESULT(WINAPI*)()>(reinterpret_cast<void*>(GetProcAddress(m, "DllCanUnloadNow")));
    return canUnload && canUnload() == S_OK;
  }
  static bool Quiet() { return !Sapi4Busy(0); }

  fs::path dir_, log_;
};

TEST_F(Sapi4Com, TheVoiceNumberPicksAModeOfTheEnumerator) {
  struct Case {
    int voice;
    int nexts;
    const char* selected;
  };
  // 0 is the first; past the last, the last found stays selected.
  const Case cases[] = {{0, 1, "Select 1 audio"}, {2, 2, "Select 2 audio"}, {9, 9, "Select 3 audio"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice);
    ClearServed();
    ASSERT_TRUE(Sapi4Start(c.voice, 0, 0));
    const Lines served = Served();
    EXPECT_EQ(Count(served, "Next"), c.nexts);
    EXPECT_EQ(Count(served, c.selected), 1);
    EXPECT_EQ(Count(served, "Register 1"), 1);
    Sapi4End();
  }
  EXPECT_EQ(Sapi4VoiceNames(), (Lines{"Voz Um (Brasil)", "Voz Dois (Portugal)", "Voz Tr\xEAs (Brasil)"}));
}

TEST_F(Sapi4Com, SpeedAndPitchAreSetOnlyWhenNotZero) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  EXPECT_EQ(Count(Served(), "SpeedSet"), 0);
  EXPECT_EQ(Count(Served(), "PitchSet"), 0);
  Sapi4End();
  ClearServed();
  ASSERT_TRUE(Sapi4Start(1, 7, 3));
  EXPECT_EQ(Count(Served(), "SpeedSet 7"), 1);
  EXPECT_EQ(Count(Served(), "PitchSet 3"), 1);
}

TEST_F(Sapi4Com, WhatIsHandedOver) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  struct Case {
    const char* text;
    const char* handed;  // charset, flags, size with the ending zero, text; nullptr: nothing
  };
  const Case cases[] = {{"7", "TextData 0 0 3 7."},
                        {"  Bom dia  ", "TextData 0 0 8 Bom dia"},
                        {"   ", nullptr},
                        {"", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ClearServed();
    Sapi4Speak(c.text);
    const Lines served = Served();
    if (c.handed) EXPECT_EQ(served, Lines{c.handed});
    else EXPECT_TRUE(served.empty()) << served.front();
    EXPECT_TRUE(PumpUntil(Quiet));
  }
}

TEST_F(Sapi4Com, PendingAndBusyFollowTheNotificationsThroughThePump) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("Bom dia");
  // The engine posts its notifications: nothing has come before the pump.
  EXPECT_EQ(sapi4_adapter::State.SapiPendingTexts, 0);
  EXPECT_FALSE(sapi4_adapter::State.SapiAudioPlaying);
  ASSERT_TRUE(PumpUntil([] { return sapi4_adapter::State.SapiPendingTexts == 1; }));
  EXPECT_TRUE(sapi4_adapter::State.SapiAudioPlaying);
  EXPECT_TRUE(Sapi4Busy(1));
  EXPECT_TRUE(Sapi4Busy(0));
  // The text is done before the audio stops: mode 1 asks only for the first.
  ASSERT_TRUE(PumpUntil([] { return !Sapi4Busy(1); }));
  EXPECT_EQ(sapi4_adapter::State.SapiPendingTexts, 0);
  EXPECT_TRUE(Sapi4Busy(0));

  // The program's own wait, blocked until the next message, ends when the
  // audio stops. A watchdog keeps a wait that never ends from hanging the test.
  std::atomic<bool> finished{false}, rescued{false};
  std::thread watchdog([&] {
    for (int i = 0; i < 500 && !finished; ++i) Sleep(10);
    if (!finished) {
      rescued = true;
      plat::PostMessage(plat::NoWindow, plat::MsgUser, 0, 0);
    }
  });
  while (Sapi4Busy(0) && !rescued) {
    plat::WaitMessage();
    PumpMessages();
  }
  finished = true;
  watchdog.join();
  EXPECT_FALSE(rescued) << "the wait did not end when the audio stopped";
  EXPECT_FALSE(sapi4_adapter::State.SapiAudioPlaying);
  // The engine let go of the sink: our object for it is gone.
  EXPECT_EQ(Count(Served(), "TextDataDone left 0"), 1);
}

TEST_F(Sapi4Com, StopResetsTheAudioOnlyWhileItPlays) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("Bom dia");
  Sapi4Speak("Boa tarde");
  ASSERT_TRUE(PumpUntil([] { return sapi4_adapter::State.SapiAudioPlaying; }));
  Sapi4Stop();
  EXPECT_EQ(Count(Served(), "AudioReset"), 1);
  EXPECT_EQ(sapi4_adapter::State.SapiPendingTexts, 0);
  EXPECT_FALSE(sapi4_adapter::State.SapiAudioPlaying);
  // What the reset sends back later leaves the count at 0.
  ASSERT_TRUE(PumpUntil([&] { return Count(Served(), "AudioStop") == 1; }));
  EXPECT_EQ(sapi4_adapter::State.SapiPendingTexts, 0);
  // Both texts given back (the second may or may not have started by the
  // reset), and our objects for their sinks gone.
  const Lines served = Served();
  EXPECT_EQ(Count(served, "TextDataDone left 0") + Count(served, "TextDataDropped left 0"), 2);
  EXPECT_EQ(Count(served, "TextDataDone") + Count(served, "TextDataDropped"), 2);
  ClearServed();
  Sapi4Stop();
  EXPECT_EQ(Count(Served(), "AudioReset"), 0);
}

TEST_F(Sapi4Com, EndUnregistersAndReleasesEverything) {
  for (const bool speaking : {false, true}) {
    SCOPED_TRACE(speaking ? "while a text is spoken" : "idle");
    ClearServed();
    ASSERT_TRUE(Sapi4Start(1, 0, 0));
    EXPECT_FALSE(ServerIdle());
    if (speaking) {
      Sapi4Speak("Bom dia");
      ASSERT_TRUE(PumpUntil([] { return sapi4_adapter::State.SapiPendingTexts == 1; }));
    }
    Sapi4End();
    const Lines served = Served();
    // The engine held the last reference to our notification sink.
    EXPECT_EQ(Count(served, "UnRegister 1 left 0"), 1);
    EXPECT_EQ(Count(served, "Central released, 0 sinks registered"), 1);
    EXPECT_TRUE(ServerIdle());
    sapi4_adapter::Reset();
  }
}

TEST_F(Sapi4Com, WithNothingRegisteredTheStartFails) {
  UnregisterServer();
  EXPECT_FALSE(Sapi4Start(1, 0, 0));
  EXPECT_TRUE(Sapi4VoiceNames().empty());
  Sapi4Speak("Bom dia");  // nothing to speak with: dropped
  EXPECT_FALSE(Sapi4Busy(0));
  EXPECT_TRUE(Served().empty());
}

// The program, headless, with the version-4 voice chosen in its settings.
TEST_F(Sapi4Com, TheProgramSpeaksThroughTheServerOrElseWithItsOwnVoice) {
  std::string ini = ReadText(Here() / "drive_c" / "windows" / "KORAVI.INI");
  ASSERT_FALSE(ini.empty());
  ini = std::regex_replace(ini, std::regex("\nSAPI=N"), "\nSAPI=S");
  ini = std::regex_replace(ini, std::regex("\nTIPOSAPI=\\d+"), "\nTIPOSAPI=4");
  std::ofstream(dir_ / "KORAVI.INI", std::ios::binary) << ini;
  std::ofstream(dir_ / "keys.txt", std::ios::binary) << "Esc\n";
  const std::string run = "teclora.exe --settings \"" + (dir_ / "KORAVI.INI").string() + "\" --headless \"" +
                          (dir_ / "keys.txt").string() + "\" --events \"" + (dir_ / "events.txt").string() + "\"";
  for (const bool registered : {true, false}) {
    SCOPED_TRACE(registered ? "registered" : "not registered");
    if (!registered) UnregisterServer();
    ClearServed();
    ASSERT_EQ(RunProgram(run, dir_ / "out.txt"), 0) << ReadText(dir_ / "out.txt");
    const Lines events = SplitLines(ReadText(dir_ / "events.txt"));
    auto said = [&](const std::string& what) {
      return std::count_if(events.begin(), events.end(),
                           [&](const std::string& e) { return e.find(" say " + what) != std::string::npos; });
    };
    if (registered) {
      EXPECT_GT(said("system TECLORA,"), 0);
      EXPECT_EQ(said("group "), 0);
      EXPECT_EQ(Count(Served(), "TextData 0 0 9 TECLORA,"), 1);
    } else {
      EXPECT_EQ(said("system "), 0);
      EXPECT_GT(said("group "), 0);
      EXPECT_TRUE(Served().empty());
    }

    ASSERT_EQ(RunProgram("teclora.exe --list-voices", dir_ / "voices.txt"), 0);
    const std::string voices = ReadText(dir_ / "voices.txt");
    const std::string four = voices.substr(0, voices.find("TIPOSAPI=5"));
    if (registered) {
      EXPECT_NE(four.find("  1  Voz Um (Brasil)"), std::string::npos) << voices;
      EXPECT_NE(four.find("  3  Voz Tr\xC3\xAAs (Brasil)"), std::string::npos) << voices;
    } else {
      EXPECT_NE(four.find("nenhuma instalada"), std::string::npos) << voices;
    }
  }
}

}  // namespace
