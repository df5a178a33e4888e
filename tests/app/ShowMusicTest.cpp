// The music of a slide show from any audio file: files a Flash movie plays
// as they are go in unchanged, every other sound is decoded and recoded as
// MP3 (ffmpeg must hear the source in the movie, for the show's length);
// files that cannot be read fail with one line naming them; the decoder and
// the looped, cut and faded track of a video.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "AppTestUtil.h"
#include "ExternalReaders.h"
#include "app/build/Build.h"
#include "app/build/Music.h"
#include "app/media/AudioDecode.h"
#include "composer/FlashObjects.h"
#include "readers/SoundFixtures.h"

namespace {

namespace sf = sound_fixtures;

// A tone gliding from 300 to 1500 Hz over `seconds` (one best alignment with
// a copy of itself, which a steady tone has not), the right channel a third
// higher; as 16-bit samples at `rate`, interleaved.
std::vector<int16_t> Glide(double seconds, int rate, int channels = 2) {
  std::vector<int16_t> s;
  const auto frames = static_cast<int>(std::lround(seconds * rate));
  for (int n = 0; n < frames; ++n) {
    const double t = double(n) / rate;
    const double phase = 2 * M_PI * (300 * t + 1200 * t * t / (2 * seconds));
    for (int c = 0; c < channels; ++c)
      s.push_back(int16_t(std::lround(12000 * std::sin(phase * (c ? 1.25 : 1.0)))));
  }
  return s;
}

// Largest normalised cross-correlation of b against a, over shifts of b of
// up to maxShift sample frames, comparing the first `frames` of a.
double BestMatch(const std::vector<int16_t>& a, const std::vector<int16_t>& b, int channels,
                 int maxShift, std::size_t frames) {
  double best = -1;
  const std::size_t n = std::min(a.size(), frames * channels);
  for (int shift = 0; shift <= maxShift; ++shift) {
    const std::size_t off = std::size_t(shift) * channels;
    if (off + n > b.size()) break;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double x = a[i], y = b[i + off];
      ab += x * y;
      aa += x * x;
      bb += y * y;
    }
    if (aa > 0 && bb > 0) best = std::max(best, ab / std::sqrt(aa * bb));
  }
  return best;
}

// The tags of a movie file: code and body.
struct Tag {
  uint16_t Code;
  Bytes Body;
};

std::vector<Tag> TagsOf(const Bytes& file) {
  // Signature, version and length, the stage rectangle, rate and count.
  const std::size_t rectBits = 5 + 4 * std::size_t(file.at(8) >> 3);
  TMemoryStream ms(file);
  ms.SetPosition(int64_t(8 + (rectBits + 7) / 8 + 4));
  TBitsEngine be(ms);
  std::vector<Tag> tags;
  while (ms.Position() < ms.Size()) {
    TSWFTagHeader h = ReadTagHeader(be);
    const auto* p = file.data() + ms.Position();
    tags.push_back({h.Code, Bytes(p, p + h.Length)});
    ms.Seek(h.Length, TSeekOrigin::Current);
  }
  return tags;
}

