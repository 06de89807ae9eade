// SPDX-License-Identifier: GPL-3.0-or-later
// A headless key file: parsed, then played on the virtual clock to its end
// against a program that only reads messages.
#include "fuzz_support.h"

#include "platform/headless/key_script.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::ThrowOnExit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text = fuzz::Bytes(data, size);
  std::vector<plat::headless::ScriptItem> items;
  std::string error;
  const bool ok = plat::headless::ParseKeyScript(text, items, error);
  fuzz::Require(ok || (items.empty() && !error.empty()), "a failed parse says why and keeps nothing");
  if (!ok) return 0;
  plat::headless::Reset();
  plat::CreateWindow("fuzz", 640, 480, nullptr);
  if (!plat::headless::LoadScript(text, error)) return 0;
  try {
    for (int turns = 0; turns < 100000 && !plat::headless::ScriptDone(); ++turns) {
      plat::Message m;
      while (plat::PeekMessage(m)) plat::DispatchMessage(m);
      plat::WaitMessage();
    }
  } catch (const fuzz::Exited&) {
  }
  return 0;
}
