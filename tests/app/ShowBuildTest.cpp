// The streaming slide-show build with the photo options: tags in the frame
// that first shows them, the stop script, the background, images scaled down,
// fades and motion, threads that do not change the bytes, and failures and
// cancels that leave nothing behind.
#include <gtest/gtest.h>

#include <atomic>

#include "AppTestUtil.h"
#include "ExternalReaders.h"
#include "TestUtil.h"
#include "app/build/Build.h"
#include "app/inspect/Inspect.h"
#include "platform/ImageFixtures.h"
#include "platform/ImageSize.h"
#include "swf/SWFConst.h"

namespace {

ImageRow Row(const std::string& path, const std::string& delay = "1") {
  ImageRow row = ImageRow::FromPath(path);
  row.Delay = std::stod(delay);
  return row;
}

// The movie's tags as "Name" words, runs of ShowFrame as "ShowFrame×N".
std::string TagOrder(const std::string& file) {
  const SwfListing listing = InspectSwf(ReadFileBytes(file), file);
  std::string out;
  int frames = 0;
  auto flush = [&] {
    if (frames)
      out += (out.empty() ? "" : " ") + std::string("ShowFrame×") + std::to_string(frames);
    frames = 0;
  };
  for (const SwfTagLine& t : listing.Tags) {
    if (t.Code == tag::ShowFrame) {
      ++frames;
      continue;
    }
    flush();
    out += (out.empty() ? "" : " ") + t.Name;
  }
  flush();
  return out;
}

std::vector<SwfTagLine> TagsNamed(const std::string& file, uint16_t code) {
  std::vector<SwfTagLine> out;
  for (const SwfTagLine& t : InspectSwf(ReadFileBytes(file), file).Tags)
    if (t.Code == code) out.push_back(t);
  return out;
}

void WritePng(const std::string& file, int w, int h, uint8_t shade) {
  PngLayout layout;
  layout.Width = w;
  layout.Height = h;
  layout.Rows.assign(static_cast<std::size_t>(h), Bytes(static_cast<std::size_t>(w) * 3, shade));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) layout.Rows[y][x * 3] = static_cast<uint8_t>(x * 255 / w);
  WriteFileBytes(file, MakePng(layout));
}

std::size_t FileSizeOf(const std::string& file) {
  return ReadFileBytes(file).size();
}

std::vector<ImageRow> Examples() {
  std::vector<ImageRow> rows;
  for (const char* name :
       {"01_testcard.jpg", "02_bars.png", "03_pattern.gif", "04_colours.bmp", "05_gradient.jpg"})
    rows.push_back(Row(std::string(SOURCE_DIR) + "/examples/" + name, "1"));
  return rows;
}

class ShowBuild : public ::testing::Test {
 protected:
  // The slides' own timeline, without the keys' script and pause mark.
  SlideShowSettings To(const std::string& name) {
    SlideShowSettings s;
    s.ResultFile = dir / name;
    s.Keys = false;
    return s;
  }
  ScratchFolder dir;
};

TEST_F(ShowBuild, EachBitmapComesInTheFrameThatFirstShowsIt) {
  WriteBmp(dir / "a.bmp", 64, 48);
  WriteBmp(dir / "b.bmp", 32, 32);
  WriteBmp(dir / "c.bmp", 16, 16);
  BuildSlideShow({Row(dir / "a.bmp", "1"), Row(dir / "b.bmp", "2"), Row(dir / "c.bmp", "1")},
                 To("show.swf"));
  EXPECT_EQ(TagOrder(dir / "show.swf"),
            "SetBackgroundColor "
            "DefineBitsLossless DefineShape2 PlaceObject2 ShowFrame×20 "
            "DefineBitsLossless DefineShape2 PlaceObject2 ShowFrame×40 "
            "DefineBitsLossless DefineShape2 PlaceObject2 ShowFrame×21 End");

  // With a fade the next bitmap comes before the fade's first frame: here
  // 0.25 s (5 frames) before the end of each slide's time.
  SlideShowSettings fade = To("fade.swf");
  fade.FadeSeconds = 0.25;
  fade.Loop = false;
  BuildSlideShow({Row(dir / "a.bmp", "1"), Row(dir / "b.bmp", "2"), Row(dir / "c.bmp", "1")}, fade);
  // A picture that fades in comes with the background shape beneath it;
  // both are placed and changed in each frame of the fade, and both go
  // when the slide stands alone.
  std::string fading;
  for (int k = 0; k < 5; ++k) fading += "PlaceObject2 PlaceObject2 ShowFrame×1 ";
  EXPECT_EQ(TagOrder(dir / "fade.swf"),
            "SetBackgroundColor "
            "DefineBitsLossless DefineShape2 PlaceObject2 ShowFrame×15 "
            "DefineBitsLossless DefineShape2 DefineShape2 " +
                fading +
                "RemoveObject2 RemoveObject2 PlaceObject2 ShowFrame×35 "
                "DefineBitsLossless DefineShape2 DefineShape2 " +
                fading +
                "RemoveObject2 RemoveObject2 PlaceObject2 ShowFrame×20 DoAction ShowFrame×1 "
                "End");
}

