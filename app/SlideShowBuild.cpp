#include "app/SlideShowBuild.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/ShowMusic.h"
#include "composer/FlashObjects.h"
#include "platform/ImageSize.h"

namespace {

// The stage limits of the window's spin fields.
constexpr int32_t MinStageSize = 32;
constexpr int32_t MaxStageSize = 10000;
// The file's frame count is 16 bits.
constexpr int64_t MaxFrameCount = 65535;
// Character IDs are 16 bits and 0 is not used: two per row (bitmap, shape).
constexpr std::size_t MaxRows = 32767;

// Decimal text to an integer: an optional sign and digits, nothing else.
int32_t ToInteger(const std::string& text, const std::string& what) {
  const std::string bad = what + ": '" + text + "' is not a valid integer value";
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size()) throw EFlashError(bad);
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') throw EFlashError(bad);
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) throw EFlashError(bad);
  return static_cast<int32_t>(v);
}

int32_t StageSize(const std::string& text, const std::string& what) {
  const int32_t v = ToInteger(text, what);
  if (v < MinStageSize || v > MaxStageSize)
    throw EFlashError(what + " " + std::to_string(v) + " is out of range (" +
                      std::to_string(MinStageSize) + ".." + std::to_string(MaxStageSize) +
                      " pixels)");
  return v;
}

// "54 minutes 36 seconds" and the like.
std::string Duration(double seconds) {
  const int64_t whole = static_cast<int64_t>(seconds);
  const int64_t h = whole / 3600, m = whole / 60 % 60, s = whole % 60;
  std::string out;
  if (h) out += std::to_string(h) + (h == 1 ? " hour " : " hours ");
  if (h || m) out += std::to_string(m) + (m == 1 ? " minute " : " minutes ");
  out += std::to_string(s) + (s == 1 ? " second" : " seconds");
  return out;
}

// A guess at the body's size, so that it is not copied again and again as it
// grows: JPEG data goes in as it is, and the other kinds are rarely much
// larger than their files. Only a hint, and kept to a sane amount.
std::size_t BodySizeHint(const std::vector<ImageRow>& rows, int64_t frames) {
  constexpr uint64_t cap = uint64_t{1} << 30;
  uint64_t total = 64 + 2 * static_cast<uint64_t>(frames);
  for (const ImageRow& row : rows) {
    struct stat st {};
    if (stat(row.FullPath().c_str(), &st) == 0 && st.st_size > 0)
      total += static_cast<uint64_t>(st.st_size) + 256;
    if (total > cap) return cap;
  }
  return static_cast<std::size_t>(total);
}

// The music step: the file (WAV or MP3) becomes the movie's stream sound,
// looping until the last frame. Files SWF cannot play (another sample rate,
// another format) are refused with a message that names them.
void AddMusic(TFlashMovie& movie, const std::string& musicFile) {
  AddShowMusic(movie, musicFile);
}

// Reports overall progress: loading the rows takes the first half, writing
// the body up to 90, a built body is 95 and the saved file 100. Only rising
// values are passed on.
class ProgressReport {
 public:
  explicit ProgressReport(const BuildProgress& progress) : progress_(progress) {}
  void Rows(std::size_t done, std::size_t total) {
    Report(total ? static_cast<int>(50 * done / total) : 50);
  }
  void Body(int percent) { Report(50 + std::clamp(percent, 0, 100) * 40 / 100); }
  void BodyBuilt() { Report(95); }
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

}  // namespace

int32_t FramesForDelay(float delay, int framesPerSecond) {
  // Halves to even, as the default rounding mode of the FPU does.
  const double f = std::nearbyint(static_cast<double>(framesPerSecond) * delay);
  // Counts beyond 32 bits saturate (a conversion would be undefined); the
  // driver refuses anything above the file's 16-bit frame count anyway.
  if (std::isnan(f)) return 1;
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  const int32_t frames = static_cast<int32_t>(f);
  return frames == 0 ? 1 : frames;
}

