/*
 * Reads, writes and builds the DefineSprite body: a sprite ID, a frame count and the serialized
 * control tags. The tags are stored without their closing End tag so that AddTag can append more.
 * ReadBody checks and strips the End tag, and WriteBody puts it back.
 */
#include "swf/SpriteTag.h"

#include "platform/Streams.h"
#include "swf/SWFConst.h"

TSWFDefineSprite::TSWFDefineSprite() {
  TagCode = tag::DefineSprite;
}

void TSWFDefineSprite::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineSprite*>(&source)) {
    SpriteId = s->SpriteId;
    FrameCount = s->FrameCount;
    ControlTags = s->ControlTags;
  }
}

void TSWFDefineSprite::ReadBody(TBitsEngine& be) {
  // Six bytes are the two UI16 fields plus the End tag's two bytes, so ControlTags below always
  // has two bytes to test.
  if (BodySize < 6)
    throw EFlashError("DefineSprite body of " + std::to_string(BodySize) +
                      " bytes is shorter than its 6-byte minimum");
  SpriteId = be.ReadUI16();
  FrameCount = be.ReadUI16();
  ControlTags.resize(BodySize - 4);
  be.ReadBytes(ControlTags.data(), ControlTags.size());
  // An End tag is written as UI16 0, so both of the last bytes must be zero.
  if (ControlTags[ControlTags.size() - 2] != 0 || ControlTags.back() != 0)
    throw EFlashError("DefineSprite " + std::to_string(SpriteId) + " does not end with an End tag");
  ControlTags.resize(ControlTags.size() - 2);
}

void TSWFDefineSprite::WriteBody(TBitsEngine& be) {
  be.WriteUI16(SpriteId);
  be.WriteUI16(FrameCount);
  if (!ControlTags.empty()) be.WriteBytes(ControlTags.data(), ControlTags.size());
  be.WriteUI16(0);
}

void TSWFDefineSprite::AddTag(TSWFObject& tag) {
  const std::vector<uint8_t> bytes = WriteToBytes(tag);
  ControlTags.insert(ControlTags.end(), bytes.begin(), bytes.end());
  // Only tags added through AddTag move FrameCount.
  if (tag.TagCode == tag::ShowFrame) ++FrameCount;
}
