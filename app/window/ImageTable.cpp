/*
 * A table model of the image list: the rows held by FRows, shown in the file (with a thumbnail),
 * size and delay columns, with facts and thumbnails taken from the shared TImageFacts and
 * repainted as they arrive. Every edit builds a new row vector and hands it to FRows.SetRows
 * between the matching begin and end calls, then has new paths checked and emits ListEdited. Drags
 * of its own rows and drops of files change nothing here: dropMimeData and moveRows only emit
 * MoveAsked or PathsDropped with a clamped position, leaving the change to whoever handles those
 * signals. The selection lives in its own FSelection model, kept by row number.
 */
#include "app/window/ImageTable.h"

#include <QApplication>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QLocale>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include "app/show/Options.h"
#include "app/window/ImageFacts.h"
#include "app/window/LocalNames.h"
#include "platform/ImageKinds.h"

namespace {

// The text colour of an unreadable row, given through the foreground role.
const QColor UnreadableText(0xC0, 0x10, 0x10);

}  // namespace

bool IsImageFileName(const QString& name) {
  // Only the last part of the path is tested, in its local file-name encoding.
  return HasImageExtension(QFile::encodeName(QFileInfo(name).fileName()).toStdString());
}

TImageTable::TImageTable(TImageFacts& facts, QObject* parent)
    : QAbstractTableModel(parent), FFacts(facts), FSelection(this) {
  // Every arrival repaints all rows, since facts are kept by path and one path may stand in
  // several rows.
  connect(&FFacts, &TImageFacts::Arrived, this, &TImageTable::FactsArrived);
  connect(&FFacts, &TImageFacts::ThumbnailsArrived, this, &TImageTable::ThumbnailsArrived);
}

const ImageFacts* TImageTable::FactsOf(int row) const {
  // A row outside the list gives null, as does a file whose facts are still being read.
  if (row < 0 || row >= Count()) return nullptr;
  return FFacts.Find(Rows()[static_cast<std::size_t>(row)].FullPath());
}

bool TImageTable::IsUnreadable(int row) const {
  const ImageFacts* facts = FactsOf(row);
  return facts && !facts->Readable;
}

int TImageTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

int TImageTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TImageTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const ImageRow& row = Rows()[static_cast<std::size_t>(index.row())];
  const ImageFacts* facts = FFacts.Find(row.FullPath());
  // A file not checked yet counts as readable here: it shows an ellipsis for its size, not the
  // warning icon.
  const bool unreadable = facts && !facts->Readable;
  switch (role) {
    // These roles answer the same for every column.
    case PathRole:
      return FromLocal(row.FullPath());
    case UnreadableRole:
      return unreadable;
    case Qt::ToolTipRole:
      if (unreadable)
        return FromLocal(row.FullPath()) + QStringLiteral("\nCannot be read: ") + facts->Problem;
      return FromLocal(row.FullPath());
    case Qt::ForegroundRole:
      if (unreadable) return UnreadableText;
      return {};
    default:
      break;
  }
  switch (index.column()) {
    case FileColumn:
      if (role == Qt::DisplayRole) return FromLocal(row.FileName);
      if (role == Qt::DecorationRole) {
        if (unreadable) return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        // The placeholder keeps the rows' height while the thumbnail is made.
        if (FPlaceholder.isNull() || FPlaceholder.devicePixelRatio() != FRatio) {
          QPixmap blank(qRound(TImageFacts::ThumbnailWidth * FRatio),
                        qRound(TImageFacts::ThumbnailHeight * FRatio));
          blank.setDevicePixelRatio(FRatio);
          blank.fill(Qt::transparent);
          // data is const; the placeholder is only a cache, so it is stored through a const_cast.
          const_cast<TImageTable*>(this)->FPlaceholder = blank;
        }
        // No thumbnail is asked for before the facts are in; Thumbnail also refuses unreadable
        // files and asks only once until a result comes.
        if (facts) {
          QPixmap thumbnail = FFacts.Thumbnail(row.FullPath(), FRatio);
          if (!thumbnail.isNull()) return thumbnail;
        }
        return FPlaceholder;
      }
      break;
    case SizeColumn:
      if (role == Qt::DisplayRole) {
        // The ellipsis stands while the header is being read.
        if (!facts) return QStringLiteral("\u2026");
        if (unreadable) return QStringLiteral("cannot be read");
        // Width and height are upright, so a portrait photo stored sideways shows as 3000 × 4000.
        return QStringLiteral("%1 \u00d7 %2").arg(facts->Width).arg(facts->Height);
      }
      break;
    case DelayColumn:
      if (role == Qt::DisplayRole)
        return QLocale().toString(row.Delay, 'g', 10) + QStringLiteral(" s");
      if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      break;
    default:
      break;
  }
  return {};
}

