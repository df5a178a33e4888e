// A JPEG whose picture data is damaged is found the same way for every kind
// of result: the movie (where the JPEG would go in as it is and show black
// in players), a movie of scaled-down images, and a video.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "JpegFixture.h"
#include "app/build/Build.h"

namespace {

// A photo-like JPEG whose entropy-coded data holds a marker in its middle:
// libjpeg warns of corrupt data and paints the rest of the picture grey.
Bytes DamagedJpegBytes() {
  Bytes jpeg = EncodeJpeg(256, 192, 3, JCS_RGB, {}, [](int y) {
    std::vector<uint8_t> row(256 * 3);
    for (int x = 0; x < 256; ++x) {
      row[x * 3] = static_cast<uint8_t>(x ^ y);
      row[x * 3 + 1] = static_cast<uint8_t>(x * 3 + y);
      row[x * 3 + 2] = static_cast<uint8_t>(y * 5);
    }
    return row;
  });
  std::size_t sos = 0;
  for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) sos = i;
  EXPECT_GT(sos, 0u);
  const std::size_t data = sos + 2 + (jpeg[sos + 2] << 8 | jpeg[sos + 3]);
  const std::size_t middle = data + (jpeg.size() - 2 - data) / 2;
  jpeg[middle] = 0xFF;
  jpeg[middle + 1] = 0xD3;  // a restart marker in a file without restarts
  return jpeg;
}

ImageRow Row(const std::string& path) {
  ImageRow row = ImageRow::FromPath(path);
  row.Delay = 1;
  return row;
}

struct Output {
  const char* Name;
  const char* File;
  int Resize;
};

class DamagedJpeg : public ::testing::TestWithParam<Output> {};

TEST_P(DamagedJpeg, IsRefusedByNameAndLeftOutWhenAsked) {
  ScratchFolder dir;
  WriteFileBytes(dir / "damaged.jpg", DamagedJpegBytes());
  WriteBmp(dir / "good.bmp", 64, 48);
  SlideShowSettings s;
  s.ResultFile = dir / GetParam().File;
  s.Resize = GetParam().Resize;
  s.WidthText = "64";
  s.HeightText = "48";
  const std::vector<ImageRow> rows = {Row(dir / "good.bmp"), Row(dir / "damaged.jpg")};
  try {
    BuildSlideShow(rows, s);
    FAIL() << "a damaged JPEG was taken";
  } catch (const EFlashError& e) {
    EXPECT_NE(std::string(e.what()).find("damaged.jpg"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(Exists(s.ResultFile));

  s.SkipUnreadable = true;
  std::vector<std::string> warnings;
  const BuildReport report =
      BuildSlideShow(rows, s, {}, {}, {[&](const std::string& w) { warnings.push_back(w); }});
  EXPECT_EQ(report.Images, 1u);
  EXPECT_EQ(report.Skipped, std::vector<std::string>{dir / "damaged.jpg"});
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("damaged.jpg"), std::string::npos) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(Outputs, DamagedJpeg,
                         ::testing::Values(Output{"movie", "show.swf", 0},
                                           Output{"scaled", "show.swf", 1},
                                           Output{"video", "show.mp4", 0}),
                         [](const ::testing::TestParamInfo<Output>& p) {
                           return std::string(p.param.Name);
                         });

}  // namespace
