// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files on a POSIX system: read by our own reader, and kept while
// they do not change.
#include "platform/core.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <ctime>
#include <string>

#include <sys/stat.h>

namespace plat {

namespace {

// The settings file as last read: the start-up alone asks it some thirty
// keys. It is read again when its identity, size or times change. A file
// written within the last two seconds is not kept, as a second change in
// the same timestamp tick would go unseen.
struct TState {
  bool valid = false;
  std::string path, text;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{}, ctime{};
};
TState S;

bool ReadProfileText(const std::string& path, std::string& text) {
  struct stat st {};
  const bool known = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  auto same = [&](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  if (known && S.valid && S.path == path && S.dev == st.st_dev && S.ino == st.st_ino && S.size == st.st_size &&
      same(S.mtime, st.st_mtim) && same(S.ctime, st.st_ctim)) {
    text = S.text;
    return true;
  }
  S.valid = false;
  std::string bytes;
  if (!ReadRegularFile(path, bytes, MaxProfileFile)) return false;
  // A file saved as UTF-8 by today's editors reads as the characters it holds.
  text = cp1252::FromFileText(bytes);
  const time_t now = ::time(nullptr);
  if (known && now - st.st_mtim.tv_sec >= 2 && now - st.st_ctim.tv_sec >= 2) {
    S.valid = true;
    S.path = path;
    S.text = text;
    S.dev = st.st_dev;
    S.ino = st.st_ino;
    S.size = st.st_size;
    S.mtime = st.st_mtim;
    S.ctime = st.st_ctim;
  }
  return true;
}

}  // namespace

void ResetProfileCache() { S = TState{}; }

std::string SystemProfileString(const std::string& section, const std::string& key,
                                const std::string& deflt, const std::string& path) {
  std::string text;
  if (!ReadProfileText(path, text)) return deflt;
  return ProfileValue(text, section, key, deflt);
}

}  // namespace plat
