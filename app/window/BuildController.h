// "Create": the checks before a build (every file read again if it was
// marked unreadable; a question before unreadable images are left out; a
// question before a file this show did not write is replaced),
// the build on a worker thread with the building window's progress and
// Cancel, and afterwards the result dialog or the error. The window is
// disabled while the build runs; closing it then asks to stop the build
// and closes once it has stopped.
#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <atomic>
#include <string>

#include "app/build/Build.h"
#include "app/show/Options.h"

class FormMainDialogs;
class QWidget;
class TFormBuilding;
class TImageFacts;
class TImageTable;

class TBuildController : public QObject {
  Q_OBJECT

 public:
  // Everything given must outlive the controller; window is the main
  // window.
  TBuildController(QWidget& window, FormMainDialogs& dialogs, TImageTable& table,
                   TImageFacts& facts);
  ~TBuildController() override;

  // The result file this show wrote last ("" for none): written again
  // without a question. Set when a show is opened or started.
  const std::string& WrittenResult() const { return FWrittenResult; }
  void SetWrittenResult(const std::string& path) { FWrittenResult = path; }

  // The building window (progress and Cancel), or null.
  void UseBuildingWindow(TFormBuilding* building);

  // From Start until the window has been given back after the build.
  bool IsBuilding() const { return FActive; }
  // Waits for a running build to end (used before the windows go away).
  void WaitForBuild();
  // Checks the files, then builds the table's rows with settings in the
  // background.
  void Start(const SlideShowSettings& settings);
  // Stops a running build: nothing is written.
  void Cancel();
  // The window is to close: asks to stop a running build; the window
  // closes once it has stopped.
  void CloseWhenStopped();

 signals:
  // A build has ended: message is empty on success (or the reason it
  // failed); note tells the status line what came of it.
  void Finished(bool succeeded, const QString& message, const QString& note);

 private:
  struct Outcome {
    bool Succeeded = false;
    bool Cancelled = false;
    std::string Message;
    BuildReport Report;
  };
  void Done();

  QWidget& FWindow;
  FormMainDialogs& FDialogs;
  TImageTable& FTable;
  TImageFacts& FFacts;
  TFormBuilding* FBuilding = nullptr;

  std::string FResultFile;
  std::string FWrittenResult;
  bool FActive = false;
  bool FCloseAfterBuild = false;
  std::atomic<bool> FCancel{false};
  QFuture<Outcome> FBuild;
  QFutureWatcher<Outcome> FWatcher;
};
