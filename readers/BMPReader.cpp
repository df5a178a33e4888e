/*
 * Decodes BMP data into an upright pixel buffer, bottom row first, with a BMP-style header and
 * palette, and manages that buffer. SetLayout checks a width, height, bit count and channel widths
 * and fills the header, stride and channel fields. Allocate runs SetLayout, then reuses, adopts or
 * callocs the buffer, and SetRows points Rows_ at each row. LoadFromStream validates the headers,
 * palette and masks, hands them to SetBitmapInfo (which allocates), then reads plain or run-length
 * rows and repacks unusual bit-field pixels. Adopt, CopyFromBitmap and ReleasePixels move buffers
 * in and out, and CountColors counts distinct pixels, compacting palettes.
 */
#include "readers/BMPReader.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "readers/BMPReaderRle.h"

namespace {

// Little-endian reads of the file's 16- and 32-bit fields.
uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Number of bits from the lowest to the highest set bit of a mask.
int MaskLength(uint32_t mask) {
  // Example: 0x07E0 has a bit width of 11 and 5 trailing zeros, giving 6. Gaps inside a mask are
  // counted with it; 0 gives 0.
  return mask ? std::bit_width(mask) - std::countr_zero(mask) : 0;
}

// A mask whose set bits are one run.
bool IsContiguous(uint32_t mask) {
  // Shifts the run down to bit 0 and checks that it is all ones: 0x0F00 gives 0x0F, and 0x0F &
  // 0x10 is 0, so true; 0x0500 gives 5, and 5 & 6 is 4, so false. The only caller passes nonzero
  // masks.
  const uint32_t low = mask >> std::countr_zero(mask);
  return (low & (low + 1)) == 0;
}

// n low bits set, n from 0 to 32.
uint32_t Ones(int n) {
  // The shift is done in 64 bits, so n of 32 gives 0xFFFFFFFF.
  return static_cast<uint32_t>((uint64_t{1} << n) - 1u);
}

// One channel of a bit-field pixel (a mask of one run of bits, 0 to 32
// long), scaled to 8 bits.
class ChannelReader {
 public:
  // The shift and run length are worked out once, so each pixel costs a mask, a shift and the
  // ScaleChannelTo8 call; a zero mask gives shift 0 and length 0.
  explicit ChannelReader(uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), length_(MaskLength(mask)) {}
  uint8_t operator()(uint32_t pixel) const {
    return ScaleChannelTo8((pixel & mask_) >> shift_, length_);
  }

 private:
  uint32_t mask_;
  int shift_;
  int length_;
};

// Every load failure throws through here; with an empty name the message leaves out the quoted
// name.
[[noreturn]] void Refuse(const std::string& name, const std::string& reason) {
  if (name.empty()) throw EFlashError("Cannot read image: " + reason);
  throw EFlashError("Cannot read image \"" + name + "\": " + reason);
}

bool ValidBitCount(int b) {
  return b == 1 || b == 4 || b == 8 || b == 16 || b == 24 || b == 32;
}

// Longest header prefix the loader looks at: file header, the longest info
// header, three masks after a 40-byte header and 256 palette entries.
constexpr std::size_t HEADER_PREFIX = 14 + 124 + 12 + 1024;

}  // namespace

// The three channel masks share storage with the first three Colors entries, low byte in Blue and
// high byte in Alpha; channel 0 is red, 1 green, 2 blue.
uint32_t TBitmapInfo::Mask(int channel) const {
  const TRGBQuad& q = Colors[channel];
  return static_cast<uint32_t>(q.Blue) | (static_cast<uint32_t>(q.Green) << 8) |
         (static_cast<uint32_t>(q.Red) << 16) | (static_cast<uint32_t>(q.Alpha) << 24);
}

void TBitmapInfo::SetMask(int channel, uint32_t mask) {
  TRGBQuad& q = Colors[channel];
  q.Blue = static_cast<uint8_t>(mask);
  q.Green = static_cast<uint8_t>(mask >> 8);
  q.Red = static_cast<uint8_t>(mask >> 16);
  q.Alpha = static_cast<uint8_t>(mask >> 24);
}

TBMPReader::TBMPReader() = default;
TBMPReader::~TBMPReader() = default;

// Releases the owned buffer, if any; Pixels_ and Rows_ are left for the caller to reset or
// replace.
void TBMPReader::FreeBuffer() {
  Buffer_.reset();
  BufferSize_ = 0;
  OwnsBuffer_ = false;
}

