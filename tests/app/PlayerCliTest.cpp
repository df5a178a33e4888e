// slideshow play and build --open: the address line, the browser opened only
// when asked and possible, opener failures in one line, and the end on
// SIGINT or SIGTERM with status 0.
#include <gtest/gtest.h>

#include <regex>

#include "PlayerTestUtil.h"

namespace {

class PlayCli : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir((dir / "bin").c_str(), 0755);
    SaveStageMovie(dir / "show.swf", 64, 48);
    WriteBmp(dir / "a.bmp", 40, 30);
    // Stand-ins for the desktop's helpers: each notes its arguments.
    WriteScript(dir / "bin/xdg-open", "echo \"$@\" >> \"" + (dir / "opened") + "\"\n");
    // This xdg-mime prints nothing and succeeds, so by default no desktop application claims SWF
    // files. OpenUsesTheDesktopsFlashApplicationWhenThereIsOne rewrites it to name one.
    WriteScript(dir / "bin/xdg-mime", "exit 0\n");
  }

  // The program's command line with the stand-ins first on the PATH.
  std::vector<std::string> Slideshow(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{std::string(BINARY_DIR) + "/slideshow"};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
  }
  std::string PathWithStandIns() const {
    return dir.Path() + "/bin:" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  }

  // Waits up to 10 s for the stand-in xdg-open to have noted something.
  std::string Opened() const {
    // 500 tries of 20 ms make the 10 s. The loop stops at the first non-empty read; after a
    // timeout, whatever ReadText gives is returned.
    for (int i = 0; i < 500 && ReadText(dir / "opened").empty(); ++i) usleep(20000);
    return ReadText(dir / "opened");
  }

  // All paths in the tests are built under this folder, and it is the working directory of every
  // run.
  ScratchFolder dir;
};

// "Playing FILE at http://127.0.0.1:PORT/": the port, or 0.
int PlayingPort(const std::string& line, const std::string& file) {
  std::smatch m;
  if (!std::regex_match(line, m, std::regex("Playing (.*) at http://127\\.0\\.0\\.1:(\\d+)/")))
    return 0;
  if (m[1] != file) return 0;
  return std::stoi(m[2]);
}

TEST_F(PlayCli, ServesUntilInterruptedAndEndsWithStatusZero) {
  // The same serve-then-stop sequence runs once for each signal, on a fresh program each time.
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    BackgroundProgram play(Slideshow({"play", "--no-browser", "show.swf"}), dir.Path());
    const std::string line = play.ReadLine(30000);
    const int port = PlayingPort(line, "show.swf");
    ASSERT_GT(port, 0) << line;
    EXPECT_EQ(HttpStatus(HttpGet(port, "/show.swf")), 200);
    EXPECT_EQ(HttpStatus(HttpGet(port, "/ruffle/ruffle.js")), 200);
    EXPECT_EQ(play.Stop(sig), 0);
    // Once the program has stopped, the request gets an empty reply, which the test takes to mean
    // the server is gone.
    EXPECT_EQ(HttpGet(port, "/"), "");
  }
}

// The first run reports the port it picked, and that port is reused after the probe stops. Another
// process could take it in between.
TEST_F(PlayCli, FixedPort) {
  // A port that was free a moment ago.
  int port = 0;
  {
    BackgroundProgram probe(Slideshow({"play", "--no-browser", "show.swf"}), dir.Path());
    port = PlayingPort(probe.ReadLine(30000), "show.swf");
    ASSERT_GT(port, 0);
    probe.Stop(SIGTERM);
  }
  BackgroundProgram play(
      Slideshow({"play", "--no-browser", "--port", std::to_string(port), "show.swf"}), dir.Path());
  // The second run uses the "--port=N" form on the port the first still holds. It must end with
  // status 1 and name the address in its message.
  EXPECT_EQ(PlayingPort(play.ReadLine(30000), "show.swf"), port);
  // The port is taken now.
  RunResult busy = RunSlideshow(
      dir.Path(), {"play", "--no-browser", "--port=" + std::to_string(port), "show.swf"});
  EXPECT_EQ(busy.Status, 1);
  EXPECT_NE(busy.Err.find("127.0.0.1:" + std::to_string(port)), std::string::npos) << busy.Err;
  EXPECT_EQ(play.Stop(SIGTERM), 0);
}

