// The slide show's image list as the main window edits it: an ordered list of
// rows (duplicates allowed) with at most one selected row. Free of any window
// toolkit; the window only shows it and forwards the user's commands.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/ImageRow.h"

class ImageListModel {
 public:
  static constexpr int MinDelay = 1;
  static constexpr int MaxDelay = 10000;

  const std::vector<ImageRow>& Rows() const { return FRows; }
  int Count() const { return static_cast<int>(FRows.size()); }

  // Index of the selected row, or -1 when no row is selected.
  int Selected() const { return FSelected; }
  // Selects the row at index; an index outside the list clears the selection.
  void Select(int index);

  // Appends one row per full path, in the given order, each with delay "6".
  void AddFiles(const std::vector<std::string>& paths);
  // Appends one row per image file found under folder and its subfolders.
  void AddFolder(const std::string& folder);

  // The selected row's delay as a whole number for the delay field (1..10000),
  // or nothing when no row is selected.
  std::optional<int> SelectedDelay() const;
  // Asks for a new delay of the selected row, starting from its current one;
  // ask returns nothing when the user cancels. The answer is kept within
  // 1..10000 and stored as decimal text. Returns whether a delay was stored.
  using DelayQuestion = std::function<std::optional<int>(int current)>;
  bool ChangeDelay(const DelayQuestion& ask);

  // Removes the selected row and selects the row that took its place, or the
  // new last row; an emptied list has no selection.
  void DeleteSelected();
  // Swap the selected row with its upper or lower neighbour; the selection
  // follows the row. Nothing happens at the list's top or bottom.
  void MoveUp();
  void MoveDown();

 private:
  void Swap(int from, int to);

  std::vector<ImageRow> FRows;
  int FSelected = -1;
};
