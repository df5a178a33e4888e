// The sound reader on MP3 files and MPEG data inside WAV files: parameters
// and frame copies.
#include "SoundFixtures.h"
#include "readers/SoundReader.h"

using namespace sound_fixtures;

namespace {

// Tests that the sound reader, opened on MP3 bytes in memory or on a file by name, reports the
// stream parameters of the first frame header, bounds the data by ID3 tags, and copies frames into
// a bits engine through WriteMP3Frames. The fixtures build frame headers, whole frames, Xing
// frames and tags, and each copy test opens its own reader. Frame sizes follow the MPEG formula:
// MPEG 1 Layer III at 128 kbit/s and 44100 Hz gives 144 * 128000 / 44100 = 417 bytes without
// padding.
std::unique_ptr<TWaveReader> Mp3FromBytes(const Bytes& file) {
  auto r = std::make_unique<TWaveReader>();
  r->OpenMP3(std::make_unique<TMemoryStream>(file));
  return r;
}

// Each row pairs a header with the parameters it must yield; a file of 12 identical frames built
// from it also lets frame size and frame count be checked.
TEST(WaveMp3, ParametersByVersionLayerAndMode) {
  struct Case {
    const char* name;
    Bytes header;
    uint16_t samplesPerFrame;
    uint16_t channels;
    uint32_t rate;
    uint16_t kbits;
  };
  const Case cases[] = {
      {"MPEG 1 Layer III joint stereo", CbrHeader(), 1152, 2, 44100, 128},
      {"MPEG 2 Layer III mono", Header(2, 1, 8, 0, false, 3), 576, 1, 22050, 64},
      {"MPEG 2.5 Layer III stereo", Header(0, 1, 8, 2, false, 0), 576, 2, 8000, 64},
      {"MPEG 1 Layer II dual channel", Header(3, 2, 10, 1, false, 2), 1152, 2, 48000, 192},
      {"MPEG 1 Layer I mono", Header(3, 3, 4, 0, false, 3), 384, 1, 44100, 128},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int count = 12;
    Bytes file = Frames(c.header, count);
    auto r = Mp3FromBytes(file);
    uint16_t length = LengthOf(c.header);
    EXPECT_EQ(r->FormatTag, WAVE_FORMAT_MP3_FILE);
    EXPECT_EQ(r->BitsPerSample, 16);
    EXPECT_EQ(r->SamplesPerMP3Frame, c.samplesPerFrame);
    EXPECT_EQ(r->Channels, c.channels);
    EXPECT_EQ(r->SampleRate, c.rate);
    EXPECT_EQ(r->MP3BitRate, c.kbits);
    EXPECT_EQ(r->MP3FrameSize, length);
    EXPECT_EQ(r->MP3FrameCount, count);
    EXPECT_EQ(r->DataOffset, 0u);
    EXPECT_EQ(r->DataSize, file.size());
    // Duration is data bits over the bit rate, for the first row 12 * 417 * 8 / 128 / 1000 =
    // 0.31275 s; SampleCount is rate times that, rounded to the nearest integer.
    double duration = double(file.size()) * 8 / c.kbits / 1000;
    EXPECT_DOUBLE_EQ(r->Duration, duration);
    EXPECT_EQ(r->SampleCount, uint32_t(std::nearbyint(c.rate * duration)));
  }
}

TEST(WaveMp3, TagsBoundTheData) {
  // An ID3v2 tag in front and an ID3v1 tag at the end must both be left out of the data range.
  Bytes id3v2 = ID3v2Tag(TextFrame("TIT2", "Title"), 100);
  Bytes file = id3v2;
  // The Xing frame claims 1000 frames although only 20 audio frames follow it; it is itself one
  // 417-byte frame.
  Bytes xing = XingFrame(1000, 417000);
  Append(file, xing);
  Append(file, Frames(CbrHeader(), 20));
  Append(file, ID3v1Tag("t", "a", "c", 1, 1));
  TempDir dir;
  // The file is opened by name with a mixed-case extension and is still read as MP3.
  TWaveReader r(dir.Write("song.Mp3", file));
  EXPECT_EQ(r.FormatTag, 0x150);
  EXPECT_EQ(r.SamplesPerMP3Frame, 1152);
  EXPECT_EQ(r.BitsPerSample, 16);
  EXPECT_EQ(r.DataOffset, id3v2.size());
  // The Xing frame plus 20 audio frames is 21 * 417 bytes; the ID3v1 tag after them is excluded.
  EXPECT_EQ(r.DataSize, 21u * 417);
  EXPECT_EQ(r.MP3FrameCount, 21);
  // Duration and SampleCount come from the Xing frame's 1000 frames, 1000 * 1152 samples at 44100
  // Hz, not from the 21 frames counted in the file.
  EXPECT_DOUBLE_EQ(r.Duration, 1152.0 * 1000 / 44100);
  EXPECT_EQ(r.SampleCount, 1152000u);
  ASSERT_NE(r.Stream(), nullptr);
}

// Frames 1..3 of an MP3 file after a Xing frame, for the copy tests.
struct XingFile {
  Bytes file;
  // frame[0] is the Xing frame; frame[1..3] are audio frames built with the distinct bytes 0x10,
  // 0x20 and 0x30 so copies can be told apart.
  Bytes frame[4];
};

XingFile MakeXingFile() {
  XingFile x;
  // The Xing frame declares 3 frames of 417 bytes, matching the three audio frames after it.
  x.frame[0] = XingFrame(3, 3 * 417);
  for (int i = 1; i < 4; ++i) x.frame[i] = Frame(CbrHeader(), uint8_t(0x10 * i));
  for (auto& f : x.frame) Append(x.file, f);
  return x;
}

TEST(WaveMp3, WriteMP3FramesSkipsTheXingFrameAndCountsAudioFrames) {
  XingFile x = MakeXingFile();
  Bytes zeros(417, 0);
  struct Call {
    int32_t index;
    bool loop;
    int32_t count;
    std::vector<const Bytes*> expected;
    int32_t next;
  };
  // Index counts file frames. Index 0, the Xing frame, is skipped to frame 1, and looping wraps to
  // frame 1, never 0. Past the end without loop, each frame comes out as 417 zero bytes and the
  // index stays at 4. Count 0 writes nothing and returns the index unchanged.
  const Call calls[] = {
      {0, false, 2, {&x.frame[1], &x.frame[2]}, 3},
      {3, false, 2, {&x.frame[3], &zeros}, 4},
      {3, true, 2, {&x.frame[3], &x.frame[1]}, 2},
      {4, false, 1, {&zeros}, 4},
      {2,
       true,
       7,
       {&x.frame[2], &x.frame[3], &x.frame[1], &x.frame[2], &x.frame[3], &x.frame[1], &x.frame[2]},
       3},
      {1, false, 0, {}, 1},
  };
  for (const Call& c : calls) {
    auto r = Mp3FromBytes(x.file);
    // FrameCount includes the Xing frame, so it is 4.
    ASSERT_EQ(r->MPEG().FrameCount(), 4);
    ASSERT_EQ(r->MP3FrameSize, 417);
    Bytes expected;
    for (const Bytes* b : c.expected) Append(expected, *b);
    // -1 would show that the lambda never ran.
    int32_t next = -1;
    Bytes got =
        WriteWith([&](TBitsEngine& be) { next = r->WriteMP3Frames(be, c.index, c.loop, c.count); });
    EXPECT_EQ(next, c.next) << "index " << c.index << " count " << c.count;
    EXPECT_TRUE(got == expected) << "index " << c.index << " count " << c.count;
  }
}

TEST(WaveMp3, LoopingWithoutAudioFramesEnds) {
  // Only a Xing frame and an Info frame: nothing to loop round to.
  Bytes file = XingFrame(0, 0);
  Append(file, XingFrame(0, 0, "Info"));
  auto r = Mp3FromBytes(file);
  // Both frames are counted, but neither is an audio frame.
  ASSERT_EQ(r->MPEG().FrameCount(), 2);
  ASSERT_EQ(r->MPEG().AudioFrameCount, 0);
  int32_t next = -1;
  Bytes got = WriteWith([&](TBitsEngine& be) { next = r->WriteMP3Frames(be, 0, true, 3); });
  // With nothing to wrap to, each of the 3 requested frames is 417 zero bytes, and the returned
  // index is 2, the frame count.
  EXPECT_EQ(next, 2);
  EXPECT_EQ(got, Bytes(3 * 417, 0));
}

TEST(WaveMp3, TruncatedFrameIsFilledWithZeros) {
  Bytes file = Frames(CbrHeader(), 3);
  // Cutting 17 bytes leaves the third frame with 400 of its 417 bytes.
  file.resize(file.size() - 17);
  auto r = Mp3FromBytes(file);
  Bytes got = WriteWith([&](TBitsEngine& be) { r->WriteMP3Frames(be, 2, false, 1); });
  // The third frame starts at 2 * 417 = 834; what remains of it is padded with zeros to a full
  // frame.
  Bytes expected(file.begin() + 834, file.end());
  expected.resize(417, 0);
  EXPECT_TRUE(got == expected);
}

TEST(WaveMp3, MpegInsideAWaveFile) {
  Bytes frames = Frames(Header(2, 1, 8, 0, false, 3), 6);  // MPEG 2 mono, 208 bytes
  Bytes fmt = PcmFormat(1, 22050, 0, WAVE_FORMAT_MPEGLAYER3);
  // The format chunk is zero-padded to 30 bytes.
  fmt.resize(30, 0);
  Bytes chunks = Chunk("fmt ", fmt);
  Append(chunks, Chunk("fact", Bytes(4, 0)));
  Append(chunks, Chunk("data", frames));
  Bytes file = RiffWave(chunks);
  TempDir dir;
  TWaveReader r(dir.Write("mpeg.wav", file));
  EXPECT_EQ(r.FormatTag, WAVE_FORMAT_MPEGLAYER3);
  // RIFF header 12, fmt chunk 8 + 30, fact chunk 8 + 4, then the data chunk's 8-byte header.
  EXPECT_EQ(r.DataOffset, 12u + 38 + 12 + 8);
  EXPECT_EQ(r.DataSize, 6u * 208);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(r.SampleRate, 22050u);
  EXPECT_EQ(r.BitsPerSample, 16);
  EXPECT_EQ(r.SamplesPerMP3Frame, 576);
  EXPECT_EQ(r.MP3FrameSize, 208);
  EXPECT_EQ(r.MP3FrameCount, 6);
  EXPECT_TRUE(r.MPEG().WaveHeader);
  // The data stream is open, so the frames can be copied.
  ASSERT_NE(r.Stream(), nullptr);
  EXPECT_EQ(r.Stream()->Position(), int64_t(r.DataOffset));
  Bytes got = WriteWith([&](TBitsEngine& be) { r.WriteMP3Frames(be, 0, false, 2); });
  // Two 208-byte frames are the first 416 bytes of the data.
  EXPECT_TRUE(got == Bytes(frames.begin(), frames.begin() + 416));
}

}  // namespace
