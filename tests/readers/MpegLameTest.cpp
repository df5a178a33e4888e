// MP3 files from a real encoder, when lame is installed: the analysis and the
// sound reader's parameters and frame copies.
#include <cstdlib>

#include "SoundFixtures.h"
#include "readers/SoundReader.h"

using namespace sound_fixtures;

namespace {

std::string Encode(const TempDir& dir, const std::string& name, int channels, uint32_t rate,
                   int frames, const std::string& options) {
  std::string wav =
      dir.Write(name + ".wav", PcmWave(channels, rate, 16, Pcm16(Tone(frames, channels))));
  std::string mp3 = dir.File(name + ".mp3");
  std::string cmd = "lame --quiet " + options + " " + wav + " " + mp3;
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return mp3;
}

TEST(MpegLame, ConstantBitRateStereo) {
  if (!HaveTool("lame")) GTEST_SKIP() << "lame not installed";
  TempDir dir;
  std::string mp3 =
      Encode(dir, "cbr", 2, 44100, 44100, "-b 128 --add-id3v2 --id3v2-latin1 --tt Tone");
  TWaveReader r(mp3);
  TMPEGaudio& m = r.MPEG();
  EXPECT_EQ(r.FormatTag, WAVE_FORMAT_MP3_FILE);
  EXPECT_EQ(r.SampleRate, 44100u);
  EXPECT_EQ(r.Channels, 2);
  EXPECT_EQ(r.BitsPerSample, 16);
  EXPECT_EQ(r.SamplesPerMP3Frame, 1152);
  // With an Info header the bit rate is the header's average (the Info frame
  // itself is among its bytes, so it comes out a little above 128).
  ASSERT_GT(m.VBR.Frames, 0);
  double perFrame = double(m.VBR.Bytes) / m.VBR.Frames - (m.FirstFrame.PaddingBit ? 1 : 0);
  EXPECT_EQ(r.MP3BitRate, std::nearbyint(perFrame * 44100 / 144 / 1000));
  EXPECT_NEAR(r.MP3BitRate, 128, 5);
  EXPECT_TRUE(r.MP3FrameSize == 417 || r.MP3FrameSize == 418);
  EXPECT_TRUE(m.ID3v2->Exists);
  EXPECT_EQ(m.ID3v2->Title, "Tone");
  EXPECT_EQ(r.DataOffset, m.ID3v2->Size);
  EXPECT_EQ(m.VBR.ID, "Info");
  // The Info frame is the only one that is not audio.
  EXPECT_EQ(m.AudioFrameCount, m.FrameCount() - 1);
  EXPECT_FALSE(m.Frame(0).IsAudio);
  EXPECT_EQ(m.VBR.Frames, m.AudioFrameCount);
  EXPECT_NEAR(r.Duration, 1.0, 0.1);
  EXPECT_EQ(r.SampleCount, uint32_t(std::nearbyint(44100 * r.Duration)));

  // Copying all audio frames gives the file's frames after the Info frame.
  Bytes file = ReadFileBytes(mp3);
  const TMP3FrameInfo& last = m.Frame(m.FrameCount() - 1);
  Bytes expected(file.begin() + m.Frame(1).Position, file.begin() + last.Position + last.Size);
  int32_t next = 0;
  Bytes copied =
      WriteWith([&](TBitsEngine& be) { next = r.WriteMP3Frames(be, 0, false, m.AudioFrameCount); });
  EXPECT_EQ(next, m.FrameCount());
  EXPECT_TRUE(copied == expected);
}

TEST(MpegLame, VariableBitRateMpeg2Mono) {
  if (!HaveTool("lame")) GTEST_SKIP() << "lame not installed";
  TempDir dir;
  std::string mp3 = Encode(dir, "vbr", 1, 22050, 22050, "-V 4 -m m");
  TWaveReader r(mp3);
  TMPEGaudio& m = r.MPEG();
  EXPECT_EQ(m.FirstFrame.VersionID, MPEG_VERSION_2);
  EXPECT_EQ(r.SampleRate, 22050u);
  EXPECT_EQ(r.Channels, 1);
  EXPECT_EQ(r.SamplesPerMP3Frame, 576);
  EXPECT_EQ(m.VBR.ID, "Xing");
  EXPECT_EQ(m.AudioFrameCount, m.FrameCount() - 1);
  EXPECT_EQ(m.VBR.Frames, m.AudioFrameCount);
  EXPECT_DOUBLE_EQ(r.Duration, 576.0 * m.VBR.Frames / 22050);
  EXPECT_GT(r.MP3BitRate, 8);
  EXPECT_LT(r.MP3BitRate, 160);
}

}  // namespace