// The placement tags of a movie, whole (header and body), each with the
// number of the frame it stands in (from 0).
std::vector<std::string> PlacementsByFrame(const std::string& file) {
  const Bytes bytes = ReadFileBytes(file);
  std::vector<std::string> out;
  int frame = 0;
  for (const SwfTagLine& t : InspectSwf(bytes, file).Tags) {
    if (t.Code == tag::ShowFrame) ++frame;
    if (t.Code != tag::PlaceObject2 && t.Code != tag::RemoveObject2) continue;
    const auto at = bytes.begin() + t.Offset;
    out.push_back(std::to_string(frame) + ": " + ToHex(Bytes(at, at + 2 + t.Length)));
  }
  return out;
}

TEST_F(ShowBuild, FadesAreWrittenAsRisingAlphaThenADepthSwap) {
  WritePng(dir / "a.png", 32, 32, 0x10);
  WritePng(dir / "b.png", 32, 32, 0x90);
  SlideShowSettings s = To("fade.swf");
  s.WidthText = s.HeightText = "32";
  s.FadeSeconds = 0.15;  // 3 frames
  BuildSlideShow({Row(dir / "a.png"), Row(dir / "b.png")}, s);
  // Scale 1.0 (18-bit fields: C9 00 00 40 00 00); alpha multipliers 64, 128
  // and 192 of 256 with the colour ones at 256 (10-bit fields). Each
  // picture takes three IDs: bitmap, shape, and the background shape
  // beneath it while it fades in.
  EXPECT_EQ(PlacementsByFrame(dir / "fade.swf"),
            (std::vector<std::string>{
                // slide 1 (shape 2) at depth 1
                "0: 8B 06 06 01 00 02 00 C9 00 00 40 00 00",
                // slide 2 (shape 5) comes in at depth 3 over the last three
                // frames, its background (shape 6) at depth 2 beneath it
                // with the same matrix and opacity
                "17: 91 06 0E 02 00 06 00 C9 00 00 40 00 00 69 00 40 10 01 00",
                "17: 91 06 0E 03 00 05 00 C9 00 00 40 00 00 69 00 40 10 01 00",
                "18: 89 06 09 02 00 69 00 40 10 02 00",
                "18: 89 06 09 03 00 69 00 40 10 02 00",
                "19: 89 06 09 02 00 69 00 40 10 03 00",
                "19: 89 06 09 03 00 69 00 40 10 03 00",
                // then stands alone at depth 1, at full strength
                "20: 02 07 02 00",
                "20: 02 07 03 00",
                "20: 8B 06 07 01 00 05 00 C9 00 00 40 00 00",
                // the movie loops: slide 1 fades in over the last three
                // frames, with its own background (shape 3)
                "38: 91 06 0E 02 00 03 00 C9 00 00 40 00 00 69 00 40 10 01 00",
                "38: 91 06 0E 03 00 02 00 C9 00 00 40 00 00 69 00 40 10 01 00",
                "39: 89 06 09 02 00 69 00 40 10 02 00",
                "39: 89 06 09 03 00 69 00 40 10 02 00",
                "40: 89 06 09 02 00 69 00 40 10 03 00",
                "40: 89 06 09 03 00 69 00 40 10 03 00",
            }));
}

