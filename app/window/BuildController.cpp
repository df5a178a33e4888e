/*
 * Runs a slide-show build for the main window, from the checks before it to the report after it.
 * Start settles the unreadable marks through the image facts, splits the table into readable rows
 * and unreadable indexes, and asks its questions. It then disables the window, shows the building
 * window and hands copies of the rows and settings to QtConcurrent::run. The worker sends progress
 * back through queued calls and reads the atomic FCancel, which Cancel sets on the GUI thread.
 * When the future finishes, the watcher calls Done, which gives the window back, reports the
 * outcome, emits Finished and closes the window if that was asked for.
 */
#include "app/window/BuildController.h"

#include <QFileInfo>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/window/BuildingDlg.h"
#include "app/window/Dialogs.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageTable.h"
#include "app/window/LocalNames.h"
#include "app/window/ResultDlg.h"

TBuildController::TBuildController(QWidget& window, FormMainDialogs& dialogs, TImageTable& table,
                                   TImageFacts& facts)
    : FWindow(window), FDialogs(dialogs), FTable(table), FFacts(facts) {
  // The watcher lives on this object's thread, so Done runs on the GUI thread and may touch
  // widgets.
  connect(&FWatcher, &QFutureWatcher<Outcome>::finished, this, &TBuildController::Done);
}

TBuildController::~TBuildController() {
  // The worker holds a pointer to FCancel and queues calls to this object, so it must end before
  // the members go.
  WaitForBuild();
}

void TBuildController::UseBuildingWindow(TFormBuilding* building) {
  // Only the window given last reaches Cancel; passing null just drops the old link.
  if (FBuilding) disconnect(FBuilding, nullptr, this, nullptr);
  FBuilding = building;
  if (FBuilding) connect(FBuilding, &TFormBuilding::CancelClicked, this, &TBuildController::Cancel);
}

void TBuildController::WaitForBuild() {
  FBuild.waitForFinished();
}

void TBuildController::Start(const SlideShowSettings& settings) {
  // A second Start during a build, or one with no building window, does nothing.
  if (IsBuilding() || !FBuilding) return;
  if (settings.ResultFile.empty()) {
    FDialogs.ShowError(&FWindow, "Type or choose the result file the slide show is saved to.");
    return;
  }
  // Every file is checked before the build; files marked as unreadable are
  // read again, as they may have been mended since.
  FFacts.WaitForChecks();
  std::vector<std::string> marked;
  for (int i = 0; i < FTable.Count(); ++i)
    if (FTable.IsUnreadable(i))
      marked.push_back(FTable.Rows()[static_cast<std::size_t>(i)].FullPath());
  FFacts.Recheck(marked);

  // Rows keeps table order without the marked ones. For example, with five rows where 1 and 3 are
  // still marked after the recheck, rows gets 0, 2 and 4, and unreadable gets {1, 3}.
  std::vector<ImageRow> rows;
  std::vector<int> unreadable;
  for (int i = 0; i < FTable.Count(); ++i) {
    if (FTable.IsUnreadable(i))
      unreadable.push_back(i);
    else
      rows.push_back(FTable.Rows()[static_cast<std::size_t>(i)]);
  }
  if (!unreadable.empty()) {
    std::string details;
    // At most ten problems are listed: with 13 unreadable images, the details hold ten lines
    // followed by "and 3 more".
    const std::size_t shown = std::min<std::size_t>(unreadable.size(), 10);
    for (std::size_t k = 0; k < shown; ++k)
      details += ToLocal(FTable.FactsOf(unreadable[k])->Problem) + "\n";
    if (unreadable.size() > shown)
      details += "and " + std::to_string(unreadable.size() - shown) + " more\n";
    // With no readable row left there is nothing to build, so this is an error rather than a
    // question.
    if (rows.empty()) {
      FDialogs.ShowError(&FWindow, "None of the images can be read:\n" + details);
      return;
    }
    if (!FDialogs.AskLeaveOutUnreadable(&FWindow, static_cast<int>(unreadable.size()), details))
      return;
  }

  // Work is never replaced without a word: a file this show did not write
  // is asked about.
  const std::string result = AbsolutePath(settings.ResultFile);
  // Done sets FWrittenResult from this same absolute path, so a file the last successful build
  // wrote, or one that does not exist, is replaced without asking.
  if (QFileInfo::exists(FromLocal(result)) && result != FWrittenResult &&
      !FDialogs.AskReplaceResult(&FWindow, result))
    return;

  FResultFile = result;
  FActive = true;
  // Cleared before the worker starts, so a cancel left over from an earlier build cannot stop this
  // one.
  FCancel = false;
  FBuilding->Reset();
  FBuilding->CentreOn(&FWindow);
  FBuilding->show();
  FBuilding->raise();
  FBuilding->activateWindow();
  FWindow.setEnabled(false);

  // The build runs on a worker thread so the windows keep painting; the
  // worker has its own copy of the rows and reaches the window only through
  // queued calls. The controller waits for the worker before it goes away.
  BuildProgress progress = [this](int percent) {
    // Progress is called on the worker thread; the lambda runs later on this object's thread, and
    // the null check covers a building window removed in the meantime.
    QMetaObject::invokeMethod(
        this,
        [this, percent] {
          if (FBuilding) FBuilding->SetProgress(percent);
        },
        Qt::QueuedConnection);
  };
  SlideShowSettings building = settings;
  building.ResultFile = result;
  // The rows and settings are moved into the task, so the worker owns them; only FCancel is
  // shared.
  FBuild = QtConcurrent::run([rows = std::move(rows), settings = std::move(building), progress,
                              cancel = &FCancel]() -> Outcome {
    Outcome outcome;
    BuildHooks hooks;
    hooks.Cancel = cancel;
    try {
      outcome.Report = BuildSlideShow(rows, settings, {}, progress, hooks);
      outcome.Succeeded = true;
    } catch (const EBuildCancelled& stopped) {
      outcome.Cancelled = true;
      outcome.Message = stopped.what();
    } catch (const std::exception& error) {
      outcome.Message = error.what();
    } catch (...) {
      // No exception leaves the worker, so result() in Done yields an Outcome and the window is
      // enabled again whatever happened.
      outcome.Message = "The slide show could not be built: unknown error.";
    }
    return outcome;
  });
  FWatcher.setFuture(FBuild);
}

