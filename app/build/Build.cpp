#include "app/build/Build.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>

#include "app/build/MovieWriter.h"
#include "app/build/Music.h"
#include "app/build/ShowTexts.h"
#include "app/build/SlideImages.h"
#include "app/build/Steering.h"
#include "app/build/TextWriter.h"
#include "app/build/Video.h"
#include "composer/FlashObjects.h"
#include "output/SWFFileWriter.h"
#include "platform/FileNames.h"
#include "platform/ImageMeta.h"
#include "platform/ImageSize.h"
#include "platform/OutputFile.h"

namespace {

constexpr int64_t MaxFrameCount = MaxMovieFrames;
// Character IDs are 16 bits and 0 is not used; one may go to the music, two
// to the pause mark (ReservedCharacters).
std::size_t ReservedCharacters(const SlideShowSettings& settings) {
  return 1 + (settings.Keys ? SteeringCharacters : 0);
}
// Two or three IDs a picture (CharactersPerPicture); a picture shown again
// takes none.
std::size_t MaxPictures(const ShowPlan& plan, const SlideShowSettings& settings) {
  return (65535 - ReservedCharacters(settings)) /
         static_cast<std::size_t>(CharactersPerPicture(plan));
}
// The SWF header's file length is 32 bits.
constexpr uint64_t MaxFileLength = 0xFFFFFFFFull;

// Reports overall progress, only rising values.
class ProgressReport {
 public:
  explicit ProgressReport(const BuildProgress& progress) : progress_(progress) {}
  void Measured(std::size_t done, std::size_t total) {
    Report(total ? static_cast<int>(5 * done / total) : 5);
  }
  void Written(std::size_t done, std::size_t total) {
    Report(total ? 5 + static_cast<int>(94 * done / total) : 99);
  }
  void Saved() { Report(100); }

 private:
  void Report(int percent) {
    if (!progress_ || percent <= last_) return;
    last_ = percent;
    progress_(percent);
  }
  const BuildProgress& progress_;
  int last_ = -1;
};

// The frames of each row; for a movie (not a video), checked against the
// 16-bit frame count of its file.
std::vector<int32_t> RowFrames(const std::vector<ImageRow>& rows, int framesPerSecond, bool movie) {
  std::vector<int32_t> frames;
  frames.reserve(rows.size());
  int64_t total = 1;  // the extra frame at the end
  for (const ImageRow& row : rows) {
    if (!std::isfinite(row.Delay))
      throw EFlashError("Delay of " + row.FullPath() + ": '" + DelayText(row.Delay) +
                        "' is not a number of seconds");
    if (row.Delay < 0)
      throw EFlashError("Delay of " + row.FullPath() + ": " + DelayText(row.Delay) +
                        " seconds is negative");
    frames.push_back(FramesForDelay(row.Delay, framesPerSecond));
    total += frames.back();
  }
  if (movie && total > MaxFrameCount)
    throw EFlashError(
        "The slide show is too long: " + std::to_string(total) + " frames at " +
        std::to_string(framesPerSecond) + " frames per second; a movie holds at most " +
        std::to_string(MaxFrameCount) + " frames, which is " +
        DurationText(static_cast<double>(MaxFrameCount) / framesPerSecond) + " in all");
  return frames;
}

// A JPEG kept as it is goes into the movie whole, so its file's size is a
// lower bound of what the movie holds: a show whose JPEGs alone pass the
// header's 32-bit file length is refused before anything is written.
void CheckMovieSize(const ShowPlan& plan) {
  uint64_t known = 0;
  for (std::size_t i = 0; i < plan.Slides.size(); ++i) {
    const PlanSlide& s = plan.Slides[i];
    // A picture shown again is stored once.
    if (s.Resized() || plan.PictureSlide(static_cast<int32_t>(i)) != static_cast<int32_t>(i))
      continue;
    const std::string ext = ExtractFileExt(s.Image.Path);
    if (!EndsWithNoCase(ext, ".jpg") && !EndsWithNoCase(ext, ".jpeg")) continue;
    struct stat st {};
    if (stat(s.Image.Path.c_str(), &st) == 0 && st.st_size > 0)
      known += static_cast<uint64_t>(st.st_size) + 12;
  }
  if (known > MaxFileLength)
    throw EFlashError("The movie would be larger than 4 GiB: its JPEG images alone take " +
                      SizeText(known) + " (" + std::to_string(known) +
                      " bytes), and an SWF file holds at most 4,294,967,295 bytes");
}

// The pictures that more than one slide shows.
std::size_t RepeatedPictures(const ShowPlan& plan) {
  std::vector<uint8_t> seen(plan.Slides.size(), 0);
  std::size_t repeated = 0;
  for (std::size_t i = 0; i < plan.Slides.size(); ++i) {
    const auto first = static_cast<std::size_t>(plan.PictureSlide(static_cast<int32_t>(i)));
    if (first == i || seen[first]) continue;
    seen[first] = 1;
    ++repeated;
  }
  return repeated;
}

// The keys and the manual show of settings; a show that waits for the
// viewer needs the keys.
MovieSteering SteeringOf(const SlideShowSettings& settings) {
  if (settings.Manual && !settings.Keys)
    throw EFlashError("A manual show waits for the viewer's keys: it cannot be made without them");
  MovieSteering steering;
  steering.Keys = settings.Keys;
  steering.Manual = settings.Manual;
  return steering;
}

uint64_t FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// Writes the plan as an SWF movie into settings.ResultFile.
void WriteSwf(const ShowPlan& plan, const SlideShowSettings& settings, ProgressReport& report,
              const BuildHooks& hooks) {
  const PlanOptions& o = plan.Options;
  // The stage is given in twips; from then on coordinates are pixels.
  TFlashMovie movie(0, 0, o.StageWidth * 20, o.StageHeight * 20,
                    static_cast<float>(o.FramesPerSecond), false);
  // Fonts and texts need version 8.
  movie.SetVersion(plan.HasText() ? 8 : 6);
  movie.SetUnitsInPixels(true);
  TSWFRGB& background = movie.BackgroundColor();
  background.R = static_cast<uint8_t>(o.Background >> 16);
  background.G = static_cast<uint8_t>(o.Background >> 8);
  background.B = static_cast<uint8_t>(o.Background);
  if (!settings.MusicFile.empty())
    AddShowMusic(movie, settings.MusicFile, [&hooks] { CheckCancel(hooks); });
  CheckMovieSize(plan);
  CheckCancel(hooks);

  TOutputFile out(settings.ResultFile);
  TSWFFileWriter file(movie, out.Stream(), static_cast<uint16_t>(plan.FrameCount));
  TBitsEngine be(file.Body());
  movie.BeginBody(be);
  {
    SlideImagePool pool(plan, &movie, settings.Quality, settings.Jobs, hooks.Cancel);
    // The pause mark's, the texts' font and characters come before the
    // pictures' IDs.
    AddSteering(movie, plan, SteeringOf(settings));
    std::unique_ptr<SlideTextWriter> texts;
    if (plan.HasText()) texts = std::make_unique<SlideTextWriter>(plan, movie);
    ShowSwfWriter writer(plan, movie, [&pool](std::size_t i) { return pool.Take(i); });
    writer.SetTexts(texts.get());
    writer.SetManual(settings.Manual);
    const std::size_t n = plan.Slides.size();
    if (n == 0) writer.AddEmptyShow();
    for (std::size_t i = 0; i < n; ++i) {
      CheckCancel(hooks);
      writer.AddSlide(i);
      movie.WriteObjects(be);
      report.Written(i + 1, n);
    }
  }
  movie.WriteObjects(be);
  movie.EndBody(be);
  file.Finish();
  CheckCancel(hooks);
  out.Commit();
}

}  // namespace

