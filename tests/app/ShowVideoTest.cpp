// The show as a video: the files are read back with ffprobe and ffmpeg
// (installed by scripts/install-deps), their streams checked and frames
// decoded at chosen times compared with the slides they should show.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <thread>

#include "AppTestUtil.h"
#include "app/build/SlideImages.h"
#include "app/build/Video.h"
#include "app/media/VideoEncoder.h"

namespace {

// What a command prints on its standard output (binary-safe).
std::string Output(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
  if (!p) return out;
  char buf[65536];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

// "key=value" lines of ffprobe, for the entries asked for.
std::map<std::string, std::string> Probe(const std::string& file, const std::string& streams,
                                         const std::string& entries) {
  const std::string text =
      Output("ffprobe -v error " + (streams.empty() ? "" : "-select_streams " + streams + " ") +
             "-show_entries " + entries + " -of default=nw=1 " + Quote(file));
  std::map<std::string, std::string> values;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    at = end + 1;
  }
  return values;
}

// The codec names of a file's audio streams, one a line ("" for none).
std::string AudioCodecs(const std::string& file) {
  return Output("ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 " +
                Quote(file));
}

// The picture shown at a time, decoded to 8-bit RGB.
std::string FrameAt(const std::string& file, double seconds) {
  char at[32];
  std::snprintf(at, sizeof at, "%.4f", seconds);
  return Output(std::string("ffmpeg -v error -ss ") + at + " -i " + Quote(file) +
                " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
}

// The times (seconds) and key flags of a video's pictures, in order.
std::vector<std::pair<double, bool>> PictureTimes(const std::string& file) {
  const std::string text = Output(
      "ffprobe -v error -select_streams v:0 -show_entries "
      "frame=pts_time,key_frame -of csv=p=0 " +
      Quote(file));
  std::vector<std::pair<double, bool>> times;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const std::size_t comma = line.find(',');
    if (comma != std::string::npos)
      times.emplace_back(std::atof(line.substr(comma + 1).c_str()), line[0] == '1');
    at = end + 1;
  }
  return times;
}

// The picture a player shows in frame n (0-based) of fps, whether the video
// has a picture for every frame or holds stills: the last picture that
// started by the middle of that frame.
std::string Frame(const std::string& file, int n, int fps) {
  double at = 0;
  for (const auto& [time, key] : PictureTimes(file))
    if (time <= (n + 0.5) / fps) at = time;
  return FrameAt(file, std::max(0.0, at - 0.001));
}

// The mean absolute difference (0..255) between a picture and the one
// expected(x, y) gives (0xRRGGBB).
template <typename F>
double MeanDifference(const std::string& rgb, int w, int h, F expected) {
  if (rgb.size() != static_cast<std::size_t>(w) * h * 3) return 255;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t e = expected(x, y);
      const auto* p = reinterpret_cast<const uint8_t*>(rgb.data()) + (y * w + x) * 3;
      sum += std::abs(p[0] - static_cast<int>(e >> 16 & 0xFF)) +
             std::abs(p[1] - static_cast<int>(e >> 8 & 0xFF)) +
             std::abs(p[2] - static_cast<int>(e & 0xFF));
    }
  return sum / (3.0 * w * h);
}

// A 24-bit BMP; colour(x, y) gives each pixel as 0xRRGGBB.
template <typename F>
void WriteBmpOf(const std::string& name, int w, int h, F colour) {
  const uint32_t stride = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
  Bytes b = {'B', 'M'};
  for (uint32_t v :
       {54 + stride * h, 0u, 54u, 40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h)})
    PutLE32(b, v);
  PutLE16(b, 1);
  PutLE16(b, 24);
  for (uint32_t v : {0u, stride * h, 2835u, 2835u, 0u, 0u}) PutLE32(b, v);
  for (int y = h - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < w; ++x) {
      const uint32_t rgb = colour(x, y);
      b.push_back(static_cast<uint8_t>(rgb));
      b.push_back(static_cast<uint8_t>(rgb >> 8));
      b.push_back(static_cast<uint8_t>(rgb >> 16));
    }
    for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < stride; ++pad) b.push_back(0);
  }
  WriteFileBytes(name, b);
}

