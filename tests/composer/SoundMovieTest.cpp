// Sounds in a movie: event sounds as characters, the stream sound in the
// body, resources moved between frames, the music helper, and written movies
// checked by independent readers (swfparser; ffmpeg decodes the stream sound
// and must hear the source tone).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "ExternalReaders.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "readers/SoundFixtures.h"

using namespace sound_fixtures;

namespace {

// A raw tag with a fixed body (a StartSound for the event sound, a label).
class RawTag : public TSWFObject {
 public:
  RawTag(uint16_t code, Bytes body) : body_(std::move(body)) { TagCode = code; }
  void Assign(const TBasedSWFObject& s) override { TSWFObject::Assign(s); }
  void WriteBody(TBitsEngine& be) override { be.WriteBytes(body_.data(), body_.size()); }

 private:
  Bytes body_;
};

std::unique_ptr<TFlashMovie> Movie(float rate = 20) {
  auto m = std::make_unique<TFlashMovie>(0, 0, 320, 240, rate, true);
  m->SetVersion(6);
  return m;
}

std::vector<int16_t> ReadS16(const std::string& name) {
  Bytes raw = ReadFileBytes(name);
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

// What ffmpeg's SWF reader plays of a movie's stream sound, as interleaved
// 16-bit samples.
std::vector<int16_t> FfmpegDecode(const TempDir& dir, const std::string& file) {
  std::string raw = dir.File("decoded.raw");
  EXPECT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -i " + file + " -f s16le " + raw));
  return ReadS16(raw);
}

// Codes and counts of the tags of a movie body.
std::vector<uint16_t> TagCodes(const Bytes& body) {
  std::vector<uint16_t> codes;
  TMemoryStream ms(body);
  TBitsEngine be(ms);
  while (ms.Position() < ms.Size()) {
    TSWFTagHeader h = ReadTagHeader(be);
    codes.push_back(h.Code);
    ms.SetPosition(ms.Position() + h.Length);
  }
  return codes;
}

int CountOf(const std::vector<uint16_t>& codes, uint16_t code) {
  return int(std::count(codes.begin(), codes.end(), code));
}

TEST(SoundMovie, EventSoundIsACharacter) {
  TempDir dir;
  auto m = Movie();
  std::string wav = dir.Write("click.wav", PcmWave(1, 11025, 8, Hex("80 90 A0 B0 C0 B0 A0 90")));
  TFlashSound* s = m->NewSound(wav);
  EXPECT_EQ(s->GetCharacterId(), 1);
  EXPECT_EQ(s->Owner, m.get());
  EXPECT_EQ(m->NextCharacterId, 2);
  s->SetADPCMBits(0);
  m->AddObject(std::make_unique<RawTag>(tag::StartSound, Hex("01 00 00")));
  m->AddFrames(1);
  m->BuildBody();
  // DefineSound (ID 1, raw 8-bit mono at 11 kHz, 8 samples), StartSound,
  // ShowFrame, End.
  EXPECT_EQ(ToHex(m->BodyStream().Bytes()),
            "8F 03 01 00 04 08 00 00 00 80 90 A0 B0 C0 B0 A0 90 C3 03 01 00 00 40 00 00 00");
  std::string swf = dir.File("event.swf");
  m->SaveToFile(swf);
  EXPECT_EQ(ExternalReaderComplaints(swf), "");
}

TEST(SoundMovie, NewSoundRefusesAMissingFile) {
  auto m = Movie();
  try {
    m->NewSound("/nonexistent/boom.wav");
    FAIL() << "missing file accepted";
  } catch (const EFlashError& e) {
    EXPECT_STREQ(e.what(), "The sound file \"/nonexistent/boom.wav\" does not exist");
  }
  EXPECT_EQ(m->NextCharacterId, 1);
  EXPECT_TRUE(m->Objects().empty());
}

TEST(SoundMovie, MoveResourcesToFrameMovesSounds) {
  TempDir dir;
  std::string wav = dir.Write("s.wav", PcmWave(1, 11025, 8, Hex("80 81")));
  auto m = Movie();
  TFlashSound* s1 = m->NewSound(wav);
  m->AddFrames(2);
  TFlashSound* s2 = m->NewSound(wav);
  TBasedSWFObject* label = m->AddObject(std::make_unique<RawTag>(tag::FrameLabel, Hex("61 00")));
  TFlashSound* s3 = m->NewSound(wav);
  m->AddFrames(1);
  m->MoveResourcesToFrame(0, 2, 2);
  std::vector<TBasedSWFObject*> order;
  for (auto& o : m->Objects()) order.push_back(o.get());
  ASSERT_EQ(order.size(), 7u);
  EXPECT_EQ(order[0], s2);
  EXPECT_EQ(order[1], s3);
  EXPECT_EQ(order[2], s1);
  EXPECT_EQ(order[5], label);
}

TEST(SoundMovie, StreamSoundInTheBody) {
  TempDir dir;
  std::string wav = dir.Write("t.wav", PcmWave(1, 5512, 8, Bytes(100, 0x80)));
  struct Case {
    const char* name;
    uint16_t startFrame;
    int blocks;
  };
  const Case cases[] = {{"from the start", 0, 3}, {"start frame beyond the frames", 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Movie(50);
    m->BackgroundColor().SetRGB(MakeRGBRec(0, 0, 0));
    TFlashSound& s = m->StreamSound();
    EXPECT_TRUE(m->StreamSoundOn());
    EXPECT_TRUE(s.Loop);
    s.LoadFromFile(wav);
    s.SetADPCMBits(0);
    s.StartFrame = c.startFrame;
    m->AddFrames(3);
    m->BuildBody();
    auto codes = TagCodes(m->BodyStream().Bytes());
    // The head follows the background, before the first frame.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0], tag::SetBackgroundColor);
    EXPECT_EQ(codes[1], tag::SoundStreamHead2);
    EXPECT_EQ(CountOf(codes, tag::SoundStreamBlock), c.blocks);
    EXPECT_EQ(CountOf(codes, tag::ShowFrame), 3);
    if (c.blocks) {
      EXPECT_EQ(codes[2], tag::SoundStreamBlock);
    }
  }
}

TEST(SoundMovie, AdpcmStreamSoundPlaysTheSourceTone) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  TempDir dir;
  for (int channels : {1, 2}) {
    SCOPED_TRACE(std::to_string(channels) + " channels");
    const int frames = 22050;  // one second at 22050 Hz
    auto tone = Tone(frames, channels);
    auto m = Movie();
    TFlashSound& s = m->StreamSound();
    s.LoadFromFile(dir.Write("tone.wav", PcmWave(channels, 22050, 16, Pcm16(tone))));
    s.Loop = false;
    m->AddFrames(20);
    m->BuildBody();
    std::string swf = dir.File("adpcm.swf");
    m->SaveToFile(swf);
    EXPECT_EQ(ExternalReaderComplaints(swf, true), "");
    // 20 blocks of 1102 sample frames. A mono block ends with 4 padding bits,
    // which ffmpeg plays as one more sample; those are left out.
    std::vector<int16_t> played = FfmpegDecode(dir, swf);
    const std::size_t block = 1102 * channels;
    const std::size_t stride = played.size() / 20;
    ASSERT_EQ(stride * 20, played.size());
    ASSERT_EQ(stride, channels == 1 ? block + 1 : block);
    std::vector<int16_t> blocks;
    for (std::size_t i = 0; i < 20; ++i)
      blocks.insert(blocks.end(), played.begin() + i * stride, played.begin() + i * stride + block);
    // 4-bit ADPCM keeps the tone above 35 dB (about 45 dB measured).
    EXPECT_GT(Snr(tone, blocks), 35);
  }
}

// A tone gliding from 200 to 2000 Hz (a glide has one best alignment with
// its copy, which a steady tone has not), interleaved for stereo with the
// right channel a third higher.
std::vector<int16_t> Glide(int frames, int channels, uint32_t rate) {
  std::vector<int16_t> s;
  double phase[2] = {0, 0};
  for (int n = 0; n < frames; ++n) {
    double f = 200 + 1800.0 * n / frames;
    for (int c = 0; c < channels; ++c) {
      phase[c] += 2 * M_PI * f * (c ? 1.25 : 1.0) / rate;
      s.push_back(int16_t(std::lround(12000 * std::sin(phase[c]))));
    }
  }
  return s;
}

// A glide coded by lame at 128 kbit/s.
std::string LameTone(const TempDir& dir, int frames, int channels, uint32_t rate) {
  std::string wav =
      dir.Write("src.wav", PcmWave(channels, rate, 16, Pcm16(Glide(frames, channels, rate))));
  std::string mp3 = dir.File("src.mp3");
  EXPECT_TRUE(RunTool("lame --quiet -b 128 " + wav + " " + mp3));
  return mp3;
}

// Largest normalised cross-correlation of b against a over shifts of b
// within maxShift samples (per channel), with its shift.
std::pair<double, int> BestMatch(const std::vector<int16_t>& a, const std::vector<int16_t>& b,
                                 int channels, int maxShift) {
  std::pair<double, int> best{-1, 0};
  for (int shift = 0; shift <= maxShift; ++shift) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i + shift * channels < b.size() && i < a.size(); ++i) {
      double x = a[i], y = b[i + shift * channels];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    double r = aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
    if (r > best.first) best = {r, shift};
  }
  return best;
}

TEST(SoundMovie, Mp3StreamSoundPlaysTheWholeFile) {
  if (!HaveTool("ffmpeg") || !HaveTool("lame")) GTEST_SKIP() << "ffmpeg or lame not installed";
  TempDir dir;
  const int frames = 44100;
  std::string mp3 = LameTone(dir, frames, 2, 44100);
  auto m = Movie();
  TFlashSound& s = m->StreamSound();
  s.LoadFromFile(mp3);
  s.Loop = false;
  const int audioFrames = s.Reader().MPEG().AudioFrameCount;
  // Enough movie frames for every MP3 frame, and a few more.
  const int movieFrames = audioFrames * 1152 / 2205 + 3;
  m->AddFrames(uint16_t(movieFrames));
  m->BuildBody();
  EXPECT_EQ(m->Version(), 6);
  std::string swf = dir.File("mp3.swf");
  m->SaveToFile(swf);
  EXPECT_EQ(ExternalReaderComplaints(swf, true), "");

  // The movie carries every MP3 frame of the file: ffmpeg decodes the movie
  // to as many samples as the file without its gapless trimming.
  std::vector<int16_t> played = FfmpegDecode(dir, swf);
  std::string raw = dir.File("file.raw");
  ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -flags2 skip_manual -i " + mp3 +
                      " -f s16le " + raw));
  EXPECT_EQ(played.size(), ReadS16(raw).size());
  EXPECT_EQ(played.size(), std::size_t(audioFrames) * 1152 * 2);
  // What it plays is the source glide behind the coder's delay, and after
  // that delay the same number of samples as the source within one MP3
  // frame (the padding of the last frame).
  auto [r, delay] = BestMatch(Glide(frames, 2, 44100), played, 2, 2500);
  EXPECT_GT(r, 0.99);
  const long extra = long(played.size() / 2) - delay - frames;
  EXPECT_GE(extra, 0) << "delay " << delay;
  EXPECT_LT(extra, 1152) << "delay " << delay;
}

