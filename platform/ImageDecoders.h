// The decoders behind the platform image loader (ImageDecoding.h): each turns
// the bytes of one image format into a TDecodedImage, whose pixels are laid
// out as the rows of an uncompressed BMP file: the BMP writer (BmpWriter.h)
// stores them as they are, and the bitmap reader can take them over without
// a copy (TBMPReader::Adopt).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Limits.h"
#include "platform/Streams.h"

// Largest width or height the loader accepts (the SWF fields are 16-bit) and
// the largest pixel buffer it allocates.
constexpr uint32_t IMAGE_MAX_DIMENSION = 65535;
constexpr std::size_t IMAGE_MAX_BYTES = MAX_PICTURE_BYTES;
// The reason given for an image file that ends before its image does.
inline constexpr char IMAGE_TRUNCATED[] = "the file is truncated";

// A malloc'd pixel buffer (calloc, so that untouched pages of a large picture
// cost nothing until written).
struct TFreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using TPixelBuffer = std::unique_ptr<uint8_t, TFreeDeleter>;

// Bytes of a BMP row of width pixels of bitCount bits, padded to four bytes.
constexpr uint64_t BmpStride(uint64_t width, int bitCount) {
  return (width * static_cast<uint64_t>(bitCount) + 31) / 32 * 4;
}

struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Alpha = 255;
};

// A decoded picture. BitCount 8: one palette index per pixel (all 256
// entries of Palette are written); 24: blue, green, red bytes; 32: blue,
// green, red, alpha bytes. The rows lie as in a BMP file: the bottom row
// first, each padded with zeros to four bytes (Stride); Row(y) counts from
// the top of the picture.
struct TDecodedImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int BitCount = 0;
  TPaletteEntry Palette[256];

  // Lays out a zero-filled buffer (its pages cost nothing until written, so
  // a damaged file that stops early does not touch the whole size). Fails
  // with "Cannot read image "NAME": ..." above 65535 pixels either way or
  // maxBytes (at most 1 GiB), and for an empty image.
  void Allocate(uint32_t width, uint32_t height, int bitCount, const std::string& name,
                std::size_t maxBytes);
  // Bytes of the pixels of one row, and of a padded row.
  std::size_t RowBytes() const { return static_cast<std::size_t>(Width) * (BitCount / 8); }
  std::size_t Stride() const { return static_cast<std::size_t>(BmpStride(Width, BitCount)); }
  std::size_t ImageBytes() const { return Stride() * Height; }
  // Row y of the picture, y = 0 being the top row.
  uint8_t* Row(uint32_t y) const { return Pixels.get() + (Height - 1 - y) * Stride(); }
  // All rows, bottom row first (null before Allocate or after TakePixels).
  const uint8_t* Data() const { return Pixels.get(); }
  // Hands the buffer over; the image is left without pixels.
  TPixelBuffer TakePixels() { return std::move(Pixels); }
  // Palette of 256 greys, entry i = (i, i, i).
  void SetGreyPalette();

 private:
  TPixelBuffer Pixels;
};

// Fails through FailImage for an empty image, one above 65535 pixels either
// way, or one whose BMP rows of bitCount bits would take more than maxBytes.
void CheckImageSize(uint32_t width, uint32_t height, int bitCount, const std::string& name,
                    std::size_t maxBytes);

// Throws EFlashError "Cannot read image "NAME": REASON".
[[noreturn]] void FailImage(const std::string& name, const std::string& reason);

// Each decoder fails through FailImage with the decoding library's reason;
// maxBytes is the size limit of the picture (at most IMAGE_MAX_BYTES).
TDecodedImage DecodePng(const uint8_t* data, std::size_t size, const std::string& name,
                        std::size_t maxBytes);
TDecodedImage DecodeGif(const uint8_t* data, std::size_t size, const std::string& name,
                        std::size_t maxBytes);
TDecodedImage DecodeJpeg(const uint8_t* data, std::size_t size, const std::string& name,
                         std::size_t maxBytes);
