// slideshow build: options, the progress bar, the summary line and opening
// the result.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/build/Build.h"
#include "app/build/Video.h"
#include "app/cli/Cli.h"
#include "app/player/Server.h"
#include "app/show/ResultKinds.h"
#include "app/show/ShowFile.h"
#include "platform/Streams.h"

namespace {

// Everything the build command line gathers: the show's settings, the input rows and list-file
// directives, and the flags that only the command uses.
struct BuildOptions {
  SlideShowSettings Settings;
  BuildInputs Inputs;
  bool Open = false;
  bool Quiet = false;     // -q: errors only
  bool Html = false;      // --html: NAME.html (and ruffle/) beside the movie
  std::string PlayerUrl;  // --player-url: the page loads the player from there
  // Set as soon as any argument is taken as an input.
  bool InputsGiven = false;
  // --title and --subtitle: a title slide before the first image.
  std::string Title, Subtitle;
  // The -d delay in force when --title was read, so that the title slide is held for that long.
  double TitleDelay = DefaultDelaySeconds;
};

// --title TEXT, --subtitle TEXT: true when flag is one of them (value taken).
bool TitleFlag(const std::string& name, const std::string& value, double delay, BuildOptions& o) {
  // Only --title takes the delay. --subtitle sets the second line and keeps whatever delay the
  // title recorded.
  if (name == "title") {
    o.Title = value;
    o.TitleDelay = delay;
  } else if (name == "subtitle") {
    o.Subtitle = value;
  } else {
    return false;
  }
  return true;
}

// The short options and the long names the command line adds to the show's
// own options.
std::string LongName(const std::string& flag) {
  if (flag == "-o") return "output";
  if (flag == "-s") return "size";
  if (flag == "-d") return "delay";
  if (flag == "-j") return "jobs";
  if (flag == "-q") return "quiet";
  // Any other short flag, such as "-z", yields "", and the parser reports it as an unknown option
  // without suggesting a near name.
  return flag.size() > 2 && flag.compare(0, 2, "--") == 0 ? flag.substr(2) : "";
}

// Inputs are appended as they are met, each with the -d delay in force at that point, so a delay
// applies to the inputs that follow it. Show options are checked at once but applied only at the
// end.
BuildOptions ParseBuildArgs(const std::vector<std::string>& args, bool& help) {
  BuildOptions o;
  double delay = DefaultDelaySeconds;
  bool optionsEnd = false;
  // Flags override the directives of list files, wherever they stand.
  std::vector<std::pair<std::string, std::string>> flags;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // After "--", an empty argument, a lone "-" or any word not starting with '-' is an input.
    if (optionsEnd || a.empty() || a[0] != '-' || a == "-") {
      o.InputsGiven = true;
      AppendInputRows(a, delay, o.Inputs);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    if (a == "--help" || a == "-h") {
      help = true;
      // Returns at once, leaving the remaining arguments unparsed.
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
    if (a == "-q" || a == "--quiet") {
      o.Quiet = true;
      continue;
    }
    // "-o FILE", "-oFILE", "--output FILE", "--output=FILE", "--center".
    std::string flag = a, value;
    bool inlineValue = false;
    if (a.rfind("--", 0) == 0) {
      const std::size_t eq = a.find('=');
      if (eq != std::string::npos) {
        flag = a.substr(0, eq);
        value = a.substr(eq + 1);
        inlineValue = true;
      }
    } else if (a.size() > 2) {
      flag = a.substr(0, 2);
      value = a.substr(2);
      inlineValue = true;
    }
    const std::string name = LongName(flag);
    const std::string where = "option " + flag;
    if (name == "player-url") {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw EUsageError("option '" + a + "' needs a value");
        value = args[++i];
      }
      CheckPlayerUrl(value);
      o.PlayerUrl = value;
      // A player URL implies the page, as if --html were given too.
      o.Html = true;
      continue;
    }
    if (name == "title" || name == "subtitle") {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw EUsageError("option '" + a + "' needs a value");
        value = args[++i];
      }
      // A title made only of spaces or tabs is refused.
      if (value.find_first_not_of(" \t") == std::string::npos)
        throw EUsageError("option '" + flag + "' needs a text");
      TitleFlag(name, value, delay, o);
      continue;
    }
    if (name == "jobs") {
      if (!inlineValue) {
        if (i + 1 >= args.size()) throw EUsageError("option '" + a + "' needs a value");
        value = args[++i];
      }
      // The size and digit checks run before stoi, so it never sees a non-number or an overlong
      // one. "0", "65" and "007" are all refused.
      if (value.empty() || value.size() > 2 ||
          value.find_first_not_of("0123456789") != std::string::npos || std::stoi(value) < 1 ||
          std::stoi(value) > 64)
        throw EUsageError(where + ": invalid number of jobs '" + value + "' (1 to 64 expected)");
      o.Settings.Jobs = std::stoi(value);
      continue;
    }
    const ShowOptionInfo* info = name.empty() ? nullptr : FindShowOption(name);
    if (!info) {
      const std::string nearest =
          name.empty() ? ""
                       : NearestShowOption(name, {"html", "player-url", "open", "quiet", "help",
                                                  "title", "subtitle"});
      throw EUsageError("unknown option '" + flag + "'" +
                        (nearest.empty() ? "" : "; did you mean --" + nearest + "?"));
    }
    // A switch given a value, such as "--center=1", is refused.
    if (info->Kind == ShowOptionKind::Switch && inlineValue)
      throw EUsageError("option '" + flag + "' takes no value");
    if (info->Kind == ShowOptionKind::Value && !inlineValue) {
      if (i + 1 >= args.size()) throw EUsageError("option '" + a + "' needs a value");
      value = args[++i];
    }
    // Other options with an empty value are left to ApplyShowOption to judge.
    if (info->Kind == ShowOptionKind::Value && value.empty()) {
      if (name == "output") throw EUsageError("the result file name is empty");
      if (name == "music") throw EUsageError("the music file name is empty");
    }
    // -d only changes the delay for later inputs. Any other option is tried on a throwaway
    // settings object so that a bad value is reported now, naming this argument, and it is then
    // kept for the end.
    try {
      if (name == "delay") {
        delay = ParseDelaySeconds(value, where);
      } else {
        SlideShowSettings check;
        ApplyShowOption(check, name, value, where);
        flags.emplace_back(name, value);
      }
    } catch (const EShowOptionError& e) {
      throw EUsageError(e.what());
    }
  }
  // Directives from list files are applied first and flags after them, so a flag wins even when it
  // stands before the list on the line.
  for (const auto& [name, value] : o.Inputs.Directives)
    ApplyShowOption(o.Settings, name, value, "directive #" + name);
  for (const auto& [name, value] : flags)
    ApplyShowOption(o.Settings, name, value, "option --" + name);
  // Checked after every argument is read, so the order of --title and --subtitle does not matter.
  if (!o.Subtitle.empty() && o.Title.empty())
    throw EUsageError("--subtitle needs --title: it is the title slide's second line");
  return o;
}

