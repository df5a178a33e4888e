// Captions and title slides as a person meets them: the movie played by the
// web player (Ruffle in headless Chromium), a screenshot of its last slide
// read back by OCR. Latin letters with a ring ("Ålesund") and Greek ones
// must both come out as the words they are.
#include <gtest/gtest.h>

#include <regex>

#include "BrowserSampling.h"
#include "OcrReading.h"

namespace {

class CaptionInBrowser : public testing::TestWithParam<OcrShow> {};

TEST_P(CaptionInBrowser, OcrReadsTheWordsOfTheLastSlide) {
  const OcrShow& show = GetParam();
  ScratchFolder dir;
  WriteBmp(dir / "ramp.bmp", 400, 300);
  WriteFileText(dir / "show.list", show.ShowFile);
  const RunResult built =
      RunSlideshow(dir.Path(), {"build", "-q", "--no-loop", "-o", "show.swf", "--font",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "@show.list"});
  ASSERT_EQ(built.Status, 0) << built.Err;

  BackgroundProgram play(
      {std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", dir / "show.swf"},
      dir.Path());
  const std::string address = play.ReadLine(30000);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(address, m, std::regex("(http://127\\.0\\.0\\.1:\\d+/)")))
      << address;
  // The movie stops on its last slide after a second; the screenshot is
  // taken well after that.
  ColourSample sample;
  sample.AtMs = 3000;
  sample.SaveScreenshot = dir / "screen.png";
  SamplingReport report;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    report = SampleColours(m[1], {sample}, dir.Path(), "--viewport 1024x768");
    if (report.Status == 0 && report.Samples.size() == 1 && report.Samples[0].TakenMs >= 1500)
      break;
  }
  ASSERT_EQ(report.Status, 0) << report.Json << report.Errors;
  const std::string text = OcrText(dir / "screen.png", show.Languages);
  const std::vector<std::string> missing = MissingWords(text, show.Words);
  EXPECT_TRUE(missing.empty()) << "not read: " << JoinWords(missing) << "\nOCR read:\n" << text;
  EXPECT_EQ(play.Stop(SIGTERM), 0);
}

INSTANTIATE_TEST_SUITE_P(Shows, CaptionInBrowser, testing::ValuesIn(OcrShows()),
                         [](const testing::TestParamInfo<OcrShow>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
