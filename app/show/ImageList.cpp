/*
 * Keeps the image rows and a sorted, duplicate-free list of selected indexes, and makes every edit
 * keep the selection on the same rows. Additions check full paths against a set of the paths
 * already present. Moves and sorts build a permutation of indexes, and Reorder applies it to the
 * rows and remaps the selection in one place.
 */
#include "app/show/ImageList.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <numeric>
#include <unordered_set>
#include <utility>

#include "platform/ImageMeta.h"
#include "platform/Streams.h"

// The old indexes would point at unrelated rows, so the selection is dropped.
void ImageListModel::SetRows(std::vector<ImageRow> rows) {
  FRows = std::move(rows);
  FSelected.clear();
}

bool ImageListModel::Contains(const std::string& fullPath) const {
  return std::any_of(FRows.begin(), FRows.end(),
                     [&fullPath](const ImageRow& row) { return row.FullPath() == fullPath; });
}

bool ImageListModel::IsSelected(int index) const {
  return std::binary_search(FSelected.begin(), FSelected.end(), index);
}

void ImageListModel::Select(int index) {
  FSelected.clear();
  if (index >= 0 && index < Count()) FSelected.push_back(index);
}

// With 6 rows, {5, -1, 2, 5} becomes {5, 2, 5}, then {2, 5, 5}, then {2, 5}.
void ImageListModel::SetSelection(std::vector<int> rows) {
  const int count = Count();
  rows.erase(
      std::remove_if(rows.begin(), rows.end(), [count](int i) { return i < 0 || i >= count; }),
      rows.end());
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  FSelected = std::move(rows);
}

ImageAddResult ImageListModel::AddFiles(const std::vector<std::string>& paths) {
  return InsertFiles(Count(), paths);
}

ImageAddResult ImageListModel::InsertFiles(int position, const std::vector<std::string>& paths) {
  if (position < 0 || position > Count()) position = Count();
  // known holds both the existing paths and the newly accepted ones, so repeats within paths count
  // as duplicates too. With a.jpg listed, {b.jpg, a.jpg, b.jpg} adds 1 and skips 2. Paths are
  // compared as text after FromPath, so "x.jpg" and "./x.jpg" match.
  std::unordered_set<std::string> known;
  known.reserve(FRows.size() + paths.size());
  for (const ImageRow& row : FRows) known.insert(row.FullPath());
  std::vector<ImageRow> added;
  ImageAddResult result;
  for (const std::string& path : paths) {
    ImageRow row = ImageRow::FromPath(path);
    if (!known.insert(row.FullPath()).second) {
      ++result.Duplicates;
      continue;
    }
    added.push_back(std::move(row));
  }
  result.Added = static_cast<int>(added.size());
  if (added.empty()) return result;
  FRows.insert(FRows.begin() + position, std::make_move_iterator(added.begin()),
               std::make_move_iterator(added.end()));
  result.First = position;
  // The selection stays on its rows.
  for (int& row : FSelected)
    if (row >= position) row += result.Added;
  return result;
}

ImageAddResult ImageListModel::AddFolder(const std::string& folder, int position) {
  std::vector<std::string> found;
  // The scan is always recursive. A position of -1 reaches InsertFiles, which treats it as the
  // end.
  CollectImageFiles(folder, true, found);
  return InsertFiles(position, found);
}

std::optional<double> ImageListModel::SelectedDelay() const {
  if (FSelected.empty()) return std::nullopt;
  return FRows[FSelected.front()].Delay;
}

bool ImageListModel::ChangeDelay(const DelayQuestion& ask) {
  std::optional<double> current = SelectedDelay();
  if (!current) return false;
  // The question may run a modal dialog; the rows are looked up again
  // afterwards.
  const std::vector<int> rows = FSelected;
  std::optional<double> answer = ask(*current);
  if (!answer) return false;
  // An answer outside the range is clamped rather than refused, so 0 becomes MinDelaySeconds.
  const double delay = std::clamp(*answer, MinDelaySeconds, MaxDelaySeconds);
  bool stored = false;
  for (int row : rows) {
    // Indexes that no longer exist after the dialog are skipped. The result is false only if all
    // of them were skipped.
    if (row < 0 || row >= Count()) continue;
    FRows[row].Delay = delay;
    stored = true;
  }
  return stored;
}

int ImageListModel::DeleteSelected() {
  if (FSelected.empty()) return 0;
  const int first = FSelected.front();
  const int removed = static_cast<int>(FSelected.size());
  // From the bottom, so that the lower indexes stay valid.
  for (auto it = FSelected.rbegin(); it != FSelected.rend(); ++it) FRows.erase(FRows.begin() + *it);
  FSelected.clear();
  // With 5 rows and {1, 3} selected, 3 rows remain and row 1 is selected. With {3, 4} selected,
  // row min(3, 2) = 2 is selected.
  if (!FRows.empty()) FSelected.push_back(std::min(first, Count() - 1));
  return removed;
}

