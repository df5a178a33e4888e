// The show as a video file: MP4 (H.264 in yuv420p, AAC music) or WebM (VP9,
// Opus music), chosen by the result file's extension. Each video frame shows
// what the movie shows at that time, rendered from the same plan.
#pragma once

#include <functional>
#include <string>

#include "app/ShowPlan.h"
#include "app/SlideShowBuild.h"

// True when the name ends in .mp4 or .webm (any letter case).
bool IsVideoFile(const std::string& path);

// Encodes the plan into settings.ResultFile. percent reports 0..100 as the
// frames are encoded. Cancelling (hooks.Cancel) or a failure leaves no file
// and an old result as it was.
void WriteShowVideo(const ShowPlan& plan, const SlideShowSettings& settings,
                    const std::function<void(int percent)>& percent, const BuildHooks& hooks);
