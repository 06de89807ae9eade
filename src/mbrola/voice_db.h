// SPDX-License-Identifier: GPL-3.0-or-later
// The voice database of our diphone synthesizer: one file holding every
// diphone's samples (16-bit, mono), its cut points and its pitch marks.
//
// Layout, all numbers little-endian:
//   "KVDIPH01"                       8 bytes
//   sample rate, base pitch in Hz x 100, phoneme count, diphone count,
//   mark count, sample count, info length, 0           8 x u32
//   phoneme names                    phoneme count x 8 bytes, zero padded
//   diphones                         diphone count x 32 bytes (TDiphoneRecord)
//   marks                            mark count x u32: bit 31 voiced, the rest
//                                    the position from the diphone's first sample
//   samples                          sample count x i16
//   info text                        info length bytes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mbr {

constexpr char VoiceMagic[8] = {'K', 'V', 'D', 'I', 'P', 'H', '0', '1'};
constexpr uint32_t MaxPhonemes = 250;
constexpr uint32_t MaxDiphones = 250 * 250;
constexpr size_t MaxVoiceFile = 512u << 20;
constexpr uint32_t VoicedMark = 0x80000000u;

// One diphone: the samples run from the centre of the first phoneme (less a
// margin kept for cross-fading) to the centre of the second (plus a margin).
struct TDiphoneRecord {
  uint8_t left = 0, right = 0;  // phoneme numbers
  uint16_t flags = 0;
  uint32_t firstSample = 0;  // in the sample table
  uint32_t length = 0;       // samples
  uint32_t centreLeft = 0;   // first phoneme's centre (end of the left margin)
  uint32_t boundary = 0;     // where the first phoneme ends
  uint32_t centreRight = 0;  // second phoneme's centre (start of the right margin)
  uint32_t firstMark = 0;    // in the mark table
  uint32_t markCount = 0;
};

struct TVoice {
  uint32_t sampleRate = 16000;
  uint32_t pitchHz100 = 12000;  // the steady pitch the diphones were rendered at
  std::vector<std::string> phonemes;
  std::vector<TDiphoneRecord> diphones;
  std::vector<uint32_t> marks;
  std::vector<int16_t> samples;
  std::string info;
  // Filled by ReadVoice / IndexVoice: diphone number for left * count + right, or -1.
  std::vector<int32_t> pairIndex;
};

// Checks every count, offset and cut point; on failure says why.
bool ReadVoiceBytes(const std::string& bytes, TVoice& voice, std::string& error);
bool ReadVoiceFile(const std::string& path, TVoice& voice, std::string& error);
std::string VoiceBytes(const TVoice& voice);
bool WriteVoiceFile(const std::string& path, const TVoice& voice);
// Fills pairIndex; false on a duplicate pair.
bool IndexVoice(TVoice& voice, std::string& error);
int PhonemeNumber(const TVoice& voice, const std::string& name);
// The diphone of two phoneme numbers, or nullptr.
const TDiphoneRecord* FindDiphone(const TVoice& voice, int left, int right);

}  // namespace mbr
