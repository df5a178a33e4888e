// The INPUT arguments of the build command (image files, folders and lists)
// and the checks of the result file against them.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "app/show/ResultKinds.h"
#include "app/show/ShowFile.h"
#include "platform/ImageKinds.h"
#include "platform/Streams.h"

namespace {

// A folder given as an input must be readable and hold images.
void CheckFolder(const std::string& folder, const std::vector<std::string>& files) {
  // The unique_ptr closes the directory on every exit, the throws included. Opening it only tests
  // that the folder can be read; the image list comes from the caller, so an empty list is an
  // error even when the folder opens.
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) throw EFlashError("Cannot read folder \"" + folder + "\": " + std::strerror(errno));
  if (files.empty())
    throw EFlashError("No images (" + ImageExtensionList() + ") in folder \"" + folder + "\"");
}

// Every row gets the same delay, whatever ImageRow::FromPath set.
void AppendRows(const std::vector<std::string>& files, double delaySeconds,
                std::vector<ImageRow>& rows) {
  for (const std::string& file : files) {
    ImageRow row = ImageRow::FromPath(file);
    row.Delay = delaySeconds;
    rows.push_back(std::move(row));
  }
}

}  // namespace

// The show-option message is kept word for word; only its type changes, so it reaches main as a
// usage error.
double ParseDelay(const std::string& text, const std::string& where) {
  try {
    return ParseDelaySeconds(text, where);
  } catch (const EShowOptionError& e) {
    throw EUsageError(e.what());
  }
}

void AppendInputRows(const std::string& input, double delaySeconds, BuildInputs& inputs) {
  // A bare "@" is one character long, so it is taken as a file named "@", not as a list.
  if (input.size() > 1 && input[0] == '@') {
    const std::string listFile = input.substr(1);
    ShowDocument show;
    // Turning the option error into EFlashError makes main exit with status 1 instead of the usage
    // status 2.
    try {
      show = ReadShowFile(listFile, delaySeconds);
    } catch (const EShowOptionError& e) {
      // The file is at fault, not the command line.
      throw EFlashError(e.what());
    }
    // Passing an empty list makes CheckFolder throw for each such folder. An unreadable one is
    // reported as unreadable, the others as holding no images.
    for (const std::string& folder : show.EmptyFolders) CheckFolder(folder, {});
    inputs.ListFiles.push_back(listFile);
    inputs.Rows.insert(inputs.Rows.end(), show.Rows.begin(), show.Rows.end());
    inputs.Directives.insert(inputs.Directives.end(), show.Directives.begin(),
                             show.Directives.end());
    inputs.Warnings.insert(inputs.Warnings.end(), show.Warnings.begin(), show.Warnings.end());
    return;
  }
  std::vector<std::string> files;
  // A folder contributes its collected image files; anything else is passed on as one image file,
  // unchecked here.
  if (IsFolder(input)) {
    CollectImageFiles(input, true, files);
    CheckFolder(input, files);
  } else {
    files.push_back(input);
  }
  AppendRows(files, delaySeconds, inputs.Rows);
}

// The name's kind is checked first, so a wrong extension fails even when the result does not exist
// yet. An input that cannot be stat'ed is skipped.
void CheckResultFile(const std::string& result, const std::vector<std::string>& inputs) {
  if (!ResultKindOf(result)) throw EFlashError(ResultKindProblem(result));
  struct stat out {};
  if (stat(result.c_str(), &out) != 0) return;  // a new file is no input
  for (const std::string& input : inputs) {
    struct stat in {};
    if (stat(input.c_str(), &in) != 0 || in.st_dev != out.st_dev || in.st_ino != out.st_ino)
      continue;
    // Rows of bare names carry the current folder, which nobody typed.
    const std::string name = input.rfind("./", 0) == 0 ? input.substr(2) : input;
    throw EFlashError(result + ": the result would overwrite the input " +
                      (name == result ? std::string("of the same name") : "\"" + name + "\""));
  }
}

std::vector<std::string> MakeResultFolders(const std::string& result) {
  std::vector<std::string> made;
  // Searching from index 1 skips the leading slash of an absolute path, so "/" is never tried as a
  // folder. For "out/x/a.swf" the loop tries "out", then "out/x".
  std::size_t slash = result.find('/', 1);
  for (; slash != std::string::npos; slash = result.find('/', slash + 1)) {
    const std::string folder = result.substr(0, slash);
    // The prefix before the second slash of "a//b" is "a/", which was already handled as "a".
    if (folder.empty() || folder.back() == '/') continue;  // "a//b"
    struct stat st {};
    if (stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    // An existing non-folder makes mkdir fail with EEXIST, which is reported below in words of its
    // own.
    if (mkdir(folder.c_str(), 0777) == 0) {
      made.push_back(folder);
      continue;
    }
    // errno is saved first because the rmdir calls of RemoveResultFolders can change it.
    const int error = errno;
    RemoveResultFolders(made);
    throw EFlashError("Cannot create folder \"" + folder + "\" for " + result + ": " +
                      (error == EEXIST ? "it exists and is not a folder" : std::strerror(error)));
  }
  return made;
}

void RemoveResultFolders(const std::vector<std::string>& made) {
  // rmdir failures are ignored, so a folder that holds files stays. Going innermost first lets
  // each outer folder be empty by the time it is tried.
  for (auto it = made.rbegin(); it != made.rend(); ++it) rmdir(it->c_str());
}
