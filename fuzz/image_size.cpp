// Feeds arbitrary bytes to the image-size reader. It must either report a
// positive width and height or fail with its own error; it must never read
// outside the bytes or loop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ImageSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TMemoryStream ms(std::vector<uint8_t>(data, data + size));
  try {
    const auto [w, h] = ReadImageSize(ms, "fuzz");
    if (w <= 0 || h <= 0) std::abort();
  } catch (const EImageSizeError&) {
  } catch (const EStreamError&) {
  }
  return 0;
}