// Checks a layout and fills Info_'s header and masks, the channel bit and shrink fields,
// RowCount_, Stride_ and RowPadding_, then returns the image size in bytes. Every throw comes
// before any member is written. Bit count 0 means 32 bits with 8 bits a channel; 16 or 32 bits
// with no channel widths get 5 or 8 bits each; other bit counts get none.
std::size_t TBMPReader::SetLayout(int32_t width, int32_t height, int bitCount, int redBits,
                                  int greenBits, int blueBits) {
  // The display's format is 32-bit.
  if (bitCount == 0) {
    bitCount = 32;
    redBits = greenBits = blueBits = 8;
  }
  if (!ValidBitCount(bitCount)) {
    throw EFlashError("Bitmap bit count " + std::to_string(bitCount) + " is not supported");
  }
  // Height may be negative (top-down); its magnitude is taken in 64 bits, so the lowest 32-bit
  // value does not overflow.
  const int64_t rowCount = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width < 0 || width > BMP_MAX_DIMENSION || rowCount > BMP_MAX_DIMENSION) {
    throw EFlashError("Bitmap size " + std::to_string(width) + " x " + std::to_string(rowCount) +
                      " is outside 0 to 65535 pixels");
  }
  // Bit fields or plain pixels.
  uint32_t compression = BI_RGB;
  if (bitCount == 16 || bitCount == 32) {
    if (redBits || greenBits || blueBits) {
      compression = BI_BITFIELDS;
      // Example: 5, 6 and 5 bits fit 16; 8, 8 and 8 fit 32 and leave 8 for alpha; 10, 10 and 10 do
      // not fit 16 and throw.
      if (redBits < 0 || greenBits < 0 || blueBits < 0 ||
          redBits + greenBits + blueBits > bitCount) {
        throw EFlashError("Bitmap channels of " + std::to_string(redBits) + ", " +
                          std::to_string(greenBits) + " and " + std::to_string(blueBits) +
                          " bits do not fit " + std::to_string(bitCount) + "-bit pixels");
      }
    } else {
      redBits = greenBits = blueBits = bitCount == 16 ? 5 : 8;
    }
  } else {
    redBits = greenBits = blueBits = 0;
  }
  // Row layout.
  const int64_t stride = static_cast<int64_t>(BmpStride(static_cast<uint64_t>(width), bitCount));
  const int64_t imageSize = stride * rowCount;
  if (static_cast<uint64_t>(imageSize) > BMP_MAX_IMAGE_BYTES) {
    throw EFlashError("Bitmap of " + std::to_string(width) + " x " + std::to_string(rowCount) +
                      " pixels at " + std::to_string(bitCount) + " bits is larger than " +
                      PictureLimitText(BMP_MAX_IMAGE_BYTES));
  }

  // Masks from the bit counts, blue lowest (the counts fit the pixel, so
  // every shift is below 32).
  Info_.Header.Compression = compression;
  if (bitCount == 16 || bitCount == 32) {
    auto ones = [](int n) -> uint32_t {
      return n >= 32 ? 0xFFFFFFFFu : static_cast<uint32_t>((uint64_t{1} << n) - 1u);
    };
    // For 5, 6 and 5 bits: blue is 0x001F, green 0x3F << 5 = 0x07E0, red 0x1F << 11 = 0xF800.
    const int gShift = blueBits, rShift = blueBits + greenBits;
    Info_.SetMask(2, ones(blueBits));
    Info_.SetMask(1, gShift >= 32 ? 0 : ones(greenBits) << gShift);
    Info_.SetMask(0, rShift >= 32 ? 0 : ones(redBits) << rShift);
  }

  // The format.
  Info_.Header.Size = 40;
  Info_.Header.Planes = 1;
  Info_.Header.Width = width;
  Info_.Header.Height = height;
  Info_.Header.BitCount = static_cast<uint16_t>(bitCount);
  RedBits_ = static_cast<uint8_t>(redBits);
  GreenBits_ = static_cast<uint8_t>(greenBits);
  BlueBits_ = static_cast<uint8_t>(blueBits);
  // 8 minus the channel width, at least 0: 5 bits give 3, and 8 or more give 0.
  auto shrink = [](int bits) { return static_cast<uint8_t>(bits >= 8 ? 0 : 8 - bits); };
  RedShrink_ = shrink(redBits);
  GreenShrink_ = shrink(greenBits);
  BlueShrink_ = shrink(blueBits);
  RowCount_ = static_cast<int32_t>(rowCount);
  Stride_ = static_cast<int32_t>(stride);
  // Bytes after each row's pixels: width 3 at 24 bits is 9 pixel bytes, so a 12-byte stride leaves
  // 3.
  RowPadding_ = static_cast<int32_t>(stride - (static_cast<int64_t>(width) * bitCount + 7) / 8);
  Info_.Header.ImageSize = static_cast<uint32_t>(imageSize);
  return static_cast<std::size_t>(imageSize);
}

void TBMPReader::SetRows() {
  // Rows_[r] points r strides into the buffer, so Rows_[0] is the first row in memory; without
  // pixels there are no rows.
  Rows_.resize(Pixels_ ? static_cast<std::size_t>(RowCount_) : 0);
  for (std::size_t r = 0; r < Rows_.size(); ++r) Rows_[r] = Pixels_ + r * Stride_;
}

