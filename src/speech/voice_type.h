// SPDX-License-Identifier: GPL-3.0-or-later
// The kinds of system voice, and the number that names each in the
// settings ([SERVFALA] TIPOSAPI).
#pragma once

enum class TVoiceType { Engine, Sapi4, Sapi5 };

struct TVoiceTypeNumber {
  int setting;
  TVoiceType type;
};

inline constexpr TVoiceTypeNumber VoiceTypes[] = {
    {3, TVoiceType::Engine}, {4, TVoiceType::Sapi4}, {5, TVoiceType::Sapi5}};

// A number that names no kind is taken as the version-4 service.
constexpr TVoiceType VoiceTypeOf(int setting) {
  for (const TVoiceTypeNumber& v : VoiceTypes)
    if (v.setting == setting) return v.type;
  return TVoiceType::Sapi4;
}

constexpr int VoiceTypeNumber(TVoiceType type) {
  for (const TVoiceTypeNumber& v : VoiceTypes)
    if (v.type == type) return v.setting;
  return 0;
}
