// The list view of the main window: rows selected with Shift and Ctrl,
// dragged to a new place, files dropped from the file manager; Delete
// removes the selected rows, Enter (and a double click) asks for their
// delay.
#pragma once

#include <QTreeView>

class TImageListView : public QTreeView {
  Q_OBJECT

 public:
  explicit TImageListView(QWidget* parent = nullptr);

  // The selected rows in list order.
  std::vector<int> SelectedRowNumbers() const;

 signals:
  void DeletePressed();
  void ChangeRequested();

 protected:
  // New rows are laid out at once, so that the scroll range is right as
  // soon as they are in.
  void rowsInserted(const QModelIndex& parent, int start, int end) override;
  void keyPressEvent(QKeyEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};
