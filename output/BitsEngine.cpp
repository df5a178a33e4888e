/*
 * Implements the bit writer and reader over a TStream. Writes collect in the BitBuffer/BitCount
 * accumulator, and each completed byte leaves through EmitByte or EmitBytes to one of three sinks
 * picked in the constructor. Records (rectangle, matrix, colour transform) are written as a field
 * width followed by that many low bits of each value, then padded to a byte. The readers take the
 * same fields, sign-extend them and drop the rest of the last byte. Reads fetch whole bytes on
 * demand, so a truncated body fails in the stream's read.
 */
#include "output/BitsEngine.h"

#include <cstring>
#include <typeinfo>

#include "platform/TextConv.h"

// The initializers rely on running in the declared order memory_, appendTo_, putTo_. memory_ is
// set for any TMemoryStream, subclasses included, and only serves ReadString; appendTo_ is set
// only for the exact type; putTo_ only when appendTo_ is null.
TBitsEngine::TBitsEngine(TStream& stream)
    : Stream(stream),
      memory_(dynamic_cast<TMemoryStream*>(&stream)),
      appendTo_(typeid(stream) == typeid(TMemoryStream) ? memory_ : nullptr),
      putTo_(appendTo_ ? nullptr : dynamic_cast<TWriteBufferStream*>(&stream)) {}

inline void TBitsEngine::EmitByte(uint8_t b) {
  // A plain memory stream wins over a write-buffer stream; any other stream gets one Stream.Write
  // per byte.
  if (appendTo_)
    appendTo_->PutByte(b);
  else if (putTo_)
    putTo_->PutByte(b);
  else
    Stream.Write(&b, 1);
}

inline void TBitsEngine::EmitBytes(const uint8_t* bytes, int count) {
  if (appendTo_) {
    for (int i = 0; i < count; ++i) appendTo_->PutByte(bytes[i]);
  } else if (putTo_) {
    putTo_->PutBytes(bytes, static_cast<std::size_t>(count));
  } else {
    Stream.Write(bytes, static_cast<std::size_t>(count));
  }
}

// Reached when the new bits complete at least one byte. Example: BitCount 5 with BitBuffer
// 0b10110, plus value 0b101 with count 3, gives acc 0b10110101 and total 8, so 0xB5 is emitted and
// the accumulator is left empty.
void TBitsEngine::WriteBitsSpill(uint32_t value, int count) {
  if (count <= 0) return;
  // A 32-bit field keeps all its bits; masking it would need a shift by 32.
  if (count < 32) value &= (1u << count) - 1u;
  // Pending bits plus the new ones fit in 39 bits.
  uint64_t acc = (uint64_t(BitBuffer) << count) | value;
  int total = BitCount + count;
  while (total >= 8) {
    total -= 8;
    EmitByte(static_cast<uint8_t>(acc >> total));
  }
  BitCount = static_cast<uint8_t>(total);
  // Only the low total bits, fewer than 8, stay pending.
  BitBuffer = static_cast<uint8_t>(acc & ((1u << total) - 1u));
}

void TBitsEngine::AlignBits(bool pad) {
  // Padding moves the pending bits to the top of a byte with zeros below: BitCount 3 and BitBuffer
  // 0b101 emit 0xA0. Without pad the pending bits are dropped, which the readers use to skip the
  // rest of a byte.
  if (BitCount > 0 && pad) EmitByte(static_cast<uint8_t>(BitBuffer << (8 - BitCount)));
  BitBuffer = 0;
  BitCount = 0;
}

void TBitsEngine::WriteUI8(uint8_t b) {
  // With bits pending, the byte continues the bit run instead of forcing a pad.
  if (BitCount == 0)
    EmitByte(b);
  else
    WriteBits(b, 8);
}

void TBitsEngine::WriteUI16(uint16_t v) {
  AlignBits(true);
  uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
  EmitBytes(b, 2);
}

void TBitsEngine::WriteUI32(uint32_t v) {
  AlignBits(true);
  uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  EmitBytes(b, 4);
}

