#include "app/build/MediaLibrary.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "platform/FileNames.h"

// Defined when the program links the media code in; a weak reference, so
// that a program without it still links and loads the library instead.
extern "C" const MediaFunctions* SlideShowMediaFunctions() __attribute__((weak));

namespace {

// Loads the first library found; sets problem when there is none or it is
// not one of this program's.
const MediaFunctions* LoadMediaLibrary(std::string& problem) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) {
    problem = "the program's path is unknown";
    return nullptr;
  }
  const std::vector<std::string> candidates =
      MediaLibraryCandidates(std::string(self, static_cast<std::size_t>(n)));
  for (const std::string& path : candidates) {
    if (!IsRegularFile(path)) continue;
    // Kept loaded until the program ends: its code runs on worker threads
    // and its tables outlive any one build.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      const char* why = dlerror();
      problem = why ? why : path + " cannot be loaded";
      return nullptr;
    }
    auto entry =
        reinterpret_cast<const MediaFunctions* (*)()>(dlsym(handle, "SlideShowMediaFunctions"));
    const MediaFunctions* functions = entry ? entry() : nullptr;
    if (!functions || std::strcmp(functions->Version, SLIDESHOW_VERSION) != 0) {
      problem = path + " is not this program's media library (version " SLIDESHOW_VERSION ")";
      return nullptr;
    }
    return functions;
  }
  problem = "it is missing (looked for in";
  for (std::size_t i = 0; i < candidates.size(); ++i)
    problem += (i ? " and " : " ") + FolderOf(candidates[i]);
  problem += "): build the program again, or install it with cmake --install";
  return nullptr;
}

}  // namespace

std::vector<std::string> MediaLibraryCandidates(const std::string& programFile) {
  const std::string bin = FolderOf(programFile);
  return {bin + "/" + kMediaLibraryName,
          bin + "/" SLIDESHOW_MEDIA_FROM_BIN "/" + std::string(kMediaLibraryName)};
}

const MediaFunctions& Media() {
  static std::once_flag once;
  static const MediaFunctions* functions = nullptr;
  static std::string problem;
  std::call_once(once, [] {
    functions = SlideShowMediaFunctions ? SlideShowMediaFunctions() : LoadMediaLibrary(problem);
  });
  if (!functions)
    throw EFlashError("The media library for music and video (" + std::string(kMediaLibraryName) +
                      ") cannot be loaded: " + problem);
  return *functions;
}
