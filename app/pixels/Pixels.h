// Decoded pictures for the parts of the show that work on pixels: images
// scaled down before they go into the movie, the video's frames and the
// window's preview. Every format the movie takes (JPEG, PNG, GIF, BMP) is
// decoded into 8-bit RGBA, rows top-down, in the file's stored orientation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Streams.h"

// An image of the show that could not be read, decoded or prepared: Path
// names it, so that a caller can leave it out; the message says why.
class ESlideImageError : public EFlashError {
 public:
  ESlideImageError(const std::string& path, const std::string& message)
      : EFlashError(message), Path(path) {}
  std::string Path;
};

// Inside a catch handler: rethrows the failure being handled as an
// ESlideImageError of path (a message that does not name the file gets its
// name in front; running out of memory says so). Anything that is not an
// error of the engine goes on as it is.
[[noreturn]] void RethrowAsSlideImageError(const std::string& path);

struct RgbaImage {
  int32_t Width = 0;
  int32_t Height = 0;
  // Straight (not premultiplied) red, green, blue, alpha; Width * 4 bytes a
  // row, no padding.
  std::vector<uint8_t> Pixels;
  bool HasAlpha = false;  // some pixel is not opaque

  uint8_t* Row(int32_t y) { return Pixels.data() + static_cast<std::size_t>(y) * Width * 4; }
  const uint8_t* Row(int32_t y) const {
    return Pixels.data() + static_cast<std::size_t>(y) * Width * 4;
  }
};

// Decodes an image file. Pictures are opaque as the movie shows them: only a
// palette's transparent entry (GIF, palette PNG) stays transparent. Throws
// EFlashError "Cannot read image "NAME": ..." naming the file. With a
// smallest size wanted, a JPEG may be decoded smaller than it is stored
// (libjpeg's scaled decoding, in eighths), never below that size: much
// faster, and a fraction of the memory, for a picture shown small.
RgbaImage DecodeImagePixels(const std::string& path, int32_t minWidth = 0, int32_t minHeight = 0);

// True when the file's bytes are JPEG (whatever its name).
bool IsJpegFile(const std::string& path);

// Checks a JPEG that goes into a movie as it is the way every other output
// reads it: decoded (at an eighth of its size, so the check is cheap), a
// warning of corrupt data fails it with EFlashError "Cannot read image
// "NAME": ..." as it fails the video and a scaled-down copy. JPEGs whose
// colours the scaled decoder leaves alone (CMYK) are not checked here.
void CheckJpegData(const std::string& path);

// Scales a picture to width x height with a Lanczos filter.
RgbaImage ScalePixels(const RgbaImage& image, int32_t width, int32_t height);

// A baseline JPEG of the picture's colours at the given quality (1..100).
std::vector<uint8_t> EncodeJpeg(const RgbaImage& image, int quality);
