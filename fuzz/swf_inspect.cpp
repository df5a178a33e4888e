// Fuzz target: listing a whole SWF file (plain or zlib-compressed) with the
// engine's tag readers, as `slideshow inspect` does: the movie is read as a
// stream, summed up and its frames gathered into runs. A small hold makes
// longer listings take the path that reads the movie a second time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/inspect/Inspect.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> file(data, data + size);
  try {
    std::size_t lines = 0;
    WriteSwfListing([&] { return std::make_unique<TMemoryStream>(file); }, "fuzz.swf", false,
                    [&](const std::string&) { ++lines; }, 512);
  } catch (const EFlashError&) {
  }
  return 0;
}
