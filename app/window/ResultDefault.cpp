/*
 * Suggests an absolute path for a new show's result and keeps the options panel's suggestion
 * current. DefaultResultFile derives the path from the first row's folder, or from a standard user
 * folder when the list is empty. TResultDefault reruns it whenever the list is edited, the model
 * is reset or the options change.
 */
#include "app/window/ResultDefault.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/window/ImageTable.h"
#include "app/window/LocalNames.h"
#include "app/window/OptionsPanel.h"

namespace {

// The user's Videos folder (XDG user dirs), else Pictures, else home.
QString ResultsFolder() {
  // The Movies location is tried before Pictures. A location that is empty, not an existing
  // folder, or equal to home is skipped, so home is used only when neither qualifies.
  for (QStandardPaths::StandardLocation place :
       {QStandardPaths::MoviesLocation, QStandardPaths::PicturesLocation}) {
    const QString folder = QStandardPaths::writableLocation(place);
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && folder != QDir::homePath()) return folder;
  }
  return QDir::homePath();
}

}  // namespace

std::string DefaultResultFile(const std::vector<ImageRow>& rows) {
  if (!rows.empty()) {
    // For a first photo "/home/u/Pictures/Trip/a.jpg", folder is "/home/u/Pictures/Trip" and name
    // is "Trip". After cdUp the result is "/home/u/Pictures/Trip.swf". For "/Trip/a.jpg", cdUp
    // reaches "/" and the fallback is used.
    QDir folder = QFileInfo(FromLocal(rows.front().FullPath())).absoluteDir();
    const QString name = folder.dirName();
    // Photos straight under "/" have no folder to be beside.
    if (!name.isEmpty() && folder.cdUp() && !folder.isRoot())
      return ToLocal(QDir::cleanPath(folder.absoluteFilePath(name + QStringLiteral(".swf"))));
  }
  // Reached with no rows or with a first photo directly under, or one level below, the root.
  return ToLocal(QDir(ResultsFolder()).absoluteFilePath(QStringLiteral("SlideShow.swf")));
}

TResultDefault::TResultDefault(TImageTable& table, TOptionsPanel& options)
    : FTable(table), FOptions(options) {
  connect(&FTable, &TImageTable::ListEdited, this, &TResultDefault::Update);
  connect(&FTable, &QAbstractItemModel::modelReset, this, &TResultDefault::Update);
  connect(&FOptions, &TOptionsPanel::Changed, this, &TResultDefault::Update);
  // Called once here so a suggestion exists before any signal arrives.
  Update();
}

void TResultDefault::Update() {
  FOptions.SuggestResultFile(DefaultResultFile(FTable.Rows()));
}
