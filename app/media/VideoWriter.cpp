#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "app/build/MediaLibrary.h"
#include "app/build/SlideImages.h"
#include "app/build/Video.h"
#include "app/media/AudioDecode.h"
#include "app/media/VideoEncoder.h"
#include "app/pixels/Renderer.h"
#include "platform/OutputFile.h"
#include "platform/ThreadGroup.h"
namespace {

// A failure drawing a frame: an image that cannot be read comes as the
// renderer's ESlideImageError, naming it; running out of memory elsewhere is
// said for the frame.
[[noreturn]] void ThrowDrawFailure(int32_t frame) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    throw EFlashError("Not enough memory to draw frame " + std::to_string(frame));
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

// Draws the frames the video needs, in order, ahead of the encoder on
// worker threads, each with a renderer of its own; the encoder takes them
// one after the other. Only a few wait drawn at a time.
class FrameDrawer {
 public:
  // frames: those to draw, in the order they are taken. The pictures are
  // width x height (even sizes), the stage drawn at its own size at the top
  // left and the rest the background.
  FrameDrawer(const ShowPlan& plan, std::vector<int64_t> frames, int threads, int32_t width,
              int32_t height)
      : plan_(plan),
        frames_(std::move(frames)),
        width_(width),
        height_(height),
        ahead_(static_cast<std::size_t>(threads) + 2),
        slots_(ahead_) {
    const std::size_t n = std::min(static_cast<std::size_t>(threads), frames_.size());
    threads_.Start(
        n, [this] { Work(); }, [this] { Stop(); });
  }
  ~FrameDrawer() {
    Stop();
    threads_.Join();
  }
  FrameDrawer(const FrameDrawer&) = delete;
  FrameDrawer& operator=(const FrameDrawer&) = delete;

  // The picture of the next frame of the list (waiting for it), RGB rows of
  // width * 3 bytes; valid until the next call. A failure drawing it (an
  // image that cannot be read) is thrown here.
  const uint8_t* Next() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (taken_ >= frames_.size()) throw EFlashError("No more frames to draw");
    released_ = taken_;  // the picture given last time is free again
    changed_.notify_all();
    const std::size_t job = taken_;
    Slot& slot = slots_[job % ahead_];
    // A job not started once the workers stop would never come.
    changed_.wait(lock,
                  [&] { return (slot.Job == job && slot.Done) || (stopping_ && next_ <= job); });
    if (slot.Job != job || !slot.Done) throw EFlashError("The frames stopped being drawn");
    ++taken_;
    if (slot.Failure) std::rethrow_exception(slot.Failure);
    return slot.Rgb.data();
  }

 private:
  struct Slot {
    std::vector<uint8_t> Rgb;
    std::exception_ptr Failure;
    std::size_t Job = SIZE_MAX;  // the frame of the list it holds
    bool Done = false;
  };

  void Work() {
    std::unique_ptr<ShowRenderer> renderer;
    int32_t slide = -1;
    for (;;) {
      std::size_t job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] {
          return stopping_ || next_ >= frames_.size() || next_ < released_ + ahead_;
        });
        if (stopping_ || next_ >= frames_.size()) return;
        job = next_++;
        slots_[job % ahead_].Job = job;
        slots_[job % ahead_].Done = false;
      }
      Slot& slot = slots_[job % ahead_];
      const auto frame = static_cast<int32_t>(frames_[job]);
      try {
        if (!renderer)
          renderer = std::make_unique<ShowRenderer>(plan_, plan_.Options.StageWidth,
                                                    plan_.Options.StageHeight);
        // The pictures of slides already passed are dropped.
        const int32_t now = plan_.SlideAt(frame);
        if (now != slide) {
          renderer->Forget(now);
          slide = now;
        }
        try {
          Copy(renderer->Render(frame), renderer->Width(), renderer->Height(), slot.Rgb);
        } catch (...) {
          ThrowDrawFailure(frame);
        }
        slot.Failure = nullptr;
      } catch (...) {
        slot.Failure = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        slot.Done = true;
        // Nothing after a failure is started: the encoder stops there.
        if (slot.Failure) stopping_ = true;
      }
      changed_.notify_all();
    }
  }

  // The stage's picture into a picture of the video's size.
  void Copy(const std::vector<uint8_t>& rgb, int32_t w, int32_t h, std::vector<uint8_t>& out) {
    const std::size_t stride = static_cast<std::size_t>(width_) * 3;
    if (out.empty()) {
      out.resize(stride * height_);
      const uint32_t bg = plan_.Options.Background;
      for (std::size_t i = 0; i < out.size(); i += 3) {
        out[i] = static_cast<uint8_t>(bg >> 16);
        out[i + 1] = static_cast<uint8_t>(bg >> 8);
        out[i + 2] = static_cast<uint8_t>(bg);
      }
    }
    const std::size_t row = static_cast<std::size_t>(std::min(w, width_)) * 3;
    for (int32_t y = 0; y < std::min(h, height_); ++y)
      std::memcpy(out.data() + y * stride, rgb.data() + static_cast<std::size_t>(y) * w * 3, row);
  }

  const ShowPlan& plan_;
  const std::vector<int64_t> frames_;
  const int32_t width_, height_;
  const std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;      // the next frame of the list to draw
  std::size_t taken_ = 0;     // frames the encoder has taken
  std::size_t released_ = 0;  // frames whose pictures the encoder is done with
  bool stopping_ = false;
  TThreadGroup threads_;

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
  }
};

