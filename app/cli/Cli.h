// The command-line tool: shared pieces of its commands.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/ImageRow.h"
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

void PrintBuildHelp();
void PrintInspectHelp();

// Whole seconds of a delay, or a usage error naming where the text came from.
int ParseDelay(const std::string& text, const std::string& where);

// Turns one INPUT of the build command into rows: an image file gives one
// row, a folder the image files found under it (an unreadable folder or one
// without images is an error naming it), "@LIST" the rows of a show file,
// whose option directives are appended to directives. delaySeconds is the
// delay of rows that do not give their own.
void AppendInputRows(const std::string& input, int delaySeconds, std::vector<ImageRow>& rows,
                     std::vector<std::pair<std::string, std::string>>& directives);
