// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the espeak-ng program for one text, without a shell, and collects the
// wave it writes to its standard output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace waves {

struct TVoiceCall {
  std::string program;  // path or name found on PATH
  std::string voice;    // e.g. "pt-br"
  int pitch = 50;
  int speed = 165;
};

struct TSynthResult {
  bool ok = false;
  std::string error;
  std::vector<uint8_t> wave;  // the RIFF/WAVE stream as written
};

// The text goes in through standard input, so no text can pass for an option.
TSynthResult RunEspeak(const TVoiceCall& call, const std::string& utf8Text);

}  // namespace waves
