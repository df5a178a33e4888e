// Dialogs for the widget tests: every answer is set by the test beforehand,
// and what the window reports or opens is recorded instead of shown.
#pragma once

#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "app/window/DelayChangeDlg.h"
#include "app/window/Dialogs.h"

class FakeDialogs : public FormMainDialogs {
 public:
  std::optional<std::vector<std::string>> Images;  // nothing: the user cancels
  std::optional<std::string> Folder;
  std::optional<std::string> ResultFile;
  std::optional<QString> DelayTyped;  // typed into the delay field, then "Apply"; nothing: "Cancel"

  std::string OpenedFrom;
  int DelayOffered = 0;
  std::vector<std::string> Errors;
  std::vector<std::string> Opened;
  std::vector<std::string> Played;
  std::vector<std::string> ShownInFolder;

  std::optional<std::vector<std::string>> OpenImages(QWidget*,
                                                     const std::string& initialFolder) override {
    OpenedFrom = initialFolder;
    return Images;
  }
  std::optional<std::string> BrowseFolder(QWidget*) override { return Folder; }
  std::optional<std::string> SaveResultFile(QWidget*) override { return ResultFile; }

  // Works the real dialog the way a user would, without waiting in a loop.
  bool RunDelayDialog(TFormChangeDelay& dialog) override {
    DelayOffered = dialog.Edit_Delay->value();
    dialog.open();
    if (DelayTyped) {
      dialog.Edit_Delay->selectAll();
      QTest::keyClicks(dialog.Edit_Delay, *DelayTyped);
      dialog.Button_Apply->click();
    } else {
      dialog.Button_Cancel->click();
    }
    return dialog.result() == QDialog::Accepted;
  }

  void ShowError(QWidget*, const std::string& message) override { Errors.push_back(message); }
  void OpenDocument(const std::string& path) override { Opened.push_back(path); }
  void PlayMovie(QWidget*, const std::string& path) override { Played.push_back(path); }
  void ShowInFolder(QWidget*, const std::string& path) override { ShownInFolder.push_back(path); }
};

int RunLayoutTests(int argc, char** argv);
int RunEditTests(int argc, char** argv);
int RunCreateTests(int argc, char** argv);
int RunResultTests(int argc, char** argv);
