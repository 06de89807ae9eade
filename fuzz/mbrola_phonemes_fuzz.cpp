// SPDX-License-Identifier: GPL-3.0-or-later
// Phoneme lines into the synthesis library: whatever the bytes, every call
// answers with samples or an error, and the library keeps working.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/mbrola/synthetic_voice.h"
#include "mbrola/mbrola.h"

namespace {

bool OpenVoice() {
  static const bool ok = [] {
    std::string path = "/tmp/teclora_mbrola_fuzz_" + std::to_string(getpid()) + ".voice";
    if (!mbr::WriteVoiceFile(path, synthetic::Build({{"a", "i"}}))) return false;
    bool opened = init_MBR(path.c_str()) == 0;
    unlink(path.c_str());
    return opened;
  }();
  return ok;
}

// Reads what is ready in pieces; gives up after a bounded amount, as the
// durations of a long input can add up to hours.
void Drain(size_t& budget) {
  short buf[4096];
  for (int n; budget > 0 && (n = read_MBR(buf, 1 + static_cast<int>(budget % 4096))) > 0;)
    budget = static_cast<size_t>(n) >= budget ? 0 : budget - static_cast<size_t>(n);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!OpenVoice()) return 0;
  reset_MBR();
  // The first byte picks the options; the rest is written in pieces cut at
  // the byte 0xFF, each as its own call, and read after each.
  setNoError_MBR(size > 0 && (data[0] & 1));
  setFreq_MBR(size > 0 && (data[0] & 2) ? 8000 : 16000);
  size_t budget = 400000;
  std::string piece;
  for (size_t i = 1; i <= size; ++i) {
    if (i == size || data[i] == 0xFF) {
      write_MBR(piece.c_str());
      lastError_MBR();
      char text[64];
      lastErrorStr_MBR(text, sizeof text);
      Drain(budget);
      piece.clear();
    } else if (data[i] != 0) {
      piece += static_cast<char>(data[i]);
    }
  }
  flush_MBR();
  Drain(budget);
  return 0;
}
