/*
 * A QTreeView set up as a flat list of whole rows that never edits them: keys and double clicks
 * only become its two signals, and drags and drops are handed to the model. Its own drag takes the
 * selected rows' mime data from the model and shows the first row's thumbnail. A drag or drop from
 * any other source is turned into a copy both before and after the base class handles the event,
 * so the source never removes its files.
 */
#include "app/window/ImageListView.h"

#include <QDrag>
#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <algorithm>
#include <vector>

#include "app/window/ImageTable.h"

namespace {

// Files from outside are only ever copied into the list: the file manager
// must not take a move as leave to delete them.
void AsCopyUnlessOwnRows(QDropEvent* event, const QWidget* view) {
  // Only a drag from another source is changed; the view's own rows keep the move, which the model
  // reads as a reordering.
  if (event->source() == view) return;
  // When the source offers no copy, the proposed action is left as it is.
  if (event->possibleActions() & Qt::CopyAction) event->setDropAction(Qt::CopyAction);
}

}  // namespace

TImageListView::TImageListView(QWidget* parent) : QTreeView(parent) {
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setItemsExpandable(false);
  setSortingEnabled(false);
  setAllColumnsShowFocus(true);
  setAlternatingRowColors(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDropIndicatorShown(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  // Inside the list a plain drag moves rows; drops from elsewhere are switched to copy by
  // AsCopyUnlessOwnRows.
  setDefaultDropAction(Qt::MoveAction);
  setDragDropOverwriteMode(false);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
    // A double click on empty space gives an invalid index and asks for nothing.
    if (index.isValid()) emit ChangeRequested();
  });
}

std::vector<int> TImageListView::SelectedRowNumbers() const {
  std::vector<int> rows;
  if (!selectionModel()) return rows;
  // selectedRows lists the rows in the order they were selected; sorting gives list order, so Ctrl
  // clicks on 7 then 2 give 2, 7.
  for (const QModelIndex& index : selectionModel()->selectedRows()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

void TImageListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QTreeView::rowsInserted(parent, start, end);
  doItemsLayout();
}

void TImageListView::keyPressEvent(QKeyEvent* event) {
  // Keypad Enter comes with KeypadModifier, so it counts as unmodified; with Shift or Ctrl these
  // keys go on to the base class.
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
      case Qt::Key_Delete:
        emit DeletePressed();
        event->accept();
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        // Enter with no current row and nothing selected is still consumed, but asks for nothing.
        if (currentIndex().isValid() || !SelectedRowNumbers().empty()) emit ChangeRequested();
        event->accept();
        return;
      default:
        break;
    }
  }
  QTreeView::keyPressEvent(event);
}

void TImageListView::startDrag(Qt::DropActions) {
  // The rows are moved by the drop itself (the model's dropMimeData); the
  // view must not remove them afterwards, as its own drag would.
  const QModelIndexList rows =
      selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
  // Nothing is dragged without a selection or a model.
  if (rows.isEmpty() || !model()) return;
  QMimeData* data = model()->mimeData(rows);
  if (!data) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  const QVariant thumbnail = rows.first().data(Qt::DecorationRole);
  if (thumbnail.canConvert<QPixmap>()) {
    const QPixmap pixmap = thumbnail.value<QPixmap>();
    if (!pixmap.isNull()) drag->setPixmap(pixmap);
  }
  // Only a move is offered, with move as the default; nothing is removed here after exec returns.
  drag->exec(Qt::MoveAction, Qt::MoveAction);
}

// The view accepts the proposed action as it goes; a copy is set again
// after it.
void TImageListView::dragEnterEvent(QDragEnterEvent* event) {
  AsCopyUnlessOwnRows(event, this);
  QTreeView::dragEnterEvent(event);
  AsCopyUnlessOwnRows(event, this);
}

void TImageListView::dragMoveEvent(QDragMoveEvent* event) {
  AsCopyUnlessOwnRows(event, this);
  QTreeView::dragMoveEvent(event);
  AsCopyUnlessOwnRows(event, this);
}

void TImageListView::dropEvent(QDropEvent* event) {
  AsCopyUnlessOwnRows(event, this);
  QTreeView::dropEvent(event);
  AsCopyUnlessOwnRows(event, this);
}
