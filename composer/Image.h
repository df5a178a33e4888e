// The bitmap character of the composer: made from an image file, it knows
// the image's pixel size and writes itself as one SWF bitmap tag.
//
// JPEG files stay JPEG data (read from the file at writing time, after a
// check that the file is whole, or re-encoded as baseline RGB JPEG when the
// player could not show them as they are); BMP files are read by TBMPReader
// and every other format is decoded by the platform image loader into
// pixels the reader takes over; both of these become zlib-compressed
// lossless bitmaps, built once at the first write, after which only the
// compressed data is kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "composer/FlashObject.h"
#include "platform/Streams.h"

class TBMPReader;
class TSWFDataObject;
class TSWFObject;

class TFlashImage : public TFlashIDObject {
 public:
  // Where the image data is (DataState).
  enum : uint8_t {
    StateNoData = 0,       // nothing loaded
    StateMemory = 1,       // Data is a memory stream (possibly still empty)
    StateLossless = 2,     // Data holds, or will be built to hold, the lossless data
    StateJpegFile = 3,     // JPEG whose data is the file FileName, read when written
    StateJpegEncoded = 4,  // JPEG re-encoded into a memory Data stream
    StateJpegOpen = 5,     // JPEG whose file is open as the Data stream
  };
  // Pixel layouts of the lossless data (LosslessFormat).
  enum : uint8_t {
    FormatUnknown = 0,
    FormatARGB32 = 1,  // 32-bit pixels with alpha
    FormatColorMapped = 3,
    FormatRGB15 = 4,
    FormatRGB24 = 5,
  };
  // Quality of the baseline JPEG that replaces a progressive one.
  static constexpr int ReencodeQuality = 90;

  // Loads fileName when it is not empty (failures propagate).
  explicit TFlashImage(TFlashMovie* movie, const std::string& fileName = "");
  ~TFlashImage() override;
  TFlashImage(const TFlashImage&) = delete;
  TFlashImage& operator=(const TFlashImage&) = delete;

  // Number of palette entries written for a colour-mapped image.
  int32_t ColorCount = 0;
  uint8_t DataState = StateNoData;
  std::string FileName;
  // The image has transparency (written as DefineBitsLossless2 / needs SWF 3).
  bool HasAlpha = false;
  uint16_t Height = 0;
  bool IsJpeg = false;
  uint8_t LosslessFormat = FormatUnknown;
  // Pixels per row in the lossless data, padding included. Colour-mapped and
  // 16-bit images whose padded rows would be wider than 65535 pixels are
  // written as 32-bit pixels (format 5), which need no padding.
  uint16_t PaddedWidth = 0;
  uint16_t Width = 0;

  // Copies the image: sizes, formats, file name and the bytes of data held
  // in memory; a JPEG read from its file reads the file on its own.
  void Assign(const TBasedSWFObject& source) override;
  // 2, or 3 when the image has transparency (or is a JPEG with alpha data,
  // written as DefineBitsJPEG3).
  uint8_t RequiredVersion() const override {
    return HasAlpha || (IsJpeg && alphaData_ && alphaData_->Size() > 0) ? 3 : 2;
  }
  // Writes one bitmap tag: DefineBitsJPEG2/3 for JPEG data, otherwise
  // DefineBitsLossless or DefineBitsLossless2.
  void WriteTo(TBitsEngine& be) override;
  bool IsMovableResource() const override { return true; }

  // Loads an image file. The movie's OnImageLoad handler may take over.
  void LoadFromFile(const std::string& fileName);
  // Loads an uncompressed BMP held in a stream (from its position).
  void LoadFromBitmapStream(TStream& stream);
  // Reads the pixel size from a JPEG file's frame header (baseline or
  // extended sequential frames only) into Width and Height; both stay 0
  // when the file has no such frame.
  void ReadJpegSize();
  // Describes the reader's bitmap: size, lossless format, palette.
  void PrepareLossless();
  // Compresses the reader's pixels into Data (rows from top to bottom) and
  // frees the reader: only the compressed data stays, and it is what every
  // later write uses.
  void BuildLosslessData();
  // Makes a palette entry of a colour-mapped image transparent (alpha 0
  // also clears its colour) or translucent; nothing once the data is built.
  void SetPaletteAlpha(uint8_t index, uint8_t alpha);

  // Progressive (and other non-sequential) JPEG files and CMYK or YCCK ones
  // are re-encoded as baseline RGB JPEG. Switching it on for a JPEG still
  // read from its file converts the file now when needed.
  bool ConvertProgressive() const { return convertProgressive_; }
  void SetConvertProgressive(bool value);

