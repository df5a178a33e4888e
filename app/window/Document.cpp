/*
 * Keeps the main window's show as a document: its show file, the folder the choosers start in, and
 * the recent show files. The undo stack's clean state stands for "unmodified". New and Open first
 * pass through MayDiscardChanges, which may save. Every path that replaces or saves the show then
 * clears the undo stack or marks it clean and redraws the title. The recent list lives in memory,
 * the menu is rebuilt from it on every change, and the list is written to the window settings when
 * a show is added or the list is cleared.
 */
#include "app/window/Document.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QUndoStack>
#include <QWidget>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "app/show/ShowFile.h"
#include "app/window/Dialogs.h"
#include "app/window/ImageTable.h"
#include "app/window/LocalNames.h"
#include "app/window/OptionsPanel.h"
#include "app/window/WindowSettings.h"

namespace {

const QString ProgramName = QStringLiteral("Pelmora SlideShow Maker");

}  // namespace

TDocument::TDocument(QWidget& window, FormMainDialogs& dialogs, QUndoStack& undo,
                     TImageTable& table, TOptionsPanel& options, QMenu& recent)
    : FWindow(window),
      FDialogs(dialogs),
      FUndo(undo),
      FTable(table),
      FOptions(options),
      FRecentMenu(recent) {
  // A clean-state flip, as when undo returns to the saved step, redraws the title so the modified
  // mark comes and goes.
  connect(&FUndo, &QUndoStack::cleanChanged, this, &TDocument::UpdateTitle);
  // An empty new show has the program's name alone.
  connect(&FTable, &TImageTable::ListEdited, this, &TDocument::UpdateTitle);
  MakeRecentMenu();
  UpdateTitle();
}

bool TDocument::IsModified() const {
  return !FUndo.isClean();
}

// Drops empty paths and later duplicates, keeping at most MaxRecentShows (8); ["a", "", "a", "b"]
// becomes ["a", "b"]. The settings are not written here.
void TDocument::SetRecentShows(const QStringList& paths) {
  FRecentShows.clear();
  for (const QString& path : paths)
    if (!path.isEmpty() && !FRecentShows.contains(path) && FRecentShows.size() < MaxRecentShows)
      FRecentShows.append(path);
  MakeRecentMenu();
}

std::string TDocument::ShowName() const {
  // Only the file name part, e.g. "holiday.show" for "/photos/holiday.show".
  return FShowFile.empty() ? std::string("Untitled")
                           : ToLocal(QFileInfo(FromLocal(FShowFile)).fileName());
}

void TDocument::UpdateTitle() {
  // An untitled show with no rows is never marked modified, even while the undo stack is not
  // clean.
  if (FShowFile.empty() && FTable.Count() == 0) {
    FWindow.setWindowModified(false);
    FWindow.setWindowTitle(ProgramName);
    return;
  }
  // Qt shows "*" where "[*]" stands while windowModified is true and hides it otherwise.
  FWindow.setWindowTitle(QStringLiteral("[*]") + FromLocal(ShowName()) +
                         QStringLiteral(" \u2013 ") + ProgramName);
  FWindow.setWindowModified(IsModified());
}

bool TDocument::MayDiscardChanges() {
  // Nothing can be lost when the stack is clean, or when the show is untitled and has no rows.
  if (!IsModified() || (FShowFile.empty() && FTable.Count() == 0)) return true;
  switch (FDialogs.AskSaveChanges(&FWindow, ShowName())) {
    case SaveChangesAnswer::Save:
      // Save may open the Save As chooser; cancelling it or a failed write returns false, so the
      // caller does not go on.
      return Save();
    case SaveChangesAnswer::Discard:
      return true;
    case SaveChangesAnswer::Cancel:
    default:
      return false;
  }
}

void TDocument::New() {
  if (!MayDiscardChanges()) return;
  // The options stay as they are; what has no control goes back to its
  // default.
  SlideShowSettings options = FOptions.Settings();
  // A default-constructed SlideShowSettings supplies the default values.
  const SlideShowSettings defaults;
  options.Quality = defaults.Quality;
  options.FramesPerSecond = defaults.FramesPerSecond;
  options.SkipUnreadable = defaults.SkipUnreadable;
  options.Jobs = defaults.Jobs;
  // Values above 1 come down to 1; values of 1 or less stay.
  if (options.Resize > 1) options.Resize = 1;
  // The new show's result goes beside its photos, not over the last one's.
  options.ResultFile.clear();
  FShowFile.clear();
  FTable.SetRows({});
  FOptions.ShowSettings(options);
  // Clearing the stack makes it clean, so the new show starts unmodified and no edit of the
  // previous show can be undone into it.
  FUndo.clear();
  UpdateTitle();
  emit Started();
}

void TDocument::Open() {
  if (!MayDiscardChanges()) return;
  // The chooser starts in FShowFolder and returns nothing when cancelled.
  std::optional<std::string> path = FDialogs.OpenShow(&FWindow, FShowFolder);
  if (path) OpenFile(*path);
}

