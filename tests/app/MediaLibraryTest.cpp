// The command-line program starts without FFmpeg's codec libraries and LAME
// and loads the media library only for a show that needs it.
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestUtil.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

TEST(MediaLibrary, LoadedOnlyForMusicToEncodeAndVideo) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  ScratchFolder dir;
  WriteBmp(dir / "a.bmp", 32, 24);
  ASSERT_TRUE(
      RunTool("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
              "sine=frequency=440:sample_rate=48000:duration=1 " +
              Quote(dir / "song.flac")));
  // The program alone, away from the library it was built beside.
  fs::create_directory(dir / "bin");
  const std::string program = dir / "bin/slideshow";
  fs::copy_file(std::string(BINARY_DIR) + "/slideshow", program);

  // A show that needs neither is written as ever.
  RunResult r = RunProgram(program, dir.Path(), {"build", "-o", "plain.swf", "a.bmp"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_TRUE(fs::exists(dir / "plain.swf"));

  const std::string missing =
      "slideshow: The media library for music and video (libslideshow-media.so) cannot be "
      "loaded: it is missing (looked for in " +
      dir / "bin";
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* result;
  } cases[] = {
      {"music to encode as MP3",
       {"build", "-o", "music.swf", "--music", "song.flac", "a.bmp"},
       "music.swf"},
      {"a video", {"build", "-o", "show.mp4", "a.bmp"}, "show.mp4"},
  };
  for (const Case& c : cases) {
    r = RunProgram(program, dir.Path(), c.args);
    EXPECT_EQ(r.Status, 1) << c.name;
    EXPECT_EQ(r.Err.substr(0, missing.size()), missing) << c.name << ": " << r.Err;
    EXPECT_EQ(std::count(r.Err.begin(), r.Err.end(), '\n'), 1) << r.Err;
    EXPECT_FALSE(fs::exists(dir / c.result)) << c.name;
  }

  // With the library beside it, the same shows are written.
  fs::create_symlink(std::string(BINARY_DIR) + "/libslideshow-media.so",
                     dir / "bin/libslideshow-media.so");
  for (const Case& c : cases) {
    r = RunProgram(program, dir.Path(), c.args);
    EXPECT_EQ(r.Status, 0) << c.name << ": " << r.Err;
    EXPECT_TRUE(fs::exists(dir / c.result)) << c.name;
  }
}

TEST(MediaLibrary, TheProgramDoesNotNeedTheCodecLibrariesToStart) {
  if (!HaveTool("ldd")) GTEST_SKIP() << "ldd not installed";
  ScratchFolder dir;
  const std::string listing = dir / "needed.txt";
  ASSERT_TRUE(
      RunTool("ldd " + Quote(std::string(BINARY_DIR) + "/slideshow") + " >" + Quote(listing)));
  const Bytes bytes = ReadFileBytes(listing);
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("libjpeg"), std::string::npos) << text;
  for (const char* heavy : {"libavcodec", "libavformat", "libmp3lame", "libswresample"})
    EXPECT_EQ(text.find(heavy), std::string::npos) << heavy;
}

}  // namespace
