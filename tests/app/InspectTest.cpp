// slideshow inspect: header and tag listings of movies written by the engine
// and of hand-made files, and the errors for files that are not whole SWFs.
#include <gtest/gtest.h>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"

namespace {

// The 30-byte movie of an empty slide show: background, one frame, End.
void SaveEmptyMovie(const std::string& file, bool compressed) {
  TFlashMovie movie(0, 0, 1024 * 20, 768 * 20, 20);
  movie.SetVersion(6);
  movie.BackgroundColor().R = 0x12;
  movie.BackgroundColor().G = 0x34;
  movie.BackgroundColor().B = 0x56;
  movie.Compressed = compressed;
  movie.AddFrames(1);
  movie.BuildBody();
  movie.SaveToFile(file);
}

const char* const kEmptyListing =
    "  version      6\n"
    "  file length  30 bytes\n"
    "  stage        1024 x 768 pixels, (0,0)-(20480,15360) twips\n"
    "  frame rate   20 frames per second\n"
    "  frame count  1\n"
    "  offset  code  name                   length  fields\n"
    "      21     9  SetBackgroundColor          3  color #123456\n"
    "      26     1  ShowFrame                   0  frame 1\n"
    "      28     0  End                         0\n";

TEST(Inspect, PlainAndCompressedMoviesListTheSameTags) {
  ScratchFolder dir;
  SaveEmptyMovie(dir / "plain.swf", false);
  SaveEmptyMovie(dir / "packed.swf", true);
  ASSERT_EQ(ReadFileBytes(dir / "plain.swf").size(), 30u);

  RunResult plain = RunSlideshow(dir.Path(), {"inspect", "plain.swf"});
  EXPECT_EQ(plain.Status, 0) << plain.Err;
  EXPECT_EQ(plain.Out, std::string("plain.swf\n  signature    FWS\n") + kEmptyListing);
  EXPECT_EQ(plain.Err, "");

  RunResult packed = RunSlideshow(dir.Path(), {"inspect", "packed.swf"});
  EXPECT_EQ(packed.Status, 0) << packed.Err;
  EXPECT_EQ(packed.Out, std::string("packed.swf\n  signature    CWS\n") + kEmptyListing);
}

// A plain movie of version 6 with a 1x1-pixel stage around the given tags.
Bytes MovieAround(const std::string& tagsHex) {
  Bytes tags = Hex(tagsHex);
  Bytes file = Hex("46 57 53 06 00 00 00 00  30 0A 00 A0  00 14  01 00");
  file.insert(file.end(), tags.begin(), tags.end());
  const uint32_t n = static_cast<uint32_t>(file.size());
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  return file;
}

TEST(Inspect, TagsWithoutAReaderAreListedByCodeAndLength) {
  ScratchFolder dir;
  // JPEGTables (8, 2 bytes), code 1000 (3 bytes), ShowFrame, End.
  WriteFileBytes(dir / "odd.swf", MovieAround("02 02 FF D8  03 FA 01 02 03  40 00  00 00"));
  RunResult r = RunSlideshow(dir.Path(), {"inspect", "odd.swf"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("      16     8  Unknown                     2  (JPEGTables, not read)\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("      20  1000  Unknown                     3\n"), std::string::npos)
      << r.Out;
}

struct BadFile {
  const char* what;
  Bytes bytes;
  const char* message;
};

TEST(Inspect, DamagedFilesFailWithAClearError) {
  const BadFile cases[] = {
      {"not an SWF", StringBytes("GIF89a is a picture\n"),
       "slideshow: bad.swf: not an SWF file (it does not begin with FWS or CWS)\n"},
      {"too short", Hex("46 57 53"), "slideshow: bad.swf: not an SWF file (too short)\n"},
      {"tag running past the end", MovieAround("43 02 00 00"),
       "slideshow: bad.swf: the tag at offset 16 (code 9, SetBackgroundColor) claims 3 bytes, "
       "but only 2 remain\n"},
      {"long tag header cut", MovieAround("7F 02 05 00"),
       "slideshow: bad.swf: the tag header at offset 16 runs past the end\n"},
      {"no End tag", MovieAround("40 00"), "slideshow: bad.swf: the tags end without an End tag\n"},
      {"header length beyond the file",
       [] {
         Bytes b = MovieAround("40 00 00 00");
         b[4] = 200;
         return b;
       }(),
       "slideshow: bad.swf: the file ends early: its header gives 200 bytes, it holds 20\n"},
      {"damaged compressed data", Hex("43 57 53 06 30 00 00 00 12 34 56 78"),
       "slideshow: bad.swf: damaged compressed data (incorrect header check) after 8 bytes\n"},
      {"body a reader refuses", MovieAround("42 02 00 00  00 00"),
       "slideshow: bad.swf: the tag at offset 16 (code 9, SetBackgroundColor) cannot be read: "
       "its fields run past its body\n"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    WriteFileBytes(dir / "bad.swf", c.bytes);
    RunResult r = RunSlideshow(dir.Path(), {"inspect", "bad.swf"});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.message);
  }
}

TEST(Inspect, UsageErrorsExitWithTwo) {
  ScratchFolder dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect"}, {"inspect", "a.swf", "b.swf"}, {"frobnicate"}, {}}) {
    RunResult r = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find("Try 'slideshow --help'"), std::string::npos) << r.Err;
  }
  RunResult missing = RunSlideshow(dir.Path(), {"inspect", "missing.swf"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("missing.swf"), std::string::npos) << missing.Err;
}

TEST(Cli, HelpAndVersion) {
  ScratchFolder dir;
  RunResult help = RunSlideshow(dir.Path(), {"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("build [-o FILE] [-s WxH] [-d SECONDS]"), std::string::npos);
  RunResult version = RunSlideshow(dir.Path(), {"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Out,
            std::string("slideshow (Pelmora SlideShow Maker) ") + SLIDESHOW_VERSION + "\n");
}

}  // namespace
