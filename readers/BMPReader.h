// The bitmap reader: reads a Windows BMP file (or a BMP held in a stream)
// into an uncompressed in-memory bitmap with its palette, and answers what
// the image character asks before it writes a lossless SWF bitmap: size, bits
// per pixel, palette, rows, a transparent palette entry and the number of
// colours used (compacting the palette of 4- and 8-bit images on the way).
//
// Accepted files: the OS/2 core header (12 bytes) and the Windows info
// headers of 40, 52, 56, 108 and 124 bytes (the longer ones carry the channel
// masks inside the header); uncompressed, bit-field, RLE8 and RLE4 pixel
// data; 1, 4, 8, 16, 24 and 32 bits per pixel. A top-down file (negative
// height) is stored like a bottom-up one, so that Rows()[0] is always the
// bottom row of the picture and Height() is positive.
//
// Channel masks are cut to the pixel's bits; masks that overlap, are not
// one run of bits, or leave a colour channel without bits are refused. 32-bit
// bit-field files whose masks are not the usual byte layout (blue, green,
// red, alpha bytes) are converted to that layout on loading, so that every
// 32-bit bitmap of the reader holds blue, green, red and alpha bytes; 16-bit
// ones are repacked with the same channel widths, blue lowest, then green,
// then red, so that the channel bit counts describe every 16-bit bitmap.
//
// Input is hostile: headers are checked against the bytes the stream really
// holds, sizes above 65535 pixels either way or above 1 GiB of pixels are
// refused with an EFlashError naming the file, run-length data never writes
// outside the bitmap, and pixel data that ends before the last row (or, run-
// length coded, before its end-of-bitmap code) is refused as truncated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageDecoders.h"
#include "platform/Streams.h"

// BMP compression values.
constexpr uint32_t BI_RGB = 0;
constexpr uint32_t BI_RLE8 = 1;
constexpr uint32_t BI_RLE4 = 2;
constexpr uint32_t BI_BITFIELDS = 3;

// Largest width or height the reader accepts (the SWF fields are 16-bit).
constexpr int32_t BMP_MAX_DIMENSION = 65535;
// Largest pixel buffer the reader allocates.
constexpr std::size_t BMP_MAX_IMAGE_BYTES = MAX_PICTURE_BYTES;

// A channel value of bits bits (0 to 32) scaled to 8 bits: wider channels
// keep their top 8 bits, narrower ones are stretched so that their largest
// value gives 255. No bits give 0.
constexpr uint8_t ScaleChannelTo8(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  return static_cast<uint8_t>(uint64_t{value} * 255u / ((uint64_t{1} << bits) - 1u));
}

// The 40-byte Windows info header, field by field (little-endian in files).
struct TBitmapInfoHeader {
  uint32_t Size = 40;
  int32_t Width = 0;
  int32_t Height = 0;  // positive: rows stored bottom-up
  uint16_t Planes = 1;
  uint16_t BitCount = 0;
  uint32_t Compression = BI_RGB;
  uint32_t ImageSize = 0;
  int32_t XPelsPerMeter = 0;
  int32_t YPelsPerMeter = 0;
  uint32_t ClrUsed = 0;
  uint32_t ClrImportant = 0;
};

// One palette entry as stored: blue, green, red, and the reserved byte that
// serves as alpha.
struct TRGBQuad {
  uint8_t Blue = 0;
  uint8_t Green = 0;
  uint8_t Red = 0;
  uint8_t Alpha = 0;
};

// The description of a bitmap: the header and 256 palette entries. For 16-
// and 32-bit bit-field bitmaps the first three entries hold the red, green
// and blue masks instead (read and written through Mask / SetMask).
struct TBitmapInfo {
  TBitmapInfoHeader Header;
  TRGBQuad Colors[256] = {};

  // Mask 0 red, 1 green, 2 blue: the palette slot read as a little-endian
  // 32-bit value.
  uint32_t Mask(int channel) const;
  void SetMask(int channel, uint32_t mask);
};

class TBMPReader {
 public:
  // An empty reader: header size 40, planes 1, everything else 0, no
  // transparent entry.
  TBMPReader();
  ~TBMPReader();
  TBMPReader(const TBMPReader&) = delete;
  TBMPReader& operator=(const TBMPReader&) = delete;

  // ---- header values
  int32_t Width() const { return Info_.Header.Width; }
  int32_t Height() const { return Info_.Header.Height; }
  uint16_t BitCount() const { return Info_.Header.BitCount; }
  uint32_t Compression() const { return Info_.Header.Compression; }
  uint32_t ImageSize() const { return Info_.Header.ImageSize; }
  // Plain writes into the header; they do not touch the pixel buffer.
  void SetWidth(int32_t value) { Info_.Header.Width = value; }
  void SetHeight(int32_t value) { Info_.Header.Height = value; }
  void SetBitCount(uint16_t value) { Info_.Header.BitCount = value; }
  void SetCompression(uint32_t value) { Info_.Header.Compression = value; }
  void SetImageSize(uint32_t value) { Info_.Header.ImageSize = value; }

  // The whole description (header and palette).
  const TBitmapInfo& Info() const { return Info_; }

