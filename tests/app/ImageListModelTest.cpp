// The image list's operations as the main window's buttons use them: each
// case starts from a list of named rows and a selection, runs the
// operations, and compares the row names and the selection.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "AppTestUtil.h"
#include "ExifFixture.h"
#include "JpegFixture.h"
#include "app/show/ImageList.h"

namespace {

// Collects each row's FileName in list order; the cases compare only these names, so folders and
// delays play no part in the checks.
std::vector<std::string> Names(const ImageListModel& model) {
  std::vector<std::string> names;
  for (const ImageRow& row : model.Rows()) names.push_back(row.FileName);
  return names;
}

// Rows as a show file gives them (the same name may stand twice).
ImageListModel ListOf(const std::vector<std::string>& names, std::vector<int> selected) {
  // Each row comes from FromPath under "/pictures/", so FileName is the last path part. The
  // selection is set after SetRows so that its indices refer to the new rows; SetSelection drops
  // indices that lie outside them.
  ImageListModel model;
  std::vector<ImageRow> rows;
  for (const std::string& name : names) rows.push_back(ImageRow::FromPath("/pictures/" + name));
  model.SetRows(rows);
  model.SetSelection(selected);
  return model;
}

// One index becomes a one-element selection. -1 is passed on as {-1}, which SetSelection drops, so
// nothing is selected.
ImageListModel ListOf(const std::vector<std::string>& names, int selected) {
  return ListOf(names, std::vector<int>{selected});
}

// One parameterised case: its label, the rows and selection before, the operation, and the rows
// and selection expected after.
struct EditCase {
  const char* what;
  std::vector<std::string> before;
  std::vector<int> selected;
  std::function<void(ImageListModel&)> edit;
  std::vector<std::string> after;
  std::vector<int> selectedAfter;
};

// gtest calls this to print a parameter in failure messages; only the label is printed, not the
// rows.
void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.what;
}

class ListEdits : public testing::TestWithParam<EditCase> {};

// Besides the row names, both views of the selection are checked: SelectedRows gives every
// selected index, and Selected must equal the first of them, or -1 when none is expected.
TEST_P(ListEdits, RowsAndSelection) {
  const EditCase& c = GetParam();
  ImageListModel model = ListOf(c.before, c.selected);
  c.edit(model);
  EXPECT_EQ(Names(model), c.after);
  EXPECT_EQ(model.SelectedRows(), c.selectedAfter);
  EXPECT_EQ(model.Selected(), c.selectedAfter.empty() ? -1 : c.selectedAfter.front());
}

// In DeleteSeveral, rows 1 and 3 (b, d) are deleted from a b c d e, which leaves a c e, and the
// row now at index 1 (c) is selected. When the deleted rows were at the end, as in
// DeleteSeveralAtTheEnd, row 1 is selected, which is the new last row.
const auto Delete = [](ImageListModel& m) { m.DeleteSelected(); };
// Selected rows move up one. In UpBlock, rows 2 and 3 (c, d) pass above b, giving a c d b with 1
// and 2 selected. In UpBlockAtTop, row 0 cannot rise and row 2 stays as well, so nothing changes.
const auto Up = [](ImageListModel& m) { m.MoveUp(); };
// The mirror of Up: DownBlock moves a and b below c, giving c a b d with rows 1 and 2 selected.
const auto Down = [](ImageListModel& m) { m.MoveDown(); };

// Captures rows and before by value so the closure can be stored in a case. In
// MoveScatteredKeepsTheirOrder, rows 3 and 0 (d, a) go before the old row 2 (c) and keep their
// list order, giving b a d c e. The moved rows become the selection {1, 2}, even where nothing was
// selected. A before past the end, such as 99, places them last, and rows out of range are
// skipped.
const auto Move = [](std::vector<int> rows, int before) {
  return [rows, before](ImageListModel& m) { m.MoveRows(rows, before); };
};
// The sort is natural and ignores letter case: a, B, img_2, IMG_10. The selected IMG_10 is
// followed to row 3. Equal names keep their order: x/b, y/a and z/b sort by FileName to a b b, and
// z/b stays after x/b at row 2.
const auto Sort = [](ImageListModel& m) { m.SortByName(); };
using V = std::vector<std::string>;
using I = std::vector<int>;

