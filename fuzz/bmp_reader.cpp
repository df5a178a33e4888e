// Feeds arbitrary bytes to the bitmap reader as a BMP file. Whatever the
// bytes, loading ends normally or with an EFlashError; a loaded bitmap has a
// consistent layout, and counting its colours (which may compact the palette)
// and copying it work on it without touching memory outside its buffer.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "readers/BMPReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  TMemoryStream ms(std::vector<uint8_t>(data, data + size));
  TBMPReader reader;
  try {
    reader.LoadFromStream(ms, "fuzz.bmp");
  } catch (const EFlashError&) {
    return 0;
  }
  if (reader.Rows().size() != static_cast<std::size_t>(reader.RowCount()) ||
      static_cast<int64_t>(reader.Stride()) * reader.RowCount() != reader.ImageSize() ||
      reader.Height() <= 0 || reader.Width() <= 0) {
    __builtin_trap();
  }
  // Large bitmaps are valid but slow to scan; the small ones exercise the same code.
  if (reader.ImageSize() <= (1u << 22)) {
    const int colors = reader.CountColors();
    if (colors < 1) __builtin_trap();
    if (reader.TransparentIndex() >= (reader.BitCount() <= 8 ? 1 << reader.BitCount() : 0)) {
      __builtin_trap();
    }
    TBMPReader copy;
    copy.CopyFromBitmap(reader);
    if (copy.ImageSize() != reader.ImageSize()) __builtin_trap();
  }
  return 0;
}
