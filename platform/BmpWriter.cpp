/*
 * Builds a BMP file in memory from a decoded image: a 14-byte file header and a 40-byte info
 * header filled little-endian by Put16 and Put32, then, for 8-bit images only, a 256-entry palette
 * in blue, green, red, alpha order, then the pixel rows copied unchanged. The stream is rewound
 * before it is returned.
 */
#include "platform/BmpWriter.h"

namespace {

// BMP stores every field low byte first; bits of v above the sixteenth are dropped here, so Put32
// passes the upper half on separately.
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

TMemoryStream WriteBitmapFile(const TDecodedImage& image) {
  const std::size_t paletteBytes = image.BitCount == 8 ? 256 * 4 : 0;
  // For an 8-bit image the pixels start at 14 + 40 + 1024 = 1078; for 24- and 32-bit images, which
  // carry no palette, at 54.
  const std::size_t dataOffset = 14 + 40 + paletteBytes;
  // The decoder's rows are already BMP rows: bottom row first, padded.
  const std::size_t imageSize = image.ImageBytes();
  const std::size_t fileSize = dataOffset + imageSize;

  // Every byte not named is zero, so the reserved words and the colours-used and colours-important
  // counts stay 0.
  uint8_t head[14 + 40] = {'B', 'M'};
  Put32(head + 2, static_cast<uint32_t>(fileSize));
  Put32(head + 10, static_cast<uint32_t>(dataOffset));
  Put32(head + 14, 40);
  Put32(head + 18, image.Width);
  Put32(head + 22, image.Height);  // positive: bottom row first
  Put16(head + 26, 1);
  Put16(head + 28, static_cast<uint32_t>(image.BitCount));
  Put32(head + 30, 0);  // no compression
  Put32(head + 34, static_cast<uint32_t>(imageSize));
  Put32(head + 38, 2835);  // 72 dpi
  Put32(head + 42, 2835);

  TMemoryStream out;
  out.Reserve(fileSize);
  out.WriteBuffer(head, sizeof head);
  if (paletteBytes) {
    uint8_t palette[256 * 4];
    for (int i = 0; i < 256; ++i) {
      const TPaletteEntry& e = image.Palette[i];
      palette[4 * i] = e.Blue;
      palette[4 * i + 1] = e.Green;
      palette[4 * i + 2] = e.Red;
      palette[4 * i + 3] = e.Alpha;
    }
    out.WriteBuffer(palette, sizeof palette);
  }
  if (imageSize) out.WriteBuffer(image.Data(), imageSize);
  // Rewound so that a caller can read the file from its first byte without seeking.
  out.SetPosition(0);
  return out;
}