  // Alpha plane of a JPEG image, one byte per pixel, top row first; filled by
  // the client. Created on first access; null for images that are not JPEG.
  TMemoryStream* AlphaData();
  // The data stream: a JPEG still read from its file is opened (state 5),
  // otherwise an empty memory stream is created (state 1) when there is none.
  TStream& Data();
  // The data stream if there is one, without creating it.
  TStream* DataStream() const { return data_.get(); }
  // Frees the present Data stream and takes the given one (may be null).
  void SetData(std::unique_ptr<TStream> stream);
  // Pixel source of lossless images; created on first access.
  TBMPReader& Reader();
  bool HasReader() const { return reader_ != nullptr; }

 private:
  // Writes tag, whose body will be bodySize bytes, with its record header
  // and then its body straight into be: no buffered copy of the body.
  void WriteKnownSize(TSWFObject& tag, TBitsEngine& be, int64_t bodySize);
  // The image-data writer (OnDataWrite of the bitmap tag).
  void WriteImageData(TSWFDataObject& tag, TBitsEngine& be);
  // The alpha-data writer (OnAlphaDataWrite of DefineBitsJPEG3).
  void WriteAlphaData(TSWFDataObject& tag, TBitsEngine& be);
  // Reads a .jpg/.jpeg file: size from the header, re-encoding when needed;
  // a file kept as it is must be whole.
  void LoadJpeg();
  // Re-encodes the JPEG of source as baseline JPEG into a new memory Data
  // stream (state 4) and takes the size from the decoded picture.
  void ReencodeJpeg(TStream& source);
  // Decodes a file that is neither JPEG-by-name nor BMP with the platform
  // image loader.
  void LoadWithPlatformLoader(const std::string& ext);

  bool convertProgressive_ = true;
  std::unique_ptr<TStream> data_;
  std::unique_ptr<TMemoryStream> alphaData_;
  std::unique_ptr<TBMPReader> reader_;
  // The JPEG file being streamed by the write in progress (state 3).
  TStream* jpegFile_ = nullptr;
};

// The pixel size in the first baseline (C0) or extended sequential (C1)
// frame header of a JPEG stream, read from the stream's position. Returns
// false, leaving width and height alone, when the stream does not start with
// FF D8, ends first, or has no such frame (progressive, arithmetic-coded and
// lossless JPEG). Every step moves forward, so any input ends.
bool ReadJpegFrameSize(TStream& stream, uint16_t& width, uint16_t& height);

// Compresses bytes as one zlib stream with libdeflate, the compressor (and
// level) of the lossless bitmap data; throws EFlashError naming fileName.
std::vector<uint8_t> CompressForBitmapTag(const uint8_t* data, std::size_t size,
                                          const std::string& fileName);

// What a forward walk over a JPEG stream finds.
struct TJpegLayout {
  // Marker code of the first frame header (0xC0 baseline, 0xC1 extended
  // sequential, 0xC2 progressive, ...); 0 when there is none.
  uint8_t FrameMarker = 0;
  uint16_t Width = 0, Height = 0;
  uint8_t Components = 0;
  // The walk reached the end-of-image marker.
  bool Complete = false;
};

// Walks the JPEG stream from its position to its end-of-image marker:
// marker segments by their lengths (so that an end-of-image marker inside a
// segment, such as that of an EXIF thumbnail, is passed over), then the
// entropy-coded data of each scan (stuffed 0xFF bytes, restart markers) up
// to the next marker. Complete stays false when the stream does not start
// with FF D8 or ends before the end-of-image marker; whatever follows that
// marker is not read. Reads in 64 KiB pieces, never the whole stream; a
// stream that ends in an end-of-image marker is complete as soon as the
// walk reaches its first scan (the rest of it is not read).
TJpegLayout ReadJpegLayout(TStream& stream);

// True when the player cannot show a JPEG of that layout as it is: no
// baseline or extended sequential frame (progressive, arithmetic-coded,
// lossless), or four components (CMYK, YCCK).
bool JpegNeedsReencoding(const TJpegLayout& layout);

// Re-encodes the JPEG stream read from source's position as a baseline RGB
// JPEG of the given quality into dest (CMYK and YCCK converted to RGB, the
// inks taken as inverted, as Adobe stores them); the decoded size goes into
// width and height. Throws EFlashError naming fileName when the data cannot
// be decoded, and "... the file is truncated" when it ends before its
// end-of-image marker.
void ReencodeAsBaselineJpeg(TStream& source, TMemoryStream& dest, int quality,
                            const std::string& fileName, uint16_t& width, uint16_t& height);
