// SPDX-License-Identifier: GPL-3.0-or-later
// The library's C entry points and their state: the open voice, the text
// not yet cut into lines, the last error and the output settings.
#include "mbrola/mbrola.h"

#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "mbrola/phoneme_line.h"
#include "mbrola/synthesis.h"
#include "mbrola/voice_db.h"

// Turns phoneme text, or phonemes from a caller's parser, into scaled samples through C functions
// that share one set of file-level variables, so one voice is open at a time. Written text gathers
// in Pending, is cut at line feeds, parsed, and checked against Voice before Queue appends it to
// the synthesizer. Reading takes floats back, resamples them when Freq differs from the voice's
// rate, and scales them to shorts. A voice must be opened first: until then writing, flushing and
// reading fail.
struct MBR_Phone {
  std::string name;
  double lengthMs = 0;
  std::vector<mbr::TPitchPoint> points;
};

namespace {

// Limits the unfinished tail left in Pending after a write, not the lines that were already cut
// off and parsed.
constexpr size_t MaxLine = 4096;
// Bounds one Pull, so a parser that never gives null still lets the call return.
constexpr int MaxParserPulls = 100000;

mbr::TVoice Voice;
bool Open = false;
// Second names made by cloning, each mapped to a phoneme number; Lookup tries them before the
// voice's own names.
std::map<std::string, int> Aliases;
int Error = MBR_OK;
std::string ErrorText;
bool NoError = false;
// OpenVoice overwrites this with the voice's own rate, so a rate set before opening does not last.
int Freq = 16000;
float Volume = 1.0f;
std::string Pending;
MBR_NextPhone Parser = nullptr;
void* ParserUser = nullptr;
// Linear resampling to Freq: source samples from ResBase on, and where the
// next output sample falls among them.
std::vector<float> ResBuf;
// Index in the whole source stream of ResBuf[0]; ResT counts on the same scale, so the two must be
// reset together.
long long ResBase = 0;
double ResT = 0;
std::vector<float> Scratch;

// Stores the positive code and returns it negated, so an entry point can record and report a
// failure in one return statement.
int Fail(int code, const std::string& text) {
  Error = code;
  ErrorText = text;
  return -code;
}

void Clear() {
  Error = MBR_OK;
  ErrorText.clear();
}

// Example: length 4 and "no error" copy three bytes, "no ", and then the zero.
void CopyOut(char* buffer, int length, const std::string& text) {
  if (!buffer || length <= 0) return;
  size_t n = std::min(text.size(), static_cast<size_t>(length - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// "#" and "_" name the same silence here. Callers treat a negative result as an unknown name.
int Lookup(const std::string& name) {
  std::string n = name == "#" ? "_" : name;
  auto a = Aliases.find(n);
  if (a != Aliases.end()) return a->second;
  return mbr::PhonemeNumber(Voice, n);
}

// Makes its checks before SynthAppend, so a refused phoneme leaves the synthesizer's queue as it
// was.
int Queue(const mbr::TPhonemeLine& line) {
  int number = Lookup(line.name);
  if (number < 0) return Fail(MBR_ERR_UNKNOWN_PHONEME, "unknown phoneme " + line.name.substr(0, 16));
  int prev = mbr::SynthLastPhoneme();
  // At the start of a sequence there is no phoneme before this one, so the pair to check begins
  // with silence.
  if (prev < 0) prev = Lookup("_");
  if (!NoError && prev >= 0 && !mbr::FindDiphone(Voice, prev, number))
    return Fail(MBR_ERR_MISSING_DIPHONE, "no diphone " + Voice.phonemes[prev] + "-" + Voice.phonemes[number]);
  mbr::SynthAppend(number, line.durationMs, line.points);
  return 1;
}

// One line of text; a failure leaves the error set and queues nothing.
int Line(const std::string& text) {
  mbr::TPhonemeLine line;
  std::string why;
  switch (mbr::ParsePhonemeLine(text, line, why)) {
    case mbr::TLineKind::Empty:
    case mbr::TLineKind::Comment: return 1;
    // A lone "#" ends the sequence, while "# 100" arrives as a phoneme and queues 100 ms of
    // silence.
    case mbr::TLineKind::Flush: mbr::SynthFlush(); return 1;
    case mbr::TLineKind::Malformed: return Fail(MBR_ERR_SYNTAX, why);
    case mbr::TLineKind::Phoneme: return Queue(line);
  }
  return 1;
}

// Fixed notation, because the line parser refuses exponents: 90 becomes "90.000". A negative or
// non-finite value also prints as text the parser refuses.
std::string Number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.3f", v);
  return b;
}

// Phonemes from the caller's parser go through the same checks as lines.
int Pull() {
  if (!Parser) return 1;
  int result = 1;
  // A refused phoneme does not stop the loop; the phonemes after it are still queued, and the last
  // failure is the one reported.
  for (int k = 0; k < MaxParserPulls; ++k) {
    MBR_Phone* p = Parser(ParserUser);
    if (!p) break;
    // Rebuilds the written form, such as "a 90.000 50.000 120.000", so that the limits on
    // duration, position and pitch apply here too.
    std::string text = p->name + " " + Number(p->lengthMs);
    for (const auto& pt : p->points) text += " " + Number(pt.position) + " " + Number(pt.hz);
    // A blank in the name would shift the fields of the rebuilt line and a ";" would cut it short,
    // so such names are refused before parsing.
    if (p->name.find_first_of(" \t\r\n;") != std::string::npos || p->name.empty())
      result = Fail(MBR_ERR_SYNTAX, "malformed phoneme name from the parser");
    else if (Line(text) < 0)
      result = -Error;
    // The library owns what the parser returns, so a refused phoneme is freed as well.
    delete p;
  }
  return result;
}

void ResetOutput() {
  ResBuf.clear();
  ResBase = 0;
  ResT = 0;
}

size_t ReadFloat(float* out, size_t n) {
  // With equal rates the resampler and its buffer are bypassed.
  if (static_cast<uint32_t>(Freq) == Voice.sampleRate) return mbr::SynthRead(out, n);
  // Source samples per output sample: a 16000 Hz voice read at 8000 Hz gives 2, at 32000 Hz 0.5.
  double step = static_cast<double>(Voice.sampleRate) / Freq;
  size_t made = 0;
  while (made < n) {
    long long i = static_cast<long long>(std::floor(ResT));
    // Interpolation needs samples i and i + 1, so chunks are pulled until both are in the buffer
    // or the synthesizer has nothing ready.
    while (i + 1 >= ResBase + static_cast<long long>(ResBuf.size())) {
      float chunk[1024];
      size_t got = mbr::SynthRead(chunk, sizeof chunk / sizeof chunk[0]);
      if (got == 0) break;
      ResBuf.insert(ResBuf.end(), chunk, chunk + got);
    }
    // ResT stays where it is, so the next read resumes at this output sample once more source
    // arrives.
    if (i + 1 >= ResBase + static_cast<long long>(ResBuf.size())) break;
    // The fraction between the two neighbours: 0.25 between 100 and 200 gives 125.
    double f = ResT - static_cast<double>(i);
    float a = ResBuf[static_cast<size_t>(i - ResBase)], b = ResBuf[static_cast<size_t>(i + 1 - ResBase)];
    out[made++] = static_cast<float>(a + (b - a) * f);
    ResT += step;
    long long keep = static_cast<long long>(std::floor(ResT)) - ResBase;
    // Erasing moves the rest of the buffer down, so consumed samples are dropped in bulk rather
    // than one by one.
    if (keep > 4096) {
      ResBuf.erase(ResBuf.begin(), ResBuf.begin() + static_cast<long>(keep));
      ResBase += keep;
    }
  }
  return made;
}

// Clamped to 16 bits and rounded half away from zero in line: the calls to
// lround, fmin and fmax cost a quarter of the synthesis. A float plus 0.5,
// added in double, is exact wherever it matters, so the truncation gives
// lround's answer for every float (checked over all 2^32 of them); a NaN,
// which a product makes quiet, gives the top as fmin made it.
inline short ToShort(float v) {
  if (std::isnan(v)) return 32767;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  const double d = v;
  // 2.5 becomes 3 and -2.5 becomes -3.
  return static_cast<short>(d >= 0 ? static_cast<int>(d + 0.5) : static_cast<int>(d - 0.5));
}

int ReadShort(short* buffer, int wanted) {
  if (!Open) return Fail(MBR_ERR_NO_DATABASE, "no voice database is open");
  if (!buffer || wanted < 0) return Fail(MBR_ERR_ARGUMENT, "no buffer to read into");
  Clear();
  // A parser failure returns before any sample is taken, so the audio that is ready stays for the
  // next read.
  if (Pull() < 0) return -Error;
  Scratch.resize(static_cast<size_t>(wanted));
  size_t n = ReadFloat(Scratch.data(), static_cast<size_t>(wanted));
  for (size_t k = 0; k < n; ++k) buffer[k] = ToShort(Scratch[k] * Volume);
  return static_cast<int>(n);
}

unsigned char Ulaw(short s) {
  int sign = s < 0 ? 0x80 : 0;
  // Widened to int before negating, because 32768 does not fit a short.
  int m = s < 0 ? -static_cast<int>(s) : s;
  // The cap keeps the biased value at 32767 or less, and the bias sets at least bit 7, so the
  // search below ends on a set bit. Example: 1000 becomes 1132, exp 3, mant 1, and the inverted
  // byte is 0xCE.
  m = std::min(m, 32635) + 132;
  int exp = 7;
  for (int mask = 0x4000; !(m & mask) && exp > 0; mask >>= 1) --exp;
  int mant = (m >> (exp + 3)) & 0x0F;
  return static_cast<unsigned char>(~(sign | exp << 4 | mant));
}

unsigned char Alaw(short s) {
  int sign = s >= 0 ? 0x80 : 0;
  // The extra -1 maps -1 to 0 and -32768 to 32767, so both signs cover the same range. The sign
  // bit is set for non-negative samples, the reverse of Ulaw.
  int m = s < 0 ? -static_cast<int>(s) - 1 : s;
  m = std::min(m, 32767) >> 3;
  int exp = 0;
  // Halves m until it is below 64, counting in exp. Example: 1000 gives m 125, then 62 with exp 2,
  // mantissa 15, and the byte 0xAF ^ 0x55 = 0xFA.
  if (m >= 32) {
    exp = 1;
    while (m >= 64 && exp < 7) m >>= 1, ++exp;
    m &= 0x1F;
    m >>= 1;
    return static_cast<unsigned char>((sign | exp << 4 | (m & 0x0F)) ^ 0x55);
  }
  return static_cast<unsigned char>((sign | (m >> 1)) ^ 0x55);
}

int OpenVoice(const char* dbpath) {
  // Closing first means a failed open leaves no voice open. It also forgets the parser, so
  // setParser_MBR has to follow the opening.
  close_MBR();
  if (!dbpath) return Fail(MBR_ERR_ARGUMENT, "no database path");
  std::string why;
  if (!mbr::ReadVoiceFile(dbpath, Voice, why)) {
    Voice = mbr::TVoice();
    return Fail(MBR_ERR_DATABASE, why);
  }
  Open = true;
  NoError = false;
  Volume = 1.0f;
  Freq = static_cast<int>(Voice.sampleRate);
  Pending.clear();
  ResetOutput();
  // Comes after Voice is filled: the synthesizer keeps this pointer and looks up the silence
  // phoneme at once.
  mbr::SynthReset(&Voice);
  Clear();
  return 0;
}

// A null text gives an empty list, which is how a null rename or clone changes nothing.
std::vector<std::string> Fields(const char* text) {
  std::vector<std::string> out;
  std::string f;
  for (const char* c = text; c && *c; ++c) {
    if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
      if (!f.empty()) out.push_back(f);
      f.clear();
    } else {
      f += *c;
    }
  }
  if (!f.empty()) out.push_back(f);
  return out;
}

}  // namespace

extern "C" {

int init_MBR(const char* dbpath) {
  try {
    return OpenVoice(dbpath);
  } catch (const std::bad_alloc&) {
    close_MBR();
    return Fail(MBR_ERR_DATABASE, "out of memory reading the database");
  }
}

int init_rename_MBR(const char* dbpath, const char* rename, const char* clone) {
  int r = init_MBR(dbpath);
  if (r < 0) return r;
  std::vector<std::string> ren = Fields(rename), cl = Fields(clone);
  // One bad pair closes the voice, so a partly renamed voice does not stay open.
  auto bad = [](const std::string& why) {
    close_MBR();
    return Fail(MBR_ERR_ARGUMENT, why);
  };
  if (ren.size() % 2 || cl.size() % 2) return bad("rename and clone take pairs of names");
  for (size_t i = 0; i < ren.size(); i += 2) {
    int n = mbr::PhonemeNumber(Voice, ren[i]);
    if (n < 0) return bad("cannot rename unknown phoneme " + ren[i].substr(0, 16));
    // Seven characters is the longest name the line parser accepts; a longer one could not be
    // written in a line.
    if (ren[i + 1].size() > 7 || mbr::PhonemeNumber(Voice, ren[i + 1]) >= 0)
      return bad("cannot rename " + ren[i] + " to " + ren[i + 1].substr(0, 16));
    Voice.phonemes[static_cast<size_t>(n)] = ren[i + 1];
  }
  for (size_t i = 0; i < cl.size(); i += 2) {
    // Lookup also sees clones made by earlier pairs: "a x x y" makes both x and y further names of
    // a.
    int n = Lookup(cl[i]);
    if (n < 0) return bad("cannot clone unknown phoneme " + cl[i].substr(0, 16));
    if (Lookup(cl[i + 1]) >= 0) return bad("cannot clone " + cl[i] + " as " + cl[i + 1].substr(0, 16));
    Aliases[cl[i + 1]] = n;
  }
  // The synthesizer holds the number found for "_" at opening, which a rename may have made out of
  // date.
  mbr::SynthReset(&Voice);
  return 0;
}

int write_MBR(const char* text) {
  if (!Open) return Fail(MBR_ERR_NO_DATABASE, "no voice database is open");
  if (!text) return Fail(MBR_ERR_ARGUMENT, "no line");
  try {
    Clear();
    int result = 1;
    Pending += text;
    size_t from = 0;
    // A bad line does not stop the ones after it. Example: "a 90\nb 1" runs "a 90" and leaves "b
    // 1" in Pending for the next write to continue.
    for (size_t nl; (nl = Pending.find('\n', from)) != std::string::npos; from = nl + 1)
      if (Line(Pending.substr(from, nl - from)) < 0) result = -Error;
    Pending.erase(0, from);
    if (Pending.size() > MaxLine) {
      Pending.clear();
      result = Fail(MBR_ERR_SYNTAX, "line too long");
    }
    return result;
  } catch (const std::bad_alloc&) {
    // Lines run before the failure are still in Pending; keeping them would queue them a second
    // time on the next write.
    Pending.clear();
    return Fail(MBR_ERR_ARGUMENT, "out of memory");
  }
}

int flush_MBR(void) {
  if (!Open) return Fail(MBR_ERR_NO_DATABASE, "no voice database is open");
  try {
    Clear();
    int result = 1;
    // Text without its line feed counts as a whole line here. The swap empties Pending before
    // parsing, so the line is not run again whatever its result.
    if (!Pending.empty()) {
      std::string last;
      last.swap(Pending);
      if (Line(last) < 0) result = -Error;
    }
    if (Pull() < 0) result = -Error;
    // Runs even after an error, so the phonemes already queued can be read to their end.
    mbr::SynthFlush();
    return result;
  } catch (const std::bad_alloc&) {
    return Fail(MBR_ERR_ARGUMENT, "out of memory");
  }
}

int read_MBR(short* buffer, int nb_wanted) {
  try {
    return ReadShort(buffer, nb_wanted);
  } catch (const std::bad_alloc&) {
    return Fail(MBR_ERR_ARGUMENT, "out of memory");
  }
}

int readtype_MBR(void* buffer, int nb_wanted, int type) {
  if (type < MBR_LIN16 || type > MBR_ALAW) return Fail(MBR_ERR_ARGUMENT, "unknown sample format");
  if (type == MBR_LIN16) return read_MBR(static_cast<short*>(buffer), nb_wanted);
  if (!buffer || nb_wanted < 0) return Fail(MBR_ERR_ARGUMENT, "no buffer to read into");
  std::vector<short> tmp;
  try {
    tmp.resize(static_cast<size_t>(nb_wanted));
  } catch (const std::bad_alloc&) {
    return Fail(MBR_ERR_ARGUMENT, "out of memory");
  }
  // A negative result skips the loop and is passed on as it is.
  int n = read_MBR(tmp.data(), nb_wanted);
  unsigned char* out = static_cast<unsigned char*>(buffer);
  for (int k = 0; k < n; ++k) {
    short s = tmp[static_cast<size_t>(k)];
    // The 8-bit form is the high byte moved up by 128: -32768 gives 0, 0 gives 128 and 32767 gives
    // 255.
    out[k] = type == MBR_LIN8 ? static_cast<unsigned char>((s >> 8) + 128) : type == MBR_ULAW ? Ulaw(s) : Alaw(s);
  }
  return n;
}

// The synthesizer is reset too because it holds a pointer to Voice. The last error stays, as do
// NoError, Freq and Volume until the next opening sets them.
void close_MBR(void) {
  Voice = mbr::TVoice();
  Open = false;
  Aliases.clear();
  Pending.clear();
  Parser = nullptr;
  ParserUser = nullptr;
  ResetOutput();
  mbr::SynthReset(nullptr);
}

// Drops pending text, queued phonemes and unread audio, but keeps the voice, clones, parser and
// output settings.
void reset_MBR(void) {
  Pending.clear();
  ResetOutput();
  mbr::SynthReset(Open ? &Voice : nullptr);
  Clear();
}

int lastError_MBR(void) { return Error; }

int lastErrorStr_MBR(char* buffer, int length) {
  CopyOut(buffer, length, Error == MBR_OK ? std::string("no error") : ErrorText);
  return Error;
}

void setNoError_MBR(int no_error) { NoError = no_error != 0; }
int getNoError_MBR(void) { return NoError ? 1 : 0; }

// Gives no result, so a refused rate shows only through lastError_MBR, and the old rate stays in
// force.
void setFreq_MBR(int freq) {
  if (freq < 8000 || freq > 48000) {
    Fail(MBR_ERR_ARGUMENT, "output rate out of range: " + std::to_string(freq));
    return;
  }
  Freq = freq;
  // Source samples held for the old rate are discarded, so changing the rate between reads drops
  // them.
  ResetOutput();
}
int getFreq_MBR(void) { return Freq; }

void setVolumeRatio_MBR(float ratio) {
  // A NaN would pass both range comparisons, hence the isfinite test.
  if (!std::isfinite(ratio) || ratio < 0 || ratio > 16) {
    Fail(MBR_ERR_ARGUMENT, "volume ratio out of range");
    return;
  }
  Volume = ratio;
}
float getVolumeRatio_MBR(void) { return Volume; }

void getVersion_MBR(char* buffer, int length) { CopyOut(buffer, length, "kvmbrola 1.0"); }

int getDatabaseInfo_MBR(char* buffer, int length, int index) {
  if (!Open) return -1;
  std::string text;
  if (index == 0) {
    text = Voice.info;
  } else if (index == 1) {
    for (const auto& p : Voice.phonemes) text += (text.empty() ? "" : " ") + p;
  } else if (index == 2) {
    for (const auto& d : Voice.diphones) text += Voice.phonemes[d.left] + "-" + Voice.phonemes[d.right] + "\n";
  } else {
    return -1;
  }
  // A null buffer is skipped, so a caller can ask for the length first and then pass a buffer one
  // byte longer.
  CopyOut(buffer, length, text);
  return static_cast<int>(text.size());
}

void setParser_MBR(MBR_NextPhone next, void* user) {
  Parser = next;
  ParserUser = user;
}

// Name and duration are not checked here but when Pull takes the phoneme.
MBR_Phone* init_Phone(const char* name, float length_ms) {
  if (!name) return nullptr;
  MBR_Phone* p = new (std::nothrow) MBR_Phone;
  if (!p) return nullptr;
  p->name = name;
  p->lengthMs = length_ms;
  return p;
}

void reset_Phone(MBR_Phone* phone) {
  if (phone) phone->points.clear();
}

// For phonemes the caller still owns; those returned by a parser are deleted in Pull.
void close_Phone(MBR_Phone* phone) { delete phone; }

void appendf0_Phone(MBR_Phone* phone, float position_percent, float hz) {
  // Points past the limit are dropped silently. They must be added in rising position, or the line
  // parser refuses the phoneme.
  if (phone && phone->points.size() < mbr::MaxPitchPoints) phone->points.push_back({position_percent, hz});
}

}  // extern "C"
