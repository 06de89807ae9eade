// The lock keys as the desktop has them when the program starts. SDL learns
// them only when a window first gets the focus, and until then would take
// Caps Lock and Num Lock for off; a toggle pressed then would be reported
// the wrong way round.
#include "platform/sdl/sdl_keys.h"

#include <SDL2/SDL.h>

#include <cstring>

#ifdef TECLORA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace sdlkeys {

namespace {

#ifdef TECLORA_HAVE_X11
bool ReadX11Locks(bool& caps, bool& num) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return false;
  XkbStateRec state;
  bool ok = XkbGetState(display, XkbUseCoreKbd, &state) == Success;
  if (ok) {
    const unsigned numMask = XkbKeysymToModifiers(display, XK_Num_Lock);
    caps = (state.locked_mods & LockMask) != 0;
    num = numMask != 0 && (state.locked_mods & numMask) != 0;
  }
  XCloseDisplay(display);
  return ok;
}
#endif

}  // namespace

void SyncLockState() {
  bool caps = false, num = false;
  const char* driver = SDL_GetCurrentVideoDriver();
#ifdef TECLORA_HAVE_X11
  if (!driver || std::strcmp(driver, "x11") != 0 || !ReadX11Locks(caps, num)) return;
#else
  (void)driver;
  return;
#endif
  int mods = SDL_GetModState() & ~(KMOD_CAPS | KMOD_NUM);
  if (caps) mods |= KMOD_CAPS;
  if (num) mods |= KMOD_NUM;
  SDL_SetModState(static_cast<SDL_Keymod>(mods));
}

}  // namespace sdlkeys
