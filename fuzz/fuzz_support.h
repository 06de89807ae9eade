// SPDX-License-Identifier: GPL-3.0-or-later
// What the harnesses share: a scratch folder for the files a reader is
// given, inputs cut into parts, and the headless platform.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace fuzz {

// A folder of this process's own, removed when it ends (kept alive to the
// very end, past the static destructors).
inline const std::string& Scratch() {
  static const std::string* dir = [] {
    namespace fs = std::filesystem;
    fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    fs::path d = base / ("teclora-fuzz-" + std::to_string(getpid()));
    fs::create_directories(d);
    auto* s = new std::string(d.string());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*dir, ec);
    });
    return s;
  }();
  return *dir;
}

inline std::string Write(const std::string& relative, const std::string& bytes) {
  namespace fs = std::filesystem;
  fs::path p = fs::path(Scratch()) / relative;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  return p.string();
}

inline std::string Bytes(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at NUL bytes into at most n parts (the last keeps the rest).
inline std::vector<std::string> Parts(const uint8_t* data, size_t size, size_t n) {
  std::vector<std::string> out;
  std::string all = Bytes(data, size);
  size_t start = 0;
  while (out.size() + 1 < n) {
    size_t nul = all.find('\0', start);
    if (nul == std::string::npos) break;
    out.push_back(all.substr(start, nul - start));
    start = nul + 1;
  }
  out.push_back(all.substr(start));
  out.resize(n);
  return out;
}

// Where the build laid out the shipped data.
inline std::string BuildDir() { return TECLORA_BUILD_DIR; }
inline std::string SourceDir() { return TECLORA_SOURCE_DIR; }

// A plat::Exit inside a harness comes back here as this exception.
struct Exited {
  int code;
};
inline void ThrowOnExit() {
  plat::SetExitHook([](int code) { throw Exited{code}; });
}

// Stops the harness at once when a property that must hold does not.
inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz
