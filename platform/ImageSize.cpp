#include "platform/ImageSize.h"

#include <cstring>

namespace {

[[noreturn]] void Fail(const std::string& name, const std::string& problem) {
  throw EImageSizeError(name + ": " + problem);
}

// Reads exactly count bytes or fails with "truncated" for the named file.
void ReadExactly(TStream& s, void* buffer, std::size_t count, const std::string& name,
                 const char* what) {
  if (s.Read(buffer, count) != count) Fail(name, std::string("the file ends inside its ") + what);
}

uint16_t BE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint32_t BE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t LE16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t LE32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::pair<int32_t, int32_t> Checked(int64_t w, int64_t h, const std::string& name) {
  if (w <= 0 || h <= 0)
    Fail(name, "the image has no pixels (" + std::to_string(w) + " x " + std::to_string(h) + ")");
  if (w > INT32_MAX || h > INT32_MAX) Fail(name, "the image size is out of range");
  return {static_cast<int32_t>(w), static_cast<int32_t>(h)};
}

// PNG: the signature, then the IHDR chunk, which must come first.
std::pair<int32_t, int32_t> PngSize(TStream& s, const std::string& name) {
  uint8_t rest[16];  // from just after the signature: length, type, width, height
  ReadExactly(s, rest, 16, name, "PNG header");
  if (BE32(rest) != 13 || std::memcmp(rest + 4, "IHDR", 4) != 0)
    Fail(name, "the PNG file does not begin with its IHDR chunk");
  const uint32_t w = BE32(rest + 8), h = BE32(rest + 12);
  // PNG limits both to 2^31 - 1.
  if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) Fail(name, "the PNG image size is out of range");
  return Checked(w, h, name);
}

// GIF: the logical screen size, which is the size of the decoded picture.
std::pair<int32_t, int32_t> GifSize(const uint8_t* head, const std::string& name) {
  if (std::memcmp(head, "GIF87a", 6) != 0 && std::memcmp(head, "GIF89a", 6) != 0)
    Fail(name, "unknown GIF version");
  return Checked(LE16(head + 6), LE16(head + 8), name);
}

// BMP: the file header, then an info header whose own size tells its form.
// The caller has read the first 10 bytes ("BM", file size, reserved).
std::pair<int32_t, int32_t> BmpSize(TStream& s, const std::string& name) {
  // Pixel offset, then the info header's size, width and height.
  uint8_t info[16];
  ReadExactly(s, info, sizeof info, name, "BMP header");
  const uint32_t infoSize = LE32(info + 4);
  if (infoSize == 12) {  // BITMAPCOREHEADER: 16-bit unsigned sizes
    return Checked(LE16(info + 8), LE16(info + 10), name);
  }
  if (infoSize < 40) Fail(name, "unknown BMP header (size " + std::to_string(infoSize) + ")");
  // BITMAPINFOHEADER and its successors: signed 32-bit sizes; a negative
  // height marks a top-down picture.
  const int64_t w = static_cast<int32_t>(LE32(info + 8));
  int64_t h = static_cast<int32_t>(LE32(info + 12));
  if (h < 0) h = -h;
  return Checked(w, h, name);
}

// JPEG: walk the marker segments up to the first start-of-frame.
std::pair<int32_t, int32_t> JpegSize(TStream& s, const std::string& name) {
  for (;;) {
    uint8_t b;
    // Find the next marker: an FF, then any number of FF fill bytes.
    if (s.Read(&b, 1) != 1) Fail(name, "the JPEG file ends before its frame header");
    if (b != 0xFF) Fail(name, "damaged JPEG file (a segment is followed by stray data)");
    do {
      if (s.Read(&b, 1) != 1) Fail(name, "the JPEG file ends before its frame header");
    } while (b == 0xFF);
    const uint8_t marker = b;
    // Markers without a length.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
    if (marker == 0xD8) continue;
    if (marker == 0xD9 || marker == 0x00) Fail(name, "the JPEG file has no frame header");
    uint8_t len[2];
    ReadExactly(s, len, 2, name, "JPEG segment");
    const uint16_t length = BE16(len);
    if (length < 2) Fail(name, "damaged JPEG segment length");
    // Start of frame: SOF0..SOF15 except DHT (C4), JPG (C8) and DAC (CC).
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
      if (length < 7) Fail(name, "damaged JPEG frame header");
      uint8_t sof[5];
      ReadExactly(s, sof, sizeof sof, name, "JPEG frame header");
      return Checked(BE16(sof + 3), BE16(sof + 1), name);
    }
    if (marker == 0xDA) Fail(name, "the JPEG file has no frame header before its image data");
    // Skip the segment, making sure the file really holds it.
    const int64_t skip = length - 2;
    if (s.Remaining() < skip) Fail(name, "the JPEG file ends inside a segment");
    s.Seek(skip, TSeekOrigin::Current);
  }
}

}  // namespace

std::pair<int32_t, int32_t> ReadImageSize(TStream& stream, const std::string& name) {
  uint8_t head[10];
  const std::size_t got = stream.Read(head, sizeof head);
  if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
    stream.Seek(static_cast<int64_t>(2) - static_cast<int64_t>(got), TSeekOrigin::Current);
    return JpegSize(stream, name);
  }
  if (got < sizeof head) Fail(name, "the file is too short to be an image");
  static const uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (std::memcmp(head, pngSig, 8) == 0) {
    stream.Seek(-2, TSeekOrigin::Current);
    return PngSize(stream, name);
  }
  if (std::memcmp(head, "GIF8", 4) == 0) return GifSize(head, name);
  if (head[0] == 'B' && head[1] == 'M') return BmpSize(stream, name);
  Fail(name, "not a JPEG, PNG, GIF or BMP image");
}

std::pair<int32_t, int32_t> ReadImageSize(const std::string& fileName) {
  TFileStream file(fileName, TFileMode::OpenRead);
  return ReadImageSize(file, fileName);
}
