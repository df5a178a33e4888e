// The slide-show build driver, end to end: rows in, movie bytes out.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/build/Build.h"
#include "swf/PlaceTags.h"
#include "swf/SWFConst.h"

namespace {

struct Tag {
  uint16_t Code;
  Bytes Body;
};

// The tags of a plain movie file, after its header.
std::vector<Tag> TagsOf(const Bytes& file, std::size_t headerSize) {
  TMemoryStream ms(file);
  ms.SetPosition(static_cast<int64_t>(headerSize));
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

// The 1024 x 768 stage: header of 21 bytes.
constexpr std::size_t kHeader = 21;

std::vector<std::unique_ptr<TSWFPlaceObject2>> PlacementsOf(const std::vector<Tag>& tags) {
  std::vector<std::unique_ptr<TSWFPlaceObject2>> out;
  for (const Tag& t : tags) {
    if (t.Code != tag::PlaceObject2) continue;
    out.push_back(std::make_unique<TSWFPlaceObject2>());
    ReadTagBody(*out.back(), t.Body.data(), static_cast<uint32_t>(t.Body.size()));
  }
  return out;
}

int CountOf(const std::vector<Tag>& tags, uint16_t code) {
  int n = 0;
  for (const Tag& t : tags) n += t.Code == code;
  return n;
}

ImageRow Row(const std::string& path, const std::string& delay) {
  ImageRow row = ImageRow::FromPath(path);
  row.Delay = std::stod(delay);
  return row;
}

// The slides' own timeline, without the keys' script and pause mark.
SlideShowSettings To(const std::string& file) {
  SlideShowSettings s;
  s.ResultFile = file;
  s.Keys = false;
  return s;
}

TEST(FramesForDelay, TwentyFramesASecondRoundedHalfToEvenAtLeastOne) {
  const struct {
    float delay;
    int32_t frames;
  } cases[] = {{6, 120},    {1, 20},     {10000, 200000}, {0, 1},
               {0.125f, 2}, {0.375f, 8}, {0.625f, 12},    {0.01f, 1}};
  for (const auto& c : cases) EXPECT_EQ(FramesForDelay(c.delay), c.frames) << c.delay;
  EXPECT_EQ(FramesForDelay(2, 25), 50);
  // Beyond 32 bits the count saturates instead of wrapping.
  EXPECT_EQ(FramesForDelay(2000000000.0f), INT32_MAX);
}

TEST(BuildSlideShow, EmptyListGivesTheThirtyByteMovie) {
  ScratchFolder dir;
  BuildSlideShow({}, To(dir / "empty.swf"));
  EXPECT_EQ(ToHex(ReadFileBytes(dir / "empty.swf")),
            "46 57 53 06 1E 00 00 00 80 00 02 80 00 00 01 E0 00 00 14 01 00 "
            "43 02 00 00 00 40 00 00 00");
}

TEST(BuildSlideShow, DelaysGiveFramesAndLaterRowsReplaceTheFirst) {
  ScratchFolder dir;
  WriteBmp(dir / "a.bmp", 64, 48);
  WriteBmp(dir / "b.bmp", 32, 32);
  BuildSlideShow({Row(dir / "a.bmp", "2"), Row(dir / "b.bmp", "3")}, To(dir / "show.swf"));
  const Bytes file = ReadFileBytes(dir / "show.swf");
  // Version 6, 20 frames per second, 40 + 60 + 1 frames.
  EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 4)), "46 57 53 06");
  EXPECT_EQ(ToHex(Bytes(file.begin() + 17, file.begin() + 21)), "00 14 65 00");
  const std::vector<Tag> tags = TagsOf(file, kHeader);
  EXPECT_EQ(CountOf(tags, tag::ShowFrame), 101);
  // Fit scales: 1024/64 = 16 against 768/48 = 16; 768/32 = 24 against 32.
  // Flags 06 = character and matrix; 07 adds the replace flag. The matrix
  // holds the scale with 22 bits a value (16 = 0x100000, 24 = 0x180000).
  std::vector<std::string> places;
  for (const Tag& t : tags)
    if (t.Code == tag::PlaceObject2) places.push_back(ToHex(t.Body));
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0], "06 01 00 02 00 D9 00 00 04 00 00 00");
  EXPECT_EQ(places[1], "07 01 00 04 00 D9 80 00 06 00 00 00");
  // The second placement follows the first row's 40 frames.
  std::size_t showFramesBefore = 0;
  for (const Tag& t : tags) {
    if (t.Code == tag::PlaceObject2 && ToHex(t.Body) == places[1]) break;
    showFramesBefore += t.Code == tag::ShowFrame;
  }
  EXPECT_EQ(showFramesBefore, 40u);
  EXPECT_EQ(tags.back().Code, tag::End);
}

