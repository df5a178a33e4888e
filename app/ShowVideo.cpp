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
    FramePercent report(percent, frames);
    int32_t slide = -1;
    for (int64_t f = 0; f < frames; ++f) {
      CheckCancel(hooks);
      const auto frame = static_cast<int32_t>(f);
      if (f > 0 && plan.SameAsPrevious(frame)) {
        encoder.RepeatPicture();
      } else {
        // The pictures of slides already passed are dropped.
        const int32_t now = plan.SlideAt(frame);
        if (now != slide) {
          renderer.Forget(now);
          slide = now;
        }
        const std::vector<uint8_t>& rgb = renderer.Render(frame);
        if (padded) {
          const std::size_t row = static_cast<std::size_t>(stageW) * 3;
          for (int32_t y = 0; y < stageH; ++y)
            std::memcpy(picture.data() + y * stride, rgb.data() + y * row, row);
          encoder.AddPicture(picture.data(), stride);
        } else {
          encoder.AddPicture(rgb.data(), stride);
        }
      }
      report.Done(f + 1);
    }
    CheckCancel(hooks);
    encoder.Finish();
  }
  CheckCancel(hooks);
  out.Commit();
}
