// The show the main window edits as a document: the show file it was opened
// from or saved to, whether it has changed since (the undo stack's clean
// state: undoing back to the saved state is no change), the window title
// ("holiday.show - Pelmora SlideShow Maker" with Qt's [*] mark), New, Open,
// Save and Save As, the question before changes are lost, and the recent
// show files under File > Open Recent.
#pragma once

#include <QObject>
#include <QStringList>
#include <string>

class FormMainDialogs;
class QMenu;
class QUndoStack;
class QWidget;
class TImageTable;
class TOptionsPanel;

class TDocument : public QObject {
  Q_OBJECT

 public:
  static constexpr int MaxRecentShows = 8;

  // Everything given must outlive the document; window is where the title
  // shows and the dialogs stand, recent the "Open Recent" menu.
  TDocument(QWidget& window, FormMainDialogs& dialogs, QUndoStack& undo, TImageTable& table,
            TOptionsPanel& options, QMenu& recent);

  // The show file the list was opened from or last saved to; "" for a new
  // show.
  const std::string& ShowFile() const { return FShowFile; }
  // True when the show has changed since it was opened or saved.
  bool IsModified() const;
  // The recent show files, newest first; as the last session left them.
  const QStringList& RecentShows() const { return FRecentShows; }
  void SetRecentShows(const QStringList& paths);
  // Where the show choosers start.
  const std::string& ShowFolder() const { return FShowFolder; }
  void SetShowFolder(const std::string& folder) { FShowFolder = folder; }

  // Asks about unsaved changes; false when the user stays.
  bool MayDiscardChanges();
  // A new, empty show with the options as they are (what has no control
  // back to its default), after asking about unsaved changes.
  void New();
  // Asks for a show file and opens it.
  void Open();
  // Opens a show file (no question asked); false, after telling the user
  // why, when it cannot be read.
  bool OpenFile(const std::string& path);
  bool Save();
  bool SaveAs();
  // Saves the show to path; false, after telling the user why, on failure.
  bool SaveTo(const std::string& path);

 signals:
  // A show was opened or a new one started.
  void Started();
  // The show was saved to its show file.
  void Saved();

 private:
  void UpdateTitle();
  std::string ShowName() const;
  void AddRecentShow(const std::string& path);
  void MakeRecentMenu();
  void KeepRecentShows() const;

  QWidget& FWindow;
  FormMainDialogs& FDialogs;
  QUndoStack& FUndo;
  TImageTable& FTable;
  TOptionsPanel& FOptions;
  QMenu& FRecentMenu;
  std::string FShowFile;
  std::string FShowFolder;
  QStringList FRecentShows;
};
