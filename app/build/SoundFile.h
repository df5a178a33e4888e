// Sound files opened for reading: only regular files, opened so that a FIFO
// or a device never blocks the caller, with one-line errors naming the file:
//   Cannot read sound "NAME": <reason>
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Streams.h"

// The message of a sound file that cannot be read.
std::string SoundReadError(const std::string& path, const std::string& reason);

// A sound file opened for reading. The name is opened without blocking and
// then checked to be a regular file, so neither a special file nor a swap
// between check and use can hold the reader up. Reading only.
class TSoundFileStream : public TStream {
 public:
  // Throws EFlashError ("Cannot read sound ...") for a missing, unreadable
  // or special file.
  explicit TSoundFileStream(const std::string& path);
  ~TSoundFileStream() override;
  TSoundFileStream(const TSoundFileStream&) = delete;
  TSoundFileStream& operator=(const TSoundFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  const std::string& Path() const { return path_; }

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  int fd_ = -1;
  std::string path_;
};
