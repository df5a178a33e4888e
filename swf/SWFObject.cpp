/*
 * Writes a tag by first rendering WriteBody into a scratch memory stream, so the body size is
 * known when the header word (code << 6 plus length) goes out. It also reads that header and a
 * bounded body back. WriteToBytes runs WriteTo into memory for callers that want bytes.
 */
#include "swf/SWFObject.h"

#include "swf/SWFConst.h"

void TSWFObject::Assign(const TBasedSWFObject& source) {
  if (auto* s = dynamic_cast<const TSWFObject*>(&source)) BodySize = s->BodySize;
}

void TSWFObject::ReadBody(TBitsEngine&) {}

void TSWFObject::WriteBody(TBitsEngine&) {}

bool TSWFObject::AlwaysLongHeader(uint16_t code) {
  return code == tag::SoundStreamBlock || code == tag::DefineBitsLossless ||
         code == tag::DefineBitsLossless2 || code == tag::DefineVideoStream;
}

void TSWFObject::WriteTo(TBitsEngine& be) {
  if (TagCode == tag::End || TagCode == tag::ShowFrame) {
    be.WriteUI16(static_cast<uint16_t>(TagCode << 6));
    return;
  }
  TMemoryStream body;
  {
    TBitsEngine scratch(body);
    WriteBody(scratch);
  }
  BodySize = static_cast<uint32_t>(body.Size());
  // Real lengths in the six bits top out at 62, because 63 marks the long form. A 62-byte body
  // gets one word; a 63-byte body gets the word ending in 63 and then a UI32 of 63.
  if (BodySize >= 63 || AlwaysLongHeader(TagCode)) {
    be.WriteUI16(static_cast<uint16_t>((TagCode << 6) + 63));
    be.WriteUI32(BodySize);
  } else {
    be.WriteUI16(static_cast<uint16_t>((TagCode << 6) + BodySize));
  }
  if (BodySize > 0) be.Stream.Write(body.Memory(), BodySize);
}

TSWFTagHeader ReadTagHeader(TBitsEngine& be) {
  TSWFTagHeader h;
  uint16_t word = be.ReadUI16();
  h.Code = static_cast<uint16_t>(word >> 6);
  h.Length = word & 0x3F;
  h.HeaderLength = 2;
  if (h.Length == 63) {
    h.Length = be.ReadUI32();
    h.HeaderLength = 6;
  }
  return h;
}

void ReadTagBody(TSWFObject& tag, const uint8_t* body, uint32_t length) {
  TMemoryStream ms(std::vector<uint8_t>(body, body + length));
  TBitsEngine be(ms);
  tag.BodySize = length;
  tag.ReadBody(be);
}

std::vector<uint8_t> WriteToBytes(TBasedSWFObject& obj) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  obj.WriteTo(be);
  // Flushes a partly filled byte before the bytes are taken.
  be.AlignBits(true);
  return ms.Bytes();
}
