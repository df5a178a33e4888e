// The image row model and the folder scan.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "AppTestUtil.h"
#include "app/ImageRow.h"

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
    EXPECT_EQ(row.DelayText, "6");
  }
  EXPECT_EQ(ImageRow::FromPath("/x/y.gif").FullPath(), "/x/y.gif");
}

class CollectImageFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* f :
         {"a.jpg", "b.JPG", "c.jpeg", "d.png.txt", ".hidden.png", "f.Png", "noext", "g.gif.bak"})
      WriteFileText(dir / f, "x");
    mkdir((dir / "sub").c_str(), 0755);
    WriteFileText(dir / "sub/e.gif", "x");
    mkdir((dir / ".secret").c_str(), 0755);
    WriteFileText(dir / ".secret/h.jpg", "x");
    mkdir((dir / "folder.jpg").c_str(), 0755);  // a folder is never an image
  }
  ScratchFolder dir;
};

TEST_F(CollectImageFilesTest, FolderFilesFirstThenSubfoldersHiddenFoldersSkipped) {
  std::vector<std::string> list{"kept"};
  CollectImageFiles(dir.Path(), true, list);
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0], "kept");  // appended to, not replaced
  // The folder's own files, in the order the file system lists them, with
  // extensions in any letter case and hidden files included.
  std::vector<std::string> own(list.begin() + 1, list.begin() + 6);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<std::string>{dir / ".hidden.png", dir / "a.jpg", dir / "b.JPG",
                                           dir / "c.jpeg", dir / "f.Png"}));
  // Then the subfolder; the hidden folder is not entered.
  EXPECT_EQ(list[6], dir / "sub/e.gif");
}

TEST_F(CollectImageFilesTest, NotRecursiveTakesTheFolderOnly) {
  std::vector<std::string> list;
  CollectImageFiles(dir.Path() + "/", false, list);
  ASSERT_EQ(list.size(), 5u);
  for (const std::string& p : list) {
    EXPECT_EQ(p.find("sub/"), std::string::npos) << p;
    EXPECT_EQ(p.find("//"), std::string::npos) << p;  // a separator is added only when missing
  }
}

TEST_F(CollectImageFilesTest, LinkBackUpTheTreeIsEnteredOnce) {
  ASSERT_EQ(symlink("..", (dir / "sub/up").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "sub/pipe.jpg").c_str(), 0644), 0);  // would block a reader
  std::vector<std::string> list;
  CollectImageFiles(dir.Path(), true, list);
  EXPECT_EQ(list.size(), 6u);
  EXPECT_EQ(std::count(list.begin(), list.end(), dir / "sub/e.gif"), 1);
}

TEST(CollectImageFiles, MissingFolderAddsNothing) {
  std::vector<std::string> list;
  CollectImageFiles(std::string(BINARY_DIR) + "/no such folder", true, list);
  EXPECT_TRUE(list.empty());
}

}  // namespace
