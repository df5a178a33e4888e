/*
 * Turns each user edit of the image list into one QUndoCommand pushed on the undo stack; the push
 * runs the command's redo at once. Deletes and moves are first rehearsed with ImageListModel's own
 * operation on rows whose file names are their indexes. This yields the resulting order and
 * selection, which a delete or reorder command then applies to the table. Adds run the model's
 * insert on a copy of the rows to learn which files are new. Sorts map the sorted copy back to row
 * indexes. Every command restores the selection it found on undo and sets the precomputed one on
 * redo.
 */
#include "app/window/ImageEdits.h"

#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>
#include <deque>
#include <numeric>
#include <optional>
#include <unordered_map>
#include <utility>

#include "app/show/Plan.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageTable.h"
#include "app/window/LocalNames.h"
#include "platform/Streams.h"

// What one of the list's own edits does to rows and selection, worked out
// on stand-in rows that carry their index: the order it makes (the row at
// Order[i] goes to i) and what it leaves selected.
struct EditRehearsal {
  // Order[i] is the old index of the row that ends at i.
  std::vector<int> Order;
  std::vector<int> Selection;
  bool Moved = false;  // the order is not the one there was
};

namespace {

// ("Move", 3, " Up") gives "Move 3 Images Up"; ("Add", 1) gives "Add 1 Image".
QString ImagesText(const char* verb, int n, const char* after = "") {
  return QStringLiteral("%1 %2 %3%4")
      .arg(QString::fromLatin1(verb))
      .arg(n)
      .arg(n == 1 ? QStringLiteral("Image") : QStringLiteral("Images"))
      .arg(QString::fromLatin1(after));
}

// Runs edit on a list of count stand-in rows with this selection.
template <typename Edit>
EditRehearsal Rehearse(int count, const std::vector<int>& selection, Edit edit) {
  std::vector<ImageRow> rows(static_cast<std::size_t>(count));
  // Each row's FileName is its own index in decimal, so after the edit std::stoi recovers where
  // each row came from.
  for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)].FileName = std::to_string(i);
  ImageListModel list;
  list.SetRows(std::move(rows));
  list.SetSelection(selection);
  edit(list);
  EditRehearsal result;
  for (const ImageRow& row : list.Rows()) {
    result.Order.push_back(std::stoi(row.FileName));
    // Any row away from its own index means a move; order [1, 0, 2] sets Moved at i = 0.
    if (result.Order.back() != static_cast<int>(result.Order.size()) - 1) result.Moved = true;
  }
  result.Selection = list.SelectedRows();
  return result;
}

// An edit of the rows that leaves a selection of its own; undoing it
// brings back the selection it found.
class TListCommand : public QUndoCommand {
 public:
  // The selection before is captured here, when the command is built and before the push runs
  // redo.
  TListCommand(TImageTable& table, const QString& text, std::vector<int> selectionAfter)
      : FTable(table),
        FSelectionBefore(table.SelectedRows()),
        FSelectionAfter(std::move(selectionAfter)) {
    setText(text);
  }

  void redo() override {
    Do();
    // Set after Do, so the indexes refer to the changed rows.
    FTable.SetSelection(FSelectionAfter);
  }
  void undo() override {
    Undo();
    FTable.SetSelection(FSelectionBefore);
  }

 protected:
  virtual void Do() = 0;
  virtual void Undo() = 0;

  TImageTable& FTable;

 private:
  std::vector<int> FSelectionBefore;
  std::vector<int> FSelectionAfter;
};

class TInsertCommand : public TListCommand {
 public:
  TInsertCommand(TImageTable& table, const QString& text, std::vector<int> selectionAfter,
                 int position, std::vector<ImageRow> rows)
      : TListCommand(table, text, std::move(selectionAfter)),
        FPosition(position),
        FRows(std::move(rows)) {}