std::vector<int16_t> ReadS16(const std::string& name) {
  const Bytes raw = ReadFileBytes(name);
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

// A slide show of three one-second rows (61 frames at 20 per second) with
// the music.
void BuildShow(const ScratchFolder& dir, const std::string& music, const std::string& result) {
  WriteBmp(dir / "p.bmp", 16, 12);
  ImageRow row = ImageRow::FromPath(dir / "p.bmp");
  row.Delay = 1;
  SlideShowSettings s;
  s.ResultFile = result;
  s.MusicFile = music;
  BuildSlideShow({row, row, row}, s);
}

constexpr int kShowFrames = 61;
constexpr int kPerMovieFrame = 2205;  // 44100 Hz at 20 frames per second
constexpr double kSongSeconds = 2.0;

struct DecodedCase {
  const char* name;
  // Makes the music file from the source glide written as a 48 kHz WAV.
  std::function<std::string(const ScratchFolder&, const std::string& wav48)> make;
};

TEST(ShowMusic, OtherSoundsAreRecodedAsMp3ThatPlaysTheSourceForTheShowsLength) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  auto convert = [](const char* file, const char* codec) {
    return [=](const ScratchFolder& dir, const std::string& wav48) {
      EXPECT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -i " + Quote(wav48) + " -c:a " +
                          codec + " " + Quote(dir / file)));
      return dir / file;
    };
  };
  const DecodedCase cases[] = {
      {"48 kHz WAV", [](const ScratchFolder&, const std::string& wav48) { return wav48; }},
      {"FLAC", convert("song.flac", "flac")},
      {"Ogg Vorbis", convert("song.ogg", "libvorbis")},
      {"Opus", convert("song.opus", "libopus")},
      {"MP3 at 48 kHz", convert("song48.mp3", "libmp3lame")},
  };
  const std::vector<int16_t> reference = Glide(kSongSeconds, 44100);
  for (const DecodedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder dir;
    const std::string wav48 = dir / "song48.wav";
    WriteFileBytes(wav48, sf::PcmWave(2, 48000, 16, sf::Pcm16(Glide(kSongSeconds, 48000))));
    const std::string music = c.make(dir, wav48);
    BuildShow(dir, music, dir / "show.swf");

    // The stream head: MP3, 44 kHz, 16-bit, stereo; 2205 samples a frame.
    const std::vector<Tag> tags = TagsOf(ReadFileBytes(dir / "show.swf"));
    ASSERT_GE(tags.size(), 2u);
    ASSERT_EQ(tags[1].Code, tag::SoundStreamHead2);
    ASSERT_GE(tags[1].Body.size(), 4u);
    EXPECT_EQ(tags[1].Body[1], 0x2F);  // compression 2, rate 3, 16-bit, stereo
    EXPECT_EQ(tags[1].Body[2] | (tags[1].Body[3] << 8), kPerMovieFrame);
    EXPECT_EQ(ExternalReaderComplaints(dir / "show.swf"), "");

    // ffmpeg plays the show's length, to within one movie frame...
    const std::string raw = dir / "played.raw";
    ASSERT_TRUE(RunTool("ffmpeg -nostdin -loglevel error -y -i " + Quote(dir / "show.swf") +
                        " -vn -f s16le -ac 2 " + Quote(raw)));
    const std::vector<int16_t> played = ReadS16(raw);
    EXPECT_NEAR(double(played.size() / 2), double(kShowFrames * kPerMovieFrame), kPerMovieFrame);
    // ...and hears the source glide, behind the coders' delay, in both
    // channels; the song (2 s) comes round again in the 3.05 s show.
    EXPECT_GT(BestMatch(reference, played, 2, 4000, 11025), 0.95);
    const std::size_t song = reference.size();
    ASSERT_GT(played.size(), song + 2 * (6000 + 11025));
    const std::vector<int16_t> again(played.begin() + long(song), played.end());
    EXPECT_GT(BestMatch(reference, again, 2, 6000, 11025), 0.95);
  }
}

