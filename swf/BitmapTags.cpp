#include "swf/BitmapTags.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "swf/BodyBounds.h"

namespace {

// The JPEG start-of-image and end-of-image markers as little-endian words,
// so that WriteUI16 puts out the bytes FF D8 and FF D9.
constexpr uint16_t kSOIWord = 0xD8FF;
constexpr uint16_t kEOIWord = 0xD9FF;

// size = n; a memory stream is resized along (never below 0 bytes).
void ResizeBlock(TSWFDataBlock& block, int32_t& size, int32_t n) {
  if (auto* ms = dynamic_cast<TMemoryStream*>(&block.Get())) ms->SetSize(std::max<int32_t>(n, 0));
  size = n;
}

// The data block rule: the event writes the bytes when it is set; otherwise
// size bytes of the stream are copied from its start, in one stream copy.
void WriteBlock(TSWFDataObject& sender, const TDataWriteEvent& event, const TSWFDataBlock& block,
                int32_t size, TBitsEngine& be) {
  be.AlignBits(true);
  if (event) {
    event(sender, be);
    // A body must end on a byte boundary; an event that left bits pending
    // would otherwise lose them.
    be.AlignBits(true);
    return;
  }
  if (size <= 0) return;
  TStream* s = block.Stream();
  if (!s) throw EStreamError("Stream read error");
  s->SetPosition(0);
  be.Stream.CopyFrom(*s, size);
}

// Reads count bytes (checked against the body by the caller) into the
// block's stream, trims a memory stream to them and rewinds it.
void ReadBlock(TBitsEngine& be, int64_t count, TSWFDataBlock& block, int32_t& size) {
  if (count > std::numeric_limits<int32_t>::max()) throw EStreamError("Tag data too large");
  TStream& s = block.Get();
  s.SetPosition(0);
  if (auto* ms = dynamic_cast<TMemoryStream*>(&s)) ms->Reserve(static_cast<std::size_t>(count));
  if (count > 0) s.CopyFrom(be.Stream, count);
  size = static_cast<int32_t>(count);
  if (auto* ms = dynamic_cast<TMemoryStream*>(&s)) ms->SetSize(count);
  s.SetPosition(0);
}

// Assign of one block: an event is copied alone; without one the stream is
// shared (not owned) and the size copied. The target's own event is
// dropped then, so that it writes the bytes it now shares.
void AssignBlock(const TDataWriteEvent& srcEvent, const TSWFDataBlock& srcBlock, int32_t srcSize,
                 TDataWriteEvent& event, TSWFDataBlock& block, int32_t& size) {
  if (srcEvent) {
    event = srcEvent;
    return;
  }
  event = nullptr;
  block.Set(srcBlock.Stream());
  size = srcSize;
}

// DeepAssign of one block: when the source holds its bytes in memory, the
// bytes it writes (size bytes from its start) are copied into a stream of
// this tag's own. The source's position is not touched.
void DeepCopyBlock(const TSWFDataBlock& srcBlock, int32_t srcSize, TSWFDataBlock& block,
                   int32_t& size) {
  if (srcSize <= 0) return;
  auto* src = dynamic_cast<TMemoryStream*>(srcBlock.Stream());
  if (!src) return;
  if (srcSize > src->Size()) throw EStreamError("Stream read error");
  const uint8_t* p = src->Memory();
  block.Adopt(std::make_unique<TMemoryStream>(std::vector<uint8_t>(p, p + srcSize)));
  size = srcSize;
}

}  // namespace

// ---------------------------------------------------------------- data block

TStream& TSWFDataBlock::Get() {
  if (!Stream()) owned_ = std::make_unique<TMemoryStream>();
  return *Stream();
}

void TSWFDataBlock::Set(TStream* stream) {
  if (stream == Stream()) {
    // Handing a tag its own stream keeps things as they are; freeing it
    // first would leave the tag with a dangling stream.
    return;
  }
  owned_.reset();
  lent_ = stream;
}

void TSWFDataBlock::Adopt(std::unique_ptr<TStream> stream) {
  if (owned_ && stream.get() == owned_.get()) {
    (void)stream.release();
    return;
  }
  owned_ = std::move(stream);
  lent_ = nullptr;
}

// ---------------------------------------------------------------- data object

void TSWFDataObject::Assign(const TBasedSWFObject& source) {
  if (&source == this) return;
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDataObject*>(&source))
    AssignBlock(s->OnDataWrite, s->data_, s->DataSize, OnDataWrite, data_, DataSize);
}

void TSWFDataObject::DeepAssign(const TBasedSWFObject& source) {
  TSWFObject::DeepAssign(source);
  if (auto* s = dynamic_cast<const TSWFDataObject*>(&source))
    DeepCopyBlock(s->data_, s->DataSize, data_, DataSize);
}

void TSWFDataObject::SetDataSize(int32_t n) {
  ResizeBlock(data_, DataSize, n);
}

void TSWFDataObject::WriteData(TBitsEngine& be) {
  WriteBlock(*this, OnDataWrite, data_, DataSize, be);
}

void TSWFDataObject::ReadData(TBitsEngine& be, int64_t count) {
  ReadBlock(be, count, data_, DataSize);
}

// ---------------------------------------------------------------- image tag

void TSWFImageTag::Assign(const TBasedSWFObject& source) {
  TSWFDataObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFImageTag*>(&source)) CharacterId = s->CharacterId;
}

// ---------------------------------------------------------------- JPEG

