#include "app/window/ImageTable.h"

#include <sys/stat.h>

#include <QApplication>
#include <QColor>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <optional>
#include <utility>

#include "app/window/ImageFacts.h"
#include "platform/Streams.h"

namespace {

QString FromLocal(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToLocal(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

const QColor UnreadableText(0xC0, 0x10, 0x10);

}  // namespace

bool IsImageFileName(const QString& name) {
  static const QStringList suffixes = {
      QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"), QStringLiteral("jif"),
      QStringLiteral("png"), QStringLiteral("gif"),  QStringLiteral("bmp")};
  return suffixes.contains(QFileInfo(name).suffix().toLower());
}

TImageTable::TImageTable(ImageListModel& rows, TImageFacts& facts, QObject* parent)
    : QAbstractTableModel(parent), FRows(rows), FFacts(facts) {
  connect(&FFacts, &TImageFacts::Arrived, this, &TImageTable::FactsArrived);
  connect(&FFacts, &TImageFacts::ThumbnailsArrived, this, &TImageTable::ThumbnailsArrived);
}

const ImageFacts* TImageTable::FactsOf(int row) const {
  if (row < 0 || row >= FRows.Count()) return nullptr;
  return FFacts.Find(FRows.Rows()[static_cast<std::size_t>(row)].FullPath());
}

bool TImageTable::IsUnreadable(int row) const {
  const ImageFacts* facts = FactsOf(row);
  return facts && !facts->Readable;
}

int TImageTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : FRows.Count();
}

int TImageTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant TImageTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= FRows.Count()) return {};
  const ImageRow& row = FRows.Rows()[static_cast<std::size_t>(index.row())];
  const ImageFacts* facts = FFacts.Find(row.FullPath());
  const bool unreadable = facts && !facts->Readable;
  switch (role) {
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
          const_cast<TImageTable*>(this)->FPlaceholder = blank;
        }
        if (facts) {
          QPixmap thumbnail = FFacts.Thumbnail(row.FullPath(), FRatio);
          if (!thumbnail.isNull()) return thumbnail;
        }
        return FPlaceholder;
      }
      break;
    case SizeColumn:
      if (role == Qt::DisplayRole) {
        if (!facts) return QStringLiteral("\u2026");
        if (unreadable) return QStringLiteral("cannot be read");
        return QStringLiteral("%1 \u00d7 %2").arg(facts->Width).arg(facts->Height);
      }
      break;
    case DelayColumn:
      if (role == Qt::DisplayRole)
        return QString::fromStdString(DelayText(row.Delay)) + QStringLiteral(" s");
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
  if (in.status() != QDataStream::Ok || source != quint64(reinterpret_cast<quintptr>(model)))
    return std::nullopt;
  return std::vector<int>(rows.begin(), rows.end());
}

std::vector<std::string> DroppedPaths(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
      paths.push_back(ToLocal(url.toLocalFile()));
  return paths;
}

}  // namespace

bool TImageTable::canDropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                  const QModelIndex&) const {
  if (!data || action == Qt::IgnoreAction) return false;
  return DraggedRows(data, this).has_value() || !DroppedPaths(data).empty();
}

bool TImageTable::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                               const QModelIndex& parent) {
  if (!data) return false;
  if (action == Qt::IgnoreAction) return true;
  int position = row;
  if (position < 0) position = parent.isValid() ? parent.row() : FRows.Count();
  position = std::clamp(position, 0, FRows.Count());
  if (std::optional<std::vector<int>> rows = DraggedRows(data, this)) {
    MoveRows(*rows, position);
    return true;
  }
  const std::vector<std::string> paths = DroppedPaths(data);
  if (paths.empty()) return false;
  int ignored = 0;
  AddPaths(paths, position, &ignored);
  return true;
}

