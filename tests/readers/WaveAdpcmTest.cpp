// SWF ADPCM coding and Microsoft ADPCM recoding.
#include <algorithm>
#include <cstring>
#include <memory>

#include "SoundFixtures.h"
#include "readers/SoundReader.h"

using namespace sound_fixtures;

namespace {

// Runs the coder over a memory stream of the given PCM, passing the whole buffer length as the
// byte count, and returns the bytes it wrote. align defaults to true, so the result ends on a byte
// boundary.
Bytes Encode(const Bytes& pcm, uint8_t codeBits, bool is16Bit, bool stereo, bool cont = false,
             bool align = true) {
  TMemoryStream src(pcm);
  return WriteWith([&](TBitsEngine& be) {
    TWaveReader::EncodeADPCM(be, src, int64_t(pcm.size()), codeBits, is16Bit, stereo, cont, align);
  });
}

// Bits of a coded run: code size, per packet the raw sample and index of each
// channel, then one code per channel for every other sample frame.
int64_t AdpcmBits(int64_t frames, int bits, int channels) {
  // Example: 4097 mono frames at 4 bits give 2 packets and 2 + 44 + 4095 * 4 = 16426 bits. The 2
  // code-size bits are always counted, so continued runs, which lack them, need their own
  // arithmetic.
  int64_t packets = (frames + 4095) / 4096;
  return 2 + packets * 22 * channels + (frames - packets) * bits * channels;
}

// Rounds up to whole bytes, the size of a run flushed with alignment: 16426 bits become 2054
// bytes.
int64_t AdpcmBytes(int64_t frames, int bits, int channels) {
  return (AdpcmBits(frames, bits, channels) + 7) / 8;
}

TEST(EncodeADPCM, PacketOf4097MonoSamples) {
  std::vector<int16_t> s(4097, 0x1234);
  s[4096] = -2;
  Bytes out = Encode(Pcm16(s), 4, true, false);
  // 2 + (16 + 6 + 4095 * 4) bits, then 16 + 6 bits, padded to a byte.
  EXPECT_EQ(int64_t(out.size()), (2 + 16 + 6 + 4095 * 4 + 16 + 6 + 7) / 8);
  EXPECT_EQ(out.size(), 2054u);
  // Code size 2 (4 bits), SB[16] 0x1234, UB[6] index 0, then zero codes.
  EXPECT_EQ(ToHex(Bytes(out.begin(), out.begin() + 5)), "84 8D 00 00 00");
  // The second packet opens at bit 16404 with the raw last sample and index 0.
  TMemoryStream ms(out);
  TBitsEngine be(ms);
  // Skips 1025 reads of 16 bits and then 4 more bits to land on bit 16404, which is 2 + 22 + 4095
  // * 4.
  for (int i = 0; i < 16404 / 16; ++i) be.ReadBits(16);
  be.ReadBits(16404 % 16);
  EXPECT_EQ(be.ReadSignedBits(16), -2);
  EXPECT_EQ(be.ReadBits(6), 0u);
}

TEST(EncodeADPCM, ExactBitsOfShortRuns) {
  struct Case {
    const char* name;
    Bytes pcm;
    uint8_t bits;
    bool is16, stereo, cont;
    const char* hex;
  };
  // Every expected string is a whole run padded to a byte boundary, since Encode aligns by
  // default. The empty run is just code-size field 1 (for 3 bits) as 01, followed by zero padding,
  // which gives 0x40.
  const Case cases[] = {
      // The first coded sample is coded against the packet's raw first sample:
      // |1000 - 0| gives index 52 (step 1060); 1000 codes as 0011.
      {"first code against raw sample", Pcm16({0, 1000}), 4, true, false, false, "80 00 34 30"},
      {"falling sample sets the sign", Pcm16({0, -1000}), 4, true, false, false, "80 00 34 B0"},
      {"2 bits", Pcm16({0, 1000}), 2, true, false, false, "00 00 34 00"},
      {"5 bits", Pcm16({0, 1000}), 5, true, false, false, "C0 00 34 38"},
      {"8-bit samples are (byte - 128) * 256", Bytes{0x81, 0x7F}, 4, false, false, false,
       "80 40 2D B0"},
      {"stereo: left then right per frame", Pcm16({100, -100, 100, -100}), 4, true, true, false,
       "80 19 00 FF 9C 00 00"},
      {"continue: no code size", Pcm16({0, 1000}), 4, true, false, true, "00 00 D0 C0"},
      {"code bits above 5 are coded as 5", Pcm16({0, 1000}), 9, true, false, false, "C0 00 34 38"},
      {"nothing to code", Bytes(), 3, true, false, false, "40"},
      {"a trailing partial frame is not coded", Bytes{0, 0, 0xE8, 0x03, 0x55}, 4, true, false,
       false, "80 00 34 30"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ToHex(Encode(c.pcm, c.bits, c.is16, c.stereo, c.cont)), c.hex) << c.name;
}

TEST(EncodeADPCM, LeavesTheBitRunOpenWithoutAlignment) {
  TMemoryStream src(Pcm16({0, 1000}));
  TMemoryStream out;
  TBitsEngine be(out);
  // Four bytes are two 16-bit mono frames. With align false, the 2 + 22 + 4 = 28 written bits are
  // not padded out.
  TWaveReader::EncodeADPCM(be, src, 4, 4, true, false, false, false);
  // The engine is expected to hold 28 % 8 = 4 bits of an unfinished byte.
  EXPECT_EQ(be.BitCount, 28 % 8);
  EXPECT_EQ(src.Position(), 4);
}

TEST(EncodeADPCM, MissingSourceBytesAreSilence) {
  // The source holds one 2-byte sample, while 8 bytes (four mono frames) are asked for. The coder
  // still writes four frames.
  TMemoryStream src(Pcm16({500}));
  Bytes out = WriteWith([&](TBitsEngine& be) {
    TWaveReader::EncodeADPCM(be, src, 4 * 2, 4, true, false, false, true);
  });
  TDecoded d = DecodeSwfAdpcm(out, false, 4);
  EXPECT_EQ(d.samples[0], 500);
  // Four mono frames at 4 bits make 2 + 22 + 3 * 4 = 36 bits, so 5 bytes.
  EXPECT_EQ(out.size(), size_t(AdpcmBytes(4, 4, 1)));
}

TEST(EncodeADPCM, DecodesBackCloseToTheSource) {
  struct Case {
    int bits;
    int channels;
    bool is16;
    double minSnr;
  };
  const Case cases[] = {{2, 1, true, 8},  {3, 1, true, 16}, {4, 1, true, 24},  {5, 1, true, 30},
                        {4, 2, true, 24}, {5, 2, true, 30}, {4, 1, false, 20}, {3, 2, false, 14}};
  const int frames = 10000;  // three packets, the last one short
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.channels) + " channels" +
                 (c.is16 ? "" : ", 8-bit"));
    std::vector<int16_t> tone = Tone(frames, c.channels);
    Bytes pcm = c.is16 ? Pcm16(tone) : Pcm8(tone);
    Bytes out = Encode(pcm, uint8_t(c.bits), c.is16, c.channels == 2);
    // The size depends only on frames, bits and channels, not on the signal. Here 10000 frames
    // form packets of 4096, 4096 and 1808.
    EXPECT_EQ(int64_t(out.size()), AdpcmBytes(frames, c.bits, c.channels));
    TDecoded d = DecodeSwfAdpcm(out, c.channels == 2, frames);
    EXPECT_EQ(d.codeBits, c.bits);
    // Pcm8 keeps only the high byte of each sample, so the reference is cut the same way before
    // the SNR is measured. Otherwise the 8-bit loss would count as coder noise.
    if (!c.is16)
      for (int16_t& v : tone) v = int16_t((v >> 8) * 256);
    EXPECT_GT(Snr(tone, d.samples), c.minSnr);
  }
}

