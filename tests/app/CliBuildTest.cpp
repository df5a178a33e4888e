// slideshow build, run as a program: options, inputs, the result file and
// the exit status of every kind of failure.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "ExternalReaders.h"
#include "TestUtil.h"

namespace {

// Frame count of a movie with a 1024 x 768 (or other 21-byte-header) stage.
std::string FrameCountHex(const Bytes& file) {
  return file.size() < 21 ? "" : ToHex(Bytes(file.begin() + 19, file.begin() + 21));
}

class CliBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "a.bmp", 64, 48);
    WriteBmp(dir / "b.bmp", 32, 32);
  }
  ScratchFolder dir;
};

TEST_F(CliBuild, DefaultNameLandsInTheCurrentFolderWithOneLineSaid) {
  RunResult r = RunSlideshow(dir.Path(), {"build", "--no-keys", "a.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err, "");  // no progress bar when stderr is not a terminal
  // 121 frames at 20 a second; the file is 10,4xx bytes.
  EXPECT_EQ(r.Out.substr(0, 44), "Wrote SlideShow.swf: 1 image, 6 seconds, 10 ");
  EXPECT_EQ(r.Out.substr(r.Out.size() - 4), " KB\n");
  const Bytes file = ReadFileBytes(dir / "SlideShow.swf");
  EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 4)), "46 57 53 06");
  EXPECT_EQ(FrameCountHex(file), "79 00");  // 6 s default: 120 + 1 frames
}