void TBuildController::Cancel() {
  if (!IsBuilding()) return;
  // Setting the flag only asks; the build ends when it notices, and Done then runs as for any
  // other ending.
  FCancel = true;
  if (FBuilding) FBuilding->ShowCancelling();
}

void TBuildController::CloseWhenStopped() {
  // The flag keeps a second close during the same build from asking again; after a yes, Done
  // closes the window.
  if (!FCloseAfterBuild && FDialogs.AskCancelBuild(&FWindow)) {
    FCloseAfterBuild = true;
    Cancel();
  }
}

void TBuildController::Done() {
  const Outcome outcome = FBuild.result();
  FActive = false;
  if (FBuilding) FBuilding->hide();
  FWindow.setEnabled(true);
  FWindow.activateWindow();
  QString note;
  if (outcome.Succeeded) {
    // Only a successful build marks the file as this show's, so the next Start replaces it without
    // a question.
    FWrittenResult = FResultFile;
    note = QStringLiteral("Wrote ") + QFileInfo(FromLocal(FResultFile)).fileName();
    if (!FCloseAfterBuild) {
      // The result dialog tells what was saved and offers to play it; it
      // goes away when closed.
      SavedMovie movie;
      movie.Path = FResultFile;
      movie.Bytes = outcome.Report.Bytes;
      movie.Images = static_cast<int>(outcome.Report.Images);
      movie.Seconds = outcome.Report.Seconds;
      // Parented to the window and deleted on close, so no pointer to it is kept.
      auto* result = new TFormResult(movie, FDialogs, &FWindow);
      result->setAttribute(Qt::WA_DeleteOnClose);
      result->open();
    }
  } else if (outcome.Cancelled) {
    note = QStringLiteral("The build was cancelled; nothing was written");
  } else {
    FDialogs.ShowError(&FWindow, outcome.Message);
  }
  emit Finished(outcome.Succeeded, QString::fromStdString(outcome.Message), note);
  if (FCloseAfterBuild) {
    // The flag is cleared before close(), so if the close is refused, a later build does not close
    // the window.
    FCloseAfterBuild = false;
    FWindow.close();
  }
}
