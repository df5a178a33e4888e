// A show's options: what the command line's flags, the directives of a list
// file, the window's controls and its saved settings all set. One table of
// names serves them all: `--center` on the command line is `#center` in a
// list file and the "center" line of a saved show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/show/Plan.h"
#include "platform/Streams.h"

// Where captions come from for the slides whose rows give none.
enum class CaptionSource { None, Name, Date, Description };

struct SlideShowSettings {
  std::string WidthText = "1024";  // stage width in pixels, decimal text
  std::string HeightText = "768";  // stage height in pixels, decimal text
  std::string ResultFile = "SlideShow.swf";
  int FramesPerSecond = DefaultFramesPerSecond;
  std::string MusicFile;  // played along, looping; empty for none

  uint32_t Background = 0x000000;  // stage colour, 0xRRGGBB
  bool Center = false;             // slides centred on the stage
  bool NoEnlarge = false;          // small images keep their pixel size
  // 0: images go in as they are; 1: larger ones are scaled down to the size
  // they are shown at; 2: to twice that, for high-density screens.
  int Resize = 0;
  int Quality = 90;  // JPEG quality of re-encoded images; the video's quality
  bool Loop = true;  // false: the movie stops on its last slide
  bool SkipUnreadable = false;
  double FadeSeconds = 0;  // cross-fade between slides; 0 for hard cuts
  bool Motion = false;     // slow zoom of every slide
  bool Keys = true;        // the movie answers the viewer's keys and clicks
  bool Manual = false;     // every slide waits for the viewer to move on
  int Jobs = 0;            // threads preparing images; 0 for one per core

  // Captions: where a slide without its own caption takes one from (none,
  // the file name, the EXIF date taken, the EXIF description), whether they
  // stand at the top of the stage instead of the bottom, and the font of
  // every text of the show (a family name or a font file; "" for the
  // desktop's sans-serif).
  CaptionSource Captions = CaptionSource::None;
  bool CaptionsAtTop = false;
  std::string Font;
  // A video holds every frame of the show (stills repeated at the frame
  // rate) instead of holding a still picture for its time.
  bool ConstantRate = false;
};

// An option that is not understood, or a value out of range, in a list file
// or on the command line. The message begins with where it was given.
class EShowOptionError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// How an option takes its value.
enum class ShowOptionKind { Switch, Value, OptionalValue };

struct ShowOptionInfo {
  const char* Name;  // long name, without dashes or '#'
  ShowOptionKind Kind;
  const char* Help;  // the value's placeholder for help texts, or ""
};

// The options a list file may carry as directives (and the command line as
// long flags), in the order a saved show writes them.
const std::vector<ShowOptionInfo>& ShowOptionTable();
// The entry of a name, or null.
const ShowOptionInfo* FindShowOption(const std::string& name);
// The option name (or one of more) nearest a mistyped one, or "".
std::string NearestShowOption(const std::string& name, const std::vector<std::string>& more = {});

// Sets the option name from value (empty for a switch); delay, when given,
// receives "delay" (the display time of the rows that follow). where starts
// the message of an EShowOptionError ("show.list:3", "option --fade").
void ApplyShowOption(SlideShowSettings& settings, const std::string& name, const std::string& value,
                     const std::string& where, double* delay = nullptr);

// A delay in seconds (whole seconds, MinDelaySeconds..MaxDelaySeconds), or
// an EShowOptionError naming where.
double ParseDelaySeconds(const std::string& text, const std::string& where);
// A delay as show files and the window write it: "6", "2.5".
std::string DelayText(double seconds);

// The plan options of settings: the stage's texts converted and every value
// checked against the show's limits (EFlashError naming the value).
PlanOptions PlanOptionsOf(const SlideShowSettings& settings);
// "1024x768" or a preset (hd, fullhd, 4k, xga) into the two texts.
void ParseStageSize(const std::string& text, SlideShowSettings& settings, const std::string& where);
// The named stage sizes.
struct StagePreset {
  const char* Name;
  int Width;
  int Height;
};
const std::vector<StagePreset>& StagePresets();

// "RRGGBB" (a leading '#' allowed) as 0xRRGGBB.
uint32_t ParseColour(const std::string& text, const std::string& where);
std::string ColourText(uint32_t rgb);

// The directive lines ("#center", "#size 1920x1080", ...) that give a
// show's settings, for the options that differ from their defaults. The
// result file and the music are written relative to folder when they lie
// inside it.
std::vector<std::string> ShowOptionLines(const SlideShowSettings& settings,
                                         const std::string& folder);
