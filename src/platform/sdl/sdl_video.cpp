// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_video.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

namespace sdlvideo {

namespace {

using plat::FontHandle;
using plat::Lower;
using plat::Rect;
using plat::Rgb;

SDL_Window* g_window = nullptr;
SDL_Surface* g_canvas = nullptr;
SDL_Surface* g_captured = nullptr;
bool g_ttf = false;

struct CaretState {
  bool visible = false;
  int x = 0, y = 0, w = 0, h = 0;
} g_caret;

struct Font {
  TTF_Font* ttf = nullptr;
  std::string file;
  plat::FontMetrics metrics;
  int glyphTop = 0;  // the glyph box sits this far below the cell top
  int advance = 0;   // the face's own advance; glyphs are stretched to the cell width
  std::unordered_map<uint64_t, SDL_Surface*> glyphs;
};
// Fonts live as long as the process; kept on the heap so that the exit's
// destructors leave them reachable for the leak checker.
std::vector<Font*>& g_fonts = *new std::vector<Font*>;  // handle h is g_fonts[h - 1]
Font* g_fixed = nullptr;     // the always-present fixed-pitch font

constexpr int kFixedHeight = 16;
constexpr int kMaxCell = 512;
constexpr size_t kGlyphCacheLimit = 4096;

struct FontFileMatch {
  std::string file;
  int index = 0;
  bool bold = false;
};

// What a font is asked for: the weight on the 100..900 scale (400 normal)
// and, when not 0, a fontconfig width class (75 condensed ... 125 expanded).
struct FontWish {
  int weight = 400;
  int widthClass = 0;
};

// Asks fontconfig for a face. With exact set only a font of that very
// family counts (fontconfig otherwise always offers something).
bool MatchFont(const std::string& family, const FontWish& wish, bool mono, bool exact,
               FontFileMatch& out) {
  FcPattern* p = FcPatternCreate();
  if (!p) return false;
  FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(p, FC_WEIGHT, FcWeightFromOpenType(std::clamp(wish.weight, 1, 1000)));
  if (wish.widthClass > 0) FcPatternAddInteger(p, FC_WIDTH, wish.widthClass);
  FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
  if (mono) FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(nullptr, p, FcMatchPattern);
  FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = FcFontMatch(nullptr, p, &result);
  FcPatternDestroy(p);
  if (!m) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  FcBool scalable = FcFalse;
  if (FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
      FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
      (FcPatternGetBool(m, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable)) {
    ok = !exact || Lower(reinterpret_cast<const char*>(fam)) == Lower(family);
    if (mono && ok) {
      int spacing = FC_PROPORTIONAL;
      ok = FcPatternGetInteger(m, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
    }
    if (ok) {
      out.file = reinterpret_cast<const char*>(file);
      int index = 0, weight = FC_WEIGHT_REGULAR;
      if (FcPatternGetInteger(m, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
      if (FcPatternGetInteger(m, FC_WEIGHT, 0, &weight) == FcResultMatch)
        out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    }
  }
  FcPatternDestroy(m);
  return ok;
}

// Opens the face at the largest size whose glyph box fits the cell height,
// or, with a negative height, at that character (em) size with the cell as
// high as its glyph box.
Font* OpenFont(const FontFileMatch& match, int height, bool bold) {
  const int em = height < 0 ? -height : 0;
  TTF_Font* ttf = TTF_OpenFontIndex(match.file.c_str(), em > 0 ? em : height, match.index);
  if (!ttf) return nullptr;
  int cellHeight = height;
  if (em > 0) {
    cellHeight = std::max(1, TTF_FontHeight(ttf));
  } else {
    int lo = 1, hi = cellHeight * 2, best = 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (TTF_SetFontSize(ttf, mid) == 0 && TTF_FontHeight(ttf) <= cellHeight) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    TTF_SetFontSize(ttf, best);
  }
  TTF_SetFontKerning(ttf, 0);
  if (bold && !match.bold) TTF_SetFontStyle(ttf, TTF_STYLE_BOLD);
  auto* f = new Font;
  f->ttf = ttf;
  f->file = match.file;
  int minx, maxx, miny, maxy, advance = 0;
  if (TTF_GlyphMetrics32(ttf, 'M', &minx, &maxx, &miny, &maxy, &advance) != 0 || advance <= 0)
    advance = std::max(1, cellHeight / 2);
  f->glyphTop = std::max(0, (cellHeight - TTF_FontHeight(ttf)) / 2);
  f->advance = advance;
  f->metrics.avgCharWidth = advance;
  f->metrics.height = cellHeight;
  f->metrics.externalLeading = 0;
  f->metrics.overhang = 0;
  f->metrics.ascent = f->glyphTop + TTF_FontAscent(ttf);
  return f;
}

Font* FindFont(const std::string& face, int height, const FontWish& wish) {
  FontFileMatch m;
  const bool bold = wish.weight >= 600;
  if ((!face.empty() && MatchFont(face, wish, false, true, m)) ||
      MatchFont("DejaVu Sans Mono", wish, false, true, m) ||
      MatchFont("monospace", wish, true, false, m) || MatchFont("monospace", wish, false, false, m))
    return OpenFont(m, height, bold);
  return nullptr;
}

void FreeFont(Font* f);

// The width class nearest to a wanted share of the normal width.
int WidthClass(double share) {
  const int classes[] = {50, 63, 75, 87, 100, 113, 125, 150, 200};
  int best = 100;
  for (int c : classes)
    if (std::abs(c - 100 * share) < std::abs(best - 100 * share)) best = c;
  return best;
}

// A face of the asked width: a condensed or expanded face of the family
// when fontconfig has one nearer to it; what is still off is made up by
// stretching the glyphs to the cell width.
Font* FindFontOfWidth(const std::string& face, int height, FontWish wish, int width) {
  Font* f = FindFont(face, height, wish);
  if (!f || width <= 0 || f->advance == width) return f;
  wish.widthClass = WidthClass(static_cast<double>(width) / f->advance);
  if (wish.widthClass != 100) {
    Font* other = FindFont(face, height, wish);
    if (other && other->file != f->file &&
        std::abs(other->advance - width) < std::abs(f->advance - width)) {
      FreeFont(f);
      f = other;
    } else {
      FreeFont(other);
    }
  }
  f->metrics.avgCharWidth = width;
  return f;
}

void FreeFont(Font* f) {
  if (!f) return;
  for (auto& [key, s] : f->glyphs) SDL_FreeSurface(s);
  if (f->ttf) TTF_CloseFont(f->ttf);
  delete f;
}

Font* Get(FontHandle h) {
  if (h == plat::FixedFont) {
    if (!g_fixed && g_ttf) g_fixed = FindFont("", kFixedHeight, FontWish{});
    return g_fixed;
  }
  if (h <= 0 || static_cast<size_t>(h) > g_fonts.size()) return nullptr;
  return g_fonts[static_cast<size_t>(h) - 1];
}

Uint32 MapRgb(Rgb c) { return SDL_MapRGB(g_canvas->format, c.r, c.g, c.b); }

SDL_Surface* NewCanvas(int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32,
                                                  SDL_PIXELFORMAT_RGB888);
  if (s) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
  return s;
}

// A glyph of a face whose own advance is not the cell width, stretched
// across by cell width / advance (smoothly, so thin strokes survive).
SDL_Surface* StretchGlyph(SDL_Surface* g, const Font& f) {
  const int w = std::max(1, (g->w * f.metrics.avgCharWidth + f.advance / 2) / f.advance);
  SDL_Surface* src = g->format->format == SDL_PIXELFORMAT_ARGB8888
                         ? g
                         : SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_Surface* out = src ? SDL_CreateRGBSurfaceWithFormat(0, w, g->h, 32, SDL_PIXELFORMAT_ARGB8888)
                         : nullptr;
  if (out && SDL_SoftStretchLinear(src, nullptr, out, nullptr) != 0) {
    SDL_FreeSurface(out);
    out = nullptr;
  }
  if (src && src != g) SDL_FreeSurface(src);
  if (!out) return g;  // drawn at its own width rather than not at all
  SDL_SetSurfaceBlendMode(out, SDL_BLENDMODE_BLEND);
  SDL_FreeSurface(g);
  return out;
}

SDL_Surface* Glyph(Font& f, uint32_t cp, Rgb fg) {
  uint64_t key = (static_cast<uint64_t>(cp) << 24) | (fg.r << 16) | (fg.g << 8) | fg.b;
  auto it = f.glyphs.find(key);
  if (it != f.glyphs.end()) return it->second;
  if (f.glyphs.size() >= kGlyphCacheLimit) {
    for (auto& [k, s] : f.glyphs) SDL_FreeSurface(s);
    f.glyphs.clear();
  }
  if (!TTF_GlyphIsProvided32(f.ttf, cp)) cp = '?';
  SDL_Surface* s = TTF_RenderGlyph32_Blended(f.ttf, cp, SDL_Color{fg.r, fg.g, fg.b, 255});
  if (s && f.advance > 0 && f.metrics.avgCharWidth != f.advance) s = StretchGlyph(s, f);
  f.glyphs[key] = s;  // a failed rendering is remembered as nothing to draw
  return s;
}

// Clips a rectangle to the canvas; false when nothing is left.
bool Clip(SDL_Rect& r) {
  SDL_Rect all{0, 0, g_canvas->w, g_canvas->h};
  SDL_Rect out;
  if (!SDL_IntersectRect(&r, &all, &out)) return false;
  r = out;
  return true;
}

void InvertRect(SDL_Surface* s, SDL_Rect r) {
  SDL_Rect all{0, 0, s->w, s->h}, c;
  if (!SDL_IntersectRect(&r, &all, &c)) return;
  if (s->format->BytesPerPixel != 4) {
    SDL_FillRect(s, &c, SDL_MapRGB(s->format, 255, 255, 255));
    return;
  }
  const Uint32 mask = s->format->Rmask | s->format->Gmask | s->format->Bmask;
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  for (int y = c.y; y < c.y + c.h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    for (int x = c.x; x < c.x + c.w; ++x) row[x] ^= mask;
  }
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
}

}  // namespace

// The display opens on a thread of its own while the program goes on: the
// window is drawn on its canvas and the greeting starts sounding meanwhile;
// it is shown once the display has answered (EnsureDisplay).
// Joined at the latest when the program's statics go: a thread still
// joinable then would abort the program on its way out.
struct TJoinedThread : std::thread {
  using std::thread::operator=;
  ~TJoinedThread() {
    if (joinable()) join();
  }
};
TJoinedThread g_displayThread;
std::atomic<bool> g_displayDone{false};
bool g_displayOk = false;
bool g_displayJoined = false;
std::string g_displayError;

// A window asked for before the display was open.
struct PendingWindow {
  bool wanted = false;
  std::string title;
  int width = 0, height = 0;
  SizeLimits limits;
  bool shown = false;
  plat::ShowMode mode = plat::ShowNormal;
} g_pending;

bool Init() {
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "teclora: não consigo abrir a tela: nenhuma tela foi dada (DISPLAY)\n");
    return false;
  }
  if (TTF_Init() != 0) {
    std::fprintf(stderr, "teclora: não consigo iniciar o desenho das letras: %s\n", TTF_GetError());
    return false;
  }
  g_ttf = true;
  g_displayDone = false;
  g_displayJoined = false;
  if (g_displayThread.joinable()) g_displayThread.join();
  g_displayThread = std::thread([] {
    g_displayOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!g_displayOk) g_displayError = SDL_GetError();
    g_displayDone = true;
  });
  // Reading the font configuration overlaps the display's start.
  FcInit();
  return true;
}

bool DisplayAnswered() { return g_displayJoined || g_displayDone; }

bool EnsureDisplay() {
  if (!g_displayJoined) {
    if (!g_displayThread.joinable()) return false;
    g_displayThread.join();
    g_displayJoined = true;
    if (!g_displayOk) {
      std::fprintf(stderr, "teclora: não consigo abrir a tela: %s\n", g_displayError.c_str());
      plat::Exit(1);
    }
    SDL_StartTextInput();
    if (g_pending.wanted) {
      PendingWindow p = g_pending;
      g_pending = PendingWindow{};
      SDL_Surface* drawn = g_canvas;
      g_canvas = nullptr;
      if (!CreateWindow(p.title, p.width, p.height, p.limits)) plat::Exit(1);
      SDL_BlitSurface(drawn, nullptr, g_canvas, nullptr);
      SDL_FreeSurface(drawn);
      if (p.shown) Show(p.mode);
      Present();
    }
  }
  return g_displayOk;
}

void Quit() {
  if (g_displayThread.joinable()) g_displayThread.join();
  g_displayJoined = true;
  DestroyWindow();
  for (Font*& f : g_fonts) {
    FreeFont(f);
    f = nullptr;
  }
  g_fonts.clear();
  FreeFont(g_fixed);
  g_fixed = nullptr;
  if (g_ttf) TTF_Quit();
  g_ttf = false;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

namespace {

SizeLimits g_limits;

// Where a window of this size opens: centred on the usable part of the
// screen, but never above or left of it (SDL's own centring puts a window
// wider than the screen partly off it).
void Placement(int width, int height, int& x, int& y) {
  x = y = SDL_WINDOWPOS_UNDEFINED;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(0, &area) != 0 || area.w <= 0 || area.h <= 0) return;
  x = area.x + std::max(0, (area.w - width) / 2);
  y = area.y + std::max(0, (area.h - height) / 2);
}

}  // namespace

bool CreateWindow(const std::string& title, int width, int height, const SizeLimits& wanted) {
  if (g_window || g_pending.wanted) return true;
  if (!DisplayAnswered()) {
    g_canvas = NewCanvas(std::max(1, width), std::max(1, height));
    if (!g_canvas) return false;
    g_pending = PendingWindow{true, title, width, height, wanted};
    return true;
  }
  if (!EnsureDisplay()) return false;
  // No larger than the screen, and, as the system does at creation, the
  // size kept within the limits.
  SizeLimits limits = wanted;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
    if (limits.maxW > 0) limits.maxW = std::min(limits.maxW, mode.w);
    if (limits.maxH > 0) limits.maxH = std::min(limits.maxH, mode.h);
  }
  if (limits.maxW > 0) width = std::min(width, limits.maxW);
  if (limits.maxH > 0) height = std::min(height, limits.maxH);
  width = std::max({1, width, limits.minW});
  height = std::max({1, height, limits.minH});
  int x = 0, y = 0;
  Placement(width, height, x, y);
  g_window = SDL_CreateWindow(cp1252::ToUtf8(title).c_str(), x, y, width, height,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!g_window) {
    std::fprintf(stderr, "teclora: não consigo criar a janela: %s\n", SDL_GetError());
    return false;
  }
  // The program's icon, made from the packaged one at build time; without
  // it the window keeps the desktop's default.
  if (SDL_Surface* icon = SDL_LoadBMP((plat::DataDirectory() + "/teclora.bmp").c_str())) {
    SDL_SetWindowIcon(g_window, icon);
    SDL_FreeSurface(icon);
  }
  g_limits = limits;
  if (limits.minW > 0 && limits.minH > 0) SDL_SetWindowMinimumSize(g_window, limits.minW, limits.minH);
  if (limits.maxW > 0 && limits.maxH > 0) SDL_SetWindowMaximumSize(g_window, limits.maxW, limits.maxH);
  int w = 0, h = 0;
  SDL_GetWindowSize(g_window, &w, &h);
  g_canvas = NewCanvas(w, h);
  if (!g_canvas) {
    std::fprintf(stderr, "teclora: não consigo criar a imagem da janela: %s\n", SDL_GetError());
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    return false;
  }
  return true;
}