void BuildSlideShow(const std::vector<ImageRow>& rows, const SlideShowSettings& settings,
                    const ImageMeasurer& measurer, const BuildProgress& progress) {
  ProgressReport report(progress);
  const ImageMeasurer measure =
      measurer ? measurer : [](const std::string& path) { return ReadImageSize(path); };

  // Every text is converted, and the length checked, before any image is
  // read or any file written.
  const int32_t width = StageSize(settings.WidthText, "Stage width");
  const int32_t height = StageSize(settings.HeightText, "Stage height");
  if (settings.FramesPerSecond < 1 || settings.FramesPerSecond > 255)
    throw EFlashError("Frame rate " + std::to_string(settings.FramesPerSecond) +
                      " is out of range (1..255)");
  std::vector<int32_t> frames;
  frames.reserve(rows.size());
  int64_t total = 1;  // the extra frame at the end
  for (const ImageRow& row : rows) {
    const int32_t delay = ToInteger(row.DelayText, "Delay of " + row.FullPath());
    if (delay < 0)
      throw EFlashError("Delay of " + row.FullPath() + ": " + std::to_string(delay) +
                        " seconds is negative");
    frames.push_back(FramesForDelay(static_cast<float>(delay), settings.FramesPerSecond));
    total += frames.back();
  }
  if (total > MaxFrameCount)
    throw EFlashError(
        "The slide show is too long: " + std::to_string(total) + " frames at " +
        std::to_string(settings.FramesPerSecond) + " frames per second; a movie holds at most " +
        std::to_string(MaxFrameCount) + " frames, which is " +
        Duration(static_cast<double>(MaxFrameCount) / settings.FramesPerSecond) + " in all");

  // Each row takes two character IDs, which are 16 bits. Only rows of a
  // delay of 0 (one frame each) can come this far.
  if (rows.size() > MaxRows)
    throw EFlashError("The slide show has too many images: " + std::to_string(rows.size()) +
                      "; a movie holds at most " + std::to_string(MaxRows));

  // The stage is given in twips; from then on coordinates are pixels.
  TFlashMovie movie(0, 0, width * 20, height * 20, static_cast<float>(settings.FramesPerSecond),
                    false);
  movie.SetVersion(6);
  movie.SetUnitsInPixels(true);
  TSWFRGB& background = movie.BackgroundColor();
  background.R = 0;
  background.G = 0;
  background.B = 0;
  if (!settings.MusicFile.empty()) AddMusic(movie, settings.MusicFile);

  // One bitmap and one rectangle shape per row, even for repeated files.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string path = rows[i].FullPath();
    try {
      movie.NewImageShape(path);
    } catch (const EFlashError& e) {
      if (std::string(e.what()).find(path) != std::string::npos) throw;
      throw EFlashError(path + ": " + e.what());
    }
    report.Rows(i + 1, rows.size());
  }

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string path = rows[i].FullPath();
    TFlashShape* shape = movie.Shapes().Item(static_cast<uint16_t>(i));
    TFlashPlaceObject* placement = movie.NewPlacement(shape, 1);
    if (i > 0) placement->SetReplace(true);
    const auto [w, h] = measure(path);
    if (w <= 0 || h <= 0)
      throw EFlashError(path + ": the image reports a size of " + std::to_string(w) + " x " +
                        std::to_string(h) + " pixels");
    const long double rW = static_cast<long double>(width) / w;
    const long double rH = static_cast<long double>(height) / h;
    const long double s = rW >= rH ? rH : rW;
    placement->SetScale(static_cast<float>(s), static_cast<float>(s));
    movie.AddFrames(static_cast<uint16_t>(frames[i]));
  }
  movie.AddFrames(1);

  movie.OnProgress = [&report](TBasedSWFStream&, int percent, int kind) {
    if (kind == ProgressBuild) report.Body(percent);
  };
  movie.BodyStream().Reserve(BodySizeHint(rows, total));
  movie.BuildBody();
  report.BodyBuilt();
  movie.SaveToFile(settings.ResultFile);
  report.Saved();
}