// A one-line progress bar on stderr, drawn only when stderr is a terminal.
class ProgressBar {
 public:
  ProgressBar() : enabled_(isatty(STDERR_FILENO) == 1) {}
  ~ProgressBar() { Finish(); }

  void Show(int percent) {
    if (!enabled_) return;
    // Below 5 % the images are being read, from 5 to 99 % the movie is written, and 100 is the
    // finished file.
    const char* stage = percent < 5 ? "reading images" : percent < 100 ? "writing" : "saved";
    constexpr int width = 30;
    // Integer division: 50 % fills 15 of the 30 cells.
    const int filled = percent * width / 100;
    // The carriage return redraws the bar over itself, and the stage name is padded to 15 columns
    // so a shorter name hides the longer one before it.
    std::fprintf(stderr, "\r%-15s [%s%s] %3d%%", stage, std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), percent);
    std::fflush(stderr);
    drawn_ = true;
  }
  // Ends the bar's line (also before an error message or a warning).
  void Finish() {
    // Writes the newline only when a bar was drawn, so the destructor's call after an explicit
    // Finish adds nothing.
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
      "Usage: %s build [OPTION]... INPUT...\n"
      "Writes a Flash (SWF) slide show: every image in turn, upright, scaled to fit\n"
      "the stage, at 20 frames per second. A result named .mp4 or .webm is a video;\n"
      "other names are refused, and so is a result that is one of the inputs.\n"
      "\n"
      "  -o, --output FILE    the movie to write (default SlideShow.swf in the\n"
      "                       current folder); missing folders are created\n"
      "  -s, --size WxH       stage size in pixels, 32..10000 each, or hd (1280x720),\n"
      "                       fullhd (1920x1080), 4k (3840x2160), xga (1024x768);\n"
      "                       default 1024x768\n"
      "  -d, --delay SECONDS  display time of the inputs that follow, 1..10000\n"
      "                       (default 6)\n"
      "      --music FILE     an audio file played along, looping to the end\n"
      "      --background RRGGBB  the stage colour (default 000000, black)\n"
      "      --center         centre each slide on the stage\n"
      "      --no-enlarge     keep images smaller than the stage at their size\n"
      "      --resize[=2x]    scale large images down to the size they are shown at\n"
      "                       (twice that with 2x) before they go into the movie\n"
      "      --quality N      JPEG quality of scaled-down images, 1..100 (default 90)\n"
      "      --fade SECONDS   cross-fade from each slide to the next\n"
      "      --motion         slow zoom of every slide\n"
      "      --constant-rate  a video repeats still pictures at the frame rate\n"
      "                       (for editors that need it) instead of holding them\n"
      "      --no-loop        stop on the last slide instead of starting again\n"
      "      --fps N          frames per second, 1..120 (default 20)\n"
      "      --manual         every slide waits for the viewer's key or click\n"
      "      --no-keys        a movie that only plays: no keys, clicks or pause\n"
      "      --skip-unreadable  leave out images that cannot be read, with a warning\n"
      "      --title TEXT     a title slide first: the text large and centred on the\n"
      "                       stage's colour, held like an image (-d before it)\n"
      "      --subtitle TEXT  a second, smaller line on the title slide\n"
      "      --captions name|date|description  a caption under every image that has\n"
      "                       none of its own: the file name, the date taken (EXIF)\n"
      "                       or the description written into the photo (EXIF)\n"
      "      --caption-position top|bottom  where captions stand (default bottom)\n"
      "      --font FAMILY|FILE  the font of captions and titles (default the\n"
      "                       desktop's sans-serif)\n"
      "  -j, --jobs N         threads preparing images (default: one per core)\n"
      "      --html           also write NAME.html beside NAME.swf, a page that plays\n"
      "                       it, with the web player copied into ruffle/ beside\n"
      "                       them; put the three on any web server\n"
      "      --player-url URL like --html, but the page loads the player (ruffle.js)\n"
      "                       from URL and nothing is copied\n"
      "  -q, --quiet          print errors only: no summary line, no warnings\n"
      "      --open           watch the result: a movie with the desktop's application\n"
      "                       for SWF files if there is one, otherwise as 'play' does;\n"
      "                       a video with the desktop's video player\n"
      "\n"
      "An INPUT is an image file (JPEG, PNG, GIF or BMP), a folder (its images in\n"
      "name order, subfolders included, hidden files and folders left out) or\n"
      "@LIST, a text file with one image per line, either SECONDS<TAB>PATH or PATH;\n"
      "its relative paths start from the list's folder, and lines such as '#center'\n"
      "or '#size 1920x1080' set the options above (flags on the command line win).\n"
      "A line '# text', with a space after the '#', is a comment. A third column,\n"
      "SECONDS<TAB>PATH<TAB>CAPTION, gives an image its caption, and a line\n"
      "'#title TITLE | SUBTITLE' puts a title slide where it stands.\n",
      ProgramName);
}

