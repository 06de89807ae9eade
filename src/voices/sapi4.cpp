// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/sapi4.h"

#include "console/keyboard.h"
#include "console/tones.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "voices/sapi4_objects.h"
#include "voices/voice_player.h"

#include <cstring>
#include <filesystem>
#include <vector>

int SapiPendingTexts = 0;
bool SapiAudioPlaying = false;

namespace {

using namespace sapi4;

// The standard interface base both sinks share: one interface, counted
// references.
template <typename Interface, const Guid& Iid>
class SinkBase : public Counted<Interface> {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid == Iid) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return Ok;
    }
    *out = nullptr;
    return NoInterface;
  }
};

class TTSNotifySink : public SinkBase<ITTSNotifySinkA, IID_ITTSNotifySinkA> {
 public:
  HResult AttribChanged(uint32_t) override { return Ok; }
  HResult AudioStart(uint64_t) override {
    SapiAudioPlaying = true;
    return Ok;
  }
  HResult AudioStop(uint64_t) override {
    SapiAudioPlaying = false;
    return Ok;
  }
  HResult Visual(uint64_t, char, char, uint32_t, const void*) override { return Ok; }
};

class TTSBufNotifySink : public SinkBase<ITTSBufNotifySink, IID_ITTSBufNotifySink> {
 public:
  HResult TextDataDone(uint64_t, uint32_t) override {
    if (SapiPendingTexts > 0) --SapiPendingTexts;
    return Ok;
  }
  HResult TextDataStarted(uint64_t) override {
    ++SapiPendingTexts;
    return Ok;
  }
  HResult BookMark(uint64_t, uint32_t) override { return Ok; }
  HResult WordPosition(uint64_t, uint32_t) override { return Ok; }
};

IAudioMultiMediaDevice* AudioDest = nullptr;
ITTSEnumA* VoiceEnum = nullptr;
TTSMODEINFOA SelectedMode;
ITTSCentralA* Central = nullptr;
uint32_t NotifyKey = 0;
TTSBufNotifySink* BufSink = nullptr;
TTSNotifySink* Sink = nullptr;
std::vector<char> TextBuffer;
std::string Problem;

// The service's own words when it has any, else ours.
void StartFailed(const std::string& ours) {
  Problem = ServiceProblem().empty() ? ours : ServiceProblem();
}

template <typename T>
void ReleaseAndClear(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// The directory the service may change is put back before every return.
struct KeepDirectory {
  std::filesystem::path dir;
  KeepDirectory() {
    std::error_code ec;
    dir = std::filesystem::current_path(ec);
  }
  ~KeepDirectory() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::current_path(dir, ec);
  }
};

void ReleaseAll() {
  ReleaseAndClear(AudioDest);
  if (VoiceEnum) {
    VoiceEnum->Release();  // the extra reference
    VoiceEnum->Release();
    VoiceEnum = nullptr;
  }
  SelectedMode = TTSMODEINFOA{};
  ReleaseAndClear(BufSink);
  if (Central && NotifyKey) Central->UnRegister(NotifyKey);
  NotifyKey = 0;
  ReleaseAndClear(Sink);
  ReleaseAndClear(Central);
}

}  // namespace

bool Sapi4Start(int voice, int speed, int pitch) {
  KeepDirectory keep;
  Problem.clear();
  SetServiceProblem("");
  if (voice == 0) voice = 1;
  void* p = nullptr;
  if (Failed(CoCreateInstance(CLSID_MMAudioDest, ClsctxInprocServer | ClsctxInprocHandler | ClsctxLocalServer,
                              IID_IAudioMultiMediaDevice, &p))) {
    StartFailed(W("o serviço de voz não está instalado"));
    return false;
  }
  AudioDest = static_cast<IAudioMultiMediaDevice*>(p);
  p = nullptr;
  bool ok = !Failed(CoCreateInstance(CLSID_TTSEnumerator, ClsctxInprocServer | ClsctxLocalServer, IID_ITTSEnumA, &p));
  if (!ok) StartFailed(W("o serviço não tem nenhuma voz instalada"));
  if (ok) {
    VoiceEnum = static_cast<ITTSEnumA*>(p);
    VoiceEnum->AddRef();
    VoiceEnum->Reset();
    // The last mode found stays in the record when the list runs out.
    for (int i = 0; i < voice && ok; ++i) {
      uint32_t fetched = 0;
      if (Failed(VoiceEnum->Next(1, &SelectedMode, &fetched))) ok = false;
      if (ok && i == 0 && fetched == 0) StartFailed(W("o serviço não tem nenhuma voz instalada"));
    }
  }
  if (ok) ok = !Failed(VoiceEnum->Select(SelectedMode.modeId, &Central, AudioDest)) && Central;
  if (ok) {
    BufSink = new TTSBufNotifySink;
    Sink = new TTSNotifySink;
    ok = !Failed(Central->Register(Sink, IID_ITTSNotifySinkA, &NotifyKey));
  }
  if (ok) {
    void* a = nullptr;
    ok = !Failed(Central->QueryInterface(IID_ITTSAttributesA, &a)) && a;
    if (ok) {
      auto* attributes = static_cast<ITTSAttributesA*>(a);
      if (speed != 0) attributes->SpeedSet(static_cast<uint32_t>(speed));
      if (pitch != 0) attributes->PitchSet(static_cast<uint16_t>(pitch));
      attributes->Release();
    }
  }
  if (!ok) {
    if (Problem.empty()) StartFailed(W("a voz ") + std::to_string(voice) + W(" não pôde ser escolhida"));
    ReleaseAll();
    return false;
  }
  return true;
}

void Sapi4Speak(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return;
  std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') t += '.';
  if (!Central || KeyAvailable()) return;
  // A longer text is cut to what the buffer holds.
  TextBuffer.assign(64000, 0);
  const size_t n = std::min(t.size(), TextBuffer.size() - 1);
  std::memcpy(TextBuffer.data(), t.data(), n);
  SData data{TextBuffer.data(), static_cast<uint32_t>(n + 1)};
  if (Failed(Central->TextData(CharsetText, 0, data, BufSink, IID_ITTSBufNotifySink))) Sapi4Stop();
}

bool Sapi4Busy(int mode) {
  if (!Sapi4Problem().empty()) return false;
  if (mode == 1) return SapiPendingTexts > 0;
  return SapiPendingTexts > 0 || SapiAudioPlaying;
}

void Sapi4Stop() {
  if (SapiAudioPlaying && Central) {
    Pause(50);
    Central->AudioReset();
    Pause(150);
  }
  SapiAudioPlaying = false;
  SapiPendingTexts = 0;
}

void Sapi4End() {
  // What the service still has sounding ends with it, and with it the
  // references its texts hold on the central.
  PlayerReset();
  ReleaseAll();
  SapiAudioPlaying = false;
  SapiPendingTexts = 0;
}

std::string Sapi4Problem() { return Problem.empty() ? ServiceProblem() : Problem; }
