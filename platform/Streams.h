// Byte streams: the abstract stream, a growable memory stream and a file stream.
//
// Every reader and writer of the engine goes through these three classes. They
// mirror the classic "stream" family: a position, a size, Read/Write that move
// the position, ReadBuffer/WriteBuffer that fail on short transfers, and
// CopyFrom to move bytes between streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

// Base of every error the engine raises; the message is meant for the user.
class EFlashError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A read or write that could not be completed (short read, seek outside, ...).
class EStreamError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// A file that cannot be opened, created or written.
class EFileError : public EStreamError {
 public:
  using EStreamError::EStreamError;
};

enum class TSeekOrigin { Beginning, Current, End };

class TStream {
 public:
  virtual ~TStream() = default;

  // Reads up to count bytes; returns how many were read (0 at the end).
  virtual std::size_t Read(void* buffer, std::size_t count) = 0;
  // Writes count bytes or throws.
  virtual void Write(const void* buffer, std::size_t count) = 0;
  // Moves the position; returns the new position.
  virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
  virtual int64_t Size() = 0;
  virtual void SetSize(int64_t newSize) = 0;

  int64_t Position() { return Seek(0, TSeekOrigin::Current); }
  void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::Beginning); }
  // Bytes between the position and the end.
  int64_t Remaining() { return Size() - Position(); }

  // Reads exactly count bytes or throws EStreamError.
  void ReadBuffer(void* buffer, std::size_t count);
  void WriteBuffer(const void* buffer, std::size_t count) { Write(buffer, count); }
  // Copies count bytes from source's position; count 0 copies the whole source
  // from its beginning. Returns the number of bytes copied.
  int64_t CopyFrom(TStream& source, int64_t count);

  uint8_t ReadByte();
  void WriteByte(uint8_t b) { Write(&b, 1); }
};

// A growable in-memory stream. The bytes are contiguous and reachable through
// Memory(), so writers can patch already written data in place.
class TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> bytes) : data_(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  void SetSize(int64_t newSize) override;

  uint8_t* Memory() { return data_.data(); }
  const uint8_t* Memory() const { return data_.data(); }
  const std::vector<uint8_t>& Bytes() const { return data_; }
  void Clear() {
    data_.clear();
    pos_ = 0;
  }
  // Same effect as Write(&b, 1), without the call when the position is at
  // the end (the case of writers that only append).
  void PutByte(uint8_t b) {
    if (pos_ == data_.size()) {
      data_.push_back(b);
      ++pos_;
    } else {
      TMemoryStream::Write(&b, 1);
    }
  }
  // Reserves room for at least n bytes without changing the size.
  void Reserve(std::size_t n) { data_.reserve(n); }
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

 private:
  std::vector<uint8_t> data_;
  std::size_t pos_ = 0;
};

enum class TFileMode { OpenRead, Create, OpenReadWrite };

// A buffered file stream. Errors name the file.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, TFileMode mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;

  // Flushes and closes; throws when the data could not be written.
  void Close();
  const std::string& FileName() const { return fileName_; }

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  std::FILE* file_ = nullptr;
  std::string fileName_;
};

// True when a regular file of that name exists.
bool FileExists(const std::string& fileName);
// Deletes a file; returns false when it could not be deleted.
bool DeleteFile(const std::string& fileName);
// Extension of a file name including the dot ("photo.JPG" gives ".JPG").
std::string ExtractFileExt(const std::string& fileName);
// Name part of a path ("a/b/c.png" gives "c.png").
std::string ExtractFileName(const std::string& fileName);
