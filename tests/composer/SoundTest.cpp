// The composer's sound: parameters taken from WAV and MP3 files, the event
// sound's DefineSound, the stream head and the per-frame stream blocks.
#include <functional>

#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "readers/SoundFixtures.h"

using namespace sound_fixtures;

namespace {

// One tag of a written run: code and body.
struct TTagBytes {
  uint16_t Code;
  Bytes Record, Body;
};

// Splits a run of written bytes into tags, keeping each one's whole record (header included) and
// its body alone. A header whose length runs past the end fails the test and stops the loop, so
// the tags read so far are still returned. The position is set to the body's end, so the next
// header is read right after it.
std::vector<TTagBytes> SplitTags(const Bytes& bytes) {
  std::vector<TTagBytes> out;
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  while (ms.Position() < ms.Size()) {
    const auto start = std::size_t(ms.Position());
    TSWFTagHeader h = ReadTagHeader(be);
    const std::size_t body = start + h.HeaderLength;
    EXPECT_LE(body + h.Length, bytes.size());
    if (body + h.Length > bytes.size()) break;
    out.push_back({h.Code, Bytes(bytes.begin() + start, bytes.begin() + body + h.Length),
                   Bytes(bytes.begin() + body, bytes.begin() + body + h.Length)});
    ms.SetPosition(int64_t(body + h.Length));
  }
  return out;
}

// Copies count bytes starting at index from; the caller must keep from + count within b, as
// nothing here checks it.
Bytes Slice(const Bytes& b, std::size_t from, std::size_t count) {
  return Bytes(b.begin() + from, b.begin() + from + count);
}

// frames MPEG 1 Layer III frames at 44100 Hz, joint stereo, 417 bytes each;
// frame i is filled with the byte i + 1 after its header.
std::string Mp3File(const TempDir& dir, int frames) {
  return dir.Write("tone.mp3", Frames(CbrHeader(), frames));
}

TEST(Sound, SetADPCMBits) {
  // Inputs 0 and 1 both give 0, 2 to 5 are kept as they are, and anything above 5, up to 255,
  // gives 5.
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0}, {1, 0}, {2, 2}, {3, 3},  {4, 4},
                                               {5, 5}, {6, 5}, {7, 5}, {255, 5}};
  TFlashSound s(nullptr);
  EXPECT_EQ(s.ADPCMBits(), 4);  // the default
  for (auto [in, out] : cases) {
    s.SetADPCMBits(in);
    EXPECT_EQ(s.ADPCMBits(), out) << int(in);
  }
}

TEST(Sound, RequiredVersionByFormat) {
  // Formats 0, 1 and 4 need version 1, formats 2 and 3 need 4, format 6 needs 6 and format 5 needs
  // 8. One sound is reused, with only SoundFormat changed between cases.
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 1}, {1, 1}, {2, 4}, {3, 4},
                                               {4, 1}, {5, 8}, {6, 6}};
  TFlashSound s(nullptr);
  for (auto [format, version] : cases) {
    s.SoundFormat = format;
    EXPECT_EQ(s.RequiredVersion(), version) << int(format);
  }
}

