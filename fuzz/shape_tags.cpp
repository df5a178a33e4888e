// Feeds arbitrary bytes to the body readers of the shape tags. The first byte
// picks the tag (DefineShape, DefineShape2, DefineShape3, DefineShape4), the
// rest is the body. Whatever the bytes, reading ends normally or with an
// EFlashError. A body that reads and writes again must give bytes that read
// back and write to the same bytes.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/SWFConst.h"
#include "swf/ShapeTags.h"

namespace {

std::unique_ptr<TSWFDefineShape> NewShape(uint8_t selector) {
  switch (selector & 3) {
    case 0:
      return std::make_unique<TSWFDefineShape>();
    case 1: {
      auto s = std::make_unique<TSWFDefineShape3>();
      s->TagCode = tag::DefineShape2;
      s->HasAlpha = false;
      return s;
    }
    case 2:
      return std::make_unique<TSWFDefineShape3>();
    default:
      return std::make_unique<TSWFDefineShape4>();
  }
}

std::vector<uint8_t> Body(TSWFDefineShape& s) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  s.WriteBody(be);
  return ms.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t selector = data[0];
  auto shape = NewShape(selector);
  std::vector<uint8_t> first;
  try {
    ReadTagBody(*shape, data + 1, static_cast<uint32_t>(size - 1));
    first = Body(*shape);
  } catch (const EFlashError&) {
    return 0;  // rejected input (or a parsed value the format cannot write back)
  }
  // What the writer produced is well formed: it must read and write again
  // unchanged.
  auto again = NewShape(selector);
  ReadTagBody(*again, first.data(), static_cast<uint32_t>(first.size()));
  if (Body(*again) != first) __builtin_trap();
  // A copy writes bytes that read back the same way too. (They may differ
  // from the original: a copy takes the focal point through its -1..1 value.)
  auto copy = NewShape(selector);
  copy->Assign(*again);
  std::vector<uint8_t> copied = Body(*copy);
  auto copyBack = NewShape(selector);
  ReadTagBody(*copyBack, copied.data(), static_cast<uint32_t>(copied.size()));
  if (Body(*copyBack) != copied) __builtin_trap();
  return 0;
}
