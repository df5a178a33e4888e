// The slide-show build driver, free of any window toolkit: the desktop window
// and the command line both hand it the rows and the show's settings. It
// measures the images, makes the plan of the show's timeline and writes the
// movie from it as it goes, the images prepared ahead on worker threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/build/Hooks.h"
#include "app/show/ImageRow.h"
#include "app/show/Options.h"
#include "app/show/Plan.h"

// Reports an image file's pixel width and height; throws when it cannot.
using ImageMeasurer = std::function<std::pair<int32_t, int32_t>(const std::string& fullPath)>;
// Several images of a show that cannot be read, found in one run: each
// one's path and message. The message names them all, one a line.
class EUnreadableImages : public EFlashError {
 public:
  EUnreadableImages(std::vector<std::string> paths, std::vector<std::string> messages);
  std::vector<std::string> Paths;
  std::vector<std::string> Messages;
};

// Frames an SWF movie holds: its file's frame count is 16 bits. A video
// has no such limit.
constexpr int64_t MaxMovieFrames = 65535;

// What a finished build wrote.
struct BuildReport {
  std::string ResultFile;
  std::size_t Images = 0;            // slides in the movie
  double Seconds = 0;                // running time
  uint64_t Bytes = 0;                // size of the file written
  std::vector<std::string> Skipped;  // images left out (SkipUnreadable)
  // Slides showing a picture an earlier slide shows (stored, or decoded,
  // once), and the number of different pictures shown more than once: a
  // title card shown before each of three chapters counts 2 and 1.
  std::size_t SharedImages = 0;
  std::size_t RepeatedImages = 0;
};

// "1 minute 12 seconds", "8 seconds", "2 hours 0 minutes 5 seconds".
std::string DurationText(double seconds);
// "8.4 MB", "912 KB", "120 bytes" (decimal units).
std::string SizeText(uint64_t bytes);

// Measures the rows and lays out the show: sizes and orientations read from
// the files' headers. Rows that cannot be measured are left out with a
// warning when settings.SkipUnreadable is set (their paths go to skipped),
// otherwise they fail the plan.
ShowPlan PlanSlideShow(const std::vector<ImageRow>& rows, const SlideShowSettings& settings,
                       const ImageMeasurer& measurer = {}, const BuildHooks& hooks = {},
                       std::vector<std::string>* skipped = nullptr);

// Builds the movie from the rows and saves it to settings.ResultFile (a
// video when the name ends in .mp4 or .webm). measurer defaults to reading
// the size from the image file's header. Throws EFlashError (or a subclass)
// with a message naming the problem; nothing is written then, and an old
// result stays as it was.
BuildReport BuildSlideShow(const std::vector<ImageRow>& rows, const SlideShowSettings& settings,
                           const ImageMeasurer& measurer = {}, const BuildProgress& progress = {},
                           const BuildHooks& hooks = {});
