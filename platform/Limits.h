// The most a decoder gives one picture: memory, and the scans of a
// progressive JPEG. The real limits keep a hostile file from taking more than
// a gigabyte or endless decoding time; a fuzz build (SLIDESHOW_FUZZ_CAPS, set
// by the SLIDESHOW_FUZZ option) lowers them so that each input decodes in
// microseconds, through the same code paths. 8 KiB still holds the widest
// row there is (65535 pixels at 1 bit).
#pragma once

#include <cstddef>
#include <string>

#ifdef SLIDESHOW_FUZZ_CAPS
inline constexpr std::size_t MAX_PICTURE_BYTES = std::size_t{1} << 13;
inline constexpr int MAX_JPEG_SCANS = 50;
#else
inline constexpr std::size_t MAX_PICTURE_BYTES = std::size_t{1} << 30;
// Real files have a handful of scans; many hundreds mean a damaged or hostile
// file (a progressive file may repeat its scans without end).
inline constexpr int MAX_JPEG_SCANS = 500;
#endif

// The limit as a message gives it ("1 GiB", "65536 bytes").
inline std::string PictureLimitText(std::size_t bytes) {
  return bytes == std::size_t{1} << 30 ? std::string("1 GiB") : std::to_string(bytes) + " bytes";
}
