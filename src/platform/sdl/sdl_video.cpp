// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_video.h"

#include "platform/sdl/font_cache.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>

namespace sdlvideo {

namespace {

using plat::FontHandle;
using plat::Lower;
using plat::Rect;
using plat::Rgb;

struct CaretState {
  bool visible = false;
  int x = 0, y = 0, w = 0, h = 0;
};

struct Font {
  TTF_Font* ttf = nullptr;
  std::string file;
  plat::FontMetrics metrics;
  int glyphTop = 0;  // the glyph box sits this far below the cell top
  int advance = 0;   // the face's own advance; glyphs are stretched to the cell width
  bool faceToCome = false;  // made of a cached cell, its face still to be opened (under fontMutex)
  std::unordered_map<uint64_t, SDL_Surface*> glyphs;
};

// A window asked for before the display was open.
struct PendingWindow {
  bool wanted = false;
  std::string title;
  int width = 0, height = 0;
  SizeLimits limits;
  bool shown = false;
  plat::ShowMode mode = plat::ShowNormal;
};

// Joined at the latest when the program's statics go: a thread still
// joinable then would abort the program on its way out.
struct TJoinedThread : std::thread {
  using std::thread::operator=;
  ~TJoinedThread() {
    if (joinable()) join();
  }
};

// The module's state, one record.
struct TState {
  SDL_Window* window = nullptr;
  SDL_Surface* canvas = nullptr;
  SDL_Surface* captured = nullptr;
  bool ttf = false;
  CaretState caret;
  // Fonts live as long as the process; kept on the heap so that the exit's
  // destructors leave them reachable for the leak checker.
  std::vector<Font*>& fonts = *new std::vector<Font*>;  // handle h is fonts[h - 1]
  Font* fixed = nullptr;  // the always-present fixed-pitch font
  PendingWindow pending;
  SizeLimits limits;
  // A font asked for ahead (PrepareFont), found on the font thread: the ask
  // is handed over under fontMutex, the font written there and read once
  // that thread lets FreeType go. When the last start made a font of the
  // same ask, its cell is known at once: the font is made of it (sized
  // while the font thread is still to give it its face), and may be taken
  // before.
  struct Prepared {
    bool asked = false;
    std::string face;
    int height = 0, avgWidth = 0, weight = 0;
    Font* font = nullptr;
    bool sized = false;
  } prepared;
  // The fonts made of the last start's cells, each with its ask, for the
  // font thread to give their faces (under fontMutex).
  struct Unfilled {
    Font* font;
    fontcache::Face ask;
  };
  std::vector<Unfilled> unfilled;
  // Text drawn while its font's face is still to come: drawn in order once it
  // has come, before anything else is drawn or shown.
  struct OwedText {
    FontHandle font;
    int x, y;
    std::string text;
    Rgb fg, bg;
  };
  std::vector<OwedText> owedText;
  std::mutex fontMutex;
  std::condition_variable fontWake;
  bool fontThreadTakes = false;  // the font thread still takes an ask when fontconfig is read
  // Under fontMutex: the font threads still to use FreeType (to find the
  // prepared font); someone waiting for them sets awaited.
  int freeTypeUsers = 0;
  bool awaited = false;
  // The answers of the last start (when every file they name is still
  // there), read before the font thread starts and never changed after.
  // The font thread's own until it is joined: whether fontconfig is read,
  // the questions this start asked with their answers, the fonts it made.
  fontcache::Cache cached;
  bool cacheRead = false;
  bool threadsMade = false;  // the threads of SDL's start are made (Init)
  bool fontconfigRead = false;
  std::vector<fontcache::Entry> asked;
  std::vector<fontcache::Face> made;  // the fonts prepared this start
  // Why the font libraries could not be used (written by the font thread
  // before it lets FreeType go), and whether that was told.
  std::string fontProblem;
  bool fontProblemTold = false;
  // Written by the display thread: displayDone as it finishes, the others
  // before it.
  std::atomic<bool> displayDone{false};
  bool displayOk = false;
  bool displayJoined = false;
  std::string displayError;
  // Last, so that they are joined before the fields they write go.
  TJoinedThread displayThread;
  TJoinedThread fontThread;
};
TState S;

// Back to the start-up state once everything is freed and both threads
// joined; the fonts' vector itself is kept.
void Reset() {
  S.window = nullptr;
  S.canvas = nullptr;
  S.captured = nullptr;
  S.ttf = false;
  S.caret = CaretState{};
  S.fonts.clear();
  S.fixed = nullptr;
  S.pending = PendingWindow{};
  S.limits = SizeLimits{};
  S.prepared = TState::Prepared{};
  S.unfilled.clear();
  S.owedText.clear();
  S.fontThreadTakes = false;
  S.freeTypeUsers = 0;
  S.awaited = false;
  S.cached = fontcache::Cache{};
  S.made.clear();
  S.cacheRead = false;
  S.threadsMade = false;
  S.fontconfigRead = false;
  S.asked.clear();
  S.fontProblem.clear();
  S.fontProblemTold = false;
  S.displayDone = false;
  S.displayOk = false;
  S.displayJoined = false;
  S.displayError.clear();
}

// The font libraries, opened on the font thread: loading them (with
// FreeType, HarfBuzz and GLib behind them) would otherwise delay every
// start before the program runs at all.
struct TFontLibrary {
  decltype(&::TTF_Init) TTF_Init = nullptr;
  decltype(&::TTF_Quit) TTF_Quit = nullptr;
  decltype(&::TTF_OpenFontIndex) TTF_OpenFontIndex = nullptr;
  decltype(&::TTF_CloseFont) TTF_CloseFont = nullptr;
  decltype(&::TTF_FontAscent) TTF_FontAscent = nullptr;
  decltype(&::TTF_FontHeight) TTF_FontHeight = nullptr;
  decltype(&::TTF_GlyphIsProvided32) TTF_GlyphIsProvided32 = nullptr;
  decltype(&::TTF_GlyphMetrics32) TTF_GlyphMetrics32 = nullptr;
  decltype(&::TTF_RenderGlyph32_Blended) TTF_RenderGlyph32_Blended = nullptr;
  decltype(&::TTF_SetFontKerning) TTF_SetFontKerning = nullptr;
  decltype(&::TTF_SetFontSize) TTF_SetFontSize = nullptr;
  decltype(&::TTF_SetFontStyle) TTF_SetFontStyle = nullptr;
  decltype(&::FcInit) FcInit = nullptr;
  decltype(&::FcPatternCreate) FcPatternCreate = nullptr;
  decltype(&::FcPatternDestroy) FcPatternDestroy = nullptr;
  decltype(&::FcPatternAddString) FcPatternAddString = nullptr;
  decltype(&::FcPatternAddInteger) FcPatternAddInteger = nullptr;
  decltype(&::FcPatternAddBool) FcPatternAddBool = nullptr;
  decltype(&::FcPatternGetString) FcPatternGetString = nullptr;
  decltype(&::FcPatternGetInteger) FcPatternGetInteger = nullptr;
  decltype(&::FcPatternGetBool) FcPatternGetBool = nullptr;
  decltype(&::FcWeightFromOpenType) FcWeightFromOpenType = nullptr;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute = nullptr;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute = nullptr;
  decltype(&::FcFontMatch) FcFontMatch = nullptr;
};
TFontLibrary Lib;

// Empty when both libraries are loaded and FreeType started, else why not
// (Windows-1252, as the other libraries' failures are).
std::string LoadFontLibraries() {
  TFontLibrary& l = Lib;
  std::string why = plat::LoadSystemLibrary("libSDL2_ttf-2.0.so.0", "TECLORA_SDL2_TTF_LIB", {
      plat::Symbol("TTF_Init", l.TTF_Init),
      plat::Symbol("TTF_Quit", l.TTF_Quit),
      plat::Symbol("TTF_OpenFontIndex", l.TTF_OpenFontIndex),
      plat::Symbol("TTF_CloseFont", l.TTF_CloseFont),
      plat::Symbol("TTF_FontAscent", l.TTF_FontAscent),
      plat::Symbol("TTF_FontHeight", l.TTF_FontHeight),
      plat::Symbol("TTF_GlyphIsProvided32", l.TTF_GlyphIsProvided32),
      plat::Symbol("TTF_GlyphMetrics32", l.TTF_GlyphMetrics32),
      plat::Symbol("TTF_RenderGlyph32_Blended", l.TTF_RenderGlyph32_Blended),
      plat::Symbol("TTF_SetFontKerning", l.TTF_SetFontKerning),
      plat::Symbol("TTF_SetFontSize", l.TTF_SetFontSize),
      plat::Symbol("TTF_SetFontStyle", l.TTF_SetFontStyle)});
  if (why.empty())
    why = plat::LoadSystemLibrary("libfontconfig.so.1", "TECLORA_FONTCONFIG_LIB", {
        plat::Symbol("FcInit", l.FcInit),
        plat::Symbol("FcPatternCreate", l.FcPatternCreate),
        plat::Symbol("FcPatternDestroy", l.FcPatternDestroy),
        plat::Symbol("FcPatternAddString", l.FcPatternAddString),
        plat::Symbol("FcPatternAddInteger", l.FcPatternAddInteger),
        plat::Symbol("FcPatternAddBool", l.FcPatternAddBool),
        plat::Symbol("FcPatternGetString", l.FcPatternGetString),
        plat::Symbol("FcPatternGetInteger", l.FcPatternGetInteger),
        plat::Symbol("FcPatternGetBool", l.FcPatternGetBool),
        plat::Symbol("FcWeightFromOpenType", l.FcWeightFromOpenType),
        plat::Symbol("FcConfigSubstitute", l.FcConfigSubstitute),
        plat::Symbol("FcDefaultSubstitute", l.FcDefaultSubstitute),
        plat::Symbol("FcFontMatch", l.FcFontMatch)});
  if (why.empty() && l.TTF_Init() != 0) why = cp1252::FromUtf8(TTF_GetError());
  if (!why.empty()) l = TFontLibrary{};
  return why;
}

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

void AwaitFonts();
void DrawOwedText();

// Set on the font thread, which finds fonts itself once fontconfig is up.
thread_local bool OnFontThread = false;

void ReadFontconfig() {
  if (S.fontconfigRead || !Lib.FcInit) return;
  Lib.FcInit();
  S.fontconfigRead = true;
}

// Asks fontconfig for a face. With exact set only a font of that very
// family counts (fontconfig otherwise always offers something).
bool AskFontconfig(const std::string& family, const FontWish& wish, bool mono, bool exact,
                   FontFileMatch& out) {
  if (!Lib.FcPatternCreate) return false;
  FcPattern* p = Lib.FcPatternCreate();
  if (!p) return false;
  Lib.FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  Lib.FcPatternAddInteger(p, FC_WEIGHT, Lib.FcWeightFromOpenType(std::clamp(wish.weight, 1, 1000)));
  if (wish.widthClass > 0) Lib.FcPatternAddInteger(p, FC_WIDTH, wish.widthClass);
  Lib.FcPatternAddInteger(p, FC_SLANT, FC_SLANT_ROMAN);
  if (mono) Lib.FcPatternAddInteger(p, FC_SPACING, FC_MONO);
  Lib.FcPatternAddBool(p, FC_SCALABLE, FcTrue);
  Lib.FcConfigSubstitute(nullptr, p, FcMatchPattern);
  Lib.FcDefaultSubstitute(p);
  FcResult result;
  FcPattern* m = Lib.FcFontMatch(nullptr, p, &result);
  Lib.FcPatternDestroy(p);
  if (!m) return false;
  bool ok = false;
  FcChar8* file = nullptr;
  FcChar8* fam = nullptr;
  FcBool scalable = FcFalse;
  if (Lib.FcPatternGetString(m, FC_FILE, 0, &file) == FcResultMatch &&
      Lib.FcPatternGetString(m, FC_FAMILY, 0, &fam) == FcResultMatch &&
      (Lib.FcPatternGetBool(m, FC_SCALABLE, 0, &scalable) != FcResultMatch || scalable)) {
    ok = !exact || Lower(reinterpret_cast<const char*>(fam)) == Lower(family);
    if (mono && ok) {
      int spacing = FC_PROPORTIONAL;
      ok = Lib.FcPatternGetInteger(m, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
    }
    if (ok) {
      out.file = reinterpret_cast<const char*>(file);
      int index = 0, weight = FC_WEIGHT_REGULAR;
      if (Lib.FcPatternGetInteger(m, FC_INDEX, 0, &index) == FcResultMatch) out.index = index;
      if (Lib.FcPatternGetInteger(m, FC_WEIGHT, 0, &weight) == FcResultMatch)
        out.bold = weight >= FC_WEIGHT_DEMIBOLD;
    }
  }
  Lib.FcPatternDestroy(m);
  return ok;
}

fontcache::Entry Question(const std::string& family, const FontWish& wish, bool mono, bool exact) {
  fontcache::Entry q;
  q.family = family;
  q.weight = wish.weight;
  q.widthClass = wish.widthClass;
  q.mono = mono;
  q.exact = exact;
  return q;
}

void Answer(fontcache::Entry& e, bool found, const FontFileMatch& m) {
  e.found = found;
  e.file = found ? m.file : std::string();
  e.index = found ? m.index : 0;
  e.bold = found && m.bold;
}

// The font thread answers from the last start's answers until fontconfig
// is read, and keeps every question for the next start.
bool MatchFont(const std::string& family, const FontWish& wish, bool mono, bool exact,
               FontFileMatch& out) {
  if (!OnFontThread) {
    AwaitFonts();
    return AskFontconfig(family, wish, mono, exact, out);
  }
  fontcache::Entry q = Question(family, wish, mono, exact);
  bool found = false;
  const fontcache::Entry* known = nullptr;
  if (!S.fontconfigRead)
    for (const fontcache::Entry& e : S.cached.matches)
      if (fontcache::SameQuestion(e, q)) known = &e;
  if (known) {
    found = known->found;
    if (found) {
      out.file = known->file;
      out.index = known->index;
      out.bold = known->bold;
    }
  } else {
    ReadFontconfig();
    found = AskFontconfig(family, wish, mono, exact, out);
  }
  Answer(q, found, out);
  bool seen = false;
  for (const fontcache::Entry& e : S.asked) seen = seen || fontcache::SameQuestion(e, q);
  if (!seen) S.asked.push_back(q);
  return found;
}

// Opens the face at the largest size whose glyph box fits the cell height,
// or, with a negative height, at that character (em) size with the cell as
// high as its glyph box.
Font* OpenFont(const FontFileMatch& match, int height, bool bold) {
  if (!Lib.TTF_OpenFontIndex) return nullptr;
  const int em = height < 0 ? -height : 0;
  TTF_Font* ttf = Lib.TTF_OpenFontIndex(match.file.c_str(), em > 0 ? em : height, match.index);
  if (!ttf) return nullptr;
  int cellHeight = height;
  if (em > 0) {
    cellHeight = std::max(1, Lib.TTF_FontHeight(ttf));
  } else {
    int lo = 1, hi = cellHeight * 2, best = 1;
    while (lo <= hi) {
      int mid = (lo + hi) / 2;
      if (Lib.TTF_SetFontSize(ttf, mid) == 0 && Lib.TTF_FontHeight(ttf) <= cellHeight) {
        best = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    Lib.TTF_SetFontSize(ttf, best);
  }
  Lib.TTF_SetFontKerning(ttf, 0);
  if (bold && !match.bold) Lib.TTF_SetFontStyle(ttf, TTF_STYLE_BOLD);
  auto* f = new Font;
  f->ttf = ttf;
  f->file = match.file;
  int minx, maxx, miny, maxy, advance = 0;
  if (Lib.TTF_GlyphMetrics32(ttf, 'M', &minx, &maxx, &miny, &maxy, &advance) != 0 || advance <= 0)
    advance = std::max(1, cellHeight / 2);
  f->glyphTop = std::max(0, (cellHeight - Lib.TTF_FontHeight(ttf)) / 2);
  f->advance = advance;
  f->metrics.avgCharWidth = advance;
  f->metrics.height = cellHeight;
  f->metrics.externalLeading = 0;
  f->metrics.overhang = 0;
  f->metrics.ascent = f->glyphTop + Lib.TTF_FontAscent(ttf);
  return f;
}

// The file of the face, or of the first fallback fontconfig has.
bool FindFontFile(const std::string& face, const FontWish& wish, FontFileMatch& m) {
  return (!face.empty() && MatchFont(face, wish, false, true, m)) ||
         MatchFont("DejaVu Sans Mono", wish, false, true, m) || MatchFont("monospace", wish, true, false, m) ||
         MatchFont("monospace", wish, false, false, m);
}

Font* FindFont(const std::string& face, int height, const FontWish& wish) {
  FontFileMatch m;
  return FindFontFile(face, wish, m) ? OpenFont(m, height, wish.weight >= 600) : nullptr;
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
  FontFileMatch m;
  // The same file again is the face already open: it is not opened twice.
  if (wish.widthClass != 100 && FindFontFile(face, wish, m) && m.file != f->file) {
    Font* other = OpenFont(m, height, wish.weight >= 600);
    if (other && std::abs(other->advance - width) < std::abs(f->advance - width)) {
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
  if (f->ttf) Lib.TTF_CloseFont(f->ttf);
  delete f;
}

void AwaitFreeType();

// A font's cell without waiting: it never changes once the font is made.
Font* Peek(FontHandle h) {
  if (h <= 0 || static_cast<size_t>(h) > S.fonts.size()) return nullptr;
  return S.fonts[static_cast<size_t>(h) - 1];
}

Font* Get(FontHandle h) {
  AwaitFreeType();  // FreeType's library is not to be used from two threads at once
  if (h == plat::FixedFont) {
    if (!S.fixed && S.ttf) S.fixed = FindFont("", kFixedHeight, FontWish{});
    return S.fixed;
  }
  if (h <= 0 || static_cast<size_t>(h) > S.fonts.size()) return nullptr;
  return S.fonts[static_cast<size_t>(h) - 1];
}

Uint32 MapRgb(Rgb c) { return SDL_MapRGB(S.canvas->format, c.r, c.g, c.b); }

// A canvas's pixels are mapped whole at once: touched page by page, as a
// fresh surface's are, they cost a fault each, about a millisecond of the
// start for a window's worth. Mapped memory comes zeroed: black here.
SDL_Surface* NewCanvas(int w, int h) {
  w = std::max(1, w);
  h = std::max(1, h);
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  void* pixels = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
  if (pixels == MAP_FAILED) return nullptr;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
  if (!s) munmap(pixels, bytes);
  return s;
}

void FreeCanvas(SDL_Surface* s) {
  if (!s) return;
  void* pixels = s->pixels;
  const size_t bytes = static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h);
  SDL_FreeSurface(s);
  munmap(pixels, bytes);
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
  if (!f.ttf) return nullptr;  // the face could not be opened: cells only
  if (!Lib.TTF_GlyphIsProvided32(f.ttf, cp)) cp = '?';
  SDL_Surface* s = Lib.TTF_RenderGlyph32_Blended(f.ttf, cp, SDL_Color{fg.r, fg.g, fg.b, 255});
  if (s && f.advance > 0 && f.metrics.avgCharWidth != f.advance) s = StretchGlyph(s, f);
  f.glyphs[key] = s;  // a failed rendering is remembered as nothing to draw
  return s;
}

// Clips a rectangle to the canvas; false when nothing is left.
bool Clip(SDL_Rect& r) {
  SDL_Rect all{0, 0, S.canvas->w, S.canvas->h};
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

namespace {

Font* FindFontAsked(const std::string& face, int height, int avgWidth, int weight);

// A thread just made is queued on the CPU of the thread that made it, and
// on a busy machine waits there until that one sleeps or the scheduler
// moves it, milliseconds later; meanwhile the two share one CPU. The font
// thread is wanted beside the program's start at once: it is kept off this
// CPU (it ends once the fonts are found).
void KeepOffThisCpu(std::thread& t) {
  cpu_set_t others;
  const int here = sched_getcpu();
  if (here < 0 || sched_getaffinity(0, sizeof others, &others) != 0) return;
  CPU_CLR(here, &others);
  if (CPU_COUNT(&others) > 0) pthread_setaffinity_np(t.native_handle(), sizeof others, &others);
}

fontcache::Face Made(const std::string& face, int height, int avgWidth, int weight, const Font& f) {
  fontcache::Face m = fontcache::Ask(face, height, avgWidth, weight);
  m.file = f.file;
  m.cellHeight = f.metrics.height;
  m.cellWidth = f.metrics.avgCharWidth;
  m.ascent = f.metrics.ascent;
  m.glyphTop = f.glyphTop;
  m.advance = f.advance;
  return m;
}

// A font of the cell the last start made for the ask, without its face yet.
Font* SizedFont(const fontcache::Face& m) {
  auto* f = new Font;
  f->file = m.file;
  f->metrics.height = m.cellHeight;
  f->metrics.avgCharWidth = m.cellWidth;
  f->metrics.ascent = m.ascent;
  f->glyphTop = m.glyphTop;
  f->advance = m.advance;
  f->faceToCome = true;
  return f;
}

// On the font thread: the font asked for ahead, if it was by now. One
// found before and never taken goes; one made of the last start's cell gets
// the face found (which may be taken and drawn with meanwhile, but not its
// glyphs). FreeType is then free for the others.
void FindPrepared() {
  std::unique_lock<std::mutex> lock(S.fontMutex);
  S.fontThreadTakes = false;
  const std::vector<TState::Unfilled> unfilled = std::move(S.unfilled);
  S.unfilled.clear();
  if (S.prepared.asked && !S.prepared.sized) {
    const TState::Prepared ask = S.prepared;
    lock.unlock();
    FreeFont(ask.font);
    Font* found = FindFontAsked(ask.face, ask.height, ask.avgWidth, ask.weight);
    if (found) S.made.push_back(Made(ask.face, ask.height, ask.avgWidth, ask.weight, *found));
    lock.lock();
    S.prepared.font = found;
  }
  lock.unlock();
  for (const TState::Unfilled& u : unfilled) {
    const fontcache::Face& a = u.ask;
    Font* found = FindFontAsked(a.face, a.height, a.avgWidth, a.weight);
    if (!found) continue;
    S.made.push_back(Made(a.face, a.height, a.avgWidth, a.weight, *found));
    // This run keeps the cell it has: a changed one is the next start's.
    std::swap(u.font->ttf, found->ttf);
    u.font->glyphTop = found->glyphTop;
    u.font->advance = found->advance;
    FreeFont(found);
  }
  lock.lock();
  for (const TState::Unfilled& u : unfilled) u.font->faceToCome = false;
  S.prepared.sized = false;
  --S.freeTypeUsers;
  S.fontWake.notify_all();
}

// On the font thread, last: the questions of this start put to fontconfig
// again; the cache is rewritten when an answer differs from what it held.
// This run keeps the fonts it has; the next start gets the new answers.
void RefreshFontCache() {
  if (S.asked.empty()) return;
  ReadFontconfig();
  fontcache::Cache fresh;
  bool answersKept = true;
  for (fontcache::Entry q : S.asked) {
    FontFileMatch m;
    const fontcache::Entry asked = q;
    Answer(q, AskFontconfig(q.family, FontWish{q.weight, q.widthClass}, q.mono, q.exact, m), m);
    answersKept = answersKept && fontcache::Format({{asked}, {}}) == fontcache::Format({{q}, {}});
    fresh.matches.push_back(q);
  }
  // A font made of answers that fontconfig now gives otherwise is not kept.
  if (answersKept) fresh.faces = S.made;
  if (fontcache::Format(fresh) != fontcache::Format(S.cached)) fontcache::Write(fontcache::Path(), fresh);
}

// How long a font thread with the last start's answers waits for the font
// to be asked for: the program asks at once, so a late ask is found as
// before, after fontconfig.
constexpr auto kAskWait = std::chrono::milliseconds(100);
}  // namespace

void StartFonts() {
  if (S.fontThread.joinable()) return;
  if (!S.cacheRead) {
    S.cached = fontcache::Read(fontcache::Path());
    S.cacheRead = true;
  }
  // A thread made while the loader loads the font libraries waits for it:
  // with the last start's answers the font is found in less time than the
  // rest of the start takes, so the thread starts after SDL's (Init); without
  // them reading fontconfig takes longest, and it starts at once.
  if (!S.cached.matches.empty() && !S.threadsMade) return;
  {
    std::lock_guard<std::mutex> lock(S.fontMutex);
    S.fontThreadTakes = true;
    ++S.freeTypeUsers;
    S.awaited = false;
  }
  S.fontThread = std::thread([] {
    OnFontThread = true;
    S.fontProblem = LoadFontLibraries();
    if (!S.fontProblem.empty()) {
      std::lock_guard<std::mutex> lock(S.fontMutex);
      S.fontThreadTakes = false;
      --S.freeTypeUsers;
      S.fontWake.notify_all();
      return;
    }
    if (!S.cached.matches.empty()) {
      std::unique_lock<std::mutex> lock(S.fontMutex);
      // A font made of the cache and taken at once is asked for no more.
      S.fontWake.wait_for(lock, kAskWait,
                          [] { return S.prepared.asked || !S.unfilled.empty() || S.awaited; });
    } else {
      ReadFontconfig();
    }
    FindPrepared();
    RefreshFontCache();
  });
  KeepOffThisCpu(S.fontThread);
}

namespace {

// Everything the font thread does, fontconfig included.
void AwaitFonts() {
  if (OnFontThread || !S.fontThread.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(S.fontMutex);
    S.awaited = true;
  }
  S.fontWake.notify_all();
  S.fontThread.join();
}

// Only the font thread's use of FreeType: the prepared font found.
void AwaitFreeType() {
  if (OnFontThread) return;
  std::unique_lock<std::mutex> lock(S.fontMutex);
  S.awaited = true;
  S.fontWake.notify_all();
  S.fontWake.wait(lock, [] { return S.freeTypeUsers == 0; });
  if (S.fontProblem.empty() || S.fontProblemTold) return;
  S.fontProblemTold = true;
  lock.unlock();
  // As when the display cannot open: without letters there is no window.
  std::fprintf(stderr, "teclora: não consigo iniciar o desenho das letras: %s\n",
               cp1252::ToUtf8(S.fontProblem).c_str());
  plat::Exit(1);
}
}  // namespace

// The display opens on a thread of its own while the program goes on: the
// window is drawn on its canvas and the greeting starts sounding meanwhile;
// it is shown once the display has answered (EnsureDisplay).
bool Init() {
  if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
    std::fprintf(stderr, "teclora: não consigo abrir a tela: nenhuma tela foi dada (DISPLAY)\n");
    return false;
  }
  // FreeType starts on the font thread; a failure is told when a font is
  // first needed.
  S.ttf = true;
  S.displayDone = false;
  S.displayJoined = false;
  if (S.displayThread.joinable()) S.displayThread.join();
  S.displayThread = std::thread([] {
    S.displayOk = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!S.displayOk) S.displayError = SDL_GetError();
    S.displayDone = true;
  });
  S.threadsMade = true;
  StartFonts();
  return true;
}

bool DisplayAnswered() { return S.displayJoined || S.displayDone; }

bool EnsureDisplay() {
  if (!S.displayJoined) {
    if (!S.displayThread.joinable()) return false;
    S.displayThread.join();
    S.displayJoined = true;
    if (!S.displayOk) {
      std::fprintf(stderr, "teclora: não consigo abrir a tela: %s\n", S.displayError.c_str());
      plat::Exit(1);
    }
    SDL_StartTextInput();
    if (S.pending.wanted) {
      PendingWindow p = S.pending;
      S.pending = PendingWindow{};
      DrawOwedText();
      SDL_Surface* drawn = S.canvas;
      S.canvas = nullptr;
      if (!CreateWindow(p.title, p.width, p.height, p.limits)) plat::Exit(1);
      SDL_BlitSurface(drawn, nullptr, S.canvas, nullptr);
      FreeCanvas(drawn);
      if (p.shown) Show(p.mode);
      Present();
    }
  }
  return S.displayOk;
}

void Quit() {
  if (S.displayThread.joinable()) S.displayThread.join();
  AwaitFonts();
  FreeFont(S.prepared.font);
  S.prepared.font = nullptr;
  S.displayJoined = true;
  DestroyWindow();
  for (Font*& f : S.fonts) {
    FreeFont(f);
    f = nullptr;
  }
  FreeFont(S.fixed);
  if (Lib.TTF_Quit) Lib.TTF_Quit();
  Lib = TFontLibrary{};
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  Reset();
  // Nothing left to wait for: a late call finds no display.
  S.displayJoined = true;
}

namespace {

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
  if (S.window || S.pending.wanted) return true;
  if (!DisplayAnswered()) {
    S.canvas = NewCanvas(std::max(1, width), std::max(1, height));
    if (!S.canvas) return false;
    S.pending = PendingWindow{true, title, width, height, wanted};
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
  S.window = SDL_CreateWindow(cp1252::ToUtf8(title).c_str(), x, y, width, height,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!S.window) {
    std::fprintf(stderr, "teclora: não consigo criar a janela: %s\n", SDL_GetError());
    return false;
  }
  // The program's icon, made from the packaged one at build time; without
  // it the window keeps the desktop's default.
  if (SDL_Surface* icon = SDL_LoadBMP((plat::DataDirectory() + "/teclora.bmp").c_str())) {
    SDL_SetWindowIcon(S.window, icon);
    SDL_FreeSurface(icon);
  }
  S.limits = limits;
  if (limits.minW > 0 && limits.minH > 0) SDL_SetWindowMinimumSize(S.window, limits.minW, limits.minH);
  if (limits.maxW > 0 && limits.maxH > 0) SDL_SetWindowMaximumSize(S.window, limits.maxW, limits.maxH);
  int w = 0, h = 0;
  SDL_GetWindowSize(S.window, &w, &h);
  S.canvas = NewCanvas(w, h);
  if (!S.canvas) {
    std::fprintf(stderr, "teclora: não consigo criar a imagem da janela: %s\n", SDL_GetError());
    SDL_DestroyWindow(S.window);
    S.window = nullptr;
    return false;
  }
  return true;
}

void DestroyWindow() {
  S.owedText.clear();
  ReleaseCaptured();
  FreeCanvas(S.canvas);
  S.canvas = nullptr;
  if (S.window) SDL_DestroyWindow(S.window);
  S.window = nullptr;
  S.pending = PendingWindow{};
  S.caret = CaretState{};
  S.limits = SizeLimits{};
}

SDL_Window* Window() {
  if (S.pending.wanted) EnsureDisplay();
  return S.window;
}

void Show(plat::ShowMode mode) {
  if (S.pending.wanted) {
    S.pending.shown = true;
    S.pending.mode = mode;
    return;
  }
  if (!S.window) return;
  switch (mode) {
    case plat::ShowMinimized:
      SDL_ShowWindow(S.window);
      SDL_MinimizeWindow(S.window);
      break;
    case plat::ShowMaximized:
      SDL_ShowWindow(S.window);
      SDL_MaximizeWindow(S.window);
      break;
    case plat::ShowRestore:
      SDL_ShowWindow(S.window);
      SDL_RestoreWindow(S.window);
      SDL_RaiseWindow(S.window);
      break;
    case plat::ShowNormal:
      SDL_ShowWindow(S.window);
      SDL_RaiseWindow(S.window);
      break;
  }
}

void SetTitle(const std::string& title) {
  if (S.pending.wanted) S.pending.title = title;
  if (S.window) SDL_SetWindowTitle(S.window, cp1252::ToUtf8(title).c_str());
}

void ClientSize(int& width, int& height) {
  width = height = 0;
  if (S.pending.wanted) {
    width = S.pending.width;
    height = S.pending.height;
  }
  if (S.window) SDL_GetWindowSize(S.window, &width, &height);
}

bool IsActive() {
  return S.window && (SDL_GetWindowFlags(S.window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

void WindowRect(int& left, int& top, int& right, int& bottom) {
  left = top = right = bottom = 0;
  if (!S.window) return;
  int x = 0, y = 0, w = 0, h = 0, bt = 0, bl = 0, bb = 0, br = 0;
  SDL_GetWindowPosition(S.window, &x, &y);
  SDL_GetWindowSize(S.window, &w, &h);
  if (SDL_GetWindowBordersSize(S.window, &bt, &bl, &bb, &br) != 0) bt = bl = bb = br = 0;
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
  if (!S.window || !S.canvas) return;
  DrawOwedText();
  int w = 0, h = 0;
  SDL_GetWindowSize(S.window, &w, &h);
  // Grown past its cells from outside (a resize that ignored the window's
  // hints): back to its largest size. A maximised window is the window
  // manager's to size.
  const bool maximised = (SDL_GetWindowFlags(S.window) & SDL_WINDOW_MAXIMIZED) != 0;
  if (!maximised && S.limits.maxW > 0 && S.limits.maxH > 0 && (w > S.limits.maxW || h > S.limits.maxH)) {
    w = std::min(w, S.limits.maxW);
    h = std::min(h, S.limits.maxH);
    SDL_SetWindowSize(S.window, w, h);
  }
  if (w == S.canvas->w && h == S.canvas->h) return;
  SDL_Surface* next = NewCanvas(w, h);
  if (!next) return;
  SDL_BlitSurface(S.canvas, nullptr, next, nullptr);
  FreeCanvas(S.canvas);
  S.canvas = next;
}

void Present() {
  if (S.pending.wanted && !DisplayAnswered()) return;  // nothing is shown yet
  DrawOwedText();
  // Drawn before the display answered: shown when it has.
  if (S.pending.wanted) {
    EnsureDisplay();
    return;
  }
  if (!S.window || !S.canvas) return;
  SDL_Surface* screen = SDL_GetWindowSurface(S.window);
  if (!screen) return;  // minimised or gone; the next expose repaints
  SDL_BlitSurface(S.canvas, nullptr, screen, nullptr);
  if (S.caret.visible && S.caret.w > 0 && S.caret.h > 0)
    InvertRect(screen, SDL_Rect{S.caret.x, S.caret.y, S.caret.w, S.caret.h});
  SDL_UpdateWindowSurface(S.window);
}

namespace {
Font* FindFontAsked(const std::string& face, int height, int avgWidth, int weight) {
  if (height == 0) height = kFixedHeight;
  // A settings file may ask for anything; no cell is larger than a screen.
  height = std::clamp(height, -kMaxCell, kMaxCell);
  avgWidth = std::min(avgWidth, kMaxCell);
  FontWish wish;
  if (weight > 0) wish.weight = weight;
  return FindFontOfWidth(face, height, wish, avgWidth);
}
}  // namespace

// Matching and opening a font takes a few milliseconds, which the program
// would otherwise spend before its greeting: the font thread does it once
// fontconfig is read, while the program opens its voice.
void PrepareFont(const std::string& face, int height, int avgWidth, int weight) {
  if (!S.ttf) return;
  {
    std::lock_guard<std::mutex> lock(S.fontMutex);
    TState::Prepared& p = S.prepared;
    p.asked = true;
    p.face = face;
    p.height = height;
    p.avgWidth = avgWidth;
    p.weight = weight;
    // The font thread has not yet looked for an ask: it finds this one.
    if (S.fontThreadTakes) {
      // Only a font made here of the cache, not taken, can be waiting.
      if (p.font) {
        std::erase_if(S.unfilled, [&](const TState::Unfilled& u) { return u.font == p.font; });
        FreeFont(p.font);
      }
      p.font = nullptr;
      p.sized = false;
      const fontcache::Face ask = fontcache::Ask(face, height, avgWidth, weight);
      for (const fontcache::Face& m : S.cached.faces) {
        if (fontcache::SameAsk(m, ask)) {
          p.font = SizedFont(m);
          p.sized = true;
          S.unfilled.push_back({p.font, ask});
          break;
        }
      }
      S.fontWake.notify_all();
      return;
    }
    // Not to be taken before the thread that fills it is done.
    p.sized = false;
    ++S.freeTypeUsers;
  }
  // Past that: a thread of its own, after the one before it.
  std::thread before = std::move(S.fontThread);
  S.fontThread = std::thread([before = std::move(before)]() mutable {
    if (before.joinable()) before.join();
    OnFontThread = true;
    FindPrepared();
    RefreshFontCache();
  });
  KeepOffThisCpu(S.fontThread);
}

FontHandle CreateFont(const std::string& face, int height, int avgWidth, int weight) {
  if (!S.ttf) return 0;
  // The font prepared is taken as soon as it is found, or at once when made
  // of the last start's cell; any other needs fontconfig read.
  TState::Prepared& p = S.prepared;
  const auto same = [&] {
    return p.asked && p.font && p.face == face && p.height == height && p.avgWidth == avgWidth && p.weight == weight;
  };
  bool now = false;
  {
    std::lock_guard<std::mutex> lock(S.fontMutex);
    now = same() && p.sized;
  }
  if (!now) AwaitFreeType();
  Font* f = nullptr;
  std::unique_lock<std::mutex> lock(S.fontMutex);
  if (same()) {
    f = p.font;
    p.font = nullptr;
    p.asked = false;
    lock.unlock();
  } else {
    lock.unlock();
    AwaitFonts();
    f = FindFontAsked(face, height, avgWidth, weight);
  }
  if (!f) return 0;
  for (size_t i = 0; i < S.fonts.size(); ++i) {
    if (!S.fonts[i]) {
      S.fonts[i] = f;
      return static_cast<FontHandle>(i + 1);
    }
  }
  S.fonts.push_back(f);
  return static_cast<FontHandle>(S.fonts.size());
}

void DeleteFont(FontHandle h) {
  if (h <= 0 || static_cast<size_t>(h) > S.fonts.size()) return;
  DrawOwedText();
  AwaitFreeType();  // a sized font may still be getting its face
  FreeFont(S.fonts[static_cast<size_t>(h) - 1]);
  S.fonts[static_cast<size_t>(h) - 1] = nullptr;
}

plat::FontMetrics FontMetrics(FontHandle h) {
  Font* f = h == plat::FixedFont ? Get(h) : Peek(h);
  return f ? f->metrics : plat::FontMetrics{};
}

std::string FontFile(FontHandle h) {
  Font* f = h == plat::FixedFont ? Get(h) : Peek(h);
  return f ? f->file : std::string();
}

namespace {
void DrawTextNow(FontHandle h, int x, int y, const std::string& text, Rgb fg, Rgb bg);

bool FaceToCome(FontHandle h) {
  Font* f = h == plat::FixedFont ? nullptr : Peek(h);
  if (!f) return false;
  std::lock_guard<std::mutex> lock(S.fontMutex);
  return f->faceToCome;
}

// Before the canvas is drawn on otherwise, copied or shown.
void DrawOwedText() {
  if (S.owedText.empty()) return;
  AwaitFreeType();
  std::vector<TState::OwedText> owed = std::move(S.owedText);
  S.owedText.clear();
  for (const TState::OwedText& t : owed) DrawTextNow(t.font, t.x, t.y, t.text, t.fg, t.bg);
}
}  // namespace

// The greeting's words are written before they are said: while the font's
// face is still being opened they wait, and the voice does not.
void DrawText(FontHandle h, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (!S.canvas || text.empty()) return;
  const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
  if (!S.owedText.empty() || (!blank && FaceToCome(h))) {
    S.owedText.push_back({h, x, y, text, fg, bg});
    return;
  }
  DrawTextNow(h, x, y, text, fg, bg);
}

namespace {
void DrawTextNow(FontHandle h, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  if (!S.canvas) return;
  // Blanks are only their cells: they need no face.
  const bool blank = std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
  Font* f = blank && h != plat::FixedFont ? Peek(h) : Get(h);
  if (!f) f = Get(plat::FixedFont);
  if (!f) return;
  const int cw = f->metrics.avgCharWidth, ch = f->metrics.height;
  SDL_Rect cells{x, y, cw * static_cast<int>(text.size()), ch};
  SDL_FillRect(S.canvas, &cells, MapRgb(bg));
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t cp = cp1252::ToUnicode(static_cast<uint8_t>(text[i]));
    if (cp <= ' ') continue;
    SDL_Surface* g = Glyph(*f, cp, fg);
    if (!g) continue;
    SDL_Rect at{x + cw * static_cast<int>(i), y + f->glyphTop, g->w, g->h};
    SDL_Rect clip{at.x, y, cw, ch};
    // Glyphs stay inside their cell so that neighbouring runs never smear.
    SDL_SetClipRect(S.canvas, &clip);
    SDL_BlitSurface(g, nullptr, S.canvas, &at);
    SDL_SetClipRect(S.canvas, nullptr);
  }
}

}  // namespace

void FillRect(const Rect& r, Rgb colour) {
  if (!S.canvas) return;
  DrawOwedText();
  SDL_Rect s{r.left, r.top, r.right - r.left, r.bottom - r.top};
  if (s.w <= 0 || s.h <= 0) return;
  SDL_FillRect(S.canvas, &s, MapRgb(colour));
}

void CopyPixels(const Rect& src, int dstX, int dstY) {
  if (!S.canvas) return;
  DrawOwedText();
  SDL_Rect s{src.left, src.top, src.right - src.left, src.bottom - src.top};
  if (s.w <= 0 || s.h <= 0) return;
  // Clip source and destination together so the copy keeps its offset.
  const int dx = dstX - s.x, dy = dstY - s.y;
  if (!Clip(s)) return;
  SDL_Rect d{s.x + dx, s.y + dy, s.w, s.h};
  if (!Clip(d)) return;
  s = SDL_Rect{d.x - dx, d.y - dy, d.w, d.h};
  const int bpp = S.canvas->format->BytesPerPixel;
  auto* base = static_cast<Uint8*>(S.canvas->pixels);
  auto row = [&](int r) {
    std::memmove(base + (d.y + r) * S.canvas->pitch + d.x * bpp,
                 base + (s.y + r) * S.canvas->pitch + s.x * bpp, static_cast<size_t>(d.w) * bpp);
  };
  // Overlapping rows: copy in the order that reads each row before it is
  // overwritten.
  if (dy <= 0)
    for (int r = 0; r < d.h; ++r) row(r);
  else
    for (int r = d.h - 1; r >= 0; --r) row(r);
}

void CaptureClient(int width, int height) {
  DrawOwedText();
  if (!S.canvas) return;
  ReleaseCaptured();
  S.captured = NewCanvas(width, height);
  if (!S.captured) return;
  SDL_Rect r{0, 0, width, height};
  SDL_BlitSurface(S.canvas, &r, S.captured, nullptr);
}

void StretchCaptured(const Rect& src, const Rect& dst) {
  if (!S.canvas || !S.captured) return;
  SDL_Rect s{src.left, src.top, src.right - src.left, src.bottom - src.top};
  SDL_Rect d{dst.left, dst.top, dst.right - dst.left, dst.bottom - dst.top};
  if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) return;
  SDL_Rect all{0, 0, S.captured->w, S.captured->h}, sc;
  if (!SDL_IntersectRect(&s, &all, &sc)) return;
  SDL_BlitScaled(S.captured, &sc, S.canvas, &d);
}

void ReleaseCaptured() {
  FreeCanvas(S.captured);
  S.captured = nullptr;
}

void Caret(bool visible, int x, int y, int width, int height) {
  S.caret = CaretState{visible, x, y, width, height};
  Present();
}

uint32_t CanvasPixel(int x, int y) {
  DrawOwedText();
  if (!S.canvas || x < 0 || y < 0 || x >= S.canvas->w || y >= S.canvas->h) return 0;
  auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(S.canvas->pixels) + y * S.canvas->pitch);
  Uint8 r, g, b;
  SDL_GetRGB(row[x], S.canvas->format, &r, &g, &b);
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

}  // namespace sdlvideo
