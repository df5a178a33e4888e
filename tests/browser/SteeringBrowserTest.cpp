// Shows steered by the viewer in a real Flash-compatible player (Ruffle in
// headless Chromium), with key presses and clicks as a person makes them:
// next, previous, first and last slide land on the right colour; a paused
// show holds its slide and shows its mark; a manual show waits for a key;
// and the page around the movie is of the movie's colour and goes full
// screen on F or a double click.
#include <gtest/gtest.h>

#include <regex>

#include "BrowserSampling.h"
#include "platform/ImageFixtures.h"

namespace {

void WriteSolidPng(const std::string& file, uint8_t r, uint8_t g, uint8_t b, int width,
                   int height) {
  PngLayout layout;
  layout.Width = width;
  layout.Height = height;
  Bytes row;
  for (int x = 0; x < layout.Width; ++x) row.insert(row.end(), {r, g, b});
  layout.Rows.assign(static_cast<std::size_t>(height), row);
  WriteFileBytes(file, MakePng(layout));
}

const char* const Red = "#ff0000";
const char* const Green = "#00ff00";
const char* const Blue = "#0000ff";

// A colour read at the middle of the page from at on, until it shows (a
// window of seconds: screenshots of a busy machine are slow), after key or
// mouse was used at at.
ViewerSample After(int at, const std::string& key, const std::string& mouse, const char* expect,
                   int window = 6000) {
  ViewerSample s;
  s.AtMs = at;
  s.UntilMs = at + window;
  s.Expect = expect;
  s.Tolerance = 24;
  s.Key = key;
  s.Mouse = mouse;
  return s;
}

// A colour that must be there at once, at a place.
ViewerSample Still(int at, const char* expect, double x = 0.5, double y = 0.5) {
  ViewerSample s;
  s.AtMs = at;
  s.X = x;
  s.Y = y;
  s.Expect = expect;
  s.Tolerance = 24;
  return s;
}

class SteeringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteSolidPng(dir / "red.png", 255, 0, 0, 64, 48);
    WriteSolidPng(dir / "green.png", 0, 255, 0, 64, 48);
    WriteSolidPng(dir / "blue.png", 0, 0, 255, 64, 48);
  }

  void Build(std::vector<std::string> args) {
    args.insert(args.begin(), "build");
    args.insert(args.end(), {"-o", "show.swf", "red.png", "green.png", "blue.png"});
    const RunResult build = RunSlideshow(dir.Path(), args);
    ASSERT_EQ(build.Status, 0) << build.Err;
  }

  // Serves the movie with `slideshow play` and samples it; a run that went
  // wrong (a slow machine) is tried again, up to three runs in all.
  void ExpectColours(const std::vector<ViewerSample>& samples,
                     const std::string& viewport = "640x480") {
    BackgroundProgram play(
        {std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", "show.swf"}, dir.Path());
    const std::string line = play.ReadLine(30000);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, std::regex("(http://127\\.0\\.0\\.1:\\d+/)"))) << line;
    SamplingReport report;
    for (int attempt = 1; attempt <= 3; ++attempt) {
      // (The canvas renderer: with WebGL on a machine without a GPU the
      // player covers the movie with a warning at the first mouse move.)
      report =
          SampleViewer(m[1], samples, dir.Path(), "--viewport " + viewport + " --renderer canvas");
      if (report.Status == 0) break;
      std::fprintf(stderr, "run %d: status %d\n%s%s\n", attempt, report.Status, report.Json.c_str(),
                   report.Errors.c_str());
    }
    EXPECT_EQ(play.Stop(SIGTERM), 0);
    ASSERT_EQ(report.Status, 0) << report.Json << report.Errors;
    ASSERT_EQ(report.Samples.size(), samples.size()) << report.Json;
  }

  ScratchFolder dir;
};

TEST_F(SteeringTest, KeysAndClicksLandOnTheRightSlide) {
  // Slides of a minute: none changes by itself while the keys are tried.
  Build({"-d", "60", "-s", "64x48"});
  ExpectColours({
      After(500, "", "", Red),
      After(1000, "ArrowRight", "", Green),
      After(1500, "ArrowRight", "", Blue),
      After(2000, "ArrowLeft", "", Green),
      After(2500, "End", "", Blue),
      After(3000, "Home", "", Red),
      After(3500, "PageDown", "", Green),
      After(4000, "ArrowUp", "", Red),
      // Before the first slide: round to the last one.
      After(4500, "PageUp", "", Blue),
      After(5000, "ArrowDown", "", Red),
      After(5500, "", "click", Green),
  });
}

TEST_F(SteeringTest, PauseHoldsTheSlideShowsItsMarkAndNextStillWorks) {
  // Slides of 10 s on a 320 x 240 stage that fills the page twice over: the
  // mark's first bar stands at 286..292 x 14..36 of the stage.
  Build({"-d", "10", "-s", "320x240"});
  const double markX = 289.0 / 320, markY = 25.0 / 240;
  ViewerSample mark = After(2000, "Space", "", "#ffffff");
  mark.X = markX;
  mark.Y = markY;
  mark.Tolerance = 48;
  ExpectColours({
      mark,
      After(2100, "", "", Red, 1000),
      // Playing, the show would be on its second slide by 10 s: paused, it
      // keeps the first, and the mark has faded.
      Still(14000, Red),
      Still(14100, Red, markX, markY),
      // Next while paused: the next slide, still paused.
      After(14500, "ArrowRight", "", Green),
      Still(27000, Green),
      // K goes on: the third slide comes in its time.
      After(27500, "k", "", Blue, 14000),
  });
}

TEST_F(SteeringTest, AManualShowWaitsForTheViewer) {
  // Slides of 2 s with fades of 1: without --manual the second would show
  // by 1.5 s.
  Build({"-d", "2", "--fade", "1", "--manual", "-s", "64x48"});
  ExpectColours({
      After(500, "", "", Red),
      Still(10500, Red),
      // The next key plays the fade into the next slide, which waits again.
      After(11000, "ArrowRight", "", Green),
      Still(21000, Green),
      After(21500, "", "click", Blue),
  });
}

TEST_F(SteeringTest, ThePageIsOfTheMovieColourAndGoesFullScreen) {
  // A 4:3 movie on a wide page: bars left and right.
  Build({"-d", "60", "-s", "64x48", "--background", "336699"});
  ViewerSample f = Still(1500, "#336699", 0.05, 0.5);
  f.Key = "f";
  f.Fullscreen = "true";
  f.UntilMs = 6000;
  ViewerSample escape = Still(6500, "#336699", 0.05, 0.5);
  escape.Key = "Escape";
  escape.Fullscreen = "false";
  escape.UntilMs = 10000;
  ViewerSample twice = Still(10500, Green);
  twice.Mouse = "dblclick";
  twice.Fullscreen = "true";
  twice.UntilMs = 15000;
  ExpectColours(
      {
          Still(1000, "#336699", 0.05, 0.5),
          Still(1000, "#336699", 0.95, 0.5),
          After(1000, "", "", Red),
          f,
          escape,
          // A double click is full screen too; its clicks turn one slide
          // on, not two.
          twice,
          Still(15500, Green),
      },
      "640x240");
}

}  // namespace
