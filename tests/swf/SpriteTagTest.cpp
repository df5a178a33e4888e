// The DefineSprite tag: its fields and control tags, written and read back.
#include "DataTagsTestUtil.h"
#include "swf/ControlTags.h"
#include "swf/PlaceTags.h"
#include "swf/SpriteTag.h"

namespace {

std::unique_ptr<TSWFObject> Sprite(uint16_t id, bool placed) {
  auto s = std::make_unique<TSWFDefineSprite>();
  s->SpriteId = id;
  if (placed) {
    TSWFPlaceObject2 place;
    place.SetCharacterId(3);
    place.Depth = 1;
    s->AddTag(place);
    TSWFShowFrame frame;
    s->AddTag(frame);
  }
  return s;
}

std::unique_ptr<TSWFObject> Blank() {
  return std::make_unique<TSWFDefineSprite>();
}

const datatags::TWriteCase kCases[] = {
    // Header 0x09C6 (code 39, 6 bytes): ID, no frames, End.
    {"empty", [] { return Sprite(7, false); }, Blank, "C6 09 07 00 00 00 00 00", true},
    // A PlaceObject2 of character 3 at depth 1 (flags 0x02), a ShowFrame
    // (one frame counted), End.
    {"one frame", [] { return Sprite(0x1234, true); }, Blank,
     "CF 09 34 12 01 00 85 06 02 01 00 03 00 40 00 00 00", true},
};

TEST(DefineSprite, WritesHeaderFieldsTagsAndEnd) {
  datatags::CheckWriteCases(std::begin(kCases), std::end(kCases));
}

TEST(DefineSprite, RefusesABodyWithoutItsEndTag) {
  const char* const bodies[] = {"07 00 00 00 00", "07 00 01 00 40 00", "07 00 01 00 40 00 00 01"};
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    TSWFDefineSprite s;
    EXPECT_THROW(datatags::ReadHexBody(s, body), EFlashError);
  }
}

}  // namespace
