// Feeds arbitrary bytes to the JPEG frame-size reader, which walks the
// marker segments of a file before the image decides how to keep it. The
// walk must end on any input (truncated files, segment lengths below 2,
// endless fill bytes) without reading outside the data.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "composer/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  uint16_t width = 0, height = 0;
  if (ReadJpegFrameSize(stream, width, height)) {
    // A frame header was read: the walk stopped right after its size.
    if (stream.Position() < 11) __builtin_trap();
  } else if (width != 0 || height != 0) {
    __builtin_trap();  // nothing found must leave the size alone
  }
  return 0;
}
