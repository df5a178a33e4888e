// Feeds arbitrary bytes to the bitmap reader as a BMP file. Whatever the
// bytes, loading ends normally or with an EFlashError; a loaded bitmap has a
// consistent layout, and counting its colours (which may compact the palette)
// and copying it work on it without touching memory outside its buffer. The
// image character then builds its lossless data from the same file in place:
// the data inflates to exactly the size its format and size call for.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "composer/FlashObjects.h"
#include "readers/BMPReader.h"

namespace {

// Inflated bytes of the image's lossless data must be exactly the bytes its
// layout calls for.
void CheckLosslessData(const uint8_t* data, std::size_t size) {
  TFlashImage image(nullptr);
  TMemoryStream file(std::vector<uint8_t>(data, data + size));
  image.LoadFromBitmapStream(file);
  image.BuildLosslessData();
  if (image.HasReader()) __builtin_trap();  // the pixels must be gone
  const uint64_t w = image.Width, h = image.Height;
  uint64_t want = 0;
  switch (image.LosslessFormat) {
    case TFlashImage::FormatColorMapped:
      want = static_cast<uint64_t>(image.ColorCount) * (image.HasAlpha ? 4 : 3) +
             uint64_t{image.PaddedWidth} * h;
      if (image.PaddedWidth < w || image.PaddedWidth % 4) __builtin_trap();
      break;
    case TFlashImage::FormatRGB15:
      want = uint64_t{image.PaddedWidth} * 2 * h;
      if (image.PaddedWidth < w || image.PaddedWidth % 2) __builtin_trap();
      break;
    default:
      want = w * 4 * h;
      break;
  }
  auto* packed = static_cast<TMemoryStream*>(image.DataStream());
  if (!packed) __builtin_trap();
  std::vector<uint8_t> raw(static_cast<std::size_t>(want) + 1);
  uLongf got = static_cast<uLongf>(raw.size());
  if (uncompress(raw.data(), &got, packed->Memory(), static_cast<uLong>(packed->Size())) != Z_OK ||
      got != want) {
    __builtin_trap();
  }
  if (image.LosslessFormat == TFlashImage::FormatColorMapped) {
    const std::size_t table = static_cast<std::size_t>(image.ColorCount) * (image.HasAlpha ? 4 : 3);
    for (uint64_t y = 0; y < h; ++y)
      for (uint64_t x = 0; x < w; ++x)
        if (raw[table + y * image.PaddedWidth + x] >= image.ColorCount) __builtin_trap();
  }
}

}  // namespace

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
  // 16-bit channels are packed blue lowest and fit the pixel.
  if (reader.BitCount() == 16 && reader.RedBits() + reader.GreenBits() + reader.BlueBits() > 16)
    __builtin_trap();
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
    CheckLosslessData(data, size);
  }
  return 0;
}