void TBitsEngine::WriteFixed(double v) {
  WriteUI32(static_cast<uint32_t>(FloatToFixed(v)));
}

void TBitsEngine::WriteFloat(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  WriteUI32(u);
}

void TBitsEngine::WriteDouble(double v) {
  uint64_t u;
  std::memcpy(&u, &v, 8);
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = uint8_t(u >> (8 * i));
  Stream.Write(b, 8);
}

void TBitsEngine::WriteRGB(uint32_t color) {
  uint8_t b[3] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16)};
  EmitBytes(b, 3);
}

void TBitsEngine::WriteRGBA(uint32_t color) {
  uint8_t b[4] = {uint8_t(color), uint8_t(color >> 8), uint8_t(color >> 16), uint8_t(color >> 24)};
  EmitBytes(b, 4);
}

void TBitsEngine::WriteRect(const TSWFRectRec& r) {
  // One width serves all four fields and is sent in 5 bits before them; each value then gives its
  // low n bits, which the reader sign-extends back.
  int n = BitsNeeded(MaxAbs(r.Xmin, r.Xmax, r.Ymin, r.Ymax), 1);
  WriteBits(static_cast<uint32_t>(n), 5);
  WriteBits(static_cast<uint32_t>(r.Xmin), n);
  WriteBits(static_cast<uint32_t>(r.Xmax), n);
  WriteBits(static_cast<uint32_t>(r.Ymin), n);
  WriteBits(static_cast<uint32_t>(r.Ymax), n);
  AlignBits(true);
}

void TBitsEngine::WriteBounds(const TRect& r) {
  WriteRect(NormalizeRect(r, false));
}

void TBitsEngine::WriteMatrix(const TSWFMatrixRec& m) {
  WriteBit(m.HasScale);
  if (m.HasScale) {
    int n = BitsNeeded(MaxAbs(m.ScaleX, m.ScaleY), 1);
    WriteBits(static_cast<uint32_t>(n), 5);
    WriteBits(static_cast<uint32_t>(m.ScaleX), n);
    WriteBits(static_cast<uint32_t>(m.ScaleY), n);
  }
  WriteBit(m.HasRotate);
  if (m.HasRotate) {
    int n = BitsNeeded(MaxAbs(m.RotateSkew0, m.RotateSkew1), 1);
    WriteBits(static_cast<uint32_t>(n), 5);
    WriteBits(static_cast<uint32_t>(m.RotateSkew0), n);
    WriteBits(static_cast<uint32_t>(m.RotateSkew1), n);
  }
  // Unlike scale and rotate, the translate width is always present; when it is 0 no values follow,
  // and ReadMatrix still gets 0 for both because ReadSignedBits(0) returns 0.
  int n = BitsNeeded(MaxAbs(m.TranslateX, m.TranslateY), 1);
  WriteBits(static_cast<uint32_t>(n), 5);
  if (n > 0) {
    WriteBits(static_cast<uint32_t>(m.TranslateX), n);
    WriteBits(static_cast<uint32_t>(m.TranslateY), n);
  }
  AlignBits(true);
}

