// Lossless images: BMP files and everything the platform image loader
// decodes become zlib-compressed SWF lossless bitmap data. The data is built
// once, in place in the bitmap reader's own pixel buffer where it can be
// (grown when the SWF pixels are wider than the file's), and compressed in
// one go with libdeflate; then the pixels are freed and only the compressed
// data stays.
#include <libdeflate.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "composer/Image.h"
#include "composer/Movie.h"
#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"

namespace {

// libdeflate's level that compresses photo-like pixel data to about the size
// zlib's default level gives (and no larger).
constexpr int kDeflateLevel = 8;

// Largest uncompressed lossless data built: the data of a tag is counted in
// 32 bits.
constexpr uint64_t kMaxLosslessBytes = UINT32_MAX;

// c × a / 255, rounded: the colour channel premultiplied by its alpha.
inline uint8_t Premultiply(uint8_t c, uint8_t a) {
  unsigned t = static_cast<unsigned>(c) * a + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// A channel value of bits bits (0 to 16) scaled to 5 bits.
inline unsigned To5Bits(unsigned v, unsigned bits) {
  if (bits == 5) return v;
  const unsigned max = bits ? static_cast<unsigned>((1u << std::min(bits, 16u)) - 1u) : 0;
  return max ? (v * 31 + max / 2) / max : 0;
}

[[noreturn]] void CompressionFailed(const std::string& fileName) {
  throw EFlashError("Cannot compress the pixels of image \"" + fileName + "\"");
}

// Compresses size bytes as one zlib stream into packed (malloc'd, not a
// vector: only the pages the compressed bytes reach are ever touched);
// returns the compressed size.
std::size_t Deflate(const uint8_t* data, std::size_t size, TPixelBuffer& packed,
                    const std::string& fileName) {
  struct CompressorFree {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  };
  std::unique_ptr<libdeflate_compressor, CompressorFree> c(
      libdeflate_alloc_compressor(kDeflateLevel));
  if (!c) CompressionFailed(fileName);
  const std::size_t bound = libdeflate_zlib_compress_bound(c.get(), size);
  packed.reset(static_cast<uint8_t*>(std::malloc(bound ? bound : 1)));
  if (!packed) CompressionFailed(fileName);
  static const uint8_t none = 0;
  const std::size_t n =
      libdeflate_zlib_compress(c.get(), size ? data : &none, size, packed.get(), bound);
  if (n == 0) CompressionFailed(fileName);
  return n;
}

}  // namespace

std::vector<uint8_t> CompressForBitmapTag(const uint8_t* data, std::size_t size,
                                          const std::string& fileName) {
  TPixelBuffer packed;
  const std::size_t n = Deflate(data, size, packed, fileName);
  return std::vector<uint8_t>(packed.get(), packed.get() + n);
}

void TFlashImage::LoadFromBitmapStream(TStream& stream) {
  SetData(nullptr);
  Reader().LoadFromStream(stream, ExtractFileName(FileName));
  PrepareLossless();
  IsJpeg = false;
}

void TFlashImage::LoadWithPlatformLoader(const std::string&) {
  // PNG, GIF and JPEG content (recognised by its bytes) is decoded straight
  // into the pixels the bitmap reader takes over; BMP content is read by the
  // reader itself. Whatever cannot be decoded fails with an error naming the
  // file, never an empty bitmap.
  SetData(nullptr);
  uint8_t head[8] = {};
  std::size_t n = 0;
  {
    TFileStream file(FileName, TFileMode::OpenRead);
    n = file.Read(head, sizeof head);
  }
  if (DetectImageKind(head, n) == TImageFileKind::Bmp) {
    Reader().LoadFromFile(FileName);
  } else {
    TMemoryStream file;
    file.LoadFromFile(FileName);
    TDecodedImage picture =
        DecodeImageBytes(file.Memory(), static_cast<std::size_t>(file.Size()), FileName);
    file.Clear();
    Reader().Adopt(std::move(picture));
  }
  PrepareLossless();
  IsJpeg = false;
}

void TFlashImage::PrepareLossless() {
  TBMPReader& r = Reader();
  Width = static_cast<uint16_t>(r.Width());
  Height = static_cast<uint16_t>(r.Height());
  ColorCount = 0;
  HasAlpha = false;
  // Rows whose padded width does not fit the 16-bit width of the tag (a
  // colour-mapped image 65533 or more pixels wide, a 16-bit one 65535 wide)
  // are written as 32-bit pixels, which need no padding.
  const uint32_t w = Width;
  switch (r.BitCount()) {
    case 1:
    case 4:
    case 8: {
      ColorCount = std::clamp(r.CountColors(), 1, 256);
      const uint32_t padded = (w + 3u) & ~3u;
      if (padded <= UINT16_MAX) {
        LosslessFormat = FormatColorMapped;
        PaddedWidth = static_cast<uint16_t>(padded);
      } else {
        LosslessFormat = FormatRGB24;
        PaddedWidth = Width;
      }
      const int32_t t = r.TransparentIndex();
      if (t >= 0 && t < ColorCount) SetPaletteAlpha(static_cast<uint8_t>(t), 0);
      break;
    }
    case 16: {
      const uint32_t padded = (w + 1u) & ~1u;
      if (padded <= UINT16_MAX) {
        LosslessFormat = FormatRGB15;
        PaddedWidth = static_cast<uint16_t>(padded);
      } else {
        LosslessFormat = FormatRGB24;
        PaddedWidth = Width;
      }
      break;
    }
    case 24:
      LosslessFormat = FormatRGB24;
      PaddedWidth = Width;
      break;
    case 32:
      LosslessFormat = FormatARGB32;
      PaddedWidth = Width;
      HasAlpha = true;
      break;
    default:
      break;
  }
  DataState = StateLossless;
}

void TFlashImage::SetPaletteAlpha(uint8_t index, uint8_t alpha) {
  if (!reader_ || reader_->BitCount() > 8 || LosslessFormat == FormatUnknown || index >= ColorCount)
    return;
  HasAlpha = true;
  // A palette image written as 32-bit pixels takes the alpha into them.
  if (LosslessFormat == FormatRGB24) LosslessFormat = FormatARGB32;
  TRGBQuad& entry = reader_->Palette()[index];
  entry.Alpha = alpha;
  if (alpha == 0) entry.Red = entry.Green = entry.Blue = 0;
}

namespace {

// What the lossless data is made of.
struct TLosslessLayout {
  uint8_t Format = 0;        // as written: 3 colour-mapped, 4 RGB15, 5 32-bit
  bool Alpha = false;        // colour table with alpha / premultiplied 32-bit pixels
  bool IgnoreAlpha = false;  // 32-bit source: the alpha bytes count as opaque
  int ColorCount = 0;        // entries of the colour table
};

// Writes one SWF pixel (format 4: high byte first; format 5: alpha, red,
// green, blue) of source pixel x into d, reading the source before writing,
// so that d may lie on the source pixel.
class TPixelConverter {
 public:
  TPixelConverter(const TBMPReader& r, const TLosslessLayout& layout)
      : bits_(r.BitCount()), format_(layout.Format), ignoreAlpha_(layout.IgnoreAlpha) {
    rb_ = r.RedBits() ? r.RedBits() : 5;
    gb_ = r.GreenBits() ? r.GreenBits() : 5;
    bb_ = r.BlueBits() ? r.BlueBits() : 5;
    if (bits_ <= 8) {
      // Palette entries as 32-bit pixels, premultiplied when the image has
      // transparency.
      for (int i = 0; i < 256; ++i) {
        const TRGBQuad& c = r.Palette()[i];
        uint8_t* q = argb_[i];
        const uint8_t a = layout.Alpha ? c.Alpha : 0xFF;
        q[0] = a;
        q[1] = Premultiply(c.Red, a);
        q[2] = Premultiply(c.Green, a);
        q[3] = Premultiply(c.Blue, a);
      }
    }
  }

