#include "output/SWFStreams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "output/BitsEngine.h"

namespace {

// A write-only stream that deflates what it is given into a zlib stream and
// hands the compressed bytes to the destination in CompressPieceSize pieces.
// After each full piece written while data is still coming in, onPiece is
// called with the number of uncompressed bytes consumed so far; the pieces
// produced by Finish are written without a call.
class TZCompressionStream : public TStream {
 public:
  using TPieceEvent = std::function<void(uint64_t consumed)>;

  TZCompressionStream(TStream& dest, TPieceEvent onPiece)
      : dest_(dest), onPiece_(std::move(onPiece)), buffer_(CompressPieceSize) {
    std::memset(&z_, 0, sizeof z_);
    if (deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      throw ECompressionError("Error");
    ResetOutput();
  }
  ~TZCompressionStream() override { deflateEnd(&z_); }

  std::size_t Read(void*, std::size_t) override { throw EStreamError("Invalid stream operation"); }

  void Write(const void* buffer, std::size_t count) override {
    const Bytef* p = static_cast<const Bytef*>(buffer);
    while (count > 0) {
      // avail_in is 32 bits wide; feed very large writes in slices.
      uInt slice = count > 0x40000000u ? 0x40000000u : static_cast<uInt>(count);
      z_.next_in = const_cast<Bytef*>(p);
      z_.avail_in = slice;
      while (z_.avail_in > 0) {
        int rc = deflate(&z_, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_BUF_ERROR) throw ECompressionError("Error");
        if (z_.avail_out == 0) {
          dest_.Write(buffer_.data(), buffer_.size());
          ResetOutput();
          if (onPiece_) onPiece_(z_.total_in);
        }
      }
      p += slice;
      count -= slice;
    }
  }

  // Only the current position (the number of bytes consumed) can be asked.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (offset == 0 && origin == TSeekOrigin::Current) return static_cast<int64_t>(z_.total_in);
    throw EStreamError("Invalid stream operation");
  }
  int64_t Size() override { return static_cast<int64_t>(z_.total_in); }
  void SetSize(int64_t) override { throw EStreamError("Invalid stream operation"); }

  // Ends the zlib stream and writes the rest of the compressed data.
  void Finish() {
    z_.next_in = nullptr;
    z_.avail_in = 0;
    for (;;) {
      int rc = deflate(&z_, Z_FINISH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) throw ECompressionError("Error");
      if (z_.avail_out == 0) {
        dest_.Write(buffer_.data(), buffer_.size());
        ResetOutput();
        if (rc == Z_STREAM_END) break;
        continue;
      }
      if (rc == Z_STREAM_END) break;
      if (rc == Z_BUF_ERROR) throw ECompressionError("Error");  // no progress possible
    }
    std::size_t pending = buffer_.size() - z_.avail_out;
    if (pending > 0) dest_.Write(buffer_.data(), pending);
    ResetOutput();
  }

 private:
  void ResetOutput() {
    z_.next_out = buffer_.data();
    z_.avail_out = static_cast<uInt>(buffer_.size());
  }

  TStream& dest_;
  TPieceEvent onPiece_;
  std::vector<Bytef> buffer_;
  z_stream z_;
};

std::string ErrorText(int err) {
  return std::strerror(err);
}

std::string CannotCreate(const std::string& fileName, int err) {
  return "Cannot create file \"" + fileName + "\". " + ErrorText(err);
}

// Replaces every occurrence of from in text by to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Creates a new, empty file next to fileName under a name nobody uses and
// returns that name. An existing target lends the new file its permissions.
std::string CreateSiblingTempFile(const std::string& fileName) {
  struct stat target {};
  bool hasTarget = stat(fileName.c_str(), &target) == 0 && S_ISREG(target.st_mode);
  std::random_device rd;
  static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  int err = EEXIST;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = fileName + ".tmp";
    uint32_t r = rd();
    for (int i = 0; i < 6; ++i, r /= 36) name += kDigits[r % 36];
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      if (hasTarget) (void)fchmod(fd, target.st_mode & 07777);
      close(fd);
      return name;
    }
    err = errno;
    if (err != EEXIST) break;
  }
  throw EFileError(CannotCreate(fileName, err));
}

}  // namespace

// ---------------------------------------------------------------- construction

TBasedSWFStream::TBasedSWFStream() = default;

TBasedSWFStream::TBasedSWFStream(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 float frameRate, bool unitsInPixels) {
  SetUnitsInPixels(unitsInPixels);
  version_ = 5;
  auto scaled = [this](int32_t v) {
    return static_cast<int32_t>(static_cast<int64_t>(v) * UnitFactor);
  };
  FrameSize = Rect(scaled(left), scaled(top), scaled(right), scaled(bottom));
  SetFrameRate(frameRate);
}

