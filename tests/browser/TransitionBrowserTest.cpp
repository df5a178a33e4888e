// Slide shows played in a real Flash-compatible player (Ruffle in headless
// Chromium): a cross-fade mixes the two pictures half-way through, and photos
// stored on their side or mirrored stand upright as their EXIF orientation
// says.
#include <gtest/gtest.h>

#include <regex>

#include "BrowserSampling.h"
#include "ExifFixture.h"
#include "JpegFixture.h"
#include "platform/ImageFixtures.h"

namespace {

void WriteSolidPng(const std::string& file, uint8_t r, uint8_t g, uint8_t b, int width = 64,
                   int height = 48) {
  PngLayout layout;
  layout.Width = width;
  layout.Height = height;
  Bytes row;
  for (int x = 0; x < layout.Width; ++x) row.insert(row.end(), {r, g, b});
  layout.Rows.assign(static_cast<std::size_t>(height), row);
  WriteFileBytes(file, MakePng(layout));
}

// A 64 x 32 JPEG whose quarters are red (top left), green (top right), blue
// (bottom left) and white (bottom right), with an EXIF orientation.
void WriteQuarterJpeg(const std::string& file, int orientation) {
  const Bytes jpeg = EncodeJpeg(
      64, 32, 3, JCS_RGB, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 95, TRUE); },
      [](int y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 64; ++x) {
          const bool right = x >= 32, bottom = y >= 16;
          const uint8_t r = right == bottom ? 255 : 0;
          const uint8_t g = right ? 255 : 0;
          const uint8_t b = bottom ? 255 : 0;
          row.insert(row.end(), {r, g, b});
        }
        return row;
      });
  WriteFileBytes(file, InsertExifSegment(jpeg, OrientationExif(orientation)));
}

class PlayerTest : public ::testing::Test {
 protected:
  // Serves the movie with `slideshow play` and samples it; a run whose timing
  // went wrong (a slow machine) is tried again, up to three runs in all.
  void ExpectColours(const std::string& movie, const std::vector<ColourSample>& samples,
                     const std::string& viewport) {
    BackgroundProgram play({std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", movie},
                           dir.Path());
    const std::string line = play.ReadLine(30000);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("(http://127\\.0\\.0\\.1:\\d+/)"))) << line;
    SamplingReport report;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      report = SampleColours(m[1], samples, dir.Path(), "--viewport " + viewport);
      if (report.Status == 0) break;
      std::fprintf(stderr, "run %d: status %d\n%s%s\n", attempt, report.Status, report.Json.c_str(),
                   report.Errors.c_str());
    }
    EXPECT_EQ(play.Stop(SIGTERM), 0);
    ASSERT_EQ(report.Status, 0) << report.Json << report.Errors;
    ASSERT_EQ(report.Samples.size(), samples.size()) << report.Json;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_TRUE(report.Samples[i].Matched)
          << report.Samples[i].Hex << " at " << report.Samples[i].TakenMs << " ms, expected "
          << samples[i].Expect;
    }
  }

  ScratchFolder dir;
};

TEST_F(PlayerTest, CrossFadeMixesTheTwoSlidesHalfWay) {
  WriteSolidPng(dir / "red.png", 255, 0, 0);
  WriteSolidPng(dir / "blue.png", 0, 0, 255);
  // Two slides of 10 s; the blue one fades in over the last 5 s of the red,
  // long enough for a browser that takes its screenshots slowly.
  RunResult build = RunSlideshow(dir.Path(), {"build", "-d", "10", "--fade", "5", "-s", "64x48",
                                              "-o", "fade.swf", "red.png", "blue.png"});
  ASSERT_EQ(build.Status, 0) << build.Err;
  ExpectColours("fade.swf",
                {
                    {500, 0.5, 0.5, 4500, "#ff0000", 24, ""},
                    // Half-way (7.5 s), give or take a sixth of the fade: each
                    // channel within 20 % of full scale of the two colours'
                    // average; a hard cut never shows it.
                    {6700, 0.5, 0.5, 8300, "#800080", 51, ""},
                    {10300, 0.5, 0.5, 14500, "#0000ff", 24, ""},
                },
                "640x480");
}

TEST_F(PlayerTest, TheOldSlideFadesOutWhereTheNewOneDoesNotCoverIt) {
  // A wide red slide (the stage's middle half of rows), then a tall blue
  // one (its middle quarter of columns), centred on a grey stage.
  WriteSolidPng(dir / "wide.png", 255, 0, 0, 64, 24);
  WriteSolidPng(dir / "tall.png", 0, 0, 255, 16, 48);
  RunResult build = RunSlideshow(
      dir.Path(), {"build", "-d", "10", "--fade", "5", "-s", "64x48", "--center", "--background",
                   "404040", "-o", "shapes.swf", "wide.png", "tall.png"});
  ASSERT_EQ(build.Status, 0) << build.Err;
  ExpectColours("shapes.swf",
                {
                    {500, 0.1, 0.5, 4500, "#ff0000", 24, ""},
                    // Half-way through the fade, where only the red slide
                    // is: half red, half the background, not red at full
                    // strength until it vanishes at the end.
                    {6700, 0.1, 0.5, 8300, "#a02020", 51, ""},
                    // Where only the blue one is: half background, half blue.
                    {6700, 0.5, 0.1, 8300, "#2020a0", 51, ""},
                    // Where both are: half red, half blue.
                    {6700, 0.5, 0.5, 8300, "#800080", 51, ""},
                    {10300, 0.5, 0.5, 14500, "#0000ff", 24, ""},
                },
                "640x480");
}

TEST_F(PlayerTest, PhotosStandUprightInEveryOrientation) {
  // What the viewer sees in the top-left, top-right, bottom-left and
  // bottom-right quarter of the upright photo.
  const char* const R = "#ff0000";
  const char* const G = "#00ff00";
  const char* const B = "#0000ff";
  const char* const W = "#ffffff";
  const struct {
    int orientation;
    const char* quarters[4];
  } cases[] = {
      {1, {R, G, B, W}}, {2, {G, R, W, B}}, {3, {W, B, G, R}}, {4, {B, W, R, G}},
      {5, {R, B, G, W}}, {6, {B, R, W, G}}, {7, {W, G, B, R}}, {8, {G, W, R, B}},
  };
  std::vector<std::string> args = {"build",   "-d",        "3",  "--center",   "-s",
                                   "200x200", "--no-loop", "-o", "upright.swf"};
  std::vector<ColourSample> samples;
  for (const auto& c : cases) {
    const std::string name = "o" + std::to_string(c.orientation) + ".jpg";
    WriteQuarterJpeg(dir / name, c.orientation);
    args.push_back(name);
    // The stage is square and fills the square page: 200 x 100 (1-4) or
    // 100 x 200 (5-8) in the middle.
    const bool turned = c.orientation >= 5;
    const double x0 = turned ? 0.375 : 0.25, x1 = turned ? 0.625 : 0.75;
    const double y0 = turned ? 0.25 : 0.375, y1 = turned ? 0.75 : 0.625;
    const int start = (c.orientation - 1) * 3000;
    const double xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int q = 0; q < 4; ++q)
      samples.push_back({start + 300, xs[q], ys[q], start + 2700, c.quarters[q], 60, ""});
  }
  RunResult build = RunSlideshow(dir.Path(), args);
  ASSERT_EQ(build.Status, 0) << build.Err;
  ExpectColours("upright.swf", samples, "480x480");
}

}  // namespace