// The name generator below makes each case's label its test name, so the labels must stay distinct
// and use only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(ImageList, ListEdits,
                         testing::Values(
                             EditCase{"DeleteLast", V{"a", "b", "c"}, I{2}, Delete, V{"a", "b"},
                                      I{1}},
                             EditCase{"DeleteMiddle", V{"a", "b", "c"}, I{1}, Delete, V{"a", "c"},
                                      I{1}},
                             EditCase{"DeleteFirst", V{"a", "b", "c"}, I{0}, Delete, V{"b", "c"},
                                      I{0}},
                             EditCase{"DeleteOnly", V{"a"}, I{0}, Delete, V{}, I{}},
                             EditCase{"DeleteWithoutSelection", V{"a", "b"}, I{}, Delete,
                                      V{"a", "b"}, I{}},
                             EditCase{"DeleteSeveral", V{"a", "b", "c", "d", "e"}, I{1, 3}, Delete,
                                      V{"a", "c", "e"}, I{1}},
                             EditCase{"DeleteSeveralAtTheEnd", V{"a", "b", "c", "d"}, I{3, 2},
                                      Delete, V{"a", "b"}, I{1}},
                             EditCase{"DeleteAll", V{"a", "b"}, I{0, 1}, Delete, V{}, I{}},
                             EditCase{"UpAtTop", V{"a", "b", "c"}, I{0}, Up, V{"a", "b", "c"},
                                      I{0}},
                             EditCase{"UpFromMiddle", V{"a", "b", "c"}, I{1}, Up, V{"b", "a", "c"},
                                      I{0}},
                             EditCase{"UpWithoutSelection", V{"a", "b"}, I{}, Up, V{"a", "b"}, I{}},
                             EditCase{"UpBlock", V{"a", "b", "c", "d"}, I{2, 3}, Up,
                                      V{"a", "c", "d", "b"}, I{1, 2}},
                             EditCase{"UpScattered", V{"a", "b", "c", "d"}, I{1, 3}, Up,
                                      V{"b", "a", "d", "c"}, I{0, 2}},
                             EditCase{"UpBlockAtTop", V{"a", "b", "c"}, I{0, 2}, Up,
                                      V{"a", "b", "c"}, I{0, 2}},
                             EditCase{"DownAtBottom", V{"a", "b", "c"}, I{2}, Down,
                                      V{"a", "b", "c"}, I{2}},
                             EditCase{"DownWithoutSelection", V{"a", "b"}, I{}, Down, V{"a", "b"},
                                      I{}},
                             EditCase{"DownBlock", V{"a", "b", "c", "d"}, I{0, 1}, Down,
                                      V{"c", "a", "b", "d"}, I{1, 2}},
                             EditCase{"DownTwice", V{"a", "b", "c", "d"}, I{0},
                                      [](ImageListModel& m) {
                                        // The selection follows the moved row, so the second call
                                        // moves a again: from row 0 to 1, then from 1 to 2.
                                        m.MoveDown();
                                        m.MoveDown();
                                      },
                                      V{"b", "c", "a", "d"}, I{2}},
                             EditCase{"MoveOneToTheEnd", V{"a", "b", "c"}, I{}, Move({0}, 3),
                                      V{"b", "c", "a"}, I{2}},
                             EditCase{"MoveOneToTheTop", V{"a", "b", "c"}, I{}, Move({2}, 0),
                                      V{"c", "a", "b"}, I{0}},
                             EditCase{"MoveOntoItself", V{"a", "b", "c"}, I{}, Move({1}, 1),
                                      V{"a", "b", "c"}, I{1}},
                             EditCase{"MoveJustBelowItself", V{"a", "b", "c"}, I{}, Move({1}, 2),
                                      V{"a", "b", "c"}, I{1}},
                             EditCase{"MoveScatteredKeepsTheirOrder", V{"a", "b", "c", "d", "e"},
                                      I{0}, Move({3, 0}, 2), V{"b", "a", "d", "c", "e"}, I{1, 2}},
                             EditCase{"MoveBeyondTheEnd", V{"a", "b", "c"}, I{}, Move({0, 1}, 99),
                                      V{"c", "a", "b"}, I{1, 2}},
                             EditCase{"MoveNothingValid", V{"a", "b"}, I{1}, Move({-1, 5}, 0),
                                      V{"a", "b"}, I{1}},
                             EditCase{"SortNaturalSelectionFollows", V{"IMG_10", "img_2", "B", "a"},
                                      I{0}, Sort, V{"a", "B", "img_2", "IMG_10"}, I{3}},
                             EditCase{"SortKeepsEqualNamesInOrder", V{"x/b", "y/a", "z/b"}, I{2},
                                      Sort, V{"a", "b", "b"}, I{2}},
                             EditCase{"DuplicatesStaySeparate", V{"a", "a", "b"}, I{1}, Delete,
                                      V{"a", "b"}, I{1}}),
                         [](const testing::TestParamInfo<EditCase>& info) {
                           return std::string(info.param.what);
                         });

