// slideshow build, as a careless user or an attacker drives it: inputs that
// are missing, empty, unreadable or special files, list files with options
// and odd bytes, results that are links, devices or very long names, names
// with control bytes in messages.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <thread>

#include "AppTestUtil.h"
#include "TestUtil.h"

namespace {

// Every test gets its own scratch folder holding a.bmp (64 by 48) and b.bmp (32 by 32).
class CliInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBmp(dir / "a.bmp", 64, 48);
    WriteBmp(dir / "b.bmp", 32, 32);
  }
  ScratchFolder dir;
};

// Each case sends its result to old.swf, which already holds text. Checking those bytes after
// every run shows that a refused build never empties or replaces an existing result. Status 2
// marks having no images at all, and 1 marks an empty folder or a list that is not a regular file.
TEST_F(CliInputs, NothingToShowIsRefusedAndNothingIsWritten) {
  WriteFileText(dir / "old.swf", "old result");
  mkdir((dir / "empty").c_str(), 0755);
  WriteFileText(dir / "empty/notes.txt", "no pictures here");
  WriteFileText(dir / "blank.list", "# only a comment\n\n#center\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"build", "-o", "old.swf"}, 2, "slideshow: no images given\n"},
      {{"build", "-o", "old.swf", "@blank.list"}, 2, "slideshow: no images given\n"},
      {{"build", "-o", "old.swf", "empty"},
       1,
       "slideshow: No images (.gif, .jpg, .jpeg, .jpe, .jif, .png, .bmp) in folder \"empty\"\n"},
      {{"build", "-o", "old.swf", "a.bmp", "empty"},
       1,
       "slideshow: No images (.gif, .jpg, .jpeg, .jpe, .jif, .png, .bmp) in folder \"empty\"\n"},
      {{"build", "-o", "old.swf", "@/dev/zero"},
       1,
       "slideshow: Cannot open file \"/dev/zero\": not a regular file\n"},
  };
  for (const Case& c : cases) {
    RunResult r = RunSlideshow(dir.Path(), c.args);
    EXPECT_EQ(r.Status, c.status) << c.args.back() << ": " << r.Err;
    // Only the start of standard error is compared, so any text after the expected message is
    // allowed.
    EXPECT_EQ(r.Err.substr(0, c.message.size()), c.message) << c.args.back();
    EXPECT_EQ(ReadFileBytes(dir / "old.swf"), StringBytes("old result")) << c.args.back();
  }
}

TEST_F(CliInputs, AnUnreadableFolderIsAnErrorNamingIt) {
  // Permission bits do not stop root, so the locked folder could not be made unreadable.
  if (geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  mkdir((dir / "locked").c_str(), 0755);
  WriteBmp(dir / "locked/c.bmp", 8, 8);
  chmod((dir / "locked").c_str(), 0);
  RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "x.swf", "locked"});
  // The mode is given back right after the run, before any check, so the folder is readable again
  // whatever the checks below find.
  chmod((dir / "locked").c_str(), 0755);
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "slideshow: Cannot read folder \"locked\": Permission denied\n");
  EXPECT_FALSE(Exists(dir / "x.swf"));
}

