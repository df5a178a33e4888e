/*
 * Routes image bytes to the PNG, GIF or JPEG decoder chosen by their signature and turns the
 * decoded picture into a BMP file in memory, while BMP bytes are copied through unchanged.
 * CheckImageSize and FailImage are shared by every decoder, and TDecodedImage::Allocate always
 * runs the size check before it allocates, so no decoder gets a buffer past the limits.
 */
#include "platform/ImageDecoding.h"

#include <algorithm>
#include <cstring>

#include "platform/BmpWriter.h"
#include "platform/ImageDecoders.h"

void FailImage(const std::string& name, const std::string& reason) {
  throw EFlashError("Cannot read image \"" + name + "\": " + reason);
}

void CheckImageSize(uint32_t width, uint32_t height, int bitCount, const std::string& name,
                    std::size_t maxBytes) {
  if (width == 0 || height == 0) FailImage(name, "the image is empty");
  if (width > IMAGE_MAX_DIMENSION || height > IMAGE_MAX_DIMENSION) {
    FailImage(name, "image size " + std::to_string(width) + " x " + std::to_string(height) +
                        " is above 65535 pixels");
  }
  // The padded BMP rows must fit as well.
  const uint64_t bytes = BmpStride(width, bitCount) * height;
  maxBytes = std::min(maxBytes, IMAGE_MAX_BYTES);
  // Example: a row of 3 pixels of 24 bits takes (72 + 31) / 32 * 4 = 12 bytes, so a 3 x 2 picture
  // needs 24 bytes.
  if (bytes > maxBytes) {
    FailImage(name, "image of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is larger than " + PictureLimitText(maxBytes));
  }
}

void TDecodedImage::Allocate(uint32_t width, uint32_t height, int bitCount, const std::string& name,
                             std::size_t maxBytes) {
  CheckImageSize(width, height, bitCount, name, maxBytes);
  Width = width;
  Height = height;
  BitCount = bitCount;
  // The size was checked just above, so ImageBytes stays within maxBytes. Zeroed memory also
  // leaves the row padding at zero, as BMP rows need.
  Pixels.reset(static_cast<uint8_t*>(std::calloc(ImageBytes(), 1)));
  if (!Pixels) FailImage(name, "out of memory");
}

void TDecodedImage::SetGreyPalette() {
  for (int i = 0; i < 256; ++i) {
    const uint8_t v = static_cast<uint8_t>(i);
    Palette[i] = TPaletteEntry{v, v, v, 255};
  }
}

bool IsDecodableImage(const std::string& fileName) {
  return ReadImageKind(fileName) != TImageFileKind::Unknown;
}

TDecodedImage DecodeImageBytes(const uint8_t* data, std::size_t size, const std::string& name,
                               std::size_t maxBytes) {
  switch (DetectImageKind(data, size)) {
    case TImageFileKind::Png:
      return DecodePng(data, size, name, maxBytes);
    case TImageFileKind::Gif:
      return DecodeGif(data, size, name, maxBytes);
    case TImageFileKind::Jpeg:
      return DecodeJpeg(data, size, name, maxBytes);
    // BMP bytes are refused here; DecodeImageBytesToBitmap copies them before they reach this
    // switch.
    case TImageFileKind::Bmp:
    case TImageFileKind::Unknown:
      break;
  }
  FailImage(name, "not a supported image");
}

TMemoryStream DecodeImageBytesToBitmap(const uint8_t* data, std::size_t size,
                                       const std::string& name, std::size_t maxBytes) {
  // A BMP is copied whole with no size check or decoding, and rewound so the bitmap reader starts
  // at its header.
  if (DetectImageKind(data, size) == TImageFileKind::Bmp) {
    TMemoryStream out(std::vector<uint8_t>(data, data + size));
    out.SetPosition(0);
    return out;
  }
  return WriteBitmapFile(DecodeImageBytes(data, size, name, maxBytes));
}

TMemoryStream DecodeImageToBitmap(const std::string& fileName) {
  TMemoryStream file;
  file.LoadFromFile(fileName);
  // The whole file is loaded first, and its name appears in any error, with the default size
  // limit.
  return DecodeImageBytesToBitmap(file.Memory(), static_cast<std::size_t>(file.Size()), fileName);
}
