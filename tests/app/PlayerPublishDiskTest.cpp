// build --html on a disk that fills while the web player is copied: the
// build fails in one line naming the file, and no player folder, empty or
// half-copied, nor any temporary file is left; a copy already there stays
// as it was.
#include <gtest/gtest.h>

#include "PlayerTestUtil.h"
#include "app/player/Page.h"

namespace {

// Runs slideshow with files limited to about a megabyte (and SIGXFSZ
// ignored, so that a write past it fails with EFBIG as on a full disk): the
// movie fits, the player's WebAssembly modules do not.
RunResult BuildOnFullDisk(const std::string& folder) {
  return RunProgram(
      "/bin/sh", folder,
      {"-c", "trap '' XFSZ; ulimit -f 2048; exec \"$0\" \"$@\"",
       std::string(BINARY_DIR) + "/slideshow", "build", "--html", "-o", "site/show.swf", "a.bmp"});
}

std::vector<std::string> Hidden(const std::vector<std::string>& names) {
  std::vector<std::string> hidden;
  for (const std::string& name : names)
    if (name[0] == '.' && name != ".run-stdout" && name != ".run-stderr") hidden.push_back(name);
  return hidden;
}

class PublishOnFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "a.bmp", 40, 30);
    mkdir((dir / "site").c_str(), 0755);
  }
  ScratchFolder dir;
};

TEST_F(PublishOnFullDisk, LeavesNoPlayerFolderAndNamesTheFile) {
  const RunResult r = BuildOnFullDisk(dir.Path());
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(r.Err.find("site/ruffle/") != std::string::npos) << r.Err;
  EXPECT_TRUE(r.Err.find("File too large") != std::string::npos) << r.Err;
  EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
  EXPECT_FALSE(Exists(dir / "site/ruffle"));
  EXPECT_EQ(Hidden(FolderNames(dir / "site")), std::vector<std::string>{});
  EXPECT_EQ(Hidden(FolderNames(dir.Path())), std::vector<std::string>{});
}

TEST_F(PublishOnFullDisk, AnEarlierCopyStaysAsItWas) {
  // A copy of another version, to be replaced, and a hand-made file in it.
  mkdir((dir / "site/ruffle").c_str(), 0755);
  WriteFileText(dir / "site/ruffle/ruffle.js", "// old player\n");
  WriteFileText(dir / "site/ruffle" + "/" + WebPlayerMarker, "@ruffle-rs/ruffle 0.0.1\n");
  const RunResult r = BuildOnFullDisk(dir.Path());
  EXPECT_EQ(r.Status, 1);
  EXPECT_TRUE(r.Err.find("site/ruffle/") != std::string::npos) << r.Err;
  EXPECT_EQ(FolderNames(dir / "site/ruffle"),
            (std::vector<std::string>{"player-version.txt", "ruffle.js"}));
  EXPECT_EQ(ReadText(dir / "site/ruffle/ruffle.js"), "// old player\n");
  EXPECT_EQ(Hidden(FolderNames(dir / "site")), std::vector<std::string>{});

  // With room, the copy is replaced whole.
  const RunResult ok =
      RunSlideshow(dir.Path(), {"build", "--html", "-o", "site/show.swf", "a.bmp"});
  ASSERT_EQ(ok.Status, 0) << ok.Err;
  EXPECT_EQ(ReadFileBytes(dir / "site/ruffle/ruffle.js"),
            ReadFileBytes(std::string(BINARY_DIR) + "/ruffle/ruffle.js"));
  EXPECT_EQ(Hidden(FolderNames(dir / "site")), std::vector<std::string>{});
}

TEST_F(PublishOnFullDisk, APlayerFolderThatIsALinkIsReplacedWhereItPoints) {
  mkdir((dir / "shared").c_str(), 0755);
  WriteFileText(dir / "shared/ruffle.js", "// old player\n");
  ASSERT_EQ(symlink("../shared", (dir / "site/ruffle").c_str()), 0);
  const RunResult r = RunSlideshow(dir.Path(), {"build", "--html", "-o", "site/show.swf", "a.bmp"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  char link[256] = {};
  EXPECT_GT(readlink((dir / "site/ruffle").c_str(), link, sizeof link - 1), 0);
  EXPECT_EQ(std::string(link), "../shared");
  EXPECT_EQ(ReadFileBytes(dir / "shared/ruffle.js"),
            ReadFileBytes(std::string(BINARY_DIR) + "/ruffle/ruffle.js"));
  EXPECT_EQ(Hidden(FolderNames(dir.Path())), std::vector<std::string>{});
}

}  // namespace
