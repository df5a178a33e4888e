#include "app/build/Video.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/build/MediaLibrary.h"
#include "platform/FileNames.h"

namespace {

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
}  // namespace

bool IsVideoFile(const std::string& path) {
  return EndsWithNoCase(path, ".mp4") || EndsWithNoCase(path, ".webm");
}

int64_t VideoFrameCount(const ShowPlan& plan) {
  return std::max<int64_t>(1, static_cast<int64_t>(plan.FrameCount) - 1);
}

int32_t VideoSide(int32_t stageSide) {
  return std::max<int32_t>(2, stageSide + (stageSide & 1));
}

std::vector<VideoStep> PlanVideoSteps(const ShowPlan& plan) {
  std::vector<VideoStep> steps;
  const int64_t frames = VideoFrameCount(plan);
  auto layersAt = [&plan](int64_t f) { return plan.LayersAt(static_cast<int32_t>(f)); };
  int64_t f = 0;
  while (f < frames) {
    if (f > 0 && plan.SameAsPrevious(static_cast<int32_t>(f))) {
      if (!steps.empty() && steps.back().What == VideoStep::Kind::Repeat)
        steps.back().Last = f;
      else
        steps.push_back({VideoStep::Kind::Repeat, f, f});
      ++f;
      continue;
    }
    // A fade between still slides: from frame to frame only the opacity of
    // the slide coming in changes, so every picture of it is a mix of its
    // first and its last.
    const std::vector<PlanLayer> layers = layersAt(f);
    int64_t last = f;
    // (Texts fading over both pictures are no such mix: they are drawn.)
    if (layers.size() > 1 && f + 1 < frames && plan.TextLayersAt(static_cast<int32_t>(f)).empty() &&
        layersAt(f + 1).back().Alpha != layers.back().Alpha)
      while (last + 1 < frames && OnlyTopOpacityDiffers(layers, layersAt(last + 1))) ++last;
    if (last - f >= 2) {
      steps.push_back({VideoStep::Kind::Mix, f, last});
      f = last + 1;
    } else {
      steps.push_back({VideoStep::Kind::Draw, f, f});
      ++f;
    }
  }
  return steps;
}
void WriteShowVideo(const ShowPlan& plan, const SlideShowSettings& settings,
                    const std::function<void(int)>& percent, const BuildHooks& hooks) {
  Media().WriteShowVideo(plan, settings, percent, hooks);
}
