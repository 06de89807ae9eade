// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program, headless, with the built voice and recordings: from the
// greeting through an exploration of every kind of key to the farewell.
// Each key's written name is on the screen (recorded by the key file's
// `screen` item) and each key is heard by its own recording.
#include "platform/cp1252.h"

#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The length of a wave's samples as a wave block of the device carries them.
uint32_t BlockBytes(const std::string& path) {
  std::string w = ReadFile(path);
  size_t pos = 12;
  while (pos + 8 <= w.size()) {
    uint32_t size = 0;
    for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(w[pos + 4 + i])) << (8 * i);
    if (w.compare(pos, 4, "data") == 0) return std::max<uint32_t>(size, 256);
    pos += 8 + size + (size & 1);
  }
  return 0;
}

std::string NoBlanks(std::string s) {
  std::string out;
  for (char c : s)
    if (c != ' ') out += c;
  return out;
}

struct Key {
  std::string script;     // key-file lines
  std::string anchor;     // the event after which its recording is heard
  std::string name;       // what it writes (UTF-8), blanks ignored
  std::string recording;  // the wave heard first after the anchor, relative to the build
};

std::string Letter(int code) { return "drive_c/kvsys/som/letras/_" + std::to_string(code) + ".wav"; }

const std::vector<Key>& Keys() {
  static const std::vector<Key> keys = {
      {"Backspace", "key down Backspace", "<backspace>", "KVTECBS.wav"},
      {"Tab", "key down Tab", "<tab>", "KVTECTAB.wav"},
      {"Space", "key down Space", "<barra de espaços>", "KVTECBCO.wav"},
      {"\"'\"", "type \"'\"", "<apóstrofo>", "KVTECAPO.wav"},
      {"\"´\"", "type \"´\"", "<agudo>", "KVTECAGU.wav"},
      {"\"Þ\"", "type \"Þ\"", "", ""},  // a beep
      {"\"ß\"", "type \"ß\"", "", ""},  // dropped
      {"\"a\"", "type \"a\"", "a", Letter('a')},
      {"Shift+Z", "key down Z", "Z", Letter('Z')},
      {"\"5\"", "type \"5\"", "5", Letter('5')},
      {"\"ç\"", "type \"ç\"", "ç", Letter(0xE7)},
      {"\"!\"", "type \"!\"", "!", Letter('!')},
      {"Ctrl+A", "key down A", "", ""},
      {"Alt+Q\n\"b\"", "type \"b\"", "b", Letter('b')},
      {"F1", "key down F1", "f1", Letter('f')},
      {"F2", "key down F2", "f2", Letter('f')},
      {"F3", "key down F3", "f3", Letter('f')},
      {"F4", "key down F4", "f4", Letter('f')},
      {"F5", "key down F5", "f5", Letter('f')},
      {"F6", "key down F6", "f6", Letter('f')},
      {"F7", "key down F7", "f7", Letter('f')},
      {"F8", "key down F8", "", ""},  // the time
      {"F9", "key down F9", "f9", Letter('f')},
      {"F10", "key down F10", "f10", "KVTECF10.wav"},
      {"F11", "key down F11", "f11", Letter('f')},
      {"F12", "key down F12", "f12", Letter('f')},
      {"Ctrl+F8", "key down F8", "", ""},  // the date
      {"Home", "key down Home", "<home>", "KVTECHOM.wav"},
      {"Up", "key down Up", "<cima>", "KVTECCIM.wav"},
      {"PgUp", "key down PgUp", "<page up>", "KVTECPGU.wav"},
      {"Left", "key down Left", "<esquerda>", "KVTECESQ.wav"},
      {"Right", "key down Right", "<direita>", "KVTECDIR.wav"},
      {"End", "key down End", "<end>", "KVTECEND.wav"},
      {"Down", "key down Down", "<baixo>", "KVTECBAI.wav"},
      {"PgDn", "key down PgDn", "<page down>", "KVTECPGD.wav"},
      {"Insert", "key down Insert", "<ins>", "KVTECINS.wav"},
      {"Delete", "key down Delete", "<del>", "KVTECDEL.wav"},
      {"Ctrl+Home", "key down Home", "", ""},
      {"Enter", "key down Enter", "<enter>", "KVTECENT.wav"},
      {"CapsLock", "key down CapsLock", "<caps lock>", "KVCAPS.wav"},
      {"CapsLock", "key down CapsLock", "<sem caps lock>", "KVNOCAPS.wav"},
      {"NumLock", "key down NumLock", "<num.lock>", "KVNUM.wav"},
      {"NumLock", "key down NumLock", "<sem num.lock>", "KVNONUM.wav"},
      {"down Shift\nwait 300\nup Shift", "key up Shift", "<shift>", "KVSHIFT.wav"},
      {"down RAlt\nwait 300\nup RAlt", "key up RAlt", "<control alt>", "KVCTLALT.wav"},
      {"down Ctrl\nwait 300\nup Ctrl", "key up Ctrl", "<control>", "KVCONTRL.wav"},
      {"down Alt\nwait 300\nup Alt", "key up Alt", "<alt>", "KVALT.wav"},
      {"down LWin\nwait 300\nup LWin", "key up LWin", "<iniciar>", "KVBLWIN.wav"},
      {"down RWin\nwait 300\nup RWin", "key up RWin", "<iniciar>", "KVBRWIN.wav"},
      {"down Apps\nwait 300\nup Apps", "key up Apps", "<aplicações>", "KVBRAPPL.wav"},
      {"down Pause\nwait 300\nup Pause", "key up Pause", "<pause>", "KVBPAUSE.wav"},
      {"down ScrollLock\nwait 300\nup ScrollLock", "key up ScrollLock", "<scroll lock>", "KVBSLOCK.wav"},
      {"down PrintScreen\nwait 300\nup PrintScreen", "key up PrintScreen", "<print screen>", "KVBPRSCR.wav"},
      {"screen\nEsc", "key down Esc", "<escape>", "KVTECESC.wav"},
  };
  return keys;
}