TEST_F(CliInputs, SpecialFilesAreRefusedAtOnceNeverWaitedOn) {
  // Opening a FIFO for reading blocks until a writer appears. A program that opened these without
  // checking the file type would wait forever.
  ASSERT_EQ(mkfifo((dir / "x.png").c_str(), 0644), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.list").c_str(), 0644), 0);
  // A reader that waited on the pipes would hang the test; the timeout
  // guards it.
  RunResult image = RunSlideshow(dir.Path(), {"build", "-o", "x.swf", "x.png"});
  EXPECT_EQ(image.Status, 1);
  EXPECT_NE(image.Err.find("x.png\": not a regular file"), std::string::npos) << image.Err;
  RunResult list = RunSlideshow(dir.Path(), {"build", "-o", "x.swf", "@fifo.list"});
  EXPECT_EQ(list.Status, 1);
  EXPECT_NE(list.Err.find("\"fifo.list\": not a regular file"), std::string::npos) << list.Err;
  EXPECT_FALSE(Exists(dir / "x.swf"));
}

TEST_F(CliInputs, ListFilesCarryTheShowAndFlagsOverrideThem) {
  WriteFileText(dir / "show.list",
                "# a show file\n"
                "#size 800x600\n"
                "#background 203040\n"
                "#output listed.swf\n"
                "#delay 2\n"
                "a.bmp\n"
                "1\tb.bmp\n"
                "#TODO this is a comment, not an option\n");
  // The command line has no -o, so the result's name has to come from the list's #output
  // directive.
  RunResult r = RunSlideshow(dir.Path(), {"build", "@show.list"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  // The stage, frame count and background are compared byte for byte at fixed offsets in the
  // movie.
  Bytes file = ReadFileBytes(dir / "listed.swf");
  // 800 x 600 stage; 40 + 20 + 1 frames; background 20 30 40.
  EXPECT_EQ(ToHex(Bytes(file.begin() + 8, file.begin() + 17)), "78 00 07 D0 00 00 17 70 00");
  EXPECT_EQ(ToHex(Bytes(file.begin() + 19, file.begin() + 26)), "3D 00 43 02 20 30 40");

  // Flags win over directives wherever they stand.
  r = RunSlideshow(dir.Path(), {"build", "-s", "640x480", "@show.list", "--background", "000000",
                                "-o", "flagged.swf"});
  ASSERT_EQ(r.Status, 0) << r.Err;
  file = ReadFileBytes(dir / "flagged.swf");
  EXPECT_EQ(ToHex(Bytes(file.begin() + 8, file.begin() + 17)), "78 00 06 40 00 00 12 C0 00");
  EXPECT_EQ(ToHex(Bytes(file.begin() + 19, file.begin() + 26)), "3D 00 43 02 00 00 00");
  // This fails only when both files exist with equal bytes. That rules out the second build having
  // written the same movie as the first.
  EXPECT_FALSE(Exists(dir / "listed.swf") && Exists(dir / "flagged.swf") &&
               ReadFileBytes(dir / "listed.swf") == file);
}

// Each case overwrites bad.list and compares the whole of standard error. The NUL case is built
// with an explicit length of 14 so that the string keeps its bytes after the NUL.
TEST_F(CliInputs, BadListLinesNameTheFileAndLine) {
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {std::string("a.bmp\nb\0.bmp\n", 14), "slideshow: bad.list:2: the line holds a NUL byte\n"},
      {"#size 20x20\na.bmp\n",
       "slideshow: bad.list:1: invalid size '20x20' (WxH expected, each from 32 to 10000 "
       "pixels, or hd, fullhd, 4k, xga)\n"},
      {"a.bmp\n0\tb.bmp\n",
       "slideshow: bad.list:2: invalid delay '0' (whole seconds from 1 to 10000 expected)\n"},
      {"#fade soon\na.bmp\n",
       "slideshow: bad.list:1: invalid fade 'soon' (seconds from 0 to 60 expected)\n"},
      {"#center yes\na.bmp\n", "slideshow: bad.list:1: option 'center' takes no value\n"},
  };
  for (const Case& c : cases) {
    WriteFileText(dir / "bad.list", c.text);
    RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "x.swf", "@bad.list"});
    // The file is at fault, not the command line: one line, no usage hint.
    EXPECT_EQ(r.Status, 1) << c.message;
    EXPECT_EQ(r.Err, c.message);
    EXPECT_FALSE(Exists(dir / "x.swf"));
  }
}