QVariant TImageTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) {
    switch (section) {
      case FileColumn:
        return QStringLiteral("File");
      case SizeColumn:
        return QStringLiteral("Size");
      case DelayColumn:
        return QStringLiteral("Delay");
      default:
        return {};
    }
  }
  if (role == Qt::ToolTipRole && section == DelayColumn)
    return QStringLiteral("Display time in seconds");
  if (role == Qt::TextAlignmentRole && section == DelayColumn)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
}

Qt::ItemFlags TImageTable::flags(const QModelIndex& index) const {
  // Rows take no drop themselves: a drop goes between rows.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

Qt::DropActions TImageTable::supportedDropActions() const {
  // Drops may copy (files from outside) or move (the list's own rows); drags from here only move.
  return Qt::CopyAction | Qt::MoveAction;
}

Qt::DropActions TImageTable::supportedDragActions() const {
  return Qt::MoveAction;
}

QStringList TImageTable::mimeTypes() const {
  return {QString::fromLatin1(RowsMimeType), QStringLiteral("text/uri-list")};
}

QMimeData* TImageTable::mimeData(const QModelIndexList& indexes) const {
  QList<int> rows;
  for (const QModelIndex& index : indexes)
    if (index.isValid() && !rows.contains(index.row())) rows.append(index.row());
  std::sort(rows.begin(), rows.end());
  QByteArray encoded;
  QDataStream out(&encoded, QIODevice::WriteOnly);
  // The rows are numbers in this list only.
  out << quint64(reinterpret_cast<quintptr>(this)) << rows;
  auto* data = new QMimeData;
  data->setData(QString::fromLatin1(RowsMimeType), encoded);
  return data;
}

namespace {

// The rows of a drag from the list at model, or nothing when it came from
// elsewhere.
std::optional<std::vector<int>> DraggedRows(const QMimeData* data, const void* model) {
  if (!data->hasFormat(QString::fromLatin1(TImageTable::RowsMimeType))) return std::nullopt;
  QDataStream in(data->data(QString::fromLatin1(TImageTable::RowsMimeType)));
  quint64 source = 0;
  QList<int> rows;
  in >> source >> rows;
  // A stream error or another model's address makes the data foreign, so the drop is read for file
  // URLs only.
  if (in.status() != QDataStream::Ok || source != quint64(reinterpret_cast<quintptr>(model)))
    return std::nullopt;
  return std::vector<int>(rows.begin(), rows.end());
}

std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data->hasUrls()) return paths;
  // Only local files are taken; their kind is not checked here.
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      paths.push_back(ToLocal(url.toLocalFile()));
  return paths;
}

}  // namespace

bool TImageTable::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex&) const {
  if (!data || action == Qt::IgnoreAction) return false;
  // A drop is accepted when it carries this model's rows or at least one local file.
  return DraggedRows(data, this).has_value() || !DroppedPaths(data).empty();
}

bool TImageTable::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                               const QModelIndex& parent) {
  if (!data) return false;
  // IgnoreAction counts as handled with nothing done.
  if (action == Qt::IgnoreAction) return true;
  int position = row;
  // A row of -1 means no gap was hit: the drop goes before the parent's row if there is one, else
  // at the end, which with 5 rows is position 5.
  if (position < 0) position = parent.isValid() ? parent.row() : Count();
  position = std::clamp(position, 0, Count());
  if (std::optional<std::vector<int>> rows = DraggedRows(data, this)) {
    // The row numbers are those at drag time; the model is not changed here.
    emit MoveAsked(*rows, position);
    return true;
  }
  const std::vector<std::string> paths = DroppedPaths(data);
  if (paths.empty()) return false;
  emit PathsDropped(paths, position);
  return true;
}

