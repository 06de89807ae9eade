// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows services under the platform layer: the registry, profile
// files, paths of this machine and libraries, through the real calls.
#include "platform/win32_api.h"

#include "platform/platform.h"
#include "platform/win32/win32_system.h"
#include "tts/engine.h"
#include "voices/sapi5_objects.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class WindowsSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("teclora_win32_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\TecloraTest");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(WindowsSystem, RegistryValuesComeFromTheSystem) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\TecloraTest\\BR4", 0, nullptr, 0, KEY_WRITE,
                            nullptr, &k, nullptr),
            ERROR_SUCCESS);
  const char text[] = "c:\\vozes\\br4";
  RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
  const DWORD n = 7;
  RegSetValueExA(k, "Numero", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
  RegCloseKey(k);

  uint32_t type = 0;
  std::string data;
  ASSERT_TRUE(plat::RegistryQueryValue(plat::RegistryRoot::CurrentUser, "Software\\TecloraTest\\BR4", "",
                                       type, data));
  EXPECT_EQ(type, plat::RegString);
  EXPECT_EQ(data, "c:\\vozes\\br4");  // without its terminating zero
  ASSERT_TRUE(plat::RegistryQueryValue(plat::RegistryRoot::CurrentUser, "Software\\TecloraTest\\BR4",
                                       "Numero", type, data));
  EXPECT_EQ(type, static_cast<uint32_t>(REG_DWORD));
  EXPECT_EQ(data.size(), 4u);
  EXPECT_FALSE(plat::RegistryQueryValue(plat::RegistryRoot::CurrentUser, "Software\\TecloraTest\\BR4",
                                        "Falta", type, data));
  EXPECT_FALSE(plat::RegistryQueryValue(plat::RegistryRoot::CurrentUser, "Software\\TecloraTest\\Nada", "",
                                        type, data));
  // The engine's reader on top of it.
  std::string value;
  EXPECT_TRUE(ReadRegistryString(plat::RegistryRoot::CurrentUser, "Software\\TecloraTest\\BR4\\", value));
  EXPECT_EQ(value, "c:\\vozes\\br4");
}

TEST_F(WindowsSystem, ProfileFilesAreReadByTheSystem) {
  const fs::path ini = dir_ / "TESTE.INI";
  std::ofstream(ini, std::ios::binary) << "[VIDEO]\r\nCORES = 1F\r\nFonte=\"Lucida Console\"\r\n";
  const std::string file = ini.string();
  EXPECT_EQ(plat::GetProfileString("video", "cores", "x", file), "1F");
  EXPECT_EQ(plat::GetProfileString("VIDEO", "FONTE", "x", file), "Lucida Console");
  EXPECT_EQ(plat::GetProfileString("VIDEO", "NADA", "x", file), "x");
  EXPECT_EQ(plat::GetProfileString("VIDEO", "CORES", "x", (dir_ / "FALTA.INI").string()), "x");
}

TEST_F(WindowsSystem, PathsOfThisMachineStandAsTheyAre) {
  const std::string real = (dir_ / "a.wav").string();
  std::ofstream(real) << "x";
  EXPECT_EQ(plat::MapPath(real), real);
  // A file about to be written in a folder that exists.
  const std::string fresh = (dir_ / "novo.wav").string();
  EXPECT_EQ(plat::MapPath(fresh), fresh);
  // What this machine lacks is found beside the program.
  const std::string mapped = plat::MapPath("q:\\kvsys\\nada.wav");
  EXPECT_NE(mapped.find("drive_q"), std::string::npos) << mapped;
}

TEST_F(WindowsSystem, OurLibraryLoadsWithItsNames) {
  const std::string exe = plat::ModuleFileName();
  const std::string dll = exe.substr(0, exe.find_last_of("\\/")) + "\\mbrola.dll";
  plat::LibraryHandle lib = plat::LoadLibrary(dll);
  ASSERT_NE(lib, nullptr) << dll;
  EXPECT_NE(plat::GetProcAddress(lib, "init_MBR"), nullptr);
  EXPECT_NE(plat::GetProcAddress(lib, "appendf0_Phone"), nullptr);
  EXPECT_EQ(plat::GetProcAddress(lib, "nada_MBR"), nullptr);
  plat::FreeLibrary(lib);
  EXPECT_EQ(plat::LoadLibrary(exe.substr(0, exe.find_last_of("\\/")) + "\\nada.dll"), nullptr);
}

// A parameter handed to a program comes back to it as one argument,
// whatever it holds: the system's own parser reads it back.
TEST(QuotedArgument, ComesBackWhole) {
  const std::string cases[] = {"",           "simples",        "com espaços",   "a\"b",
                               "c:\\dir\\", "\\\"x",         "x & del *.*",   "fim\\\\",
                               "\"inteiro\"", "tab\tno meio"};
  for (const std::string& arg : cases) {
    SCOPED_TRACE(arg);
    const std::string line = "prog " + plat::win32::QuotedArgument(arg);
    std::wstring wide(line.begin(), line.end());
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(wide.c_str(), &argc);
    ASSERT_NE(argv, nullptr);
    ASSERT_EQ(argc, 2);
    EXPECT_EQ(std::wstring(argv[1]), std::wstring(arg.begin(), arg.end()));
    LocalFree(argv);
  }
}

// The system's voice object through COM: created, its voices listed, its
// completion event, where the service has one, signalled while it has
// nothing to say. (Wine's object has no voices and no completion event: the
// adapter then keeps the built-in voice.)
TEST_F(WindowsSystem, TheSystemVoiceObjectAnswersThroughCom) {
  ASSERT_TRUE(plat::Start(plat::StartOptions{plat::Backend::Headless}));
  sapi5::ISpeechVoice* voice = nullptr;
  ASSERT_FALSE(sapi5::Failed(sapi5::CreateVoice(voice)));
  ASSERT_NE(voice, nullptr);
  voice->SetEventInterests(sapi5::SVEAllEvents);
  sapi5::ISpeechObjectTokens* tokens = nullptr;
  ASSERT_FALSE(sapi5::Failed(voice->GetVoices("", "", tokens)));
  ASSERT_NE(tokens, nullptr);
  long count = -1;
  EXPECT_FALSE(sapi5::Failed(tokens->Count(count)));
  EXPECT_GE(count, 0);
  sapi5::ISpeechObjectToken* token = nullptr;
  EXPECT_TRUE(sapi5::Failed(tokens->Item(count, token)));  // one past the last
  for (long i = 0; i < count; ++i) {
    ASSERT_FALSE(sapi5::Failed(tokens->Item(i, token)));
    std::string name;
    token->GetAttribute("Name", name);
    token->Release();
  }
  tokens->Release();
  plat::EventHandle done = 0;
  if (!sapi5::Failed(voice->SpeakCompleteEvent(done))) EXPECT_TRUE(plat::WaitForEvent(done, 2000));
  voice->Release();
}

}  // namespace
