// slideshow build: options, the progress bar and opening the result.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/SlideShowBuild.h"
#include "app/cli/Cli.h"
#include "platform/Streams.h"

namespace {

struct BuildOptions {
  SlideShowSettings Settings;
  std::vector<ImageRow> Rows;
  bool Open = false;
  bool Html = false;      // --html: NAME.html (and ruffle/) beside the movie
  std::string PlayerUrl;  // --player-url: the page loads the player from there
};

// "1024x768": both 32..10000, as the window's stage fields allow.
void ParseSize(const std::string& text, SlideShowSettings& settings) {
  const std::string bad =
      "invalid size '" + text + "' (WxH expected, each from 32 to 10000 pixels)";
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) throw EUsageError(bad);
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  for (const std::string& part : {w, h}) {
    if (part.empty() || part.size() > 5 ||
        part.find_first_not_of("0123456789") != std::string::npos)
      throw EUsageError(bad);
    const int v = std::stoi(part);
    if (v < 32 || v > 10000) throw EUsageError(bad);
  }
  // The driver takes the texts as the window hands them over: plain decimals.
  settings.WidthText = std::to_string(std::stoi(w));
  settings.HeightText = std::to_string(std::stoi(h));
}

BuildOptions ParseBuildArgs(const std::vector<std::string>& args, bool& help) {
  BuildOptions o;
  int delay = 6;
  bool optionsEnd = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      AppendInputRows(a, delay, o.Rows);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      help = true;
      return o;
    }
    if (a == "--open") {
      o.Open = true;
      continue;
    }
    if (a == "--html") {
      o.Html = true;
      continue;
    }
    // Options with a value: "-o FILE", "-oFILE", "--output FILE", "--output=FILE".
    std::string name = a, value;
    bool inlineValue = false;
    if (a.rfind("--", 0) == 0) {
      const std::size_t eq = a.find('=');
      if (eq != std::string::npos) {
        name = a.substr(0, eq);
        value = a.substr(eq + 1);
        inlineValue = true;
      }
    } else if (a.size() > 2) {
      name = a.substr(0, 2);
      value = a.substr(2);
      inlineValue = true;
    }
    const bool known = name == "-o" || name == "--output" || name == "-s" || name == "--size" ||
                       name == "-d" || name == "--delay" || name == "--music" ||
                       name == "--player-url";
    if (!known) throw EUsageError("unknown option '" + a + "'");
    if (!inlineValue) {
      if (i + 1 >= args.size()) throw EUsageError("option '" + a + "' needs a value");
      value = args[++i];
    }
    if (name == "-o" || name == "--output") {
      if (value.empty()) throw EUsageError("the result file name is empty");
      o.Settings.ResultFile = value;
    } else if (name == "-s" || name == "--size") {
      ParseSize(value, o.Settings);
    } else if (name == "--player-url") {
      CheckPlayerUrl(value);
      o.PlayerUrl = value;
      o.Html = true;
    } else if (name == "-d" || name == "--delay") {
      delay = ParseDelay(value, "option " + name);
    } else {
      if (value.empty()) throw EUsageError("the music file name is empty");
      o.Settings.MusicFile = value;
    }
  }
  return o;
}

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
 public:
  ProgressBar() : enabled_(isatty(STDERR_FILENO) == 1) {}
  ~ProgressBar() { Finish(); }

  void Show(int percent) {
    if (!enabled_) return;
    const char* stage = percent < 50    ? "loading images"
                        : percent < 95  ? "building movie"
                        : percent < 100 ? "saving file"
                                        : "saved";
    constexpr int width = 30;
    const int filled = percent * width / 100;
    std::fprintf(stderr, "\r%-15s [%s%s] %3d%%", stage, std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), percent);
    std::fflush(stderr);
    drawn_ = true;
  }
  // Ends the bar's line (also before an error message).
  void Finish() {
    if (drawn_) std::fputc('\n', stderr);
    drawn_ = false;
  }

 private:
  bool enabled_;
  bool drawn_ = false;
};

}  // namespace

void PrintBuildHelp() {
  std::printf(
      "Usage: %s build [-o FILE] [-s WxH] [-d SECONDS] [--music FILE] [--html]\n"
      "                 [--player-url URL] [--open] INPUT...\n"
      "Writes a Flash (SWF) slide show: every image in turn, scaled to fit the stage,\n"
      "on a black background at 20 frames per second.\n"
      "\n"
      "  -o, --output FILE    the movie to write (default SlideShow.swf in the\n"
      "                       current folder)\n"
      "  -s, --size WxH       stage size in pixels, 32..10000 each (default 1024x768)\n"
      "  -d, --delay SECONDS  display time of the inputs that follow, 1..10000\n"
      "                       (default 6)\n"
      "      --music FILE     a WAV or MP3 file played along, looping to the end\n"
      "      --html           also write NAME.html beside NAME.swf, a page that plays\n"
      "                       it, with the web player copied into ruffle/ beside\n"
      "                       them; put the three on any web server\n"
      "      --player-url URL like --html, but the page loads the player (ruffle.js)\n"
      "                       from URL and nothing is copied\n"
      "      --open           watch the movie: with the desktop's application for\n"
      "                       SWF files if there is one, otherwise as 'play' does\n"
      "\n"
      "An INPUT is an image file (JPEG, PNG, GIF or BMP), a folder (its .jpg, .jpeg,\n"
      ".png and .gif files, subfolders included, hidden folders left out) or @LIST,\n"
      "a text file with one image per line, either SECONDS<TAB>PATH or PATH; its\n"
      "relative paths start from the list's folder.\n",
      ProgramName);
}

int RunBuild(const std::vector<std::string>& args) {
  bool help = false;
  BuildOptions o = ParseBuildArgs(args, help);
  if (help) {
    PrintBuildHelp();
    return ExitOk;
  }
  ProgressBar bar;
  try {
    BuildSlideShow(o.Rows, o.Settings, {}, [&bar](int percent) { bar.Show(percent); });
  } catch (...) {
    bar.Finish();
    throw;
  }
  bar.Finish();
  if (o.Html) PublishShowPage(o.Settings.ResultFile, o.PlayerUrl);
  if (o.Open) return OpenBuiltMovie(o.Settings.ResultFile);
  return ExitOk;
}
