// A minimal EXIF block (little-endian TIFF data with an orientation and a
// date taken) put into JPEG bytes made by the test, for the list's sort by
// date and the window's upright thumbnails. Free of any toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace exif_fixture {

inline void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The APP1 segment: orientation 1..8 (0: none), date "YYYY:MM:DD HH:MM:SS"
// ("" for none).
inline std::vector<uint8_t> ExifSegment(int orientation, const std::string& date) {
  std::vector<uint8_t> tiff = {'I', 'I', 42, 0};
  Put32(tiff, 8);
  const unsigned entries = (orientation ? 1 : 0) + (date.empty() ? 0 : 1);
  const uint32_t exifIfd = 8 + 2 + 12 * entries + 4;
  Put16(tiff, entries);
  if (orientation) {
    Put16(tiff, 0x0112);  // Orientation, SHORT
    Put16(tiff, 3);
    Put32(tiff, 1);
    Put16(tiff, static_cast<unsigned>(orientation));
    Put16(tiff, 0);
  }
  if (!date.empty()) {
    Put16(tiff, 0x8769);  // the Exif IFD's offset, LONG
    Put16(tiff, 4);
    Put32(tiff, 1);
    Put32(tiff, exifIfd);
  }
  Put32(tiff, 0);
  if (!date.empty()) {
    Put16(tiff, 1);
    Put16(tiff, 0x9003);  // DateTimeOriginal, ASCII of 20 bytes
    Put16(tiff, 2);
    Put32(tiff, 20);
    Put32(tiff, exifIfd + 2 + 12 + 4);
    Put32(tiff, 0);
    tiff.insert(tiff.end(), date.begin(), date.end());
    tiff.resize(tiff.size() + 20 - date.size(), 0);
  }
  const std::size_t length = 2 + 6 + tiff.size();
  std::vector<uint8_t> segment = {0xFF,
                                  0xE1,
                                  static_cast<uint8_t>(length >> 8),
                                  static_cast<uint8_t>(length),
                                  'E',
                                  'x',
                                  'i',
                                  'f',
                                  0,
                                  0};
  for (uint8_t byte : tiff) segment.push_back(byte);
  return segment;
}

// JPEG bytes with the EXIF segment placed right after the start marker.
inline std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, int orientation,
                                     const std::string& date) {
  if (jpeg.size() < 2) return jpeg;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  const std::vector<uint8_t> segment = ExifSegment(orientation, date);
  out.insert(out.end(), segment.begin(), segment.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

}  // namespace exif_fixture
