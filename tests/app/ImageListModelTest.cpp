// The image list's operations as the main window's buttons use them: each
// case starts from a list of named rows, runs the operations, and compares
// the row names and the selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/ImageListModel.h"

namespace {

std::vector<std::string> Names(const ImageListModel& model) {
  std::vector<std::string> names;
  for (const ImageRow& row : model.Rows()) names.push_back(row.FileName);
  return names;
}

ImageListModel ListOf(const std::vector<std::string>& names, int selected) {
  ImageListModel model;
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back("/pictures/" + name);
  model.AddFiles(paths);
  model.Select(selected);
  return model;
}

struct EditCase {
  const char* what;
  std::vector<std::string> before;
  int selected;
  std::function<void(ImageListModel&)> edit;
  std::vector<std::string> after;
  int selectedAfter;
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what;
}

class ListEdits : public testing::TestWithParam<EditCase> {};

TEST_P(ListEdits, RowsAndSelection) {
  const EditCase& c = GetParam();
  ImageListModel model = ListOf(c.before, c.selected);
  c.edit(model);
  EXPECT_EQ(Names(model), c.after);
  EXPECT_EQ(model.Selected(), c.selectedAfter);
}

const auto Delete = [](ImageListModel& m) { m.DeleteSelected(); };
const auto Up = [](ImageListModel& m) { m.MoveUp(); };
const auto Down = [](ImageListModel& m) { m.MoveDown(); };

INSTANTIATE_TEST_SUITE_P(
    ImageList, ListEdits,
    testing::Values(EditCase{"DeleteLast", {"a", "b", "c"}, 2, Delete, {"a", "b"}, 1},
                    EditCase{"DeleteMiddle", {"a", "b", "c"}, 1, Delete, {"a", "c"}, 1},
                    EditCase{"DeleteFirst", {"a", "b", "c"}, 0, Delete, {"b", "c"}, 0},
                    EditCase{"DeleteOnly", {"a"}, 0, Delete, {}, -1},
                    EditCase{"DeleteWithoutSelection", {"a", "b"}, -1, Delete, {"a", "b"}, -1},
                    EditCase{"UpAtTop", {"a", "b", "c"}, 0, Up, {"a", "b", "c"}, 0},
                    EditCase{"UpFromMiddle", {"a", "b", "c"}, 1, Up, {"b", "a", "c"}, 0},
                    EditCase{"UpWithoutSelection", {"a", "b"}, -1, Up, {"a", "b"}, -1},
                    EditCase{"DownAtBottom", {"a", "b", "c"}, 2, Down, {"a", "b", "c"}, 2},
                    EditCase{"DownWithoutSelection", {"a", "b"}, -1, Down, {"a", "b"}, -1},
                    EditCase{"DownTwice",
                             {"a", "b", "c", "d"},
                             0,
                             [](ImageListModel& m) {
                               m.MoveDown();
                               m.MoveDown();
                             },
                             {"b", "c", "a", "d"},
                             2},
                    EditCase{"DuplicatesStaySeparate", {"a", "a", "b"}, 1, Delete, {"a", "b"}, 1}),
    [](const testing::TestParamInfo<EditCase>& info) { return std::string(info.param.what); });

TEST(ImageList, NewRowsGetSixSecondsAndTheirFolder) {
  ImageListModel model;
  model.AddFiles({"/pictures/holiday/beach.jpg", "/tmp/x.png"});
  model.Select(1);
  model.ChangeDelay([](int) { return 9; });
  model.AddFiles({"/pictures/holiday/beach.jpg"});
  ASSERT_EQ(model.Count(), 3);
  EXPECT_EQ(model.Rows()[0].FileName, "beach.jpg");
  EXPECT_EQ(model.Rows()[0].Folder, "/pictures/holiday/");
  EXPECT_EQ(model.Rows()[0].DelayText, "6");
  EXPECT_EQ(model.Rows()[1].DelayText, "9");
  EXPECT_EQ(model.Rows()[2].DelayText, "6");
  EXPECT_EQ(model.Rows()[2].FullPath(), "/pictures/holiday/beach.jpg");
}

TEST(ImageList, ChangeDelayStoresTheAnswerAndCancelKeepsTheOldText) {
  ImageListModel model = ListOf({"a", "b"}, 1);
  int offered = 0;
  EXPECT_TRUE(model.ChangeDelay([&](int current) {
    offered = current;
    return 10;
  }));
  EXPECT_EQ(offered, 6);
  EXPECT_EQ(model.Rows()[1].DelayText, "10");
  EXPECT_EQ(model.Rows()[0].DelayText, "6");

  EXPECT_FALSE(model.ChangeDelay([&](int current) -> std::optional<int> {
    offered = current;
    return std::nullopt;
  }));
  EXPECT_EQ(offered, 10);
  EXPECT_EQ(model.Rows()[1].DelayText, "10");
  EXPECT_EQ(model.Selected(), 1);
}

TEST(ImageList, ChangeDelayKeepsTheDelayFieldsRange) {
  ImageListModel model = ListOf({"a"}, 0);
  model.ChangeDelay([](int) { return 0; });
  EXPECT_EQ(model.Rows()[0].DelayText, "1");
  model.ChangeDelay([](int) { return 20000; });
  EXPECT_EQ(model.Rows()[0].DelayText, "10000");
}

TEST(ImageList, ChangeDelayWithoutSelectionAsksNothing) {
  ImageListModel model = ListOf({"a"}, -1);
  bool asked = false;
  EXPECT_FALSE(model.ChangeDelay([&](int) {
    asked = true;
    return 3;
  }));
  EXPECT_FALSE(asked);
  EXPECT_EQ(model.Rows()[0].DelayText, "6");
}

TEST(ImageList, SelectOutsideTheListClearsTheSelection) {
  ImageListModel model = ListOf({"a", "b"}, 1);
  model.Select(2);
  EXPECT_EQ(model.Selected(), -1);
  model.Select(0);
  model.Select(-5);
  EXPECT_EQ(model.Selected(), -1);
}

TEST(ImageList, AddFolderTakesImagesThenSubfoldersAndSkipsOtherNames) {
  namespace fs = std::filesystem;
  fs::path base = fs::path(testing::TempDir()) / "ImageListModelFolder";
  fs::remove_all(base);
  fs::create_directories(base / "sub");
  fs::create_directories(base / ".hidden");
  for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.png.txt", "sub/e.gif", ".hidden/f.png"})
    std::ofstream(base / name) << "x";

  ImageListModel model;
  model.AddFolder(base.string());
  std::vector<std::string> names = Names(model);
  ASSERT_EQ(names.size(), 4u);
  // The folder's own files come in the file system's order (extensions in
  // any letter case), then the subfolder's; hidden folders are not entered.
  std::vector<std::string> own(names.begin(), names.begin() + 3);
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (std::vector<std::string>{"a.jpg", "b.JPG", "c.jpeg"}));
  EXPECT_EQ(names[3], "e.gif");
  EXPECT_EQ(model.Rows()[3].Folder, (base / "sub").string() + "/");
  EXPECT_EQ(model.Rows()[3].DelayText, "6");
  EXPECT_EQ(model.Selected(), -1);
  fs::remove_all(base);
}

}  // namespace