// Sets the layout and gives it a buffer: the caller's (used but not owned), the owned one when its
// size already matches, or a new zeroed one.
void TBMPReader::Allocate(uint8_t* buffer, std::size_t bufferSize, int32_t width, int32_t height,
                          int bitCount, int redBits, int greenBits, int blueBits) {
  // A given buffer must hold the layout; checked before anything changes.
  if (buffer) {
    // A scratch reader takes the layout, so a buffer that is too small throws while this reader is
    // still unchanged.
    TBMPReader probe;
    if (bufferSize < probe.SetLayout(width, height, bitCount, redBits, greenBits, blueBits))
      throw EFlashError("Bitmap buffer too small for its layout");
  }
  const std::size_t imageSize = SetLayout(width, height, bitCount, redBits, greenBits, blueBits);
  // Same layout: keep the buffer (cleared, so nothing of the previous
  // bitmap shows through pixels the next one leaves untouched).
  if (!buffer && OwnsBuffer_ && Buffer_ && BufferSize_ == imageSize) {
    // A matching size is enough: stride and rows may differ, and SetRows below recomputes the row
    // pointers.
    if (BufferSize_) std::memset(Buffer_.get(), 0, BufferSize_);
  } else if (buffer) {
    // The owned buffer is released and OwnsBuffer_ stays false, so ReleasePixels will not hand the
    // caller's buffer out.
    FreeBuffer();
    Pixels_ = buffer;
  } else {
    FreeBuffer();
    // Pixels and rows are dropped before the allocation, so a failed calloc leaves no pointer into
    // the freed buffer.
    Pixels_ = nullptr;
    Rows_.clear();
    // calloc: the zero pages of a large bitmap cost nothing until written.
    Buffer_.reset(static_cast<uint8_t*>(std::calloc(imageSize ? imageSize : 1, 1)));
    // An empty image asked for one byte, so only a failed allocation leaves Buffer_ null.
    if (!Buffer_)
      throw EFlashError("Out of memory for a bitmap of " + std::to_string(imageSize) + " bytes");
    BufferSize_ = imageSize;
    OwnsBuffer_ = true;
    Pixels_ = Buffer_.get();
  }
  SetRows();
}

// Takes over a decoded picture's pixel buffer without copying, under a fresh header whose palette
// (8-bit only) comes from the picture. Only pictures at 8, 24 or 32 bits with 1 to 65535 pixels a
// side are accepted.
void TBMPReader::Adopt(TDecodedImage&& image) {
  const int bits = image.BitCount;
  if ((bits != 8 && bits != 24 && bits != 32) || !image.Data() || image.Width == 0 ||
      image.Height == 0 || image.Width > static_cast<uint32_t>(BMP_MAX_DIMENSION) ||
      image.Height > static_cast<uint32_t>(BMP_MAX_DIMENSION)) {
    throw EFlashError("Decoded picture of " + std::to_string(image.Width) + " x " +
                      std::to_string(image.Height) + " pixels at " + std::to_string(bits) +
                      " bits cannot be taken over");
  }
  // The header and palette the BMP writer would store.
  TBitmapInfo info;
  info.Header.XPelsPerMeter = info.Header.YPelsPerMeter = 2835;
  if (bits == 8) {
    for (int i = 0; i < 256; ++i) {
      const TPaletteEntry& e = image.Palette[i];
      info.Colors[i] = TRGBQuad{e.Blue, e.Green, e.Red, e.Alpha};
    }
  }
  // The old pixels go before SetLayout, which can still throw at its byte limit; the reader is
  // then left empty rather than half set.
  FreeBuffer();
  Pixels_ = nullptr;
  Rows_.clear();
  // Info_ takes the palette and resolution first, and SetLayout then fills the layout fields of
  // its header; at 32 bits the zero channel widths become 8 each.
  Info_ = info;
  const std::size_t imageSize = SetLayout(static_cast<int32_t>(image.Width),
                                          static_cast<int32_t>(image.Height), bits, 0, 0, 0);
  TransparentIndex_ = -1;
  AnalysePaletteAlpha(Info_.Header);
  // BufferSize_ records the size SetLayout computed for this layout.
  Buffer_ = image.TakePixels();
  BufferSize_ = imageSize;
  OwnsBuffer_ = true;
  Pixels_ = Buffer_.get();
  SetRows();
}

TPixelBuffer TBMPReader::ReleasePixels() {
  // Only an owned buffer is handed out; for a caller's buffer null is returned. The header stays,
  // but RowCount_ 0 and no rows leave the reader without pixels.
  TPixelBuffer out = OwnsBuffer_ ? std::move(Buffer_) : nullptr;
  FreeBuffer();
  Pixels_ = nullptr;
  RowCount_ = 0;
  Rows_.clear();
  return out;
}

void TBMPReader::SetSize(int32_t width, int32_t height) {
  // Bit count 0 makes SetLayout choose 32 bits with 8 bits a channel; the buffer comes back
  // zeroed.
  Allocate(nullptr, 0, width, height, 0, 0, 0, 0);
}