// Added rows take a 6-second delay and a folder ending in '/', and FullPath joins the two.
// Changing row 1's delay to 9 leaves later additions at 6, and adding appends rows without moving
// the selection.
TEST(ImageList, NewRowsGetSixSecondsAndTheirFolder) {
  ImageListModel model;
  model.AddFiles({"/pictures/holiday/beach.jpg", "/tmp/x.png"});
  model.Select(1);
  model.ChangeDelay([](double) { return 9; });
  model.AddFiles({"/pictures/holiday/sea.jpg"});
  ASSERT_EQ(model.Count(), 3);
  EXPECT_EQ(model.Rows()[0].FileName, "beach.jpg");
  EXPECT_EQ(model.Rows()[0].Folder, "/pictures/holiday/");
  EXPECT_EQ(model.Rows()[0].Delay, 6);
  EXPECT_EQ(model.Rows()[1].Delay, 9);
  EXPECT_EQ(model.Rows()[2].Delay, 6);
  EXPECT_EQ(model.Rows()[2].FullPath(), "/pictures/holiday/sea.jpg");
  EXPECT_EQ(model.Selected(), 1);
}

// A file already in the list is not added again, nor one given twice in one
// addition; the result counts them. Rows a show file gave twice are left.
TEST(ImageList, AddingSkipsFilesAlreadyInTheList) {
  // Duplicates are judged by full path, not by name. c.jpg is added at row 3. /pictures/a.jpg and
  // /pictures/b.jpg are already in the list, and the second c.jpg repeats this addition.
  // /other/a.jpg is added as a row of its own. That gives 2 added and 3 duplicates, and First is
  // the index of the first added row.
  ImageListModel model = ListOf({"a.jpg", "a.jpg", "b.jpg"}, 2);
  ImageAddResult r = model.AddFiles(
      {"/pictures/c.jpg", "/pictures/a.jpg", "/pictures/c.jpg", "/other/a.jpg", "/pictures/b.jpg"});
  EXPECT_EQ(r.Added, 2);
  EXPECT_EQ(r.Duplicates, 3);
  EXPECT_EQ(r.First, 3);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"a.jpg", "a.jpg", "b.jpg", "c.jpg", "a.jpg"}));
  EXPECT_EQ(model.Rows()[4].Folder, "/other/");
  EXPECT_TRUE(model.Contains("/other/a.jpg"));
  EXPECT_FALSE(model.Contains("/other/b.jpg"));

  // When nothing is added, First is -1 and the selection stays where it was.
  r = model.AddFiles({"/pictures/a.jpg"});
  EXPECT_EQ(r.Added, 0);
  EXPECT_EQ(r.Duplicates, 1);
  EXPECT_EQ(r.First, -1);
  EXPECT_EQ(model.Count(), 5);
  EXPECT_EQ(model.SelectedRows(), std::vector<int>{2});
}

