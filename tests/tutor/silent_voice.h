// SPDX-License-Identifier: GPL-3.0-or-later
// A silent built-in voice for course tests that only read the events: the
// shipped translator files and a one-unit diphone database in dir, which
// also gets the empty folders config/ and letras/.
#pragma once

#include <cstdlib>
#include <string>

inline bool MakeSilentVoice(const std::string& dir) {
  const std::string src = std::string(TECLORA_SOURCE_DIR) + "/data/diphone/";
  const std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "/config' '" + dir + "/letras' '" + dir +
                          "/difones' && cp '" + src + "regras.rgr' '" + src + "portug.exc' '" + dir +
                          "/difones/' && printf '\\001#\\0\\0\\0\\0\\0\\0\\0\\001\\0\\0\\0\\0\\0' > '" + dir +
                          "/difones/MUDA.IND' && printf '\\200' > '" + dir + "/difones/MUDA.DIF'";
  return std::system(cmd.c_str()) == 0;
}
