// Byte streams: the abstract stream, a growable memory stream, a file stream
// and a buffered write-only stream.
//
// Every reader and writer of the engine goes through these classes. They
// mirror the classic "stream" family: a position, a size, Read/Write that move
// the position, ReadBuffer/WriteBuffer that fail on short transfers, and
// CopyFrom to move bytes between streams. CopyFromFile moves a range of an
// open file into a stream without holding it in memory; file streams let the
// kernel copy it.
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

  // Writes count bytes of the file open as fd, from offset on, at the
  // position, as Write would. The file's own offset is not used or moved.
  // A file that holds fewer bytes, or cannot be read, throws EStreamError
  // (not EFileError: errors of the source are the caller's to name). This
  // version reads through a fixed 64 KiB buffer.
  virtual void CopyFromFile(int fd, int64_t offset, int64_t count);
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
  // Reads the whole of a regular file (anything else is refused).
  void LoadFromFile(const std::string& fileName);
  // Writes the bytes to a file through a TOutputFile (the file is replaced
  // whole, and only a regular file is).
  void SaveToFile(const std::string& fileName);
  // Reads the file's bytes straight into the memory.
  void CopyFromFile(int fd, int64_t offset, int64_t count) override;

 private:
  std::vector<uint8_t> data_;
  std::size_t pos_ = 0;
};

enum class TFileMode { OpenRead, Create, OpenReadWrite };

// A buffered file stream. Errors name the file. OpenRead and OpenReadWrite
// open regular files only: anything else (a FIFO, a device, a folder) is
// refused at once with "Cannot open file "NAME": not a regular file", so an
// input can never block the program.
class TFileStream : public TStream {
 public:
  TFileStream(const std::string& fileName, TFileMode mode);
  // Takes over fd, a descriptor open for reading and writing; fileName is
  // the name errors give.
  TFileStream(int fd, const std::string& fileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  std::size_t Read(void* buffer, std::size_t count) override;
  void Write(const void* buffer, std::size_t count) override;
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override;
  void SetSize(int64_t newSize) override;
  // Flushes what is buffered, then has the kernel copy the range
  // (copy_file_range, else sendfile, else the buffered copy).
  void CopyFromFile(int fd, int64_t offset, int64_t count) override;

  // Flushes and closes; throws when the data could not be written.
  void Close();
  const std::string& FileName() const { return fileName_; }
  // The descriptor of the open file (-1 once closed).
  int Descriptor() const;

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  std::FILE* file_ = nullptr;
  std::string fileName_;
};

// A write-only stream that gathers writes in a buffer of its own and hands
// them on in large pieces (Drain). PutByte is the inline path the bit writer
// takes for every completed byte. Only the position can be asked: it is the
// count of bytes accepted so far, buffered ones included.
//
// A ceiling can bound the count: a write that would take it past the ceiling
// calls Overflow (which throws) before any of its bytes is taken.
class TWriteBufferStream : public TStream {
 public:
  explicit TWriteBufferStream(std::size_t bufferSize = std::size_t{1} << 18);
  ~TWriteBufferStream() override;
  TWriteBufferStream(const TWriteBufferStream&) = delete;
  TWriteBufferStream& operator=(const TWriteBufferStream&) = delete;

  void PutByte(uint8_t b) {
    if (cur_ != stop_)
      *cur_++ = b;
    else
      PutByteSlow(b);
  }

  // A short run of bytes (a field): taken whole or not at all.
  void PutBytes(const uint8_t* bytes, std::size_t count) {
    if (static_cast<std::size_t>(stop_ - cur_) >= count) {
      for (std::size_t i = 0; i < count; ++i) cur_[i] = bytes[i];
      cur_ += count;
    } else {
      Write(bytes, count);
    }
  }

  std::size_t Read(void* buffer, std::size_t count) override;
  // Derived classes take bytes through Drain only: PutByte and PutBytes do
  // not call Write.
  void Write(const void* buffer, std::size_t count) override;
  // Only Seek(0, Current) works.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(Count()); }
  void SetSize(int64_t newSize) override;
  // Flushes the buffer first, then hands the range to DrainFile.
  void CopyFromFile(int fd, int64_t offset, int64_t count) override;

  // Bytes accepted so far (the starting count included).
  uint64_t Count() const { return drained_ + static_cast<uint64_t>(cur_ - buffer_.data()); }
  // Drains what is buffered.
  void Flush();

 protected:
  // Takes bytes out of the buffer (or large writes that skip it).
  virtual void Drain(const uint8_t* data, std::size_t count) = 0;
  // Takes count bytes of the file fd from offset on; the buffer is empty.
  // This version reads them through the buffer into Drain.
  virtual void DrainFile(int fd, int64_t offset, int64_t count);
  // Called for a write that would pass the ceiling; must throw.
  [[noreturn]] virtual void Overflow();
  // Starts counting at start and accepts at most ceiling bytes in all.
  void SetCeiling(uint64_t start, uint64_t ceiling);

 private:
  void PutByteSlow(uint8_t b);
  // Room for buffered bytes: the end of the buffer or the ceiling.
  void SetStop();

  std::vector<uint8_t> buffer_;
  uint8_t* cur_ = nullptr;
  uint8_t* stop_ = nullptr;
  uint64_t drained_ = 0;
  uint64_t ceiling_ = UINT64_MAX;
};

// True when a regular file of that name exists.
bool FileExists(const std::string& fileName);
// True when fileName names a regular file (links followed); never opens it.
bool IsRegularFile(const std::string& fileName);
// True when the name is a folder (after following links).
bool IsFolder(const std::string& path);
// Deletes a file; returns false when it could not be deleted.
bool DeleteFile(const std::string& fileName);
// Extension of a file name including the dot ("photo.JPG" gives ".JPG").
std::string ExtractFileExt(const std::string& fileName);
// Name part of a path ("a/b/c.png" gives "c.png").
std::string ExtractFileName(const std::string& fileName);