TEST_F(CliBuild, DelayOptionAppliesToTheInputsThatFollow) {
  RunResult r = RunSlideshow(
      dir.Path(), {"build", "--no-keys", "-o", "show.swf", "-d", "2", "a.bmp", "-d", "3", "b.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FrameCountHex(ReadFileBytes(dir / "show.swf")), "65 00");  // 101 frames

  // The listing shows the replace flag on the second placement only.
  RunResult listing = RunSlideshow(dir.Path(), {"inspect", "show.swf"});
  EXPECT_NE(listing.Out.find("PlaceObject2               12  depth 1, character 2, scale 16 "
                             "(0x100000) 16 (0x100000)\n"),
            std::string::npos)
      << listing.Out;
  EXPECT_NE(listing.Out.find("depth 1, character 4, replace, scale 24 (0x180000) 24 (0x180000)"),
            std::string::npos)
      << listing.Out;
}

TEST_F(CliBuild, StageSizeOption) {
  struct Case {
    const char* size;
    const char* rect;  // the header's RECT after signature, version and length
  } cases[] = {
      // 800 x 600 pixels = 16000 x 12000 twips: a RECT of 15-bit values.
      {"800x600", "78 00 07 D0 00 00 17 70 00"},
      // Presets: 1280 x 720 = 25600 x 14400 twips, 1024 x 768, 1920 x 1080.
      {"hd", "80 00 03 20 00 00 01 C2 00"},
      {"xga", "80 00 02 80 00 00 01 E0 00"},
      // 38400 twips need 17 bits a value.
      {"fullhd", "88 00 01 2C 00 00 00 2A 30 00"},
  };
  for (const Case& c : cases) {
    RunResult r = RunSlideshow(dir.Path(), {"build", "-s", c.size, "-o", "small.swf", "b.bmp"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    const Bytes file = ReadFileBytes(dir / "small.swf");
    const std::size_t n = Hex(c.rect).size();
    ASSERT_GT(file.size(), 8 + n) << c.size;
    EXPECT_EQ(ToHex(Bytes(file.begin() + 8, file.begin() + 8 + static_cast<long>(n))), c.rect)
        << c.size;
  }
}

TEST_F(CliBuild, ListFileAndFolderInputs) {
  mkdir((dir / "lists").c_str(), 0755);
  // SECONDS<TAB>PATH or a bare PATH (taking the current -d); CRLF and blank
  // lines are fine; relative paths start at the list's folder.
  WriteFileText(dir / "lists/show.txt", "2\t../a.bmp\r\n\r\n../b.bmp\r\n");
  RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "list.swf", "-d", "3", "@lists/show.txt"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FrameCountHex(ReadFileBytes(dir / "list.swf")), "65 00");

  mkdir((dir / "pics").c_str(), 0755);
  mkdir((dir / "pics/.thumbs").c_str(), 0755);
  const std::string examples = std::string(SOURCE_DIR) + "/examples/";
  // Extensions match in any letter case, as a camera's IMG_0001.JPG needs.
  WriteFileBytes(dir / "pics/one.PNG", ReadFileBytes(examples + "02_bars.png"));
  WriteFileBytes(dir / "pics/.thumbs/two.gif", ReadFileBytes(examples + "03_pattern.gif"));
  WriteFileBytes(dir / "pics/notes.txt", StringBytes("not a picture"));
  r = RunSlideshow(dir.Path(), {"build", "-o", "folder.swf", "-d", "1", "pics"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(FrameCountHex(ReadFileBytes(dir / "folder.swf")), "15 00");  // one image, 20 + 1
}

TEST_F(CliBuild, AnImageShownAgainIsStoredOnceAndTheLineSaysSo) {
  // A title card before each of 3,000 slides of one other photo, a second
  // each at one frame a second: 6,000 slides, 2 pictures stored.
  const Bytes card = ReadFileBytes(std::string(SOURCE_DIR) + "/examples/01_testcard.jpg");
  WriteFileBytes(dir / "card.jpg", card);
  std::string list;
  for (int i = 0; i < 3000; ++i) list += "card.jpg\nb.bmp\n";
  WriteFileText(dir / "show.txt", list);
  RunResult r =
      RunSlideshow(dir.Path(), {"build", "-o", "show.swf", "--fps", "1", "-d", "1", "@show.txt"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  // 6,001 seconds: the last slide holds the extra frame.
  EXPECT_EQ(r.Out.substr(0, 57), "Wrote show.swf: 6000 images, 1 hour 40 minutes 1 second, ");
  EXPECT_EQ(r.Out.substr(r.Out.size() - 45), "; 2 images shown more than once, stored once\n");
  const Bytes file = ReadFileBytes(dir / "show.swf");
  EXPECT_EQ(FrameCountHex(file), "71 17");  // 6,001 frames
  // The two pictures once, and a placement and a frame a slide.
  EXPECT_LT(file.size(), card.size() + ReadFileBytes(dir / "b.bmp").size() + 6000 * 40);
  EXPECT_EQ(ExternalReaderComplaints(dir / "show.swf"), "");

  // Without a picture shown again the line says nothing of it.
  r = RunSlideshow(dir.Path(), {"build", "-o", "two.swf", "a.bmp", "b.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.find("more than once"), std::string::npos) << r.Out;
  r = RunSlideshow(dir.Path(), {"build", "-o", "once.swf", "a.bmp", "b.bmp", "a.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(r.Out.size() - 44), "; 1 image shown more than once, stored once\n");
}

TEST_F(CliBuild, OpenHandsTheResultToTheDesktop) {
  // A stand-in for xdg-open that notes what it was asked to open, and one
  // for xdg-mime that names an application for SWF files.
  mkdir((dir / "bin").c_str(), 0755);
  WriteFileText(dir / "bin/xdg-open", "#!/bin/sh\necho \"$@\" > \"" + (dir / "opened") + "\"\n");
  chmod((dir / "bin/xdg-open").c_str(), 0755);
  WriteFileText(dir / "bin/xdg-mime", "#!/bin/sh\necho flashplayer.desktop\n");
  chmod((dir / "bin/xdg-mime").c_str(), 0755);
  const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (dir.Path() + "/bin:" + oldPath).c_str(), 1);
  // A desktop to open it on (without one, --open serves the movie instead).
  const char* oldDisplay = getenv("DISPLAY");
  const std::string display = oldDisplay ? oldDisplay : "";
  setenv("DISPLAY", ":0", 1);
  RunResult quiet = RunSlideshow(dir.Path(), {"build", "-o", "quiet.swf", "a.bmp"});
  usleep(300000);
  EXPECT_FALSE(Exists(dir / "opened")) << "opened without --open";
  RunResult open = RunSlideshow(dir.Path(), {"build", "-o", "open.swf", "--open", "a.bmp"});
  setenv("PATH", oldPath.c_str(), 1);
  if (oldDisplay)
    setenv("DISPLAY", display.c_str(), 1);
  else
    unsetenv("DISPLAY");
  EXPECT_EQ(quiet.Status, 0) << quiet.Err;
  EXPECT_EQ(open.Status, 0) << open.Err;
  for (int i = 0; i < 100 && ReadFileBytes(dir / "opened").empty(); ++i) usleep(20000);
  EXPECT_EQ(ReadFileBytes(dir / "opened"), StringBytes("open.swf\n"));
}

struct FailCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* says;
};

TEST_F(CliBuild, FailuresLeaveNoFileAndTheOldResultUnchanged) {
  WriteFileText(dir / "corrupt.jpg", "this is not a picture");
  WriteFileText(dir / "bad.txt", "0\ta.bmp\n");
  WriteFileText(dir / "tune.wav", "la la la");
  const FailCase cases[] = {
      {"missing image", {"gone.jpg"}, 1, "gone.jpg"},
      {"corrupt image", {"corrupt.jpg"}, 1, "corrupt.jpg"},
      {"size too small", {"-s", "31x600", "a.bmp"}, 2, "invalid size '31x600'"},
      {"size not WxH", {"-s", "big", "a.bmp"}, 2, "invalid size 'big'"},
      {"delay 0", {"-d", "0", "a.bmp"}, 2, "option -d: invalid delay '0'"},
      {"delay too long", {"-d", "10001", "a.bmp"}, 2, "invalid delay '10001'"},
      {"delay in a list", {"@bad.txt"}, 1, "bad.txt:1: invalid delay '0'"},
      {"too many frames", {"-d", "3000", "a.bmp", "b.bmp"}, 1, "too long: 120001 frames"},
      {"unwritable result", {"-o", "a.bmp/folder.swf", "b.bmp"}, 1, "a.bmp/folder.swf"},
      {"unknown option", {"--fast", "a.bmp"}, 2, "unknown option '--fast'"},
      {"option without value", {"a.bmp", "-d"}, 2, "option '-d' needs a value"},
      {"music that is not sound",
       {"--music", "tune.wav", "a.bmp"},
       1,
       "Cannot read sound \"tune.wav\": "},
      {"missing music", {"--music", "gone.wav", "a.bmp"}, 1, "gone.wav"},
  };
  WriteFileText(dir / "show.swf", "old movie");
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto before = FolderNames(dir.Path());
    std::vector<std::string> args{"build", "-o", "show.swf"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(r.Status, c.status) << r.Err;
    EXPECT_EQ(r.Err.rfind("slideshow: ", 0), 0u) << r.Err;
    EXPECT_NE(r.Err.find(c.says), std::string::npos) << r.Err;
    EXPECT_EQ(FolderNames(dir.Path()), before);
    EXPECT_EQ(ReadFileBytes(dir / "show.swf"), StringBytes("old movie"));
  }
}

// The movie of the example images, as the README's demo writes it, opens in
// standard readers and every bitmap in it decodes.
TEST(Samples, TheDemoMovieOpensInStandardReadersAndItsBitmapsDecode) {
  ScratchFolder dir;
  const std::string examples = std::string(SOURCE_DIR) + "/examples/";
  RunResult all =
      RunSlideshow(dir.Path(), {"build", "-o", "all.swf", "-d", "2", examples + "01_testcard.jpg",
                                examples + "02_bars.png", examples + "03_pattern.gif",
                                examples + "04_colours.bmp", examples + "05_gradient.jpg"});
  ASSERT_EQ(all.Status, 0) << all.Err;
  EXPECT_EQ(ExternalReaderComplaints(dir / "all.swf", true), "");
}

}  // namespace