TEST(ShowMusic, SoundsFlashPlaysGoInByteForByteAsBefore) {
  ScratchFolder dir;
  struct Case {
    const char* name;
    std::function<std::string()> file;
  };
  const Case cases[] = {
      {"44.1 kHz stereo WAV",
       [&] {
         WriteFileBytes(dir / "a.wav", sf::PcmWave(2, 44100, 16, sf::Pcm16(Glide(0.5, 44100))));
         return dir / "a.wav";
       }},
      {"22 kHz mono 8-bit WAV",
       [&] {
         WriteFileBytes(dir / "b.WAV", sf::PcmWave(1, 22050, 8, sf::Pcm8(Glide(0.5, 22050, 1))));
         return dir / "b.WAV";
       }},
      {"44.1 kHz MP3",
       [&] {
         // The MP3 this program makes is an ordinary MP3 file too.
         const auto mp3 = EncodeMusicMP3(dir / "a.wav", 10);
         WriteFileBytes(dir / "c.mp3", mp3->Bytes());
         return dir / "c.mp3";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.file();
    auto body = [&](const std::function<void(TFlashMovie&)>& addMusic) {
      TFlashMovie movie(0, 0, 6400, 4800, 20, true);
      movie.SetVersion(6);
      addMusic(movie);
      movie.AddFrames(30);
      movie.BuildBody();
      return movie.BodyStream().Bytes();
    };
    const Bytes before = body([&](TFlashMovie& m) { SetMovieMusic(m, file); });
    const Bytes now = body([&](TFlashMovie& m) { AddShowMusic(m, file); });
    EXPECT_GT(before.size(), 1000u);
    EXPECT_TRUE(before == now);
  }
}

TEST(ShowMusic, ThePollIsCalledAsTheMusicIsEncodedAndMayStopIt) {
  ScratchFolder dir;
  const std::string file = dir / "song.wav";
  WriteFileBytes(file, sf::PcmWave(2, 48000, 16, sf::Pcm16(Glide(2.0, 48000))));
  int calls = 0;
  TFlashMovie movie(0, 0, 6400, 4800, 20, true);
  AddShowMusic(movie, file, [&] { ++calls; });
  EXPECT_TRUE(movie.StreamSoundOn());
  // Two seconds in pieces of about a tenth of a second.
  EXPECT_GE(calls, 15);
  EXPECT_LE(calls, 25);

  struct Stop {};
  TFlashMovie stopped(0, 0, 6400, 4800, 20, true);
  calls = 0;
  EXPECT_THROW(AddShowMusic(stopped, file,
                            [&] {
                              if (++calls == 3) throw Stop();
                            }),
               Stop);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(stopped.StreamSoundOn());
}

// Runs fn with the process's standard error going to a file; returns what
// was written there.
std::string StandardErrorOf(const ScratchFolder& dir, const std::function<void()>& fn) {
  std::fflush(stderr);
  const int saved = dup(2);
  const int fd = open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  dup2(fd, 2);
  close(fd);
  fn();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  const Bytes b = ReadFileBytes(dir / "stderr.txt");
  return std::string(b.begin(), b.end());
}

TEST(ShowMusic, FilesThatCannotBeReadFailWithOneLineNamingThem) {
  ScratchFolder dir;
  Bytes noise;
  for (uint32_t i = 0, x = 12345; i < 20000; ++i)
    noise.push_back((x = x * 1103515245 + 12345) >> 24);
  WriteFileBytes(dir / "noise.ogg", noise);
  WriteFileText(dir / "notes.mp3", "These are the notes for the show, not a song.\n");
  WriteFileBytes(dir / "empty.wav", {});
  ASSERT_EQ(mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
  mkdir((dir / "folder.wav").c_str(), 0700);
  WriteBmp(dir / "picture.wav", 8, 8);
  struct Case {
    const char* name;
    std::string file;
    const char* reason;  // the start of the reason
  };
  const Case cases[] = {
      {"undecodable", dir / "noise.ogg", ""},
      {"text named .mp3", dir / "notes.mp3", ""},
      {"empty", dir / "empty.wav", "the file is empty"},
      {"FIFO", dir / "pipe.mp3", "it is not a regular file"},
      {"folder", dir / "folder.wav", "it is a folder, not a file"},
      {"missing", dir / "gone.flac", "no such file or directory"},
      {"picture", dir / "picture.wav", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFlashMovie movie(0, 0, 6400, 4800, 20, true);
    std::string message;
    const std::string printed = StandardErrorOf(dir, [&] {
      try {
        AddShowMusic(movie, c.file);
        ADD_FAILURE() << "accepted";
      } catch (const EFlashError& e) {
        message = e.what();
      }
    });
    const std::string prefix = "Cannot read sound \"" + c.file + "\": ";
    EXPECT_EQ(message.rfind(prefix + c.reason, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size()) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    EXPECT_EQ(printed, "");
    EXPECT_FALSE(movie.StreamSoundOn());
  }
}

// ---------------------------------------------------------------- decoder

// A 44.1 kHz stereo WAV of `frames` sample frames counting up, so that every
// decoded sample tells where it came from: left n, right -n (in 1/32768).
std::string CountingWave(const ScratchFolder& dir, int frames, int rate = 44100) {
  std::vector<int16_t> s;
  for (int n = 0; n < frames; ++n) {
    s.push_back(int16_t(n % 30000));
    s.push_back(int16_t(-(n % 30000)));
  }
  const std::string file = dir / ("count" + std::to_string(frames) + ".wav");
  WriteFileBytes(file, sf::PcmWave(2, uint32_t(rate), 16, sf::Pcm16(s)));
  return file;
}

float Counted(int64_t n) {
  return float(n % 30000) / 32768.0f;
}

std::vector<float> ReadAll(AudioDecoder& d, std::size_t chunk) {
  std::vector<float> all, buf(chunk * std::size_t(d.Channels()));
  while (std::size_t n = d.Read(buf.data(), chunk))
    all.insert(all.end(), buf.begin(), buf.begin() + long(n) * d.Channels());
  return all;
}

TEST(AudioDecoder, SameRateGivesTheSamplesAndRewindGivesThemAgain) {
  ScratchFolder dir;
  const int frames = 10000;
  AudioDecoder d(CountingWave(dir, frames), 44100, 2);
  EXPECT_NEAR(d.DurationSeconds(), frames / 44100.0, 0.001);
  const std::vector<float> first = ReadAll(d, 777);
  ASSERT_EQ(first.size(), std::size_t(frames) * 2);
  for (int n = 0; n < frames; n += 997) {
    EXPECT_EQ(first[2 * n], Counted(n));
    EXPECT_EQ(first[2 * n + 1], -Counted(n));
  }
  float one[2];
  EXPECT_EQ(d.Read(one, 1), 0u);
  d.Rewind();
  EXPECT_TRUE(ReadAll(d, 4096) == first);
}

TEST(AudioDecoder, ResamplesAndRemixes) {
  ScratchFolder dir;
  const std::string file = dir / "tone48.wav";
  WriteFileBytes(file, sf::PcmWave(2, 48000, 16, sf::Pcm16(Glide(1.0, 48000))));
  // 48000 sample frames become 44100 (within the resampler's filter tail),
  // and a mono reading is the mean of left and right.
  AudioDecoder stereo(file, 44100, 2), mono(file, 44100, 1);
  const std::vector<float> s = ReadAll(stereo, 1000), m = ReadAll(mono, 1000);
  EXPECT_NEAR(double(s.size() / 2), 44100, 64);
  ASSERT_EQ(m.size(), s.size() / 2);
  double worst = 0;
  for (std::size_t i = 0; i < m.size(); ++i)
    worst = std::max(worst, std::abs(double(m[i]) - (s[2 * i] + s[2 * i + 1]) / 2));
  EXPECT_LT(worst, 0.01);
}

TEST(AudioDecoder, RefusesImpossibleOutputsAndSoundsWithoutSamples) {
  ScratchFolder dir;
  const std::string file = CountingWave(dir, 100);
  for (auto [rate, channels] : {std::pair{0, 2}, {44100, 0}, {44100, 9}, {10000000, 2}})
    EXPECT_THROW(AudioDecoder(file, rate, channels), EFlashError);
  WriteFileBytes(dir / "silent.wav", sf::PcmWave(2, 44100, 16, {}));
  try {
    AudioDecoder d(dir / "silent.wav", 44100, 2);
    ADD_FAILURE() << "accepted";
  } catch (const EFlashError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot read sound \"" + (dir / "silent.wav"), 0), 0u);
  }
}

// ---------------------------------------------------------------- track

TEST(MusicTrack, CutAndLoopedToTheSampleFrame) {
  ScratchFolder dir;
  const int song = 5000;
  const std::string file = CountingWave(dir, song);
  for (int64_t total : {int64_t{0}, int64_t{1}, int64_t{3210}, int64_t{song}, int64_t{12345}}) {
    SCOPED_TRACE(total);
    MusicTrack track(file, 44100, 2, total, 0);
    std::vector<float> all, buf(2 * 1000);
    // Uneven reads, as a video writer asks for what its next packet needs.
    for (std::size_t ask = 1;; ask = ask * 3 % 997 + 1) {
      const std::size_t n = track.Read(buf.data(), ask);
      if (n == 0) break;
      ASSERT_LE(n, ask);
      all.insert(all.end(), buf.begin(), buf.begin() + long(n) * 2);
    }
    ASSERT_EQ(all.size(), std::size_t(total) * 2);
    for (int64_t i = 0; i < total; ++i) {
      ASSERT_EQ(all[2 * i], Counted(i % song)) << i;
      ASSERT_EQ(all[2 * i + 1], -Counted(i % song)) << i;
    }
    EXPECT_EQ(track.Read(buf.data(), 10), 0u);
  }
}

TEST(MusicTrack, FadesOutToSilenceOverAtMostHalfTheLength) {
  ScratchFolder dir;
  // A steady full-scale square wave: any gain shows directly.
  std::vector<int16_t> s;
  for (int n = 0; n < 4410; ++n) s.insert(s.end(), 2, int16_t(n % 2 ? 16384 : -16384));
  WriteFileBytes(dir / "square.wav", sf::PcmWave(2, 44100, 16, sf::Pcm16(s)));
  struct Case {
    double seconds;
    int64_t total, fade;
  };
  const Case cases[] = {{0.5, 44100, 22050}, {2.0, 44100, 22050}, {0.01, 1000, 441}, {0, 1000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    MusicTrack track(dir / "square.wav", 44100, 2, c.total, c.seconds);
    EXPECT_EQ(track.FadeFrames(), c.fade);
    std::vector<float> all(std::size_t(c.total) * 2);
    std::size_t got = 0;
    while (std::size_t n = track.Read(all.data() + got * 2, 700)) got += n;
    ASSERT_EQ(got, std::size_t(c.total));
    const int64_t start = c.total - c.fade;
    float previous = 1;
    for (int64_t i = 0; i < c.total; ++i) {
      const float level = std::abs(all[2 * i]);
      ASSERT_EQ(level, std::abs(all[2 * i + 1])) << i;
      if (i < start) {
        ASSERT_EQ(level, 0.5f) << i;  // untouched before the fade
      } else {
        ASSERT_LE(level, previous) << i;  // only ever quieter
        ASSERT_LT(level, 0.5f) << i;
      }
      previous = level;
    }
    if (c.fade > 0) {
      EXPECT_EQ(all[2 * (c.total - 1)], 0.0f);
      // Half way through the fade the gain is a quarter (t squared).
      EXPECT_NEAR(std::abs(all[2 * (start + c.fade / 2)]), 0.125, 0.01);
    }
  }
}

}  // namespace
