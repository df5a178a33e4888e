// The command lines the README prints run as printed: every indented
// `slideshow ...` line of its "Command line" section (but `play`, which
// waits for Ctrl-C) is run in a scratch folder holding the files it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppTestUtil.h"
#include "TestUtil.h"

namespace {

namespace fs = std::filesystem;

// The indented command lines of the README's "Command line" section.
std::vector<std::string> ReadmeCommandLines() {
  std::ifstream in(std::string(SOURCE_DIR) + "/README.md");
  std::vector<std::string> lines;
  bool inSection = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## Command line";
    if (inSection && line.rfind("    slideshow ", 0) == 0) lines.push_back(line.substr(4));
  }
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

TEST(CliReadme, CommandLineExamplesRunAsPrinted) {
  if (!HaveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg not installed";
  const std::vector<std::string> lines = ReadmeCommandLines();
  ASSERT_GE(lines.size(), 5u);
  ScratchFolder dir;
  // The files and folders the examples name, made of the sample images.
  const std::string examples = std::string(SOURCE_DIR) + "/examples/";
  for (const char* folder : {"photos", "Pictures/Holiday"}) {
    fs::create_directories(dir / folder);
    for (const char* image : {"01_testcard.jpg", "02_bars.png", "03_pattern.gif"})
      fs::copy_file(examples + image, dir / (std::string(folder) + "/" + image));
  }
  fs::copy_file(examples + "02_bars.png", dir / "cover.png");
  for (const char* song : {"theme.flac", "song.flac"})
    ASSERT_TRUE(
        RunTool("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                "sine=frequency=440:sample_rate=44100:duration=3 " +
                Quote(dir / song)));
  WriteFileText(dir / "holiday.show", "# the holiday\n#center\n#fade 1\nphotos\n4\tcover.png\n");

  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::vector<std::string> words = Words(line);
    ASSERT_GE(words.size(), 2u);
    if (words[1] == "play") continue;
    std::vector<std::string> args(words.begin() + 1, words.end());
    // The home folder is the scratch folder.
    for (std::string& a : args)
      if (a.rfind("~/", 0) == 0) a = dir / a.substr(2);
    RunResult r = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "");
    if (words[1] == "build") {
      EXPECT_EQ(r.Out.rfind("Wrote ", 0), 0u) << r.Out;
      EXPECT_EQ(std::count(r.Out.begin(), r.Out.end(), '\n'), 1) << r.Out;
    }
  }
}

}  // namespace
