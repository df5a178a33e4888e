/*
 * Keeps a raw block's bytes in one stream, either an owned in-memory buffer made on first use or a
 * caller's stream given to SetData. Byte access goes straight to memory for in-memory streams and
 * by seeking otherwise; reading appends input bytes, writing emits the first Size bytes, and
 * Assign copies Size bytes into a new owned buffer.
 */
#include "swf/ActionByteCode.h"

#include <string>
#include <vector>

namespace {
[[noreturn]] void IndexOutOfRange(uint32_t index) {
  throw EFlashError("Byte index out of range (" + std::to_string(index) + ")");
}
}  // namespace

TSWFActionByteCode::TSWFActionByteCode() : TSWFAction4(act::ByteCode) {}

TSWFActionByteCode::~TSWFActionByteCode() = default;

TStream& TSWFActionByteCode::GetData() {
  if (!data_) {
    owned_ = std::make_unique<TMemoryStream>();
    data_ = owned_.get();
  }
  return *data_;
}

void TSWFActionByteCode::SetData(TStream* stream) {
  // data_ is cleared before the reset when it points at the owned buffer, so it never dangles.
  if (owned_ && data_ == owned_.get()) data_ = nullptr;
  owned_.reset();
  data_ = stream;
}

void TSWFActionByteCode::SetSize(uint32_t count) {
  if (auto* m = dynamic_cast<TMemoryStream*>(&GetData())) m->SetSize(count);
  Size = count;
  // Length keeps only the low 16 bits of count.
  Length = static_cast<uint16_t>(count);
}

uint8_t TSWFActionByteCode::GetByte(uint32_t index) {
  TStream& d = GetData();
  // The bound is the stream's size, which may differ from Size.
  if (index >= d.Size()) IndexOutOfRange(index);
  if (auto* m = dynamic_cast<TMemoryStream*>(&d)) return m->Memory()[index];
  d.SetPosition(index);
  return d.ReadByte();
}

void TSWFActionByteCode::SetByte(uint32_t index, uint8_t value) {
  TStream& d = GetData();
  if (index >= d.Size()) IndexOutOfRange(index);
  if (auto* m = dynamic_cast<TMemoryStream*>(&d)) {
    m->Memory()[index] = value;
    return;
  }
  d.SetPosition(index);
  d.WriteByte(value);
}

void TSWFActionByteCode::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  auto* s = dynamic_cast<const TSWFActionByteCode*>(&source);
  // Anything other than a byte-code block with Size above 0 and data leaves this block's data
  // untouched.
  if (!s || s->Size == 0 || !s->data_) return;
  TStream& from = *s->data_;
  if (from.Size() < s->Size) throw EStreamError("Stream read error");
  auto copy = std::make_unique<TMemoryStream>();
  from.SetPosition(0);
  copy->CopyFrom(from, s->Size);
  // Frees any owned buffer before the copy takes its place.
  SetData(nullptr);
  owned_ = std::move(copy);
  data_ = owned_.get();
  Size = s->Size;
}

void TSWFActionByteCode::ReadBody(TBitsEngine& be) {
  if (Size == 0) return;
  // Size is checked against the input before anything is allocated.
  if (be.Stream.Remaining() < Size) throw EStreamError("Stream read error");
  TStream& d = GetData();
  // Seeking to the end means a second read appends after earlier bytes instead of overwriting
  // them.
  d.Seek(0, TSeekOrigin::End);
  d.CopyFrom(be.Stream, Size);
}

void TSWFActionByteCode::WriteBody(TBitsEngine& be) {
  if (Size > 0) {
    TStream& d = GetData();
    if (d.Size() < Size) throw EStreamError("Stream read error");
    if (auto* m = dynamic_cast<TMemoryStream*>(&d)) {
      be.WriteBytes(m->Memory(), Size);
    } else {
      d.SetPosition(0);
      be.Stream.CopyFrom(d, Size);
    }
  }
  Length = static_cast<uint16_t>(Size);
}