// Takes a header and palette as the loader built them, changes run-length compression to the form
// of decoded pixels, settles the palette's alpha and allocates a zeroed buffer for that layout.
void TBMPReader::SetBitmapInfo(const TBitmapInfo& info) {
  // 1. The buffer holds decoded pixels: run-length becomes bit fields or none.
  Info_ = info;
  uint32_t& compression = Info_.Header.Compression;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    // Mask reads the first three Colors entries, so a nonzero value in any of them selects bit
    // fields here.
    compression = (Info_.Mask(0) || Info_.Mask(1) || Info_.Mask(2)) ? BI_BITFIELDS : BI_RGB;
  }
  // 2. Channel bit counts from the masks.
  const int bits = Info_.Header.BitCount;
  int r = 0, g = 0, b = 0;
  // Only 16- and 32-bit bit fields give channel widths; zero widths make SetLayout take its
  // defaults of 5 or 8 bits. Allocate rebuilds the masks from the widths alone, blue lowest, so
  // any other mask order is not kept; the loader repacks such pixels itself.
  if ((bits == 16 || bits == 32) && compression == BI_BITFIELDS) {
    r = MaskLength(Info_.Mask(0));
    g = MaskLength(Info_.Mask(1));
    b = MaskLength(Info_.Mask(2));
  }
  // 3, 4. Palette (already copied with the record) and its alpha.
  TransparentIndex_ = -1;
  // Runs on the record's header, so its ClrUsed bounds the 8-bit entries that are checked.
  AnalysePaletteAlpha(Info_.Header);
  // 5.
  Allocate(nullptr, 0, Info_.Header.Width, Info_.Header.Height, bits, r, g, b);
}

void TBMPReader::LoadFromFile(const std::string& fileName) {
  // OpenRead refuses anything but a regular file; the file name is passed on for messages.
  TFileStream fs(fileName, TFileMode::OpenRead);
  LoadFromStream(fs, fileName);
}