namespace {

// A fade lasts at most half the shorter of its two slides (the plan cuts it
// there): the warning that says so when the fade asked for is longer, with
// the length used, or "".
std::string FadeWarning(const std::vector<ImageRow>& rows, const SlideShowSettings& settings) {
  const std::size_t n = rows.size();
  const int fps = settings.FramesPerSecond;
  // No fade, a single slide or a rate below the minimum gives no warning.
  if (settings.FadeSeconds <= 0 || n < 2 || fps < MinFramesPerSecond) return "";
  // At 20 fps a 4 s fade asks for 80 frames. For slides of 6 s and 5 s, that is 120 and 100
  // frames, the limit is 50, and the warning says 2.5 s.
  const double wanted = std::nearbyint(settings.FadeSeconds * fps);
  int32_t shortest = INT32_MAX, longest = 0;
  bool shortened = false;
  auto pair = [&](std::size_t a, std::size_t b) {
    const int32_t limit =
        std::min(FramesForDelay(rows[a].Delay, fps), FramesForDelay(rows[b].Delay, fps)) / 2;
    if (wanted <= limit) return;
    shortened = true;
    shortest = std::min(shortest, limit);
    longest = std::max(longest, limit);
  };
  for (std::size_t i = 0; i + 1 < n; ++i) pair(i, i + 1);
  // A looping show also fades from the last slide into the first, so that pair is checked too.
  if (settings.Loop) pair(n - 1, 0);
  if (!shortened) return "";
  // If every shortened pair has the same limit, one length is given; otherwise the range from the
  // shortest to the longest.
  const std::string used = shortest == longest
                               ? DelayText(double(shortest) / fps) + " s"
                               : "between " + DelayText(double(shortest) / fps) + " and " +
                                     DelayText(double(longest) / fps) + " s";
  return "fade of " + DelayText(settings.FadeSeconds) + " s shortened to " + used +
         ": a fade lasts at most half the shorter of its two slides";
}

}  // namespace

