// Feeds arbitrary text to the show-file reader (rows, delays, option
// directives, comments): it must end with rows or a one-line EShowOptionError
// naming the line, never crash, and every row it gives must have a valid
// delay and a name. Folders are not scanned.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/show/ShowFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const ShowDocument show = ParseShowText(text, "fuzz.show", "", DefaultDelaySeconds, false);
    for (const ImageRow& row : show.Rows) {
      const double delay = row.Delay;
      if (delay < MinDelaySeconds || delay > MaxDelaySeconds) std::abort();
      if (row.FullPath().empty()) std::abort();
    }
    SlideShowSettings settings;
    ApplyDirectives(show, settings);
  } catch (const EShowOptionError& e) {
    if (std::string(e.what()).rfind("fuzz.show:", 0) != 0) std::abort();
  }
  return 0;
}
