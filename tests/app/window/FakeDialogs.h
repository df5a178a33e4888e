// Dialogs for the widget tests: every answer is set by the test beforehand,
// and what the window asks, reports or opens is recorded instead of shown.
#pragma once

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/window/DelayChangeDlg.h"
#include "app/window/Dialogs.h"

// Stands in for FormMainDialogs so the window under test never opens a real chooser or message
// box. Each override first records what the window passed in a public field, then returns the
// answer field the test filled beforehand. A test sets answers, acts on the window, then reads the
// recorded fields.
class FakeDialogs : public FormMainDialogs {
 public:
  // Answers; nothing: the user cancels.
  std::optional<std::vector<std::string>> Images;
  // Every optional answer starts empty and is returned unchanged, so an answer the test never sets
  // acts as the user cancelling.
  std::optional<std::string> Folder;
  std::optional<std::string> ResultFile;
  std::optional<std::string> Music;
  std::optional<std::string> ShowToOpen;
  std::optional<std::string> ShowToSave;
  std::optional<uint32_t> Colour;
  std::optional<QString> DelayTyped;  // typed into the delay field, then "Apply"; nothing: "Cancel"
  // With these defaults, a test that sets nothing gets Cancel for saving changes and "no" to the
  // leave-out, cancel-build and replace questions.
  SaveChangesAnswer SaveChanges = SaveChangesAnswer::Cancel;
  bool LeaveOut = false;
  bool CancelBuild = false;
  bool Replace = false;

  // Where each chooser started, and what was asked.
  std::string OpenedFrom;
  std::string FolderFrom;
  std::string ResultFrom;
  std::string MusicFrom;
  std::string ShowOpenedFrom;
  std::string ShowSavedFrom;
  // These stay 0 until the matching dialog runs, so a zero reading can also mean it was never
  // opened.
  uint32_t ColourOffered = 0;
  double DelayOffered = 0;
  QString DelayLabel;
  QString DelayRefused;  // what the dialog said of a delay it would not apply
  // The counters grow on every call, while the name, count and details fields keep only the latest
  // call. ReplaceAsked keeps every path in call order.
  int SaveChangesAsked = 0;
  std::string SaveChangesName;
  int LeaveOutAsked = 0;
  int LeaveOutCount = 0;
  std::string LeaveOutDetails;
  int CancelBuildAsked = 0;
  std::vector<std::string> ReplaceAsked;
  std::vector<std::string> Errors;
  std::vector<std::pair<std::string, std::string>> HelpShown;  // title, text
  std::vector<std::string> Opened;
  std::vector<std::string> Played;
  std::vector<std::string> ShownInFolder;

  std::optional<std::vector<std::string>> OpenImages(QWidget*,
                                                     const std::string& initialFolder) override {
    OpenedFrom = initialFolder;
    return Images;
  }
  std::optional<std::string> BrowseFolder(QWidget*, const std::string& initialFolder) override {
    FolderFrom = initialFolder;
    return Folder;
  }
  std::optional<std::string> SaveResultFile(QWidget*, const std::string& initialFile) override {
    ResultFrom = initialFile;
    return ResultFile;
  }
  std::optional<std::string> OpenMusic(QWidget*, const std::string& initialFolder) override {
    MusicFrom = initialFolder;
    return Music;
  }
  std::optional<std::string> OpenShow(QWidget*, const std::string& initialFolder) override {
    ShowOpenedFrom = initialFolder;
    return ShowToOpen;
  }
  std::optional<std::string> SaveShow(QWidget*, const std::string& initialFile) override {
    ShowSavedFrom = initialFile;
    return ShowToSave;
  }
  std::optional<uint32_t> ChooseColour(QWidget*, uint32_t current) override {
    ColourOffered = current;
    return Colour;
  }

  // Works the real dialog the way a user would, without waiting in a loop.
  bool RunDelayDialog(TFormChangeDelay& dialog) override {
    // Read before anything is typed, so the test sees the delay the window put into the dialog
    // rather than the typed one.
    DelayOffered = dialog.Edit_Delay->value();
    DelayLabel =
        dialog.findChild<QWidget*>(QStringLiteral("Label_Delay"))->property("text").toString();
    // open() shows the dialog without a nested event loop, so the clicks below run at once and
    // result() can be read right after them.
    dialog.open();
    if (DelayTyped) {
      // Selecting the whole field first makes the typed text replace the current value instead of
      // being added to it.
      dialog.Edit_Delay->selectAll();
      QTest::keyClicks(dialog.Edit_Delay, *DelayTyped);
      // "Apply" is refused (disabled) for a delay out of the limits.
      dialog.Button_Apply->click();
      // If the dialog is still shown after Apply, the click did not accept. The problem text is
      // copied, and Cancel closes the dialog so that result() reads Rejected.
      if (dialog.isVisible()) {
        DelayRefused = dialog.findChild<QWidget*>(QStringLiteral("Label_DelayProblem"))
                           ->property("text")
                           .toString();
        dialog.Button_Cancel->click();
      }
    } else {
      dialog.Button_Cancel->click();
    }
    // Returns true only when Apply accepted the dialog.
    return dialog.result() == QDialog::Accepted;
  }

  SaveChangesAnswer AskSaveChanges(QWidget*, const std::string& showName) override {
    ++SaveChangesAsked;
    SaveChangesName = showName;
    return SaveChanges;
  }
  bool AskLeaveOutUnreadable(QWidget*, int count, const std::string& details) override {
    ++LeaveOutAsked;
    LeaveOutCount = count;
    LeaveOutDetails = details;
    return LeaveOut;
  }
  bool AskReplaceResult(QWidget*, const std::string& path) override {
    ReplaceAsked.push_back(path);
    return Replace;
  }
  bool AskCancelBuild(QWidget*) override {
    ++CancelBuildAsked;
    return CancelBuild;
  }

  // Each of these appends in call order, so a test can check both how often a dialog was shown and
  // what it showed.
  void ShowError(QWidget*, const std::string& message) override { Errors.push_back(message); }
  void ShowHelp(QWidget*, const std::string& title, const std::string& html) override {
    HelpShown.emplace_back(title, html);
  }
  void OpenDocument(const std::string& path) override { Opened.push_back(path); }
  void PlayMovie(QWidget*, const std::string& path) override { Played.push_back(path); }
  void ShowInFolder(QWidget*, const std::string& path) override { ShownInFolder.push_back(path); }
};

// Each runner executes one test class and returns the value of QTest::qExec, as RunHabitsTests and
// RunLayoutTests below show.
int RunLayoutTests(int argc, char** argv);
int RunEditTests(int argc, char** argv);
int RunDragDropTests(int argc, char** argv);
int RunOptionsTests(int argc, char** argv);
int RunCreateTests(int argc, char** argv);
int RunShowFileTests(int argc, char** argv);
int RunResultTests(int argc, char** argv);
int RunUndoTests(int argc, char** argv);
int RunLostWorkTests(int argc, char** argv);
int RunBeforeCreateTests(int argc, char** argv);
int RunHabitsTests(int argc, char** argv);
