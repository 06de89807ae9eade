// SPDX-License-Identifier: GPL-3.0-or-later
// Key states as the backend records them and the program asks for them.
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/platform.h"

#include <atomic>
#include <cstdint>

namespace plat {

namespace {

// Atomic: a backend may record keys from its own event thread.
struct TState {
  std::atomic<uint8_t> keyDown[256];
  std::atomic<uint8_t> keyToggle[256];
};
TState S;

}  // namespace

void ResetKeys() {
  for (auto& k : S.keyDown) k = 0;
  for (auto& k : S.keyToggle) k = 0;
}

void SetKeyDown(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  S.keyDown[vk] = down ? 1 : 0;
  auto either = [](int a, int b) { return S.keyDown[a] || S.keyDown[b]; };
  switch (vk) {
    case VkLShift: case VkRShift: S.keyDown[VkShift] = either(VkLShift, VkRShift); break;
    case VkLControl: case VkRControl: S.keyDown[VkControl] = either(VkLControl, VkRControl); break;
    case VkLMenu: case VkRMenu: S.keyDown[VkMenu] = either(VkLMenu, VkRMenu); break;
    default: break;
  }
}

void SetKeyToggle(int vk, bool on) {
  if (vk >= 0 && vk <= 255) S.keyToggle[vk] = on ? 1 : 0;
}

int16_t GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  const BackendOps* ops = RunningOps();
  if (ops && ops->syncKeys) ops->syncKeys();
  uint16_t v = 0;
  if (S.keyDown[vk]) v |= 0x8000;
  if (S.keyToggle[vk]) v |= 0x0001;
  return static_cast<int16_t>(v);
}

}  // namespace plat
