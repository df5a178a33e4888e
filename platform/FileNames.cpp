/*
 * Pure string helpers for file names; none of them touches the file system, so paths are never
 * normalized and "." or ".." pass through as they are.
 */
#include "platform/FileNames.h"

#include <cctype>

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // "a/b.swf" gives "a", "/b.swf" gives "/", and "b.swf" (no slash) gives ".".
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string RelativeTo(const std::string& path, const std::string& folder) {
  // A relative path, or an empty folder, leaves path unchanged.
  if (folder.empty() || path.empty() || path[0] != '/') return path;
  std::string base = folder;
  if (base.back() != '/') base += '/';
  // path must be strictly longer than the folder plus slash, so the folder itself never becomes
  // "". With "/home/u/a.swf" and "/home/u", base is "/home/u/" and the result "a.swf".
  if (path.size() > base.size() && path.compare(0, base.size(), base) == 0)
    return path.substr(base.size());
  return path;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char c = s[s.size() - tail.size() + i];
    // Only s is lowered, so a tail holding capitals never matches.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != tail[i]) return false;
  }
  return true;
}

std::string UpperCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
