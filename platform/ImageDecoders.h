// The decoders behind the platform image loader (ImageDecoding.h): each turns
// the bytes of one image format into a TDecodedImage, the pixel form the BMP
// writer (BmpWriter.h) stores as an uncompressed BMP file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/Streams.h"

// Largest width or height the loader accepts (the SWF fields are 16-bit) and
// the largest pixel buffer it allocates.
constexpr uint32_t IMAGE_MAX_DIMENSION = 65535;
constexpr std::size_t IMAGE_MAX_BYTES = std::size_t{1} << 30;

struct TPaletteEntry {
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  uint8_t Alpha = 255;
};

// A decoded picture, rows top-down without padding. BitCount 8: one palette
// index per pixel (all 256 entries of Palette are written); 24: blue, green,
// red bytes; 32: blue, green, red, alpha bytes.
struct TDecodedImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  int BitCount = 0;
  TPaletteEntry Palette[256];

  // Lays out a zero-filled buffer (its pages cost nothing until written, so
  // a damaged file that stops early does not touch the whole size). Fails
  // with "Cannot read image "NAME": ..." above 65535 pixels either way or
  // 1 GiB, and for an empty image.
  void Allocate(uint32_t width, uint32_t height, int bitCount, const std::string& name);
  std::size_t RowBytes() const { return static_cast<std::size_t>(Width) * (BitCount / 8); }
  uint8_t* Row(uint32_t y) const { return Pixels.get() + y * RowBytes(); }
  // Palette of 256 greys, entry i = (i, i, i).
  void SetGreyPalette();

 private:
  struct FreeDeleter {
    void operator()(uint8_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint8_t, FreeDeleter> Pixels;
};

// Throws EFlashError "Cannot read image "NAME": REASON".
[[noreturn]] void FailImage(const std::string& name, const std::string& reason);

// Each decoder fails through FailImage with the decoding library's reason.
TDecodedImage DecodePng(const uint8_t* data, std::size_t size, const std::string& name);
TDecodedImage DecodeGif(const uint8_t* data, std::size_t size, const std::string& name);
TDecodedImage DecodeJpeg(const uint8_t* data, std::size_t size, const std::string& name);
