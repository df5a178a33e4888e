// The main window: the image list with its buttons, the stage size, the
// result file and "Create". The list itself lives in an ImageListModel; the
// window shows it and forwards the buttons to it.
#pragma once

#include <QFutureWatcher>
#include <QWidget>
#include <memory>
#include <string>

#include "app/ImageListModel.h"
#include "app/window/BuildingDlg.h"
#include "app/window/DelayChangeDlg.h"
#include "app/window/Dialogs.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;

class TFormMain : public QWidget {
  Q_OBJECT

 public:
  static constexpr int MinStageSize = 32;
  static constexpr int MaxStageSize = 10000;

  // dialogs must outlive the window; the delay dialog and the building window
  // are handed over with UseWindows once they exist.
  explicit TFormMain(FormMainDialogs& dialogs, QWidget* parent = nullptr);
  ~TFormMain() override;

  void UseWindows(TFormChangeDelay* changeDelay, TFormBuilding* building);

  const ImageListModel& Images() const { return FImages; }
  // From Create until the window has been given back after the build.
  bool IsBuilding() const { return FBuildActive; }
  // Waits for a running build to end (used before the windows go away).
  void WaitForBuild();

  int FramesPerSecond = 20;

  QLabel* Label_Images;
  QFrame* Bevel_Images;
  QTreeWidget* ListView_Images;
  QPushButton* Button_Add;
  QPushButton* Button_AddFolder;
  QPushButton* Button_Change;
  QPushButton* Button_Delete;
  QToolButton* Button_Up;
  QToolButton* Button_Down;
  QLabel* Label_SlideShow;
  QFrame* Bevel_SlideShow;
  QLabel* Label_DimensionsW;
  QSpinBox* Edit_Width;
  QLabel* Label_xH;
  QSpinBox* Edit_Height;
  QLabel* Label_ResultFile;
  QLineEdit* Edit_ResultFile;
  QToolButton* Button_ResultFile;
  QFrame* Bevel_Bottom;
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
  void Button_CreateClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct BuildOutcome {
    bool Succeeded = false;
    std::string Message;
  };

  void FormCreate();
  void ShowRows();
  void ListSelectionChanged();
  void BuildDone();

  FormMainDialogs& FDialogs;
  TFormChangeDelay* FChangeDelay = nullptr;
  TFormBuilding* FBuilding = nullptr;
  ImageListModel FImages;
  std::string FOpenFolder;  // where the image open dialog starts
  std::string FBuildResultFile;
  bool FBuildActive = false;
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
