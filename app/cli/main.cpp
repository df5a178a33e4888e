// slideshow: builds slide-show movies from image files, lists the tags of
// SWF files and plays them in the web browser.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/build/Build.h"
#include "app/cli/Cli.h"
#include "app/show/Options.h"
#include "platform/Streams.h"

namespace {

// ProgramName is passed twice because the text has two %s.
void PrintHelp() {
  std::printf(
      "Usage: %s COMMAND [OPTION]... [ARGUMENT]...\n"
      "Makes a Flash (SWF) slide show of image files, lists what an SWF file holds,\n"
      "or plays one in the web browser.\n"
      "\n"
      "Commands:\n"
      "  build [-o FILE] [-s WxH] [-d SECONDS] [OPTION]... INPUT...\n"
      "                 write a slide show of the images (a movie or a video)\n"
      "  inspect [--all] FILE.swf\n"
      "                 print a summary and the tags of a movie\n"
      "  play [--port N] [--no-browser] FILE.swf\n"
      "                 watch a movie in the web browser (served on 127.0.0.1)\n"
      "\n"
      "  --help         show this help (or '%s COMMAND --help')\n"
      "  --version      show the version\n"
      "\n"
      "Exit status: 0 on success, 1 when the build or the reading fails, 2 for a\n"
      "usage error.\n",
      ProgramName, ProgramName);
}

void PrintVersion() {
  std::printf("%s (Pelmora SlideShow Maker) %s\n", ProgramName, SLIDESHOW_VERSION);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is left out; args holds the command word and what follows it.
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.empty()) throw EUsageError("missing command (build, inspect or play)");
    const std::string command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Help and version are recognised only as the first word. After a command word, "--help" goes
    // to that command's own parser.
    if (command == "--help" || command == "-h" || command == "help") {
      PrintHelp();
      return ExitOk;
    }
    if (command == "--version" || command == "-V") {
      PrintVersion();
      return ExitOk;
    }
    // Each command gets only the words after the command word.
    if (command == "build") return RunBuild(rest);
    if (command == "inspect") return RunInspect(rest);
    if (command == "play") return RunPlay(rest);
    throw EUsageError("unknown command '" + command + "'");
  } catch (const EUsageError& e) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", ProgramName,
                 PrintableText(e.what()).c_str(), ProgramName);
    return ExitUsage;
  } catch (const EShowOptionError& e) {
    // Show-option errors that escape a command uncaught are treated as usage mistakes: same hint,
    // status 2.
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", ProgramName,
                 PrintableText(e.what()).c_str(), ProgramName);
    return ExitUsage;
  } catch (const EUnreadableImages& e) {
    // One line an image, each a message of its own.
    for (const std::string& m : e.Messages)
      std::fprintf(stderr, "%s: %s\n", ProgramName, PrintableText(m).c_str());
    return ExitFailed;
  } catch (const std::bad_alloc&) {
    // A fixed message, so no text has to be built when memory has run out.
    std::fprintf(stderr, "%s: out of memory\n", ProgramName);
    return ExitFailed;
  } catch (const std::exception& e) {
    // Everything else, EFlashError included, prints its message once and exits with status 1.
    // PrintableText is applied because messages may hold file names taken from the command line.
    std::fprintf(stderr, "%s: %s\n", ProgramName, PrintableText(e.what()).c_str());
    return ExitFailed;
  }
}