TEST(Sound, ParametersOfWavFiles) {
  struct Case {
    const char* name;
    int channels, bits;
    uint32_t rate;
    uint8_t rateCode;
    // framesAt20 is the sample rate divided by 20 with the fraction dropped: 5512 / 20 = 275.6
    // gives 275, and 22050 / 20 = 1102.5 gives 1102.
    uint16_t framesAt20;
  };
  const Case cases[] = {
      {"8-bit mono 5512", 1, 8, 5512, 0, 275},
      {"8-bit stereo 11025", 2, 8, 11025, 1, 551},
      {"16-bit mono 22050", 1, 16, 22050, 2, 1102},
      {"16-bit stereo 44100", 2, 16, 44100, 3, 2205},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int frames = 1000;
    auto tone = Tone(frames, c.channels);
    std::string wav = dir.Write(
        "p.wav", PcmWave(c.channels, c.rate, c.bits, c.bits == 8 ? Pcm8(tone) : Pcm16(tone)));
    TFlashSound s(nullptr, wav);
    EXPECT_EQ(s.FileName, wav);
    EXPECT_EQ(s.SoundFormat, SWF_SOUND_PCM);
    EXPECT_EQ(s.SampleRate, c.rate);
    EXPECT_EQ(s.RateCode, c.rateCode);
    EXPECT_EQ(s.Stereo, c.channels == 2);
    EXPECT_EQ(s.Is16Bit, c.bits == 16);
    EXPECT_EQ(s.SampleCount, frames);
    // The samples are expected right after a 44-byte header. Their size is sample frames times
    // channels times bytes per sample, e.g. 1000 × 2 × 2 = 4000 for 16-bit stereo.
    EXPECT_EQ(s.DataOffset, 44);
    EXPECT_EQ(s.DataSize, frames * c.channels * c.bits / 8);
    EXPECT_DOUBLE_EQ(s.Duration, double(frames) / c.rate);
    TSWFSoundStreamHead2 head;
    // SamplesPerFrame is checked only after FillStreamHead, which derives it from the movie frame
    // rate passed here.
    s.FillStreamHead(head, 20);
    EXPECT_EQ(s.SamplesPerFrame, c.framesAt20);
    // With ADPCMBits 0 the data stays raw, so a block holds samples per frame times the sample
    // size: 1102 × 1 × 2 = 2204 bytes for 16-bit mono at 22050 Hz.
    s.SetADPCMBits(0);
    s.FillStreamHead(head, 20);
    EXPECT_EQ(s.BlockBytes, c.framesAt20 * c.channels * c.bits / 8);
  }
}

TEST(Sound, RateWithoutSwfCodeKeepsThePreviousCode) {
  TempDir dir;
  std::string r48 = dir.Write("48.wav", PcmWave(1, 48000, 16, Pcm16(Tone(100, 1))));
  std::string r44 = dir.Write("44.wav", PcmWave(1, 44100, 16, Pcm16(Tone(100, 1))));
  // 48000 Hz has no SWF rate code. A fresh sound gets code 0, while a sound that first loaded the
  // 44100 Hz file keeps its code 3 after loading the 48000 Hz one.
  TFlashSound fresh(nullptr, r48);
  EXPECT_EQ(fresh.SampleRate, 48000);
  EXPECT_EQ(fresh.RateCode, 0);
  TFlashSound reloaded(nullptr, r44);
  reloaded.LoadFromFile(r48);
  EXPECT_EQ(reloaded.SampleRate, 48000);
  EXPECT_EQ(reloaded.RateCode, 3);
}

TEST(Sound, MissingFileLeavesTheSoundEmpty) {
  TFlashSound s(nullptr, "/nonexistent/sound.wav");
  EXPECT_EQ(s.FileName, "/nonexistent/sound.wav");
  EXPECT_EQ(s.SoundFormat, 0);
  EXPECT_EQ(s.RateCode, 0);
  EXPECT_EQ(s.DataSize, 0);
  s.SetCharacterId(3);
  // A DefineSound without data; no stream blocks.
  EXPECT_EQ(ToHex(WriteToBytes(s)), "87 03 03 00 12 00 00 00 00");
  TSWFSoundStreamHead2 head;
  // Filling the stream head of an empty sound still works, and the block call after it writes no
  // bytes.
  s.FillStreamHead(head, 20);
  EXPECT_TRUE(WriteWith([&](TBitsEngine& be) { s.WriteStreamBlock(be); }).empty());
}