// Files dropped between rows stand where they were dropped; the selected
// rows stay selected wherever they end up.
TEST(ImageList, InsertFilesAtAPosition) {
  // Each case gives the drop position, then the expected names, selection and index of the first
  // new row. x and y are inserted, while b is already there as /pictures/b. At position 1 they go
  // between a and b, so the selected a and c end up at rows 0 and 4. Both -1 and 42 lie outside
  // the list and append at the end.
  const struct {
    int position;
    std::vector<std::string> names;
    std::vector<int> selected;
    int first;
  } cases[] = {
      {0, {"x", "y", "a", "b", "c"}, {2, 4}, 0},  {1, {"a", "x", "y", "b", "c"}, {0, 4}, 1},
      {3, {"a", "b", "c", "x", "y"}, {0, 2}, 3},  {-1, {"a", "b", "c", "x", "y"}, {0, 2}, 3},
      {42, {"a", "b", "c", "x", "y"}, {0, 2}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    // Each case starts from a fresh list, so the insertions do not stack.
    ImageListModel model = ListOf({"a", "b", "c"}, std::vector<int>{0, 2});
    const ImageAddResult r = model.InsertFiles(c.position, {"/new/x", "/new/y", "/pictures/b"});
    EXPECT_EQ(Names(model), c.names);
    EXPECT_EQ(model.SelectedRows(), c.selected);
    EXPECT_EQ(r.First, c.first);
    EXPECT_EQ(r.Added, 2);
    EXPECT_EQ(r.Duplicates, 1);
  }
}

// With 3, 1, 3, -1, 9 on four rows, the repeated 3 and the out-of-range -1 and 9 are dropped and
// the rest sorted, giving {1, 3}; Selected is the lowest of them.
TEST(ImageList, SetSelectionTakesRowsInListOrderOnce) {
  ImageListModel model = ListOf({"a", "b", "c", "d"}, std::vector<int>{3, 1, 3, -1, 9});
  EXPECT_EQ(model.SelectedRows(), (std::vector<int>{1, 3}));
  EXPECT_EQ(model.Selected(), 1);
  EXPECT_TRUE(model.IsSelected(3));
  EXPECT_FALSE(model.IsSelected(2));
  // SetRows replaces every row and leaves nothing selected.
  model.SetRows({ImageRow::FromPath("/z")});
  EXPECT_EQ(model.Selected(), -1);
  EXPECT_EQ(Names(model), std::vector<std::string>{"z"});
}

// Row 0 is first set to 4 on its own. With rows 1 and 3 selected, the callback is offered row 1's
// 6, and its answer of 12 goes to both rows, giving 4 12 6 12. With rows 0 and 1 selected it is
// offered row 0's 4, and the nullopt answer changes nothing.
TEST(ImageList, ChangeDelaySetsEverySelectedRow) {
  ImageListModel model = ListOf({"a", "b", "c", "d"}, std::vector<int>{1, 3});
  model.SetSelection({0});
  model.ChangeDelay([](double) { return 4; });
  model.SetSelection({1, 3});
  int offered = 0;
  EXPECT_TRUE(model.ChangeDelay([&](double current) {
    offered = current;
    return 12;
  }));
  EXPECT_EQ(offered, 6);
  std::vector<double> delays;
  for (const ImageRow& row : model.Rows()) delays.push_back(row.Delay);
  EXPECT_EQ(delays, (std::vector<double>{4, 12, 6, 12}));
  // The first selected row's delay is offered.
  model.SetSelection({0, 1});
  model.ChangeDelay([&](double current) -> std::optional<double> {
    offered = current;
    return std::nullopt;
  });
  EXPECT_EQ(offered, 4);
}

// The date sort reads the EXIF date taken, else the file's modification
// time; files without either go last, equal dates keep their order.
TEST(ImageList, SortByDateTakenThenModificationTime) {
  // All four files hold the same 8x8 grey JPEG or plain text. Two carry an EXIF date; plain.jpg
  // has none and notes.png is not an image, so those two fall back to their modification times.
  ScratchFolder dir;
  std::vector<Bytes> rows(8, Bytes(8 * 3, 0x80));
  const Bytes jpeg =
      EncodeJpeg(8, 8, 3, JCS_RGB, {}, [&rows](int y) { return rows[static_cast<size_t>(y)]; });
  WriteFileBytes(dir / "taken2019.jpg", WithExif(jpeg, 1, "2019:05:01 10:00:00"));
  WriteFileBytes(dir / "taken2021.jpg", WithExif(jpeg, 6, "2021:01:01 08:30:00"));
  WriteFileBytes(dir / "plain.jpg", jpeg);
  WriteFileText(dir / "notes.png", "not an image");
  // plain.jpg was last changed in 2020, notes.png in 2018.
  std::tm t{};
  t.tm_year = 120;
  t.tm_mon = 6;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_isdst = -1;
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&t);
  ASSERT_EQ(utime((dir / "plain.jpg").c_str(), &times), 0);
  // Only the year changes, to 2018 (118).
  t.tm_year = 118;
  times.actime = times.modtime = std::mktime(&t);
  ASSERT_EQ(utime((dir / "notes.png").c_str(), &times), 0);

  // Both kinds of date come in "YYYY:MM:DD HH:MM:SS" form, so comparing the strings orders them by
  // time. A file that cannot be read gives an empty string.
  EXPECT_EQ(DateTakenOrModified(dir / "taken2021.jpg"), "2021:01:01 08:30:00");
  EXPECT_EQ(DateTakenOrModified(dir / "plain.jpg"), "2020:07:01 12:00:00");
  EXPECT_EQ(DateTakenOrModified(dir / "missing.jpg"), "");

  // The expected order is notes.png (2018), taken2019, plain.jpg (2020), taken2021, and then
  // missing.jpg, which has no date and goes last. The selected taken2021 moves from row 1 to row
  // 3.
  ImageListModel model;
  model.AddFiles({dir / "missing.jpg", dir / "taken2021.jpg", dir / "plain.jpg",
                  dir / "taken2019.jpg", dir / "notes.png"});
  model.Select(1);
  model.SortByDate();
  EXPECT_EQ(Names(model), (std::vector<std::string>{"notes.png", "taken2019.jpg", "plain.jpg",
                                                    "taken2021.jpg", "missing.jpg"}));
  EXPECT_EQ(model.Selected(), 3);

  // Dates given by the caller; equal ones keep their order.
  std::map<std::string, std::string> dates = {
      {"a", "2020:01:01 00:00:00"}, {"b", "2019:01:01 00:00:00"}, {"c", "2020:01:01 00:00:00"}};
  ImageListModel given = ListOf({"c", "a", "b"}, -1);
  given.SortByDate([&dates](const ImageRow& row) { return dates[row.FileName]; });
  EXPECT_EQ(Names(given), (std::vector<std::string>{"b", "c", "a"}));
}