// ---------------------------------------------------------------- Microsoft ADPCM

struct MsFile {
  std::vector<int16_t> tone;
  Bytes file;
};

// Builds a 22050 Hz Microsoft ADPCM WAV from a quieter, slower tone. The tone is returned too, so
// decoded samples can be compared with it.
MsFile MakeMsAdpcm(int frames, int channels, int blockAlign = 1024) {
  // Each channel has a 7-byte block header holding two whole samples, and every later byte carries
  // two 4-bit codes. So 1024 bytes give (1024 - 7) * 2 + 2 = 2036 mono frames, or (1024 - 14) * 2
  // / 2 + 2 = 1012 stereo frames.
  int spb = (blockAlign - 7 * channels) * 2 / channels + 2;
  MsFile f;
  f.tone = Tone(frames, channels, 9000, 150);
  Bytes chunks = Chunk("fmt ", MsAdpcmFormat(channels, 22050, blockAlign, spb));
  Append(chunks, Chunk("data", MsAdpcmData(f.tone, channels, blockAlign, spb)));
  f.file = RiffWave(chunks);
  return f;
}

// Builds the reader on a memory stream handed over as a unique_ptr, so these tests need no file on
// disk.
std::unique_ptr<TWaveReader> Open(const Bytes& file) {
  auto r = std::make_unique<TWaveReader>();
  r->OpenWave(std::make_unique<TMemoryStream>(file));
  return r;
}