void TBitsEngine::WriteColorTransform(const TSWFCXFormRec& c) {
  uint32_t addBits = 0, multBits = 0;
  if (c.HasAdd) addBits = BitsNeeded(MaxAbs(c.AddR, c.AddG, c.AddB, c.HasAlpha ? c.AddA : 0), 1);
  if (c.HasMult)
    multBits = BitsNeeded(MaxAbs(c.MultR, c.MultG, c.MultB, c.HasAlpha ? c.MultA : 0), 1);
  // Add and multiply values share one width, the larger of the two groups' widths, written in 4
  // bits.
  int n = static_cast<int>(addBits > multBits ? addBits : multBits);
  WriteBit(c.HasAdd);
  WriteBit(c.HasMult);
  if (c.HasAdd || c.HasMult) {
    WriteBits(static_cast<uint32_t>(n), 4);
    // Multiply values precede add values in the stream even though the add flag comes first;
    // ReadColorTransform keeps the same order.
    if (c.HasMult) {
      WriteBits(static_cast<uint32_t>(c.MultR), n);
      WriteBits(static_cast<uint32_t>(c.MultG), n);
      WriteBits(static_cast<uint32_t>(c.MultB), n);
      // Alpha values are present only when HasAlpha is set, and the stream carries no flag for
      // them, so the reader must be told by its caller.
      if (c.HasAlpha) WriteBits(static_cast<uint32_t>(c.MultA), n);
    }
    if (c.HasAdd) {
      WriteBits(static_cast<uint32_t>(c.AddR), n);
      WriteBits(static_cast<uint32_t>(c.AddG), n);
      WriteBits(static_cast<uint32_t>(c.AddB), n);
      if (c.HasAlpha) WriteBits(static_cast<uint32_t>(c.AddA), n);
    }
  }
  AlignBits(true);
}

void TBitsEngine::WriteString(const std::string& text, bool addTerminator, bool toUTF8) {
  const std::string& s = toUTF8 ? AnsiToUtf8(text) : text;
  // At a byte boundary the text goes out in one write; otherwise each byte continues the bit run
  // through WriteUI8.
  if (BitCount == 0) {
    Stream.Write(s.data(), s.size());
  } else {
    for (unsigned char ch : s) WriteUI8(ch);
  }
  if (addTerminator) WriteUI8(0);
}

void TBitsEngine::WriteBytes(const void* data, std::size_t count) {
  Stream.Write(data, count);
}

// ---------------------------------------------------------------- reading

uint32_t TBitsEngine::ReadBits(int count) {
  // Whole bytes are fetched until enough bits are held. Example: 3 pending bits 0b101 and a
  // request for 6 read one byte 0xC0, giving 11 bits; the top 6, 0b101110 (46), are returned and
  // the low 5 bits stay pending.
  if (count <= 0) return 0;
  uint64_t acc = BitBuffer;
  int have = BitCount;
  while (count > have) {
    acc = (acc << 8) | Stream.ReadByte();
    have += 8;
  }
  have -= count;
  uint32_t result = static_cast<uint32_t>((acc >> have) & ((uint64_t(1) << count) - 1));
  BitCount = static_cast<uint8_t>(have);
  BitBuffer = static_cast<uint8_t>(acc & ((1u << have) - 1u));
  return result;
}

int32_t TBitsEngine::ReadSignedBits(int count) {
  if (count <= 0) return 0;
  uint32_t v = ReadBits(count);
  // Sign extension from the field's top bit: count 5 and bits 0b10011 (19) give -13.
  if (count < 32 && (v & (1u << (count - 1)))) v |= ~((1u << count) - 1u);
  return static_cast<int32_t>(v);
}

uint8_t TBitsEngine::ReadUI8() {
  return Stream.ReadByte();
}

