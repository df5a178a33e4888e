// The command-line tool: shared pieces of its commands.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/show/ImageRow.h"
#include "platform/TextConv.h"

// A mistake in the command line (exit status 2).
class EUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr const char* ProgramName = "slideshow";

// Exit statuses.
constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The commands; args are what follows the command word. They throw
// EUsageError for usage mistakes and EFlashError when the work fails.
int RunBuild(const std::vector<std::string>& args);
int RunInspect(const std::vector<std::string>& args);
int RunPlay(const std::vector<std::string>& args);

void PrintBuildHelp();
void PrintInspectHelp();
void PrintPlayHelp();

// Serves the movie's page on 127.0.0.1 (port 0: a free one), prints
// "Playing FILE at URL" as the first line of standard output, opens the
// browser unless openBrowser is false or there is no display, and returns
// ExitOk once SIGINT or SIGTERM has stopped the server.
int ServeMovie(const std::string& file, int port, bool openBrowser);
// "build --open": opens the movie with the desktop's application for SWF
// files when there is one, otherwise serves it as ServeMovie does. Opener
// failures are reported in one line on stderr; the status stays ExitOk.
int OpenBuiltMovie(const std::string& swfFile);
// "build --player-url": a usage error for an address a page cannot hold.
void CheckPlayerUrl(const std::string& playerUrl);
// "build --html": NAME.html beside the movie, with the player copied into
// ruffle/ beside it (playerUrl empty) or loaded from playerUrl.
void PublishShowPage(const std::string& swfFile, const std::string& playerUrl);

// Whole seconds of a delay, or a usage error naming where the text came from.
double ParseDelay(const std::string& text, const std::string& where);

// What the INPUTs of the build command give.
struct BuildInputs {
  std::vector<ImageRow> Rows;
  // The option directives of show files, in order.
  std::vector<std::pair<std::string, std::string>> Directives;
  std::vector<std::string> ListFiles;  // the show files read
  std::vector<std::string> Warnings;   // lines of show files left out
};

// Turns one INPUT of the build command into rows: an image file gives one
// row, a folder the image files found under it (an unreadable folder or one
// without images is an error naming it), "@LIST" the rows of a show file,
// whose option directives are appended too. A show file that cannot be read
// or holds a line it does not understand is an EFlashError naming the file
// and line. delaySeconds is the delay of rows that do not give their own.
void AppendInputRows(const std::string& input, double delaySeconds, BuildInputs& inputs);

// The checks of a build's result made before anything is built: its name
// must end in the extension of a kind of result (ResultKinds()) and it must
// not be one of the files the show reads (the same file by device and inode,
// so also through a link). An EFlashError for either.
void CheckResultFile(const std::string& result, const std::vector<std::string>& inputs);
// Creates the folders of the result's path that are missing (as mkdir -p,
// mode 0777 less the umask) and returns them, outermost first; an
// EFlashError naming the folder when one cannot be made.
std::vector<std::string> MakeResultFolders(const std::string& result);
// Removes the folders MakeResultFolders made, innermost first, as far as
// they are empty (after a failed build).
void RemoveResultFolders(const std::vector<std::string>& made);