TEST(BuildSlideShow, EachImageIsScaledToFitTheStage) {
  ScratchFolder dir;
  WriteBmp(dir / "800x600.bmp", 800, 600);
  WriteBmp(dir / "1000x500.bmp", 1000, 500);
  WriteBmp(dir / "400x300.bmp", 400, 300);
  BuildSlideShow({Row(dir / "800x600.bmp", "1"), Row(dir / "1000x500.bmp", "1"),
                  Row(dir / "400x300.bmp", "1")},
                 To(dir / "show.swf"));
  const auto places = PlacementsOf(TagsOf(ReadFileBytes(dir / "show.swf"), kHeader));
  ASSERT_EQ(places.size(), 3u);
  // 1.28, 1.024 and 2.56 as 16.16 values (truncated).
  const int32_t scales[] = {0x147AE, 0x10624, 0x28F5C};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(places[i]->HasMatrix);
    EXPECT_EQ(places[i]->Matrix->ScaleX, scales[i]);
    EXPECT_EQ(places[i]->Matrix->ScaleY, scales[i]);
    EXPECT_EQ(places[i]->Matrix->TranslateX, 0);  // top-left corner
    EXPECT_EQ(places[i]->Matrix->TranslateY, 0);
  }
}

TEST(BuildSlideShow, AFileShownAgainIsStoredOnceAndPlacedAgain) {
  // p, q, p, a hard link to p, and a copy of p: the link is the same file,
  // the copy (the same bytes) another one.
  ScratchFolder dir;
  WriteBmp(dir / "p.bmp", 40, 30);
  WriteBmp(dir / "q.bmp", 20, 30);
  WriteBmp(dir / "copy.bmp", 40, 30);
  ASSERT_EQ(link((dir / "p.bmp").c_str(), (dir / "link.bmp").c_str()), 0);
  const BuildReport report =
      BuildSlideShow({Row(dir / "p.bmp", "1"), Row(dir / "q.bmp", "1"), Row(dir / "p.bmp", "1"),
                      Row(dir / "link.bmp", "1"), Row(dir / "copy.bmp", "1")},
                     To(dir / "show.swf"));
  const std::vector<Tag> tags = TagsOf(ReadFileBytes(dir / "show.swf"), kHeader);
  // Picture k (from 1, in the order first shown) has its bitmap as ID
  // 2k - 1 and its shape as 2k.
  std::vector<std::string> ids;
  for (const Tag& t : tags)
    if (t.Code == tag::DefineBitsLossless || t.Code == tag::DefineShape2)
      ids.push_back(std::string(TagName(t.Code)) + " " +
                    ToHex(Bytes(t.Body.begin(), t.Body.begin() + 2)));
  EXPECT_EQ(ids, (std::vector<std::string>{"DefineBitsLossless 01 00", "DefineShape2 02 00",
                                           "DefineBitsLossless 03 00", "DefineShape2 04 00",
                                           "DefineBitsLossless 05 00", "DefineShape2 06 00"}));
  std::vector<int> placed;
  for (const auto& place : PlacementsOf(tags)) placed.push_back(place->CharacterId);
  EXPECT_EQ(placed, (std::vector<int>{2, 4, 2, 2, 6}));
  EXPECT_EQ(report.Images, 5u);
  EXPECT_EQ(report.SharedImages, 2u);
  EXPECT_EQ(report.RepeatedImages, 1u);
}