void TBMPReader::LoadFromStream(TStream& stream, const std::string& name) {
  // Offsets in the data count from the stream's current position, so a BMP inside a larger stream
  // loads too; avail is clamped to 0 past the end.
  const int64_t start = stream.Position();
  const int64_t avail = std::max<int64_t>(stream.Size() - start, 0);

  // 1. The header prefix.
  std::vector<uint8_t> head(static_cast<std::size_t>(std::min<int64_t>(avail, HEADER_PREFIX)));
  // At most HEADER_PREFIX bytes are read, and head is cut to what Read returned; 18 bytes are the
  // least that reach the info header's size field.
  head.resize(stream.Read(head.data(), head.size()));
  const std::size_t have = head.size();
  if (have < 18 || head[0] != 'B' || head[1] != 'M') Refuse(name, "not a BMP file");
  const uint8_t* h = head.data();

  // 2. File header and info header.
  const uint32_t fileSize = U32(h + 2);
  const uint32_t dataOffset = U32(h + 10);
  const uint32_t headerSize = U32(h + 14);
  // The accepted sizes are the 12-byte core header and the 40-byte info header with its longer
  // versions.
  if (headerSize != 12 && headerSize != 40 && headerSize != 52 && headerSize != 56 &&
      headerSize != 108 && headerSize != 124) {
    Refuse(name, "unsupported BMP header size " + std::to_string(headerSize));
  }
  if (have < 14 + headerSize) Refuse(name, "BMP header is cut short");

  TBitmapInfo info;
  info.Header = TBitmapInfoHeader();
  int64_t height = 0;
  std::size_t paletteAt = 14 + headerSize;
  std::size_t entrySize = 4;
  uint32_t alphaMask = 0;
  if (headerSize == 12) {
    // The core header has unsigned 16-bit sizes, so its height is never negative, and it has
    // 3-byte palette entries.
    info.Header.Width = U16(h + 18);
    height = U16(h + 20);
    info.Header.BitCount = U16(h + 24);
    entrySize = 3;
    if (info.Header.BitCount == 16 || info.Header.BitCount == 32) {
      Refuse(name, "bit count " + std::to_string(info.Header.BitCount) +
                       " is not allowed with a core header");
    }
  } else {
    info.Header.Width = static_cast<int32_t>(U32(h + 18));
    height = static_cast<int32_t>(U32(h + 22));
    info.Header.Planes = U16(h + 26);
    info.Header.BitCount = U16(h + 28);
    info.Header.Compression = U32(h + 30);
    info.Header.ImageSize = U32(h + 34);
    info.Header.XPelsPerMeter = static_cast<int32_t>(U32(h + 38));
    info.Header.YPelsPerMeter = static_cast<int32_t>(U32(h + 42));
    info.Header.ClrUsed = U32(h + 46);
    info.Header.ClrImportant = U32(h + 50);
    // Offsets 54, 58 and 62 hold red, green and blue; only headers of 56 bytes or more hold alpha
    // at 66, which their 14 + 56 header bytes cover.
    if (info.Header.Compression == BI_BITFIELDS) {
      // The masks follow a 40-byte header and sit inside the longer ones; at
      // the same file offset either way.
      if (have < 66) Refuse(name, "BMP channel masks are cut short");
      if (headerSize == 40) paletteAt += 12;
      for (int c = 0; c < 3; ++c) info.SetMask(c, U32(h + 54 + 4 * c));
      if (headerSize >= 56) alphaMask = U32(h + 66);
    }
  }
  // Whatever header was read, the stored one is a 40-byte header with one plane.
  info.Header.Size = 40;
  info.Header.Planes = 1;

  const int bits = info.Header.BitCount;
  const uint32_t compression = info.Header.Compression;
  if (!ValidBitCount(bits)) Refuse(name, "unsupported bit count " + std::to_string(bits));
  // The accepted values are those up to BI_BITFIELDS: none, the two run-length forms and bit
  // fields.
  if (compression > BI_BITFIELDS) {
    Refuse(name, "BMP compression " + std::to_string(compression) + " is not supported");
  }
  if ((compression == BI_RLE8 && bits != 8) || (compression == BI_RLE4 && bits != 4) ||
      (compression == BI_BITFIELDS && bits != 16 && bits != 32)) {
    Refuse(name, "BMP compression " + std::to_string(compression) + " does not fit " +
                     std::to_string(bits) + " bits per pixel");
  }
  const bool topDown = height < 0;
  // height is 64-bit, so negating the lowest 32-bit value cannot overflow; rows is then checked
  // against 65535.
  const int64_t rows = topDown ? -height : height;
  if (info.Header.Width <= 0 || rows == 0) {
    Refuse(name, "empty or negative bitmap size " + std::to_string(info.Header.Width) + " x " +
                     std::to_string(height));
  }
  if (info.Header.Width > BMP_MAX_DIMENSION || rows > BMP_MAX_DIMENSION) {
    Refuse(name, "bitmap size " + std::to_string(info.Header.Width) + " x " + std::to_string(rows) +
                     " is above 65535 pixels");
  }
  // Rows are padded to 4 bytes: width 3 at 24 bits gives (72 + 31) / 32 * 4 = 12.
  const int64_t stride = (static_cast<int64_t>(info.Header.Width) * bits + 31) / 32 * 4;
  if (static_cast<uint64_t>(stride * rows) > BMP_MAX_IMAGE_BYTES) {
    Refuse(name, "bitmap of " + std::to_string(info.Header.Width) + " x " + std::to_string(rows) +
                     " pixels is larger than " + PictureLimitText(BMP_MAX_IMAGE_BYTES));
  }
  info.Header.Height = static_cast<int32_t>(rows);  // stored upright, bottom row first
  const std::size_t headersEnd = paletteAt;
  // With the offset between the header's end and the bytes available, left below is never
  // negative.
  if (dataOffset < headersEnd) Refuse(name, "BMP pixel data offset lies inside the header");
  if (dataOffset > static_cast<uint64_t>(avail)) {
    Refuse(name, "BMP pixel data offset lies beyond the end of the file");
  }

  // The palette: as many entries as the bit count allows (fewer when the
  // header says so), only those that lie before the pixel data.
  if (bits <= 8) {
    // Example: at 8 bits, with a 40-byte header, ClrUsed 16 and pixel data at 118, the palette
    // starts at 54, 64 bytes fit and 16 entries are read. Core-header entries have no alpha byte
    // and get 0.
    std::size_t entries = std::size_t{1} << bits;
    if (headerSize != 12 && info.Header.ClrUsed > 0 && info.Header.ClrUsed < entries) {
      entries = info.Header.ClrUsed;
    }
    const std::size_t end = std::min<std::size_t>(dataOffset, have);
    const std::size_t fit = end > paletteAt ? (end - paletteAt) / entrySize : 0;
    entries = std::min(entries, fit);
    for (std::size_t i = 0; i < entries; ++i) {
      const uint8_t* p = h + paletteAt + i * entrySize;
      info.Colors[i].Blue = p[0];
      info.Colors[i].Green = p[1];
      info.Colors[i].Red = p[2];
      info.Colors[i].Alpha = entrySize == 4 ? p[3] : 0;
    }
  }
  // ClrUsed above 256 is cleared, which AnalysePaletteAlpha reads as a full palette.
  if (info.Header.ClrUsed > 256) info.Header.ClrUsed = 0;

  // Bit-field masks: cut to the pixel's bits and checked. Masks that are
  // all 0 say nothing; the usual layout is taken then. Any other layout
  // than the usual one is converted after reading (32-bit: to blue, green,
  // red, alpha bytes; 16-bit: repacked blue lowest with the same widths),
  // and the bitmap itself gets the usual masks.
  uint32_t masks[4] = {info.Mask(0), info.Mask(1), info.Mask(2), alphaMask};
  bool convert = false;
  int widths[3] = {0, 0, 0};
  if (compression == BI_BITFIELDS) {
    // Mask bits beyond the pixel's width are dropped before the checks.
    const uint32_t pixelBits = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
    for (uint32_t& m : masks) m &= pixelBits;
    if (bits == 16) masks[3] = 0;  // no alpha in the 16-bit lossless format
    // Once any colour mask is set, all three must be, each set mask must be one run and no two may
    // overlap; alpha may be absent.
    if (masks[0] || masks[1] || masks[2]) {
      static const char* const names[4] = {"red", "green", "blue", "alpha"};
      for (int c = 0; c < 4; ++c) {
        if (!masks[c] && c < 3) {
          Refuse(name, "BMP channel mask leaves no bits for " + std::string(names[c]));
        }
        if (masks[c] && !IsContiguous(masks[c])) {
          Refuse(name, "BMP " + std::string(names[c]) + " channel mask is not one run of bits");
        }
      }
      if ((masks[0] & masks[1]) || (masks[0] & masks[2]) || (masks[1] & masks[2]) ||
          (masks[3] & (masks[0] | masks[1] | masks[2]))) {
        Refuse(name, "BMP channel masks overlap");
      }
      for (int c = 0; c < 3; ++c) widths[c] = MaskLength(masks[c]);
      // At 32 bits the usual layout is red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7,
      // with alpha absent or on top. At 16 bits, blue must sit at bit 0 with green and red packed
      // above it, as 5-6-5 is at 0x001F, 0x07E0 and 0xF800; red lowest is converted.
      if (bits == 32) {
        convert = !(masks[0] == 0x00FF0000 && masks[1] == 0x0000FF00 && masks[2] == 0x000000FF &&
                    (masks[3] == 0 || masks[3] == 0xFF000000));
      } else {
        // The widths add up to 16 at most: the masks do not overlap.
        convert = std::countr_zero(masks[2]) != 0 || std::countr_zero(masks[1]) != widths[2] ||
                  std::countr_zero(masks[0]) != widths[2] + widths[1];
      }
    }
    // The stored masks describe the pixels as they will be after conversion. Without masks, 16
    // bits get widths 0 and so masks 0, which SetBitmapInfo passes on and SetLayout turns into 5
    // bits a channel.
    if (bits == 32) {
      info.SetMask(0, 0x00FF0000);
      info.SetMask(1, 0x0000FF00);
      info.SetMask(2, 0x000000FF);
    } else {
      // Each 16-bit mask keeps its channel's width, packed blue lowest: widths 5, 5 and 5 give
      // 0x001F, 0x03E0 and 0x7C00.
      for (int c = 0; c < 3; ++c) info.SetMask(c, masks[c] ? Ones(widths[c]) : 0);
      info.SetMask(1, info.Mask(1) << widths[2]);
      info.SetMask(0, info.Mask(0) << (widths[2] + widths[1]));
    }
  }

  // 3.
  SetBitmapInfo(info);

  // 4, 5, 6. The pixel data.
  stream.SetPosition(start + dataOffset);
  // The pixel bytes from the data offset to the end of the stream.
  const int64_t left = avail - dataOffset;
  if (compression == BI_RLE8 || compression == BI_RLE4) {
    int64_t size = left;
    // The header's file size can only shorten the run-length data, and only when it lies past the
    // data offset.
    if (fileSize > dataOffset && fileSize - dataOffset < static_cast<uint64_t>(size)) {
      size = fileSize - dataOffset;
    }
    // No run-length stream needs more than this (two bytes per pixel plus
    // an escape per row); the cap keeps a huge tail out of memory.
    const int64_t most = 4 * static_cast<int64_t>(ImageSize()) + 2 * RowCount_ + 1024;
    size = std::min(size, most);
    std::vector<uint8_t> data(static_cast<std::size_t>(size));
    // Whatever the stream yields is decoded into Rows_, with topDown passed on; a false result is
    // refused as a cut image.
    data.resize(stream.Read(data.data(), data.size()));
    if (!DecodeBitmapRle(data.data(), data.size(), compression == BI_RLE4, Width(), topDown,
                         Rows_)) {
      Refuse(name, IMAGE_TRUNCATED);
    }
  } else {
    // Every row must be there; only the padding of the last one may be
    // missing.
    const int64_t rowBytes = (static_cast<int64_t>(Width()) * bits + 7) / 8;
    // Example: at 3 x 2 pixels and 24 bits, with stride 12 and 9 pixel bytes, at least 12 + 9 = 21
    // bytes must remain.
    if (left < static_cast<int64_t>(Stride_) * (RowCount_ - 1) + rowBytes) {
      Refuse(name, IMAGE_TRUNCATED);
    }
    int64_t remaining = left;
    for (int32_t i = 0; i < RowCount_; ++i) {
      // File rows fill Rows_ from 0 up, or from the last down when the file is top-down, so memory
      // holds the bottom row first in both cases.
      uint8_t* row = Row(topDown ? RowCount_ - 1 - i : i);
      // A read stops at the bytes left, so the last row's missing padding is not asked for; a read
      // shorter than the row's pixel bytes is refused.
      const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(remaining, Stride_));
      const std::size_t got = stream.Read(row, want);
      if (got < static_cast<std::size_t>(rowBytes)) Refuse(name, IMAGE_TRUNCATED);
      remaining -= static_cast<int64_t>(got);
    }
  }

  if (convert && bits == 32) {
    // Each 32-bit pixel is rewritten in place as blue, green, red and alpha bytes, each channel
    // scaled to 8 bits by its ChannelReader.
    const ChannelReader red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const std::size_t w = static_cast<std::size_t>(Width());
    for (uint8_t* row : Rows_) {
      for (std::size_t x = 0; x < w; ++x) {
        uint8_t* p = row + 4 * x;
        const uint32_t v = U32(p);
        p[0] = blue(v);
        p[1] = green(v);
        p[2] = red(v);
        p[3] = alpha(v);
      }
    }
  } else if (convert) {
    // Each 16-bit field keeps its width and moves to the usual place. Example: red 0x001F, green
    // 0x07E0 and blue 0xF800 give shifts 0, 5 and 11, and the pixel becomes (v >> 11) | (v &
    // 0x07E0) | ((v & 0x1F) << 11).
    const int gShift = widths[2], rShift = widths[2] + widths[1];
    const int shifts[3] = {std::countr_zero(masks[0]), std::countr_zero(masks[1]),
                           std::countr_zero(masks[2])};
    const std::size_t w = static_cast<std::size_t>(Width());
    for (uint8_t* row : Rows_) {
      for (std::size_t x = 0; x < w; ++x) {
        uint8_t* p = row + 2 * x;
        const uint32_t v = U16(p);
        const uint32_t out = ((v & masks[2]) >> shifts[2]) |
                             (((v & masks[1]) >> shifts[1]) << gShift) |
                             (((v & masks[0]) >> shifts[0]) << rShift);
        p[0] = static_cast<uint8_t>(out);
        p[1] = static_cast<uint8_t>(out >> 8);
      }
    }
  }
}

