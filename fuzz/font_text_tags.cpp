// Feeds arbitrary bytes to the body readers of the font and text tags. The
// first byte picks the tag (DefineFont3, DefineFont2, DefineFontAlignZones,
// DefineFontName, DefineText, DefineText2, DefineEditText), the rest is the
// body. Whatever the bytes, reading ends normally or with an EFlashError. A
// body that reads and writes again must give bytes that read back and write
// to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/FontTags.h"
#include "swf/SWFConst.h"
#include "swf/TextTags.h"

namespace {

std::unique_ptr<TSWFObject> NewTag(uint8_t selector) {
  switch (selector % 7) {
    case 0:
      return std::make_unique<TSWFDefineFont3>();
    case 1: {
      auto f = std::make_unique<TSWFDefineFont3>();
      f->TagCode = tag::DefineFont2;
      return f;
    }
    case 2:
      return std::make_unique<TSWFDefineFontAlignZones>();
    case 3:
      return std::make_unique<TSWFDefineFontName>();
    case 4:
      return std::make_unique<TSWFDefineText>();
    case 5:
      return std::make_unique<TSWFDefineText2>();
    default:
      return std::make_unique<TSWFDefineEditText>();
  }
}

std::vector<uint8_t> Body(TSWFObject& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteBody(be);
  be.AlignBits(true);
  return ms.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t selector = data[0];
  auto tag = NewTag(selector);
  std::vector<uint8_t> first;
  try {
    ReadTagBody(*tag, data + 1, static_cast<uint32_t>(size - 1));
    first = Body(*tag);
  } catch (const EFlashError&) {
    return 0;  // rejected input (or a parsed value the format cannot write back)
  }
  auto again = NewTag(selector);
  ReadTagBody(*again, first.data(), static_cast<uint32_t>(first.size()));
  if (Body(*again) != first) __builtin_trap();
  // A copy writes the same bytes.
  auto copy = NewTag(selector);
  copy->Assign(*again);
  if (Body(*copy) != first) __builtin_trap();
  return 0;
}
