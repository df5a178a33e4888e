/*
 * Writes a movie's file header and its in-memory body to a stream or a file. SaveToStream works
 * out the 32-bit uncompressed length from HeaderSize and the body, then sets the signature. A
 * plain file gets the whole header and the body written directly. A compressed file gets the first
 * eight header bytes written directly and everything after them through a TZCompressionStream,
 * which reports progress as it goes.
 */
#include "output/SWFStreams.h"

#include <cstring>

#include "output/BitsEngine.h"
#include "platform/OutputFile.h"

// ---------------------------------------------------------------- construction

TBasedSWFStream::TBasedSWFStream() = default;

TBasedSWFStream::TBasedSWFStream(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                 float frameRate, bool unitsInPixels) {
  SetUnitsInPixels(unitsInPixels);
  version_ = 5;
  // The product is formed in 64 bits before narrowing; with UnitFactor 20 a pixel edge of 550
  // becomes 11000 twips.
  auto scaled = [this](int32_t v) {
    return static_cast<int32_t>(static_cast<int64_t>(v) * UnitFactor);
  };
  FrameSize = Rect(scaled(left), scaled(top), scaled(right), scaled(bottom));
  // This runs inside the base constructor, so the Changed it calls is this class's empty hook,
  // never a derived override.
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
  // Example: with Compressed set, SetVersion(5) stores 6, while SetVersion(8) stores 8.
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
  // The RECT is a 5-bit width followed by four fields of n bits, and the extra 1 is the sign bit;
  // the 12 covers the eight-byte block plus two bytes each for rate and count. Example: a largest
  // edge of 11000 needs 14 bits, so n is 15, the RECT takes (5 + 60 + 7) / 8 = 9 bytes and the
  // header 21.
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
  if (part == 0 || part == 2) WriteHeaderTail(stream, FrameCount);
}

void TBasedSWFStream::WriteHeaderTail(TStream& stream, uint16_t frameCount) {
  {
    // The engine lives only in this inner block, so it is gone before the four tail bytes go
    // straight to the stream after the RECT.
    TBitsEngine be(stream);
    be.WriteBounds(FrameSize);  // ends byte-aligned
  }
  // Both values are little-endian: a 12.5 fps rate, stored as 0x0C80, is written 0x80, 0x0C.
  uint8_t tail[4] = {static_cast<uint8_t>(frameRate_), static_cast<uint8_t>(frameRate_ >> 8),
                     static_cast<uint8_t>(frameCount), static_cast<uint8_t>(frameCount >> 8)};
  stream.Write(tail, sizeof tail);
}

void TBasedSWFStream::SetSignature(bool compressed) {
  std::memcpy(signature_, compressed ? "CWS" : "FWS", 3);
  if (compressed && version_ < 6) version_ = 6;
}

void TBasedSWFStream::SaveToStream(TStream& stream) {
  TMemoryStream& body = BodyStream();
  const uint64_t bodyLength = static_cast<uint64_t>(body.Size());
  // The header's file length is 32 bits: a longer movie cannot be written
  // (it would claim a wrong length), and nothing of it is.
  if (bodyLength + HeaderSize() > 0xFFFFFFFFull)
    throw EFlashError(
        "The movie would be larger than 4 GiB (4,294,967,295 bytes), the most an "
        "SWF file can hold: it is " +
        std::to_string(bodyLength + HeaderSize()) + " bytes");
  FileLength = static_cast<uint32_t>(bodyLength + HeaderSize());
  body.SetPosition(0);

  // This is set after the length is known but before anything is written, so a compressed save
  // writes version 6 or more in the header.
  SetSignature(Compressed);
  if (Compressed) {
    // Only the eight-byte block stays uncompressed; frame size, rate, count and body all go
    // through zip.
    WriteHeader(stream, 1);
    // Percentages are measured against the body length less 22 and are not
    // clamped, so the last reports may pass 100.
    const double base = static_cast<double>(bodyLength) - 22.0;
    TZCompressionStream zip(stream, [this, base](uint64_t consumed) {
      if (!OnProgress) return;
      // Example: a 1,000,022-byte body gives base 1,000,000, and 500,000 bytes consumed reports
      // 50; the consumed count includes the header tail.
      int percent = base > 0 ? static_cast<int>(RoundHalfEven(100.0 * consumed / base)) : 100;
      OnProgress(*this, percent, ProgressCompress);
    });
    WriteHeader(zip, 2);
    if (bodyLength > 0) zip.Write(body.Memory(), static_cast<std::size_t>(bodyLength));
    // The compression stream's destructor does not flush, so the compressed data is completed only
    // here.
    zip.Finish();
  } else {
    WriteHeader(stream, 0);
    if (bodyLength > 0) stream.Write(body.Memory(), static_cast<std::size_t>(bodyLength));
  }
}

void TBasedSWFStream::SaveToFile(const std::string& fileName) {
  TOutputFile file(fileName);
  SaveToStream(file.Stream());
  file.Commit();
}
