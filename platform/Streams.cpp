#include "platform/Streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

void TStream::ReadBuffer(void* buffer, std::size_t count) {
  if (count == 0) return;
  if (Read(buffer, count) != count) throw EStreamError("Stream read error");
}

uint8_t TStream::ReadByte() {
  uint8_t b;
  ReadBuffer(&b, 1);
  return b;
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  if (count < 0) throw EStreamError("Stream read error");
  if (auto* mem = dynamic_cast<TMemoryStream*>(&source)) {
    int64_t pos = mem->Position();
    if (pos + count > mem->Size()) throw EStreamError("Stream read error");
    Write(mem->Memory() + pos, static_cast<std::size_t>(count));
    mem->SetPosition(pos + count);
    return count;
  }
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

// ---------------------------------------------------------------- memory

std::size_t TMemoryStream::Read(void* buffer, std::size_t count) {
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
  if (p < 0) throw EStreamError("Stream seek error");
  pos_ = static_cast<std::size_t>(p);
  return p;
}

void TMemoryStream::SetSize(int64_t newSize) {
  if (newSize < 0) throw EStreamError("Stream size error");
  data_.resize(static_cast<std::size_t>(newSize));
  if (pos_ > data_.size()) pos_ = data_.size();
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream f(fileName, TFileMode::OpenRead);
  int64_t size = f.Size();
  data_.assign(static_cast<std::size_t>(size), 0);
  f.ReadBuffer(data_.data(), data_.size());
  pos_ = 0;
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream f(fileName, TFileMode::Create);
  f.Write(data_.data(), data_.size());
  f.Close();
}

// ---------------------------------------------------------------- file

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : fileName_(fileName) {
  const char* m = mode == TFileMode::OpenRead ? "rb" : mode == TFileMode::Create ? "w+b" : "r+b";
  struct stat st {};
  if (mode != TFileMode::Create && stat(fileName.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    throw EFileError("Cannot open file \"" + fileName + "\". Is a directory");
  }
  file_ = std::fopen(fileName.c_str(), m);
  if (!file_) {
    std::string reason = std::strerror(errno);
    if (mode == TFileMode::Create)
      throw EFileError("Cannot create file \"" + fileName + "\". " + reason);
    throw EFileError("Cannot open file \"" + fileName + "\". " + reason);
  }
}

TFileStream::~TFileStream() {
  if (file_) std::fclose(file_);
}

void TFileStream::Fail(const std::string& what) const {
  throw EFileError(what + " \"" + fileName_ + "\". " + std::strerror(errno));
}

std::size_t TFileStream::Read(void* buffer, std::size_t count) {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  std::size_t n = std::fread(buffer, 1, count, file_);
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
  if (!(origin == TSeekOrigin::Current && offset == 0)) {
    if (fseeko(file_, static_cast<off_t>(offset), whence) != 0) Fail("Cannot seek in file");
  }
  return static_cast<int64_t>(ftello(file_));
}

int64_t TFileStream::Size() {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  std::fflush(file_);
  struct stat st {};
  if (fstat(fileno(file_), &st) != 0) Fail("Cannot read file");
  return static_cast<int64_t>(st.st_size);
}

void TFileStream::SetSize(int64_t newSize) {
  if (!file_) throw EFileError("File \"" + fileName_ + "\" is closed");
  std::fflush(file_);
  if (ftruncate(fileno(file_), static_cast<off_t>(newSize)) != 0) Fail("Cannot resize file");
}

void TFileStream::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  bool bad = std::fflush(f) != 0;
  bad = std::fclose(f) != 0 || bad;
  if (bad) throw EFileError("Cannot write file \"" + fileName_ + "\". " + std::strerror(errno));
}

bool FileExists(const std::string& fileName) {
  struct stat st {};
  return stat(fileName.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DeleteFile(const std::string& fileName) {
  return unlink(fileName.c_str()) == 0;
}

std::string ExtractFileExt(const std::string& fileName) {
  std::size_t slash = fileName.find_last_of('/');
  std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return fileName.substr(dot);
}

std::string ExtractFileName(const std::string& fileName) {
  std::size_t slash = fileName.find_last_of('/');
  return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}