TEST(SoundMovie, MusicLoopsUntilTheLastFrame) {
  const bool tools = HaveTool("ffmpeg") && HaveTool("lame");
  TempDir dir;
  struct Case {
    const char* name;
    std::function<std::string()> file;
    uint8_t compression;
    int perFrame;  // sample frames per movie frame at 20 fps
  };
  const Case cases[] = {
      {"WAV", [&] { return dir.Write("m.wav", PcmWave(2, 22050, 16, Pcm16(Tone(5000, 2)))); },
       SWF_SOUND_ADPCM, 1102},
      {"MP3", [&] { return LameTone(dir, 11025, 2, 44100); }, SWF_SOUND_MP3, 2205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.compression == SWF_SOUND_MP3 && !tools) continue;
    auto m = Movie();
    TFlashSound& s = SetMovieMusic(*m, c.file());
    EXPECT_EQ(&s, &m->StreamSound());
    EXPECT_TRUE(s.Loop);
    // Three seconds of movie, far longer than the sound.
    m->AddFrames(60);
    m->BuildBody();
    auto codes = TagCodes(m->BodyStream().Bytes());
    EXPECT_EQ(CountOf(codes, tag::SoundStreamBlock), 60);
    std::string swf = dir.File("music.swf");
    m->SaveToFile(swf);
    EXPECT_EQ(ExternalReaderComplaints(swf), "");
    if (!HaveTool("ffmpeg")) continue;
    std::vector<int16_t> played = FfmpegDecode(dir, swf);
    EXPECT_NEAR(double(played.size() / 2), 60.0 * c.perFrame, 1152);
  }
}

