// slideshow inspect: prints the listing of an SWF file.
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "app/inspect/Inspect.h"
#include "platform/Streams.h"

void PrintInspectHelp() {
  std::printf(
      "Usage: %s inspect [--all] FILE.swf\n"
      "Lists what an SWF movie (plain FWS or compressed CWS) holds. First a summary:\n"
      "the header (signature, version, file length, stage size, frame rate, frames),\n"
      "the running time, the images (bitmap characters, JPEG or lossless) and the\n"
      "sound. Then one line per tag: offset in the uncompressed file, code, name,\n"
      "body length and the main fields; tags the engine has no reader for are\n"
      "listed by code and length. Each run of frames alike takes one line: frames\n"
      "that hold nothing but a ShowFrame, and frames that move the same depths\n"
      "(PlaceObject2 that modify them: \"moving from MATRIX to MATRIX\"), with or\n"
      "without a SoundStreamBlock each.\n"
      "\n"
      "  --all, --tags  one line for every tag, runs of frames included\n",
      ProgramName);
}

// Options and the file name may come in any order. "--help" is acted on when reached, so an
// unknown option before it throws first. A lone "-" counts as a file name.
int RunInspect(const std::vector<std::string>& args) {
  bool allTags = false;
  std::vector<std::string> files;
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      PrintInspectHelp();
      return ExitOk;
    }
    if (a == "--all" || a == "--tags") {
      allTags = true;
    } else if (a.size() > 1 && a[0] == '-') {
      throw EUsageError("inspect: unknown option '" + a + "'");
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) throw EUsageError("inspect: missing file name");
  if (files.size() > 1) throw EUsageError("inspect: one file at a time");

  // Each listing line goes out as it is produced, followed by a newline.
  WriteSwfListingFile(files[0], allTags, [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  });
  // fwrite errors go unchecked line by line; the final flush and the stream's error flag catch
  // them once, such as a closed pipe or a full disk. Read errors of the movie arrive as exceptions
  // from WriteSwfListingFile instead.
  if (std::fflush(stdout) != 0 || std::ferror(stdout))
    throw EFlashError("cannot write the listing of " + files[0] + " to the standard output");
  return ExitOk;
}
