#include "app/ShowVideo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "app/AudioDecode.h"
#include "app/ShowRender.h"
#include "app/SlideImages.h"
#include "platform/OutputFile.h"

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

void CheckCancel(const BuildHooks& hooks) {
  if (hooks.Cancel && hooks.Cancel->load()) throw EBuildCancelled();
}

// Decodes a slide's image; a failure names the image, so that the build can
// leave it out.
RgbaImage DecodeSlide(const PlanSlide& slide) {
  const std::string& path = slide.Image.Path;
  try {
    return DecodeImagePixels(path);
  } catch (const std::bad_alloc&) {
    throw ESlideImageError(path, "Not enough memory to read image \"" + path + "\"");
  } catch (const EFlashError& e) {
    if (std::strstr(e.what(), path.c_str())) throw ESlideImageError(path, e.what());
    throw ESlideImageError(path, path + ": " + e.what());
  }
}

// True when frame b shows the slides of frame a at the same places, and only
// the top one at another opacity.
bool OnlyTopOpacityDiffers(const std::vector<PlanLayer>& a, const std::vector<PlanLayer>& b) {
  if (a.empty() || a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].Slide != b[k].Slide || !(a[k].Matrix == b[k].Matrix)) return false;
    if (k + 1 < a.size() && a[k].Alpha != b[k].Alpha) return false;
  }
  return true;
}

// Reports whole percents, each once.
class FramePercent {
 public:
  FramePercent(const std::function<void(int)>& percent, int64_t total)
      : percent_(percent), total_(std::max<int64_t>(total, 1)) {
    Report(0);
  }
  void Done(int64_t frames) { Report(static_cast<int>(100 * std::min(frames, total_) / total_)); }

 private:
  void Report(int p) {
    if (!percent_ || p <= last_) return;
    last_ = p;
    percent_(p);
  }
  const std::function<void(int)>& percent_;
  int64_t total_;
  int last_ = -1;
};

}  // namespace

bool IsVideoFile(const std::string& path) {
  return EndsWithNoCase(path, ".mp4") || EndsWithNoCase(path, ".webm");
}

VideoKind VideoKindOf(const std::string& path) {
  return EndsWithNoCase(path, ".webm") ? VideoKind::WebM : VideoKind::Mp4;
}

int64_t VideoFrameCount(const ShowPlan& plan) {
  return std::max<int64_t>(1, static_cast<int64_t>(plan.FrameCount) - 1);
}

int32_t VideoSide(int32_t stageSide) {
  return std::max<int32_t>(2, stageSide + (stageSide & 1));
}

void WriteShowVideo(const ShowPlan& plan, const SlideShowSettings& settings,
                    const std::function<void(int)>& percent, const BuildHooks& hooks) {
  const PlanOptions& o = plan.Options;
  const std::string& name = settings.ResultFile;
  const int64_t frames = VideoFrameCount(plan);
  const int32_t stageW = std::max<int32_t>(1, o.StageWidth);
  const int32_t stageH = std::max<int32_t>(1, o.StageHeight);

  VideoParams params;
  params.Kind = VideoKindOf(name);
  params.Width = VideoSide(stageW);
  params.Height = VideoSide(stageH);
  params.FramesPerSecond = o.FramesPerSecond;
  params.Quality = settings.Quality;
  params.Frames = frames;

  // The music is opened before anything is written, so that a file that is
  // no sound fails the build at once.
  std::unique_ptr<MusicTrack> music;
  if (!settings.MusicFile.empty()) {
    const auto sampleFrames = static_cast<int64_t>(std::llround(
        static_cast<double>(frames) * kVideoAudioRate / std::max(1, o.FramesPerSecond)));
    music = std::make_unique<MusicTrack>(settings.MusicFile, kVideoAudioRate, kVideoAudioChannels,
                                         sampleFrames, kVideoMusicFadeSeconds);
    params.Audio = [&music](float* interleaved, std::size_t n) {
      return music->Read(interleaved, n);
    };
  }
  CheckCancel(hooks);

  TOutputFile out(name);
  {
    VideoEncoder encoder(out.TempPath(), name, params);
    ShowRenderer renderer(plan, stageW, stageH, DecodeSlide);
    // An odd stage is drawn as it is into a picture one row or column
    // larger, the rest filled with the background.
    const bool padded = params.Width != stageW || params.Height != stageH;
    const std::size_t stride = static_cast<std::size_t>(params.Width) * 3;
    std::vector<uint8_t> picture;
    if (padded) {
      picture.resize(stride * params.Height);
      for (std::size_t i = 0; i < picture.size(); i += 3) {
        picture[i] = static_cast<uint8_t>(o.Background >> 16);
        picture[i + 1] = static_cast<uint8_t>(o.Background >> 8);
        picture[i + 2] = static_cast<uint8_t>(o.Background);
      }
    }
    // The picture of a frame, drawn at the stage's size.
    int32_t slide = -1;
    auto draw = [&](int64_t f) -> const uint8_t* {
      const auto frame = static_cast<int32_t>(f);
      // The pictures of slides already passed are dropped.
      const int32_t now = plan.SlideAt(frame);
      if (now != slide) {
        renderer.Forget(now);
        slide = now;
      }
      const std::vector<uint8_t>& rgb = renderer.Render(frame);
      if (!padded) return rgb.data();
      const std::size_t row = static_cast<std::size_t>(stageW) * 3;
      for (int32_t y = 0; y < stageH; ++y)
        std::memcpy(picture.data() + y * stride, rgb.data() + y * row, row);
      return picture.data();
    };

    FramePercent report(percent, frames);
    int64_t f = 0;
    while (f < frames) {
      CheckCancel(hooks);
      if (f > 0 && plan.SameAsPrevious(static_cast<int32_t>(f))) {
        encoder.RepeatPicture();
        report.Done(++f);
        continue;
      }
      // A fade between still slides: from frame to frame only the opacity
      // of the slide coming in changes, so every picture of it is a mix of
      // its first and its last, and only those two are drawn.
      const std::vector<PlanLayer> layers = plan.LayersAt(static_cast<int32_t>(f));
      int64_t last = f;
      if (layers.size() > 1 && f + 1 < frames &&
          plan.LayersAt(static_cast<int32_t>(f + 1)).back().Alpha != layers.back().Alpha) {
        while (last + 1 < frames &&
               OnlyTopOpacityDiffers(layers, plan.LayersAt(static_cast<int32_t>(last + 1))))
          ++last;
      }
      if (last - f < 2) {
        encoder.AddPicture(draw(f), stride);
        report.Done(++f);
        continue;
      }
      encoder.KeepPicture(0, draw(f), stride);
      encoder.KeepPicture(1, draw(last), stride);
      const double from = layers.back().Alpha;
      const double to = plan.LayersAt(static_cast<int32_t>(last)).back().Alpha;
      for (; f <= last; ++f) {
        CheckCancel(hooks);
        const double alpha = plan.LayersAt(static_cast<int32_t>(f)).back().Alpha;
        encoder.AddMix(to == from ? 0 : (alpha - from) / (to - from));
        report.Done(f + 1);
      }
    }
    CheckCancel(hooks);
    encoder.Finish();
  }
  CheckCancel(hooks);
  out.Commit();
}