bool TImageTable::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                           const QModelIndex& destinationParent, int destinationChild) {
  if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
      sourceRow + count > Count() || destinationChild < 0 || destinationChild > Count())
    return false;
  // A block moved onto itself is refused, as Qt's views expect.
  if (destinationChild >= sourceRow && destinationChild <= sourceRow + count) return false;
  std::vector<int> rows(static_cast<std::size_t>(count));
  std::iota(rows.begin(), rows.end(), sourceRow);
  // As with a drop, the move is only asked for.
  emit MoveAsked(rows, destinationChild);
  return true;
}

std::vector<int> TImageTable::SelectedRows() const {
  std::vector<int> rows;
  for (const QItemSelectionRange& range : FSelection.selection())
    for (int row = range.top(); row <= range.bottom(); ++row) rows.push_back(row);
  // A range covers whole rows across columns; sorting and unique leave each row once.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int TImageTable::Selected() const {
  const std::vector<int> rows = SelectedRows();
  // -1 when nothing is selected, otherwise the lowest selected row.
  return rows.empty() ? -1 : rows.front();
}

void TImageTable::SetSelection(const std::vector<int>& rows) {
  std::vector<int> wanted;
  for (int row : rows)
    if (row >= 0 && row < Count()) wanted.push_back(row);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  QItemSelection selection;
  // Each run of following rows becomes one range: 2, 3, 4, 7 gives the ranges 2 to 4 and 7.
  for (std::size_t i = 0; i < wanted.size();) {
    std::size_t j = i;
    while (j + 1 < wanted.size() && wanted[j + 1] == wanted[j] + 1) ++j;
    selection.select(index(wanted[i], 0), index(wanted[j], ColumnCount - 1));
    i = j + 1;
  }
  FSelection.select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  // The current index moves to the first selected row without changing the selection.
  FSelection.setCurrentIndex(wanted.empty() ? QModelIndex() : index(wanted.front(), 0),
                             QItemSelectionModel::NoUpdate);
}

void TImageTable::CheckRows(int first, int count) {
  std::vector<std::string> paths;
  // count is cut at the end of the list.
  for (int i = first; i < first + count && i < Count(); ++i)
    paths.push_back(Rows()[static_cast<std::size_t>(i)].FullPath());
  // Check skips paths whose facts are known or being read.
  FFacts.Check(paths);
}

void TImageTable::SetRows(std::vector<ImageRow> rows) {
  beginResetModel();
  FRows.SetRows(std::move(rows));
  endResetModel();
  // Facts are asked for after the reset, once the rows are in.
  CheckRows(0, Count());
  emit ListEdited();
}

void TImageTable::InsertRows(int position, std::vector<ImageRow> rows) {
  if (rows.empty()) return;
  position = std::clamp(position, 0, Count());
  const int count = static_cast<int>(rows.size());
  // The whole vector is copied and rebuilt; FRows is only replaced between beginInsertRows and
  // endInsertRows.
  std::vector<ImageRow> all = Rows();
  all.insert(all.begin() + position, std::make_move_iterator(rows.begin()),
             std::make_move_iterator(rows.end()));
  // Two rows at position 3 become rows 3 and 4.
  beginInsertRows(QModelIndex(), position, position + count - 1);
  FRows.SetRows(std::move(all));
  endInsertRows();
  CheckRows(position, count);
  emit ListEdited();
}

void TImageTable::PutRows(const std::vector<int>& indexes, std::vector<ImageRow> rows) {
  // Each run of following indexes goes in as one block, the lowest first,
  // so that every index is the one the row is to have.
  for (std::size_t i = 0; i < indexes.size() && i < rows.size();) {
    std::size_t j = i + 1;
    while (j < indexes.size() && j < rows.size() && indexes[j] == indexes[j - 1] + 1) ++j;
    std::vector<ImageRow> block(std::make_move_iterator(rows.begin() + i),
                                std::make_move_iterator(rows.begin() + j));
    InsertRows(indexes[i], std::move(block));
    i = j;
  }
}