TEST(BuildSlideShow, ProgressRisesToOneHundred) {
  ScratchFolder dir;
  WriteBmp(dir / "p.bmp", 40, 30);
  std::vector<int> seen;
  BuildSlideShow({Row(dir / "p.bmp", "1"), Row(dir / "p.bmp", "2")}, To(dir / "show.swf"), {},
                 [&](int p) { seen.push_back(p); });
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.back(), 100);
}

// A failed build writes nothing and leaves an old result as it was.
class FailedBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "good.bmp", 40, 30);
    WriteFileText(dir / "corrupt.jpg", "this is not a picture");
    WriteFileText(dir / "show.swf", "old movie");
  }
  std::string ErrorOf(const std::vector<ImageRow>& rows, SlideShowSettings s,
                      const ImageMeasurer& m = {}) {
    if (s.ResultFile == "SlideShow.swf") s.ResultFile = dir / "show.swf";
    const auto before = FolderNames(dir.Path());
    std::string message = "no error";
    try {
      BuildSlideShow(rows, s, m);
    } catch (const EFlashError& e) {
      message = e.what();
    }
    EXPECT_EQ(FolderNames(dir.Path()), before) << "a file was left behind";
    EXPECT_EQ(ReadFileBytes(dir / "show.swf"), StringBytes("old movie"));
    return message;
  }
  ScratchFolder dir;
};

TEST_F(FailedBuild, MissingAndCorruptImagesAreNamed) {
  std::string e = ErrorOf({Row(dir / "good.bmp", "1"), Row(dir / "gone.png", "1")}, {});
  EXPECT_NE(e.find(dir / "gone.png"), std::string::npos) << e;
  e = ErrorOf({Row(dir / "corrupt.jpg", "1")}, {});
  EXPECT_NE(e.find(dir / "corrupt.jpg"), std::string::npos) << e;
}

TEST_F(FailedBuild, EveryUnreadableImageIsNamedOnceInOneRun) {
  WriteFileText(dir / "cut.png", "\x89PNG");
  const std::string e = ErrorOf({Row(dir / "gone.png", "1"), Row(dir / "good.bmp", "1"),
                                 Row(dir / "corrupt.jpg", "1"), Row(dir / "cut.png", "1")},
                                {});
  EXPECT_EQ(e.rfind("3 images cannot be read:\n", 0), 0u) << e;
  for (const char* name : {"gone.png", "corrupt.jpg", "cut.png"}) {
    const std::size_t at = e.find(dir / name);
    EXPECT_NE(at, std::string::npos) << name << " in " << e;
    EXPECT_EQ(e.find(dir / name, at + 1), std::string::npos) << name << " twice in " << e;
  }
  EXPECT_EQ(e.find("good.bmp"), std::string::npos) << e;
}

TEST(BuildSlideShow, ManyImagesLeftOutAreOneWarningLine) {
  ScratchFolder dir;
  WriteBmp(dir / "good.bmp", 40, 30);
  std::vector<ImageRow> rows = {Row(dir / "good.bmp", "1")};
  for (int i = 0; i < 5; ++i) rows.push_back(Row(dir / ("gone" + std::to_string(i) + ".png"), "1"));
  SlideShowSettings s = To(dir / "show.swf");
  s.SkipUnreadable = true;
  std::vector<std::string> warnings;
  const BuildReport report =
      BuildSlideShow(rows, s, {}, {}, {[&](const std::string& w) { warnings.push_back(w); }});
  EXPECT_EQ(report.Images, 1u);
  EXPECT_EQ(report.Skipped.size(), 5u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind("Left out 5 images that cannot be read: \"" + (dir / "gone0.png"), 0),
            0u)
      << warnings[0];
  EXPECT_NE(warnings[0].find(" and 2 more"), std::string::npos) << warnings[0];
}

