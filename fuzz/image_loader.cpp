// Feeds arbitrary bytes to the platform image loader. Decoding ends normally
// or with an EFlashError; what a decoder (PNG, GIF, JPEG) produces must be a
// BMP the bitmap reader accepts with the decoded size.
#include <cstddef>
#include <cstdint>

#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const TImageFileKind kind = DetectImageKind(data, size);
  TMemoryStream bmp;
  try {
    // A lower limit than the real one keeps each run small and fast.
    bmp = DecodeImageBytesToBitmap(data, size, "fuzz", std::size_t{16} << 20);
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
  if (kind != TImageFileKind::Bmp && reader.ImageSize() <= (1u << 22)) reader.CountColors();
  return 0;
}
