/*
 * Opens sound files read-only through a POSIX descriptor and wraps read, seek and size as a
 * TStream. Each error it raises reads "Cannot read sound "path": reason". The constructor opens
 * without blocking and refuses anything fstat does not report as a regular file. It then makes
 * reads blocking again. Writing and resizing always throw.
 */
#include "app/build/SoundFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

// The system's text for an error number, starting in lower case as the rest
// of a sentence.
std::string ErrnoReason(int err) {
  std::string s = std::strerror(err);
  // Only a capital followed by a lowercase letter is lowered: "No such file" becomes "no such
  // file", while a leading acronym stays as it is.
  if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) &&
      std::islower(static_cast<unsigned char>(s[1])))
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace

std::string SoundReadError(const std::string& path, const std::string& reason) {
  return "Cannot read sound \"" + path + "\": " + reason;
}

// ---------------------------------------------------------------- file

TSoundFileStream::TSoundFileStream(const std::string& path) : path_(path) {
  // O_NONBLOCK keeps the open itself from waiting for a FIFO's writer; the
  // check that follows is on the open descriptor, so the file checked is the
  // file read.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd_ < 0) throw EFlashError(SoundReadError(path, ErrnoReason(errno)));
  struct stat st {};
  if (fstat(fd_, &st) != 0) {
    // errno is saved before close can change it.
    const int err = errno;
    ::close(fd_);
    throw EFlashError(SoundReadError(path, ErrnoReason(err)));
  }
  // Each refusal closes the descriptor itself, since no destructor runs for an object whose
  // constructor throws.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd_);
    throw EFlashError(SoundReadError(
        path, S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file"));
  }
  const int flags = fcntl(fd_, F_GETFL);
  // If the flags cannot be read, the descriptor keeps O_NONBLOCK.
  if (flags >= 0) fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
}

TSoundFileStream::~TSoundFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TSoundFileStream::Fail(const std::string& what) const {
  // Errors after opening are EFileError. Read and Size pass an empty prefix, so their reason is
  // the errno text alone.
  throw EFileError(SoundReadError(path_, what + ErrnoReason(errno)));
}

std::size_t TSoundFileStream::Read(void* buffer, std::size_t count) {
  for (;;) {
    // A read interrupted by a signal is retried; 0 is returned at end of file.
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) Fail("");
  }
}

void TSoundFileStream::Write(const void*, std::size_t) {
  throw EFileError(SoundReadError(path_, "the file is open for reading only"));
}

int64_t TSoundFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Any origin other than Beginning or Current seeks from the end.
  const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                     : origin == TSeekOrigin::Current ? SEEK_CUR
                                                      : SEEK_END;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (pos < 0) Fail("cannot seek: ");
  return static_cast<int64_t>(pos);
}

int64_t TSoundFileStream::Size() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) Fail("");
  return static_cast<int64_t>(st.st_size);
}

void TSoundFileStream::SetSize(int64_t) {
  throw EFileError(SoundReadError(path_, "the file is open for reading only"));
}