namespace {

std::string UnreadableText(const std::vector<std::string>& messages) {
  std::string text = std::to_string(messages.size()) + " images cannot be read:";
  for (const std::string& m : messages) text += "\n  " + m;
  return text;
}

}  // namespace

EUnreadableImages::EUnreadableImages(std::vector<std::string> paths,
                                     std::vector<std::string> messages)
    : EFlashError(UnreadableText(messages)),
      Paths(std::move(paths)),
      Messages(std::move(messages)) {}

std::string DurationText(double seconds) {
  const int64_t whole = static_cast<int64_t>(std::max(0.0, seconds));
  const int64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  std::string out;
  if (h) out += std::to_string(h) + (h == 1 ? " hour " : " hours ");
  if (h || m) out += std::to_string(m) + (m == 1 ? " minute " : " minutes ");
  out += std::to_string(s) + (s == 1 ? " second" : " seconds");
  return out;
}

std::string SizeText(uint64_t bytes) {
  char buf[32];
  if (bytes < 1000) {
    std::snprintf(buf, sizeof buf, "%llu bytes", static_cast<unsigned long long>(bytes));
  } else if (bytes < 1000 * 1000) {
    std::snprintf(buf, sizeof buf, "%.0f KB", bytes / 1e3);
  } else if (bytes < 1000ull * 1000 * 1000) {
    std::snprintf(buf, sizeof buf, "%.1f MB", bytes / 1e6);
  } else {
    std::snprintf(buf, sizeof buf, "%.2f GB", bytes / 1e9);
  }
  return buf;
}

