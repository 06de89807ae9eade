// SPDX-License-Identifier: GPL-3.0-or-later
// The library opened on the synthetic voice, and helpers that feed it lines
// the way the engine does and collect every sample.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mbrola/mbrola.h"
#include "synthetic_voice.h"

inline std::string MbrolaTestDir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("teclora_mbrola_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

inline std::string WriteSyntheticVoice(const std::string& name,
                                       const std::set<std::pair<std::string, std::string>>& leaveOut = {}) {
  std::string path = MbrolaTestDir() + "/" + name;
  mbr::WriteVoiceFile(path, synthetic::Build(leaveOut));
  return path;
}

// Everything read_MBR gives now, in pieces of `piece` samples.
inline void Drain(std::vector<short>& out, int piece = 16000) {
  std::vector<short> buf(static_cast<size_t>(piece));
  for (int n; (n = read_MBR(buf.data(), piece)) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + n);
}

// Each line written with CR LF and read after, then a flush.
inline std::vector<short> Speak(const std::vector<std::string>& lines, int piece = 16000) {
  std::vector<short> out;
  for (const auto& l : lines) {
    write_MBR((l + "\r\n").c_str());
    Drain(out, piece);
  }
  flush_MBR();
  Drain(out, piece);
  return out;
}

inline std::string LastErrorText() {
  char buf[256];
  lastErrorStr_MBR(buf, sizeof buf);
  return buf;
}

class SyntheticVoice : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(init_MBR(WriteSyntheticVoice("voice").c_str()), 0) << LastErrorText(); }
  void TearDown() override { close_MBR(); }
};
