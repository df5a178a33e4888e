// Feeds arbitrary bytes to the body readers of the control tags. The first
// byte picks the tag, the rest is the body. A body that reads must also
// write, and what it writes must read back and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "swf/ControlTags.h"

namespace {

std::unique_ptr<TSWFObject> NewTag(uint8_t selector) {
  switch (selector % 5) {
    case 0:
      return std::make_unique<TSWFSetBackgroundColor>();
    case 1:
      return std::make_unique<TSWFFrameLabel>();
    case 2:
      return std::make_unique<TSWFProtect>();
    case 3:
      return std::make_unique<TSWFFileAttributes>();
    default:
      return std::make_unique<TSWFMetadata>();
  }
}

std::vector<uint8_t> Body(TSWFObject& t) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  t.WriteBody(be);
  return ms.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto tag = NewTag(data[0]);
  try {
    ReadTagBody(*tag, data + 1, static_cast<uint32_t>(size - 1));
  } catch (const EFlashError&) {
    return 0;
  }
  std::vector<uint8_t> first = Body(*tag);
  auto again = NewTag(data[0]);
  ReadTagBody(*again, first.data(), static_cast<uint32_t>(first.size()));
  if (Body(*again) != first) std::abort();
  return 0;
}
