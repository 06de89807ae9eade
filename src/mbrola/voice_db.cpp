// SPDX-License-Identifier: GPL-3.0-or-later
#include "mbrola/voice_db.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace mbr {
namespace {

// Converts between a voice database's bytes and a TVoice, and looks up phonemes and diphones in
// the result. Reading runs from ReadVoiceFile through ReadVoiceBytes, which checks the header's
// counts against the total size before it walks the tables in file order, and ends in IndexVoice.
// That last step builds pairIndex, which FindDiphone needs before it can answer. VoiceBytes writes
// the same layout back, so the two must change together.
constexpr size_t HeaderSize = 8 + 8 * 4;
// A slot holds at most seven characters, since ValidName refuses a name that leaves no room for a
// closing zero.
constexpr size_t NameSize = 8;
// Two phoneme bytes, two bytes of flags and seven u32 fields: 2 + 2 + 28 = 32.
constexpr size_t RecordSize = 32;

// The caller must make sure that at + 3 is inside b. Each byte goes through uint8_t first, as a
// negative char would otherwise spread its sign over the higher bytes.
uint32_t U32(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

void PutU32(std::string& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Returns false in every case, so a check can set the message and leave in one statement.
bool Fail(std::string& error, const std::string& why) {
  error = why;
  return false;
}

// The characters are taken as unsigned, so bytes from 0x80 up pass, while controls and the space
// do not.
bool ValidName(const std::string& n) {
  if (n.empty() || n.size() >= NameSize) return false;
  for (unsigned char c : n)
    if (c <= ' ' || c == ';' || c == 0x7F) return false;
  return true;
}

}  // namespace

int PhonemeNumber(const TVoice& voice, const std::string& name) {
  for (size_t i = 0; i < voice.phonemes.size(); ++i)
    if (voice.phonemes[i] == name) return static_cast<int>(i);
  return -1;
}

// The index is a square table with one row per left phoneme: with 40 phonemes, pair 3, 5 is at 3 *
// 40 + 5 = 125. A voice whose index does not fit its phoneme count gives nullptr. The pointer
// leads into voice.diphones and dies when that vector reallocates.
const TDiphoneRecord* FindDiphone(const TVoice& voice, int left, int right) {
  size_t n = voice.phonemes.size();
  if (left < 0 || right < 0 || static_cast<size_t>(left) >= n || static_cast<size_t>(right) >= n ||
      voice.pairIndex.size() != n * n)
    return nullptr;
  int32_t d = voice.pairIndex[static_cast<size_t>(left) * n + static_cast<size_t>(right)];
  return d < 0 ? nullptr : &voice.diphones[static_cast<size_t>(d)];
}

// Must run again whenever the phonemes or diphones change. A failure leaves the index filled only
// up to the offending diphone.
bool IndexVoice(TVoice& voice, std::string& error) {
  size_t n = voice.phonemes.size();
  voice.pairIndex.assign(n * n, -1);
  for (size_t i = 0; i < voice.diphones.size(); ++i) {
    const TDiphoneRecord& d = voice.diphones[i];
    // Checked before the slot is computed, since a number of n or more would land in another row
    // or past the table.
    if (d.left >= n || d.right >= n) return Fail(error, "diphone " + std::to_string(i) + " names no phoneme");
    int32_t& slot = voice.pairIndex[d.left * n + d.right];
    if (slot >= 0)
      return Fail(error, "diphone " + voice.phonemes[d.left] + "-" + voice.phonemes[d.right] + " twice");
    slot = static_cast<int32_t>(i);
  }
  return true;
}

// The old contents of voice are dropped at once, so after a failure it holds only what was read up
// to that point.
bool ReadVoiceBytes(const std::string& b, TVoice& voice, std::string& error) {
  voice = TVoice();
  if (b.size() < HeaderSize || std::memcmp(b.data(), VoiceMagic, 8) != 0)
    return Fail(error, "not a voice database");
  uint32_t rate = U32(b, 8), pitch = U32(b, 12), phonemes = U32(b, 16), diphones = U32(b, 20),
           marks = U32(b, 24), samples = U32(b, 28), info = U32(b, 32);
  if (rate < 8000 || rate > 48000) return Fail(error, "sample rate out of range");
  if (pitch < 3000 || pitch > 100000) return Fail(error, "base pitch out of range");
  if (phonemes == 0 || phonemes > MaxPhonemes) return Fail(error, "phoneme count out of range");
  // The phoneme count is already limited to 250 here, so its square, at most 62500, cannot wrap.
  if (diphones > MaxDiphones || diphones > phonemes * phonemes) return Fail(error, "diphone count out of range");
  // 64-bit sums: no count can wrap the expected size.
  uint64_t need = HeaderSize + uint64_t(phonemes) * NameSize + uint64_t(diphones) * RecordSize +
                  uint64_t(marks) * 4 + uint64_t(samples) * 2 + info;
  // Equality, not just enough bytes: it keeps all the table reads below inside b, and it refuses
  // trailing data too.
  if (need != b.size()) return Fail(error, "database size does not match its counts");
  voice.sampleRate = rate;
  voice.pitchHz100 = pitch;
  size_t at = HeaderSize;
  for (uint32_t i = 0; i < phonemes; ++i, at += NameSize) {
    std::string name(b.data() + at, NameSize);
    // Cuts the name at its first zero. With no zero in the slot it stays eight long, and ValidName
    // turns it down.
    name.resize(std::strlen(name.c_str()));
    for (size_t k = name.size(); k < NameSize; ++k)
      if (b[at + k] != 0) return Fail(error, "phoneme name " + std::to_string(i) + " malformed");
    if (!ValidName(name)) return Fail(error, "phoneme name " + std::to_string(i) + " malformed");
    for (const auto& p : voice.phonemes)
      if (p == name) return Fail(error, "phoneme " + name + " twice");
    voice.phonemes.push_back(name);
  }
  voice.diphones.resize(diphones);
  for (uint32_t i = 0; i < diphones; ++i, at += RecordSize) {
    TDiphoneRecord& d = voice.diphones[i];
    // The phoneme numbers are not checked here but in IndexVoice at the end.
    d.left = static_cast<uint8_t>(b[at]);
    d.right = static_cast<uint8_t>(b[at + 1]);
    d.flags = static_cast<uint16_t>(static_cast<uint8_t>(b[at + 2]) | static_cast<uint8_t>(b[at + 3]) << 8);
    d.firstSample = U32(b, at + 4);
    d.length = U32(b, at + 8);
    d.centreLeft = U32(b, at + 12);
    d.boundary = U32(b, at + 16);
    d.centreRight = U32(b, at + 20);
    d.firstMark = U32(b, at + 24);
    d.markCount = U32(b, at + 28);
    std::string which = "diphone " + std::to_string(i);
    // Summed in 64 bits, as a large firstSample plus length could wrap to a small number and pass.
    if (uint64_t(d.firstSample) + d.length > samples) return Fail(error, which + ": samples out of range");
    if (d.length == 0) return Fail(error, which + ": no samples");
    if (!(d.centreLeft <= d.boundary && d.boundary <= d.centreRight && d.centreRight <= d.length))
      return Fail(error, which + ": cut points out of order");
    if (uint64_t(d.firstMark) + d.markCount > marks) return Fail(error, which + ": marks out of range");
  }
  voice.marks.resize(marks);
  for (uint32_t i = 0; i < marks; ++i, at += 4) voice.marks[i] = U32(b, at);
  // A second pass, because the mark table comes after the records in the file. Positions must rise
  // strictly within a diphone and stay below its length.
  for (size_t i = 0; i < voice.diphones.size(); ++i) {
    const TDiphoneRecord& d = voice.diphones[i];
    uint32_t last = 0;
    for (uint32_t k = 0; k < d.markCount; ++k) {
      // The voiced bit is masked off first; left in, it would make the position look huge. A first
      // mark at 0 is allowed.
      uint32_t pos = voice.marks[d.firstMark + k] & ~VoicedMark;
      if (pos >= d.length || (k > 0 && pos <= last))
        return Fail(error, "diphone " + std::to_string(i) + ": pitch marks out of order or outside it");
      last = pos;
    }
  }
  voice.samples.resize(samples);
  if (samples) std::memcpy(voice.samples.data(), b.data() + at, size_t(samples) * 2);
  at += size_t(samples) * 2;
  voice.info.assign(b.data() + at, info);
  return IndexVoice(voice, error);
}

// The error_code overload reports trouble by returning false instead of throwing, so a missing
// path ends in a message.
bool ReadVoiceFile(const std::string& path, TVoice& voice, std::string& error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return Fail(error, "no voice database file " + path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot open the voice database " + path);
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return Fail(error, "cannot read the voice database " + path);
  // Tested before the buffer is allocated, so an oversized file costs no memory.
  if (static_cast<uint64_t>(size) > MaxVoiceFile) return Fail(error, "voice database too large: " + path);
  in.seekg(0);
  std::string bytes(static_cast<size_t>(size), '\0');
  if (size > 0 && !in.read(bytes.data(), size)) return Fail(error, "cannot read the voice database " + path);
  if (!ReadVoiceBytes(bytes, voice, error)) {
    error = path + ": " + error;
    return false;
  }
  return true;
}

// Checks nothing itself: a voice that breaks the reader's rules is written all the same and
// refused on reading.
std::string VoiceBytes(const TVoice& v) {
  std::string b(VoiceMagic, 8);
  // The order must match the offsets in ReadVoiceBytes. The closing zero fills the eighth word,
  // which the reader does not look at.
  for (uint32_t x : {v.sampleRate, v.pitchHz100, uint32_t(v.phonemes.size()), uint32_t(v.diphones.size()),
                     uint32_t(v.marks.size()), uint32_t(v.samples.size()), uint32_t(v.info.size()), 0u})
    PutU32(b, x);
  for (const auto& p : v.phonemes) {
    // Longer names are cut to seven characters, so the padding always leaves a closing zero.
    std::string n = p.substr(0, NameSize - 1);
    n.resize(NameSize, '\0');
    b += n;
  }
  for (const auto& d : v.diphones) {
    b += static_cast<char>(d.left);
    b += static_cast<char>(d.right);
    b += static_cast<char>(d.flags & 0xFF);
    b += static_cast<char>(d.flags >> 8);
    for (uint32_t x : {d.firstSample, d.length, d.centreLeft, d.boundary, d.centreRight, d.firstMark, d.markCount})
      PutU32(b, x);
  }
  for (uint32_t m : v.marks) PutU32(b, m);
  for (int16_t s : v.samples) {
    uint16_t u = static_cast<uint16_t>(s);
    b += static_cast<char>(u & 0xFF);
    b += static_cast<char>(u >> 8);
  }
  b += v.info;
  return b;
}

bool WriteVoiceFile(const std::string& path, const TVoice& voice) {
  std::ofstream out(path, std::ios::binary);
  std::string b = VoiceBytes(voice);
  out.write(b.data(), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

}  // namespace mbr
