// slideshow build, as a careful user meets it: results of the wrong kind or
// that are one of the inputs are refused, missing folders of the result are
// made, nothing is adjusted or left out without a word, and typing mistakes
// get a suggestion.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "AppTestUtil.h"
#include "TestUtil.h"

namespace {

class CliCarefulUser : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "a.bmp", 64, 48);
    WriteBmp(dir / "b.bmp", 32, 32);
    // The same file under a second name: a hard link and a symbolic link.
    WriteBmp(dir / "pic.bmp", 40, 40);
    ASSERT_EQ(link((dir / "pic.bmp").c_str(), (dir / "hard.swf").c_str()), 0);
    ASSERT_EQ(symlink("pic.bmp", (dir / "soft.swf").c_str()), 0);
    WriteWav(dir / "song.wav", 8000, 8000);
    ASSERT_EQ(link((dir / "song.wav").c_str(), (dir / "song.swf").c_str()), 0);
    WriteFileText(dir / "list.swf", "a.bmp\n");
    WriteFileText(dir / "typo.list",
                  "# a comment\n#fdae 1\n#TODO more photos\n#centre\n#center\na.bmp\n");
    WriteFileText(dir / "bom.list",
                  "\xEF\xBB\xBF"
                  "a.bmp\n");
    WriteFileBytes(dir / "nul.list", StringBytes(std::string("a.bmp\nb\0.bmp\n", 14)));
    // A folder as it comes from a Mac: companions and hidden files that only
    // look like images.
    mkdir((dir / "photos").c_str(), 0755);
    mkdir((dir / "photos/.thumbs").c_str(), 0755);
    WriteBmp(dir / "photos/IMG_1.bmp", 32, 32);
    WriteFileText(dir / "photos/._IMG_1.bmp", "Mac OS X AppleDouble");
    WriteFileText(dir / "photos/.hidden.bmp", "not a picture");
    WriteFileText(dir / "photos/.thumbs/t.bmp", "not a picture");
    WriteBmp(dir / ".shown.bmp", 32, 32);
  }
  ScratchFolder dir;
};

