/*
 * Keeps the slide show's rows with one selection index that every edit leaves either -1 or inside
 * the list. The selected row's delay is read through DelayFromText and rewritten through a
 * caller's question. Deletion and moves adjust the index so it follows the edited row.
 */
#include "app/ImageListModel.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// A delay text as the delay field takes it: a whole number within 1..10000;
// text that is not a number reads as the lowest delay.
int DelayFromText(const std::string& text) {
  long long value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && *first == ' ') ++first;
  // from_chars takes no leading '+' and stops at the first non-digit, so "12s" reads as 12.
  auto [end, error] = std::from_chars(first, last, value);
  // A number beyond long long is judged by its sign: a leading '-' gives the lowest delay,
  // anything else the highest.
  if (error == std::errc::result_out_of_range)
    return (first < last && *first == '-') ? ImageListModel::MinDelay : ImageListModel::MaxDelay;
  if (error != std::errc() || end == first) return ImageListModel::MinDelay;
  return static_cast<int>(
      std::clamp<long long>(value, ImageListModel::MinDelay, ImageListModel::MaxDelay));
}

}  // namespace

void ImageListModel::Select(int index) {
  FSelected = (index >= 0 && index < Count()) ? index : -1;
}

void ImageListModel::AddFiles(const std::vector<std::string>& paths) {
  FRows.reserve(FRows.size() + paths.size());
  for (const std::string& path : paths) FRows.push_back(ImageRow::FromPath(path));
}

void ImageListModel::AddFolder(const std::string& folder) {
  std::vector<std::string> found;
  CollectImageFiles(folder, true, found);
  AddFiles(found);
}

std::optional<int> ImageListModel::SelectedDelay() const {
  if (FSelected < 0) return std::nullopt;
  return DelayFromText(FRows[FSelected].DelayText);
}

bool ImageListModel::ChangeDelay(const DelayQuestion& ask) {
  std::optional<int> current = SelectedDelay();
  if (!current) return false;
  // The question may run a modal dialog; the row is looked up again afterwards.
  const int row = FSelected;
  std::optional<int> answer = ask(*current);
  // The list may have shrunk while the question ran, so the saved index is checked again.
  if (!answer || row < 0 || row >= Count()) return false;
  FRows[row].DelayText = std::to_string(std::clamp(*answer, MinDelay, MaxDelay));
  return true;
}

void ImageListModel::DeleteSelected() {
  if (FSelected < 0) return;
  int i = FSelected;
  FRows.erase(FRows.begin() + i);
  if (FRows.empty()) {
    FSelected = -1;
    return;
  }
  // Deleting the last of three rows (index 2) leaves two rows, so the selection moves to index 1.
  if (i >= Count()) i = Count() - 1;
  FSelected = i;
}

void ImageListModel::MoveUp() {
  if (FSelected <= 0) return;
  Swap(FSelected, FSelected - 1);
}

void ImageListModel::MoveDown() {
  if (FSelected < 0 || FSelected >= Count() - 1) return;
  Swap(FSelected, FSelected + 1);
}

void ImageListModel::Swap(int from, int to) {
  std::swap(FRows[from], FRows[to]);
  FSelected = to;
}