// Makes this reader a deep copy of the source's header, palette, layout and pixels; a source
// without a bit count or pixels leaves this one with its header and no pixels.
void TBMPReader::CopyFromBitmap(const TBMPReader& source) {
  if (&source == this) return;
  if (source.BitCount() == 0 || !source.Pixels_) {
    FreeBuffer();
    Info_ = source.Info_;
    Pixels_ = nullptr;
    Rows_.clear();
    Stride_ = RowCount_ = RowPadding_ = 0;
    RedBits_ = GreenBits_ = BlueBits_ = 0;
    RedShrink_ = GreenShrink_ = BlueShrink_ = 0;
    TransparentIndex_ = source.TransparentIndex_;
    return;
  }
  // Allocate gives a zeroed, owned buffer of the same layout; Info_ is then copied whole,
  // replacing what SetLayout wrote, and the pixels go over as one block of Stride_ * RowCount_
  // bytes.
  Allocate(nullptr, 0, source.Width(), source.Height(), source.BitCount(), source.RedBits_,
           source.GreenBits_, source.BlueBits_);
  Info_ = source.Info_;
  TransparentIndex_ = source.TransparentIndex_;
  std::memcpy(Pixels_, source.Pixels_, static_cast<std::size_t>(Stride_) * RowCount_);
}

