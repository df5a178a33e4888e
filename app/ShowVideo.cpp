/*
 * Tells video result names from movie names by their extension, and answers every video export
 * with an EFlashError that names the result file.
 */
#include "app/ShowVideo.h"

namespace {

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    // Only the name's letters are lowered, so tail must be lowercase; "A.MP4" matches ".mp4".
    char c = s[s.size() - tail.size() + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool IsVideoFile(const std::string& path) {
  return EndsWithNoCase(path, ".mp4") || EndsWithNoCase(path, ".webm");
}

void WriteShowVideo(const ShowPlan&, const SlideShowSettings& settings,
                    const std::function<void(int)>&, const BuildHooks&) {
  throw EFlashError("Cannot write \"" + settings.ResultFile + "\": video export is not built in");
}
