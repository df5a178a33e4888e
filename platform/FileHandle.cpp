/*
 * Implements the descriptor holder's Reset and the two ways of opening a regular file; the
 * throwing form calls the form that reports a reason and turns that reason into an EFileError
 * message.
 */
#include "platform/FileHandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Streams.h"

void TFileHandle::Reset(int fd) {
  // Resetting to the descriptor already held keeps it open instead of closing the very descriptor
  // that stays held.
  if (fd_ >= 0 && fd_ != fd) ::close(fd_);
  fd_ = fd;
}

TFileHandle OpenRegularFile(const std::string& path, std::string& reason, bool readWrite) {
  static const char* const kNotRegular = "not a regular file";
  TFileHandle fd(
      ::open(path.c_str(), (readWrite ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    // A folder, a socket, a device without its driver: say what it is.
    const int err = errno;
    struct stat st {};
    reason =
        ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) ? kNotRegular : std::strerror(err);
    return {};
  }
  struct stat st {};
  // fstat on the open descriptor checks the file actually opened, whatever the path names by now.
  if (::fstat(fd.Get(), &st) != 0) {
    reason = std::strerror(errno);
    return {};
  }
  if (!S_ISREG(st.st_mode)) {
    reason = kNotRegular;
    return {};
  }
  // O_NONBLOCK was wanted only for the open itself; once the file is known to be regular it is
  // cleared so reads block as usual.
  const int flags = ::fcntl(fd.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    reason = std::strerror(errno);
    return {};
  }
  return fd;
}

TFileHandle OpenRegularFile(const std::string& path, bool readWrite) {
  std::string reason;
  TFileHandle fd = OpenRegularFile(path, reason, readWrite);
  if (!fd) {
    // Only the punctuation differs: "Cannot open file "a": not a regular file" against "Cannot
    // open file "a". No such file or directory".
    if (reason == "not a regular file")
      throw EFileError("Cannot open file \"" + path + "\": " + reason);
    throw EFileError("Cannot open file \"" + path + "\". " + reason);
  }
  return fd;
}
