// The bit writer (and reader) every SWF byte passes through.
//
// Bits leave most significant first; a completed byte goes straight to the
// stream. Byte fields (UI16, UI32, ...) pad a pending bit run first, UI8 does
// not. Reading mirrors writing; a read past the end of the stream throws
// EStreamError, so parsers never see bytes that are not there.
#pragma once

#include <cstdint>
#include <string>

#include "output/SWFTools.h"
#include "platform/Streams.h"

class TBitsEngine {
 public:
  explicit TBitsEngine(TStream& stream);

  TStream& Stream;
  uint8_t BitBuffer = 0;
  uint8_t BitCount = 0;

  // ---- writing
  void WriteBits(uint32_t value, int count) {
    // Short fields that do not complete a byte stay in the accumulator.
    if (count > 0 && BitCount + count < 8) {
      BitBuffer = static_cast<uint8_t>((BitBuffer << count) | (value & ((1u << count) - 1u)));
      BitCount = static_cast<uint8_t>(BitCount + count);
      return;
    }
    WriteBitsSpill(value, count);
  }
  void WriteBit(bool flag) { WriteBits(flag ? 1u : 0u, 1); }
  void AlignBits(bool pad = true);
  void WriteUI8(uint8_t b);
  void WriteUI16(uint16_t v);
  void WriteUI32(uint32_t v);
  void WriteSI32(int32_t v) { WriteUI32(static_cast<uint32_t>(v)); }
  void WriteFixed(double v);
  void WriteFixed8(double v) { WriteUI16(FloatToFixed8(v)); }
  void WriteFloat(float v);
  void WriteDouble(double v);  // 8 bytes little-endian, straight to the stream
  void WriteRGB(uint32_t color);
  void WriteRGBA(uint32_t color);
  void WriteRect(const TSWFRectRec& r);
  void WriteBounds(const TRect& r);
  void WriteMatrix(const TSWFMatrixRec& m);
  void WriteColorTransform(const TSWFCXFormRec& c);
  void WriteString(const std::string& text, bool addTerminator = true, bool toUTF8 = false);
  // Raw bytes straight to the stream (the caller is at a byte boundary).
  void WriteBytes(const void* data, std::size_t count);

  // ---- reading
  uint32_t ReadBits(int count);
  int32_t ReadSignedBits(int count);
  bool ReadBit() { return ReadBits(1) != 0; }
  uint8_t ReadUI8();
  uint16_t ReadUI16();
  uint32_t ReadUI32();
  int32_t ReadSI32() { return static_cast<int32_t>(ReadUI32()); }
  float ReadFixed();
  float ReadFixed8() { return Fixed8ToFloat(ReadUI16()); }
  float ReadFloat();
  double ReadDouble();
  TSWFRGBRec ReadRGB();
  uint32_t ReadRGBA();
  TRect ReadRect();
  TSWFMatrixRec ReadMatrix();
  TSWFCXFormRec ReadColorTransform(bool hasAlpha);
  // Bytes up to the next 0 byte (consumed, not kept). Throws at the end of
  // the stream before a terminator.
  std::string ReadString();
  // Exactly length bytes, cut at the first 0 byte among them.
  std::string ReadFixedString(int length);
  void ReadBytes(void* data, std::size_t count);

 private:
  void WriteBitsSpill(uint32_t value, int count);
  void EmitByte(uint8_t b);
  void EmitBytes(const uint8_t* bytes, int count);
  TMemoryStream* memory_;  // fast path when the stream is in memory
  // Set when the stream is a plain TMemoryStream (not a subclass that may
  // change how writes behave): completed bytes are appended directly.
  TMemoryStream* appendTo_;
  // Set when the stream buffers writes itself (a file body): completed
  // bytes go into its buffer directly.
  TWriteBufferStream* putTo_;
};
