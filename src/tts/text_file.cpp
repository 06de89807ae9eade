// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/text_file.h"

#include "platform/cp1252.h"
#include "platform/platform.h"

#include <filesystem>

namespace text_file {

// Loads a whole file, refuses bytes that no text holds, converts the rest and cuts it into lines.
// Both failure paths leave their reason in the shared State, where loaders can also write a
// verdict of their own. A successful read empties it, so a loader has to set its verdict after
// reading, not before.
TState State;

void Reset() { State = TState{}; }

}  // namespace text_file

using text_file::State;

void SetTextFileProblem(const std::string& path, const std::string& what) {
  State.TextFileProblem = W("o arquivo ") + plat::MapPath(path) + " " + what;
}

namespace {

// Control codes other than tab, line ends, form feed and the old end-of-file
// mark: a file of another kind copied over this one.
bool IsText(const std::string& bytes) {
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A) return false;
  }
  return true;
}

}  // namespace

bool ReadTextLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::string bytes;
  const std::string file = plat::MapPath(path);
  if (!plat::ReadRegularFile(file, bytes)) {
    std::error_code ec;
    // On failure file_size returns the largest possible value, so without the ec test an
    // unreadable size would count as too large.
    const bool large = std::filesystem::is_regular_file(file, ec) &&
                       std::filesystem::file_size(file, ec) > plat::MaxWholeFile && !ec;
    SetTextFileProblem(path, large ? W("é grande demais") : W("não existe ou não pode ser lido"));
    return false;
  }
  if (!IsText(bytes)) {
    SetTextFileProblem(path, W("não é um arquivo de texto"));
    return false;
  }
  const std::string text = cp1252::FromFileText(bytes);
  size_t start = 0;
  // A final line end adds no empty line, but one in the middle does: "a\n\nb\n" gives a, an empty
  // line and b. Empty text gives no lines and still succeeds.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    start = end + 1;
  }
  State.TextFileProblem.clear();
  return true;
}