void WriteSolidBmp(const std::string& name, int w, int h, uint32_t rgb) {
  WriteBmpOf(name, w, h, [rgb](int, int) { return rgb; });
}

// A sine tone of the given length, as FLAC.
void WriteTone(const std::string& name, double seconds) {
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i sine=f=440:d=" + std::to_string(seconds) +
                          " -af volume=2 " + Quote(name);
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

// Stereo float samples of a file's sound at 48 kHz.
std::vector<float> Samples(const std::string& file) {
  const std::string raw =
      Output("ffmpeg -v error -i " + Quote(file) + " -vn -f f32le -ac 2 -ar 48000 -");
  std::vector<float> s(raw.size() / sizeof(float));
  std::memcpy(s.data(), raw.data(), s.size() * sizeof(float));
  return s;
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  to = std::min(to, s.size());
  for (std::size_t i = from; i < to; ++i) sum += s[i] * s[i];
  return to > from ? std::sqrt(sum / (to - from)) : 0;
}

ImageRow Row(const std::string& path, const std::string& delay) {
  ImageRow row = ImageRow::FromPath(path);
  row.Delay = std::stod(delay);
  return row;
}

SlideShowSettings Video(const std::string& file, const std::string& w, const std::string& h) {
  SlideShowSettings s;
  s.ResultFile = file;
  s.WidthText = w;
  s.HeightText = h;
  return s;
}

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kBackground = 0x204060;

// ---------------------------------------------------------------- numbers

TEST(ShowVideoNumbers, QualityGivesTheConstantQualityFactors) {
  struct Case {
    int Quality, H264, Vp9;
  } cases[] = {{90, 20, 31}, {100, 10, 16}, {1, 51, 63},  {60, 50, 63},
               {75, 35, 54}, {0, 51, 63},   {500, 10, 16}};
  for (const Case& c : cases) {
    EXPECT_EQ(H264Crf(c.Quality), c.H264) << c.Quality;
    EXPECT_EQ(Vp9Crf(c.Quality), c.Vp9) << c.Quality;
  }
}

TEST(ShowVideoNumbers, SizesFramesAndTiles) {
  EXPECT_EQ(VideoSide(1024), 1024);
  EXPECT_EQ(VideoSide(101), 102);
  EXPECT_EQ(VideoSide(33), 34);
  EXPECT_EQ(Vp9TileColumns(320), 0);
  EXPECT_EQ(Vp9TileColumns(512), 1);
  EXPECT_EQ(Vp9TileColumns(1920), 2);
  EXPECT_EQ(Vp9TileColumns(3840), 3);
  ShowPlan plan;
  plan.FrameCount = 61;  // 60 frames of slides and the movie's extra one
  EXPECT_EQ(VideoFrameCount(plan), 60);
  plan.FrameCount = 1;
  EXPECT_EQ(VideoFrameCount(plan), 1);
  for (const char* name : {"a.mp4", "A.MP4", "x/show.WebM", "s.webm"})
    EXPECT_TRUE(IsVideoFile(name)) << name;
  for (const char* name : {"a.swf", "mp4", "a.mp4.swf", "show"}) EXPECT_FALSE(IsVideoFile(name));
  EXPECT_EQ(VideoKindOf("a.WEBM"), VideoKind::WebM);
  EXPECT_EQ(VideoKindOf("a.mp4"), VideoKind::Mp4);
}

// The steps of a show of two slides of two seconds each at 20 frames a second.
std::string StepsOf(bool loop, double fade, bool motion) {
  PlanOptions o;
  o.Loop = loop;
  o.FadeSeconds = fade;
  o.Motion = motion;
  PlanImage a{"a.png", 40, 30, 1}, b{"b.png", 30, 40, 1};
  std::string text;
  for (const VideoStep& s : PlanVideoSteps(MakeShowPlan(o, {a, b}, {40, 40}))) {
    const char* kind = s.What == VideoStep::Kind::Draw     ? "draw"
                       : s.What == VideoStep::Kind::Repeat ? "repeat"
                                                           : "mix";
    text += std::string(text.empty() ? "" : " ") + kind + " " + std::to_string(s.First);
    if (s.Last != s.First) text += "-" + std::to_string(s.Last);
  }
  return text;
}

TEST(ShowVideoSteps, StillsAreRepeatedAndFadesMixed) {
  EXPECT_EQ(StepsOf(false, 0, false), "draw 0 repeat 1-39 draw 40 repeat 41-79");
  EXPECT_EQ(StepsOf(false, 1, false), "draw 0 repeat 1-19 mix 20-39 draw 40 repeat 41-79");
  // Looping, the first slide fades in over the last from frame 61 on; the
  // video ends before the movie's extra frame.
  EXPECT_EQ(StepsOf(true, 1, false), "draw 0 repeat 1-19 mix 20-39 draw 40 repeat 41-60 mix 61-79");
  // In motion every frame is drawn.
  std::string all;
  for (int f = 0; f < 80; ++f) all += std::string(f ? " " : "") + "draw " + std::to_string(f);
  EXPECT_EQ(StepsOf(false, 1, true), all);
}

// ---------------------------------------------------------------- streams

struct StreamCase {
  const char* Ext;
  const char* VideoCodec;
  const char* AudioCodec;
  int Fps;
  bool Music;
  bool ConstantRate;
};

void PrintTo(const StreamCase& c, std::ostream* os) {
  *os << c.Ext << " at " << c.Fps << " fps" << (c.Music ? " with music" : "")
      << (c.ConstantRate ? ", constant rate" : "");
}

class VideoStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(VideoStreams, CodecsSizeRateLengthAndSound) {
  const StreamCase& c = GetParam();
  ScratchFolder dir;
  WriteSolidBmp(dir / "red.bmp", 64, 48, kRed);
  WriteSolidBmp(dir / "blue.bmp", 64, 48, kBlue);
  // One second of music, looped to the three seconds of the show.
  if (c.Music) WriteTone(dir / "tone.flac", 1);
  SlideShowSettings s = Video(dir / (std::string("show.") + c.Ext), "101", "75");
  s.FramesPerSecond = c.Fps;
  s.ConstantRate = c.ConstantRate;
  if (c.Music) s.MusicFile = dir / "tone.flac";
  std::vector<int> seen;
  const BuildReport r = BuildSlideShow({Row(dir / "red.bmp", "1"), Row(dir / "blue.bmp", "2")}, s,
                                       {}, [&seen](int p) { seen.push_back(p); });
  EXPECT_EQ(r.Images, 2u);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), 100);

  auto v =
      Probe(s.ResultFile, "v:0",
            "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames -count_frames");
  EXPECT_EQ(v["codec_name"], c.VideoCodec);
  EXPECT_EQ(v["pix_fmt"], "yuv420p");
  EXPECT_EQ(v["width"], "102");  // the odd stage rounded up
  EXPECT_EQ(v["height"], "76");
  if (c.ConstantRate) {
    EXPECT_EQ(v["r_frame_rate"], std::to_string(c.Fps) + "/1");
    EXPECT_EQ(v["nb_read_frames"], std::to_string(3 * c.Fps));  // the delays, no extra frame
  } else {
    // Each still once a second, and key frames where the slides start: the
    // red one held from 0, the blue one from 1 and sent again at 2.
    // (A WebM with sound starts its pictures a few milliseconds late.)
    const std::vector<std::pair<double, bool>> expected = {{0, true}, {1, true}, {2, false}};
    const std::vector<std::pair<double, bool>> times = PictureTimes(s.ResultFile);
    ASSERT_EQ(times.size(), expected.size());
    for (std::size_t k = 0; k < times.size(); ++k) {
      EXPECT_NEAR(times[k].first, expected[k].first, 0.01) << k;
      EXPECT_EQ(times[k].second, expected[k].second) << k;
    }
  }
  const double seconds = std::atof(Probe(s.ResultFile, "", "format=duration")["duration"].c_str());
  EXPECT_NEAR(seconds, 3.0, 1.0 / c.Fps);

  if (std::string(c.VideoCodec) == "h264") {
    // The index comes first, so that the video plays while it downloads.
    const Bytes bytes = ReadFileBytes(s.ResultFile);
    const std::string text(bytes.begin(), bytes.end());
    ASSERT_NE(text.find("moov"), std::string::npos);
    EXPECT_LT(text.find("moov"), text.find("mdat"));
  }
  EXPECT_EQ(AudioCodecs(s.ResultFile), c.Music ? std::string(c.AudioCodec) + "\n" : "");
  if (!c.Music) return;
  const std::vector<float> sound = Samples(s.ResultFile);
  EXPECT_NEAR(sound.size() / 2 / 48000.0, 3.0, 1.0 / c.Fps);
  // The tone plays in each of its passes and fades out to silence at the end.
  const std::size_t second = 2 * 48000;
  const double playing = Rms(sound, second / 4, second * 3 / 4);
  EXPECT_GT(playing, 0.1);
  EXPECT_GT(Rms(sound, second * 5 / 4, second * 7 / 4), 0.1);
  EXPECT_LT(Rms(sound, sound.size() - second / 20, sound.size()), playing / 10);
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoStreams,
                         ::testing::Values(StreamCase{"mp4", "h264", "aac", 20, true, false},
                                           StreamCase{"webm", "vp9", "opus", 20, true, false},
                                           StreamCase{"MP4", "h264", "aac", 25, false, true},
                                           StreamCase{"webm", "vp9", "opus", 10, false, true}),
                         [](const ::testing::TestParamInfo<StreamCase>& i) {
                           return std::string(i.param.Ext) + "_" + std::to_string(i.param.Fps) +
                                  "fps" + (i.param.Music ? "_music" : "") +
                                  (i.param.ConstantRate ? "_constant" : "");
                         });