TEST_F(CliCarefulUser, RefusalsWarningsAndSuggestions) {
  const std::string kinds =
      ": a result is .swf (Flash movie), .mp4 (MP4 video) or .webm (WebM video), ";
  const std::string overwrite = ": the result would overwrite the input ";
  struct Case {
    std::vector<std::string> args;  // after "build"
    int status;
    std::string err;  // standard error, whole
    std::string out;  // the start of standard output
    std::vector<std::string> made;
    std::vector<std::string> notMade;
  } cases[] = {
      // The result's kind comes from its extension, in any letter case.
      {{"-o", "IMG_0001.jpg", "a.bmp"},
       1,
       "slideshow: IMG_0001.jpg" + kinds + "not .jpg\n",
       "",
       {},
       {"IMG_0001.jpg"}},
      {{"-o", "show.png", "a.bmp"}, 1, "slideshow: show.png" + kinds + "not .png\n", "", {}, {}},
      {{"-o", "notes.txt", "a.bmp"}, 1, "slideshow: notes.txt" + kinds + "not .txt\n", "", {}, {}},
      {{"-o", "show", "a.bmp"}, 1, "slideshow: show" + kinds + "no extension\n", "", {}, {"show"}},
      {{"-o", "UP.SWF", "a.bmp"}, 0, "", "Wrote UP.SWF: 1 image", {"UP.SWF"}, {}},
      // A result that is one of the inputs, whatever the name it goes by.
      {{"-o", "hard.swf", "pic.bmp"},
       1,
       "slideshow: hard.swf" + overwrite + "\"pic.bmp\"\n",
       "",
       {},
       {}},
      {{"-o", "soft.swf", "a.bmp", "pic.bmp"},
       1,
       "slideshow: soft.swf" + overwrite + "\"pic.bmp\"\n",
       "",
       {},
       {}},
      {{"-o", "song.swf", "--music", "song.wav", "a.bmp"},
       1,
       "slideshow: song.swf" + overwrite + "\"song.wav\"\n",
       "",
       {},
       {}},
      {{"-o", "list.swf", "@list.swf"},
       1,
       "slideshow: list.swf" + overwrite + "of the same name\n",
       "",
       {},
       {}},
      // Missing folders of the result are made, and the summary says so.
      {{"--html", "-o", "site/show.swf", "a.bmp"},
       0,
       "",
       "Wrote site/show.swf (created site/): 1 image",
       {"site/show.swf", "site/show.html"},
       {}},
      {{"-o", "deep/er/show.swf", "a.bmp"},
       0,
       "",
       "Wrote deep/er/show.swf (created deep/er/): 1 image",
       {"deep/er/show.swf"},
       {}},
      {{"-o", "a.bmp/show.swf", "b.bmp"},
       1,
       "slideshow: Cannot create folder \"a.bmp\" for a.bmp/show.swf: it exists and is not a "
       "folder\n",
       "",
       {},
       {}},
      // A build that fails takes away the folders it made.
      {{"-o", "gone/show.swf", "missing.bmp"}, 1, "", "", {}, {"gone"}},
      // Nothing adjusted or left out silently.
      {{"-o", "fade.swf", "--fade", "7", "-d", "4", "a.bmp", "b.bmp"},
       0,
       "slideshow: warning: fade of 7 s shortened to 2 s: a fade lasts at most half the shorter "
       "of its two slides\n",
       "Wrote fade.swf: 2 images",
       {},
       {}},
      {{"-o", "typo.swf", "@typo.list"},
       0,
       "slideshow: warning: typo.list:2: unknown directive #fdae, line ignored (did you mean "
       "#fade?)\n"
       "slideshow: warning: typo.list:4: unknown directive #centre, line ignored (did you mean "
       "#center?)\n",
       "Wrote typo.swf: 1 image",
       {},
       {}},
      {{"-o", "bom.swf", "@bom.list"}, 0, "", "Wrote bom.swf: 1 image", {}, {}},
      {{"-o", "nul.swf", "@nul.list"},
       1,
       "slideshow: nul.list:2: the line holds a NUL byte\n",
       "",
       {},
       {"nul.swf"}},
      // Folder scans leave hidden files out; named files are read.
      {{"-o", "mac.swf", "photos"}, 0, "", "Wrote mac.swf: 1 image", {}, {}},
      {{"-o", "named.swf", ".shown.bmp"}, 0, "", "Wrote named.swf: 1 image", {}, {}},
      // Typing mistakes get the nearest name.
      {{"--fdae", "1", "a.bmp"},
       2,
       "slideshow: unknown option '--fdae'; did you mean --fade?\n"
       "Try 'slideshow --help' for more information.\n",
       "",
       {},
       {}},
      {{"--quite", "a.bmp"},
       2,
       "slideshow: unknown option '--quite'; did you mean --quiet?\n"
       "Try 'slideshow --help' for more information.\n",
       "",
       {},
       {}},
      {{"-s", "fulhd", "a.bmp"},
       2,
       "slideshow: option -s: invalid size 'fulhd' (WxH expected, each from 32 to 10000 pixels, "
       "or hd, fullhd, 4k, xga); did you mean fullhd?\n"
       "Try 'slideshow --help' for more information.\n",
       "",
       {},
       {}},
      // Quiet: errors only.
      {{"-q", "-o", "quiet.swf", "--fade", "7", "-d", "4", "a.bmp", "b.bmp"},
       0,
       "",
       "",
       {"quiet.swf"},
       {}},
      {{"--quiet", "-o", "quiet.swf", "gone.bmp"}, 1, "slideshow: ", "", {}, {}},
  };
  const Bytes pic = ReadFileBytes(dir / "pic.bmp"), song = ReadFileBytes(dir / "song.wav");
  for (const Case& c : cases) {
    std::string line = "build";
    for (const std::string& a : c.args) line += " " + a;
    SCOPED_TRACE(line);
    std::vector<std::string> args{"build"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    RunResult r = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(r.Status, c.status) << r.Err;
    if (c.status == 1) {
      // A failure is one line starting with the program's name.
      EXPECT_EQ(r.Err.rfind("slideshow: ", 0), 0u) << r.Err;
      EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
      if (c.err.size() > 11) {
        EXPECT_EQ(r.Err, c.err);
      }
    } else {
      EXPECT_EQ(r.Err, c.err);
    }
    EXPECT_EQ(r.Out.substr(0, c.out.size()), c.out);
    if (c.out.empty()) {
      EXPECT_EQ(r.Out, "");
    }
    for (const std::string& f : c.made) EXPECT_TRUE(Exists(dir / f)) << f;
    for (const std::string& f : c.notMade) EXPECT_FALSE(Exists(dir / f)) << f;
  }
  // The inputs the results were refused over are untouched.
  EXPECT_EQ(ReadFileBytes(dir / "pic.bmp"), pic);
  EXPECT_EQ(ReadFileBytes(dir / "song.wav"), song);
  EXPECT_EQ(ReadFileBytes(dir / "list.swf"), StringBytes("a.bmp\n"));
}

}  // namespace