TEST_F(CliInputs, ResultsThroughLinksDevicesAndLongNames) {
  // A link: its target is replaced, the link stays a link.
  mkdir((dir / "real").c_str(), 0755);
  WriteFileText(dir / "real/target.swf", "old");
  ASSERT_EQ(symlink("real/target.swf", (dir / "link.swf").c_str()), 0);
  RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "link.swf", "a.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  struct stat st {};
  ASSERT_EQ(lstat((dir / "link.swf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  const Bytes target = ReadFileBytes(dir / "real/target.swf");
  ASSERT_GT(target.size(), 3u);
  EXPECT_EQ(ToHex(Bytes(target.begin(), target.begin() + 3)), "46 57 53");

  // Not a regular file: refused, left alone.
  ASSERT_EQ(mkfifo((dir / "pipe.swf").c_str(), 0644), 0);
  r = RunSlideshow(dir.Path(), {"build", "-o", "pipe.swf", "a.bmp"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("it exists and is not a regular file"), std::string::npos) << r.Err;
  ASSERT_EQ(lstat((dir / "pipe.swf").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // /dev/null is refused too, and stat confirms it is still a character device.
  r = RunSlideshow(dir.Path(), {"build", "-o", "/dev/null", "a.bmp"});
  EXPECT_EQ(r.Status, 1);
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  // A 253-byte name: the temporary file beside it must not need more.
  const std::string longName = std::string(249, 'n') + ".swf";
  r = RunSlideshow(dir.Path(), {"build", "-o", longName, "a.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(Exists(dir / longName));
}

TEST_F(CliInputs, ControlBytesInNamesStayOnOneLine) {
  // The name holds a newline, a tab and an escape sequence. The message must show them as \n, \t
  // and \e.
  RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "x.swf", "bad\nname\t\x1b[31m.png"});
  EXPECT_EQ(r.Status, 1);
  // One line, and no escape byte reaches the terminal.
  EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
  EXPECT_EQ(r.Err.find('\x1b'), std::string::npos) << r.Err;
  EXPECT_NE(r.Err.find("bad\\nname\\t\\e[31m.png"), std::string::npos) << r.Err;
}

// Without the flag, one unreadable file fails the whole build and nothing is written. With
// --skip-unreadable, the file is named in a warning and the summary counts only the two good
// images.
TEST_F(CliInputs, SkipUnreadableLeavesOutWhatCannotBeRead) {
  WriteFileText(dir / "broken.png", "not a picture");
  RunResult r = RunSlideshow(dir.Path(), {"build", "-o", "x.swf", "a.bmp", "broken.png", "b.bmp"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_FALSE(Exists(dir / "x.swf"));
  r = RunSlideshow(dir.Path(),
                   {"build", "--skip-unreadable", "-o", "x.swf", "a.bmp", "broken.png", "b.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Err.rfind("slideshow: warning: Left out: ", 0), 0u) << r.Err;
  EXPECT_NE(r.Err.find("broken.png"), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out.rfind("Wrote x.swf: 2 images, 12 seconds, ", 0), 0u) << r.Out;
}

// Address-space limits do not mix with the sanitizer's shadow memory.
#if !defined(__SANITIZE_ADDRESS__)
// A grey PNG of side x side pixels, all black: a small file that decodes to
// side * side bytes.
void WriteBlackPng(const std::string& file, uint32_t side) {
  // The eight-byte PNG signature.
  Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // Appends one chunk: a four-byte big-endian length of the data alone, then the type and the
  // data, then a CRC-32 computed over the type and data together.
  auto chunk = [&png](const char* type, const Bytes& data) {
    Bytes c(type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    for (int k = 3; k >= 0; --k) png.push_back(static_cast<uint8_t>(data.size() >> (8 * k)));
    png.insert(png.end(), c.begin(), c.end());
    const uLong crc = crc32(0, c.data(), static_cast<uInt>(c.size()));
    for (int k = 3; k >= 0; --k) png.push_back(static_cast<uint8_t>(crc >> (8 * k)));
  };
  // IHDR holds width and height as big-endian 32-bit values, then bit depth 8 and four zero bytes:
  // colour type grey, compression, filter and interlace.
  Bytes ihdr;
  for (uint32_t v : {side, side})
    for (int k = 3; k >= 0; --k) ihdr.push_back(static_cast<uint8_t>(v >> (8 * k)));
  ihdr.insert(ihdr.end(), {8, 0, 0, 0, 0});  // 8-bit grey
  chunk("IHDR", ihdr);
  // Deflate at level 1.
  z_stream z{};
  deflateInit(&z, 1);
  // A scanline is one filter byte (0, none) followed by side zero bytes. Since every row is
  // identical, 20000 rows squeeze into a small IDAT.
  const Bytes row(side + 1, 0);
  Bytes idat, out(1 << 16);
  // The loop runs side + 1 times. The last pass feeds no input and uses Z_FINISH to write the end
  // of the stream.
  for (uint32_t y = 0; y <= side; ++y) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = y < side ? static_cast<uInt>(row.size()) : 0;
    const int flush = y < side ? Z_NO_FLUSH : Z_FINISH;
    // Output is drained in 64 KiB blocks. A full block (avail_out of 0) means deflate may have
    // more to give, so it is called again.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      idat.insert(idat.end(), out.begin(), out.begin() + (out.size() - z.avail_out));
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", {});
  WriteFileBytes(file, png);
}

TEST_F(CliInputs, RunningOutOfMemoryNamesTheImage) {
  // 400 million pixels in a file of under 2 MB, with 300 MB of address
  // space for the whole program.
  WriteBlackPng(dir / "bomb.png", 20000);
  WriteFileText(dir / "x.swf", "old result");
  // ulimit -v counts in KiB, so 300000 is about 300 MB. The limit applies only to the shell and
  // the program it starts, not to the test. 2>&1 sends the error message into the pipe that is
  // read below.
  const std::string cmd = "ulimit -v 300000; cd " + Quote(dir.Path()) + " && " +
                          Quote(std::string(BINARY_DIR) + "/slideshow") +
                          " build -o x.swf a.bmp bomb.png 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string err;
  char buf[512];
  while (fgets(buf, sizeof buf, p)) err += buf;
  const int status = pclose(p);
  // The exit status must be 1, meaning the program reported the failure itself instead of being
  // killed. The old result must be left as it was.
  EXPECT_EQ(WEXITSTATUS(status), 1) << err;
  EXPECT_NE(err.find("bomb.png"), std::string::npos) << err;
  EXPECT_NE(err.find("memory"), std::string::npos) << err;
  EXPECT_EQ(ReadFileBytes(dir / "x.swf"), StringBytes("old result"));
}
#endif

TEST_F(CliInputs, AnInterruptedBuildLeavesNoTemporaryFile) {
  // Forty 1200 by 900 images make the build last long enough to be caught in the middle of
  // writing.
  for (int i = 0; i < 40; ++i) WriteBmp(dir / ("p" + std::to_string(i) + ".bmp"), 1200, 900);
  WriteFileText(dir / "x.swf", "old result");
  // The names are counted before the runs, so any extra entry afterwards is a leftover temporary
  // file.
  const std::size_t files = FolderNames(dir.Path()).size();
  for (const int sig : {SIGINT, SIGTERM}) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child runs the program inside the scratch folder. _exit with 99 or 98 marks a failed
    // chdir or execv, and skips the test process's exit handlers.
    if (pid == 0) {
      if (chdir(dir.Path().c_str()) != 0) _exit(99);
      const std::string program = std::string(BINARY_DIR) + "/slideshow";
      std::vector<std::string> args = {program, "build", "-j", "1", "-o", "x.swf"};
      for (int i = 0; i < 40; ++i) args.push_back("p" + std::to_string(i) + ".bmp");
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(98);
    }
    // Wait until the new result is being written, then interrupt.
    bool started = false;
    // Polls every 5 ms, up to 400 times (about 2 s), until WritesResultIn reports true for the
    // child.
    for (int k = 0; k < 400 && !started; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      started = WritesResultIn(pid, dir.Path());
    }
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(started);
    // The status must show death by this very signal. A program that caught the signal and then
    // exited with a code would fail this check.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
    EXPECT_EQ(FolderNames(dir.Path()).size(), files) << "a temporary file was left";
    EXPECT_EQ(ReadFileBytes(dir / "x.swf"), StringBytes("old result"));
  }
}

}  // namespace
