// FFmpeg's codec libraries and LAME are large: loading them takes a program
// tens of milliseconds, more than a whole slide show of JPEGs takes to
// write. So the work that needs them (music encoded as MP3, a show written
// as a video) lives in the media library, libslideshow-media.so, loaded the
// first time a show needs it; programs that link the media code in (the
// tests, the benchmarks) use their own copy instead.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/build/Build.h"
#include "app/build/Music.h"
#include "app/show/Plan.h"
#include "platform/Streams.h"

// The media library's file name.
constexpr const char* kMediaLibraryName = "libslideshow-media.so";

// The media library's entry points (see ShowMusic.h and ShowVideo.h for what
// each does).
struct MediaFunctions {
  // The program's version: a media library of another build is refused.
  const char* Version;
  std::unique_ptr<TMemoryStream> (*EncodeMusicMP3)(const std::string& musicFile, double maxSeconds,
                                                   const MusicPoll& poll);
  void (*WriteShowVideo)(const ShowPlan& plan, const SlideShowSettings& settings,
                         const std::function<void(int percent)>& percent, const BuildHooks& hooks);
};

// The media functions: those linked into the program, else those of the
// media library next to the program (or installed beside it), loaded once.
// Throws EFlashError saying what is missing when there is none.
const MediaFunctions& Media();

// Where the media library is looked for by a program at programFile, in
// order.
std::vector<std::string> MediaLibraryCandidates(const std::string& programFile);

// The implementations, in the media library.
namespace media {
std::unique_ptr<TMemoryStream> EncodeMusicMP3(const std::string& musicFile, double maxSeconds,
                                              const MusicPoll& poll);
void WriteShowVideo(const ShowPlan& plan, const SlideShowSettings& settings,
                    const std::function<void(int percent)>& percent, const BuildHooks& hooks);
}  // namespace media
