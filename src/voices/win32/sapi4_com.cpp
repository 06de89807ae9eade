// The version-4 service on Windows. mingw-w64 ships no declarations of its
// interfaces, and the adapter's own interfaces list only the members it
// calls, not the system's whole tables, so the system's objects cannot be
// used through them: no class is registered here, and the adapter falls
// back to the built-in voice as when no version-4 voice is installed.
#include "voices/sapi4_objects.h"

namespace sapi4 {

namespace {

HResult NoService(const Guid&, uint32_t, const Guid&, void** out) {
  *out = nullptr;
  return ClassNotRegistered;
}

const Provider kNone{"none", NoService};

}  // namespace

const Provider* EspeakProvider() { return &kNone; }

}  // namespace sapi4
