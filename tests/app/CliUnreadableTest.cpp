// A command-line build with several images that cannot be read says every
// one of them in one run: a line each, with its reason.
#include <gtest/gtest.h>

#include "AppTestUtil.h"

namespace {

TEST(CliUnreadable, EveryBadImageIsOneLineOfItsOwn) {
  ScratchFolder dir;
  WriteBmp(dir / "a.bmp", 40, 30);
  WriteFileText(dir / "corrupt.jpg", "this is not a picture");
  WriteFileText(dir / "cut.png", "\x89PNG");
  const RunResult r = RunSlideshow(
      dir.Path(), {"build", "-o", "show.swf", "gone.jpg", "a.bmp", "corrupt.jpg", "cut.png"});
  EXPECT_EQ(r.Status, 1) << r.Err;
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < r.Err.size()) {
    const std::size_t end = r.Err.find('\n', at);
    lines.push_back(r.Err.substr(at, end - at));
    at = end == std::string::npos ? r.Err.size() : end + 1;
  }
  ASSERT_EQ(lines.size(), 3u) << r.Err;
  const char* names[] = {"gone.jpg", "corrupt.jpg", "cut.png"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(lines[i].rfind("slideshow: ", 0), 0u) << lines[i];
    EXPECT_NE(lines[i].find(names[i]), std::string::npos) << lines[i];
  }
  EXPECT_FALSE(Exists(dir / "show.swf"));
}

}  // namespace