  // ---- making a bitmap
  // Lays out and creates a zero-filled pixel buffer of width × |height|
  // pixels of bitCount bits (1, 4, 8, 16, 24 or 32; 0 means the display's
  // format, 32-bit). Non-zero channel bit counts make it a bit-field bitmap
  // with masks built from them (blue lowest); together they must fit the
  // pixel. With a buffer given (of
  // bufferSize bytes, at least ImageSize()) the pixels live there and are
  // not owned nor cleared; otherwise the reader owns a new zero-filled
  // buffer (re-using the old one, cleared, when the layout is unchanged).
  // Throws EFlashError for an unknown bit count, channel bit counts that do
  // not fit, a size above 65535 pixels either way, a pixel buffer above
  // 1 GiB or a given buffer too small.
  void Allocate(uint8_t* buffer, std::size_t bufferSize, int32_t width, int32_t height,
                int bitCount, int redBits = 0, int greenBits = 0, int blueBits = 0);
  // A bitmap of that size in the display's format (32-bit).
  void SetSize(int32_t width, int32_t height);
  // Takes over a header and palette and allocates a zero-filled buffer for
  // it (run-length compression in the record becomes bit fields or none,
  // since the buffer holds decoded pixels).
  void SetBitmapInfo(const TBitmapInfo& info);

  // ---- reading
  // Opens the file for reading and loads it. Errors name the file.
  void LoadFromFile(const std::string& fileName);
  // Reads a BMP from the stream's position, which is taken as the start of
  // the file. name is used in error messages ("Cannot read image "NAME":
  // ..."); it may be empty.
  void LoadFromStream(TStream& stream, const std::string& name = "");
  // Takes over a decoded picture (platform/ImageDecoders.h) and its pixels,
  // without a copy: the bitmap is then the one that reading the BMP file
  // the BMP writer makes of the picture would give. The picture is left
  // without pixels. Throws EFlashError for a picture without pixels or of
  // a size or bit count the reader does not take.
  void Adopt(TDecodedImage&& image);
  // Takes an exact copy of another reader's bitmap: format, palette, pixels
  // and transparent entry.
  void CopyFromBitmap(const TBMPReader& source);
  // Hands over the pixel buffer the reader owns (Stride() × RowCount()
  // bytes, malloc'd) for the caller to reuse or free, and leaves the reader
  // with its header and palette but no pixels (no rows). Null, with the
  // reader left the same way, when the pixels are not the reader's own.
  TPixelBuffer ReleasePixels();

  // ---- questions
  // Decides TransparentIndex and the palette alphas of a bitmap of 8 bits or
  // fewer from the alpha bytes of its palette (header gives the bit count
  // and the number of colours used): an 8-bit palette with both alpha 0 and
  // alpha 255 entries keeps them and its first alpha-0 entry is the
  // transparent one; otherwise the palette becomes opaque.
  void AnalysePaletteAlpha(const TBitmapInfoHeader& header);
  // Number of colours the pixels use. For 4- and 8-bit bitmaps that do not
  // use every index, the palette is compacted on the way: used entries move
  // down in order, pixels and TransparentIndex are renumbered.
  int CountColors();

  // ---- reads
  int32_t TransparentIndex() const { return TransparentIndex_; }
  TRGBQuad* Palette() { return Info_.Colors; }
  const TRGBQuad* Palette() const { return Info_.Colors; }
  // True when the reader owns its pixel buffer.
  bool OwnsPixels() const { return OwnsBuffer_; }
  // Row start pointers; Rows()[0] is the bottom row of the picture.
  const std::vector<uint8_t*>& Rows() const { return Rows_; }
  uint8_t* Row(int32_t r) const { return Rows_[static_cast<std::size_t>(r)]; }
  int32_t Stride() const { return Stride_; }
  int32_t RowCount() const { return RowCount_; }
  int32_t RowPadding() const { return RowPadding_; }
  uint8_t* Pixels() const { return Pixels_; }
  // Bits per channel of 16- and 32-bit pixels (0 for palette bitmaps and
  // 24-bit ones).
  uint8_t RedBits() const { return RedBits_; }
  uint8_t GreenBits() const { return GreenBits_; }
  uint8_t BlueBits() const { return BlueBits_; }
  // 8 minus each bit count (0 when 8 or more), and the channel shifts.
  uint8_t RedShrink() const { return RedShrink_; }
  uint8_t GreenShrink() const { return GreenShrink_; }
  uint8_t BlueShrink() const { return BlueShrink_; }
  uint8_t GreenShift() const { return BlueBits_; }
  uint8_t RedShift() const { return static_cast<uint8_t>(BlueBits_ + GreenBits_); }

 private:
  void FreeBuffer();
  // Checks the format and stores it with its row layout, leaving the
  // buffer alone; returns the bytes of pixels the layout needs.
  std::size_t SetLayout(int32_t width, int32_t height, int bitCount, int redBits, int greenBits,
                        int blueBits);
  // Points the rows into Pixels_.
  void SetRows();

  TBitmapInfo Info_;
  bool OwnsBuffer_ = false;
  int32_t TransparentIndex_ = -1;
  int32_t Stride_ = 0;
  int32_t RowCount_ = 0;
  int32_t RowPadding_ = 0;
  TPixelBuffer Buffer_;         // the owned buffer, if any
  std::size_t BufferSize_ = 0;  // bytes of the owned buffer
  uint8_t* Pixels_ = nullptr;
  uint8_t BlueBits_ = 0, GreenBits_ = 0, RedBits_ = 0;
  uint8_t BlueShrink_ = 0, GreenShrink_ = 0, RedShrink_ = 0;
  std::vector<uint8_t*> Rows_;
};
