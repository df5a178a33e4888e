// The image list as Qt's views see it: one row per ImageListModel row with
// the columns File (thumbnail, name; the full path or the reason it cannot
// be read in the tooltip), Size and Delay. Every edit of the list goes
// through this model so that the views follow; the rows themselves and the
// selection stay in the ImageListModel.
//
// Rows are dragged within the list as row numbers (RowsMimeType); files and
// folders dropped from a file manager (text/uri-list) are added where they
// are dropped.
#pragma once

#include <QAbstractTableModel>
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

  // rows and facts must outlive the model.
  TImageTable(ImageListModel& rows, TImageFacts& facts, QObject* parent = nullptr);

  const ImageListModel& List() const { return FRows; }
  // The facts of a row's file, or null while they are read.
  const ImageFacts* FactsOf(int row) const;
  bool IsUnreadable(int row) const;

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
  // Moves a block of rows to stand before destinationChild.
  bool moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                const QModelIndex& destinationParent, int destinationChild) override;

  // The edits of the list; see ImageListModel. Added files are checked off
  // the window thread. AddFiles takes the paths as they are given (the
  // file chooser's choice).
  ImageAddResult AddFiles(const std::vector<std::string>& paths, int position = -1);
  ImageAddResult AddFolder(const std::string& folder, int position = -1);
  // Files and folders (scanned as AddFolder does) from a drop or the
  // command line, in their order; names that are not images are counted in
  // ignored.
  ImageAddResult AddPaths(const std::vector<std::string>& paths, int position, int* ignored);
  void SetRows(std::vector<ImageRow> rows);
  void SetSelection(std::vector<int> rows);
  bool ChangeDelay(const ImageListModel::DelayQuestion& ask);
  int DeleteSelected();
  void MoveUp();
  void MoveDown();
  int MoveRows(const std::vector<int>& rows, int before);
  void SortByName();
  void SortByDate();

 signals:
  // The rows changed (added, removed, moved, delays); the selection of the
  // ImageListModel is the one to show.
  void ListEdited();
  // Files were added: how many, how many were in the list already, and how
  // many dropped names were not images.
  void FilesAdded(int added, int duplicates, int ignored);

 private:
  void FactsArrived();
  void ThumbnailsArrived();
  void CheckRows(int first, int count);
  ImageAddResult Add(const std::vector<std::string>& files, int position, int ignored);
  template <typename Edit>
  auto Reset(Edit edit);

  ImageListModel& FRows;
  TImageFacts& FFacts;
  qreal FRatio = 1;
  QPixmap FPlaceholder;
};