int RunBuild(const std::vector<std::string>& args) {
  bool help = false;
  BuildOptions o = ParseBuildArgs(args, help);
  if (help) {
    PrintBuildHelp();
    return ExitOk;
  }
  // Checked before the title slide is added, so a title on its own does not make a show.
  if (o.Inputs.Rows.empty()) throw EUsageError("no images given");
  if (!o.Title.empty())
    o.Inputs.Rows.insert(o.Inputs.Rows.begin(),
                         ImageRow::TitleRow(o.Title, o.Subtitle, o.TitleDelay));
  const std::vector<ImageRow>& rows = o.Inputs.Rows;
  const std::string& result = o.Settings.ResultFile;
  // The result is checked against what the show reads before anything is.
  std::vector<std::string> inputs = o.Inputs.ListFiles;
  // A title row has no file to read, so it cannot clash with the result.
  for (const ImageRow& row : rows)
    if (!row.TitleSlide) inputs.push_back(row.FullPath());
  if (!o.Settings.MusicFile.empty()) inputs.push_back(o.Settings.MusicFile);
  CheckResultFile(result, inputs);
  const bool video = ResultKindOf(result)->Kind == ResultKind::Video;
  if (video && o.Html)
    throw EUsageError("--html and --player-url make a page for a movie, not a video");

  ProgressBar bar;
  // Quiet drops warnings. Otherwise the bar's line is ended first so the warning starts on a line
  // of its own.
  auto warn = [&bar, &o](const std::string& message) {
    if (o.Quiet) return;
    bar.Finish();
    std::fprintf(stderr, "%s: warning: %s\n", ProgramName, PrintableText(message).c_str());
  };
  for (const std::string& w : o.Inputs.Warnings) warn(w);
  if (const std::string fade = FadeWarning(rows, o.Settings); !fade.empty()) warn(fade);

  // Holds the folders made for the result, so they can be removed again if the build throws.
  const std::vector<std::string> made = MakeResultFolders(result);
  BuildHooks hooks;
  hooks.Warning = warn;
  BuildReport report;
  try {
    report = BuildSlideShow(
        rows, o.Settings, {}, [&bar](int percent) { bar.Show(percent); }, hooks);
  } catch (...) {
    bar.Finish();
    RemoveResultFolders(made);
    throw;
  }
  bar.Finish();
  if (!o.Quiet) {
    // A movie stores a picture that slides show again once; the line counts
    // the different pictures shown more than once.
    std::string shared;
    // Only movies report shared pictures: a video never has this part.
    if (report.RepeatedImages > 0 && !video)
      shared = "; " + std::to_string(report.RepeatedImages) +
               (report.RepeatedImages == 1 ? " image" : " images") +
               " shown more than once, stored once";
    // Names the last of the folders made, with a trailing slash.
    const std::string created = made.empty() ? "" : " (created " + made.back() + "/)";
    std::printf("Wrote %s%s: %zu %s, %s, %s%s\n", PrintableText(result).c_str(),
                PrintableText(created).c_str(), report.Images,
                report.Images == 1 ? "image" : "images", DurationText(report.Seconds).c_str(),
                SizeText(report.Bytes).c_str(), shared.c_str());
    std::fflush(stdout);
  }
  if (o.Html) PublishShowPage(o.Settings.ResultFile, o.PlayerUrl);
  // A video opens with the desktop's player. Failing to open it is printed and the command still
  // succeeds, since the file was written.
  if (o.Open && video) {
    const std::string problem = OpenWithDesktop(o.Settings.ResultFile);
    if (!problem.empty())
      std::fprintf(stderr, "%s: %s\n", ProgramName, PrintableText(problem).c_str());
    return ExitOk;
  }
  // A movie's exit status comes from the call that opens it.
  if (o.Open) return OpenBuiltMovie(o.Settings.ResultFile);
  return ExitOk;
}
