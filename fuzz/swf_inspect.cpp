// Fuzz target: listing a whole SWF file (plain or zlib-compressed) with the
// engine's tag readers, as `slideshow inspect` does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/SwfInspect.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    InspectSwf(std::vector<uint8_t>(data, data + size), "fuzz.swf");
  } catch (const EFlashError&) {
  }
  return 0;
}