TBasedSWFStream::~TBasedSWFStream() = default;

// ---------------------------------------------------------------- fields

TMemoryStream& TBasedSWFStream::BodyStream() {
  if (!body_) body_ = std::make_unique<TMemoryStream>();
  return *body_;
}

void TBasedSWFStream::SetUnitsInPixels(bool value) {
  unitsInPixels_ = value;
  UnitFactor = value ? 20 : 1;
}

void TBasedSWFStream::SetVersion(uint8_t value) {
  version_ = (Compressed && value < 6) ? 6 : value;
  Changed();
}

float TBasedSWFStream::FrameRate() const {
  return Fixed8ToFloat(frameRate_);
}

void TBasedSWFStream::SetFrameRate(float value) {
  frameRate_ = FloatToFixed8(value);
  Changed();
}

// ---------------------------------------------------------------- writing

uint32_t TBasedSWFStream::HeaderSize() const {
  uint32_t n =
      BitsNeeded(MaxAbs(FrameSize.Left, FrameSize.Top, FrameSize.Right, FrameSize.Bottom), 1);
  return 12 + (5 + 4 * n + 7) / 8;
}

void TBasedSWFStream::WriteHeader(TStream& stream, int part) {
  if (part < 0 || part > 2) throw EFlashError("Invalid header part");
  if (part == 0 || part == 1) {
    // Signature, version and file length form one eight-byte block.
    uint8_t head[8] = {
        static_cast<uint8_t>(signature_[0]),    static_cast<uint8_t>(signature_[1]),
        static_cast<uint8_t>(signature_[2]),    version_,
        static_cast<uint8_t>(FileLength),       static_cast<uint8_t>(FileLength >> 8),
        static_cast<uint8_t>(FileLength >> 16), static_cast<uint8_t>(FileLength >> 24)};
    stream.Write(head, sizeof head);
  }
  if (part == 0 || part == 2) {
    {
      TBitsEngine be(stream);
      be.WriteBounds(FrameSize);  // ends byte-aligned
    }
    uint8_t tail[4] = {static_cast<uint8_t>(frameRate_), static_cast<uint8_t>(frameRate_ >> 8),
                       static_cast<uint8_t>(FrameCount), static_cast<uint8_t>(FrameCount >> 8)};
    stream.Write(tail, sizeof tail);
  }
}

void TBasedSWFStream::SaveToStream(TStream& stream) {
  TMemoryStream& body = BodyStream();
  const uint64_t bodyLength = static_cast<uint64_t>(body.Size());
  FileLength = static_cast<uint32_t>(bodyLength + HeaderSize());
  body.SetPosition(0);

  if (Compressed) {
    std::memcpy(signature_, "CWS", 3);
    if (version_ < 6) version_ = 6;
    WriteHeader(stream, 1);
    // Percentages are measured against the body length less 22 and are not
    // clamped, so the last reports may pass 100.
    const double base = static_cast<double>(bodyLength) - 22.0;
    TZCompressionStream zip(stream, [this, base](uint64_t consumed) {
      if (!OnProgress) return;
      int percent = base > 0 ? static_cast<int>(RoundHalfEven(100.0 * consumed / base)) : 100;
      OnProgress(*this, percent, ProgressCompress);
    });
    WriteHeader(zip, 2);
    if (bodyLength > 0) zip.Write(body.Memory(), static_cast<std::size_t>(bodyLength));
    zip.Finish();
  } else {
    std::memcpy(signature_, "FWS", 3);
    WriteHeader(stream, 0);
    if (bodyLength > 0) stream.Write(body.Memory(), static_cast<std::size_t>(bodyLength));
  }
}

void TBasedSWFStream::SaveToFile(const std::string& fileName) {
  // The movie goes to a new file beside the target, which replaces the target
  // only once everything is written: a failed save leaves an old file as it
  // was and no partial file behind.
  const std::string tempName = CreateSiblingTempFile(fileName);
  try {
    try {
      TFileStream file(tempName, TFileMode::Create);
      SaveToStream(file);
      file.Close();
    } catch (const EFileError& e) {
      // Report the file the user asked for, not the temporary one.
      throw EFileError(ReplaceAll(e.what(), tempName, fileName));
    }
    if (std::rename(tempName.c_str(), fileName.c_str()) != 0)
      throw EFileError(CannotCreate(fileName, errno));
  } catch (...) {
    unlink(tempName.c_str());
    throw;
  }
}
