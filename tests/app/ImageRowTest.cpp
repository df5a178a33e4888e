// The image row model and the folder scan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "AppTestUtil.h"
#include "app/show/ImageRow.h"

namespace {

TEST(ImageRow, FromPathSplitsFolderAndName) {
  const struct {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"/home/ann/pics/beach.jpg", "/home/ann/pics/", "beach.jpg"},
      {"beach.jpg", "./", "beach.jpg"},
      {"/beach.jpg", "/", "beach.jpg"},
      {"pics/sub/a b.png", "pics/sub/", "a b.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const ImageRow row = ImageRow::FromPath(c.path);
    EXPECT_EQ(row.Folder, c.folder);
    EXPECT_EQ(row.FileName, c.name);
    EXPECT_EQ(row.Delay, 6);
  }
  EXPECT_EQ(ImageRow::FromPath("/x/y.gif").FullPath(), "/x/y.gif");
}

// Pairs of names in natural order: the first comes before the second.
TEST(NaturalLess, OrdersNamesNaturally) {
  const struct {
    const char* first;
    const char* second;
  } cases[] = {
      {"IMG_2.jpg", "IMG_10.jpg"},       // numbers by value
      {"IMG_0009.jpg", "IMG_0010.jpg"},  // zero-padded numbers
      {"IMG_0099.jpg", "IMG_0500.jpg"},  //
      {"a.png", "B.png"},                // letters without regard to case
      {"b.png", "C.PNG"},                //
      {"IMG_1.jpg", "img_2.jpg"},        // case does not outweigh the number
      {"IMG_1.jpg", "img_1.jpg"},        // equal but for case: plain bytes ('I' < 'i')
      {"IMG_01.jpg", "IMG_1.jpg"},       // equal but for zeros: plain bytes ('0' < '1')
      {"photo.jpg", "photo1.jpg"},       // '.' sorts before a number
      {"photo 2.jpg", "photo10.jpg"},    // ' ' before a number
      {"x9y", "x10a"},                   // the number decides before what follows
      {"x10a", "x10b"},                  //
      {"2.jpg", "a.jpg"},                // a number sorts as '0' would
      {"Z_9.png", "z_a.png"},            //
      {"abc", "abcd"},                   // a prefix first
      {"1", "01a"},                      //
      {"99999999999999999999998", "99999999999999999999999"},   // longer than any integer
      {"0000000000000000000000009", "10"},                      //
      {"\xC3\xA9t\xC3\xA9 2.jpg", "\xC3\xA9t\xC3\xA9 10.jpg"},  // other bytes as they are
      {"zz.jpg", "\xC3\xA9.jpg"},                               //
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " < " + c.second);
    EXPECT_TRUE(NaturalLess(c.first, c.second));
    EXPECT_FALSE(NaturalLess(c.second, c.first));
    EXPECT_FALSE(NaturalLess(c.first, c.first));
  }
}

// A sort must see one total order: exactly one of a < b, b < a, a == b, and
// a < b < c gives a < c, over names made to tie in every way.
TEST(NaturalLess, IsATotalOrder) {
  const std::vector<std::string> names = {"",    "0",   "00",  "1",    "01",  "001",  "a",   "A",
                                          "a1",  "A1",  "a01", "a001", "a1b", "a01b", "a1B", "a10",
                                          "a2",  "a02", "a_",  "a.",   "a ",  "A_1",  "a-1", "1a",
                                          "01A", "10",  "9",   "_",    ".x",  "\xFF"};
  for (const std::string& a : names) {
    for (const std::string& b : names) {
      const int holds = NaturalLess(a, b) + NaturalLess(b, a) + (a == b);
      EXPECT_EQ(holds, 1) << '"' << a << "\" \"" << b << '"';
      for (const std::string& c : names) {
        if (NaturalLess(a, b) && NaturalLess(b, c)) {
          EXPECT_TRUE(NaturalLess(a, c)) << '"' << a << "\" \"" << b << "\" \"" << c << '"';
        }
      }
    }
  }
  // 500 camera names in any order sort as the camera counted.
  std::vector<std::string> photos, expected;
  for (int i = 1; i <= 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", (i * 7919) % 500 + 1);
    photos.push_back(name);
    std::snprintf(name, sizeof name, "IMG_%04d.JPG", i);
    expected.push_back(name);
  }
  std::sort(photos.begin(), photos.end(), NaturalLess);
  EXPECT_EQ(photos, expected);
}

class CollectImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f : {"IMG_10.jpg", "b.JPG", "IMG_2.jpeg", "d.png.txt", ".hidden.png",
                          "._a.Png", "a.Png", "noext", "g.gif.bak", "scan.BMP", "img_1.gif"})
      WriteFileText(dir / f, "x");
    for (const char* sub : {"sub10", "sub2", "Sub1", "sub2/deeper", ".secret", "folder.jpg"})
      mkdir((dir / sub).c_str(), 0755);  // "folder.jpg" is never an image
    for (const char* f : {"sub10/e.gif", "sub2/f.png", "sub2/deeper/g.jpg", "Sub1/h.bmp",
                          "sub2/a.jpg", ".secret/h.jpg"})
      WriteFileText(dir / f, "x");
  }
  std::vector<std::string> Paths(const std::vector<std::string>& names) const {
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(dir / n);
    return paths;
  }
  ScratchFolder dir;
};

TEST_F(CollectImageFilesTest, FilesThenSubfoldersEachInNaturalOrder) {
  std::vector<std::string> list{"kept"};
  CollectImageFiles(dir.Path(), true, list);
  ASSERT_FALSE(list.empty());
  EXPECT_EQ(list[0], "kept");  // appended to, not replaced
  list.erase(list.begin());
  // The folder's own files, with extensions in any letter case, hidden
  // files and macOS "._" companions left out; then each subfolder, whole,
  // before the next. The hidden folder is not entered.
  EXPECT_EQ(list,
            Paths({"a.Png", "b.JPG", "img_1.gif", "IMG_2.jpeg", "IMG_10.jpg", "scan.BMP",
                   "Sub1/h.bmp", "sub2/a.jpg", "sub2/f.png", "sub2/deeper/g.jpg", "sub10/e.gif"}));
}

TEST_F(CollectImageFilesTest, NotRecursiveTakesTheFolderOnly) {
  std::vector<std::string> list;
  CollectImageFiles(dir.Path() + "/", false, list);
  // A separator is added only when missing.
  EXPECT_EQ(list, Paths({"a.Png", "b.JPG", "img_1.gif", "IMG_2.jpeg", "IMG_10.jpg", "scan.BMP"}));
}

TEST_F(CollectImageFilesTest, LinkBackUpTheTreeIsEnteredOnce) {
  ASSERT_EQ(symlink("..", (dir / "sub10/up").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "sub10/pipe.jpg").c_str(), 0644), 0);  // would block a reader
  std::vector<std::string> list;
  CollectImageFiles(dir.Path(), true, list);
  EXPECT_EQ(list.size(), 11u);
  EXPECT_EQ(std::count(list.begin(), list.end(), dir / "sub10/e.gif"), 1);
  EXPECT_EQ(std::count(list.begin(), list.end(), dir / "sub10/pipe.jpg"), 0);
}

TEST(CollectImageFiles, MissingFolderAddsNothing) {
  std::vector<std::string> list;
  CollectImageFiles(std::string(BINARY_DIR) + "/no such folder", true, list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
