// SPDX-License-Identifier: GPL-3.0-or-later
// Voice database files into the synthesis library: a damaged database is
// refused with a reason, never read out of bounds; one that is accepted can
// be spoken with.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "mbrola/mbrola.h"
#include "mbrola/voice_db.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  mbr::TVoice voice;
  std::string error;
  mbr::ReadVoiceBytes(bytes, voice, error);

  static const std::string path = "/tmp/teclora_mbrola_voice_fuzz_" + std::to_string(getpid());
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  int opened = init_MBR(path.c_str());
  std::remove(path.c_str());  // read whole by init_MBR
  if (opened == 0) {
    setNoError_MBR(1);
    std::vector<char> names(4096);
    getDatabaseInfo_MBR(names.data(), static_cast<int>(names.size()), 1);
    std::istringstream in(names.data());
    std::string lines;
    int count = 0;
    for (std::string name; in >> name && count < 12; ++count) lines += name + " 40 50 130\n";
    write_MBR(lines.c_str());
    flush_MBR();
    short buf[4096];
    size_t total = 0;
    for (int n; total < 200000 && (n = read_MBR(buf, 4096)) > 0;) total += static_cast<size_t>(n);
    close_MBR();
  }
  return 0;
}