TEST(BuildSlideShow, TheMoviesFrameLimitIsNotTheVideos) {
  // 3000 s + 277 s are 65541 frames: too many for a movie, not for a video.
  ScratchFolder dir;
  WriteBmp(dir / "good.bmp", 40, 30);
  const std::vector<ImageRow> rows = {Row(dir / "good.bmp", "3000"), Row(dir / "good.bmp", "277")};
  EXPECT_THROW(PlanSlideShow(rows, To(dir / "show.swf")), EFlashError);
  for (const char* video : {"show.mp4", "show.webm"}) {
    const ShowPlan plan = PlanSlideShow(rows, To(dir / video));
    EXPECT_EQ(plan.FrameCount, 65541) << video;
    // A video ends on its last slide: nothing loops back to the first.
    EXPECT_FALSE(plan.Options.Loop) << video;
  }
}

TEST_F(FailedBuild, TextsThatAreNotNumbers) {
  SlideShowSettings s;
  s.WidthText = "1024px";
  EXPECT_EQ(ErrorOf({}, s), "Stage width: '1024px' is not a valid integer value");
  s = {};
  s.HeightText = "";
  EXPECT_EQ(ErrorOf({}, s), "Stage height: '' is not a valid integer value");
  s = {};
  s.WidthText = "99999999999";
  EXPECT_EQ(ErrorOf({}, s), "Stage width: '99999999999' is not a valid integer value");
  EXPECT_EQ(ErrorOf({Row(dir / "good.bmp", "nan")}, {}),
            "Delay of " + (dir / "good.bmp") + ": 'nan' is not a number of seconds");
}

TEST_F(FailedBuild, StageSizesOutsideTheWindowsRange) {
  SlideShowSettings s;
  s.WidthText = "31";
  EXPECT_EQ(ErrorOf({}, s), "Stage width 31 is out of range (32..10000 pixels)");
  s = {};
  s.HeightText = "10001";
  EXPECT_EQ(ErrorOf({}, s), "Stage height 10001 is out of range (32..10000 pixels)");
}

TEST_F(FailedBuild, NegativeDelay) {
  EXPECT_EQ(ErrorOf({Row(dir / "good.bmp", "-3")}, {}),
            "Delay of " + (dir / "good.bmp") + ": -3 seconds is negative");
}

TEST_F(FailedBuild, TooManyFramesForTheSixteenBitCount) {
  // 3276 s + 1 frame fit (65521 frames); one more second does not.
  ScratchFolder ok;
  SlideShowSettings s;
  s.ResultFile = ok / "long.swf";
  BuildSlideShow({Row(dir / "good.bmp", "3276")}, s);
  const Bytes longFile = ReadFileBytes(ok / "long.swf");
  EXPECT_EQ(ToHex(Bytes(longFile.begin() + 19, longFile.begin() + 21)), "F1 FF");

  EXPECT_EQ(ErrorOf({Row(dir / "good.bmp", "3000"), Row(dir / "good.bmp", "277")}, {}),
            "The slide show is too long: 65541 frames at 20 frames per second; a movie holds "
            "at most 65535 frames, which is 54 minutes 36 seconds in all");
  // A delay whose frame count does not even fit 32 bits.
  EXPECT_EQ(ErrorOf({Row(dir / "good.bmp", "2000000000")}, {}),
            "The slide show is too long: 2147483648 frames at 20 frames per second; a movie "
            "holds at most 65535 frames, which is 54 minutes 36 seconds in all");
}

