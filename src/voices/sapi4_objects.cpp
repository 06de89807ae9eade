// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/sapi4_objects.h"

namespace sapi4 {

// Defines the identifiers that providers compare against and sends each object creation to the
// provider in use. The provider is looked up per call, so a switch through UseProvider leaves
// existing objects as they are. The problem text is separate state that a switch does not clear.
const Guid CLSID_MMAudioDest = {0xCB96B400, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
const Guid IID_IAudioMultiMediaDevice = {0xB68AD320, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
const Guid CLSID_TTSEnumerator = {0xD67C0280, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
const Guid IID_ITTSEnumA = {0x05EB6C6D, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
const Guid IID_ITTSNotifySinkA = {0x05EB6C6F, 0xDBAB, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};
const Guid IID_ITTSBufNotifySink = {0xE4963D40, 0xC743, 0x11CD, {0x80, 0xE5, 0x00, 0xAA, 0x00, 0x3E, 0x4B, 0x50}};
const Guid IID_ITTSAttributesA = {0x0FD6E2A1, 0xE77D, 0x11CD, {0xB3, 0xCA, 0x00, 0xAA, 0x00, 0x47, 0xBA, 0x4F}};

namespace {
struct TState {
  const Provider* UsedProvider = nullptr;  // none: espeak-ng
  std::string Problem;                     // the service's own words on what failed
};
TState State;
}  // namespace

std::string ServiceProblem() { return State.Problem; }
// Takes no lock: the speech thread leaves its reason in the job, and Deliver stores it here on the
// program's thread.
void SetServiceProblem(const std::string& why) { State.Problem = why; }

// Keeps only the pointer, so the provider must outlive its use.
void UseProvider(const Provider* provider) { State.UsedProvider = provider; }

const Provider* CurrentProvider() { return State.UsedProvider ? State.UsedProvider : EspeakProvider(); }

// Clears the result first, because a provider may return failure without writing to it.
HResult CoCreateInstance(const Guid& clsid, uint32_t context, const Guid& iid, void** out) {
  *out = nullptr;
  const Provider* p = CurrentProvider();
  if (!p || !p->createInstance) return ClassNotRegistered;
  return p->createInstance(clsid, context, iid, out);
}

}  // namespace sapi4