void DestroyWindow() {
  ReleaseCaptured();
  if (g_canvas) SDL_FreeSurface(g_canvas);
  g_canvas = nullptr;
  if (g_window) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  g_pending = PendingWindow{};
  g_caret = CaretState{};
  g_limits = SizeLimits{};
}

SDL_Window* Window() {
  if (g_pending.wanted) EnsureDisplay();
  return g_window;
}

void Show(plat::ShowMode mode) {
  if (g_pending.wanted) {
    g_pending.shown = true;
    g_pending.mode = mode;
    return;
  }
  if (!g_window) return;
  switch (mode) {
    case plat::ShowMinimized:
      SDL_ShowWindow(g_window);
      SDL_MinimizeWindow(g_window);
      break;
    case plat::ShowMaximized:
      SDL_ShowWindow(g_window);
      SDL_MaximizeWindow(g_window);
      break;
    case plat::ShowRestore:
      SDL_ShowWindow(g_window);
      SDL_RestoreWindow(g_window);
      SDL_RaiseWindow(g_window);
      break;
    case plat::ShowNormal:
      SDL_ShowWindow(g_window);
      SDL_RaiseWindow(g_window);
      break;
  }
}

void SetTitle(const std::string& title) {
  if (g_pending.wanted) g_pending.title = title;
  if (g_window) SDL_SetWindowTitle(g_window, cp1252::ToUtf8(title).c_str());
}