uint16_t TBitsEngine::ReadUI16() {
  uint8_t b[2];
  Stream.ReadBuffer(b, 2);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t TBitsEngine::ReadUI32() {
  uint8_t b[4];
  Stream.ReadBuffer(b, 4);
  return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

float TBitsEngine::ReadFixed() {
  return FixedToFloat(static_cast<int32_t>(ReadUI32()));
}

float TBitsEngine::ReadFloat() {
  uint32_t u = ReadUI32();
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

double TBitsEngine::ReadDouble() {
  uint8_t b[8];
  Stream.ReadBuffer(b, 8);
  uint64_t u = 0;
  for (int i = 7; i >= 0; --i) u = (u << 8) | b[i];
  double d;
  std::memcpy(&d, &u, 8);
  return d;
}

TSWFRGBRec TBitsEngine::ReadRGB() {
  uint8_t b[3];
  Stream.ReadBuffer(b, 3);
  return TSWFRGBRec{b[0], b[1], b[2]};
}

uint32_t TBitsEngine::ReadRGBA() {
  return ReadUI32();
}

TRect TBitsEngine::ReadRect() {
  int n = static_cast<int>(ReadBits(5));
  TRect r;
  r.Left = ReadSignedBits(n);
  r.Right = ReadSignedBits(n);
  r.Top = ReadSignedBits(n);
  r.Bottom = ReadSignedBits(n);
  // The rest of the last byte is the writer's padding and is dropped.
  AlignBits(false);
  return r;
}

TSWFMatrixRec TBitsEngine::ReadMatrix() {
  TSWFMatrixRec m;
  m.HasScale = ReadBit();
  if (m.HasScale) {
    int n = static_cast<int>(ReadBits(5));
    m.ScaleX = ReadSignedBits(n);
    m.ScaleY = ReadSignedBits(n);
  }
  m.HasRotate = ReadBit();
  if (m.HasRotate) {
    int n = static_cast<int>(ReadBits(5));
    m.RotateSkew0 = ReadSignedBits(n);
    m.RotateSkew1 = ReadSignedBits(n);
  }
  int n = static_cast<int>(ReadBits(5));
  m.TranslateX = ReadSignedBits(n);
  m.TranslateY = ReadSignedBits(n);
  AlignBits(false);
  return m;
}

TSWFCXFormRec TBitsEngine::ReadColorTransform(bool hasAlpha) {
  TSWFCXFormRec c;
  c.HasAlpha = hasAlpha;
  c.HasAdd = ReadBit();
  c.HasMult = ReadBit();
  if (c.HasAdd || c.HasMult) {
    int n = static_cast<int>(ReadBits(4));
    if (c.HasMult) {
      c.MultR = static_cast<int16_t>(ReadSignedBits(n));
      c.MultG = static_cast<int16_t>(ReadSignedBits(n));
      c.MultB = static_cast<int16_t>(ReadSignedBits(n));
      if (hasAlpha) c.MultA = static_cast<int16_t>(ReadSignedBits(n));
    }
    if (c.HasAdd) {
      c.AddR = static_cast<int16_t>(ReadSignedBits(n));
      c.AddG = static_cast<int16_t>(ReadSignedBits(n));
      c.AddB = static_cast<int16_t>(ReadSignedBits(n));
      if (hasAlpha) c.AddA = static_cast<int16_t>(ReadSignedBits(n));
    }
  }
  AlignBits(false);
  return c;
}

std::string TBitsEngine::ReadString() {
  std::string s;
  // An in-memory stream is searched for the terminator in one pass; a missing terminator throws
  // without moving the position, and a found one moves it past the 0 byte.
  if (memory_) {
    int64_t pos = memory_->Position(), size = memory_->Size();
    if (pos < size) {
      const uint8_t* p = memory_->Memory() + pos;
      const void* z = std::memchr(p, 0, static_cast<std::size_t>(size - pos));
      if (!z) throw EStreamError("Stream read error");
      std::size_t len = static_cast<const uint8_t*>(z) - p;
      s.assign(reinterpret_cast<const char*>(p), len);
      memory_->SetPosition(pos + static_cast<int64_t>(len) + 1);
      return s;
    }
  }
  // Other streams, or a memory stream already at its end, are read byte by byte until the 0 byte.
  for (;;) {
    uint8_t b = Stream.ReadByte();
    if (b == 0) break;
    s += static_cast<char>(b);
  }
  return s;
}

std::string TBitsEngine::ReadFixedString(int length) {
  if (length <= 0) return "";
  // Nothing is allocated for bytes the stream does not hold.
  if (length > Stream.Remaining()) throw EStreamError("Stream read error");
  std::string s(static_cast<std::size_t>(length), '\0');
  Stream.ReadBuffer(s.data(), s.size());
  std::size_t z = s.find('\0');
  if (z != std::string::npos) s.resize(z);
  return s;
}

void TBitsEngine::ReadBytes(void* data, std::size_t count) {
  Stream.ReadBuffer(data, count);
}
