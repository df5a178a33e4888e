/*
 * Keeps the window's list actions and buttons enabled to match the image table. Update reruns on
 * each edit, reset, insert, removal, move and selection change, and once in the constructor. Each
 * state follows from the row count and the selected rows alone.
 */
#include "app/window/ActionStates.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <vector>

#include "app/window/ImageTable.h"
#include "app/window/MainView.h"

TActionStates::TActionStates(TMainView& view, TImageTable& table) : FView(view), FTable(table) {
  connect(&FTable, &TImageTable::ListEdited, this, &TActionStates::Update);
  connect(&FTable, &QAbstractItemModel::modelReset, this, &TActionStates::Update);
  connect(&FTable, &QAbstractItemModel::rowsRemoved, this, &TActionStates::Update);
  connect(&FTable, &QAbstractItemModel::rowsInserted, this, &TActionStates::Update);
  connect(&FTable, &QAbstractItemModel::rowsMoved, this, &TActionStates::Update);
  connect(FTable.Selection(), &QItemSelectionModel::selectionChanged, this, &TActionStates::Update);
  Update();
}

void TActionStates::Update() {
  const int count = FTable.Count();
  const std::vector<int> selected = FTable.SelectedRows();
  const bool any = !selected.empty();
  // A block moves up while its first row is not at the top, down while its
  // last is not at the bottom; to the start (end) unless it is there as a
  // block already.
  const bool up = any && selected.front() > 0;
  // front() and back() are read as the first and last selected rows, so SelectedRows must be
  // ascending.
  const bool down = any && selected.back() < count - 1;
  // Distinct ascending rows whose last is size − 1 fill the top: {0,1,2} is at the start, {0,2} is
  // not.
  const bool atStart = any && selected.back() == static_cast<int>(selected.size()) - 1;
  // With 10 rows, {8,9} starts at 10 − 2 and so already fills the end.
  const bool atEnd = any && selected.front() == count - static_cast<int>(selected.size());

  FView.Action_SelectAll->setEnabled(count > 0);
  FView.Action_Delete->setEnabled(any);
  FView.Button_Delete->setEnabled(any);
  FView.Action_ChangeDelay->setEnabled(any);
  FView.Button_Change->setEnabled(any);
  FView.Action_MoveUp->setEnabled(up);
  FView.Button_Up->setEnabled(up);
  FView.Action_MoveDown->setEnabled(down);
  FView.Button_Down->setEnabled(down);
  FView.Action_MoveToStart->setEnabled(!atStart && any);
  FView.Action_MoveToEnd->setEnabled(!atEnd && any);
  // Sorting needs at least two rows to change anything.
  FView.Action_SortByName->setEnabled(count > 1);
  FView.Action_SortByDate->setEnabled(count > 1);
  FView.Action_OpenFolder->setEnabled(any);
  FView.Action_Create->setEnabled(count > 0);
}