TEST_F(PlayCli, OpensTheBrowserOnlyWhenAskedAndADisplayIsSet) {
  ScopedEnv path("PATH", PathWithStandIns());
  struct Case {
    std::optional<std::string> Display, Wayland;
    bool NoBrowser;
    bool Opens;
  };
  // Either display variable alone is enough to open the browser, and --no-browser overrides both.
  // The last two cases differ only in empty strings against nullopt.
  const Case cases[] = {
      {":0", std::nullopt, false, true},
      {std::nullopt, "wayland-0", false, true},
      {":0", "wayland-0", true, false},
      {std::nullopt, std::nullopt, false, false},
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Opens) + " " + c.Display.value_or("-") + " " +
                 c.Wayland.value_or("-") + (c.NoBrowser ? " --no-browser" : ""));
    // The record is removed so each case sees only what its own run opened.
    unlink((dir / "opened").c_str());
    ScopedEnv display("DISPLAY", c.Display), wayland("WAYLAND_DISPLAY", c.Wayland);
    std::vector<std::string> args{"play", "show.swf"};
    // The option goes between "play" and the file name.
    if (c.NoBrowser) args.insert(args.begin() + 1, "--no-browser");
    BackgroundProgram play(Slideshow(args), dir.Path());
    const int port = PlayingPort(play.ReadLine(30000), "show.swf");
    ASSERT_GT(port, 0);
    if (c.Opens) {
      EXPECT_EQ(Opened(), "http://127.0.0.1:" + std::to_string(port) + "/\n");
    } else {
      // The 300 ms pause gives a wrongly started opener time to write its record before the test
      // checks that none exists.
      usleep(300000);
      EXPECT_FALSE(Exists(dir / "opened"));
    }
    EXPECT_EQ(play.Stop(SIGTERM), 0);
  }
}