// At most this many threads draw frames: each holds the pictures of the
// slides it draws.
constexpr int kMaxDrawThreads = 8;
}  // namespace

namespace media {

void WriteShowVideo(const ShowPlan& plan, const SlideShowSettings& settings,
                    const std::function<void(int)>& percent, const BuildHooks& hooks) {
  const PlanOptions& o = plan.Options;
  const std::string& name = settings.ResultFile;
  const int64_t frames = VideoFrameCount(plan);
  if (o.StageWidth < 1 || o.StageHeight < 1)
    throw EFlashError("Cannot write \"" + name + "\": the stage has no pixels");

  VideoParams params;
  params.Kind = VideoKindOf(name);
  params.Width = VideoSide(o.StageWidth);
  params.Height = VideoSide(o.StageHeight);
  params.FramesPerSecond = o.FramesPerSecond;
  params.Quality = settings.Quality;
  params.Frames = frames;
  params.ConstantRate = settings.ConstantRate;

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
  const std::vector<VideoStep> steps = PlanVideoSteps(plan);
  std::vector<int64_t> drawn;
  for (const VideoStep& step : steps) {
    if (step.What == VideoStep::Kind::Repeat) continue;
    drawn.push_back(step.First);
    if (step.What == VideoStep::Kind::Mix) drawn.push_back(step.Last);
  }
  CheckCancel(hooks);

  TOutputFile out(name);
  {
    VideoEncoder encoder(out.TempPath(), name, params);
    const int threads = std::min(SlideImagePool::ThreadCount(settings.Jobs), kMaxDrawThreads);
    FrameDrawer drawer(plan, std::move(drawn), threads, params.Width, params.Height);
    const std::size_t stride = static_cast<std::size_t>(params.Width) * 3;
    FramePercent report(percent, frames);
    // Without a constant rate a still is one picture held for its time,
    // sent again every kVideoHoldSeconds (see Video.h).
    const int64_t hold = settings.ConstantRate
                             ? 1
                             : std::max<int64_t>(1, int64_t{kVideoHoldSeconds} * o.FramesPerSecond);
    std::vector<bool> slideStart(static_cast<std::size_t>(frames), false);
    if (!settings.ConstantRate)
      for (const PlanSlide& slide : plan.Slides)
        if (slide.Start >= 0 && slide.Start < frames)
          slideStart[static_cast<std::size_t>(slide.Start)] = true;
    // The frames a still after step i lasts when its picture is held; the
    // step that repeats it is then done with step i.
    const auto stillAfter = [&](std::size_t i) -> int64_t {
      if (settings.ConstantRate || i + 1 >= steps.size()) return 0;
      const VideoStep& next = steps[i + 1];
      return next.What == VideoStep::Kind::Repeat ? next.Last - next.First + 1 : 0;
    };
    // The last picture again, until frame end (excluded), in pieces of at
    // most hold frames.
    const auto repeatUntil = [&](int64_t end) {
      while (encoder.Frames() < end) {
        CheckCancel(hooks);
        encoder.RepeatPicture(std::min(hold, end - encoder.Frames()));
        report.Done(encoder.Frames());
      }
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
      const VideoStep& step = steps[i];
      CheckCancel(hooks);
      const int64_t still = stillAfter(i);
      switch (step.What) {
        case VideoStep::Kind::Draw:
          encoder.AddPicture(drawer.Next(), stride, std::min(1 + still, hold),
                             slideStart[static_cast<std::size_t>(step.First)]);
          report.Done(encoder.Frames());
          break;
        case VideoStep::Kind::Repeat:
          repeatUntil(step.Last + 1);
          break;
        case VideoStep::Kind::Mix: {
          encoder.KeepPicture(0, drawer.Next(), stride);
          encoder.KeepPicture(1, drawer.Next(), stride);
          const double from = plan.LayersAt(static_cast<int32_t>(step.First)).back().Alpha;
          const double to = plan.LayersAt(static_cast<int32_t>(step.Last)).back().Alpha;
          for (int64_t f = step.First; f <= step.Last; ++f) {
            CheckCancel(hooks);
            const double alpha = plan.LayersAt(static_cast<int32_t>(f)).back().Alpha;
            encoder.AddMix(to == from ? 0 : (alpha - from) / (to - from),
                           f < step.Last ? 1 : std::min(1 + still, hold));
            report.Done(encoder.Frames());
          }
          break;
        }
      }
      if (still > 0) {
        repeatUntil(step.Last + 1 + still);
        ++i;
      }
    }
    CheckCancel(hooks);
    encoder.Finish();
  }
  CheckCancel(hooks);
  out.Commit();
}

}  // namespace media
