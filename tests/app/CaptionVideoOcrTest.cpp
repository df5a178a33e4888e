// Captions and title slides in a video: the last frame of the MP4, decoded
// by ffmpeg, read back by OCR gives the same words the movie shows.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "OcrReading.h"
#include "TestUtil.h"

namespace {

class CaptionInVideo : public testing::TestWithParam<OcrShow> {};

TEST_P(CaptionInVideo, OcrReadsTheWordsOfTheLastFrame) {
  const OcrShow& show = GetParam();
  ScratchFolder dir;
  WriteBmp(dir / "ramp.bmp", 400, 300);
  WriteFileText(dir / "show.list", show.ShowFile);
  const RunResult built =
      RunSlideshow(dir.Path(), {"build", "-q", "-s", "1024x768", "-o", "show.mp4", "--font",
                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "@show.list"});
  ASSERT_EQ(built.Status, 0) << built.Err;
  // The last picture shown: a still is held (and sent again once a
  // second), so the last two seconds are decoded and their last frame kept.
  ASSERT_TRUE(RunTool("ffmpeg -loglevel error -y -sseof -2 -i " + Quote(dir / "show.mp4") +
                      " -update 1 " + Quote(dir / "last.png")));
  const std::string text = OcrText(dir / "last.png", show.Languages);
  const std::vector<std::string> missing = MissingWords(text, show.Words);
  EXPECT_TRUE(missing.empty()) << "not read: " << JoinWords(missing) << "\nOCR read:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Shows, CaptionInVideo, testing::ValuesIn(OcrShows()),
                         [](const testing::TestParamInfo<OcrShow>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
