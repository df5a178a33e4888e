// Feeds arbitrary bytes to the EXIF reader: JPEG segments and PNG chunks are
// walked by hand, the block inside by libexif. It must give an orientation
// of 1..8 and either no date or one of the EXIF form, and never read outside
// the bytes, loop or take unbounded memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/ImageMeta.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const ImageMeta meta = ReadImageMetaBytes(data, size);
  if (meta.Orientation < 1 || meta.Orientation > 8) std::abort();
  if (!meta.DateTaken.empty() && meta.DateTaken.size() != 19) std::abort();
  return 0;
}
