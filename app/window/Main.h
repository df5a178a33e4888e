// The main window: the image list with thumbnails and a preview of the
// selected slide, the show's options, the result file and "Create"; a File
// menu for show files. The list itself lives in an ImageListModel, shown
// through a TImageTable; the build and the show files are the application
// core's.
#pragma once

#include <QFutureWatcher>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/build/Build.h"
#include "app/show/ImageList.h"
#include "app/show/Options.h"
#include "app/window/BuildingDlg.h"
#include "app/window/DelayChangeDlg.h"
#include "app/window/Dialogs.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QSpinBox;
class QSplitter;
class QToolButton;
class TImageFacts;
class TImageListView;
class TImageTable;
class TSlidePreview;

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MinStageSize = 32;
  static constexpr int MaxStageSize = 10000;
  static constexpr int MaxRecentShows = 8;

  // dialogs must outlive the window; the delay dialog and the building window
  // are handed over with UseWindows once they exist. The window starts with
  // the settings remembered from the last session.
  explicit TFormMain(FormMainDialogs& dialogs, QWidget* parent = nullptr);
  ~TFormMain() override;

  void UseWindows(TFormChangeDelay* changeDelay, TFormBuilding* building);

  const ImageListModel& Images() const { return FImages; }
  TImageTable& Table() const { return *FTable; }
  TImageFacts& Facts() const { return *FFacts; }
  // From Create until the window has been given back after the build.
  bool IsBuilding() const { return FBuildActive; }
  // Waits for a running build to end (used before the windows go away).
  void WaitForBuild();

  // The show's settings as the controls give them, with what the window has
  // no control for (quality, frame rate) as the opened show gave it.
  SlideShowSettings Settings() const;
  // Puts settings into the controls.
  void ShowSettings(const SlideShowSettings& settings);

  // The show file the list was opened from or last saved to; "" for a new
  // show.
  const std::string& ShowFile() const { return FShowFile; }
  // True when the show has changed since it was opened or saved.
  bool IsModified() const { return FModified; }
  // The recent show files, newest first.
  const QStringList& RecentShows() const { return FRecentShows; }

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

  int FramesPerSecond = 20;

  QMenuBar* MenuBar;
  QAction* Action_New;
  QAction* Action_Open;
  QMenu* Menu_Recent;
  QAction* Action_Save;
  QAction* Action_SaveAs;
  QAction* Action_Quit;
  QAction* Action_SortByName;
  QAction* Action_SortByDate;

  QLabel* Label_Images;
  QFrame* Bevel_Images;
  QSplitter* Splitter_Images;
  TImageListView* ListView_Images;
  QPushButton* Button_Add;
  QPushButton* Button_AddFolder;
  QPushButton* Button_Change;
  QPushButton* Button_Delete;
  QToolButton* Button_Up;
  QToolButton* Button_Down;
  TSlidePreview* Preview_Slide;
  QLabel* Label_Preview;

  QLabel* Label_SlideShow;
  QFrame* Bevel_SlideShow;
  QLabel* Label_DimensionsW;
  QSpinBox* Edit_Width;
  QLabel* Label_xH;
  QSpinBox* Edit_Height;
  QComboBox* Combo_StageSize;
  QLabel* Label_Background;
  QToolButton* Button_Background;
  QCheckBox* Check_Center;
  QCheckBox* Check_NoEnlarge;
  QCheckBox* Check_Resize;
  QCheckBox* Check_NoLoop;
  QCheckBox* Check_Fade;
  QDoubleSpinBox* Edit_FadeSeconds;
  QCheckBox* Check_Motion;
  QLabel* Label_Music;
  QLineEdit* Edit_Music;
  QToolButton* Button_Music;
  QToolButton* Button_MusicClear;
  QLabel* Label_ResultFile;
  QLineEdit* Edit_ResultFile;
  QToolButton* Button_ResultFile;
  QFrame* Bevel_Bottom;
  QLabel* Label_Status;
  QPushButton* Button_Create;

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
  // Stops a running build: nothing is written.
  void CancelBuild();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct BuildOutcome {
    bool Succeeded = false;
    bool Cancelled = false;
    std::string Message;
    BuildReport Report;
  };

  void MakeMenus();
  void MakeControls();
  void MakeLayout();
  void Connect();
  void LoadSettings();

  void ListEdited();
  void FilesAdded(int added, int duplicates, int ignored);
  void ViewSelectionChanged();
  void ShowSelection();
  void OptionsChanged();
  void StageSizeChanged();
  void StagePresetChosen(int index);
  void ShowBackground();
  void UpdatePreview();
  void UpdateStatus();
  void UpdateTitle();
  void SetModified(bool modified);
  // Asks about unsaved changes; false when the user stays.
  bool MayDiscardChanges();
  std::string ShowName() const;
  void AddRecentShow(const std::string& path);
  void MakeRecentMenu();
  void BuildDone();

  FormMainDialogs& FDialogs;
  TFormChangeDelay* FChangeDelay = nullptr;
  TFormBuilding* FBuilding = nullptr;
  ImageListModel FImages;
  std::unique_ptr<TImageFacts> FFacts;
  std::unique_ptr<TImageTable> FTable;

  // What the opened show set that has no control (and the options' start).
  SlideShowSettings FShowBase;
  uint32_t FBackground = 0x000000;
  std::string FShowFile;
  bool FModified = false;
  bool FLoading = false;  // controls being filled: no "modified"
  bool FSyncing = false;  // the view's selection being set from the list
  int FScroll = 0;        // the list's scroll position across a reset
  bool FReset = false;    // the list was reset since its selection was shown
  QString FNote;          // what the last addition skipped
  std::string FPreviewKey;
  QStringList FRecentShows;

  // Where each chooser starts.
  std::string FImagesFolder;
  std::string FFolderFolder;
  std::string FShowFolder;
  std::string FMusicFolder;

  std::string FBuildResultFile;
  bool FBuildActive = false;
  bool FCloseAfterBuild = false;
  std::atomic<bool> FCancel{false};
  QFuture<BuildOutcome> FBuild;
  QFutureWatcher<BuildOutcome> FBuildWatcher;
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
