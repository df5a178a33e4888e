/*
 * Implements the read-only stream. The constructor opens the name through OpenRegularFile and
 * turns a failure into one sentence that names the file, what it was read as and why. Every later
 * call works on the kept descriptor with read, lseek or fstat, and each error goes through Fail,
 * which appends the lower-cased strerror text. Writing and resizing always throw.
 */
#include "platform/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "platform/FileHandle.h"
#include "platform/Streams.h"

namespace {

// A reason starting in lower case as the rest of a sentence.
std::string LowerFirst(std::string s) {
  // A capital letter is lowered only when a small letter follows it. So "No such file or
  // directory" becomes "no such file or directory", while an all-capital word such as "IO" and a
  // one-letter string keep their case.
  if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) &&
      std::islower(static_cast<unsigned char>(s[1])))
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

}  // namespace

std::string ReadError(const std::string& what, const std::string& path, const std::string& reason) {
  return "Cannot read " + what + " \"" + path + "\": " + reason;
}

// ---------------------------------------------------------------- file

TReadOnlyFileStream::TReadOnlyFileStream(const std::string& path, const std::string& what)
    : path_(path), what_(what) {
  std::string reason;
  TFileHandle fd = OpenRegularFile(path, reason);
  if (!fd) {
    // The folder test runs by name only after the open has failed, so a folder gets its own
    // wording whatever reason the open gave. The bare reason "not a regular file" is rephrased to
    // fit the sentence.
    if (IsFolder(path))
      reason = "it is a folder, not a file";
    else if (reason == "not a regular file")
      reason = "it is not a regular file";
    else
      reason = LowerFirst(reason);
    throw EFlashError(ReadError(what, path, reason));
  }
  // From here on, fd_ holds the descriptor and the destructor closes it.
  fd_ = fd.Release();
}

TReadOnlyFileStream::~TReadOnlyFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

void TReadOnlyFileStream::Fail(const std::string& prefix) const {
  // errno is read when the message is built, so Fail must come right after the failing call,
  // before anything else can change errno.
  throw EFileError(ReadError(what_, path_, prefix + LowerFirst(std::strerror(errno))));
}

std::size_t TReadOnlyFileStream::Read(void* buffer, std::size_t count) {
  // A read interrupted by a signal is retried. Zero is the end of the file and is returned as it
  // is, so a short count is not an error here.
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) Fail("");
  }
}

void TReadOnlyFileStream::Write(const void*, std::size_t) {
  throw EFileError(ReadError(what_, path_, "the file is open for reading only"));
}

int64_t TReadOnlyFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  const int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
                     : origin == TSeekOrigin::Current ? SEEK_CUR
                                                      : SEEK_END;
  const off_t pos = ::lseek(fd_, static_cast<off_t>(offset), whence);
  // The prefix names the failing step, as in "cannot seek: invalid argument".
  if (pos < 0) Fail("cannot seek: ");
  return static_cast<int64_t>(pos);
}

int64_t TReadOnlyFileStream::Size() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) Fail("");
  return static_cast<int64_t>(st.st_size);
}

void TReadOnlyFileStream::SetSize(int64_t) {
  throw EFileError(ReadError(what_, path_, "the file is open for reading only"));
}
