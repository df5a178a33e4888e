// What a caller hands a build besides the show: where progress and warnings
// go, and how to stop it. Shared by the movie writer, the slide images and
// the video writer.
#pragma once

#include <atomic>
#include <functional>
#include <string>

// Build progress in percent (0..100), called on the building thread: up to
// 5 while the images are measured, up to 99 while the slides are written,
// 100 when the file is saved.
using BuildProgress = std::function<void(int percent)>;
// A warning for the user (an image left out), one line.
using BuildWarning = std::function<void(const std::string& message)>;

// Thrown when the caller stopped the build (Cancel, a signal). Not an error:
// it stands outside the error classes, so a handler of errors never takes it
// for one.
class EBuildCancelled final {
 public:
  const char* what() const noexcept { return "The build was cancelled"; }
};

// What the caller may add besides the progress report.
struct BuildHooks {
  BuildWarning Warning;
  // Set (from any thread) to stop the build: it ends with EBuildCancelled,
  // writes nothing and leaves an old result as it was.
  const std::atomic<bool>* Cancel = nullptr;
};

// Throws EBuildCancelled when the caller has asked to stop.
inline void CheckCancel(const std::atomic<bool>* cancel) {
  if (cancel && cancel->load()) throw EBuildCancelled();
}
inline void CheckCancel(const BuildHooks& hooks) {
  CheckCancel(hooks.Cancel);
}