TEST(MicrosoftAdpcm, EventSoundIsOneRunOfPackets) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    const int frames = 10000;  // four whole blocks and a short one
    MsFile f = MakeMsAdpcm(frames, channels);
    auto r = Open(f.file);
    Bytes out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMAsADPCM(be, 4); });
    // All blocks are recoded into one run of packets with a single code-size field, so the size
    // equals that of one run of all frames.
    EXPECT_EQ(int64_t(out.size()), AdpcmBytes(frames, 4, channels));
    TDecoded d = DecodeSwfAdpcm(out, channels == 2, frames);
    EXPECT_EQ(d.codeBits, 4);
    EXPECT_GT(Snr(f.tone, d.samples), 15);
    // The first packet opens with the block's first sample, as stored.
    EXPECT_EQ(d.samples[0], f.tone[0]);
  }
}

TEST(MicrosoftAdpcm, CodeBitsAboveTheFileSampleSizeBecomeIt) {
  MsFile f = MakeMsAdpcm(3000, 1);
  auto r = Open(f.file);
  // The format's bits-per-sample field is 4, so both 0 and 5 come out as 4-bit codes, with field
  // value 2 in the top two bits of the first byte.
  for (uint8_t asked : {0, 5}) {
    Bytes out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMAsADPCM(be, asked); });
    EXPECT_EQ(out[0] >> 6, 2) << int(asked);  // 4 bits
  }
  Bytes out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMAsADPCM(be, 3); });
  // Asking for 3, which is below the file's 4, keeps 3 bits: field value 1.
  EXPECT_EQ(out[0] >> 6, 1);
}

TEST(MicrosoftAdpcm, DecodingOneBlockFillsThePcmBuffer) {
  MsFile f = MakeMsAdpcm(2036, 1);
  auto r = Open(f.file);
  Bytes block(f.file.begin() + r->DataOffset, f.file.begin() + r->DataOffset + 1024);
  Bytes out = WriteWith([&](TBitsEngine& be) {
    // One block is 2036 frames, short of a 4096-frame packet. So the call only fills the PCM
    // buffer, returns 0 and writes nothing.
    EXPECT_EQ(r->DecodeMSADPCMBlock(be, block.data(), block.size(), false, 4), 0);
  });
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(r->PCMBuffer().Size(), 2036 * 2);
  const uint8_t* pcm = r->PCMBuffer().Memory();
  // Sample 2 of the header comes first, then sample 1.
  EXPECT_EQ(int16_t(pcm[0] | pcm[1] << 8), f.tone[0]);
  EXPECT_EQ(int16_t(pcm[2] | pcm[3] << 8), f.tone[1]);
  std::vector<int16_t> decoded(2036);
  std::memcpy(decoded.data(), pcm, 2036 * 2);
  EXPECT_GT(Snr(f.tone, decoded), 15);
  // Two more blocks' worth make a packet.
  Bytes packet = WriteWith([&](TBitsEngine& be) {
    EXPECT_EQ(r->DecodeMSADPCMBlock(be, block.data(), block.size(), false, 4), 0);
    // Decoding the same block twice more brings the buffer to 3 * 2036 = 6108 frames. The test
    // expects 0 and then 1, with exactly one packet written in all.
    EXPECT_EQ(r->DecodeMSADPCMBlock(be, block.data(), block.size(), true, 4), 1);
  });
  EXPECT_EQ(int64_t(packet.size()), (22 + 4095 * 4 + 7) / 8);  // continued: no code size
  // The 6108 - 4096 = 2012 frames beyond the packet stay in the buffer.
  EXPECT_EQ(r->PCMBuffer().Size(), (3 * 2036 - 4096) * 2);
}

