// The desktop opener's watch on xdg-open: a failure is told as soon as
// xdg-open ends, even while something it started holds its output open, and
// that something never keeps the program from ending.
#include <gtest/gtest.h>

#include "PlayerTestUtil.h"
#include "platform/Desktop.h"

namespace {

class DesktopOpener : public ::testing::Test {
 protected:
  void SetUp() override { mkdir((dir / "bin").c_str(), 0755); }
  std::string PathWithStandIns() const {
    return dir.Path() + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  }
  ScratchFolder dir;
};

TEST_F(DesktopOpener, AFailureIsToldWhileWhatItStartedStillWrites) {
  // A browser it started goes on writing to xdg-open's stderr long after
  // the time waited for xdg-open.
  WriteScript(dir / "bin/xdg-open",
              "(sleep 30; echo 'browser: late' >&2) &\necho 'xdg-open: failed' >&2\nexit 3\n");
  ScopedEnv path("PATH", PathWithStandIns());
  EXPECT_EQ(OpenWithDesktop("http://127.0.0.1:1/", 10000),
            "xdg-open ended with status 3: xdg-open: failed");
  WriteScript(dir / "bin/xdg-open", "(sleep 3; echo 'browser: late' >&2) &\nexit 0\n");
  EXPECT_EQ(OpenWithDesktop("http://127.0.0.1:1/", 10000), "");
}

TEST_F(DesktopOpener, ABrowserThatRunsOnNeverKeepsPlayFromEnding) {
  SaveStageMovie(dir / "show.swf", 64, 48);
  // The browser keeps xdg-open's stderr for long after play has ended.
  WriteScript(
      dir / "bin/xdg-open",
      "(sleep 20; echo 'browser: still here' >&2) &\necho \"$@\" > \"" + (dir / "opened") + "\"\n");
  ScopedEnv path("PATH", PathWithStandIns());
  ScopedEnv display("DISPLAY", ":0");
  BackgroundProgram play({std::string(BINARY_DIR) + "/slideshow", "play", "show.swf"}, dir.Path());
  ASSERT_NE(play.ReadLine(30000), "");
  for (int i = 0; i < 500 && ReadText(dir / "opened").empty(); ++i) usleep(20000);
  ASSERT_NE(ReadText(dir / "opened"), "");
  EXPECT_EQ(play.Stop(SIGTERM, 3000), 0);
}

}  // namespace