TEST_F(FailedBuild, MoreImagesThanSixteenBitCharacterIDsHold) {
  // Delays of 0 keep the frames few; the two IDs a picture takes would
  // wrap. The file measured at another size each time is another picture
  // each time; measured alike, it is one picture shown 32768 times. The
  // pause mark of a movie with keys takes two IDs of its own.
  const std::vector<ImageRow> rows(32768, Row(dir / "good.bmp", "0"));
  int32_t width = 0;
  auto growing = [&width](const std::string&) { return std::make_pair(++width, int32_t{30}); };
  SlideShowSettings noKeys;
  noKeys.Keys = false;
  EXPECT_EQ(ErrorOf(rows, noKeys, growing),
            "The slide show has too many different images: 32768; a movie holds at most 32767 "
            "(an image shown again counts once)");
  width = 0;
  EXPECT_EQ(ErrorOf(std::vector<ImageRow>(32767, Row(dir / "good.bmp", "0")), {}, growing),
            "The slide show has too many different images: 32767; a movie holds at most 32766 "
            "(an image shown again counts once)");
  SlideShowSettings s;
  s.ResultFile = dir / "many.swf";
  const BuildReport report = BuildSlideShow(rows, s);
  EXPECT_EQ(report.Images, 32768u);
  EXPECT_EQ(report.SharedImages, 32767u);
  EXPECT_EQ(report.RepeatedImages, 1u);

  // With fades a picture takes a third ID (the background beneath it as it
  // fades in): slides of two frames fading for one.
  SlideShowSettings fading;
  fading.FadeSeconds = 0.05;
  width = 0;
  EXPECT_EQ(ErrorOf(std::vector<ImageRow>(21845, Row(dir / "good.bmp", "0.1")), fading, growing),
            "The slide show has too many different images: 21845; a movie holds at most 21844 "
            "with fades (an image shown again counts once)");
}

TEST_F(FailedBuild, MeasurerThatFailsOrReportsNoPixels) {
  auto zero = [](const std::string&) { return std::make_pair(int32_t{0}, int32_t{30}); };
  EXPECT_EQ(ErrorOf({Row(dir / "good.bmp", "1")}, {}, zero),
            (dir / "good.bmp") + ": the image reports a size of 0 x 30 pixels");
  auto broken = [](const std::string& p) -> std::pair<int32_t, int32_t> {
    throw EFlashError(p + ": cannot measure");
  };
  EXPECT_EQ(ErrorOf({Row(dir / "good.bmp", "1")}, {}, broken),
            (dir / "good.bmp") + ": cannot measure");
}

TEST_F(FailedBuild, UnwritableResult) {
  SlideShowSettings s;
  s.ResultFile = dir / "no such folder/show.swf";
  const std::string e = ErrorOf({Row(dir / "good.bmp", "1")}, s);
  EXPECT_NE(e.find(s.ResultFile), std::string::npos) << e;
}

TEST_F(FailedBuild, MusicThatIsNotSound) {
  SlideShowSettings s;
  WriteFileText(dir / "tune.wav", "la la la");
  s.MusicFile = dir / "tune.wav";
  const std::string e = ErrorOf({Row(dir / "good.bmp", "1")}, s);
  EXPECT_EQ(e.rfind("Cannot read sound \"" + (dir / "tune.wav") + "\": ", 0), 0u) << e;
}

TEST(BuildSlideShow, MusicBecomesTheStreamSound) {
  ScratchFolder dir;
  WriteBmp(dir / "p.bmp", 40, 30);
  WriteWav(dir / "tune.wav", 22050, 22050);
  SlideShowSettings s = To(dir / "show.swf");
  s.MusicFile = dir / "tune.wav";
  BuildSlideShow({Row(dir / "p.bmp", "1")}, s);
  const std::vector<Tag> tags = TagsOf(ReadFileBytes(dir / "show.swf"), kHeader);
  // The stream head right after the background, and a block in every one of
  // the 21 frames (the sound loops to the end).
  ASSERT_GE(tags.size(), 2u);
  EXPECT_EQ(tags[1].Code, tag::SoundStreamHead2);
  EXPECT_EQ(CountOf(tags, tag::SoundStreamBlock), 21);
  EXPECT_EQ(CountOf(tags, tag::ShowFrame), 21);
}

}  // namespace
