// The INPUT arguments of the build command: image files, folders and lists.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "app/show/ShowFile.h"
#include "platform/ImageKinds.h"
#include "platform/Streams.h"

namespace {

// A folder given as an input must be readable and hold images.
void CheckFolder(const std::string& folder, const std::vector<std::string>& files) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) throw EFlashError("Cannot read folder \"" + folder + "\": " + std::strerror(errno));
  if (files.empty())
    throw EFlashError("No images (" + ImageExtensionList() + ") in folder \"" + folder + "\"");
}

void AppendRows(const std::vector<std::string>& files, double delaySeconds,
                std::vector<ImageRow>& rows) {
  for (const std::string& file : files) {
    ImageRow row = ImageRow::FromPath(file);
    row.Delay = delaySeconds;
    rows.push_back(std::move(row));
  }
}

}  // namespace

double ParseDelay(const std::string& text, const std::string& where) {
  try {
    return ParseDelaySeconds(text, where);
  } catch (const EShowOptionError& e) {
    throw EUsageError(e.what());
  }
}

void AppendInputRows(const std::string& input, double delaySeconds, std::vector<ImageRow>& rows,
                     std::vector<std::pair<std::string, std::string>>& directives) {
  if (input.size() > 1 && input[0] == '@') {
    const std::string listFile = input.substr(1);
    ShowDocument show;
    try {
      show = ReadShowFile(listFile, delaySeconds);
    } catch (const EShowOptionError& e) {
      throw EUsageError(e.what());
    }
    for (const std::string& folder : show.EmptyFolders) CheckFolder(folder, {});
    rows.insert(rows.end(), show.Rows.begin(), show.Rows.end());
    directives.insert(directives.end(), show.Directives.begin(), show.Directives.end());
    return;
  }
  std::vector<std::string> files;
  if (IsFolder(input)) {
    CollectImageFiles(input, true, files);
    CheckFolder(input, files);
  } else {
    files.push_back(input);
  }
  AppendRows(files, delaySeconds, rows);
}
