// Feeds arbitrary bytes to the PlaceObject2 and PlaceObject3 body readers.
// The first byte picks the class (bit 0), whether clip actions are parsed
// (bit 1), whether a PlaceObject3 reads a PlaceObject2 body (bit 2) and the
// SWF version (bits 4-7 plus 3, so 3 to 18); the rest is the body. A body
// the reader accepts is written, read back and written again: the two writes
// must be equal.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/PlaceTags.h"

namespace {

std::unique_ptr<TSWFPlaceObject2> MakeTag(uint8_t selector, uint8_t version) {
  std::unique_ptr<TSWFPlaceObject2> tag;
  if (selector & 1) {
    auto po3 = std::make_unique<TSWFPlaceObject3>();
    po3->SaveAsPlaceObject2 = (selector & 4) != 0;
    tag = std::move(po3);
  } else {
    tag = std::make_unique<TSWFPlaceObject2>();
  }
  tag->ParseActions = (selector & 2) != 0;
  tag->SWFVersion = version;
  return tag;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t selector = data[0];
  uint8_t version = static_cast<uint8_t>((selector >> 4) + 3);
  std::unique_ptr<TSWFPlaceObject2> tag = MakeTag(selector, version);
  try {
    ReadTagBody(*tag, data + 1, static_cast<uint32_t>(size - 1));
  } catch (const EFlashError&) {
    return 0;
  }
  std::vector<uint8_t> first;
  try {
    first = WriteToBytes(*tag);
  } catch (const EFlashError&) {
    // Parsed actions the action writer refuses (a branch that no longer
    // fits, ...); raw clip actions are always written back.
    if (!tag->ParseActions) __builtin_trap();
    return 0;
  }
  // Writing may have raised the version the clip event flags are read with.
  std::unique_ptr<TSWFPlaceObject2> again = MakeTag(selector, tag->SWFVersion);
  TMemoryStream ms(first);
  TBitsEngine be(ms);
  TSWFTagHeader h = ReadTagHeader(be);
  ReadTagBody(*again, first.data() + h.HeaderLength, h.Length);
  std::vector<uint8_t> second = WriteToBytes(*again);
  if (second != first) __builtin_trap();
  return 0;
}
