/*
 * Builds a folder to one side and moves it into place in one step. The constructor makes a
 * temporary folder next to the destination, following a symbolic link to the folder it names.
 * Create, Copy and Write add new files to that folder. Commit renames it onto the destination, or
 * exchanges it with a folder already there. Until Commit succeeds, the destructor deletes the
 * temporary folder, so a failure at any step leaves the destination as it was.
 */
#include "app/player/StagingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/FileHandle.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"

namespace {

// Removes the regular files of folder (no deeper), then folder itself,
// which stays when anything else is in it.
void RemoveFolder(const std::string& folder) {
  // The "." and ".." entries are directories to lstat, so they are skipped. Subfolders and links
  // are left in place, and the rmdir below then fails without a report.
  if (DIR* dir = opendir(folder.c_str())) {
    std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, closedir);
    while (const dirent* entry = readdir(dir)) {
      const std::string path = folder + "/" + entry->d_name;
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) unlink(path.c_str());
    }
  }
  rmdir(folder.c_str());
}

}  // namespace

StagingFolder::StagingFolder(const std::string& target) : target_(target), place_(target) {
  // A link to a folder: the folder it names is replaced, the link stays.
  struct stat st {};
  if (lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    // realpath resolves every link along the way. If it fails, place_ stays the link itself.
    std::unique_ptr<char, void (*)(void*)> real(realpath(target.c_str(), nullptr), std::free);
    if (real) place_ = real.get();
  }
  const std::string pattern = FolderOf(place_) + "/.ss-player-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    throw EFileError("Cannot create folder \"" + target + "\": " + std::strerror(errno));
  path_ = name.data();
  // As a folder made the usual way: 0777 less the umask.
  const mode_t mask = umask(0);
  umask(mask);
  chmod(path_.c_str(), 0777 & ~mask);
}

StagingFolder::~StagingFolder() {
  if (!path_.empty()) RemoveFolder(path_);
}

int StagingFolder::Create(const std::string& name) {
  // O_EXCL makes a second write of the same name fail instead of overwriting. New files get 0666
  // less the umask.
  const int fd = open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) Fail(name);
  return fd;
}

void StagingFolder::Copy(const std::string& source, const std::string& name) {
  const TFileHandle in = OpenRegularFile(source);
  TFileHandle out(Create(name));
  std::vector<uint8_t> buffer(256 * 1024);
  while (true) {
    const ssize_t n = read(in.Get(), buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EFileError("Cannot read file \"" + source + "\": " + std::strerror(errno));
    if (n == 0) break;
    WriteAll(out.Get(), buffer.data(), static_cast<std::size_t>(n), name);
  }
  // The descriptor is closed here rather than left to the handle, so a write error that close
  // reports still throws.
  if (close(out.Release()) != 0) Fail(name);
}

void StagingFolder::Write(const std::string& name, const std::string& text) {
  TFileHandle out(Create(name));
  WriteAll(out.Get(), text.data(), text.size(), name);
  if (close(out.Release()) != 0) Fail(name);
}

void StagingFolder::Commit() {
  // rename replaces a missing or empty folder. A non-empty folder makes it fail with ENOTEMPTY or
  // EEXIST, and the exchange below handles that case.
  if (rename(path_.c_str(), place_.c_str()) == 0) {
    path_.clear();
    return;
  }
  // A folder is there already (another version of what is written): the
  // two change places at once, and the old one goes.
  if ((errno == ENOTEMPTY || errno == EEXIST) &&
      renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, place_.c_str(), RENAME_EXCHANGE) == 0) {
    // After the exchange, path_ names the old contents, which are deleted here.
    RemoveFolder(path_);
    path_.clear();
    return;
  }
  throw EFileError("Cannot create folder \"" + target_ + "\": " + std::strerror(errno));
}

void StagingFolder::WriteAll(int fd, const void* data, std::size_t size, const std::string& name) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(name);
    // A write of zero bytes would make the loop run forever, so it is reported as a full disk.
    if (n == 0) {
      errno = ENOSPC;
      Fail(name);
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
}

void StagingFolder::Fail(const std::string& name) {
  throw EFileError("Cannot write file \"" + target_ + "/" + name + "\": " + std::strerror(errno));
}
