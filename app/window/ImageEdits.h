// The user's edits of the image list, each one step on the undo stack:
// adding files (chosen, a folder's, dropped), deleting, moving (up, down,
// dragged), changing delays and sorting. Undoing an edit gives back the
// rows, their order, their delays and the selection as they were; redoing
// it makes it again. The steps are made of the table's row-level changes.
#pragma once

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "app/show/ImageList.h"

class QUndoStack;
struct EditRehearsal;
class TImageFacts;
class TImageTable;

class TImageEdits : public QObject {
  Q_OBJECT

 public:
  // table, facts and undo must outlive the edits. The table's moves (rows
  // dragged, moveRows) come here.
  TImageEdits(TImageTable& table, TImageFacts& facts, QUndoStack& undo, QObject* parent = nullptr);

  // Adds files before position (-1: at the end), paths already in the list
  // skipped. AddFiles takes the paths as given (the file chooser's choice);
  // AddFolder the images under folder (natural order); AddPaths files and
  // folders from a drop or the command line in their order, names that
  // are not images counted in ignored. With selectWhenNone, the first new
  // row is selected when no row was.
  ImageAddResult AddFiles(const std::vector<std::string>& paths, int position = -1);
  ImageAddResult AddFolder(const std::string& folder, int position = -1);
  ImageAddResult AddPaths(const std::vector<std::string>& paths, int position, int* ignored,
                          bool selectWhenNone = false);

  // Asks for a new delay of the selected rows, starting from the first
  // one's; ask returns nothing when the user cancels. The answer is kept
  // within the show's limits. Returns whether a delay changed.
  bool ChangeDelay(const ImageListModel::DelayQuestion& ask);
  // Gives every row this delay (kept within the show's limits). Returns
  // whether a delay changed.
  bool SetAllDelays(double seconds);
  // Removes the selected rows; the row that took the place of the first of
  // them (or the new last row) is selected. Returns the rows removed.
  int DeleteSelected();
  // The selected rows one place up or down, as a block that keeps its
  // order; nothing when a selected row is at the top (bottom) already.
  void MoveUp();
  void MoveDown();
  // Moves the rows to stand before row `before`; they become the
  // selection. Returns the new index of the first, or -1.
  int MoveRows(const std::vector<int>& rows, int before);
  // Natural order of the file names; oldest first by the date taken (the
  // files' facts, else the files themselves). Rows with equal keys keep
  // their order; the selection follows its rows.
  void SortByName();
  void SortByDate();

 signals:
  // Files were added: how many, how many were in the list already, and how
  // many dropped names were not images.
  void FilesAdded(int added, int duplicates, int ignored);

 private:
  ImageAddResult Add(const std::vector<std::string>& files, int position, int ignored,
                     bool selectWhenNone);
  // Pushes a reordering as the rehearsal of it found it.
  void PushReorder(const QString& text, EditRehearsal after, bool layout);
  void Sort(const QString& text, const ImageListModel& sorted);

  TImageTable& FTable;
  TImageFacts& FFacts;
  QUndoStack& FUndo;
};
