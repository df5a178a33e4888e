// An open file descriptor, and the one way the program opens an existing
// file for reading: without ever blocking, and regular files only.
#pragma once

#include <string>

// Owns a file descriptor and closes it. Moves, never copies.
class TFileHandle {
 public:
  TFileHandle() = default;
  explicit TFileHandle(int fd) : fd_(fd) {}
  ~TFileHandle() { Reset(); }
  TFileHandle(TFileHandle&& other) noexcept : fd_(other.Release()) {}
  TFileHandle& operator=(TFileHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TFileHandle(const TFileHandle&) = delete;
  TFileHandle& operator=(const TFileHandle&) = delete;

  int Get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  // Gives up the descriptor without closing it.
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held (if any) and holds fd instead.
  void Reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens an existing regular file (O_RDONLY, or O_RDWR with readWrite). The
// open itself never waits (a FIFO with no writer, a device), and anything
// but a regular file is refused before a byte is read; the descriptor then
// blocks as usual and is closed on exec. On failure the handle is empty and
// reason says why in a few words ("No such file or directory", "not a
// regular file"), for the caller's own message.
TFileHandle OpenRegularFile(const std::string& path, std::string& reason, bool readWrite = false);

// The same, throwing EFileError "Cannot open file "NAME". REASON" on failure.
TFileHandle OpenRegularFile(const std::string& path, bool readWrite = false);