 protected:
  // FRows stays in the command, so each redo inserts the same rows again.
  void Do() override { FTable.InsertRows(FPosition, FRows); }
  void Undo() override {
    std::vector<int> indexes(FRows.size());
    // Inserted rows occupy consecutive places: position 2 with 3 rows gives [2, 3, 4].
    std::iota(indexes.begin(), indexes.end(), FPosition);
    FTable.TakeRows(indexes);
  }

 private:
  int FPosition;
  std::vector<ImageRow> FRows;
};

class TDeleteCommand : public TListCommand {
 public:
  TDeleteCommand(TImageTable& table, const QString& text, std::vector<int> selectionAfter,
                 std::vector<int> indexes)
      : TListCommand(table, text, std::move(selectionAfter)), FIndexes(std::move(indexes)) {}

 protected:
  // The taken rows are held only between redo and undo; undo moves them back into the table.
  void Do() override { FTaken = FTable.TakeRows(FIndexes); }
  void Undo() override { FTable.PutRows(FIndexes, std::move(FTaken)); }

 private:
  std::vector<int> FIndexes;
  std::vector<ImageRow> FTaken;  // while the rows are out of the list
};

class TReorderCommand : public TListCommand {
 public:
  TReorderCommand(TImageTable& table, const QString& text, std::vector<int> selectionAfter,
                  std::vector<int> order, TImageTable::ReorderKind kind)
      : TListCommand(table, text, std::move(selectionAfter)),
        FOrder(std::move(order)),
        FBack(FOrder.size()),
        FKind(kind) {
    // Inverts the permutation: FOrder [2, 0, 1] gives FBack [1, 2, 0], and applying FBack after
    // FOrder restores the first order.
    for (std::size_t i = 0; i < FOrder.size(); ++i)
      FBack[static_cast<std::size_t>(FOrder[i])] = static_cast<int>(i);
  }

 protected:
  void Do() override { FTable.Reorder(FOrder, FKind); }
  void Undo() override { FTable.Reorder(FBack, FKind); }

 private:
  std::vector<int> FOrder;
  std::vector<int> FBack;  // the order that undoes it
  TImageTable::ReorderKind FKind;
};

class TDelayCommand : public TListCommand {
 public:
  // The rows double as the selection after the edit. The old delays are read here, before the push
  // runs redo.
  TDelayCommand(TImageTable& table, const QString& text, std::vector<int> rows, double delay)
      : TListCommand(table, text, rows), FRows(std::move(rows)), FNew(FRows.size(), delay) {
    for (int row : FRows) FOld.push_back(table.Rows()[static_cast<std::size_t>(row)].Delay);
  }

 protected:
  void Do() override { FTable.SetDelays(FRows, FNew); }
  void Undo() override { FTable.SetDelays(FRows, FOld); }

 private:
  std::vector<int> FRows;
  std::vector<double> FNew;
  std::vector<double> FOld;
};

}  // namespace

TImageEdits::TImageEdits(TImageTable& table, TImageFacts& facts, QUndoStack& undo, QObject* parent)
    : QObject(parent), FTable(table), FFacts(facts), FUndo(undo) {
  // Drags in the table come through MoveRows, so they become undoable steps too.
  connect(&FTable, &TImageTable::MoveAsked, this,
          [this](const std::vector<int>& rows, int before) { MoveRows(rows, before); });
}

ImageAddResult TImageEdits::AddFiles(const std::vector<std::string>& paths, int position) {
  return Add(paths, position, 0, false);
}

ImageAddResult TImageEdits::AddFolder(const std::string& folder, int position) {
  std::vector<std::string> found;
  CollectImageFiles(folder, true, found);
  return Add(found, position, 0, false);
}

ImageAddResult TImageEdits::AddPaths(const std::vector<std::string>& paths, int position,
                                     int* ignored, bool selectWhenNone) {
  std::vector<std::string> files;
  int notImages = 0;
  for (const std::string& path : paths) {
    if (IsFolder(path))
      CollectImageFiles(path, true, files);
    else if (IsImageFileName(FromLocal(path)))
      files.push_back(path);
    else
      ++notImages;
  }
  if (ignored) *ignored = notImages;
  return Add(files, position, notImages, selectWhenNone);
}