// 1- and 4-bit palettes become opaque; 8-bit ones get a transparent index or become opaque; higher
// bit counts are left alone.
void TBMPReader::AnalysePaletteAlpha(const TBitmapInfoHeader& header) {
  TransparentIndex_ = -1;
  const int bits = header.BitCount;
  if (bits > 8) return;
  if (bits == 8) {
    // ClrUsed 0 (or above 256) means that all 256 entries are looked at.
    const uint32_t n = header.ClrUsed == 0 || header.ClrUsed > 256 ? 256 : header.ClrUsed;
    bool someZero = false, someOpaque = false;
    for (uint32_t i = 0; i < n; ++i) {
      someZero |= Info_.Colors[i].Alpha == 0;
      someOpaque |= Info_.Colors[i].Alpha == 255;
    }
    // When some entries have alpha 0 and others 255, the first entry with alpha 0 among all 256
    // becomes the transparent index. Alpha 0 without any opaque entry makes every entry opaque;
    // with no alpha 0 at all, nothing changes.
    if (someZero && someOpaque) {
      for (int i = 0; i < 256; ++i) {
        if (Info_.Colors[i].Alpha == 0) {
          TransparentIndex_ = i;
          break;
        }
      }
    } else if (someZero) {
      for (TRGBQuad& q : Info_.Colors) q.Alpha = 255;
    }
    return;
  }
  if (bits == 1 || bits == 4) {
    for (int i = 0; i < (1 << bits); ++i) Info_.Colors[i].Alpha = 255;
  }
}

