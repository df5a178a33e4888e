// What the main window asks of the user and of the desktop: the file and
// folder choosers, the modal delay dialog, the error report, and playing the
// finished movie or showing it in the file manager. The program uses
// DesktopDialogs; tests put in their own.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PlayerServer;
class QWidget;
class TFormChangeDelay;

// What the result dialog asks of the desktop.
class MovieDesktop {
 public:
  virtual ~MovieDesktop() = default;

  // Plays a finished movie: with the desktop's application for SWF files
  // when there is one, otherwise in the web browser through the built-in
  // player, served on 127.0.0.1 until the program ends.
  virtual void PlayMovie(QWidget* parent, const std::string& path) = 0;
  // Opens the file manager at the file.
  virtual void ShowInFolder(QWidget* parent, const std::string& path) = 0;
};

class FormMainDialogs : public MovieDesktop {
 public:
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
  DesktopDialogs();
  ~DesktopDialogs() override;
  std::optional<std::vector<std::string>> OpenImages(QWidget* parent,
                                                     const std::string& initialFolder) override;
  std::optional<std::string> BrowseFolder(QWidget* parent) override;
  std::optional<std::string> SaveResultFile(QWidget* parent) override;
  bool RunDelayDialog(TFormChangeDelay& dialog) override;
  void ShowError(QWidget* parent, const std::string& message) override;
  void OpenDocument(const std::string& path) override;
  void PlayMovie(QWidget* parent, const std::string& path) override;
  void ShowInFolder(QWidget* parent, const std::string& path) override;

 private:
  // One server per movie played, by full path; they stop with the program.
  std::map<std::string, std::unique_ptr<PlayerServer>> FServers;
};
