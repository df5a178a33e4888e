// The show as a video file: MP4 (H.264 in yuv420p, AAC music) or WebM (VP9,
// Opus music), chosen by the result file's extension. Each video frame shows
// what the movie shows at that time, rendered from the same plan.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/build/Build.h"
#include "app/show/Plan.h"

// True when the name ends in .mp4 or .webm (any letter case).
bool IsVideoFile(const std::string& path);

// Frames of the video of a plan: the movie's frames without its extra last
// frame (the delays added up), at least one.
int64_t VideoFrameCount(const ShowPlan& plan);
// A side of the video's pictures for a side of the stage: rounded up to an
// even number of pixels (4:2:0 pictures have even sizes). The extra row or
// column is the stage's background; the picture itself is never scaled.
int32_t VideoSide(int32_t stageSide);
// How the video's frames are made, in order: a frame drawn, the last
// picture repeated over a still, or a cross-fade between still slides mixed
// from its first and last pictures (the only two of it that are drawn).
struct VideoStep {
  enum class Kind { Draw, Repeat, Mix };
  Kind What = Kind::Draw;
  int64_t First = 0;  // frames, both included
  int64_t Last = 0;
};
std::vector<VideoStep> PlanVideoSteps(const ShowPlan& plan);

// A video without a constant rate (SlideShowSettings::ConstantRate off)
// holds a still picture for its time instead of repeating it at every frame:
// the encoding costs what the pictures cost, not what the show lasts. It is
// still sent again every this many seconds, where it costs a few bytes: a
// player stepping, scrubbing or seeking without decoding (and a video
// editor's timeline) then finds a picture within a second of any time, and
// the encoder's look-ahead sees the still's importance. Key frames come at
// every slide's start (seeking to it needs nothing before) and at least
// every kKeySeconds.
constexpr int kVideoHoldSeconds = 1;

// The music fades out over the last seconds of the video (at most half of
// it).
constexpr double kVideoMusicFadeSeconds = 2;

// Encodes the plan into settings.ResultFile, with settings.MusicFile (if
// any) looped or cut to the video's length. percent reports 0..100 as the
// frames are encoded. Cancelling (hooks.Cancel) or a failure leaves no file
// and an old result as it was; an image that cannot be read is an
// ESlideImageError naming it.
void WriteShowVideo(const ShowPlan& plan, const SlideShowSettings& settings,
                    const std::function<void(int percent)>& percent, const BuildHooks& hooks);