void ClientSize(int& width, int& height) {
  width = height = 0;
  if (g_pending.wanted) {
    width = g_pending.width;
    height = g_pending.height;
  }
  if (g_window) SDL_GetWindowSize(g_window, &width, &height);
}

bool IsActive() {
  return g_window && (SDL_GetWindowFlags(g_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void WindowRect(int& left, int& top, int& right, int& bottom) {
  left = top = right = bottom = 0;
  if (!g_window) return;
  int x = 0, y = 0, w = 0, h = 0, bt = 0, bl = 0, bb = 0, br = 0;
  SDL_GetWindowPosition(g_window, &x, &y);
  SDL_GetWindowSize(g_window, &w, &h);
  if (SDL_GetWindowBordersSize(g_window, &bt, &bl, &bb, &br) != 0) bt = bl = bb = br = 0;
  left = x - bl;
  top = y - bt;
  right = x + w + br;
  bottom = y + h + bb;
}

plat::SystemMetrics Metrics() {
  plat::SystemMetrics m;
  // The window manager adds its frame outside the client area, so the sizes
  // the console asks for are client sizes. Until the display has answered
  // the screen is taken to be the smallest usual one: it only bounds how
  // large the window may grow, and nothing grows it before it is shown.
  SDL_DisplayMode mode;
  if (DisplayAnswered() && EnsureDisplay() && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
    m.screenW = mode.w;
    m.screenH = mode.h;
  } else {
    m.screenW = 1024;
    m.screenH = 768;
  }
  return m;
}

void Resized() {
  if (!g_window || !g_canvas) return;
  int w = 0, h = 0;
  SDL_GetWindowSize(g_window, &w, &h);
  // Grown past its cells from outside (a resize that ignored the window's
  // hints): back to its largest size. A maximised window is the window
  // manager's to size.
  const bool maximised = (SDL_GetWindowFlags(g_window) & SDL_WINDOW_MAXIMIZED) != 0;
  if (!maximised && g_limits.maxW > 0 && g_limits.maxH > 0 && (w > g_limits.maxW || h > g_limits.maxH)) {
    w = std::min(w, g_limits.maxW);
    h = std::min(h, g_limits.maxH);
    SDL_SetWindowSize(g_window, w, h);
  }
  if (w == g_canvas->w && h == g_canvas->h) return;
  SDL_Surface* next = NewCanvas(w, h);
  if (!next) return;
  SDL_BlitSurface(g_canvas, nullptr, next, nullptr);
  SDL_FreeSurface(g_canvas);
  g_canvas = next;
}

void Present() {
  // Drawn before the display answered: shown when it has.
  if (g_pending.wanted && DisplayAnswered()) {
    EnsureDisplay();
    return;
  }
  if (!g_window || !g_canvas) return;
  SDL_Surface* screen = SDL_GetWindowSurface(g_window);
  if (!screen) return;  // minimised or gone; the next expose repaints
  SDL_BlitSurface(g_canvas, nullptr, screen, nullptr);
  if (g_caret.visible && g_caret.w > 0 && g_caret.h > 0)
    InvertRect(screen, SDL_Rect{g_caret.x, g_caret.y, g_caret.w, g_caret.h});
  SDL_UpdateWindowSurface(g_window);
}

FontHandle CreateFont(const std::string& face, int height, int avgWidth, int weight) {
  if (!g_ttf) return 0;
  if (height == 0) height = kFixedHeight;
  // A settings file may ask for anything; no cell is larger than a screen.
  height = std::clamp(height, -kMaxCell, kMaxCell);
  avgWidth = std::min(avgWidth, kMaxCell);
  FontWish wish;
  if (weight > 0) wish.weight = weight;
  Font* f = FindFontOfWidth(face, height, wish, avgWidth);
  if (!f) return 0;
  for (size_t i = 0; i < g_fonts.size(); ++i) {
    if (!g_fonts[i]) {
      g_fonts[i] = f;
      return static_cast<FontHandle>(i + 1);
    }
  }
  g_fonts.push_back(f);
  return static_cast<FontHandle>(g_fonts.size());
}

void DeleteFont(FontHandle h) {
  if (h <= 0 || static_cast<size_t>(h) > g_fonts.size()) return;
  FreeFont(g_fonts[static_cast<size_t>(h) - 1]);
  g_fonts[static_cast<size_t>(h) - 1] = nullptr;
}

plat::FontMetrics FontMetrics(FontHandle h) {
  Font* f = Get(h);
  return f ? f->metrics : plat::FontMetrics{};
}

std::string FontFile(FontHandle h) {
  Font* f = Get(h);
  return f ? f->file : std::string();
}

void DrawText(FontHandle h, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (!g_canvas || text.empty()) return;
  Font* f = Get(h);
  if (!f) f = Get(plat::FixedFont);
  if (!f) return;
  const int cw = f->metrics.avgCharWidth, ch = f->metrics.height;
  SDL_Rect cells{x, y, cw * static_cast<int>(text.size()), ch};
  SDL_FillRect(g_canvas, &cells, MapRgb(bg));
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = cp1252::ToUnicode(static_cast<uint8_t>(text[i]));
    if (cp <= ' ') continue;
    SDL_Surface* g = Glyph(*f, cp, fg);
    if (!g) continue;
    SDL_Rect at{x + cw * static_cast<int>(i), y + f->glyphTop, g->w, g->h};
    SDL_Rect clip{at.x, y, cw, ch};
    // Glyphs stay inside their cell so that neighbouring runs never smear.
    SDL_SetClipRect(g_canvas, &clip);
    SDL_BlitSurface(g, nullptr, g_canvas, &at);
    SDL_SetClipRect(g_canvas, nullptr);
  }
}

void FillRect(const Rect& r, Rgb colour) {
  if (!g_canvas) return;
  SDL_Rect s{r.left, r.top, r.right - r.left, r.bottom - r.top};
  if (s.w <= 0 || s.h <= 0) return;
  SDL_FillRect(g_canvas, &s, MapRgb(colour));
}

void CopyPixels(const Rect& src, int dstX, int dstY) {
  if (!g_canvas) return;
  SDL_Rect s{src.left, src.top, src.right - src.left, src.bottom - src.top};
  if (s.w <= 0 || s.h <= 0) return;
  // Clip source and destination together so the copy keeps its offset.
  const int dx = dstX - s.x, dy = dstY - s.y;
  if (!Clip(s)) return;
  SDL_Rect d{s.x + dx, s.y + dy, s.w, s.h};
  if (!Clip(d)) return;
  s = SDL_Rect{d.x - dx, d.y - dy, d.w, d.h};
  const int bpp = g_canvas->format->BytesPerPixel;
  auto* base = static_cast<Uint8*>(g_canvas->pixels);
  auto row = [&](int r) {
    std::memmove(base + (d.y + r) * g_canvas->pitch + d.x * bpp,
                 base + (s.y + r) * g_canvas->pitch + s.x * bpp, static_cast<size_t>(d.w) * bpp);
  };
  // Overlapping rows: copy in the order that reads each row before it is
  // overwritten.
  if (dy <= 0)
    for (int r = 0; r < d.h; ++r) row(r);
  else
    for (int r = d.h - 1; r >= 0; --r) row(r);
}

void CaptureClient(int width, int height) {
  if (!g_canvas) return;
  ReleaseCaptured();
  g_captured = NewCanvas(width, height);
  if (!g_captured) return;
  SDL_Rect r{0, 0, width, height};
  SDL_BlitSurface(g_canvas, &r, g_captured, nullptr);
}

void StretchCaptured(const Rect& src, const Rect& dst) {
  if (!g_canvas || !g_captured) return;
  SDL_Rect s{src.left, src.top, src.right - src.left, src.bottom - src.top};
  SDL_Rect d{dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top};
  if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) return;
  SDL_Rect all{0, 0, g_captured->w, g_captured->h}, sc;
  if (!SDL_IntersectRect(&s, &all, &sc)) return;
  SDL_BlitScaled(g_captured, &sc, g_canvas, &d);
}

void ReleaseCaptured() {
  if (g_captured) SDL_FreeSurface(g_captured);
  g_captured = nullptr;
}

void Caret(bool visible, int x, int y, int width, int height) {
  g_caret = CaretState{visible, x, y, width, height};
  Present();
}

uint32_t CanvasPixel(int x, int y) {
  if (!g_canvas || x < 0 || y < 0 || x >= g_canvas->w || y >= g_canvas->h) return 0;
  auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(g_canvas->pixels) + y * g_canvas->pitch);
  Uint8 r, g, b;
  SDL_GetRGB(row[x], g_canvas->format, &r, &g, &b);
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

}  // namespace sdlvideo
