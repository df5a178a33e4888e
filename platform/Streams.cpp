/*
 * Implements the stream types: the generic helpers of TStream, a growable memory stream, a
 * stdio-backed file stream, and a write-only buffer that hands its pieces to Drain below a byte
 * ceiling. Copies out of a descriptor read at explicit offsets (pread, or offset pointers for the
 * kernel copies), so the position of that descriptor stays where it was. The file stream tries
 * in-kernel copies first and falls back to the buffered path. Saving memory goes through
 * TOutputFile, so a target is replaced only by a complete file.
 */
#include "platform/Streams.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileHandle.h"
#include "platform/OutputFile.h"

namespace {

constexpr std::size_t CopyBufferSize = 65536;

// Refuses a negative range or one whose end does not fit in an offset.
void CheckFileRange(int64_t offset, int64_t count) {
  // The last test is written as a subtraction so that it cannot overflow itself. For example,
  // offset 10 with count INT64_MAX - 5 is refused.
  if (offset < 0 || count < 0 || count > INT64_MAX - offset)
    throw EStreamError("Invalid file range");
}

// Reads exactly count bytes of fd at offset.
void ReadAt(int fd, uint8_t* buffer, std::size_t count, int64_t offset) {
  while (count > 0) {
    // pread leaves the offset of fd alone, so the caller's own position in that file does not
    // change.
    const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(offset));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EStreamError(std::strerror(errno));
    }
    // Zero before count bytes have arrived means the range runs past the end of the file, or the
    // file shrank.
    if (n == 0) throw EStreamError("The file is shorter than expected");
    buffer += n;
    count -= static_cast<std::size_t>(n);
    offset += n;
  }
}

[[noreturn]] void CannotOpen(const std::string& fileName, int err) {
  throw EFileError("Cannot open file \"" + fileName + "\". " + std::strerror(err));
}

}  // namespace

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count == 0) return;
  // A single Read call must deliver every byte asked for; there is no retry loop, so a stream that
  // returns fewer bytes fails here.
  if (Read(buffer, count) != count) throw EStreamError("Stream read error");
}

uint8_t TStream::ReadByte() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of 0 means the whole source from its start. The position is reset first, so a source
  // that was already read halfway is still copied in full.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EStreamError("Stream read error");
  // A memory source is written straight from its storage with one Write, without a bounce buffer,
  // once the range is checked against its size.
  if (auto* mem = dynamic_cast<TMemoryStream*>(&source)) {
    int64_t pos = mem->Position();
    if (pos + count > mem->Size()) throw EStreamError("Stream read error");
    Write(mem->Memory() + pos, static_cast<std::size_t>(count));
    mem->SetPosition(pos + count);
    return count;
  }
  // The buffer is never larger than the copy: a 100-byte copy allocates 100 bytes, a 1 MiB copy
  // allocates 65536.
  std::vector<uint8_t> buf(static_cast<std::size_t>(std::min<int64_t>(count, 1 << 16)));
  int64_t left = count;
  while (left > 0) {
    std::size_t n = static_cast<std::size_t>(std::min<int64_t>(left, buf.size()));
    source.ReadBuffer(buf.data(), n);
    Write(buf.data(), n);
    left -= static_cast<int64_t>(n);
  }
  return count;
}

void TStream::CopyFromFile(int fd, int64_t offset, int64_t count) {
  CheckFileRange(offset, count);
  if (count == 0) return;
  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<int64_t>(count, CopyBufferSize)));
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(count, buffer.size()));
    ReadAt(fd, buffer.data(), n, offset);
    Write(buffer.data(), n);
    offset += static_cast<int64_t>(n);
    count -= static_cast<int64_t>(n);
  }
}