bool TDocument::Save() {
  if (FShowFile.empty()) return SaveAs();
  return SaveTo(FShowFile);
}

bool TDocument::SaveAs() {
  const std::string initial =
      FShowFile.empty() ? FShowFolder + "/" + ShowName() + ".show" : FShowFile;
  std::optional<std::string> path = FDialogs.SaveShow(&FWindow, initial);
  if (!path) return false;
  return SaveTo(*path);
}

bool TDocument::OpenFile(const std::string& path) {
  // Made absolute so FShowFile and the recent list, whose duplicates are found by string
  // comparison, hold the same spelling for one file.
  const std::string file = AbsolutePath(path);
  ShowDocument show;
  SlideShowSettings settings;
  // Reading and applying happen before anything of the document changes, so either failure leaves
  // the current show as it was.
  try {
    show = ReadShowFile(file);
    ApplyDirectives(show, settings);
  } catch (const std::exception& error) {
    FDialogs.ShowError(&FWindow, error.what());
    return false;
  }
  // A show that names no result gets the window's default beside its
  // photos, not a relative name that lands wherever the program started.
  const bool namesResult =
      std::any_of(show.Directives.begin(), show.Directives.end(),
                  [](const auto& directive) { return directive.first == "output"; });
  // The "output" directive is the one that names the result file.
  if (!namesResult) settings.ResultFile.clear();
  FShowFile = file;
  FShowFolder = AbsoluteFolderOf(file);
  FOptions.ShowSettings(settings);
  FTable.SetRows(std::move(show.Rows));
  // The first slide shows in the preview.
  if (FTable.Count() > 0) FTable.SetSelection({0});
  // Cleared after the rows are set, so loading is not an undoable step and the opened show counts
  // as unmodified.
  FUndo.clear();
  AddRecentShow(file);
  UpdateTitle();
  emit Started();
  return true;
}

bool TDocument::SaveTo(const std::string& path) {
  const std::string file = AbsolutePath(path);
  try {
    // Writes the options panel's current settings and the table's rows.
    SaveShowFile(file, FOptions.Settings(), FTable.Rows());
  } catch (const std::exception& error) {
    FDialogs.ShowError(&FWindow, error.what());
    return false;
  }
  // Only after a successful write does the document take the new path, so Save As to another file
  // renames the document.
  FShowFile = file;
  FShowFolder = AbsoluteFolderOf(file);
  AddRecentShow(file);
  // Marks the current undo step as the saved one; UpdateTitle is still called for the name, which
  // cleanChanged does not cover.
  FUndo.setClean();
  UpdateTitle();
  emit Saved();
  return true;
}

void TDocument::AddRecentShow(const std::string& path) {
  const QString file = FromLocal(path);
  // Moves the file to the front: [b, a, c] plus a gives [a, b, c]; with 8 entries, a new file
  // pushes out the oldest.
  FRecentShows.removeAll(file);
  FRecentShows.prepend(file);
  while (FRecentShows.size() > MaxRecentShows) FRecentShows.removeLast();
  MakeRecentMenu();
  // Stored under "recent/shows".
  KeepRecentShows();
}

void TDocument::KeepRecentShows() const {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  store->setValue(QStringLiteral("recent/shows"), FRecentShows);
}

void TDocument::MakeRecentMenu() {
  // The entries go once control is back in the event loop: this may run
  // from one of them.
  for (QAction* old : FRecentMenu.actions()) {
    FRecentMenu.removeAction(old);
    old->deleteLater();
  }
  // Entries are numbered from 1, so the mnemonics run &1 to &8.
  int number = 0;
  for (const QString& path : FRecentShows) {
    ++number;
    QAction* action =
        FRecentMenu.addAction(QStringLiteral("&%1 %2").arg(number).arg(QFileInfo(path).fileName()));
    action->setToolTip(path);
    action->setData(path);
    // The path is captured by value, so the action does not depend on FRecentShows. OpenFile asks
    // nothing, so the question comes here first.
    connect(action, &QAction::triggered, this, [this, path] {
      if (!MayDiscardChanges()) return;
      // An entry is dropped only when opening fails and the file is gone; a file that exists but
      // cannot be read stays listed.
      if (!OpenFile(ToLocal(path)) && !QFileInfo::exists(path)) {
        FRecentShows.removeAll(path);
        MakeRecentMenu();
      }
    });
  }
  // The menu is greyed out while the list is empty, and no separator or Clear entry is added.
  FRecentMenu.setEnabled(!FRecentShows.isEmpty());
  if (FRecentShows.isEmpty()) return;
  FRecentMenu.addSeparator();
  // Clearing also writes the empty list to the settings.
  FRecentMenu.addAction(QStringLiteral("Clear the List"), this, [this] {
    FRecentShows.clear();
    MakeRecentMenu();
    KeepRecentShows();
  });
}