ShowPlan PlanSlideShow(const std::vector<ImageRow>& rows, const SlideShowSettings& settings,
                       const ImageMeasurer& measurer, const BuildHooks& hooks,
                       std::vector<std::string>* skipped) {
  // Every text is converted, and the length checked, before any image is
  // read or any file written.
  PlanOptions options = PlanOptionsOf(settings);
  const bool video = IsVideoFile(settings.ResultFile);
  // A video ends on its last slide: it has no end to loop from.
  if (video) options.Loop = false;
  const std::vector<int32_t> rowFrames = RowFrames(rows, options.FramesPerSecond, !video);

  std::vector<PlanImage> images;
  std::vector<int32_t> frames;
  images.reserve(rows.size());
  // Every image that cannot be read is found in one run: the failures are
  // said together at the end.
  std::vector<std::string> failures, failedPaths;
  std::exception_ptr firstFailure;
  std::vector<SlideWords> words;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    CheckCancel(hooks);
    PlanImage image;
    if (rows[i].TitleSlide) {
      image.TitleCard = true;
      images.push_back(std::move(image));
      frames.push_back(rowFrames[i]);
      words.push_back(SlideWordsOf(rows[i], {}, settings));
      continue;
    }
    image.Path = rows[i].FullPath();
    ImageMeta meta;
    try {
      const auto [w, h] = measurer ? measurer(image.Path) : ReadImageSize(image.Path);
      if (w <= 0 || h <= 0)
        throw EFlashError(image.Path + ": the image reports a size of " + std::to_string(w) +
                          " x " + std::to_string(h) + " pixels");
      image.Width = w;
      image.Height = h;
      meta = ReadImageMeta(image.Path);
      image.Orientation = meta.Orientation;
      // The file's identity: rows naming one file show one picture.
      struct stat st {};
      if (stat(image.Path.c_str(), &st) == 0) {
        image.Device = static_cast<uint64_t>(st.st_dev);
        image.Inode = static_cast<uint64_t>(st.st_ino);
      }
    } catch (const EFlashError& e) {
      if (!firstFailure) firstFailure = std::current_exception();
      failures.push_back(e.what());
      failedPaths.push_back(image.Path);
      continue;
    }
    images.push_back(std::move(image));
    frames.push_back(rowFrames[i]);
    words.push_back(SlideWordsOf(rows[i], meta, settings));
  }
  if (!failures.empty()) {
    if (!settings.SkipUnreadable) {
      if (failures.size() == 1) std::rethrow_exception(firstFailure);
      throw EUnreadableImages(failedPaths, failures);
    }
    if (hooks.Warning) {
      // A few are said one by one; many in one line with the first names.
      constexpr std::size_t kSaidAlone = 3;
      if (failures.size() <= kSaidAlone) {
        for (const std::string& f : failures) hooks.Warning("Left out: " + f);
      } else {
        std::string text =
            "Left out " + std::to_string(failures.size()) + " images that cannot be read: ";
        for (std::size_t k = 0; k < kSaidAlone; ++k)
          text += (k ? ", \"" : "\"") + failedPaths[k] + "\"";
        text += " and " + std::to_string(failures.size() - kSaidAlone) + " more";
        hooks.Warning(text);
      }
    }
    if (skipped) skipped->insert(skipped->end(), failedPaths.begin(), failedPaths.end());
  }
  ShowPlan plan = MakeShowPlan(options, images, frames);
  AddShowTexts(plan, words, settings, hooks);
  const std::size_t pictures = plan.PictureCount();
  if (!video && pictures > MaxPictures(plan, settings))
    throw EFlashError("The slide show has too many different images: " + std::to_string(pictures) +
                      "; a movie holds at most " + std::to_string(MaxPictures(plan, settings)) +
                      (CharactersPerPicture(plan) == 2 ? "" : " with fades") +
                      " (an image shown again counts once)");
  if (!video) CheckTextCharacters(plan, static_cast<int64_t>(ReservedCharacters(settings)));
  return plan;
}

BuildReport BuildSlideShow(const std::vector<ImageRow>& rows, const SlideShowSettings& settings,
                           const ImageMeasurer& measurer, const BuildProgress& progress,
                           const BuildHooks& hooks) {
  ProgressReport report(progress);
  BuildReport result;
  result.ResultFile = settings.ResultFile;
  std::vector<ImageRow> remaining = rows;
  for (;;) {
    ShowPlan plan = PlanSlideShow(remaining, settings, measurer, hooks, &result.Skipped);
    report.Measured(1, 1);
    if (!rows.empty() && plan.Slides.empty())
      throw EFlashError("None of the " + std::to_string(rows.size()) + " images could be read");
    try {
      if (IsVideoFile(settings.ResultFile))
        WriteShowVideo(
            plan, settings,
            [&report](int percent) { report.Written(static_cast<std::size_t>(percent), 100); },
            hooks);
      else
        WriteSwf(plan, settings, report, hooks);
    } catch (const ESlideImageError& e) {
      // An image that could be measured but not read: with SkipUnreadable it
      // is left out and the show is built again without it.
      if (!settings.SkipUnreadable) throw;
      if (hooks.Warning) hooks.Warning(std::string("Left out: ") + e.what());
      result.Skipped.push_back(e.Path);
      remaining.erase(std::remove_if(remaining.begin(), remaining.end(),
                                     [&e](const ImageRow& r) { return r.FullPath() == e.Path; }),
                      remaining.end());
      continue;
    }
    report.Saved();
    result.Images = plan.Slides.size();
    result.SharedImages = plan.Slides.size() - plan.PictureCount();
    result.RepeatedImages = RepeatedPictures(plan);
    result.Seconds = plan.Seconds();
    result.Bytes = FileSize(settings.ResultFile);
    return result;
  }
}
