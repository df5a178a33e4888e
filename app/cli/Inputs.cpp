// The INPUT arguments of the build command: image files, folders and lists.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "platform/Streams.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Rows of a path that is not a list: a folder's images, or one image row.
void AppendPathRows(const std::string& path, int delaySeconds, std::vector<ImageRow>& rows) {
  std::vector<std::string> files;
  if (IsFolder(path)) {
    CollectImageFiles(path, true, files);
    if (files.empty())
      std::fprintf(stderr, "%s: no images (.jpg, .jpeg, .png, .gif, .bmp) in folder %s\n",
                   ProgramName, path.c_str());
  } else {
    files.push_back(path);
  }
  for (const std::string& file : files) {
    ImageRow row = ImageRow::FromPath(file);
    row.DelayText = std::to_string(delaySeconds);
    rows.push_back(std::move(row));
  }
}

// A list file: one row per line, "SECONDS<TAB>PATH" or a bare PATH. Blank
// lines are skipped; relative paths are taken from the list's own folder.
void AppendListRows(const std::string& listFile, int delaySeconds, std::vector<ImageRow>& rows) {
  TMemoryStream list;
  list.LoadFromFile(listFile);
  const std::string text(list.Bytes().begin(), list.Bytes().end());
  const std::size_t slash = listFile.rfind('/');
  const std::string listFolder = slash == std::string::npos ? "" : listFile.substr(0, slash + 1);

  std::size_t start = 0;
  for (int lineNo = 1; start < text.size(); ++lineNo) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;

    const std::string where = listFile + ":" + std::to_string(lineNo);
    int delay = delaySeconds;
    std::string path = line;
    const std::size_t tab = line.find('\t');
    if (tab != std::string::npos) {
      delay = ParseDelay(line.substr(0, tab), where);
      path = line.substr(tab + 1);
    }
    if (path.empty()) throw EUsageError(where + ": the line has no file name");
    if (path[0] != '/') path = listFolder + path;
    AppendPathRows(path, delay, rows);
  }
}

}  // namespace

int ParseDelay(const std::string& text, const std::string& where) {
  const std::string bad =
      where + ": invalid delay '" + text + "' (whole seconds from 1 to 10000 expected)";
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
    throw EUsageError(bad);
  const int v = std::stoi(text);
  if (v < 1 || v > 10000) throw EUsageError(bad);
  return v;
}

void AppendInputRows(const std::string& input, int delaySeconds, std::vector<ImageRow>& rows) {
  if (input.size() > 1 && input[0] == '@')
    AppendListRows(input.substr(1), delaySeconds, rows);
  else
    AppendPathRows(input, delaySeconds, rows);
}