// Counts distinct pixel values; 4- and 8-bit pictures also get their palettes compacted to the
// entries in use, with pixels and the transparent index remapped. Gives 0 when there are no
// pixels.
int TBMPReader::CountColors() {
  const int bits = BitCount();
  const std::size_t w = Width() > 0 ? static_cast<std::size_t>(Width()) : 0;
  if (!Pixels_ || w == 0 || RowCount_ == 0) return 0;
  switch (bits) {
    // Reports 2 as soon as any pixel is 1, else 1; the palette is not compacted.
    case 1: {
      // Whole bytes first, then the pixels of the last, partial one.
      const std::size_t bytes = w / 8;
      // The last byte's pixels sit in its high bits: width 11 leaves 3, and 0xFF00 >> 3 cut to 8
      // bits is 0xE0.
      const uint8_t tail = static_cast<uint8_t>(0xFF00u >> (w % 8));
      for (const uint8_t* row : Rows_) {
        for (std::size_t x = 0; x < bytes; ++x) {
          if (row[x]) return 2;
        }
        if (w % 8 && (row[bytes] & tail)) return 2;
      }
      return 1;
    }
    case 4:
    case 8: {
      const int possible = 1 << bits;
      bool used[256] = {};
      int count = 0;
      auto mark = [&](int i) {
        count += !used[i];
        used[i] = true;
      };
      for (const uint8_t* row : Rows_) {
        if (bits == 8) {
          for (std::size_t x = 0; x < w; ++x) mark(row[x]);
        } else {
          // 4-bit pixels come two a byte, the left one in the high nibble.
          for (std::size_t x = 0; x < w / 2; ++x) {
            mark(row[x] >> 4);
            mark(row[x] & 0x0F);
          }
          if (w % 2) mark(row[w / 2] >> 4);
        }
        // Once every possible index is in use, the palette is already compact and is returned at
        // once.
        if (count == possible) return possible;
      }
      // A single-colour 8-bit picture whose one index is 1 reports 2 and keeps its palette.
      if (bits == 8 && count == 1 && used[1]) return 2;
      // Compact: used entries move down in order.
      uint8_t newIndex[256] = {};
      int k = 0;
      // Entries move only down (k never passes i), so none is overwritten before it is copied.
      // Example: indices 3 and 7 become 0 and 1, and 2 is returned.
      for (int i = 0; i < possible; ++i) {
        if (used[i]) {
          newIndex[i] = static_cast<uint8_t>(k);
          Info_.Colors[k] = Info_.Colors[i];
          ++k;
        }
      }
      for (uint8_t* row : Rows_) {
        if (bits == 8) {
          for (std::size_t x = 0; x < w; ++x) row[x] = newIndex[row[x]];
        } else {
          for (std::size_t x = 0; x < w / 2; ++x) {
            const uint8_t b = row[x];
            row[x] = static_cast<uint8_t>((newIndex[b >> 4] << 4) | newIndex[b & 0x0F]);
          }
          // With an odd width only the high nibble of the last byte is a pixel; the low nibble is
          // kept as it is.
          if (w % 2) {
            uint8_t& b = row[w / 2];
            b = static_cast<uint8_t>((newIndex[b >> 4] << 4) | (b & 0x0F));
          }
        }
      }
      // The transparent index follows its entry, or is cleared when that entry is unused or out of
      // range.
      if (TransparentIndex_ >= 0 && TransparentIndex_ < possible) {
        TransparentIndex_ = used[TransparentIndex_] ? newIndex[TransparentIndex_] : -1;
      } else {
        TransparentIndex_ = -1;
      }
      return k;
    }
    case 16: {
      // One presence bit per value.
      std::vector<uint64_t> seen(65536 / 64, 0);
      int count = 0;
      for (const uint8_t* row : Rows_) {
        for (std::size_t x = 0; x < w; ++x) {
          const uint16_t v = U16(row + 2 * x);
          uint64_t& cell = seen[v >> 6];
          const uint64_t bit = uint64_t{1} << (v & 63);
          count += !(cell & bit);
          cell |= bit;
        }
      }
      return count;
    }
    case 24:
    case 32: {
      // Only the first three bytes, blue, green and red, are compared, so a 32-bit pixel's alpha
      // byte never makes a new colour.
      const std::size_t step = bits / 8;
      const std::size_t pixels = w * Rows_.size();
      // A small picture's colours are sorted and counted: cheaper than
      // clearing a table of every colour for it.
      constexpr std::size_t kSortedUpTo = std::size_t{1} << 16;
      if (pixels <= kSortedUpTo) {
        std::vector<uint32_t> colours;
        colours.reserve(pixels);
        for (const uint8_t* row : Rows_)
          for (std::size_t x = 0; x < w; ++x) {
            const uint8_t* p = row + step * x;
            // A colour packs as blue | green << 8 | red << 16, a 24-bit value.
            colours.push_back(p[0] | (p[1] << 8) | (p[2] << 16));
          }
        std::sort(colours.begin(), colours.end());
        return static_cast<int>(std::unique(colours.begin(), colours.end()) - colours.begin());
      }
      // One presence bit per colour: 2 MiB.
      std::vector<uint8_t> seen(std::size_t{1} << 21, 0);
      int count = 0;
      for (const uint8_t* row : Rows_) {
        for (std::size_t x = 0; x < w; ++x) {
          const uint8_t* p = row + step * x;
          const uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
          uint8_t& cell = seen[v >> 3];
          const uint8_t bit = static_cast<uint8_t>(1u << (v & 7));
          if (!(cell & bit)) {
            cell |= bit;
            ++count;
          }
        }
      }
      return count;
    }
    default:
      return 0;
  }
}
