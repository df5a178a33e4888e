// Feeds arbitrary bytes to the JPEG frame-size reader and to the forward
// walk, which walk the marker segments (and the walk the scans) of a file
// before the image decides how to keep it. Both must end on any input
// (truncated files, segment lengths below 2, endless fill bytes) without
// reading outside the data.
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
  stream.SetPosition(0);
  const TJpegLayout layout = ReadJpegLayout(stream);
  // A whole stream starts with FF D8 and holds an end marker after it.
  if (layout.Complete && (size < 4 || data[0] != 0xFF || data[1] != 0xD8)) __builtin_trap();
  if (layout.FrameMarker == 0 && (layout.Width || layout.Height || layout.Components))
    __builtin_trap();
  return 0;
}