// ---------------------------------------------------------------- memory

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
  // A position past the end, left there by a seek, reads as the end of the data.
  if (pos_ >= data_.size()) return 0;
  std::size_t n = std::min(count, data_.size() - pos_);
  std::memcpy(buffer, data_.data() + pos_, n);
  pos_ += n;
  return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  std::size_t end = pos_ + count;
  if (end > data_.size()) {
    // Growth at least doubles the capacity, so a run of small writes stays cheap. resize fills any
    // gap between the old end and pos_ with zeros.
    if (end > data_.capacity()) data_.reserve(std::max(end, data_.capacity() * 2));
    data_.resize(end);
  }
  std::memcpy(data_.data() + pos_, buffer, count);
  pos_ = end;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = origin == TSeekOrigin::Beginning ? 0
                 : origin == TSeekOrigin::Current ? static_cast<int64_t>(pos_)
                                                  : static_cast<int64_t>(data_.size());
  int64_t p = base + offset;
  // Only negative positions are refused. A position past the end is allowed, and a later Write
  // fills the gap with zeros.
  if (p < 0) throw EStreamError("Stream seek error");
  pos_ = static_cast<std::size_t>(p);
  return p;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Stream size error");
  data_.resize(static_cast<std::size_t>(newSize));
  // When the size shrinks below the position, the position is pulled back to the new end.
  if (pos_ > data_.size()) pos_ = data_.size();
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  // The size is taken once. If the file then delivers fewer bytes, ReadBuffer throws. An empty
  // file reads nothing, because ReadBuffer returns at once for a count of 0.
  TFileStream f(fileName, TFileMode::OpenRead);
  int64_t size = f.Size();
  data_.assign(static_cast<std::size_t>(size), 0);
  f.ReadBuffer(data_.data(), data_.size());
  pos_ = 0;
}

void TMemoryStream::CopyFromFile(int fd, int64_t offset, int64_t count) {
  CheckFileRange(offset, count);
  // In slices, so that a file that turns out shorter never made the memory
  // grow by more than one slice past what it held.
  constexpr int64_t slice = int64_t{1} << 20;
  // Suppose an empty stream copies 3 MiB from a file that holds 1.5 MiB. The first slice succeeds
  // and the size becomes 1 MiB. The second slice grows the size to 2 MiB, its read fails, and the
  // size goes back to 1 MiB. The earlier slices are kept; the failed slice is dropped whole.
  while (count > 0) {
    const std::size_t n = static_cast<std::size_t>(std::min(count, slice));
    const std::size_t oldSize = data_.size();
    const std::size_t end = pos_ + n;
    if (end > oldSize) {
      if (end > data_.capacity()) data_.reserve(std::max(end, data_.capacity() * 2));
      data_.resize(end);
    }
    try {
      ReadAt(fd, data_.data() + pos_, n, offset);
    } catch (...) {
      data_.resize(std::max(oldSize, pos_));
      throw;
    }
    pos_ = end;
    offset += static_cast<int64_t>(n);
    count -= static_cast<int64_t>(n);
  }
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  // If the write throws, the TOutputFile is destroyed uncommitted, so its temporary file goes and
  // the target stays as it was.
  TOutputFile file(fileName);
  file.Stream().Write(data_.data(), data_.size());
  file.Commit();
}

// ---------------------------------------------------------------- file

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  if (mode == TFileMode::Create) {
    // Create opens with "w+" (create or truncate, read and write), and the "e" asks for
    // close-on-exec. Unlike the two open modes, it does not go through OpenRegularFile.
    file_ = std::fopen(fileName.c_str(), "w+be");
    if (!file_)
      throw EFileError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
    return;
  }
  const bool write = mode == TFileMode::OpenReadWrite;
  const int fd = OpenRegularFile(fileName, write).Release();
  // Once fdopen succeeds, the FILE owns the descriptor. When it fails, the descriptor is closed
  // here, with errno saved first because close may change it.
  file_ = fdopen(fd, write ? "r+b" : "rb");
  if (!file_) {
    const int err = errno;
    close(fd);
    CannotOpen(fileName, err);
  }
}

TFileStream::TFileStream(int fd, const std::string& fileName) : fileName_(fileName) {
  // The FILE owns fd from here on. If fdopen fails, fd is closed before the throw.
  file_ = fdopen(fd, "r+b");
  if (!file_) {
    const int err = errno;
    close(fd);
    throw EFileError("Cannot write file \"" + fileName + "\". " + std::strerror(err));
  }
  // The 64 KiB buffer gathers small writes into large system calls.
  std::setvbuf(file_, nullptr, _IOFBF, CopyBufferSize);
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

void TFileStream::Fail(const std::string& what) const {
  throw EFileError(what + " \"" + fileName_ + "\". " + std::strerror(errno));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  // file_ is null after Close, so every call made after it throws.
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  std::size_t n = std::fread(buffer, 1, count, file_);
  // A short count by itself is the end of the file and is returned; only a stream error throws.
  if (n < count && std::ferror(file_)) Fail("Cannot read file");
  return n;
}

void TFileStream::Write(const void* buffer, std::size_t count) {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  if (count == 0) return;
  if (std::fwrite(buffer, 1, count, file_) != count) Fail("Cannot write file");
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  int whence = origin == TSeekOrigin::Beginning ? SEEK_SET
               : origin == TSeekOrigin::Current ? SEEK_CUR
                                                : SEEK_END;
  // A query of the current position skips fseeko, which would flush pending writes.
  if (!(origin == TSeekOrigin::Current && offset == 0)) {
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) Fail("Cannot seek in file");
  }
  return static_cast<int64_t>(ftello(file_));
}

