// The DefineSprite tag (code 39): a movie clip character with a timeline of
// its own, made of control tags (placements, removals, frame scripts,
// ShowFrame) and ended by an End tag. The control tags are kept as their
// written bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "swf/SWFObject.h"

class TSWFDefineSprite : public TSWFObject {
 public:
  TSWFDefineSprite();

  uint16_t SpriteId = 0;
  uint16_t FrameCount = 0;
  // The control tags as written, without the End tag that closes them.
  std::vector<uint8_t> ControlTags;

  void Assign(const TBasedSWFObject& source) override;
  // UI16 SpriteId, UI16 FrameCount, then the tags: every byte up to the
  // body's end. A body shorter than 6 bytes, or whose last two bytes are not
  // an End tag, throws EFlashError.
  void ReadBody(TBitsEngine& be) override;
  // UI16 SpriteId, UI16 FrameCount, the tags and the End tag.
  void WriteBody(TBitsEngine& be) override;

  // Appends a tag to the control tags; a ShowFrame counts a frame.
  void AddTag(TSWFObject& tag);
};
