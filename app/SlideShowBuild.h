// The slide-show build driver, free of any window toolkit: the desktop window
// and the command line both hand it the rows and the stage settings.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/ImageRow.h"

struct SlideShowSettings {
  std::string WidthText = "1024";  // stage width in pixels, decimal text
  std::string HeightText = "768";  // stage height in pixels, decimal text
  std::string ResultFile = "SlideShow.swf";
  int FramesPerSecond = 20;
  std::string MusicFile;  // WAV or MP3 played as the movie's stream sound; empty for none
};

// Reports an image file's pixel width and height; throws when it cannot.
using ImageMeasurer = std::function<std::pair<int32_t, int32_t>(const std::string& fullPath)>;
// Build progress in percent (0..100), called on the building thread: up to
// 50 while the images are loaded, up to 90 while the body is written, 95
// when the body is built and 100 when the file is saved.
using BuildProgress = std::function<void(int percent)>;

// Number of frames for a delay in seconds: rate × delay rounded to nearest
// (ties to even), at least 1.
int32_t FramesForDelay(float delay, int framesPerSecond = 20);

// Builds the movie from the rows and saves it to settings.ResultFile.
// measurer defaults to reading the size from the image file's header.
// Throws EFlashError (or a subclass) with a message naming the problem.
void BuildSlideShow(const std::vector<ImageRow>& rows, const SlideShowSettings& settings,
                    const ImageMeasurer& measurer = {}, const BuildProgress& progress = {});