int64_t TFileStream::Size() {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  // Buffered bytes are written out first, so that fstat counts them.
  std::fflush(file_);
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0) Fail("Cannot read file");
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  std::fflush(file_);
  // The flush comes first, so that buffered bytes past newSize cannot be written after the
  // truncation.
  if (ftruncate(fileno(file_), static_cast<off_t>(newSize)) != 0) Fail("Cannot resize file");
}

void TFileStream::CopyFromFile(int fd, int64_t offset, int64_t count) {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  CheckFileRange(offset, count);
  if (count == 0) return;
  // Buffered bytes must reach the file before the kernel writes at outPos; otherwise they would
  // land after the copied bytes.
  if (std::fflush(file_) != 0) Fail("Cannot write file");
  const int out = fileno(file_);
  off_t inPos = static_cast<off_t>(offset);
  off_t outPos = ftello(file_);
  if (outPos < 0) Fail("Cannot seek in file");
  int64_t left = count;
  // In-kernel copy; shares blocks where the file system can.
  while (left > 0) {
    const std::size_t ask = static_cast<std::size_t>(std::min<int64_t>(left, 1 << 30));
    // Both offsets go by pointer, so the kernel advances inPos and outPos, and the offsets of both
    // descriptors stay where they were.
    const ssize_t n = copy_file_range(fd, &inPos, out, &outPos, ask, 0);
    if (n > 0) {
      left -= n;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // The end of the source, or a pair of files the call does not serve
      // (EXDEV, EINVAL, ENOSYS, ...): the next way tells which.
      break;
    }
  }
  if (left > 0) {
    // sendfile writes at the descriptor's own offset.
    if (lseek(out, outPos, SEEK_SET) < 0) Fail("Cannot seek in file");
    while (left > 0) {
      const std::size_t ask = static_cast<std::size_t>(std::min<int64_t>(left, 1 << 30));
      // inPos goes by pointer, so the source keeps its offset. outPos is advanced by hand to track
      // what sendfile wrote.
      const ssize_t n = sendfile(out, fd, &inPos, ask);
      if (n > 0) {
        left -= n;
        outPos += n;
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else {
        break;
      }
    }
  }
  // The FILE is moved to where the kernel copies ended, so the next Write follows the copied
  // bytes.
  if (fseeko(file_, outPos, SEEK_SET) != 0) Fail("Cannot seek in file");
  // Whatever is left goes through the buffer, which names the failing side.
  if (left > 0) TStream::CopyFromFile(fd, static_cast<int64_t>(inPos), left);
}

int TFileStream::Descriptor() const {
  return file_ ? fileno(file_) : -1;
}

void TFileStream::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  // file_ is cleared before the flush, so a throw still leaves the stream closed, and the
  // destructor cannot close it a second time. fclose runs even when the flush failed.
  bool bad = std::fflush(f) != 0;
  bad = std::fclose(f) != 0 || bad;
  if (bad) throw EFileError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
}

// ---------------------------------------------------------------- write buffer

TWriteBufferStream::TWriteBufferStream(std::size_t bufferSize)
    : buffer_(std::max<std::size_t>(bufferSize, 4096)) {
  // The buffer has at least 4096 bytes, whatever size was asked for.
  cur_ = buffer_.data();
  SetStop();
}

TWriteBufferStream::~TWriteBufferStream() = default;

void TWriteBufferStream::SetStop() {
  // stop_ is where the usable room ends: the end of the buffer, or sooner when less remains below
  // the ceiling. For example, with ceiling 10000, drained 8000 and a 4096-byte buffer, stop_ lies
  // 2000 bytes in.
  const uint64_t room = ceiling_ - drained_;
  stop_ = buffer_.data() + static_cast<std::size_t>(std::min<uint64_t>(buffer_.size(), room));
}

