// Feeds arbitrary bytes to the readers of the data-carrying tags (bitmaps,
// sounds, video frames). The first byte picks the tag (and, for stream
// blocks, the stream's compression); the rest is the body. A body the reader
// accepts is written again, which must work as well.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "swf/BitmapTags.h"
#include "swf/SoundTags.h"

namespace {

std::unique_ptr<TSWFObject> MakeTag(uint8_t selector) {
  switch (selector % 11) {
    case 0:
      return std::make_unique<TSWFDefineBits>();
    case 1:
      return std::make_unique<TSWFDefineBitsJPEG2>();
    case 2:
      return std::make_unique<TSWFDefineBitsJPEG3>();
    case 3:
      return std::make_unique<TSWFDefineBitsLossless>();
    case 4:
      return std::make_unique<TSWFDefineBitsLossless2>();
    case 5:
      return std::make_unique<TSWFDefineSound>();
    case 6:
      return std::make_unique<TSWFSoundStreamHead>();
    case 7:
      return std::make_unique<TSWFSoundStreamHead2>();
    case 8:
      return std::make_unique<TSWFVideoFrame>();
    default: {
      auto block = std::make_unique<TSWFSoundStreamBlock>();
      block->StreamSoundCompression = static_cast<uint8_t>(selector >> 4);
      return block;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::unique_ptr<TSWFObject> tag = MakeTag(data[0]);
  try {
    ReadTagBody(*tag, data + 1, static_cast<uint32_t>(size - 1));
  } catch (const EFlashError&) {
    return 0;
  }
  std::vector<uint8_t> out = WriteToBytes(*tag);
  if (out.size() < tag->BodySize) __builtin_trap();
  return 0;
}
