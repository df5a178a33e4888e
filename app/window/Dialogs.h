// What the main window asks of the user and of the desktop: the file and
// folder choosers, the modal delay dialog, the error report and opening the
// finished movie. The program uses DesktopDialogs; tests put in their own.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QWidget;
class TFormChangeDelay;

class FormMainDialogs {
 public:
  virtual ~FormMainDialogs() = default;

  // Several image files (full paths, in the dialog's order), or nothing on cancel.
  virtual std::optional<std::vector<std::string>> OpenImages(QWidget* parent,
                                                             const std::string& initialFolder) = 0;
  // One folder, or nothing on cancel.
  virtual std::optional<std::string> BrowseFolder(QWidget* parent) = 0;
  // The result file's full path, or nothing on cancel.
  virtual std::optional<std::string> SaveResultFile(QWidget* parent) = 0;
  // Runs the delay dialog modally; true when it ended with "Apply".
  virtual bool RunDelayDialog(TFormChangeDelay& dialog) = 0;
  // Reports a failure's message to the user.
  virtual void ShowError(QWidget* parent, const std::string& message) = 0;
  // Asks the desktop to open a finished file with its default application.
  virtual void OpenDocument(const std::string& path) = 0;
};

// The image open dialog's filter in the dialog's own notation.
extern const char* const ImageOpenFilter;
extern const char* const ResultFileFilter;

// Qt's file dialogs take "Name (*.a *.b);;Name (*.c)". Each pattern is spelt
// so that it matches regardless of letter case ("*.[gG][iI][fF]"), since
// native Linux dialogs compare patterns case-sensitively.
std::string QtFilterFromDialogFilter(const std::string& filter, bool anyCase);

class DesktopDialogs : public FormMainDialogs {
 public:
  std::optional<std::vector<std::string>> OpenImages(QWidget* parent,
                                                     const std::string& initialFolder) override;
  std::optional<std::string> BrowseFolder(QWidget* parent) override;
  std::optional<std::string> SaveResultFile(QWidget* parent) override;
  bool RunDelayDialog(TFormChangeDelay& dialog) override;
  void ShowError(QWidget* parent, const std::string& message) override;
  void OpenDocument(const std::string& path) override;
};