// ---------------------------------------------------------------- pictures

class VideoPictures : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Build(const std::vector<ImageRow>& rows, SlideShowSettings s) {
    s.ResultFile = dir / (std::string("show.") + GetParam());
    BuildSlideShow(rows, s);
    return s.ResultFile;
  }
  ScratchFolder dir;
};

TEST_P(VideoPictures, PlainSlidesFillTheStageInTurn) {
  WriteSolidBmp(dir / "red.bmp", 32, 24, kRed);
  WriteSolidBmp(dir / "blue.bmp", 32, 24, kBlue);
  SlideShowSettings s = Video("", "64", "48");
  const std::string file = Build({Row(dir / "red.bmp", "1"), Row(dir / "blue.bmp", "1")}, s);
  for (auto [frame, colour] :
       {std::pair{0, kRed}, {10, kRed}, {19, kRed}, {20, kBlue}, {39, kBlue}}) {
    const double d = MeanDifference(Frame(file, frame, 20), 64, 48,
                                    [colour = colour](int, int) { return colour; });
    EXPECT_LT(d, 8) << "frame " << frame;
  }
}

TEST_P(VideoPictures, SeekingToASlidesStartShowsIt) {
  // Slides of 2.5 s held as stills: a player seeking to a slide's start
  // (ffmpeg -ss decodes from the key frame before and shows the first
  // picture from there on) lands on that slide, at a key frame.
  const uint32_t colours[] = {kRed, kBlue, 0x00FF00};
  std::vector<ImageRow> rows;
  for (int i = 0; i < 3; ++i) {
    WriteSolidBmp(dir / (std::to_string(i) + ".bmp"), 32, 24, colours[i]);
    rows.push_back(Row(dir / (std::to_string(i) + ".bmp"), "2.5"));
  }
  const std::string file = Build(rows, Video("", "64", "48"));
  const std::vector<std::pair<double, bool>> times = PictureTimes(file);
  for (int i = 0; i < 3; ++i) {
    const double start = 2.5 * i;
    EXPECT_LT(
        MeanDifference(FrameAt(file, start), 64, 48, [c = colours[i]](int, int) { return c; }), 8)
        << "slide " << i;
    EXPECT_NE(std::find(times.begin(), times.end(), std::pair{start, true}), times.end())
        << "slide " << i;
  }
  EXPECT_NEAR(std::atof(Probe(file, "", "format=duration")["duration"].c_str()), 7.5, 0.05);
}