TEST_F(ShowBuild, NoLoopStopsOnTheLastFrameAndTheBackgroundIsTheStageColour) {
  WriteBmp(dir / "a.bmp", 64, 48);
  SlideShowSettings s = To("stop.swf");
  s.Loop = false;
  s.Background = 0x202A30;
  BuildSlideShow({Row(dir / "a.bmp", "1")}, s);
  const Bytes file = ReadFileBytes(dir / "stop.swf");
  // SetBackgroundColor 20 2A 30 right after the 21-byte header.
  EXPECT_EQ(ToHex(Bytes(file.begin() + 21, file.begin() + 26)), "43 02 20 2A 30");
  // The last frame: DoAction (code 12) with Stop (07) and the end of the
  // actions, then ShowFrame and End.
  EXPECT_EQ(ToHex(Bytes(file.end() - 8, file.end())), "02 03 07 00 40 00 00 00");
  EXPECT_EQ(TagsNamed(dir / "stop.swf", tag::DoAction).size(), 1u);
}

TEST_F(ShowBuild, TheNumberOfThreadsDoesNotChangeTheBytes) {
  for (const bool photoOptions : {false, true}) {
    SlideShowSettings one = To("one.swf"), four = To("four.swf");
    for (SlideShowSettings* s : {&one, &four}) {
      if (!photoOptions) continue;
      s->Center = true;
      s->Resize = 1;
      s->FadeSeconds = 0.5;
      s->Motion = true;
      s->WidthText = "320";
      s->HeightText = "240";
    }
    one.Jobs = 1;
    four.Jobs = 4;
    std::vector<ImageRow> rows = Examples();
    const std::vector<ImageRow> more = Examples();
    rows.insert(rows.end(), more.begin(), more.end());
    BuildSlideShow(rows, one);
    BuildSlideShow(rows, four);
    const Bytes a = ReadFileBytes(dir / "one.swf"), b = ReadFileBytes(dir / "four.swf");
    EXPECT_GT(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "photo options " << photoOptions;
  }
}

TEST_F(ShowBuild, ResizeKeepsThePixelsShownAndJpegStaysJpeg) {
  WritePng(dir / "big.png", 400, 300, 0x40);
  WritePng(dir / "small.png", 40, 30, 0x80);
  const std::string jpeg = std::string(SOURCE_DIR) + "/examples/01_testcard.jpg";
  const auto [jw, jh] = ReadImageSize(jpeg);
  ASSERT_GT(jw, 100);
  struct Case {
    int resize;
    std::string big, small, photo;  // bitmap sizes in the movie
  } cases[] = {
      {0, "400 x 300", "40 x 30", std::to_string(jw) + " x " + std::to_string(jh)},
      {1, "100 x 75", "40 x 30", "100 x " + std::to_string((jh * 100 + jw / 2) / jw)},
      {2, "200 x 150", "40 x 30", "200 x " + std::to_string((jh * 200 + jw / 2) / jw)},
  };
  for (const Case& c : cases) {
    SlideShowSettings s = To("resized.swf");
    s.WidthText = "100";
    s.HeightText = "100";
    s.Resize = c.resize;
    BuildSlideShow({Row(dir / "big.png"), Row(dir / "small.png"), Row(jpeg)}, s);
    const SwfListing listing = InspectSwf(ReadFileBytes(dir / "resized.swf"), "resized.swf");
    std::vector<std::string> sizes;
    for (const SwfTagLine& t : listing.Tags) {
      if (t.Code != tag::DefineBitsLossless && t.Code != tag::DefineBitsJPEG2) continue;
      sizes.push_back(t.Fields);
    }
    ASSERT_EQ(sizes.size(), 3u) << c.resize;
    EXPECT_NE(sizes[0].find(c.big), std::string::npos) << c.resize << ": " << sizes[0];
    EXPECT_NE(sizes[1].find(c.small), std::string::npos) << c.resize << ": " << sizes[1];
    EXPECT_EQ(listing.JpegImages, 1u) << c.resize;
    EXPECT_EQ(listing.LosslessImages, 2u) << c.resize;
    if (c.resize == 0) {
      EXPECT_NE(sizes[2].find("JPEG data " + std::to_string(FileSizeOf(jpeg))), std::string::npos)
          << "kept byte for byte: " << sizes[2];
      continue;
    }
    // The scaled JPEG's own frame header gives its size: the body holds the
    // ID and the FF D9 FF D8 prefix before the JPEG data.
    const SwfTagLine jpegTag = TagsNamed(dir / "resized.swf", tag::DefineBitsJPEG2).at(0);
    const Bytes file = ReadFileBytes(dir / "resized.swf");
    const auto body = file.begin() + jpegTag.Offset + 6;
    TMemoryStream data(Bytes(body + 6, body + jpegTag.Length));
    const auto [w, h] = ReadImageSize(data, "scaled JPEG");
    EXPECT_EQ(std::to_string(w) + " x " + std::to_string(h), c.photo);
  }
}

TEST_F(ShowBuild, AJpegCutShortIsRefusedWhenScaledDownToo) {
  const Bytes whole = ReadFileBytes(std::string(SOURCE_DIR) + "/examples/01_testcard.jpg");
  WriteFileBytes(dir / "cut.jpg", Bytes(whole.begin(), whole.begin() + whole.size() * 2 / 3));
  for (const int resize : {0, 1}) {
    SlideShowSettings s = To("cut.swf");
    s.WidthText = s.HeightText = "64";
    s.Resize = resize;
    try {
      BuildSlideShow({Row(dir / "cut.jpg")}, s);
      ADD_FAILURE() << "built with resize " << resize;
    } catch (const EFlashError& e) {
      EXPECT_NE(std::string(e.what()).find("cut.jpg"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(Exists(dir / "cut.swf")) << "resize " << resize;
    unlink((dir / "cut.swf").c_str());
  }
}

TEST_F(ShowBuild, EveryOptionTogetherOpensInTheStandardReaders) {
  WriteWav(dir / "tune.wav", 22050, 22050 * 3);
  SlideShowSettings s = To("all.swf");
  s.WidthText = "640";
  s.HeightText = "360";
  s.Center = true;
  s.NoEnlarge = true;
  s.Resize = 2;
  s.FadeSeconds = 0.5;
  s.Motion = true;
  s.Loop = false;
  s.Background = 0x202020;
  s.MusicFile = dir / "tune.wav";
  const BuildReport report = BuildSlideShow(Examples(), s);
  EXPECT_EQ(report.Images, 5u);
  EXPECT_EQ(ExternalReaderComplaints(dir / "all.swf", true), "");
}

TEST_F(ShowBuild, AFailingImageLeavesNoFileWhileOthersArePrepared) {
  WriteFileText(dir / "show.swf", "old result");
  std::vector<ImageRow> rows;
  for (int i = 0; i < 12; ++i) {
    const std::string name = dir / ("p" + std::to_string(i) + ".png");
    WritePng(name, 200, 150, static_cast<uint8_t>(i * 20));
    rows.push_back(Row(name));
  }
  // The ninth image is cut short after its header: measured, then refused.
  Bytes broken = ReadFileBytes(rows[8].FullPath());
  broken.resize(broken.size() / 2);
  WriteFileBytes(rows[8].FullPath(), broken);
  SlideShowSettings s = To("show.swf");
  s.Jobs = 4;
  try {
    BuildSlideShow(rows, s);
    FAIL() << "the build succeeded";
  } catch (const EFlashError& e) {
    EXPECT_NE(std::string(e.what()).find("p8.png"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ReadFileBytes(dir / "show.swf"), StringBytes("old result"));
  std::vector<std::string> names = FolderNames(dir.Path());
  EXPECT_EQ(names.size(), 13u);  // the twelve pictures and the old result

  // Left out with a warning when asked.
  s.SkipUnreadable = true;
  std::vector<std::string> warnings;
  const BuildReport report =
      BuildSlideShow(rows, s, {}, {}, {[&](const std::string& w) { warnings.push_back(w); }});
  EXPECT_EQ(report.Images, 11u);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("p8.png"), std::string::npos) << warnings[0];
  EXPECT_EQ(report.Skipped, std::vector<std::string>{rows[8].FullPath()});
}

TEST_F(ShowBuild, CancelStopsTheBuildAndWritesNothing) {
  WriteFileText(dir / "show.swf", "old result");
  std::vector<ImageRow> rows;
  for (int i = 0; i < 6; ++i) {
    const std::string name = dir / ("p" + std::to_string(i) + ".png");
    WritePng(name, 100, 80, static_cast<uint8_t>(i * 30));
    rows.push_back(Row(name));
  }
  std::atomic<bool> cancel{false};
  BuildHooks hooks;
  hooks.Cancel = &cancel;
  EXPECT_THROW(BuildSlideShow(
                   rows, To("show.swf"), {},
                   [&](int percent) {
                     if (percent > 20) cancel = true;
                   },
                   hooks),
               EBuildCancelled);
  EXPECT_EQ(ReadFileBytes(dir / "show.swf"), StringBytes("old result"));
  EXPECT_EQ(FolderNames(dir.Path()).size(), 7u);
}

}  // namespace
