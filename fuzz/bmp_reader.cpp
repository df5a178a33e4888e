// Feeds arbitrary bytes to the bitmap reader as a BMP file. Whatever the
// bytes, loading ends normally or with an EFlashError; a loaded bitmap has a
// consistent layout, and counting its colours (which may compact the palette)
// and copying it work on it without touching memory outside its buffer. The
// image character then builds its lossless data from the loaded bitmap in
// place: the data inflates to exactly the size its format and size call for.
#include <libdeflate.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "composer/FlashObjects.h"
#include "fuzz/SanitizerOptions.h"
#include "readers/BMPReader.h"

namespace {

// The compressor of the lossless data is a block of about a megabyte. The
// sanitizer's allocator maps every block that large afresh, which would cost
// more than the rest of an input; one freed block is kept for the next
// input instead. (Blocks carry their size in front.)
constexpr std::size_t kHead = 16;
void* keptBlock = nullptr;

void* KeepingAlloc(std::size_t size) {
  if (keptBlock && *static_cast<std::size_t*>(keptBlock) == size) {
    void* block = keptBlock;
    keptBlock = nullptr;
    return static_cast<char*>(block) + kHead;
  }
  auto* block = static_cast<std::size_t*>(std::malloc(size + kHead));
  if (!block) return nullptr;
  *block = size;
  return reinterpret_cast<char*>(block) + kHead;
}

void KeepingFree(void* p) {
  if (!p) return;
  std::free(keptBlock);
  keptBlock = static_cast<char*>(p) - kHead;
}

// Inflated bytes of the image's lossless data must be exactly the bytes its
// layout calls for.
void CheckLosslessData(TFlashImage& image) {
  image.PrepareLossless();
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
  // One byte more than wanted, so that longer data shows; inflating writes
  // every byte it reports.
  const std::size_t room = static_cast<std::size_t>(want) + 1;
  std::unique_ptr<uint8_t[]> raw(new uint8_t[room]);
  uLongf got = static_cast<uLongf>(room);
  if (uncompress(raw.get(), &got, packed->Memory(), static_cast<uLong>(packed->Size())) != Z_OK ||
      got != want) {
    __builtin_trap();
  }
  if (image.LosslessFormat == TFlashImage::FormatColorMapped) {
    const std::size_t table = static_cast<std::size_t>(image.ColorCount) * (image.HasAlpha ? 4 : 3);
    const uint8_t count = static_cast<uint8_t>(image.ColorCount);  // 256 gives 0: every index
    for (uint64_t y = 0; y < h && count; ++y) {
      const uint8_t* row = raw.get() + table + y * image.PaddedWidth;
      uint8_t top = 0;
      for (uint64_t x = 0; x < w; ++x) top = row[x] > top ? row[x] : top;
      if (top >= count) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  libdeflate_set_memory_allocator(KeepingAlloc, KeepingFree);
  return 0;
}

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
    // The image character gets the bitmap as loading the file gives it,
    // before counting compacts the palette.
    TFlashImage image(nullptr);
    image.Reader().CopyFromBitmap(reader);
    const int colors = reader.CountColors();
    if (colors < 1) __builtin_trap();
    if (reader.TransparentIndex() >= (reader.BitCount() <= 8 ? 1 << reader.BitCount() : 0)) {
      __builtin_trap();
    }
    TBMPReader copy;
    copy.CopyFromBitmap(reader);
    if (copy.ImageSize() != reader.ImageSize()) __builtin_trap();
    CheckLosslessData(image);
  }
  return 0;
}
