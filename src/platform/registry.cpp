// SPDX-License-Identifier: GPL-3.0-or-later
// The system registry, read only; a test may put a reader of its own in
// the machine's place.
#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <string>

namespace plat {

namespace {

struct TState {
  RegistryReader reader = nullptr;  // null: the machine's
};
TState S;

}  // namespace

void ResetRegistry() { S = TState{}; }

bool RegistryQueryValue(RegistryRoot root, const std::string& key, const std::string& valueName,
                        uint32_t& type, std::string& data) {
  if (S.reader) return S.reader(root, key, valueName, type, data);
  return SystemRegistryQuery(root, key, valueName, type, data);
}

void SetRegistryReader(RegistryReader reader) { S.reader = reader; }

}  // namespace plat
