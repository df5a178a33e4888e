// The sound reader against ffmpeg, when ffmpeg is installed: Microsoft ADPCM
// written by ffmpeg decodes to the same samples as ffmpeg's decoder, and the
// SWF ADPCM this reader writes plays back in ffmpeg exactly as coded.
#include <cstdlib>
#include <cstring>

#include "SoundFixtures.h"
#include "readers/SoundReader.h"

using namespace sound_fixtures;

namespace {

std::vector<int16_t> ReadS16(const std::string& name) {
  Bytes raw = ReadFileBytes(name);
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

TEST(WaveFfmpeg, MicrosoftAdpcmDecodesLikeFfmpeg) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    const int frames = 12000;
    std::string src =
        dir.Write("tone.wav", PcmWave(channels, 22050, 16, Pcm16(Tone(frames, channels))));
    std::string ms = dir.File("ms.wav"), raw = dir.File("ms.raw");
    ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -i " + src + " -c:a adpcm_ms " + ms));
    ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -i " + ms + " -f s16le " + raw));
    std::vector<int16_t> ref = ReadS16(raw);

    TWaveReader r(ms);
    ASSERT_EQ(r.FormatTag, WAVE_FORMAT_ADPCM);
    ASSERT_EQ(r.Channels, channels);
    const int spb = r.ADPCMFormat.SamplesPerBlock;
    EXPECT_GE(int64_t(r.SampleCount), int64_t(frames) - 2);
    EXPECT_LT(int64_t(r.SampleCount), int64_t(frames) + spb);

    // One block decodes to exactly ffmpeg's samples.
    Bytes file = ReadFileBytes(ms);
    const uint8_t* block = file.data() + r.DataOffset;
    WriteWith([&](TBitsEngine& be) {
      r.DecodeMSADPCMBlock(be, block, r.ADPCMFormat.BlockAlign, false, 4);
    });
    ASSERT_EQ(r.PCMBuffer().Size(), int64_t(spb) * 2 * channels);
    std::vector<int16_t> mine(spb * channels);
    std::memcpy(mine.data(), r.PCMBuffer().Memory(), mine.size() * 2);
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), ref.begin()));

    // The whole file recoded for an event sound stays close to ffmpeg's.
    TWaveReader event(ms);
    Bytes out = WriteWith([&](TBitsEngine& be) { event.WriteMSADPCMAsADPCM(be, 5); });
    TDecoded d = DecodeSwfAdpcm(out, channels == 2, int64_t(ref.size()) / channels);
    EXPECT_GT(Snr(ref, d.samples), 15);
  }
}

// A minimal SWF movie around stream blocks: header, SoundStreamHead2, one
// SoundStreamBlock and ShowFrame per block, End.
Bytes StreamMovie(const std::vector<Bytes>& blocks, uint16_t samplesPerBlock) {
  // 400 x 300 pixel stage, 20 frames per second.
  Bytes body = WriteWith([](TBitsEngine& be) { be.WriteRect({0, 8000, 0, 6000}); });
  Append(body, Hex("00 14"));
  PutLE16(body, uint16_t(blocks.size()));
  Append(body, Hex("44 0B"));  // SoundStreamHead2, 4 bytes
  body.push_back(0x0B);        // playback: 22 kHz, 16-bit, stereo
  body.push_back(0x1B);        // stream: ADPCM, 22 kHz, 16-bit, stereo
  PutLE16(body, samplesPerBlock);
  for (const Bytes& b : blocks) {
    Append(body, Hex("FF 04"));  // SoundStreamBlock, long header
    PutLE32(body, uint32_t(b.size()));
    Append(body, b);
    Append(body, Hex("40 00"));  // ShowFrame
  }
  Append(body, Hex("00 00"));
  Bytes swf = Hex("46 57 53 06");
  PutLE32(swf, uint32_t(body.size() + 8));
  Append(swf, body);
  return swf;
}

TEST(WaveFfmpeg, SwfAdpcmStreamBlocksPlayInFfmpeg) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  const int perBlock = 1102;  // 22050 Hz at 20 frames per second
  auto r = std::make_unique<TWaveReader>();
  r->OpenWave(std::make_unique<TMemoryStream>(PcmWave(2, 22050, 16, Pcm16(Tone(11025, 2)))));
  std::vector<Bytes> blocks;
  std::vector<int16_t> expected;
  for (int i = 0; i < 10; ++i) {
    blocks.push_back(
        WriteWith([&](TBitsEngine& be) { r->WritePCMBlock(be, perBlock * 4, 4, false); }));
    TDecoded d = DecodeSwfAdpcm(blocks.back(), true, perBlock);
    expected.insert(expected.end(), d.samples.begin(), d.samples.end());
  }
  TempDir dir;
  std::string swf = dir.Write("sound.swf", StreamMovie(blocks, perBlock));
  std::string raw = dir.File("sound.raw");
  ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -i " + swf + " -f s16le " + raw));
  std::vector<int16_t> played = ReadS16(raw);
  ASSERT_EQ(played.size(), expected.size());
  EXPECT_TRUE(played == expected);
  EXPECT_GT(Snr(Tone(11025, 2), played), 24);
}

}  // namespace
