// Feeds arbitrary bytes to the platform image loader. Decoding ends normally
// or with an EFlashError; what a decoder (PNG, GIF, JPEG) produces must be a
// BMP the bitmap reader accepts with the decoded size, and the picture the
// reader takes over without a copy must be that same bitmap.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/SanitizerOptions.h"
#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // A limit given below the build's own (small in a fuzz build, see
  // platform/Limits.h), so that the given limit is the one that refuses.
  constexpr std::size_t kLimit = IMAGE_MAX_BYTES / 2;
  const TImageFileKind kind = DetectImageKind(data, size);
  TMemoryStream bmp;
  try {
    bmp = DecodeImageBytesToBitmap(data, size, "fuzz", kLimit);
  } catch (const EFlashError&) {
    return 0;
  }
  TBMPReader reader;
  try {
    reader.LoadFromStream(bmp, "fuzz");
  } catch (const EFlashError&) {
    if (kind == TImageFileKind::Bmp) return 0;  // passed through as it came
    __builtin_trap();
  }
  if (kind == TImageFileKind::Bmp) return 0;
  if (reader.ImageSize() <= (1u << 22)) {
    // The same bytes decode the same way again, into a picture the reader
    // takes over.
    TBMPReader adopted;
    adopted.Adopt(DecodeImageBytes(data, size, "fuzz", kLimit));
    if (adopted.ImageSize() != reader.ImageSize() || adopted.BitCount() != reader.BitCount() ||
        adopted.TransparentIndex() != reader.TransparentIndex() ||
        std::memcmp(adopted.Pixels(), reader.Pixels(), reader.ImageSize()) != 0 ||
        std::memcmp(adopted.Palette(), reader.Palette(), sizeof(TRGBQuad) * 256) != 0) {
      __builtin_trap();
    }
    reader.CountColors();
  }
  return 0;
}