TEST(MicrosoftAdpcm, StreamBlocksHoldExactlyTheWantedSamples) {
  for (int channels : {1, 2}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    const int frames = 20000;
    MsFile f = MakeMsAdpcm(frames, channels);
    auto r = Open(f.file);
    const int wanted = 2205;  // 44100 Hz at 20 frames per second
    std::vector<int16_t> all;
    int blocks = 0;
    // Blocks are asked for until ReadPos reaches the end of the data chunk. At 2205 frames a
    // block, 20000 frames take about ten blocks.
    while (uint32_t(r->ReadPos) < r->DataOffset + r->DataSize) {
      Bytes out =
          WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMStreamBlock(be, wanted, 4, false); });
      ASSERT_EQ(int64_t(out.size()), AdpcmBytes(wanted, 4, channels)) << "block " << blocks;
      TDecoded d = DecodeSwfAdpcm(out, channels == 2, wanted);
      all.insert(all.end(), d.samples.begin(), d.samples.end());
      ++blocks;
      // The cap stops the loop if ReadPos never advances.
      ASSERT_LT(blocks, 20);
    }
    EXPECT_EQ(r->Stream()->Position(), int64_t(r->DataOffset + r->DataSize));
    EXPECT_GT(Snr(f.tone, all), 15);
    // After the data: silence, and nothing carried.
    Bytes out =
        WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMStreamBlock(be, wanted, 4, false); });
    // This first block past the end is only checked for size. The next one must be all zeros.
    EXPECT_EQ(int64_t(out.size()), AdpcmBytes(wanted, 4, channels));
    out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMStreamBlock(be, wanted, 4, false); });
    TDecoded d = DecodeSwfAdpcm(out, channels == 2, wanted);
    EXPECT_TRUE(std::all_of(d.samples.begin(), d.samples.end(), [](int16_t v) { return v == 0; }));
    EXPECT_EQ(r->CarrySamples, 0);
  }
}

TEST(MicrosoftAdpcm, LoopingStreamWrapsToTheDataStart) {
  MsFile f = MakeMsAdpcm(2036, 1);  // one block
  auto r = Open(f.file);
  // With loop true, the single 2036-frame block is decoded again from the data start until 5000
  // frames are filled.
  Bytes out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMStreamBlock(be, 5000, 4, true); });
  EXPECT_EQ(int64_t(out.size()), AdpcmBytes(5000, 4, 1));
  // Three passes over the block were decoded; 3 * 2036 - 5000 frames remain.
  EXPECT_EQ(r->CarrySamples, 3 * 2036 - 5000);
  TDecoded d = DecodeSwfAdpcm(out, false, 5000);
  EXPECT_EQ(d.samples[0], f.tone[0]);
  // Frames 2036 to 4035 come from the second pass, so they should match the start of the tone
  // again.
  EXPECT_GT(Snr(std::vector<int16_t>(f.tone.begin(), f.tone.begin() + 2000),
                std::vector<int16_t>(d.samples.begin() + 2036, d.samples.begin() + 4036)),
            15);
}

TEST(MicrosoftAdpcm, DataWithoutWholeBlockHeadersCannotLoopForever) {
  Bytes chunks = Chunk("fmt ", MsAdpcmFormat(1, 22050, 1024, 2036));
  Append(chunks, Chunk("data", Bytes(5, 0x77)));  // shorter than a block header
  auto r = Open(RiffWave(chunks));
  for (bool loop : {false, true}) {
    // Each call must return, whether looping or not, and the stream block still comes out at the
    // full size for 3000 frames. The second pass of this loop reuses the same reader.
    Bytes out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMStreamBlock(be, 3000, 3, loop); });
    EXPECT_EQ(int64_t(out.size()), AdpcmBytes(3000, 3, 1));
    out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMAsADPCM(be, 3); });
    // The event sound holds no frames, only code-size field 1 for 3 bits, padded to 0x40.
    EXPECT_EQ(ToHex(out), "40");
  }
}

TEST(MicrosoftAdpcm, HostileBlockContentStaysInRange) {
  // Predictor indices beyond the table, huge deltas and extreme samples.
  Bytes chunks = Chunk("fmt ", MsAdpcmFormat(2, 22050, 64, 52));
  Bytes data;
  for (int b = 0; b < 6; ++b) {
    Bytes block = Hex("FF 09 FF 7F FF 7F 00 80 FF 7F 00 80 FF 7F");
    block.resize(64, 0x77);
    Append(data, block);
  }
  Append(chunks, Chunk("data", data));
  auto r = Open(RiffWave(chunks));
  Bytes out = WriteWith([&](TBitsEngine& be) { r->WriteMSADPCMAsADPCM(be, 5); });
  // The asked 5 bits drop to the file's 4. Despite the header values, six blocks of 52 frames each
  // must come out whole, 312 frames per channel.
  EXPECT_EQ(int64_t(out.size()), AdpcmBytes(6 * 52, 4, 2));
  TDecoded d = DecodeSwfAdpcm(out, true, 6 * 52);
  EXPECT_EQ(d.samples.size(), size_t(6 * 52 * 2));
}

}  // namespace