TEST(SoundMovie, MusicFromMp3DataInMemoryIsTheSameAsFromItsFile) {
  if (!HaveTool("lame")) GTEST_SKIP() << "lame not installed";
  TempDir dir;
  const std::string mp3 = LameTone(dir, 11025, 2, 44100);
  auto body = [](const std::function<void(TFlashMovie&)>& addMusic) {
    auto m = Movie();
    addMusic(*m);
    EXPECT_TRUE(m->StreamSound().Loop);
    m->AddFrames(30);
    m->BuildBody();
    return m->BodyStream().Bytes();
  };
  const Bytes fromFile = body([&](TFlashMovie& m) { SetMovieMusic(m, mp3); });
  const Bytes fromMemory = body([&](TFlashMovie& m) {
    TFlashSound& s =
        SetMovieMusicMP3(m, "song", std::make_unique<TMemoryStream>(ReadFileBytes(mp3)));
    EXPECT_EQ(s.FileName, "song");
  });
  EXPECT_EQ(CountOf(TagCodes(fromFile), tag::SoundStreamBlock), 30);
  EXPECT_TRUE(fromFile == fromMemory);
}

TEST(SoundMovie, MusicFromMemoryRefusesDataWithoutMp3Frames) {
  struct {
    const char* name;
    std::unique_ptr<TMemoryStream> data;
    const char* message;
  } cases[] = {
      {"no data", nullptr, "holds no sound data"},
      {"empty", std::make_unique<TMemoryStream>(), "holds no MPEG audio frames"},
      {"text", std::make_unique<TMemoryStream>(Bytes(3000, 'x')), "holds no MPEG audio frames"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Movie();
    try {
      SetMovieMusicMP3(*m, "tune", std::move(c.data));
      ADD_FAILURE() << "accepted";
    } catch (const EFlashError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("The sound file \"tune\" ") + c.message);
    }
    EXPECT_FALSE(m->StreamSoundOn());
  }
}

