// What a photo's EXIF block says about how to show it: the orientation the
// camera was held in and the moment the picture was taken.
//
// Only the header part of a file is read (JPEG segments before the image
// data, PNG chunks before IDAT), every length is checked against the bytes
// the file really holds, and the EXIF bytes themselves are parsed by libexif
// with a bounded amount of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct ImageMeta {
  int Orientation = 1;    // EXIF orientation 1..8 (1 when absent or invalid)
  std::string DateTaken;  // EXIF DateTimeOriginal "YYYY:MM:DD HH:MM:SS", empty if none
  // What the photographer wrote about the picture (UTF-8): the EXIF
  // ImageDescription, else XPComment, else UserComment; empty if none.
  std::string Description;
};

// The EXIF block caps the bytes handed to libexif.
constexpr std::size_t MaxExifBytes = 1 << 20;

// Reads the EXIF block of a JPEG (APP1 "Exif\0\0" segment) or a PNG (eXIf
// chunk). A file without EXIF, of another kind or with a damaged block gives
// the defaults. Throws EFileError naming the file when it cannot be opened
// or read, or is not a regular file (a pipe or device is never opened for
// reading, so it cannot block).
ImageMeta ReadImageMeta(const std::string& path);

// The same for the bytes of a whole file (or its first part); never throws.
ImageMeta ReadImageMetaBytes(const uint8_t* data, std::size_t size);