TEST(ExplorationCourse, EveryKeyIsWrittenAndHeardByItsRecording) {
  const std::string build = TECLORA_BUILD_DIR;
  const std::string dir = ::testing::TempDir() + "/exploration_course-" + std::to_string(getpid());
  ASSERT_EQ(std::system(("mkdir -p '" + dir + "'").c_str()), 0);
  // Enter at the first prompt; after the exploration, Esc where the
  // instructions wait for a key: the farewell.
  std::string keys = "Enter\n";
  for (const Key& k : Keys()) keys += k.script + "\n";
  keys += "Esc\n";
  const std::string keyFile = dir + "/keys.txt", events = dir + "/events.txt", out = dir + "/out.txt";
  std::ofstream(keyFile, std::ios::binary) << keys;
  const std::string cmd = "cd '" + build + "' && env -u TECLORA_CONFIG_DIR -u TECLORA_DRIVES ./teclora --headless '" +
                          keyFile + "' --events '" + events + "' > '" + out + "' 2>'" + dir + "/err.txt'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(dir + "/err.txt");

  std::vector<std::string> screen = Lines(ReadFile(out));
  while (!screen.empty() && screen.back().empty()) screen.pop_back();
  ASSERT_GE(screen.size(), 2u);
  EXPECT_EQ(screen[screen.size() - 2], "Fim de programa");
  EXPECT_EQ(screen.back(), "Vexilor agradece!");

  std::vector<std::string> log;
  for (const std::string& line : Lines(ReadFile(events))) {
    size_t sp = line.find(' ');
    log.push_back(sp == std::string::npos ? line : line.substr(sp + 1));
  }

  // The screen as the `screen` item found it: the rows recorded right
  // before the exploration's Esc (the first Esc of the run).
  std::vector<std::string> rows;
  size_t esc = 0;
  while (esc < log.size() && log[esc] != "key down Esc") ++esc;
  for (size_t i = esc; i > 0 && log[i - 1].rfind("screen ", 0) == 0; --i)
    rows.insert(rows.begin(), log[i - 1].substr(log[i - 1].find(' ', 7) + 1));
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0], "Para reconhecer e treinar o teclado, tecle enter.");
  EXPECT_EQ(rows[2], "Aperte as teclas e eu falarei.");
  EXPECT_EQ(rows[3], "O teste será terminado quando você apertar ESCAPE");
  std::string shown, want;
  for (size_t i = 4; i < rows.size(); ++i) shown += rows[i];
  for (const Key& k : Keys())
    if (k.anchor != "key down Esc") want += k.name;
  EXPECT_EQ(NoBlanks(shown), NoBlanks(want));

  // After each key, the first sound is its recording.
  size_t at = 0;
  for (const Key& k : Keys()) {
    SCOPED_TRACE(k.script);
    while (at < log.size() && log[at] != k.anchor) ++at;
    ASSERT_LT(at, log.size()) << "no event " << k.anchor;
    size_t wave = at++;
    if (k.recording.empty()) continue;
    while (wave < log.size() && log[wave].rfind("wave queued", 0) != 0) ++wave;
    ASSERT_LT(wave, log.size());
    const uint32_t bytes = BlockBytes(build + "/" + k.recording);
    ASSERT_GT(bytes, 0u) << k.recording;
    EXPECT_EQ(log[wave], "wave queued 11025 Hz 8 bit 1 ch " + std::to_string(bytes) + " bytes") << k.recording;
  }
  // The closing line follows Esc, said from its recording too.
  size_t closing = at;
  uint32_t fimtst = BlockBytes(build + "/KVFIMTST.wav");
  while (closing < log.size() && log[closing] != "wave queued 11025 Hz 8 bit 1 ch " + std::to_string(fimtst) + " bytes")
    ++closing;
  EXPECT_LT(closing, log.size());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