  void Row(const uint8_t* s, uint8_t* d, uint32_t width) const {
    for (uint32_t x = width; x-- > 0;) Pixel(s, d, x);
  }

 private:
  uint8_t Index(const uint8_t* s, uint32_t x) const {
    if (bits_ == 8) return s[x];
    if (bits_ == 4) return static_cast<uint8_t>(x & 1 ? s[x >> 1] & 0x0F : s[x >> 1] >> 4);
    return (s[x >> 3] >> (7 - (x & 7))) & 1;
  }

  void Pixel(const uint8_t* s, uint8_t* d, uint32_t x) const {
    if (bits_ <= 8) {
      const uint8_t i = Index(s, x);
      if (format_ == 3) {
        d[x] = i;
      } else {
        std::memcpy(d + 4 * x, argb_[i], 4);
      }
      return;
    }
    if (bits_ == 16) {
      const unsigned v = s[2 * x] | s[2 * x + 1] << 8;
      const unsigned b = v & ((1u << bb_) - 1), g = (v >> bb_) & ((1u << gb_) - 1),
                     r = (v >> (bb_ + gb_)) & ((1u << rb_) - 1);
      if (format_ == 4) {
        const unsigned out = To5Bits(r, rb_) << 10 | To5Bits(g, gb_) << 5 | To5Bits(b, bb_);
        d[2 * x] = static_cast<uint8_t>(out >> 8);
        d[2 * x + 1] = static_cast<uint8_t>(out);
      } else {
        // The colours a player shows for the 16-bit pixel.
        auto widen = [](unsigned c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
        uint8_t* q = d + 4 * x;
        q[0] = 0xFF;
        q[1] = widen(To5Bits(r, rb_));
        q[2] = widen(To5Bits(g, gb_));
        q[3] = widen(To5Bits(b, bb_));
      }
      return;
    }
    if (bits_ == 24) {
      const uint8_t b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
      uint8_t* q = d + 4 * x;
      q[0] = 0xFF;
      q[1] = r;
      q[2] = g;
      q[3] = b;
      return;
    }
    const uint8_t* p = s + 4 * x;
    const uint8_t b = p[0], g = p[1], r = p[2], a = ignoreAlpha_ ? 0xFF : p[3];
    uint8_t* q = d + 4 * x;
    if (a == 0xFF) {
      q[0] = 0xFF;
      q[1] = r;
      q[2] = g;
      q[3] = b;
    } else if (a == 0) {
      q[0] = q[1] = q[2] = q[3] = 0;
    } else {
      // Players expect colours premultiplied by their alpha.
      q[0] = a;
      q[1] = Premultiply(r, a);
      q[2] = Premultiply(g, a);
      q[3] = Premultiply(b, a);
    }
  }

  int bits_;
  uint8_t format_;
  bool ignoreAlpha_;
  unsigned rb_ = 5, gb_ = 5, bb_ = 5;
  uint8_t argb_[256][4] = {};
};

// Builds the uncompressed lossless data (colour table, then rows top row
// first, each padded as the format wants) from the reader's pixels, taking
// the reader's buffer over when it owns it: grown in place to the size of
// the data (the SWF pixels are never narrower than the file's, so every row
// is converted onto or after its source, from the last byte back), then the
// rows are put in top-first order and the table goes in front. Otherwise the
// data goes to a new buffer. Either way the reader has no pixels left.
TPixelBuffer BuildLosslessPixels(TBMPReader& r, const TLosslessLayout& layout,
                                 const std::string& fileName, std::size_t& size) {
  const uint64_t w = static_cast<uint64_t>(r.Width());
  const uint64_t n = static_cast<uint64_t>(r.RowCount());
  const uint64_t srcStride = static_cast<uint64_t>(r.Stride());
  const uint64_t pixelBytes = layout.Format == 5 ? 4 : layout.Format == 4 ? 2 : 1;
  const uint64_t dstRow = layout.Format == 5   ? 4 * w
                          : layout.Format == 4 ? ((w + 1) & ~uint64_t{1}) * 2
                                               : (w + 3) & ~uint64_t{3};
  const uint64_t table =
      layout.Format == 3 ? static_cast<uint64_t>(layout.ColorCount) * (layout.Alpha ? 4 : 3) : 0;
  const uint64_t total = table + dstRow * n;
  if (total > kMaxLosslessBytes) {
    throw EFlashError("Cannot read image \"" + fileName + "\": the bitmap data of " +
                      std::to_string(w) + " x " + std::to_string(n) +
                      " pixels is larger than 4 GiB");
  }
  if (dstRow < srcStride) throw EFlashError("Bitmap layout of image \"" + fileName + "\" is wrong");

  // The colour table, taken before the pixels overwrite anything.
  std::vector<uint8_t> colours;
  for (int i = 0; i < (layout.Format == 3 ? layout.ColorCount : 0); ++i) {
    const TRGBQuad& c = r.Palette()[i];
    if (layout.Alpha) {
      colours.insert(colours.end(), {Premultiply(c.Red, c.Alpha), Premultiply(c.Green, c.Alpha),
                                     Premultiply(c.Blue, c.Alpha), c.Alpha});
    } else {
      colours.insert(colours.end(), {c.Red, c.Green, c.Blue});
    }
  }
  const TPixelConverter convert(r, layout);

  const uint8_t* src = r.Pixels();
  TPixelBuffer buffer = r.ReleasePixels();
  if (buffer) {
    if (total > srcStride * n) {
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(buffer.get(), total));
      if (!grown) throw EFlashError("Out of memory for the bitmap of image \"" + fileName + "\"");
      buffer.release();
      buffer.reset(grown);
    }
    src = buffer.get();
  } else {
    buffer.reset(static_cast<uint8_t*>(std::malloc(total ? total : 1)));
    if (!buffer) throw EFlashError("Out of memory for the bitmap of image \"" + fileName + "\"");
  }
  uint8_t* dst = buffer.get();

