#include "app/show/ImageRow.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>

#include "platform/ImageKinds.h"

ImageRow ImageRow::FromPath(const std::string& path) {
  ImageRow row;
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    row.Folder = "./";
    row.FileName = path;
  } else {
    row.Folder = path.substr(0, slash + 1);
    row.FileName = path.substr(slash + 1);
  }
  return row;
}

ImageRow ImageRow::TitleRow(const std::string& title, const std::string& subtitle, double delay) {
  ImageRow row;
  row.TitleSlide = true;
  row.Title = title;
  row.Subtitle = subtitle;
  row.Delay = delay;
  return row;
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

unsigned char Folded(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Compares the names as runs of digits and single other characters. A run of
// digits sorts where the character '0' would, against another run by its
// value (leading zeros aside, so length first, then digit by digit).
int NaturalCompare(const std::string& a, const std::string& b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t ei = i, ej = j;
      while (ei < a.size() && IsDigit(a[ei])) ++ei;
      while (ej < b.size() && IsDigit(b[ej])) ++ej;
      std::size_t si = i, sj = j;
      while (si + 1 < ei && a[si] == '0') ++si;
      while (sj + 1 < ej && b[sj] == '0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (const int c = a.compare(si, ei - si, b, sj, ej - sj)) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    const unsigned char ca = IsDigit(a[i]) ? '0' : Folded(a[i]);
    const unsigned char cb = IsDigit(b[j]) ? '0' : Folded(b[j]);
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The names in a folder in natural order; an unreadable folder lists nothing.
std::vector<std::string> ListFolder(const std::string& base) {
  std::vector<std::string> names;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(base.c_str()), closedir);
  if (!dir) return names;
  while (const dirent* e = readdir(dir.get())) names.emplace_back(e->d_name);
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

// Folders already entered, by device and inode: a symbolic link that leads
// back up the tree must not make the scan run forever.
using Visited = std::set<std::pair<dev_t, ino_t>>;

void Collect(const std::string& folder, bool recursive, std::vector<std::string>& list,
             Visited& visited) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base += '/';
  struct stat st {};
  if (stat(base.c_str(), &st) != 0 || !visited.insert({st.st_dev, st.st_ino}).second) return;

  const std::vector<std::string> names = ListFolder(base);
  // The folder's own image files first. Hidden files are left out: among
  // them the "._IMG_0001.jpg" companions macOS leaves on shared drives,
  // which only look like images. Only regular files (a link to one counts):
  // a pipe or device named like an image would block or fail the build later.
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.' || !HasImageExtension(name)) continue;
    if (stat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) list.push_back(base + name);
  }
  if (!recursive) return;
  // Then the subfolders, depth-first; hidden folders (a name beginning
  // with a dot, which takes in "." and "..") are left out.
  for (const std::string& name : names) {
    if (name.empty() || name[0] == '.') continue;
    if (stat((base + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      Collect(base + name, true, list, visited);
  }
}

}  // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
  const int c = NaturalCompare(a, b);
  return c != 0 ? c < 0 : a < b;
}

void CollectImageFiles(const std::string& folder, bool recursive, std::vector<std::string>& list) {
  Visited visited;
  Collect(folder, recursive, list, visited);
}