TEST_P(VideoPictures, CentredSlideOnTheBackground) {
  // A tall picture on a wide stage: 32 x 48 in the middle of 128 x 48.
  WriteSolidBmp(dir / "tall.bmp", 16, 24, kRed);
  SlideShowSettings s = Video("", "128", "48");
  s.Center = true;
  s.Background = kBackground;
  const std::string file = Build({Row(dir / "tall.bmp", "2")}, s);
  auto expected = [](int x, int) { return x >= 48 && x < 80 ? kRed : kBackground; };
  EXPECT_LT(MeanDifference(Frame(file, 30, 20), 128, 48, expected), 8);
  // Not centred, it stands at the left edge.
  s.Center = false;
  const std::string left = Build({Row(dir / "tall.bmp", "2")}, s);
  EXPECT_LT(MeanDifference(Frame(left, 30, 20), 128, 48,
                           [](int x, int) { return x < 32 ? kRed : kBackground; }),
            8);
}

TEST_P(VideoPictures, OddStageIsPaddedWithTheBackground) {
  WriteSolidBmp(dir / "red.bmp", 65, 49, kRed);
  SlideShowSettings s = Video("", "65", "49");
  s.Background = kBackground;
  const std::string file = Build({Row(dir / "red.bmp", "1")}, s);
  // The picture unscaled at the top left, the added row and column the
  // background.
  EXPECT_LT(MeanDifference(Frame(file, 5, 20), 66, 50,
                           [](int x, int y) { return x < 65 && y < 49 ? kRed : kBackground; }),
            8);
}

