// A slide show of a red and a blue picture watched in headless Chromium: the
// page `slideshow play` serves, and the page `build --html` publishes served
// by a plain web server, show red in the first slide and blue in the second,
// fitted to the window with black beside the stage.
#include <gtest/gtest.h>

#include <regex>

#include "BrowserSampling.h"
#include "platform/ImageFixtures.h"

namespace {

// A PNG of one colour.
void WriteSolidPng(const std::string& file, int width, int height, uint8_t r, uint8_t g,
                   uint8_t b) {
  PngLayout layout;
  layout.Width = width;
  layout.Height = height;
  Bytes row;
  for (int x = 0; x < width; ++x) row.insert(row.end(), {r, g, b});
  layout.Rows.assign(static_cast<std::size_t>(height), row);
  WriteFileBytes(file, MakePng(layout));
}

// Two slides of two seconds each; the movie then starts over. The window is
// wider than the stage's 4:3, so there are black bars left and right.
const std::vector<ColourSample> SlideSamples = {
    {300, 0.5, 0.5, 1700, "#ff0000", 40, ""},
    {400, 0.03, 0.5, 1700, "#000000", 16, ""},
    {2300, 0.5, 0.5, 3700, "#0000ff", 40, ""},
    {2400, 0.97, 0.5, 3700, "#000000", 16, ""},
};
const char* const Viewport = "--viewport 800x480";

class PlayInBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSolidPng(dir / "red.png", 64, 48, 255, 0, 0);
    WriteSolidPng(dir / "blue.png", 64, 48, 0, 0, 255);
    mkdir((dir / "site").c_str(), 0755);
  }

  // Samples the page; a run whose timing went wrong (a slow machine) is
  // tried again, up to three runs in all.
  void ExpectSlides(const std::string& url) {
    SamplingReport report;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      report = SampleColours(url, SlideSamples, dir.Path(), Viewport);
      if (report.Status == 0) break;
      std::fprintf(stderr, "run %d of %s: status %d\n%s%s\n", attempt, url.c_str(), report.Status,
                   report.Json.c_str(), report.Errors.c_str());
    }
    ASSERT_EQ(report.Status, 0) << report.Json << report.Errors;
    ASSERT_EQ(report.Samples.size(), SlideSamples.size()) << report.Json;
    for (const SampledColour& s : report.Samples) {
      SCOPED_TRACE(s.AtMs);
      EXPECT_TRUE(s.Matched) << s.Hex << " at " << s.TakenMs << " ms";
    }
    std::printf("%s: renderer %s\n", url.c_str(), report.Renderer.c_str());
  }

  ScratchFolder dir;
};

TEST_F(PlayInBrowser, PlayServesAPageShowingEachSlide) {
  RunResult build = RunSlideshow(
      dir.Path(), {"build", "-d", "2", "-s", "64x48", "-o", "show.swf", "red.png", "blue.png"});
  ASSERT_EQ(build.Status, 0) << build.Err;
  BackgroundProgram play(
      {std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", "show.swf"}, dir.Path());
  const std::string line = play.ReadLine(30000);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_match(line, m, std::regex("Playing show\\.swf at (http://127\\.0\\.0\\.1:\\d+/)")))
      << line;
  ExpectSlides(m[1]);
  EXPECT_EQ(play.Stop(SIGTERM), 0);
}

TEST_F(PlayInBrowser, PublishedPagePlaysFromAPlainWebServerAndNotAsAFile) {
  RunResult build = RunSlideshow(dir.Path(), {"build", "--html", "-d", "2", "-s", "64x48", "-o",
                                              "site/show.swf", "red.png", "blue.png"});
  ASSERT_EQ(build.Status, 0) << build.Err;
  // Python's own web server on a free loopback port.
  BackgroundProgram web({"python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "0"},
                        dir / "site");
  const std::string line = web.ReadLine(30000);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(line, m, std::regex("port (\\d+)"))) << line;
  ExpectSlides("http://127.0.0.1:" + std::string(m[1]) + "/show.html");
  web.Stop(SIGTERM);

  // Opened as a file, the page says it needs a web server.
  SamplingReport file = SampleColours("file://" + dir / "site/show.html",
                                      {{0, 0.5, 0.5, 0, "", 40, ""}}, dir.Path(), Viewport);
  EXPECT_EQ(file.Status, 2);
  EXPECT_NE(file.Errors.find("Open this page from a web server"), std::string::npos) << file.Errors;
}

}  // namespace
