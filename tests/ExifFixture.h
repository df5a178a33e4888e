// EXIF blocks written by libexif, and JPEG files carrying them, for the tests
// of orientation and date taken (the engine's and the window's alike: no
// test framework is used here, mistakes in a fixture throw).
#pragma once

#include <libexif/exif-data.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

constexpr std::size_t ExifPrefix = 6;  // "Exif\0\0" before the TIFF data

struct ExifFields {
  ExifByteOrder Order = EXIF_BYTE_ORDER_INTEL;
  int Orientation = -1;             // -1: no orientation tag
  const char* Date = nullptr;       // DateTimeOriginal, 19 characters, or none
  int ThumbnailOrientation = -1;    // orientation tag in IFD1, -1: none
  const char* PlainDate = nullptr;  // DateTime in IFD0 (not the date taken)
};

inline void AddShort(ExifData* ed, ExifIfd ifd, ExifTag tag, int value, ExifByteOrder order) {
  ExifEntry* e = exif_entry_new();
  exif_content_add_entry(ed->ifd[ifd], e);
  exif_entry_initialize(e, tag);
  exif_set_short(e->data, order, static_cast<ExifShort>(value));
  exif_entry_unref(e);
}

inline void AddDate(ExifData* ed, ExifIfd ifd, ExifTag tag, const char* text) {
  ExifEntry* e = exif_entry_new();
  exif_content_add_entry(ed->ifd[ifd], e);
  exif_entry_initialize(e, tag);  // ASCII, 20 bytes
  if (e->size != 20 || std::strlen(text) != 19)
    throw std::logic_error("an EXIF date is 19 characters and a NUL");
  std::memcpy(e->data, text, 20);
  exif_entry_unref(e);
}

// An EXIF block ("Exif\0\0" and TIFF data) written by libexif.
inline std::vector<uint8_t> MakeExif(const ExifFields& c) {
  ExifData* ed = exif_data_new();
  exif_data_set_byte_order(ed, c.Order);
  if (c.Orientation >= 0) AddShort(ed, EXIF_IFD_0, EXIF_TAG_ORIENTATION, c.Orientation, c.Order);
  if (c.ThumbnailOrientation >= 0)
    AddShort(ed, EXIF_IFD_1, EXIF_TAG_ORIENTATION, c.ThumbnailOrientation, c.Order);
  if (c.Date) AddDate(ed, EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, c.Date);
  if (c.PlainDate) AddDate(ed, EXIF_IFD_0, EXIF_TAG_DATE_TIME, c.PlainDate);
  unsigned char* data = nullptr;
  unsigned int size = 0;
  exif_data_save_data(ed, &data, &size);
  std::vector<uint8_t> out(data, data + size);
  std::free(data);
  exif_data_unref(ed);
  if (out.size() <= 14 || std::memcmp(out.data(), "Exif\0\0", 6) != 0)
    throw std::logic_error("libexif wrote no EXIF block");
  return out;
}

// jpeg with an APP1 segment holding block, placed right after SOI or, when
// afterJfif, after the JFIF APP0 segment libjpeg writes.
inline std::vector<uint8_t> InsertExifSegment(std::vector<uint8_t> jpeg,
                                              const std::vector<uint8_t>& block,
                                              bool afterJfif = false) {
  std::size_t at = 2;
  if (afterJfif) {
    if (jpeg.size() < 6 || jpeg[2] != 0xFF || jpeg[3] != 0xE0)
      throw std::logic_error("the JPEG has no JFIF segment");
    at = 4 + (jpeg[4] << 8 | jpeg[5]);
  }
  const std::size_t length = block.size() + 2;
  std::vector<uint8_t> app1 = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)};
  app1.insert(app1.end(), block.begin(), block.end());
  jpeg.insert(jpeg.begin() + static_cast<std::ptrdiff_t>(at), app1.begin(), app1.end());
  return jpeg;
}

// An EXIF block that gives only an orientation.
inline std::vector<uint8_t> OrientationExif(int orientation) {
  ExifFields c;
  c.Orientation = orientation;
  return MakeExif(c);
}

// jpeg with an orientation (0: none) and a date taken ("YYYY:MM:DD
// HH:MM:SS", "" for none) right after its start marker.
inline std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, int orientation,
                                     const std::string& date) {
  ExifFields c;
  if (orientation > 0) c.Orientation = orientation;
  if (!date.empty()) c.Date = date.c_str();
  return InsertExifSegment(jpeg, MakeExif(c));
}