// c1 over c0 at opacity a.
uint32_t Over(uint32_t c0, uint32_t c1, double a) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double v = (c0 >> shift & 0xFF) * (1 - a) + (c1 >> shift & 0xFF) * a;
    out |= static_cast<uint32_t>(std::lround(v)) << shift;
  }
  return out;
}

TEST_P(VideoPictures, FadeMixesTheSlides) {
  // Red then blue, two seconds each at 20 frames a second: the blue slide
  // comes in over the last 20 frames of the red one's time (frames
  // 20..39), at k / 21 in the k-th of them. A video ends on its last slide,
  // also when the show is set to loop.
  WriteSolidBmp(dir / "red.bmp", 32, 24, kRed);
  WriteSolidBmp(dir / "blue.bmp", 32, 24, kBlue);
  SlideShowSettings s = Video("", "64", "48");
  s.FadeSeconds = 1;
  s.Loop = false;
  std::string file = Build({Row(dir / "red.bmp", "2"), Row(dir / "blue.bmp", "2")}, s);
  struct Case {
    int Frame;
    uint32_t Colour;
  };
  for (const Case& c : {Case{15, kRed},
                        {19, kRed},
                        {20, Over(kRed, kBlue, 1.0 / 21)},
                        {25, Over(kRed, kBlue, 6.0 / 21)},
                        {30, Over(kRed, kBlue, 11.0 / 21)},
                        {35, Over(kRed, kBlue, 16.0 / 21)},
                        {39, Over(kRed, kBlue, 20.0 / 21)},
                        {40, kBlue},
                        {79, kBlue}})
    EXPECT_LT(MeanDifference(Frame(file, c.Frame, 20), 64, 48, [&c](int, int) { return c.Colour; }),
              8)
        << "frame " << c.Frame;
  // In the middle of the fade both colours are seen in about equal parts.
  const std::string middle = Frame(file, 30, 20);
  ASSERT_EQ(middle.size(), 64u * 48 * 3);
  EXPECT_GT(static_cast<uint8_t>(middle[0]), 90);
  EXPECT_GT(static_cast<uint8_t>(middle[2]), 90);

  s.Loop = true;
  file = Build({Row(dir / "red.bmp", "2"), Row(dir / "blue.bmp", "2")}, s);
  for (const Case& c : {Case{60, kBlue}, {61, kBlue}, {70, kBlue}, {79, kBlue}})
    EXPECT_LT(MeanDifference(Frame(file, c.Frame, 20), 64, 48, [&c](int, int) { return c.Colour; }),
              8)
        << "frame " << c.Frame << " of the looping show";
}

