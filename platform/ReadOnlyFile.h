// A file opened for reading only, unbuffered: only regular files, opened
// without ever blocking (a FIFO or a device is refused at once), with
// one-line errors naming the file and what it was read as:
//   Cannot read sound "NAME": <reason>
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Streams.h"

// The message of a file that cannot be read as what ("sound").
std::string ReadError(const std::string& what, const std::string& path, const std::string& reason);
// The message of a sound file that cannot be read.
inline std::string SoundReadError(const std::string& path, const std::string& reason) {
  return ReadError("sound", path, reason);
}

// A file opened for reading. The name is opened without blocking and then
// checked to be a regular file, so neither a special file nor a swap between
// check and use can hold the reader up. Reading only.
class TReadOnlyFileStream : public TStream {
 public:
  // what names the file in messages ("sound": Cannot read sound "NAME").
  // Throws EFlashError ("Cannot read sound ...") for a missing, unreadable
  // or special file.
  TReadOnlyFileStream(const std::string& path, const std::string& what);
  ~TReadOnlyFileStream() override;
  TReadOnlyFileStream(const TReadOnlyFileStream&) = delete;
  TReadOnlyFileStream& operator=(const TReadOnlyFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(const std::string& prefix) const;
  int fd_ = -1;
  std::string path_;
  std::string what_;
};
