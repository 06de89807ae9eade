// The version-4 service on Windows: the objects are created by COM itself.
// The adapter's interfaces have the system's layout (single inheritance
// from IUnknown, one calling convention on x64), so the system's objects
// are used through them as they are.
#include <windows.h>
#include <objbase.h>

#include "platform/win32/win32_api.h"

#include "voices/sapi4_objects.h"

#include <cstring>

namespace sapi4 {

namespace {

HResult ComCreate(const Guid& clsid, uint32_t context, const Guid& iid, void** out) {
  *out = nullptr;
  HRESULT r = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(r) && r != RPC_E_CHANGED_MODE) return r;
  static_assert(sizeof(Guid) == sizeof(GUID), "a Guid is a GUID");
  GUID c, i;
  std::memcpy(&c, &clsid, sizeof c);
  std::memcpy(&i, &iid, sizeof i);
  return CoCreateInstance(c, nullptr, context ? context : CLSCTX_ALL, i, out);
}

const Provider kCom{"sapi4", ComCreate};

}  // namespace

const Provider* EspeakProvider() { return &kCom; }

}  // namespace sapi4
