// SPDX-License-Identifier: GPL-3.0-or-later
// What the engine's harnesses share: the shipped engine data loaded once,
// its prosody messages kept quiet (a fuzzed file gives thousands).
#pragma once

#include <string>

#include "fuzz_support.h"
#include "tts/prosody.h"
#include "tts/text_to_phonemes.h"

namespace fuzz {

inline void LoadShippedEngineData() {
  SetProsodyMessageSink([](const std::string&, const std::string&) {});
  Require(LoadEngineData(BuildDir() + "/drive_c/kvsys/lirafontts", "portug") == TEngineDataResult::Ok,
          "the shipped engine data loads (build the data first)");
}

}  // namespace fuzz
