// Show files: a list of images, one a line ("SECONDS<TAB>PATH" or "PATH",
// and after a second tab the slide's caption), with the show's options as
// directives ("#center", "#size 1920x1080"). "#title TITLE | SUBTITLE"
// puts a title slide where it stands (held for the delay of the lines
// around it).
// The command line reads them as @LIST inputs and the window opens and saves
// them, so that `slideshow build @holiday.show` builds what the window shows.
//
// Lines beginning with '#' are directives when their first word is an
// option's long name ("#center"). Other lines beginning with '#' are
// comments; one whose '#' is followed directly by a lower-case letter
// ("#fdae 1") was meant as a directive, and draws a warning. Blank lines and
// a leading UTF-8 byte-order mark are skipped. Paths,
// and the files named by #output and #music, are taken relative to the
// show file's own folder. A folder's line adds its images.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/show/ImageRow.h"
#include "app/show/Options.h"

struct ShowDocument {
  // The directives in file order: option name and value ("" for switches).
  // "delay" is not among them: it only sets the delay of the lines after it.
  std::vector<std::pair<std::string, std::string>> Directives;
  std::vector<ImageRow> Rows;
  // Folders that held no image (for warnings).
  std::vector<std::string> EmptyFolders;
  // "FILE:LINE: ..." for lines that were left out (unknown directives).
  std::vector<std::string> Warnings;
};

// Reads a show file. Rows without their own delay get delaySeconds (or the
// last #delay before them). Throws EFileError when the file cannot be read
// (not a regular file included) and EShowOptionError "FILE:LINE: ..." for a
// line it does not understand (a bad delay or option, a NUL byte).
ShowDocument ReadShowFile(const std::string& path, double delaySeconds = DefaultDelaySeconds);
// The same for text already read; name and folder as for a file. Without
// expandFolders a folder's line is one row like any path (for fuzzing).
ShowDocument ParseShowText(const std::string& text, const std::string& name,
                           const std::string& folder, double delaySeconds = DefaultDelaySeconds,
                           bool expandFolders = true);

// Applies a document's directives to settings (relative #output and #music
// already made relative to the show's folder).
void ApplyDirectives(const ShowDocument& show, SlideShowSettings& settings);

// The text of a show file for settings and rows: the directives, then one
// "SECONDS<TAB>PATH" line per row (with "<TAB>CAPTION" when it has one),
// paths relative to folder when inside it; a title slide as "#delay" and
// "#title" lines.
std::string ShowFileText(const SlideShowSettings& settings, const std::vector<ImageRow>& rows,
                         const std::string& folder);
// Writes the text to path atomically (the old file stays whole on failure).
void SaveShowFile(const std::string& path, const SlideShowSettings& settings,
                  const std::vector<ImageRow>& rows);
