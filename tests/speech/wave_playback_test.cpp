// SPDX-License-Identifier: GPL-3.0-or-later
// Wave playback on the headless device: what reaches the device, in which
// pieces and format, and how a key, a busy device and broken files are met.
#include "speech_fixture.h"

#include "console/screen.h"

#include <cstring>

namespace {

using WavePlayback = SpeechTest;
using plat::headless::Waves;

// Overwrites a header field in place, low byte first. The tests below use it at 16 for the fmt
// size and at 40 for the data size, to make a header disagree with the bytes behind it.
void Put32(TWaveBuffer& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(WavePlayback, AFileSoundsToItsEndAndTheDeviceIsClosedAfterwards) {
  WriteFile("a.wav", ToneWave(1000));
  EXPECT_EQ(PlayWaveFile(Path("a.wav")), 0);
  ASSERT_EQ(Waves().size(), 1u);
  const auto& w = Waves()[0];
  EXPECT_EQ(w.format.samplesPerSec, 11025u);
  EXPECT_EQ(w.format.bitsPerSample, 8);
  EXPECT_EQ(w.format.channels, 1);
  EXPECT_EQ(w.bytes.size(), 1000u);
  EXPECT_EQ(w.bytes[998], 200);
  // A piece shorter than a full block has its last 8-bit mono sample replaced by silence, so
  // sample 999 is 128 although the file holds 200 there.
  EXPECT_EQ(w.bytes[999], 128);
  EXPECT_TRUE(w.done);
  EXPECT_FALSE(w.cut);
  // It returned only once the sound had ended (1000 samples are 91 ms).
  EXPECT_GE(plat::headless::Now(), 90u);
  EXPECT_FALSE(WaveDeviceOpen());
  EXPECT_EQ(WaveBlocksQueued(), 0);
}

TEST_F(WavePlayback, LongDataChunksArePlayedInPieces) {
  struct Case {
    uint32_t dataSize;
    std::vector<uint32_t> blocks;
  };
  const Case cases[] = {
      {100, {256}},
      {65700, {65278, 422}},
      {131068, {65534, 65534}},
      {300000, {65534, 65534, 65534, 65534, 37864}},  // more than the four blocks
  };
  for (const auto& c : cases) {
    // The reset empties the list of recorded waves, so WaveLengths() sees one case at a time. It
    // pulls no open device away, since PlayWaveFile closes its own before it returns.
    plat::headless::Reset();
    ConsoleStartup();
    WriteFile("long.wav", ToneWave(c.dataSize));
    EXPECT_EQ(PlayWaveFile(Path("long.wav")), 0) << c.dataSize;
    EXPECT_EQ(WaveLengths(), c.blocks) << c.dataSize;
  }
}

TEST_F(WavePlayback, AShortPieceIsPaddedWithSilence) {
  WriteFile("short.wav", ToneWave(100));
  EXPECT_EQ(PlayWaveFile(Path("short.wav")), 0);
  ASSERT_EQ(Waves().size(), 1u);
  const auto& b = Waves()[0].bytes;
  // 100 bytes are raised to the 256-byte minimum; the header's data size does not limit what the
  // device receives.
  ASSERT_EQ(b.size(), 256u);
  EXPECT_EQ(b[98], 200);
  EXPECT_EQ(b[99], 128);
  for (size_t i = 100; i < 256; ++i) ASSERT_EQ(b[i], 128) << i;
}

TEST_F(WavePlayback, ChunksBeforeTheDataAreSkipped) {
  TWaveBuffer b = ToneWave(0);
  // Drops the empty data chunk of the template, so that the chunks added next come straight after
  // fmt.
  b.resize(36);
  const char list[] = "LIST\x06\0\0\0abcdeffact\x04\0\0\0wxyz";
  // The literal holds zero bytes, so its length must come from sizeof; the 1 taken off is the
  // terminator, which would otherwise shift the data chunk by a byte.
  b.insert(b.end(), list, list + sizeof list - 1);
  const char data[] = "data\x0a\0\0\0";
  b.insert(b.end(), data, data + 8);
  b.insert(b.end(), 10, 180);
  WriteFile("list.wav", b);
  EXPECT_EQ(PlayWaveFile(Path("list.wav")), 0);
  ASSERT_EQ(Waves().size(), 1u);
  // The first byte is 180 only if playback starts exactly behind the data header; one byte early
  // would give a zero from its size field.
  EXPECT_EQ(Waves()[0].bytes[0], 180);
}

TEST_F(WavePlayback, AnOddChunkBeforeTheDataIsPadded) {
  TWaveBuffer b = ToneWave(0);
  b.resize(36);
  // The size says 3, but a pad byte follows "abc" because RIFF chunks start at even offsets. The
  // body ends at 47 and the data header stands at 48; a reader that missed the pad would look for
  // an id one byte early.
  const char list[] = "LIST\x03\0\0\0abc\0";
  b.insert(b.end(), list, list + sizeof list - 1);
  const char data[] = "data\x0a\0\0\0";
  b.insert(b.end(), data, data + 8);
  b.insert(b.end(), 10, 180);
  WriteFile("odd.wav", b);
  EXPECT_EQ(PlayWaveFile(Path("odd.wav")), 0);
  ASSERT_EQ(Waves().size(), 1u);
  EXPECT_EQ(Waves()[0].bytes[0], 180);
  // The same bytes go through the in-memory route as well, so both ways of playing are held to the
  // padding rule.
  PlayWaveBuffer(b);
  ASSERT_EQ(Waves().size(), 2u);
  EXPECT_EQ(Waves()[1].bytes[0], 180);
}

TEST_F(WavePlayback, BrokenFilesPlayNothing) {
  auto wave = [] { return ToneWave(2000); };
  struct Case {
    const char* what;
    TWaveBuffer bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  {
    auto b = wave();
    b.resize(12);
    cases.push_back({"12 bytes", b});
  }
  {
    auto b = wave();
    std::memcpy(b.data() + 12, "LIST", 4);
    cases.push_back({"no fmt", b});
  }
  {
    auto b = wave();
    Put32(b, 16, 100000);
    cases.push_back({"fmt size beyond the file", b});
  }
  {
    auto b = wave();
    // The two routes differ here: a file that claims more data than it has is refused with -1,
    // while an image in memory is played as far as it goes.
    Put32(b, 40, 100000);
    cases.push_back({"data size beyond the file", b});
  }
  {
    auto b = wave();
    std::memcpy(b.data() + 36, "junk", 4);
    Put32(b, 40, 0xFFFFFFF0);
    cases.push_back({"a huge chunk before the data", b});
  }
  {
    auto b = wave();
    // Forty bytes end right after the id "data", so the four size bytes are missing.
    b.resize(40);
    cases.push_back({"cut inside the data header", b});
  }
  cases.push_back({"0 channels", ToneWave(2000, 200, 11025, 8, 0)});
  cases.push_back({"0 bits", ToneWave(2000, 200, 11025, 0, 1)});
  for (const auto& c : cases) {
    plat::headless::Reset();
    ConsoleStartup();
    WriteFile("broken.wav", c.bytes);
    // Both the result and the empty wave list matter: a broken file must be refused before
    // anything reaches the device.
    EXPECT_EQ(PlayWaveFile(Path("broken.wav")), -1) << c.what;
    EXPECT_TRUE(Waves().empty()) << c.what;
    // An image with too long a data chunk is cut to the image instead (below).
    if (std::string(c.what) == "data size beyond the file") continue;
    PlayWaveBuffer(c.bytes);
    EXPECT_TRUE(Waves().empty()) << c.what << " (image)";
  }
  EXPECT_EQ(PlayWaveFile(Path("missing.wav")), -1);
  EXPECT_EQ(PlayWaveFile(""), -1);
  EXPECT_TRUE(Waves().empty());
}

TEST_F(WavePlayback, AnImageWhoseDataPassesItsEndPlaysWhatItHolds) {
  auto b = ToneWave(300);
  Put32(b, 40, 100000);
  // PlayWaveBuffer only queues the sound and returns, so the test has to handle messages until
  // WaveBusy() is false.
  PlayWaveBuffer(b);
  while (WaveBusy()) plat::WaitMessage();
  ASSERT_EQ(Waves().size(), 1u);
  EXPECT_EQ(Waves()[0].bytes.size(), 300u);
}

TEST_F(WavePlayback, WindowsPathsResolveThroughTheDriveMapping) {
  setenv("TECLORA_DRIVES", root_.c_str(), 1);
  std::filesystem::create_directories(root_ / "drive_c" / "kvsys" / "som" / "letras");
  WriteFile("drive_c/kvsys/som/letras/_65.wav", ToneWave(500));
  // Drive C: is looked up as drive_c under TECLORA_DRIVES, and the upper-case KVSYS must find the
  // lower-case directory. The check does not stop the test on failure, so the variable is always
  // unset afterwards and cannot reach later tests.
  EXPECT_EQ(PlayWaveFile("C:\\KVSYS\\som\\letras\\_65.wav"), 0);
  unsetenv("TECLORA_DRIVES");
  EXPECT_EQ(Waves().size(), 1u);
}

TEST_F(WavePlayback, TheSpeedOptionsChangeTheDeviceFormat) {
  struct Case {
    bool fast, cut;
    uint32_t rate;
    int bits, channels;
    uint32_t deviceRate;
    int deviceBits, deviceChannels;
  };
  const Case cases[] = {
      {true, false, 11025, 8, 1, 16537, 8, 1},
      {false, true, 16000, 16, 1, 16000, 8, 1},  // period cutting plays 16-bit mono on 8 bits
      {false, true, 11025, 16, 2, 11025, 16, 2}, // stereo is left alone
      {false, false, 22050, 16, 1, 22050, 16, 1},
  };
  for (const auto& c : cases) {
    plat::headless::Reset();
    ConsoleStartup();
    // Both options are set for each case, because they live in the wave state and not in the
    // platform that was just reset.
    wave::State.FastRateOn = c.fast;
    wave::State.PeriodCutOn = c.cut;
    WriteFile("f.wav", ToneWave(4000, 10, c.rate, c.bits, c.channels));
    EXPECT_EQ(PlayWaveFile(Path("f.wav")), 0);
    ASSERT_EQ(Waves().size(), 1u);
    const auto& f = Waves()[0].format;
    EXPECT_EQ(f.samplesPerSec, c.deviceRate) << c.rate;
    EXPECT_EQ(f.bitsPerSample, c.deviceBits) << c.rate;
    EXPECT_EQ(f.channels, c.deviceChannels) << c.rate;
    if (c.cut && c.channels == 1) {
      // 4000 bytes of 16-bit mono are 2000 samples, so 2000 bytes is the most that can remain
      // after the change to 8 bits. The stereo case is not converted and is left out of this
      // bound.
      EXPECT_LE(Waves()[0].bytes.size(), 2000u);  // one byte per sample, then cut
    }
  }
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;
}

TEST_F(WavePlayback, PeriodCuttingLeavesTheCallersSamplesAlone) {
  wave::State.PeriodCutOn = true;
  TWaveBuffer b = ToneWave(20000);
  // Gives the tone a pitch the cutter can find, one peak every 100 samples. The loop starts at 44
  // to keep the header intact.
  for (size_t i = 44; i < b.size(); ++i) b[i] = (i % 100 == 0) ? 250 : 140;
  const TWaveBuffer before = b;
  PlayWaveBuffer(b);
  while (WaveBusy()) plat::WaitMessage();
  // CompressSpeech shortens samples where they lie, so playback has to run it on a copy; otherwise
  // a caller that plays its buffer twice would get damaged sound the second time.
  EXPECT_EQ(b, before);
  ASSERT_EQ(Waves().size(), 1u);
  EXPECT_LT(Waves()[0].bytes.size(), 12000u);
}

TEST_F(WavePlayback, AKeyStopsPlaybackAtOnceAndStaysQueued) {
  // Three seconds of sound, so a return shortly after the key at 200 ms can only come from the
  // key.
  WriteFile("long.wav", ToneWave(11025 * 3));
  Script("wait 200\n\"x\"\n");
  // Being stopped by a key still counts as success, so the result is 0 and not an error code.
  EXPECT_EQ(PlayWaveFile(Path("long.wav")), 0);
  const uint64_t stopped = plat::headless::Now();
  EXPECT_LT(stopped, 260u);
  ASSERT_FALSE(Waves().empty());
  EXPECT_TRUE(Waves()[0].cut);
  EXPECT_LE(Waves()[0].end, 210.0);
  EXPECT_FALSE(WaveDeviceOpen());
  EXPECT_FALSE(WaveBusy());
  ASSERT_TRUE(KeyAvailable());
  // Playback only looks at the key and does not take it, so the caller can still read which one
  // was pressed.
  EXPECT_EQ(ReadKeyCode(), 'x');
}

TEST_F(WavePlayback, AWaitingKeyMeansNothingIsPlayed) {
  WriteFile("a.wav", ToneWave(1000));
  // The loop below lets the scripted key arrive before playback starts. Without it the key might
  // come during the sound, which is the case of the test above.
  Script("wait 0\n\"x\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  EXPECT_EQ(PlayWaveFile(Path("a.wav")), 0);
  EXPECT_TRUE(Waves().empty());
  EXPECT_EQ(ReadKeyCode(), 'x');
}

TEST_F(WavePlayback, ABusyDeviceIsTriedAgainForTenSeconds) {
  WriteFile("a.wav", ToneWave(1000));
  // The first three opens are refused as busy and the fourth works. A start at 300 ms or later
  // shows that playback pauses between tries instead of using them up at once.
  plat::headless::FailWaveOpen(plat::WaveAllocated, 3);
  EXPECT_EQ(PlayWaveFile(Path("a.wav")), 0);
  EXPECT_EQ(Waves().size(), 1u);
  EXPECT_GE(Waves()[0].start, 300.0);

  plat::headless::Reset();
  ConsoleStartup();
  // More refusals than ten seconds of tries can use up, so playback has to give up by itself and
  // hand back the device's own error code.
  plat::headless::FailWaveOpen(plat::WaveAllocated, 1000);
  EXPECT_EQ(PlayWaveFile(Path("a.wav")), static_cast<int>(plat::WaveAllocated));
  EXPECT_TRUE(Waves().empty());
  EXPECT_GE(plat::headless::Now(), 9900u);
  EXPECT_LT(plat::headless::Now(), 10500u);

  plat::headless::Reset();
  ConsoleStartup();
  // Only a busy device is worth waiting for. Any wait after this other error would break the 50 ms
  // limit below.
  plat::headless::FailWaveOpen(plat::WaveBadDevice, 1);
  EXPECT_EQ(PlayWaveFile(Path("a.wav")), static_cast<int>(plat::WaveBadDevice));
  EXPECT_LT(plat::headless::Now(), 50u);
  // The next play finds the device again.
  EXPECT_EQ(PlayWaveFile(Path("a.wav")), 0);
  EXPECT_EQ(Waves().size(), 1u);
}

TEST_F(WavePlayback, AFormatChangeWaitsForTheOldSoundAndReopens) {
  PlayWaveBuffer(ToneWave(2000));
  // An open device has one fixed format, so 22050 Hz needs a new one. The first sound lasts about
  // 181 ms and must end uncut before its device is closed.
  PlayWaveBuffer(ToneWave(2000, 200, 22050));
  while (WaveBusy()) plat::WaitMessage();
  ASSERT_EQ(Waves().size(), 2u);
  EXPECT_EQ(Waves()[1].format.samplesPerSec, 22050u);
  EXPECT_FALSE(Waves()[0].cut);
  EXPECT_GE(Waves()[1].start, Waves()[0].end);
}

TEST_F(WavePlayback, AStrayBlockNoticeChangesNothing) {
  PlayWaveBuffer(ToneWave(5000));
  ASSERT_EQ(WaveBlocksQueued(), 1);
  plat::WaveHeader stranger;
  // The handler gets the address of a finished header. One that playback never queued, or a null
  // one, must not lower the count, or the player would think itself idle while 5000 samples are
  // still sounding.
  WaveDoneHandler(window::State.ConsoleWindow, 0, reinterpret_cast<intptr_t>(&stranger));
  WaveDoneHandler(window::State.ConsoleWindow, 0, 0);
  EXPECT_EQ(WaveBlocksQueued(), 1);
  while (WaveBusy()) plat::WaitMessage();
  EXPECT_EQ(WaveBlocksQueued(), 0);
}

TEST_F(WavePlayback, ABlockTheDeviceCannotReleaseIsReportedAndFreedAnyway) {
  PlayWaveBuffer(ToneWave(20000));
  ASSERT_EQ(WaveBlocksQueued(), 1);
  // The device goes away under the player: its blocks come back to a
  // handle that no longer exists.
  plat::WaveOutReset(1);
  // The reset comes first so that the queued block is handed back; its notice is then waiting when
  // the handle disappears.
  plat::WaveOutClose(1);
  Script("wait 50\nEnter\n");
  // Handling the notice fails to release the block and shows the error text until Enter. The count
  // must reach 0 all the same, or WaveBusy() would stay true for good.
  PumpMessages();
  EXPECT_EQ(WaveBlocksQueued(), 0);
  std::string row;
  // 35 is the exact length of the expected message.
  for (int c = 1; c <= 35; ++c) row.push_back(static_cast<char>(ScreenCharAt(c, 1)));
  EXPECT_EQ(row, "Specified device handle is invalid.");
  EXPECT_GE(plat::headless::Now(), 50u);  // it waited for Enter
  EXPECT_FALSE(WaveBusy());
  // Playback works again afterwards.
  PlayWaveBuffer(ToneWave(500));
  while (WaveBusy()) plat::WaitMessage();
  EXPECT_EQ(plat::headless::Waves().size(), 2u);
}

// A refused block must not make the rotation hand out a block the device
// still holds: rewriting it would corrupt its sound and lose its return.
TEST_F(WavePlayback, ARefusedBlockLeavesTheQueuedBlocksAlone) {
  std::vector<uint8_t> piece(WaveBlockSize);
  // One buffer is refilled for every call, so PlaySamples has to copy the samples; otherwise the
  // queued blocks would all end up with the last value.
  auto play = [&](uint8_t v) {
    std::fill(piece.begin(), piece.end(), v);
    return PlaySamples(piece.data(), WaveBlockSize, 11025, 8, 1);
  };
  EXPECT_EQ(play(1), 0u);
  EXPECT_EQ(play(2), 0u);
  plat::headless::FailWaveWrite(plat::WaveError, 1);
  // The refused block is dropped without an error to the caller, and the count stays at 2.
  EXPECT_EQ(play(3), 0u);
  EXPECT_EQ(WaveBlocksQueued(), 2);
  EXPECT_EQ(play(4), 0u);
  // With four blocks, 1 and 2 hold the first two, so 4 and 5 must get the third and fourth. Had
  // the refused write used up the third, this call would be given the first block while it still
  // sounds.
  EXPECT_EQ(play(5), 0u);
  EXPECT_EQ(WaveBlocksQueued(), 4);
  // A wait no block can end stalls the headless run (exit 3).
  EXPECT_EQ(ExitCodeOf([] {
              while (WaveBusy()) plat::WaitMessage();
            }),
            -1);
  EXPECT_EQ(WaveBlocksQueued(), 0);
  const auto& waves = plat::headless::Waves();
  ASSERT_EQ(waves.size(), 4u);
  // Value 3 was refused and is missing; the others are heard whole and in the order they were
  // queued.
  const uint8_t heard[4] = {1, 2, 4, 5};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(waves[i].bytes[0], heard[i]) << i;
    EXPECT_TRUE(waves[i].done) << i;
    EXPECT_FALSE(waves[i].cut) << i;
  }
}

}  // namespace