TEST_F(PlayCli, AFailingOpenerIsReportedInOneLineAndServingGoesOn) {
  // This opener writes to standard output and two lines to standard error, then fails. The
  // expected report keeps the status and only the first error line, and none of its standard
  // output reaches the program's.
  WriteScript(dir / "bin/xdg-open",
              "echo 'some output' \necho 'xdg-open: no method available for opening it' >&2\n"
              "echo 'second line' >&2\nexit 3\n");
  ScopedEnv path("PATH", PathWithStandIns());
  ScopedEnv display("DISPLAY", ":0");
  const std::string err = dir / "err";
  // Standard error goes to a file here, standard output to the pipe.
  BackgroundProgram play({"sh", "-c", "exec \"$0\" play show.swf 2>" + Quote(err),
                          std::string(BINARY_DIR) + "/slideshow"},
                         dir.Path());
  const int port = PlayingPort(play.ReadLine(30000), "show.swf");
  ASSERT_GT(port, 0);
  // The test waits up to 10 s for the report before probing and stopping, so the check below does
  // not race the opener.
  for (int i = 0; i < 500 && ReadText(err).empty(); ++i) usleep(20000);
  EXPECT_EQ(HttpStatus(HttpGet(port, "/")), 200);
  EXPECT_EQ(play.Stop(SIGTERM), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  EXPECT_EQ(ReadText(err),
            "slideshow: no browser could be opened (xdg-open ended with status 3: xdg-open: no "
            "method available for opening it); the show plays at " +
                url + "\n");
  // Nothing else reached the standard output.
  EXPECT_EQ(play.ReadLine(1000), "");
}

TEST_F(PlayCli, WithoutADesktopOrBrowserItSaysSoInOneLineAndServes) {
  // The empty "nothing" folder is used as the whole PATH in the last case, so xdg-open cannot be
  // found at all.
  mkdir((dir / "nothing").c_str(), 0755);
  // This opener fails silently, so its report carries the status alone, with no text after it.
  WriteScript(dir / "bin/xdg-open", "exit 3\n");
  const std::string noDesktop = "slideshow: no desktop to open a browser on; the show plays at ";
  struct Case {
    const char* What;
    std::vector<std::string> Args;
    std::optional<std::string> Display, Wayland;
    std::string Path;  // folder of the stand-ins, "" for none
    std::string Says;  // the line before the address
  };
  const Case cases[] = {
      {"play, no display", {"play", "show.swf"}, std::nullopt, std::nullopt, "bin", noDesktop},
      {"play, empty display", {"play", "show.swf"}, "", "", "bin", noDesktop},
      {"build --open, no display",
       {"build", "-o", "open.swf", "--open", "a.bmp"},
       std::nullopt,
       std::nullopt,
       "bin",
       noDesktop},
      {"play, xdg-open fails",
       {"play", "show.swf"},
       ":0",
       std::nullopt,
       "bin",
       "slideshow: no browser could be opened (xdg-open ended with status 3); the show plays at "},
      {"play, no xdg-open",
       {"play", "show.swf"},
       std::nullopt,
       "wayland-0",
       "nothing",
       "slideshow: no browser could be opened (cannot run xdg-open: No such file or directory); "
       "the show plays at "},
  };
  const std::string err = dir / "err";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    unlink(err.c_str());
    ScopedEnv display("DISPLAY", c.Display), wayland("WAYLAND_DISPLAY", c.Wayland);
    // PATH holds only the chosen folder, so sh is named by its absolute path in the command below.
    ScopedEnv path("PATH", dir / c.Path);
    std::vector<std::string> argv{"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>" + Quote(err),
                                  std::string(BINARY_DIR) + "/slideshow"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    BackgroundProgram play(argv, dir.Path());
    std::string line = play.ReadLine(60000);
    // With build --open, the "Wrote ..." line comes before the address line, so it is skipped.
    if (line.rfind("Wrote ", 0) == 0) line = play.ReadLine(60000);
    // For build, the address line names the output file rather than show.swf.
    const int port = PlayingPort(line, c.Args[0] == "play" ? "show.swf" : "open.swf");
    ASSERT_GT(port, 0) << line;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
    for (int i = 0; i < 500 && ReadText(err).empty(); ++i) usleep(20000);
    EXPECT_EQ(HttpStatus(HttpGet(port, "/")), 200);
    EXPECT_EQ(play.Stop(SIGTERM), 0);
    EXPECT_EQ(ReadText(err), c.Says + url + "\n");
  }
}

TEST_F(PlayCli, UsageAndFileErrors) {
  WriteFileText(dir / "notes.txt", "not a movie");
  struct Case {
    std::vector<std::string> Args;
    int Status;
    const char* Says;
  };
  // Usage mistakes end with status 2 and file problems with status 1. In every case standard
  // output stays empty.
  const Case cases[] = {
      {{"play"}, 2, "missing file name"},
      {{"play", "a.swf", "b.swf"}, 2, "one movie at a time"},
      {{"play", "--port", "0", "show.swf"}, 2, "invalid port '0'"},
      {{"play", "--port", "65536", "show.swf"}, 2, "invalid port '65536'"},
      {{"play", "--port=x", "show.swf"}, 2, "invalid port 'x'"},
      {{"play", "--port"}, 2, "needs a value"},
      {{"play", "--loud", "show.swf"}, 2, "unknown option '--loud'"},
      {{"play", "--no-browser", "notes.txt"}, 1, "notes.txt: not an SWF file"},
      {{"play", "--no-browser", "gone.swf"}, 1, "Cannot open file \"gone.swf\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Says);
    RunResult r = RunSlideshow(dir.Path(), c.Args);
    EXPECT_EQ(r.Status, c.Status);
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    EXPECT_EQ(r.Out, "");
  }
  // Help goes to standard output and ends with status 0, both for the subcommand and for the whole
  // program.
  RunResult help = RunSlideshow(dir.Path(), {"play", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Usage: slideshow play"), std::string::npos);
  RunResult all = RunSlideshow(dir.Path(), {"--help"});
  EXPECT_NE(all.Out.find("  play [--port N] [--no-browser] FILE.swf"), std::string::npos);
}

TEST_F(PlayCli, OpenUsesTheDesktopsFlashApplicationWhenThereIsOne) {
  // xdg-mime now answers only the exact query for SWF files. The file is then given to xdg-open
  // directly, nothing is served, and the run ends by itself.
  WriteScript(dir / "bin/xdg-mime",
              "[ \"$*\" = 'query default application/x-shockwave-flash' ] && "
              "echo flashplayer.desktop\n");
  ScopedEnv path("PATH", PathWithStandIns());
  ScopedEnv display("DISPLAY", ":0");
  RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "open.swf", "--open", "a.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.rfind("Wrote open.swf: 1 image, ", 0), 0u) << r.Out;
  // The only newline in the output is the last character, so "Wrote" is the single line printed.
  EXPECT_EQ(r.Out.find('\n'), r.Out.size() - 1) << r.Out;
  EXPECT_EQ(Opened(), "open.swf\n");

  // A failing opener: one line, and the build still succeeded.
  WriteScript(dir / "bin/xdg-open", "echo 'xdg-open: unexpected error' >&2\nexit 4\n");
  r = RunSlideshow(dir.Path(), {"build", "-o", "open.swf", "--open", "a.bmp"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Err,
            "slideshow: could not open open.swf: xdg-open ended with status 4: "
            "xdg-open: unexpected error\n");
}

// The default xdg-mime names no application, so build --open falls back to serving the movie. The
// browser is opened on the address, and SIGINT ends the program with status 0.
TEST_F(PlayCli, OpenPlaysInTheBrowserWhenNoApplicationTakesSwfFiles) {
  ScopedEnv path("PATH", PathWithStandIns());
  ScopedEnv display("DISPLAY", ":0");
  BackgroundProgram build(Slideshow({"build", "-o", "open.swf", "--open", "a.bmp"}), dir.Path());
  // The build's own line first, then the player's.
  EXPECT_EQ(build.ReadLine(60000).rfind("Wrote open.swf: 1 image, ", 0), 0u);
  const int port = PlayingPort(build.ReadLine(60000), "open.swf");
  ASSERT_GT(port, 0);
  EXPECT_EQ(Opened(), "http://127.0.0.1:" + std::to_string(port) + "/\n");
  EXPECT_EQ(HttpStatus(HttpGet(port, "/open.swf")), 200);
  EXPECT_EQ(build.Stop(SIGINT), 0);
}

}  // namespace
