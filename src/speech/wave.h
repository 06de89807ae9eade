// Wave playback on the wave-out device: files, images in memory, four
// rotating blocks, stop on a key, the fast rate and period cutting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A wave image in memory: a 44-byte RIFF/WAVE header, then the samples.
using TWaveBuffer = std::vector<uint8_t>;

extern bool FastRateOn;
extern bool PeriodCutOn;

int PlayWaveFile(const std::string& path);  // 0, -1, or the device error
void PlayWaveBuffer(const TWaveBuffer& buffer);
void PlayWaveBuffer(const uint8_t* image, size_t size);
unsigned PlaySamples(const uint8_t* samples, uint32_t length, uint32_t rate, int bits, int channels);
bool WaveBusy();
void StopWave();
void FillWaveHeader(uint8_t* buffer, uint32_t dataSize, uint32_t rate, int bits, int channels);
int CompressSpeech(uint8_t* block, int n, int bits, uint32_t rate);