TEST(SoundMovie, MusicHelperRefusesWhatSwfCannotPlay) {
  TempDir dir;
  Bytes pcm24(300, 0);
  struct Case {
    const char* name;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"48000 Hz", dir.Write("a.wav", PcmWave(2, 48000, 16, Pcm16(Tone(100, 2)))),
       "has a sample rate of 48000 Hz; Flash movies play sound at 5512, 11025, 22050 or 44100 Hz "
       "only"},
      {"24-bit", dir.Write("b.wav", PcmWave(1, 44100, 24, pcm24)),
       "has 24-bit samples; Flash movies take 8- or 16-bit samples only"},
      {"6 channels", dir.Write("c.wav", PcmWave(6, 44100, 16, Bytes(1200, 0))),
       "has 6 channels; Flash movies play mono or stereo"},
      {"not a WAV", dir.Write("d.wav", Bytes(64, 'x')), "holds no sound data"},
      {"no MP3 frames", dir.Write("e.mp3", Bytes(3000, 0x11)), "holds no MPEG audio frames"},
      {"other extension", dir.Write("f.ogg", Bytes(10, 0)), "is not a WAV or MP3 file"},
      {"missing", dir.File("g.wav"), "does not exist"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = Movie();
    try {
      SetMovieMusic(*m, c.file);
      ADD_FAILURE() << "accepted";
    } catch (const EFlashError& e) {
      EXPECT_EQ(std::string(e.what()), "The sound file \"" + c.file + "\" " + c.message);
    }
    EXPECT_FALSE(m->StreamSoundOn());
  }
}

}  // namespace