TEST(Sound, EventSoundOfRawPcm) {
  // 8-bit samples with ADPCMBits 0 stay format 0, 8-bit, as stored.
  struct Case {
    const char* name;
    int channels;
    uint32_t rate;
    const char* data;
    const char* record;
  };
  const Case cases[] = {
      {"mono 11025", 1, 11025, "80 90 A0 B0 C0 B0 A0 90",
       "8F 03 05 00 04 08 00 00 00 80 90 A0 B0 C0 B0 A0 90"},
      {"stereo 22050", 2, 22050, "80 7F 90 6F A0 5F",
       "8D 03 05 00 09 03 00 00 00 80 7F 90 6F A0 5F"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashSound s(nullptr, dir.Write("p.wav", PcmWave(c.channels, c.rate, 8, Hex(c.data))));
    s.SetCharacterId(5);
    s.SetADPCMBits(0);
    EXPECT_EQ(ToHex(WriteToBytes(s)), c.record);
    // Written again, the sound reads its data from the start once more.
    EXPECT_EQ(ToHex(WriteToBytes(s)), c.record);
  }
}

TEST(Sound, EventSoundOfPcmAsAdpcmHasNoSeekField) {
  TempDir dir;
  const int frames = 5000;
  auto tone = Tone(frames, 1);
  TFlashSound s(nullptr, dir.Write("p.wav", PcmWave(1, 22050, 16, Pcm16(tone))));
  s.SetCharacterId(1);
  auto tags = SplitTags(WriteToBytes(s));
  ASSERT_EQ(tags.size(), 1u);
  EXPECT_EQ(tags[0].Code, tag::DefineSound);
  // ID 1, ADPCM at 22 kHz, 16-bit, mono, 5000 samples; the ADPCM data (code
  // size 4) follows at once.
  EXPECT_EQ(ToHex(Slice(tags[0].Body, 0, 7)), "01 00 1A 88 13 00 00");
  // Everything after the seven header bytes is ADPCM data. It is decoded as mono with the known
  // sample count, so it can be compared with the source tone.
  Bytes data(tags[0].Body.begin() + 7, tags[0].Body.end());
  TDecoded d = DecodeSwfAdpcm(data, false, frames);
  EXPECT_EQ(d.codeBits, 4);
  EXPECT_GT(Snr(tone, d.samples), 24);
  // 2 + (22 + 4095 * 4) + (22 + 903 * 4) bits, padded.
  EXPECT_EQ(data.size(), (2 + 22 + 4095 * 4 + 22 + 903 * 4 + 7) / 8);
}

TEST(Sound, EventSoundOfMp3CarriesTheSeekField) {
  TempDir dir;
  std::string mp3 = Mp3File(dir, 3);
  Bytes file = ReadFileBytes(mp3);
  TFlashSound s(nullptr, mp3);
  EXPECT_EQ(s.SoundFormat, SWF_SOUND_MP3);
  EXPECT_EQ(s.SamplesPerMP3Frame, 1152);
  EXPECT_EQ(s.MP3FrameSize, 417);
  EXPECT_EQ(s.RequiredVersion(), 4);
  s.SetCharacterId(2);
  // Only the MP3 event sound's header carries a seek field, so the SeekSamples set here appears in
  // it as 576.
  s.SeekSamples = 576;
  // The expected sample count, 3448, is below 3 × 1152 = 3456, so it follows the duration of the
  // file's bytes rather than the number of frames.
  auto tags = SplitTags(WriteToBytes(s));
  ASSERT_EQ(tags.size(), 1u);
  // ID 2, MP3 at 44 kHz, 16-bit, stereo, 3448 samples (1251 bytes at 128
  // kbit/s last 0.0781875 s), seek 576, then the frames as stored.
  EXPECT_EQ(ToHex(Slice(tags[0].Body, 0, 9)), "02 00 2F 78 0D 00 00 40 02");
  // The frames follow the nine header bytes exactly as they are stored in the file.
  EXPECT_TRUE(Bytes(tags[0].Body.begin() + 9, tags[0].Body.end()) == file);
}

TEST(Sound, StreamHeads) {
  TempDir dir;
  struct Case {
    const char* name;
    // Each case makes its file when the loop runs it, not when the table is built.
    std::function<std::string()> file;
    float rate;
    uint8_t adpcmBits;
    const char* body;
  };
  const Case cases[] = {
      {"MP3 44100 stereo at 40 fps", [&] { return Mp3File(dir, 3); }, 40, 4, "0F 2F 4E 04 00 00"},
      {"16-bit mono 22050 as ADPCM at 20 fps",
       [&] { return dir.Write("a.wav", PcmWave(1, 22050, 16, Pcm16(Tone(100, 1)))); }, 20, 4,
       "0A 1A 4E 04"},
      {"8-bit stereo 11025 raw at 10 fps",
       [&] { return dir.Write("b.wav", PcmWave(2, 11025, 8, Pcm8(Tone(100, 2)))); }, 10, 0,
       "05 05 4E 04"},
      {"Microsoft ADPCM 22050 stereo at 20 fps",
       [&] {
         Bytes chunks = Chunk("fmt ", MsAdpcmFormat(2, 22050, 512, 500));
         Append(chunks, Chunk("data", MsAdpcmData(Tone(2000, 2), 2, 512, 500)));
         return dir.Write("c.wav", RiffWave(chunks));
       },
       20, 0, "0B 1B 4E 04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashSound s(nullptr, c.file());
    // Each case sets its ADPCMBits before the head is filled, because the head's fields are
    // derived from it.
    s.SetADPCMBits(c.adpcmBits);
    TSWFSoundStreamHead2 head;
    s.FillStreamHead(head, c.rate);
    EXPECT_EQ(ToHex(BodyOf(head)), c.body);
  }
}

// The stream blocks a sound writes for count movie frames.
std::vector<TTagBytes> StreamBlocks(TFlashSound& s, float rate, int count) {
  // Filling a head first restarts the sound's stream, so each call gets blocks from the sound's
  // start. count is the number of block calls; a call may write nothing, so fewer tags can come
  // back.
  TSWFSoundStreamHead2 head;
  s.FillStreamHead(head, rate);
  Bytes out = WriteWith([&](TBitsEngine& be) {
    for (int i = 0; i < count; ++i) s.WriteStreamBlock(be);
  });
  return SplitTags(out);
}

TEST(Sound, Mp3StreamBlocksFollowTheFrameClock) {
  // 44100 Hz, 1152 samples per MP3 frame, 20 frames per second: 2205
  // samples per movie frame.
  const std::pair<int, int16_t> expected[] = {{1, 0},   {2, 1053}, {2, 954}, {2, 855},
                                              {2, 756}, {2, 657},  {2, 558}, {2, 459},
                                              {2, 360}, {2, 261},  {2, 162}, {1, 63}};
  // Each pair gives the block's MP3 frames and its seek, the samples the block starts behind the
  // movie clock. Block 2 starts at 1152 against 2205, a seek of 1053, and adds 2304 samples. Each
  // two-frame block then gains 2304 − 2205 = 99, so the seek falls by 99 per block. Block 12
  // starts at 24192 against 24255, a seek of 63; a second frame would pass 26460, so it sends one.
  TempDir dir;
  std::string mp3 = Mp3File(dir, 30);
  Bytes file = ReadFileBytes(mp3);
  TFlashSound s(nullptr, mp3);
  // Without looping, the 30 frames cover all the 1 + 10 × 2 + 1 = 22 that the 12 blocks take, so
  // no block runs short.
  s.Loop = false;
  auto blocks = StreamBlocks(s, 20, 12);
  ASSERT_EQ(blocks.size(), 12u);
  std::size_t at = 0;
  for (std::size_t i = 0; i < 12; ++i) {
    SCOPED_TRACE("block " + std::to_string(i + 1));
    auto [frames, seek] = expected[i];
    const Bytes& b = blocks[i].Body;
    EXPECT_EQ(blocks[i].Code, tag::SoundStreamBlock);
    ASSERT_EQ(b.size(), 4 + 417u * frames);
    // The body starts with the block's sample count in two little-endian bytes, followed by the
    // signed seek in two more.
    EXPECT_EQ(b[0] | (b[1] << 8), frames * 1152);
    EXPECT_EQ(int16_t(b[2] | (b[3] << 8)), seek);
    // Blocks take the file's frames in order, and at advances by the bytes of each block.
    EXPECT_TRUE(Slice(b, 4, 417u * frames) == Slice(file, at, 417u * frames));
    at += 417u * frames;
  }
}

TEST(Sound, Mp3StreamThatRunsOutWritesEmptyBlocks) {
  struct Case {
    const char* name;
    int frames;
    std::vector<std::string> heads;  // first 10 bytes of each block
  };
  const Case cases[] = {
      {"three MP3 frames",
       3,
       {"FF 04 A5 01 00 00 80 04 00 00", "FF 04 46 03 00 00 00 09 1D 04",
        "FF 04 04 00 00 00 00 00 00 00", "FF 04 04 00 00 00 00 00 00 00"}},
      // The second block would want two frames; it announces the one left.
      {"two MP3 frames",
       2,
       {"FF 04 A5 01 00 00 80 04 00 00", "FF 04 A5 01 00 00 80 04 1D 04",
        "FF 04 04 00 00 00 00 00 00 00", "FF 04 04 00 00 00 00 00 00 00"}},
      {"no MPEG frames", 0, {"FF 04 04 00 00 00 00 00 00 00", "FF 04 04 00 00 00 00 00 00 00"}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The third case writes 1000 bytes of 0x11, in which no MPEG frame is found, so every block is
    // the empty record.
    Bytes mp3 = c.frames ? Frames(CbrHeader(), c.frames) : Bytes(1000, 0x11);
    TFlashSound s(nullptr, dir.Write("s.mp3", mp3));
    s.Loop = false;
    auto blocks = StreamBlocks(s, 20, int(c.heads.size()));
    ASSERT_EQ(blocks.size(), c.heads.size());
    for (std::size_t i = 0; i < blocks.size(); ++i)
      EXPECT_EQ(ToHex(Slice(blocks[i].Record, 0, 10)), c.heads[i]) << "block " << i + 1;
    // Once the frames run out, every further block is the same ten-byte record.
    EXPECT_EQ(ToHex(blocks.back().Record), "FF 04 04 00 00 00 00 00 00 00");
  }
}

TEST(Sound, LoopingMp3StreamComesRoundToTheFirstFrame) {
  TempDir dir;
  std::string mp3 = Mp3File(dir, 3);
  Bytes file = ReadFileBytes(mp3);
  TFlashSound s(nullptr, mp3);
  s.Loop = true;
  auto blocks = StreamBlocks(s, 20, 12);
  ASSERT_EQ(blocks.size(), 12u);
  int frame = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const Bytes& b = blocks[i].Body;
    // The frame counts follow the non-looping clock (1, then ten blocks of 2, then 1), while frame
    // wraps from the third MP3 frame back to the first.
    const int frames = (i == 0 || i == 11) ? 1 : 2;
    ASSERT_EQ(b.size(), 4 + 417u * frames) << "block " << i + 1;
    for (int k = 0; k < frames; ++k, frame = (frame + 1) % 3)
      EXPECT_TRUE(Slice(b, 4 + 417u * k, 417) == Slice(file, 417u * frame, 417));
  }
}

TEST(Sound, PcmStreamBlocks) {
  // 100 sample frames of 8-bit mono at 5512 Hz, 50 frames per second: 110
  // samples per block.
  TempDir dir;
  Bytes data;
  // The distinct bytes 0x40 to 0xA3 show exactly which samples land where.
  for (int i = 0; i < 100; ++i) data.push_back(uint8_t(0x40 + i));
  std::string wav = dir.Write("p.wav", PcmWave(1, 5512, 8, data));
  struct Case {
    const char* name;
    bool loop;
    std::size_t blocks;
    Bytes tail;  // the last 10 data bytes of the first block
  };
  const Case cases[] = {
      {"without loop: silence, then no more blocks", false, 1, Bytes(10, 0x80)},
      {"with loop: the data again, block after block", true, 3,
       Hex("40 41 42 43 44 45 46 47 48 49")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashSound s(nullptr, wav);
    s.SetADPCMBits(0);
    s.Loop = c.loop;
    // 5512 / 50 = 110.24, so each block asks for 110 samples but the file holds 100. Without
    // looping the last 10 are silence (0x80, the middle of unsigned 8-bit) and only one block
    // comes out of three calls. With looping they come from the data's start.
    auto blocks = StreamBlocks(s, 50, 3);
    ASSERT_EQ(blocks.size(), c.blocks);
    EXPECT_EQ(ToHex(Slice(blocks[0].Record, 0, 6)), "FF 04 6E 00 00 00");
    EXPECT_TRUE(Slice(blocks[0].Body, 0, 100) == data);
    EXPECT_EQ(ToHex(Slice(blocks[0].Body, 100, 10)), ToHex(c.tail));
  }
}

TEST(Sound, MicrosoftAdpcmStreamWritesItsDecodedTail) {
  // Two Microsoft ADPCM blocks of 2000 samples at 22050 Hz: at 20 frames per
  // second (1102 samples a block) the file is read up after the second
  // stream block, yet 1796 decoded samples are still to come: four blocks.
  TempDir dir;
  const int frames = 4000;
  auto tone = Tone(frames, 1);
  // Two Microsoft ADPCM blocks of 1006 bytes, 2000 samples each, hold the 4000-sample tone.
  Bytes chunks = Chunk("fmt ", MsAdpcmFormat(1, 22050, 1006, 2000));
  Append(chunks, Chunk("data", MsAdpcmData(tone, 1, 1006, 2000)));
  TFlashSound s(nullptr, dir.Write("ms.wav", RiffWave(chunks)));
  ASSERT_EQ(s.SoundFormat, SWF_SOUND_ADPCM);
  s.Loop = false;
  auto blocks = StreamBlocks(s, 20, 6);
  ASSERT_EQ(blocks.size(), 4u);
  std::vector<int16_t> played;
  for (const auto& b : blocks) {
    // Each block is decoded as mono with 1102 samples, the number one block holds at 20 frames per
    // second.
    TDecoded d = DecodeSwfAdpcm(b.Body, false, 1102);
    EXPECT_EQ(d.codeBits, 4);
    played.insert(played.end(), d.samples.begin(), d.samples.end());
  }
  // Four blocks give 4408 samples; only the first 4000 are compared with the tone.
  played.resize(frames);
  EXPECT_GT(Snr(tone, played), 20);
}

TEST(Sound, EveryStreamHeadStartsTheSoundAgain) {
  TempDir dir;
  std::string wav = dir.Write("p.wav", PcmWave(2, 22050, 16, Pcm16(Tone(3000, 2))));
  std::string mp3 = Mp3File(dir, 4);
  for (const std::string& file : {wav, mp3}) {
    SCOPED_TRACE(file);
    TFlashSound s(nullptr, file);
    s.Loop = false;
    // The second call fills the head again on the same sound, and its blocks must match the first
    // call's record for record, for both the WAV and the MP3.
    auto first = StreamBlocks(s, 20, 5);
    auto second = StreamBlocks(s, 20, 5);
    ASSERT_EQ(first.size(), second.size());
    ASSERT_FALSE(first.empty());
    for (std::size_t i = 0; i < first.size(); ++i)
      EXPECT_TRUE(first[i].Record == second[i].Record) << "block " << i + 1;
  }
}

TEST(Sound, AssignCopiesParametersNotStreamState) {
  TempDir dir;
  TFlashSound src(nullptr, Mp3File(dir, 5));
  src.SetCharacterId(7);
  src.SetADPCMBits(3);
  src.StartFrame = 4;
  src.SeekSamples = 100;
  src.Loop = false;
  // Writing two blocks gives the source stream state (BlockCount above zero) that the copy must
  // not take over.
  StreamBlocks(src, 20, 2);
  ASSERT_GT(src.BlockCount, 0);
  TFlashSound copy(nullptr);
  copy.Assign(src);
  EXPECT_EQ(copy.GetCharacterId(), 7);
  EXPECT_EQ(copy.ADPCMBits(), 3);
  EXPECT_EQ(copy.SoundFormat, SWF_SOUND_MP3);
  EXPECT_EQ(copy.RateCode, 3);
  EXPECT_EQ(copy.SampleCount, src.SampleCount);
  EXPECT_EQ(copy.DataSize, src.DataSize);
  EXPECT_EQ(copy.SamplesPerMP3Frame, 1152);
  EXPECT_EQ(copy.StartFrame, 4);
  EXPECT_EQ(copy.SeekSamples, 100);
  // SeekAcc is copied, yet the counts of blocks, samples and the MP3 frame index start again from
  // zero and the file name stays empty.
  EXPECT_EQ(copy.SeekAcc, src.SeekAcc);
  EXPECT_EQ(copy.BlockCount, 0);
  EXPECT_EQ(copy.SamplesWritten, 0);
  EXPECT_EQ(copy.MP3FrameIndex, 0);
  EXPECT_EQ(copy.FileName, "");
}

TEST(Sound, SwfSoundRates) {
  const std::pair<uint32_t, bool> cases[] = {
      {5512, true},  {5513, true},   {11025, true},  {22050, true},  {44100, true}, {0, false},
      {8000, false}, {16000, false}, {32000, false}, {48000, false}, {96000, false}};
  // 5513 is accepted along with 5512; 0 and rates such as 8000 or 48000 are not.
  for (auto [rate, ok] : cases) EXPECT_EQ(IsSWFSoundRate(rate), ok) << rate;
  try {
    // The check throws EFlashError naming the file and its rate; reaching the next line fails the
    // test.
    CheckSWFSoundRate("music.wav", 48000);
    FAIL() << "48000 Hz accepted";
  } catch (const EFlashError& e) {
    EXPECT_STREQ(e.what(),
                 "The sound file \"music.wav\" has a sample rate of 48000 Hz; Flash movies play "
                 "sound at 5512, 11025, 22050 or 44100 Hz only");
  }
}

}  // namespace