// The callback is offered the first selected row's delay. A returned answer is stored and the call
// returns true; nullopt returns false and leaves both the delay and the selection as they were.
TEST(ImageList, ChangeDelayStoresTheAnswerAndCancelKeepsTheOldText) {
  ImageListModel model = ListOf({"a", "b"}, 1);
  int offered = 0;
  EXPECT_TRUE(model.ChangeDelay([&](double current) {
    offered = current;
    return 10;
  }));
  EXPECT_EQ(offered, 6);
  EXPECT_EQ(model.Rows()[1].Delay, 10);
  EXPECT_EQ(model.Rows()[0].Delay, 6);

  EXPECT_FALSE(model.ChangeDelay([&](double current) -> std::optional<double> {
    offered = current;
    return std::nullopt;
  }));
  EXPECT_EQ(offered, 10);
  EXPECT_EQ(model.Rows()[1].Delay, 10);
  EXPECT_EQ(model.Selected(), 1);
}

// Answers are clamped to the delay field's range: 0 becomes 1 and 20000 becomes 10000.
TEST(ImageList, ChangeDelayKeepsTheDelayFieldsRange) {
  ImageListModel model = ListOf({"a"}, 0);
  model.ChangeDelay([](double) { return 0; });
  EXPECT_EQ(model.Rows()[0].Delay, 1);
  model.ChangeDelay([](double) { return 20000; });
  EXPECT_EQ(model.Rows()[0].Delay, 10000);
}

// With nothing selected, the callback is never called, the result is false and the delay stays at
// 6.
TEST(ImageList, ChangeDelayWithoutSelectionAsksNothing) {
  ImageListModel model = ListOf({"a"}, -1);
  bool asked = false;
  EXPECT_FALSE(model.ChangeDelay([&](int) {
    asked = true;
    return 3;
  }));
  EXPECT_FALSE(asked);
  EXPECT_EQ(model.Rows()[0].Delay, 6);
}

// An index outside 0..Count()-1 clears the selection rather than keeping the old one: 2 on a
// two-row list, and -5.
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
  // The folder is removed first so that files left by an earlier run cannot add rows.
  fs::path base = fs::path(testing::TempDir()) / "ImageListModelFolder";
  fs::remove_all(base);
  fs::create_directories(base / "sub");
  fs::create_directories(base / ".hidden");
  // d.png.txt is skipped because only the last extension counts, and the .hidden folder is never
  // entered.
  for (const char* name : {"a.jpg", "b.JPG", "c.jpeg", "d.png.txt", "sub/e.gif", ".hidden/f.png"})
    std::ofstream(base / name) << "x";

  ImageListModel model;
  model.AddFolder(base.string());
  std::vector<std::string> names = Names(model);
  ASSERT_EQ(names.size(), 4u);
  // The folder's own files come in natural order (extensions in any letter
  // case), then the subfolder's; hidden folders are not entered.
  EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "b.JPG", "c.jpeg", "e.gif"}));
  // A row from a subfolder takes that subfolder as its Folder, with a trailing '/'.
  EXPECT_EQ(model.Rows()[3].Folder, (base / "sub").string() + "/");
  EXPECT_EQ(model.Rows()[3].Delay, 6);
  EXPECT_EQ(model.Selected(), -1);
  // A folder added again adds nothing; at a position, its files stand there.
  ImageAddResult again = model.AddFolder(base.string());
  EXPECT_EQ(again.Added, 0);
  EXPECT_EQ(again.Duplicates, 4);
  ImageListModel other = ListOf({"x", "y"}, -1);
  // At position 1, the folder's one image lands between x and y.
  EXPECT_EQ(other.AddFolder((base / "sub").string(), 1).Added, 1);
  EXPECT_EQ(Names(other), (std::vector<std::string>{"x", "e.gif", "y"}));
  fs::remove_all(base);
}

}  // namespace