void ImageListModel::MoveUp() {
  if (FSelected.empty() || FSelected.front() == 0) return;
  // Each selected row steps over the row above it; a block moves whole.
  for (int& row : FSelected) {
    // Going top-down, the row above a block is carried down past each member. With rows {2, 3}
    // selected, the former row 1 ends at 3 and the selection becomes {1, 2}.
    std::swap(FRows[row], FRows[row - 1]);
    --row;
  }
}

void ImageListModel::MoveDown() {
  if (FSelected.empty() || FSelected.back() >= Count() - 1) return;
  // This loop runs bottom-up for the same reason. back() is the lowest selected row.
  for (auto it = FSelected.rbegin(); it != FSelected.rend(); ++it) {
    std::swap(FRows[*it], FRows[*it + 1]);
    ++*it;
  }
}

int ImageListModel::MoveRows(const std::vector<int>& rows, int before) {
  const int count = Count();
  // moving marks each valid row only once, so repeats and out-of-range indexes are ignored.
  std::vector<char> moving(count, 0);
  int moved = 0;
  for (int row : rows) {
    if (row < 0 || row >= count || moving[row]) continue;
    moving[row] = 1;
    ++moved;
  }
  if (moved == 0) return -1;
  before = std::clamp(before, 0, count);
  // The rows that stay, and how many of them stand before the drop point.
  std::vector<int> staying, taken;
  int at = 0;
  for (int i = 0; i < count; ++i) {
    if (moving[i]) {
      taken.push_back(i);
    } else {
      if (i < before) ++at;
      staying.push_back(i);
    }
  }
  // Example: with rows A B C D E, moving {0, 3} before 2 leaves B C E staying and sets at to 1.
  // The order is B A D C E, and the selection becomes {1, 2}.
  std::vector<int> order(staying.begin(), staying.begin() + at);
  order.insert(order.end(), taken.begin(), taken.end());
  order.insert(order.end(), staying.begin() + at, staying.end());
  Reorder(order);
  std::vector<int> selection(taken.size());
  std::iota(selection.begin(), selection.end(), at);
  FSelected = std::move(selection);
  return at;
}

void ImageListModel::SortByName() {
  std::vector<int> order(FRows.size());
  std::iota(order.begin(), order.end(), 0);
  // Sorting a permutation of indexes rather than the rows themselves lets Reorder carry the
  // selection along.
  std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
    return NaturalLess(FRows[a].FileName, FRows[b].FileName);
  });
  Reorder(order);
}

void ImageListModel::SortByDate(const DateQuestion& dateOf) {
  std::vector<std::string> dates;
  dates.reserve(FRows.size());
  // Each date is fetched once per row before sorting, so dateOf and file reads are not repeated
  // for every comparison. The fixed-width text compares in time order.
  for (const ImageRow& row : FRows)
    dates.push_back(dateOf ? dateOf(row) : DateTakenOrModified(row.FullPath()));
  std::vector<int> order(FRows.size());
  std::iota(order.begin(), order.end(), 0);
  // Rows without a date go last.
  std::stable_sort(order.begin(), order.end(), [&dates](int a, int b) {
    // Two undated rows compare equal and keep their order, so the comparison stays a strict weak
    // ordering.
    if (dates[a].empty() || dates[b].empty()) return !dates[a].empty() && dates[b].empty();
    return dates[a] < dates[b];
  });
  Reorder(order);
}

void ImageListModel::Reorder(const std::vector<int>& order) {
  std::vector<ImageRow> rows;
  rows.reserve(order.size());
  std::vector<int> newIndex(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    rows.push_back(std::move(FRows[order[i]]));
    // newIndex maps old indexes to new ones. Order {2, 0, 1} gives newIndex {1, 2, 0}, so
    // selection {0, 2} becomes {1, 0}, which is sorted to {0, 1}.
    newIndex[order[i]] = static_cast<int>(i);
  }
  FRows = std::move(rows);
  for (int& row : FSelected) row = newIndex[row];
  std::sort(FSelected.begin(), FSelected.end());
}

std::string DateTakenOrModified(const std::string& path) {
  try {
    ImageMeta meta = ReadImageMeta(path);
    if (!meta.DateTaken.empty()) return meta.DateTaken;
  } catch (const EFlashError&) {
    return {};
  }
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {};
  std::tm local{};
  const std::time_t when = st.st_mtime;
  if (!localtime_r(&when, &local)) return {};
  char text[32];
  if (std::strftime(text, sizeof text, "%Y:%m:%d %H:%M:%S", &local) == 0) return {};
  return text;
}
