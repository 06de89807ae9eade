// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/voice_list.h"

#include "platform/cp1252.h"
#include "voices/sapi4_objects.h"
#include "voices/sapi5_objects.h"

#include <cstdio>

// Asks the two system speech services for their voices and prints them as numbered lists in UTF-8.
// Each lister makes a service object, copies the names out and releases what it obtained, so
// nothing stays open for later speech. The printer runs a lister first and only then reads that
// service's problem text, which tells a failed service from one with no voices.
std::vector<std::string> Sapi4VoiceNames() {
  using namespace sapi4;
  std::vector<std::string> names;
  void* p = nullptr;
  if (Failed(CoCreateInstance(CLSID_TTSEnumerator, ClsctxInprocServer | ClsctxLocalServer, IID_ITTSEnumA, &p)) || !p)
    return names;
  auto* e = static_cast<ITTSEnumA*>(p);
  e->Reset();
  for (;;) {
    TTSMODEINFOA mode;
    uint32_t fetched = 0;
    // Asks for one record at a time; any result but Ok with exactly one record ends the list,
    // errors included, and the names gathered so far are kept.
    if (e->Next(1, &mode, &fetched) != Ok || fetched != 1) break;
    std::string name = mode.modeName;
    if (mode.dialect[0]) name += std::string(" (") + mode.dialect + ")";
    names.push_back(name);
  }
  e->Release();
  return names;
}

// False means only that no voice object could be made. If listing the tokens fails afterwards, the
// result is true with names empty, which prints as none installed.
bool Sapi5VoiceNames(std::vector<std::string>& names) {
  using namespace sapi5;
  names.clear();
  ISpeechVoice* v = nullptr;
  if (Failed(CreateVoice(v)) || !v) return false;
  ISpeechObjectTokens* tokens = nullptr;
  long count = 0;
  if (!Failed(v->GetVoices("", "", tokens)) && tokens && !Failed(tokens->Count(count))) {
    for (long i = 0; i < count; ++i) {
      ISpeechObjectToken* t = nullptr;
      std::string name;
      if (!Failed(tokens->Item(i, t)) && t && !Failed(t->GetAttribute("Name", name))) names.push_back(name);
      // Each token from Item belongs to the caller, so it is released even when its name could not
      // be read.
      if (t) t->Release();
    }
  }
  if (tokens) tokens->Release();
  v->Release();
  return true;
}

// Numbered from 1, as the adapters count VOZ: 1 is the first voice, a number
// past the last one picks the last (version 4) or the service's default
// (version 5), and 0 the service's default.
void PrintSystemVoices() {
#ifdef _WIN32
  std::printf("[SERVFALA] TIPOSAPI=4 (as vozes de versão 4 do sistema), VOZ=\n");
#else
  std::printf("[SERVFALA] TIPOSAPI=4 (as vozes do espeak-ng), VOZ=\n");
#endif
  std::vector<std::string> four = Sapi4VoiceNames();
  if (four.empty() && !sapi4::ServiceProblem().empty())
    std::printf("  nenhuma: %s\n", cp1252::ToUtf8(sapi4::ServiceProblem()).c_str());
  else if (four.empty())
    std::printf("  nenhuma instalada\n");
  for (size_t i = 0; i < four.size(); ++i) std::printf("  %3zu  %s\n", i + 1, cp1252::ToUtf8(four[i]).c_str());
#ifdef _WIN32
  std::printf("[SERVFALA] TIPOSAPI=5 (as vozes de versão 5 do sistema), VOZ=\n");
#else
  std::printf("[SERVFALA] TIPOSAPI=5 (as vozes do speech-dispatcher), VOZ=\n");
#endif
  std::vector<std::string> five;
  if (!Sapi5VoiceNames(five)) {
    if (!sapi5::ServiceProblem().empty())
      std::printf("  nenhuma: %s\n", cp1252::ToUtf8(sapi5::ServiceProblem()).c_str());
    else
      std::printf("  o serviço de fala não responde\n");
  } else {
    if (five.empty()) std::printf("  nenhuma instalada\n");
    for (size_t i = 0; i < five.size(); ++i) std::printf("  %3zu  %s\n", i + 1, cp1252::ToUtf8(five[i]).c_str());
  }
  std::printf("VOZ=0 escolhe a voz de costume do serviço.\n");
  std::fflush(stdout);
}
