// The image list as Qt's views see it: one row per image with the columns
// File (thumbnail, name; the full path or the reason it cannot be read in
// the tooltip), Size and Delay. The table owns the rows (an ImageListModel)
// and the one selection of them (a QItemSelectionModel the views share).
// Its changes are row-level: rows inserted, removed and moved are announced
// as such, so views keep their place and the selection follows its rows.
// The user's edits are made of these changes by TImageEdits.
//
// Rows are dragged within the list as row numbers (RowsMimeType); files and
// folders dropped from a file manager (text/uri-list) are handed on as
// paths to add where they are dropped.
#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QList>
#include <QPixmap>
#include <QStringList>
#include <QUrl>
#include <string>
#include <vector>

#include "app/show/ImageList.h"

class TImageFacts;
struct ImageFacts;

// True for the names of the image files the show takes (.jpg, .jpeg, .jpe,
// .jif, .png, .gif, .bmp in any letter case).
bool IsImageFileName(const QString& name);

class TImageTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { FileColumn, SizeColumn, DelayColumn, ColumnCount };
  // The rows' full paths (QString) under this role, whether a row cannot
  // be read (bool) under UnreadableRole.
  static constexpr int PathRole = Qt::UserRole + 1;
  static constexpr int UnreadableRole = Qt::UserRole + 2;
  static constexpr const char* RowsMimeType = "application/x-pelmora-slideshow-rows";

  // facts must outlive the table.
  explicit TImageTable(TImageFacts& facts, QObject* parent = nullptr);

  const std::vector<ImageRow>& Rows() const { return FRows.Rows(); }
  int Count() const { return FRows.Count(); }
  // The facts of a row's file, or null while they are read.
  const ImageFacts* FactsOf(int row) const;
  bool IsUnreadable(int row) const;

  // The selection of the rows, shared by every view of the table.
  QItemSelectionModel* Selection() { return &FSelection; }
  // The selected rows in list order; the first of them, or -1.
  std::vector<int> SelectedRows() const;
  int Selected() const;
  // Selects these rows (others and repeats ignored); the first becomes the
  // current row.
  void SetSelection(const std::vector<int>& rows);

  // The screen scale the thumbnails are made for.
  void SetDevicePixelRatio(qreal ratio) { FRatio = ratio; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  Qt::DropActions supportedDropActions() const override;
  Qt::DropActions supportedDragActions() const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  // A block of rows to stand before destinationChild: asked of the edits
  // (MoveAsked); a block onto itself or outside the list is refused.
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                const QModelIndex& destinationParent, int destinationChild) override;

  // The changes edits are made of. Rows that come in are checked off the
  // window thread.
  // Every row replaced (a show opened): the views start again.
  void SetRows(std::vector<ImageRow> rows);
  // Rows put in before position.
  void InsertRows(int position, std::vector<ImageRow> rows);
  // Rows put back at the indexes they are to have (ascending), as
  // TakeRows took them.
  void PutRows(const std::vector<int>& indexes, std::vector<ImageRow> rows);
  // Removes the rows at these indexes (ascending, no repeats) and returns
  // them in list order.
  std::vector<ImageRow> TakeRows(const std::vector<int>& indexes);
  // Puts the rows in a new order: the row at order[i] goes to i. As moves
  // of single rows, or (a sort) as one new layout.
  enum class ReorderKind { Moves, Layout };
  void Reorder(const std::vector<int>& order, ReorderKind kind);
  // Sets these rows' delays (seconds, one per row).
  void SetDelays(const std::vector<int>& rows, const std::vector<double>& delays);

 signals:
  // The rows changed (added, removed, moved, delays).
  void ListEdited();
  // A drag or moveRows asks to move these rows (ascending) before row
  // `before`.
  void MoveAsked(const std::vector<int>& rows, int before);
  // Files and folders were dropped before row position.
  void PathsDropped(const std::vector<std::string>& paths, int position);

 private:
  void FactsArrived();
  void ThumbnailsArrived();
  void CheckRows(int first, int count);

  ImageListModel FRows;
  TImageFacts& FFacts;
  QItemSelectionModel FSelection;
  qreal FRatio = 1;
  QPixmap FPlaceholder;
};
