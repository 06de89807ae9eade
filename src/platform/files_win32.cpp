// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files on Windows: the same rules through the
// standard library (there are no pipes to fear under a file's name there).
#include "platform/platform.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace plat {

std::FILE* OpenRegularFile(const std::string& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return nullptr;
  return std::fopen(path.c_str(), "rb");
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

bool ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  std::error_code ec;
  if (!IsRegularFile(path)) return false;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > maxBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return !in.bad();
}

std::FILE* CreateFileBeside(const std::string& path, std::string& tmp) {
  // Written as it stands here: whether a name is a device cannot be told
  // reliably (under Wine a Unix device shows as no file at all), and nothing
  // may ever be renamed over one.
  tmp.clear();
  return std::fopen(path.c_str(), "wb");
}

namespace {

// The written temporary takes the target's place; on any error it goes.
bool RenameOver(const std::string& tmp, const std::string& path, std::string& error) {
  std::error_code ec;
  if (error.empty()) {
    std::filesystem::rename(tmp, path, ec);
    if (ec) error = ec.message();
  }
  if (!error.empty()) std::filesystem::remove(tmp, ec);
  return error.empty();
}

}  // namespace

bool CommitFileBeside(std::FILE* f, const std::string& tmp, const std::string& path, std::string& error) {
  error.clear();
  if (std::fflush(f) != 0 || std::ferror(f)) error = "cannot write " + tmp;
  if (std::fclose(f) != 0 && error.empty()) error = "cannot write " + tmp;
  if (tmp.empty()) return error.empty();
  return RenameOver(tmp, path, error);
}

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string& error) {
  error.clear();
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) error = "cannot write " + tmp;
  }
  return RenameOver(tmp, path, error);
}

}  // namespace plat
