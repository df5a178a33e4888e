/*
 * Tells a result file's kind from its name's extension against one fixed table, and words the
 * error line for a name that matches no entry.
 */
#include "app/show/ResultKinds.h"

#include "platform/FileNames.h"

const std::vector<ResultKindInfo>& ResultKinds() {
  // Built once on first call; the pointers ResultKindOf returns point into it and stay valid
  // afterwards.
  static const std::vector<ResultKindInfo> kinds = {
      {ResultKind::Movie, ".swf", "Flash movie"},
      {ResultKind::Video, ".mp4", "MP4 video"},
      {ResultKind::Video, ".webm", "WebM video"},
  };
  return kinds;
}

const ResultKindInfo* ResultKindOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  for (const ResultKindInfo& k : ResultKinds()) {
    // ".swf" alone is a hidden file without an extension, not a movie.
    if (name.size() > std::string(k.Extension).size() && EndsWithNoCase(name, k.Extension))
      return &k;
  }
  return nullptr;
}

std::string ResultKindProblem(const std::string& path) {
  std::string kinds;
  const std::vector<ResultKindInfo>& all = ResultKinds();
  for (std::size_t i = 0; i < all.size(); ++i) {
    // With three kinds: nothing before the first, ", " before the second, " or " before the last.
    if (i > 0) kinds += i + 1 == all.size() ? " or " : ", ";
    kinds += std::string(all[i].Extension) + " (" + all[i].Name + ")";
  }
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  const std::string has =
      dot == std::string::npos || dot == 0 ? "no extension" : "not " + name.substr(dot);
  return path + ": a result is " + kinds + ", " + has;
}