ImageAddResult TImageEdits::Add(const std::vector<std::string>& files, int position, int ignored,
                                bool selectWhenNone) {
  // -1 or any position outside 0..Count means the end.
  if (position < 0 || position > FTable.Count()) position = FTable.Count();
  // The list's own rules decide what is new: a copy of it takes the files.
  ImageListModel list;
  // Works on a copy, so the model's rules pick out duplicates while the table stays untouched
  // until the push.
  list.SetRows(FTable.Rows());
  const ImageAddResult result = list.InsertFiles(position, files);
  if (result.Added > 0) {
    // The new rows are consecutive: result.Added rows from result.First.
    std::vector<ImageRow> rows(list.Rows().begin() + result.First,
                               list.Rows().begin() + result.First + result.Added);
    // The selection stays on its rows.
    std::vector<int> selection = FTable.SelectedRows();
    // Selected rows at or after the insertion point shift by the number added: selection [1, 4]
    // with 2 rows added at 3 becomes [1, 6].
    for (int& row : selection)
      if (row >= position) row += result.Added;
    if (selection.empty() && selectWhenNone) selection.push_back(result.First);
    FUndo.push(new TInsertCommand(FTable, ImagesText("Add", result.Added), std::move(selection),
                                  position, std::move(rows)));
  }
  // Emitted even when nothing was added, so duplicates and ignored names can still be reported.
  emit FilesAdded(result.Added, result.Duplicates, ignored);
  return result;
}

bool TImageEdits::ChangeDelay(const ImageListModel::DelayQuestion& ask) {
  // The question may run a modal dialog: the rows are taken before it.
  const std::vector<int> rows = FTable.SelectedRows();
  if (rows.empty()) return false;
  // The question starts from the delay of the first selected row.
  std::optional<double> answer = ask(FTable.Rows()[static_cast<std::size_t>(rows.front())].Delay);
  if (!answer) return false;
  // The answer is clamped to [MinDelaySeconds, MaxDelaySeconds] before it is compared.
  const double delay = std::clamp(*answer, MinDelaySeconds, MaxDelaySeconds);
  std::vector<int> changed;
  // Rows at or beyond the table's current count are not counted as changed.
  for (int row : rows)
    if (row < FTable.Count() && FTable.Rows()[static_cast<std::size_t>(row)].Delay != delay)
      changed.push_back(row);
  // No step is pushed when every selected row already has that delay.
  if (changed.empty()) return false;
  // The command covers every selected row, not just the changed ones, and its text counts them
  // all.
  FUndo.push(new TDelayCommand(FTable, ImagesText("Change Delay of", static_cast<int>(rows.size())),
                               rows, delay));
  return true;
}

bool TImageEdits::SetAllDelays(double seconds) {
  const double delay = std::clamp(seconds, MinDelaySeconds, MaxDelaySeconds);
  std::vector<int> rows;
  // Only rows whose delay differs are given to the command.
  for (int row = 0; row < FTable.Count(); ++row)
    if (FTable.Rows()[static_cast<std::size_t>(row)].Delay != delay) rows.push_back(row);
  if (rows.empty()) return false;
  const int count = static_cast<int>(rows.size());
  FUndo.push(
      new TDelayCommand(FTable, ImagesText("Change Delay of", count), std::move(rows), delay));
  return true;
}

int TImageEdits::DeleteSelected() {
  std::vector<int> rows = FTable.SelectedRows();
  if (rows.empty()) return 0;
  // The rehearsal is needed only for the selection afterwards; the selected rows are the ones
  // deleted.
  EditRehearsal after =
      Rehearse(FTable.Count(), rows, [](ImageListModel& list) { list.DeleteSelected(); });
  const int removed = static_cast<int>(rows.size());
  FUndo.push(new TDeleteCommand(FTable, ImagesText("Delete", removed), std::move(after.Selection),
                                std::move(rows)));
  return removed;
}