void TWriteBufferStream::SetCeiling(uint64_t start, uint64_t ceiling) {
  // This is allowed only with an empty buffer, since buffered bytes would fall on the wrong side
  // of the new start. start becomes the count of bytes already drained.
  if (cur_ != buffer_.data() || start > ceiling) throw EStreamError("Invalid stream operation");
  drained_ = start;
  ceiling_ = ceiling;
  SetStop();
}

void TWriteBufferStream::Overflow() {
  throw EStreamError("Stream write error: the stream is full");
}

void TWriteBufferStream::Flush() {
  const std::size_t n = static_cast<std::size_t>(cur_ - buffer_.data());
  if (n == 0) return;
  Drain(buffer_.data(), n);
  drained_ += n;
  cur_ = buffer_.data();
  SetStop();
}

void TWriteBufferStream::PutByteSlow(uint8_t b) {
  // Reaching the ceiling means no byte may follow. Otherwise the buffer is merely full, and it is
  // drained to make room.
  if (Count() >= ceiling_) Overflow();
  Flush();
  *cur_++ = b;
}

void TWriteBufferStream::Write(const void* buffer, std::size_t count) {
  if (count == 0) return;
  // The test is written as a subtraction so that a huge count cannot wrap. A write that does not
  // fit is refused before any of its bytes are stored.
  if (count > ceiling_ - Count()) Overflow();
  const uint8_t* p = static_cast<const uint8_t*>(buffer);
  const std::size_t free = static_cast<std::size_t>(buffer_.data() + buffer_.size() - cur_);
  if (count <= free) {
    std::memcpy(cur_, p, count);
    cur_ += count;
    return;
  }
  Flush();
  // After the flush, a piece at least one buffer long goes to Drain in one call without a copy. A
  // shorter piece fits the emptied buffer.
  if (count >= buffer_.size()) {
    // Large pieces skip the buffer.
    Drain(p, count);
    drained_ += count;
    SetStop();
  } else {
    std::memcpy(cur_, p, count);
    cur_ += count;
  }
}

void TWriteBufferStream::CopyFromFile(int fd, int64_t offset, int64_t count) {
  CheckFileRange(offset, count);
  if (count == 0) return;
  // The ceiling is checked for the whole range before the flush, so a refused copy writes nothing.
  if (static_cast<uint64_t>(count) > ceiling_ - Count()) Overflow();
  Flush();
  DrainFile(fd, offset, count);
  drained_ += static_cast<uint64_t>(count);
  SetStop();
}

void TWriteBufferStream::DrainFile(int fd, int64_t offset, int64_t count) {
  while (count > 0) {
    // The write buffer serves as the bounce buffer; CopyFromFile has just flushed it.
    const std::size_t n = static_cast<std::size_t>(std::min<int64_t>(count, buffer_.size()));
    ReadAt(fd, buffer_.data(), n, offset);
    Drain(buffer_.data(), n);
    offset += static_cast<int64_t>(n);
    count -= static_cast<int64_t>(n);
  }
}

std::size_t TWriteBufferStream::Read(void*, std::size_t) {
  throw EStreamError("Invalid stream operation");
}

int64_t TWriteBufferStream::Seek(int64_t offset, TSeekOrigin origin) {
  // Only the position query is served. It returns the bytes written so far, whether drained or
  // still buffered.
  if (offset == 0 && origin == TSeekOrigin::Current) return static_cast<int64_t>(Count());
  throw EStreamError("Invalid stream operation");
}

void TWriteBufferStream::SetSize(int64_t) {
  throw EStreamError("Invalid stream operation");
}

// ---------------------------------------------------------------- names

bool IsRegularFile(const std::string& fileName) {
  struct stat st {};
  // stat follows symbolic links, so a link to a regular file counts as one. IsFolder treats links
  // the same way.
  return stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileExists(const std::string& fileName) {
  // Only regular files count: the name of a folder or a device gives false.
  return IsRegularFile(fileName);
}

bool DeleteFile(const std::string& fileName) {
  return unlink(fileName.c_str()) == 0;
}

std::string ExtractFileExt(const std::string& fileName) {
  std::size_t slash = fileName.find_last_of('/');
  std::size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "a.b/c" has no extension. "c.tar.gz" gives
  // ".gz", and ".profile" gives the whole name.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return fileName.substr(dot);
}

std::string ExtractFileName(const std::string& fileName) {
  std::size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}
