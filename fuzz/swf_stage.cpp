// Feeds arbitrary bytes to the SWF header reader (output/SWFHeaderReader.h)
// as the player's page uses it, plain and compressed headers: it must give a
// stage or a clear error, never read outside the bytes or inflate without
// bound.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/player/Page.h"
#include "platform/Streams.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    ReadSwfStage(std::vector<uint8_t>(data, data + size), "fuzz.swf");
  } catch (const EFlashError&) {
  }
  return 0;
}