  // Row y (bottom-first, as in the reader) to slot y, last row first.
  const uint64_t used = w * pixelBytes;
  for (uint64_t y = n; y-- > 0;) {
    uint8_t* d = dst + table + y * dstRow;
    convert.Row(src + y * srcStride, d, static_cast<uint32_t>(w));
    if (dstRow > used) std::memset(d + used, 0, dstRow - used);
  }
  // Top row first.
  std::vector<uint8_t> swap(dstRow);
  for (uint64_t y = 0; y < n / 2; ++y) {
    uint8_t* a = dst + table + y * dstRow;
    uint8_t* b = dst + table + (n - 1 - y) * dstRow;
    std::memcpy(swap.data(), a, dstRow);
    std::memcpy(a, b, dstRow);
    std::memcpy(b, swap.data(), dstRow);
  }
  if (table) std::memcpy(dst, colours.data(), table);
  size = static_cast<std::size_t>(total);
  return buffer;
}

}  // namespace

void TFlashImage::BuildLosslessData() {
  if (LosslessFormat == FormatUnknown && reader_) PrepareLossless();
  TPixelBuffer pixels;
  std::size_t size = 0;
  if (reader_ && LosslessFormat != FormatUnknown && reader_->RowCount() > 0 && reader_->Pixels()) {
    TBMPReader& r = *reader_;
    TLosslessLayout layout;
    layout.Format = LosslessFormat == FormatARGB32 ? uint8_t{FormatRGB24} : LosslessFormat;
    layout.Alpha = HasAlpha;
    layout.ColorCount = ColorCount;
    if (r.BitCount() == 32) {
      // The alpha channel is ignored in a movie that does not use bitmap
      // alpha, and in a bitmap whose alpha bytes are all 0 (a plain 32-bit
      // bitmap that never held alpha).
      bool ignoreAlpha = Owner && !Owner->UseBitmapAlpha;
      if (!ignoreAlpha) {
        ignoreAlpha = true;
        const std::size_t w = static_cast<std::size_t>(r.Width());
        for (int32_t y = 0; y < r.RowCount() && ignoreAlpha; ++y) {
          const uint8_t* p = r.Row(y);
          for (std::size_t x = 0; x < w; ++x)
            if (p[4 * x + 3] != 0) {
              ignoreAlpha = false;
              break;
            }
        }
      }
      layout.IgnoreAlpha = ignoreAlpha;
      HasAlpha = true;
    }
    pixels = BuildLosslessPixels(r, layout, FileName, size);
  }
  // Nothing but the compressed data stays: the pixels are freed as soon as
  // they are compressed, before the compressed bytes are copied to their
  // stream. (An image without pixels writes a complete, empty stream.)
  reader_.reset();
  TPixelBuffer packed;
  const std::size_t n = Deflate(pixels.get(), size, packed, FileName);
  pixels.reset();
  auto out = std::make_unique<TMemoryStream>(std::vector<uint8_t>(packed.get(), packed.get() + n));
  packed.reset();
  out->SetPosition(0);
  SetData(std::move(out));
  DataState = StateLossless;
}