TEST_P(VideoPictures, FadeBetweenCentredSlidesOfOtherShapes) {
  // A wide red slide (rows 12..35) and a tall blue one (columns 24..39) on
  // the background: the blue one fades in over the red one where they
  // cross, over the background elsewhere, and the red one fades out into
  // the background around it (it does not stay whole to vanish at once).
  WriteSolidBmp(dir / "wide.bmp", 32, 12, kRed);
  WriteSolidBmp(dir / "tall.bmp", 8, 24, kBlue);
  SlideShowSettings s = Video("", "64", "48");
  s.Center = true;
  s.Background = kBackground;
  s.FadeSeconds = 1;
  const std::string file = Build({Row(dir / "wide.bmp", "2"), Row(dir / "tall.bmp", "2")}, s);
  for (int k : {1, 7, 11, 16, 20}) {
    const double a = k / 21.0;
    auto expected = [a](int x, int y) {
      const uint32_t base = y >= 12 && y < 36 ? kRed : kBackground;
      return Over(base, x >= 24 && x < 40 ? kBlue : kBackground, a);
    };
    EXPECT_LT(MeanDifference(Frame(file, 19 + k, 20), 64, 48, expected), 8) << "k " << k;
  }
}

TEST_P(VideoPictures, QualityReachesTheEncoder) {
  // Noise: the finer the quality, the more of it is kept.
  uint32_t seed = 1;
  WriteBmpOf(dir / "noise.bmp", 160, 120, [&seed](int, int) {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  });
  SlideShowSettings s = Video("", "160", "120");
  s.Quality = 95;
  const Bytes fine = ReadFileBytes(Build({Row(dir / "noise.bmp", "1")}, s));
  s.Quality = 20;
  const Bytes coarse = ReadFileBytes(Build({Row(dir / "noise.bmp", "1")}, s));
  EXPECT_LT(coarse.size() * 2, fine.size());
}

INSTANTIATE_TEST_SUITE_P(Formats, VideoPictures, ::testing::Values("mp4", "webm"));

// ---------------------------------------------------------------- failures

// A build that stops leaves no file and an old result as it was.
class StoppedVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSolidBmp(dir / "red.bmp", 32, 24, kRed);
    // The header is whole, the pixels are cut short: measured, not decoded.
    ASSERT_EQ(std::system(("ffmpeg -v error -f lavfi -i color=red:s=32x24 -frames:v 1 " +
                           Quote(dir / "full.png"))
                              .c_str()),
              0);
    const Bytes png = ReadFileBytes(dir / "full.png");
    WriteFileBytes(dir / "broken.png", Bytes(png.begin(), png.begin() + 45));
    WriteFileText(dir / "show.mp4", "old video");
    before = FolderNames(dir.Path());
  }
  void ExpectNothingChanged() {
    EXPECT_EQ(FolderNames(dir.Path()), before) << "a file was left behind";
    EXPECT_EQ(ReadFileBytes(dir / "show.mp4"), StringBytes("old video"));
  }
  ScratchFolder dir;
  std::vector<std::string> before;
};

