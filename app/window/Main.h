// The main window: the image list with thumbnails and a preview of the
// selected slide, the show's options, the result file and "Create"; File,
// Edit, Images and Help menus. TFormMain puts the parts together: the view (its
// widgets), the image table and its edits, the options panel, the document
// (show file, title, changes) and the build controller, all over one undo
// stack, with the preview of the selected slide and the status line. Of its
// own it takes the program's arguments and remembers the session.
#pragma once

#include <QStringList>
#include <QUndoStack>
#include <QWidget>
#include <memory>
#include <string>

#include "app/show/Options.h"
#include "app/window/BuildingDlg.h"
#include "app/window/DelayChangeDlg.h"
#include "app/window/Dialogs.h"
#include "app/window/MainView.h"

class TActionStates;
class TBuildController;
class TDocument;
class TImageEdits;
class TImageFacts;
class TImageTable;
class TResultDefault;
class TSelectionPreview;
class TStatusLine;

class TFormMain : public QWidget, public TMainView {
  Q_OBJECT

 public:
  static constexpr int MinStageSize = TOptionsPanel::MinStageSize;
  static constexpr int MaxStageSize = TOptionsPanel::MaxStageSize;

  // dialogs must outlive the window; the delay dialog and the building window
  // are handed over with UseWindows once they exist. The window starts with
  // the settings remembered from the last session.
  explicit TFormMain(FormMainDialogs& dialogs, QWidget* parent = nullptr);
  ~TFormMain() override;

  void UseWindows(TFormChangeDelay* changeDelay, TFormBuilding* building);

  // The rows and their selection.
  const TImageTable& Images() const { return *FTable; }
  TImageTable& Table() const { return *FTable; }
  TImageFacts& Facts() const { return *FFacts; }
  TImageEdits& Edits() const { return *FEdits; }
  QUndoStack& UndoStack() { return FUndo; }
  // From Create until the window has been given back after the build.
  bool IsBuilding() const;
  // Waits for a running build to end (used before the windows go away).
  void WaitForBuild();

  // The show's settings as the options panel gives them.
  SlideShowSettings Settings() const;
  // Puts settings into the options panel.
  void ShowSettings(const SlideShowSettings& settings);

  // The show file the list was opened from or last saved to; "" for a new
  // show.
  const std::string& ShowFile() const;
  // True when the show has changed since it was opened or saved.
  bool IsModified() const;
  // The recent show files, newest first.
  const QStringList& RecentShows() const;

  // Opens a show file (no question asked); false, after telling the user
  // why, when it cannot be read.
  bool OpenShowFile(const std::string& path);
  // Saves the show to path; false, after telling the user why, on failure.
  bool SaveShowTo(const std::string& path);
  // The program's arguments: show files (.show, or any file that is not an
  // image) are opened, image files and folders added.
  void OpenArguments(const QStringList& arguments);
  // Keeps the settings for the next session (also done when the window
  // closes).
  void SaveSettings() const;

 signals:
  // A build started by Create has ended; message is empty on success.
  void BuildFinished(bool succeeded, const QString& message);

 public slots:
  void Button_AddClick();
  void Button_AddFolderClick();
  void Button_ChangeClick();
  void Button_DeleteClick();
  void Button_UpClick();
  void Button_DownClick();
  void Button_ResultFileClick();
  void Button_BackgroundClick();
  void Button_MusicClick();
  void Button_MusicClearClick();
  void Button_CreateClick();
  void FileNew();
  void FileOpen();
  bool FileSave();
  bool FileSaveAs();
  void SortByName();
  void SortByDate();
  // Opens the file manager at the first selected row's file.
  void OpenContainingFolder();
  // Stops a running build: nothing is written.
  void CancelBuild();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Connect();
  void LoadSettings();
  // The actions the shortcuts page lists, in its order.
  QList<QAction*> ShortcutActions() const;
  void BuildEnded(bool succeeded, const QString& message, const QString& note);
  // The result file this show wrote, kept with its show file.
  void RecallWrittenResult();
  void KeepWrittenResult() const;

  FormMainDialogs& FDialogs;
  TFormChangeDelay* FChangeDelay = nullptr;
  QUndoStack FUndo;
  std::unique_ptr<TImageFacts> FFacts;
  std::unique_ptr<TImageTable> FTable;
  std::unique_ptr<TImageEdits> FEdits;
  std::unique_ptr<TDocument> FDocument;
  std::unique_ptr<TBuildController> FBuild;
  std::unique_ptr<TSelectionPreview> FPreview;
  std::unique_ptr<TStatusLine> FStatus;
  std::unique_ptr<TResultDefault> FResultDefault;
  std::unique_ptr<TActionStates> FActionStates;

  // Where the image choosers start.
  std::string FImagesFolder;
  std::string FFolderFolder;
};

// The program's three windows, created in the order main window, delay
// dialog, building window, and living until the program ends.
class SlideShowWindows {
 public:
  explicit SlideShowWindows(FormMainDialogs& dialogs);
  ~SlideShowWindows();

  std::unique_ptr<TFormMain> FormMain;
  std::unique_ptr<TFormChangeDelay> FormChangeDelay;
  std::unique_ptr<TFormBuilding> FormBuilding;
};