std::vector<ImageRow> TImageTable::TakeRows(const std::vector<int>& indexes) {
  // The indexes are taken as ascending; the taken rows keep their order.
  std::vector<ImageRow> taken(indexes.size());
  // Runs of following rows go as one block, the lowest last, so that the
  // indexes below stay valid.
  for (std::size_t j = indexes.size(); j > 0;) {
    std::size_t i = j - 1;
    while (i > 0 && indexes[i - 1] == indexes[i] - 1) --i;
    const int first = indexes[i];
    const int last = indexes[j - 1];
    // A row outside the list ends the work with an empty result.
    if (first < 0 || last >= Count()) return {};
    std::vector<ImageRow> all = Rows();
    for (std::size_t k = i; k < j; ++k)
      taken[k] = std::move(all[static_cast<std::size_t>(indexes[k])]);
    all.erase(all.begin() + first, all.begin() + last + 1);
    beginRemoveRows(QModelIndex(), first, last);
    FRows.SetRows(std::move(all));
    endRemoveRows();
    j = i;
  }
  emit ListEdited();
  return taken;
}

void TImageTable::Reorder(const std::vector<int>& order, ReorderKind kind) {
  const int count = Count();
  // order[i] is the old row that is to stand at i; an order of another length is ignored.
  if (static_cast<int>(order.size()) != count) return;
  if (kind == ReorderKind::Layout) {
    std::vector<int> newIndex(order.size());
    std::vector<ImageRow> rows;
    rows.reserve(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      // For order 2, 0, 1 this gives newIndex 1, 2, 0: old row 2 goes to 0.
      newIndex[static_cast<std::size_t>(order[i])] = static_cast<int>(i);
      rows.push_back(Rows()[static_cast<std::size_t>(order[i])]);
    }
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as a view's current row, are moved to their rows' new places so
    // they follow the rows.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
      to.append(index(newIndex[static_cast<std::size_t>(old.row())], old.column()));
    changePersistentIndexList(from, to);
    FRows.SetRows(std::move(rows));
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
  } else {
    // From the top down, the rows that belong from i on move up to it, as
    // many at a time as stand together; rows already in place stay.
    std::vector<int> here(order.size());
    std::iota(here.begin(), here.end(), 0);
    for (int i = 0; i < count; ++i) {
      // here holds the old row now at each place; the search starts at i, since the places above
      // are settled.
      const auto at = std::find(here.begin() + i, here.end(), order[static_cast<std::size_t>(i)]);
      const int from = static_cast<int>(at - here.begin());
      if (from == i) continue;
      int length = 1;
      // With here 0, 1, 2, 3 and order 2, 3, 0, 1, rows 2 and 3 stand together at i 0, so one move
      // puts them on top and the rest is already in place.
      while (from + length < count && here[static_cast<std::size_t>(from + length)] ==
                                          order[static_cast<std::size_t>(i + length)])
        ++length;
      beginMoveRows(QModelIndex(), from, from + length - 1, QModelIndex(), i);
      std::vector<int> block(static_cast<std::size_t>(length));
      std::iota(block.begin(), block.end(), from);
      FRows.MoveRows(block, i);
      // here is turned the same way as the rows, so the next search sees their present places.
      std::rotate(here.begin() + i, at, at + length);
      endMoveRows();
      i += length - 1;
    }
  }
  emit ListEdited();
}

void TImageTable::SetDelays(const std::vector<int>& rows, const std::vector<double>& delays) {
  std::vector<ImageRow> all = Rows();
  for (std::size_t i = 0; i < rows.size() && i < delays.size(); ++i)
    if (rows[i] >= 0 && rows[i] < Count()) all[static_cast<std::size_t>(rows[i])].Delay = delays[i];
  FRows.SetRows(std::move(all));
  // Only the delay cell of each changed row is repainted.
  for (int row : rows)
    if (row >= 0 && row < Count())
      emit dataChanged(index(row, DelayColumn), index(row, DelayColumn), {Qt::DisplayRole});
  emit ListEdited();
}

void TImageTable::FactsArrived() {
  if (Count() == 0) return;
  // All cells and roles: a data check may turn any row unreadable, which changes its colour,
  // tooltip, icon and size.
  emit dataChanged(index(0, 0), index(Count() - 1, ColumnCount - 1));
}

void TImageTable::ThumbnailsArrived() {
  if (Count() == 0) return;
  // Only the file column's decoration is repainted; a row whose thumbnail is still missing asks
  // again when it is painted.
  emit dataChanged(index(0, FileColumn), index(Count() - 1, FileColumn), {Qt::DecorationRole});
}
