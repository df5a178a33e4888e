// What the main window asks of the user and of the desktop: the file and
// folder choosers, the colour chooser, the modal delay dialog, the questions,
// the error report, and playing the finished movie or showing it in the file
// manager. The program uses DesktopDialogs; tests put in their own.
#pragma once

#include <cstdint>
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

// The answer to "Save the changes to the show?".
enum class SaveChangesAnswer { Save, Discard, Cancel };

class FormMainDialogs : public MovieDesktop {
 public:
  // The choosers start in initialFolder (or at the file initialFile) when
  // it is not empty.
  // Several image files (full paths, in the dialog's order), or nothing on cancel.
  virtual std::optional<std::vector<std::string>> OpenImages(QWidget* parent,
                                                             const std::string& initialFolder) = 0;
  // One folder, or nothing on cancel.
  virtual std::optional<std::string> BrowseFolder(QWidget* parent,
                                                  const std::string& initialFolder) = 0;
  // The result file's full path (a movie or a video), or nothing on cancel.
  virtual std::optional<std::string> SaveResultFile(QWidget* parent,
                                                    const std::string& initialFile) = 0;
  // An audio file to play along, or nothing on cancel.
  virtual std::optional<std::string> OpenMusic(QWidget* parent,
                                               const std::string& initialFolder) = 0;
  // A show file to open, or nothing on cancel.
  virtual std::optional<std::string> OpenShow(QWidget* parent,
                                              const std::string& initialFolder) = 0;
  // Where to save the show, or nothing on cancel.
  virtual std::optional<std::string> SaveShow(QWidget* parent, const std::string& initialFile) = 0;
  // The stage colour (0xRRGGBB), starting from current, or nothing on cancel.
  virtual std::optional<uint32_t> ChooseColour(QWidget* parent, uint32_t current) = 0;
  // Runs the delay dialog modally; true when it ended with "Apply".
  virtual bool RunDelayDialog(TFormChangeDelay& dialog) = 0;
  // The show has unsaved changes: save them first, drop them, or stay.
  virtual SaveChangesAnswer AskSaveChanges(QWidget* parent, const std::string& showName) = 0;
  // Some images cannot be read (details names them): true to build the
  // show without them, false to go back to the list.
  virtual bool AskLeaveOutUnreadable(QWidget* parent, int count, const std::string& details) = 0;
  // The result file exists and this show did not write it: true to
  // replace it, false to go back.
  virtual bool AskReplaceResult(QWidget* parent, const std::string& path) = 0;
  // A build is running as the window closes: true to stop it and close.
  virtual bool AskCancelBuild(QWidget* parent) = 0;
  // Reports a failure's message to the user.
  virtual void ShowError(QWidget* parent, const std::string& message) = 0;
  // Shows a page of help (HTML) under a title.
  virtual void ShowHelp(QWidget* parent, const std::string& title, const std::string& html) = 0;
  // Asks the desktop to open a finished file with its default application.
  virtual void OpenDocument(const std::string& path) = 0;
};

// The choosers' filters in the dialogs' own notation.
std::string ImageOpenFilter();
extern const char* const ResultFileFilter;
extern const char* const MusicFileFilter;
extern const char* const ShowFileFilter;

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
  std::optional<std::string> BrowseFolder(QWidget* parent,
                                          const std::string& initialFolder) override;
  std::optional<std::string> SaveResultFile(QWidget* parent,
                                            const std::string& initialFile) override;
  std::optional<std::string> OpenMusic(QWidget* parent, const std::string& initialFolder) override;
  std::optional<std::string> OpenShow(QWidget* parent, const std::string& initialFolder) override;
  std::optional<std::string> SaveShow(QWidget* parent, const std::string& initialFile) override;
  std::optional<uint32_t> ChooseColour(QWidget* parent, uint32_t current) override;
  bool RunDelayDialog(TFormChangeDelay& dialog) override;
  SaveChangesAnswer AskSaveChanges(QWidget* parent, const std::string& showName) override;
  bool AskLeaveOutUnreadable(QWidget* parent, int count, const std::string& details) override;
  bool AskReplaceResult(QWidget* parent, const std::string& path) override;
  bool AskCancelBuild(QWidget* parent) override;
  void ShowError(QWidget* parent, const std::string& message) override;
  void ShowHelp(QWidget* parent, const std::string& title, const std::string& html) override;
  void OpenDocument(const std::string& path) override;
  void PlayMovie(QWidget* parent, const std::string& path) override;
  void ShowInFolder(QWidget* parent, const std::string& path) override;

 private:
  // One server per movie played, by full path; they stop with the program.
  std::map<std::string, std::unique_ptr<PlayerServer>> FServers;
};