void TImageEdits::MoveUp() {
  const std::vector<int> rows = FTable.SelectedRows();
  EditRehearsal after = Rehearse(FTable.Count(), rows, [](ImageListModel& list) { list.MoveUp(); });
  // Nothing is pushed when nothing moves, as with MoveUp while the top row is selected.
  if (!after.Moved) return;
  PushReorder(ImagesText("Move", static_cast<int>(rows.size()), " Up"), std::move(after), false);
}

void TImageEdits::MoveDown() {
  const std::vector<int> rows = FTable.SelectedRows();
  EditRehearsal after =
      Rehearse(FTable.Count(), rows, [](ImageListModel& list) { list.MoveDown(); });
  if (!after.Moved) return;
  PushReorder(ImagesText("Move", static_cast<int>(rows.size()), " Down"), std::move(after), false);
}

int TImageEdits::MoveRows(const std::vector<int>& rows, int before) {
  int at = -1;
  // Rehearsed with the table's current selection; at stays -1 when the model refuses the move.
  EditRehearsal after = Rehearse(FTable.Count(), FTable.SelectedRows(),
                                 [&](ImageListModel& list) { at = list.MoveRows(rows, before); });
  if (at < 0 || !after.Moved) return at;
  // The moved rows become the selection, so its size counts them.
  const int moved = static_cast<int>(after.Selection.size());
  PushReorder(ImagesText("Move", moved), std::move(after), false);
  return at;
}

void TImageEdits::SortByName() {
  ImageListModel list;
  list.SetRows(FTable.Rows());
  list.SortByName();
  Sort(QStringLiteral("Sort by Name"), list);
}

void TImageEdits::SortByDate() {
  ImageListModel list;
  list.SetRows(FTable.Rows());
  list.SortByDate([this](const ImageRow& row) {
    const ImageFacts* facts = FFacts.Find(row.FullPath());
    // The key is the date from the facts when they are known and readable, otherwise from the file
    // itself.
    return facts && facts->Readable ? facts->DateTaken : DateTakenOrModified(row.FullPath());
  });
  Sort(QStringLiteral("Sort by Date Taken"), list);
}

void TImageEdits::Sort(const QString& text, const ImageListModel& sorted) {
  // Where each row went: rows of the same file (a show may list one twice)
  // keep their order, as the sort is stable.
  std::unordered_map<std::string, std::deque<int>> places;
  // Maps each full path to a queue of its old indexes in list order, so repeated files are matched
  // first to first.
  for (int i = 0; i < FTable.Count(); ++i)
    places[FTable.Rows()[static_cast<std::size_t>(i)].FullPath()].push_back(i);
  std::vector<int> order;
  order.reserve(sorted.Rows().size());
  std::vector<int> newIndex(sorted.Rows().size());
  for (const ImageRow& row : sorted.Rows()) {
    std::deque<int>& from = places[row.FullPath()];
    // A path in the sorted copy with no old index left ends the sort without pushing anything.
    if (from.empty()) return;
    newIndex[static_cast<std::size_t>(from.front())] = static_cast<int>(order.size());
    order.push_back(from.front());
    from.pop_front();
  }
  EditRehearsal after;
  for (int row : FTable.SelectedRows())
    after.Selection.push_back(newIndex[static_cast<std::size_t>(row)]);
  std::sort(after.Selection.begin(), after.Selection.end());
  for (std::size_t i = 0; i < order.size() && !after.Moved; ++i)
    after.Moved = order[i] != static_cast<int>(i);
  after.Order = std::move(order);
  // Sorts push with the Layout kind; the list's own moves use Moves.
  if (after.Moved) PushReorder(text, std::move(after), true);
}

void TImageEdits::PushReorder(const QString& text, EditRehearsal after, bool layout) {
  FUndo.push(new TReorderCommand(
      FTable, text, std::move(after.Selection), std::move(after.Order),
      layout ? TImageTable::ReorderKind::Layout : TImageTable::ReorderKind::Moves));
}
