// The slide show's image list as the main window edits it: an ordered list of
// rows with a selection of any number of them. Free of any window toolkit;
// the window only shows it and forwards the user's commands.
//
// Files the user adds are taken once: a path already in the list is skipped
// and counted. A show file may still list an image twice (SetRows keeps what
// it is given), and such rows stay separate rows.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/show/ImageRow.h"

// What an addition did: rows added, paths skipped because the list (or the
// same addition) already held them, and where the first new row stands.
struct ImageAddResult {
  int Added = 0;
  int Duplicates = 0;
  int First = -1;  // index of the first added row, -1 when none was added
};

class ImageListModel {
 public:
  const std::vector<ImageRow>& Rows() const { return FRows; }
  int Count() const { return static_cast<int>(FRows.size()); }
  // Replaces every row (as a show file gives them, duplicates kept); nothing
  // is selected afterwards.
  void SetRows(std::vector<ImageRow> rows);
  void Clear() { SetRows({}); }
  // True when a row has this full path.
  bool Contains(const std::string& fullPath) const;

  // The first selected row, or -1 when no row is selected.
  int Selected() const { return FSelected.empty() ? -1 : FSelected.front(); }
  // The selected rows in list order.
  const std::vector<int>& SelectedRows() const { return FSelected; }
  bool IsSelected(int index) const;
  // Selects the row at index alone; an index outside the list clears the
  // selection.
  void Select(int index);
  // Selects these rows; indexes outside the list and repeats are ignored.
  void SetSelection(std::vector<int> rows);

  // Appends one row per full path, in the given order, each with delay "6";
  // paths already in the list are skipped.
  ImageAddResult AddFiles(const std::vector<std::string>& paths);
  // The same, the new rows standing before row position (Count() or an
  // index outside the list: at the end). The selection stays on its rows.
  ImageAddResult InsertFiles(int position, const std::vector<std::string>& paths);
  // Adds the image files found under folder and its subfolders (natural
  // order), before position (-1: at the end).
  ImageAddResult AddFolder(const std::string& folder, int position = -1);

  // The first selected row's delay as a whole number for the delay field
  // (1..10000), or nothing when no row is selected.
  std::optional<double> SelectedDelay() const;
  // Asks for a new delay of the selected rows, starting from the first
  // one's; ask returns nothing when the user cancels. The answer is kept
  // within 1..10000 and stored as decimal text in every selected row.
  // Returns whether a delay was stored.
  using DelayQuestion = std::function<std::optional<double>(double current)>;
  bool ChangeDelay(const DelayQuestion& ask);

  // Removes the selected rows and selects the row that took the place of
  // the first of them, or the new last row; an emptied list has no
  // selection. Returns the number of rows removed.
  int DeleteSelected();
  // Move the selected rows one place up or down, as a block that keeps its
  // order; the selection follows the rows. Nothing happens when a selected
  // row is already at the list's top (bottom).
  void MoveUp();
  void MoveDown();
  // Moves the rows (indexes in the list; their list order is kept) to
  // stand before row `before` (Count() for the end); the moved rows become
  // the selection. Returns the new index of the first moved row, or -1 when
  // nothing valid was given.
  int MoveRows(const std::vector<int>& rows, int before);

  // Sorts by file name in natural order (NaturalLess); rows with equal
  // names keep their order. The selection follows the rows.
  void SortByName();
  // Sorts by the moment each picture was taken, oldest first: dateOf gives
  // a "YYYY:MM:DD HH:MM:SS" text for a row (DateTakenOrModified of its file
  // when not given). Rows with equal dates keep their order.
  using DateQuestion = std::function<std::string(const ImageRow& row)>;
  void SortByDate(const DateQuestion& dateOf = {});

 private:
  // Puts the rows in the order given (a permutation of the indexes) and
  // carries the selection along.
  void Reorder(const std::vector<int>& order);

  std::vector<ImageRow> FRows;
  std::vector<int> FSelected;  // sorted, unique
};

// When the picture in the file was taken, as "YYYY:MM:DD HH:MM:SS": its
// EXIF DateTimeOriginal, else the file's modification time (local time),
// else "" when the file cannot be read.
std::string DateTakenOrModified(const std::string& path);