TEST_F(StoppedVideo, CancelLeavesNoFile) {
  std::atomic<bool> cancel{false};
  BuildHooks hooks;
  hooks.Cancel = &cancel;
  int last = 0;
  EXPECT_THROW(BuildSlideShow(
                   {Row(dir / "red.bmp", "5")}, Video(dir / "show.mp4", "64", "48"), {},
                   [&](int p) {
                     last = p;
                     if (p >= 30) cancel = true;
                   },
                   hooks),
               EBuildCancelled);
  EXPECT_LT(last, 99);
  ExpectNothingChanged();
}

TEST_F(StoppedVideo, UnreadableImageIsNamedOrLeftOut) {
  SlideShowSettings s = Video(dir / "show.mp4", "64", "48");
  const std::vector<ImageRow> rows = {Row(dir / "red.bmp", "1"), Row(dir / "broken.png", "1")};
  try {
    BuildSlideShow(rows, s);
    ADD_FAILURE() << "no error";
  } catch (const ESlideImageError& e) {
    EXPECT_EQ(e.Path, dir / "broken.png");
    EXPECT_NE(std::string(e.what()).find(dir / "broken.png"), std::string::npos) << e.what();
  }
  ExpectNothingChanged();
  // Left out, the video has the other image alone.
  s.SkipUnreadable = true;
  const BuildReport r = BuildSlideShow(rows, s);
  EXPECT_EQ(r.Skipped, std::vector<std::string>{dir / "broken.png"});
  EXPECT_NEAR(std::atof(Probe(s.ResultFile, "", "format=duration")["duration"].c_str()), 1.0, 0.05);
}

TEST_F(StoppedVideo, MusicThatIsNoSoundFailsBeforeAnythingIsWritten) {
  SlideShowSettings s = Video(dir / "show.mp4", "64", "48");
  s.MusicFile = dir / "red.bmp";
  try {
    BuildSlideShow({Row(dir / "red.bmp", "1")}, s);
    ADD_FAILURE() << "no error";
  } catch (const EFlashError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot read sound"), std::string::npos) << e.what();
  }
  ExpectNothingChanged();
}

TEST(VideoEncoderErrors, NameTheResultFile) {
  ScratchFolder dir;
  VideoParams p;
  p.Width = 33;  // 4:2:0 needs even sizes
  p.Height = 24;
  try {
    VideoEncoder e(dir / "tmp", "holiday.mp4", p);
    ADD_FAILURE() << "no error";
  } catch (const EFlashError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot write \"holiday.mp4\": ", 0), 0u) << e.what();
  }
  p.Width = 32;
  VideoEncoder e(dir / "tmp", "holiday.webm", p);
  EXPECT_THROW(e.RepeatPicture(), EFlashError);  // nothing to repeat yet
  // A folder in the way of the file.
  ASSERT_EQ(mkdir((dir / "in-the-way").c_str(), 0755), 0);
  try {
    VideoEncoder blocked(dir / "in-the-way", "holiday.mp4", p);
    ADD_FAILURE() << "no error";
  } catch (const EFlashError& e) {
    const std::string m = e.what();
    EXPECT_EQ(m.rfind("Cannot write \"holiday.mp4\": ", 0), 0u) << m;
    EXPECT_EQ(m.find('\n'), std::string::npos) << m;
  }
}

// A signal ends the program and its temporary file with it.
TEST(VideoCli, TerminatedBuildLeavesNoFile) {
  ScratchFolder dir;
  WriteSolidBmp(dir / "red.bmp", 64, 48, kRed);
  const auto before = FolderNames(dir.Path());
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (chdir(dir.Path().c_str()) != 0) _exit(127);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    // Far longer than the test waits: 50 minutes of video.
    execl((std::string(BINARY_DIR) + "/slideshow").c_str(), "slideshow", "build", "-o", "show.webm",
          "-s", "640x480", "-d", "3000", "red.bmp", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Waits until the video is being written, then stops the build.
  bool started = false;
  for (int i = 0; i < 600 && !started; ++i) {
    started = WritesResultIn(child, dir.Path());
    if (!started) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(started);
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(FolderNames(dir.Path()), before);
}

}  // namespace