bool TImageTable::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                           const QModelIndex& destinationParent, int destinationChild) {
  if (sourceParent.isValid() || destinationParent.isValid() || count <= 0 || sourceRow < 0 ||
      sourceRow + count > FRows.Count() || destinationChild < 0 || destinationChild > FRows.Count())
    return false;
  // A block moved onto itself is refused, as Qt's views expect.
  if (!beginMoveRows(sourceParent, sourceRow, sourceRow + count - 1, destinationParent,
                     destinationChild))
    return false;
  std::vector<int> rows(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows[static_cast<std::size_t>(i)] = sourceRow + i;
  FRows.MoveRows(rows, destinationChild);
  endMoveRows();
  emit ListEdited();
  return true;
}

template <typename Edit>
auto TImageTable::Reset(Edit edit) {
  beginResetModel();
  auto result = edit();
  endResetModel();
  emit ListEdited();
  return result;
}

void TImageTable::CheckRows(int first, int count) {
  std::vector<std::string> paths;
  for (int i = first; i < first + count && i < FRows.Count(); ++i)
    paths.push_back(FRows.Rows()[static_cast<std::size_t>(i)].FullPath());
  FFacts.Check(paths);
}

ImageAddResult TImageTable::AddFiles(const std::vector<std::string>& paths, int position) {
  return Add(paths, position, 0);
}

ImageAddResult TImageTable::AddFolder(const std::string& folder, int position) {
  std::vector<std::string> found;
  CollectImageFiles(folder, true, found);
  return Add(found, position, 0);
}

ImageAddResult TImageTable::Add(const std::vector<std::string>& files, int position, int ignored) {
  if (position < 0 || position > FRows.Count()) position = FRows.Count();
  ImageAddResult result;
  if (!files.empty()) {
    result = Reset([&] { return FRows.InsertFiles(position, files); });
    CheckRows(result.First, result.Added);
  }
  emit FilesAdded(result.Added, result.Duplicates, ignored);
  return result;
}

ImageAddResult TImageTable::AddPaths(const std::vector<std::string>& paths, int position,
                                     int* ignored) {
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
  return Add(files, position, notImages);
}

void TImageTable::SetRows(std::vector<ImageRow> rows) {
  Reset([&] {
    FRows.SetRows(std::move(rows));
    return 0;
  });
  CheckRows(0, FRows.Count());
}

void TImageTable::SetSelection(std::vector<int> rows) {
  FRows.SetSelection(std::move(rows));
}

bool TImageTable::ChangeDelay(const ImageListModel::DelayQuestion& ask) {
  if (!FRows.ChangeDelay(ask)) return false;
  for (int row : FRows.SelectedRows())
    emit dataChanged(index(row, DelayColumn), index(row, DelayColumn), {Qt::DisplayRole});
  emit ListEdited();
  return true;
}

int TImageTable::DeleteSelected() {
  if (FRows.SelectedRows().empty()) return 0;
  return Reset([this] { return FRows.DeleteSelected(); });
}

void TImageTable::MoveUp() {
  if (FRows.SelectedRows().empty() || FRows.Selected() == 0) return;
  Reset([this] {
    FRows.MoveUp();
    return 0;
  });
}

void TImageTable::MoveDown() {
  if (FRows.SelectedRows().empty() || FRows.SelectedRows().back() >= FRows.Count() - 1) return;
  Reset([this] {
    FRows.MoveDown();
    return 0;
  });
}

int TImageTable::MoveRows(const std::vector<int>& rows, int before) {
  return Reset([&] { return FRows.MoveRows(rows, before); });
}

void TImageTable::SortByName() {
  Reset([this] {
    FRows.SortByName();
    return 0;
  });
}

void TImageTable::SortByDate() {
  Reset([this] {
    FRows.SortByDate([this](const ImageRow& row) {
      const ImageFacts* facts = FFacts.Find(row.FullPath());
      return facts && facts->Readable ? facts->DateTaken : DateTakenOrModified(row.FullPath());
    });
    return 0;
  });
}

void TImageTable::FactsArrived() {
  if (FRows.Count() == 0) return;
  emit dataChanged(index(0, 0), index(FRows.Count() - 1, ColumnCount - 1));
}

void TImageTable::ThumbnailsArrived() {
  if (FRows.Count() == 0) return;
  emit dataChanged(index(0, FileColumn), index(FRows.Count() - 1, FileColumn),
                   {Qt::DecorationRole});
}