bool TSWFDefineBits::DataIsCompleteJpeg() {
  TStream* s = Data();
  if (!s || DataSize < 2) return false;
  uint8_t b[2] = {0, 0};
  if (auto* ms = dynamic_cast<TMemoryStream*>(s)) {
    if (ms->Size() < 2) return false;
    b[0] = ms->Memory()[0];
    b[1] = ms->Memory()[1];
  } else {
    int64_t pos = s->Position();
    s->SetPosition(0);
    std::size_t n = s->Read(b, 2);
    s->SetPosition(pos);
    if (n < 2) return false;
  }
  return b[0] == 0xFF && b[1] == 0xD8;
}

void TSWFDefineBits::WriteJpeg(TBitsEngine& be) {
  if (OnDataWrite) {
    WriteData(be);
  } else if (DataIsCompleteJpeg()) {
    be.WriteUI16(kEOIWord);
    be.WriteUI16(kSOIWord);
    WriteData(be);
  } else {
    be.WriteUI16(kSOIWord);
    WriteData(be);
    be.WriteUI16(kEOIWord);
  }
}

void TSWFDefineBits::ReadJpeg(TBitsEngine& be, TBodyBounds& body, int64_t dataCount) {
  body.Need(2);
  if (be.ReadUI16() == kEOIWord) {
    // FF D9 FF D8 + a complete JPEG stream.
    body.Skip(2);
    body.Need(dataCount);
    ReadData(be, dataCount);
  } else {
    // FF D8 + bare JPEG data + FF D9.
    body.Need(dataCount);
    ReadData(be, dataCount);
    body.Skip(2);
  }
}

void TSWFDefineBits::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  body.Need(2);
  CharacterId = be.ReadUI16();
  ReadJpeg(be, body, static_cast<int64_t>(BodySize) - 6);
}

void TSWFDefineBits::WriteBody(TBitsEngine& be) {
  be.WriteUI16(CharacterId);
  WriteJpeg(be);
}

// ---------------------------------------------------------------- JPEG3

void TSWFDefineBitsJPEG3::Assign(const TBasedSWFObject& source) {
  TSWFDefineBitsJPEG2::Assign(source);
  if (&source == this) return;
  if (auto* s = dynamic_cast<const TSWFDefineBitsJPEG3*>(&source))
    AssignBlock(s->OnAlphaDataWrite, s->alpha_, s->AlphaDataSize, OnAlphaDataWrite, alpha_,
                AlphaDataSize);
}

void TSWFDefineBitsJPEG3::DeepAssign(const TBasedSWFObject& source) {
  TSWFDefineBitsJPEG2::DeepAssign(source);
  if (auto* s = dynamic_cast<const TSWFDefineBitsJPEG3*>(&source))
    DeepCopyBlock(s->alpha_, s->AlphaDataSize, alpha_, AlphaDataSize);
}

void TSWFDefineBitsJPEG3::SetAlphaDataSize(int32_t n) {
  ResizeBlock(alpha_, AlphaDataSize, n);
}

void TSWFDefineBitsJPEG3::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  body.Need(6);
  CharacterId = be.ReadUI16();
  const int64_t alphaOffset = be.ReadUI32();
  // The JPEG part is the 4 marker bytes plus its data; the alpha block is
  // everything after it.
  const int64_t jpegCount = alphaOffset - 4;
  const int64_t alphaCount = static_cast<int64_t>(BodySize) - alphaOffset - 6;
  if (jpegCount < 0 || alphaCount < 0) throw EStreamError("Invalid alpha data offset");
  ReadJpeg(be, body, jpegCount);
  body.Need(alphaCount);
  ReadBlock(be, alphaCount, alpha_, AlphaDataSize);
}

void TSWFDefineBitsJPEG3::WriteBody(TBitsEngine& be) {
  be.WriteUI16(CharacterId);
  TStream& out = be.Stream;
  const int64_t offsetPos = out.Position();
  be.WriteUI32(0);
  WriteJpeg(be);
  // Patch AlphaDataOffset with the number of bytes the JPEG part produced.
  const int64_t end = out.Size();
  const uint32_t offset = static_cast<uint32_t>(end - offsetPos - 4);
  const uint8_t b[4] = {uint8_t(offset), uint8_t(offset >> 8), uint8_t(offset >> 16),
                        uint8_t(offset >> 24)};
  out.SetPosition(offsetPos);
  out.Write(b, 4);
  out.Seek(0, TSeekOrigin::End);
  WriteBlock(*this, OnAlphaDataWrite, alpha_, AlphaDataSize, be);
}

// ---------------------------------------------------------------- lossless

void TSWFDefineBitsLossless::Assign(const TBasedSWFObject& source) {
  TSWFImageTag::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineBitsLossless*>(&source)) {
    BitmapColorTableSize = s->BitmapColorTableSize;
    BitmapFormat = s->BitmapFormat;
    BitmapHeight = s->BitmapHeight;
    BitmapWidth = s->BitmapWidth;
  }
}

void TSWFDefineBitsLossless::ReadBody(TBitsEngine& be) {
  TBodyBounds body(be, BodySize);
  body.Need(7);
  CharacterId = be.ReadUI16();
  BitmapFormat = be.ReadUI8();
  BitmapWidth = be.ReadUI16();
  BitmapHeight = be.ReadUI16();
  if (BitmapFormat == 3) {
    body.Need(1);
    BitmapColorTableSize = be.ReadUI8();
  }
  const int64_t count = body.Left();
  body.Need(count);
  ReadData(be, count);
}

void TSWFDefineBitsLossless::WriteBody(TBitsEngine& be) {
  be.WriteUI16(CharacterId);
  be.WriteUI8(BitmapFormat);
  be.WriteUI16(BitmapWidth);
  be.WriteUI16(BitmapHeight);
  if (BitmapFormat == 3) be.WriteUI8(BitmapColorTableSize);
  WriteData(be);
}
