// Lossless images: BMP files and everything the platform image loader
// decodes become zlib-compressed SWF lossless bitmap data, built row by row
// from the bitmap reader's pixels (top row first).
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "composer/Image.h"
#include "composer/Movie.h"
#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"

namespace {

// Compresses bytes handed in pieces as one zlib stream (default level) into
// a memory stream.
class TDeflater {
 public:
  TDeflater(TMemoryStream& out, const std::string& fileName) : out_(out), fileName_(fileName) {
    if (deflateInit(&z_, Z_DEFAULT_COMPRESSION) != Z_OK) Fail();
  }
  ~TDeflater() { deflateEnd(&z_); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;

  void Add(const uint8_t* data, std::size_t count) {
    while (count > 0) {
      // zlib counts in 32 bits; feed at most 1 GiB at a time.
      std::size_t piece = std::min<std::size_t>(count, std::size_t{1} << 30);
      z_.next_in = const_cast<Bytef*>(data);
      z_.avail_in = static_cast<uInt>(piece);
      Run(Z_NO_FLUSH);
      data += piece;
      count -= piece;
    }
  }
  void Finish() {
    z_.next_in = nullptr;
    z_.avail_in = 0;
    Run(Z_FINISH);
  }

 private:
  void Run(int flush) {
    for (;;) {
      z_.next_out = buffer_;
      z_.avail_out = sizeof buffer_;
      int rc = deflate(&z_, flush);
      if (rc == Z_STREAM_ERROR) Fail();
      out_.Write(buffer_, sizeof buffer_ - z_.avail_out);
      if (flush == Z_FINISH ? rc == Z_STREAM_END : (z_.avail_in == 0 && z_.avail_out != 0)) break;
    }
  }
  [[noreturn]] void Fail() {
    throw EFlashError("Cannot compress the pixels of image \"" + fileName_ + "\"");
  }

  TMemoryStream& out_;
  std::string fileName_;
  z_stream z_{};
  uint8_t buffer_[65536];
};

// c × a / 255, rounded: the colour channel premultiplied by its alpha.
inline uint8_t Premultiply(uint8_t c, uint8_t a) {
  unsigned t = static_cast<unsigned>(c) * a + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

// The channel value of a 16-bit pixel scaled to 5 bits.
inline unsigned To5Bits(unsigned v, unsigned bits) {
  if (bits == 5) return v;
  unsigned max = (1u << bits) - 1;
  return max ? (v * 31 + max / 2) / max : 0;
}

}  // namespace

void TFlashImage::LoadFromBitmapStream(TStream& stream) {
  SetData(nullptr);
  Reader().LoadFromStream(stream, ExtractFileName(FileName));
  PrepareLossless();
  IsJpeg = false;
}

void TFlashImage::LoadWithPlatformLoader(const std::string&) {
  // Decodes PNG, GIF and JPEG content (recognised by its bytes) into a BMP
  // in memory; whatever it cannot decode fails with an error naming the
  // file, never an empty bitmap.
  SetData(nullptr);
  TMemoryStream bitmap = DecodeImageToBitmap(FileName);
  bitmap.SetPosition(0);
  LoadFromBitmapStream(bitmap);
}

void TFlashImage::PrepareLossless() {
  TBMPReader& r = Reader();
  Width = static_cast<uint16_t>(r.Width());
  Height = static_cast<uint16_t>(r.Height());
  ColorCount = 0;
  switch (r.BitCount()) {
    case 1:
    case 4:
    case 8: {
      LosslessFormat = FormatColorMapped;
      ColorCount = r.CountColors();
      ColorCount = std::clamp(ColorCount, 1, 256);
      PaddedWidth = static_cast<uint16_t>((Width + 3u) & ~3u);
      const int32_t t = r.TransparentIndex();
      HasAlpha = t >= 0 && t < ColorCount;
      if (HasAlpha) SetPaletteAlpha(static_cast<uint8_t>(t), 0);
      break;
    }
    case 16:
      LosslessFormat = FormatRGB15;
      PaddedWidth = static_cast<uint16_t>((Width + 1u) & ~1u);
      break;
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
  if (LosslessFormat != FormatColorMapped || !reader_ || index >= ColorCount) return;
  HasAlpha = true;
  TRGBQuad& entry = reader_->Palette()[index];
  entry.Alpha = alpha;
  if (alpha == 0) entry.Red = entry.Green = entry.Blue = 0;
}

void TFlashImage::BuildLosslessData() {
  if (LosslessFormat == FormatUnknown && reader_) PrepareLossless();
  auto out = std::make_unique<TMemoryStream>();
  {
    TDeflater z(*out, FileName);
    if (reader_ && LosslessFormat != FormatUnknown && reader_->RowCount() > 0) {
      const TBMPReader& r = *reader_;
      const uint32_t w = Width;
      const int32_t rows = r.RowCount();
      std::vector<uint8_t> line;

      if (LosslessFormat == FormatColorMapped) {
        // Colour table: red, green, blue (premultiplied) and alpha when the
        // image has transparency.
        std::vector<uint8_t> table;
        for (int32_t i = 0; i < ColorCount; ++i) {
          const TRGBQuad& c = r.Palette()[i];
          if (HasAlpha) {
            table.insert(table.end(), {Premultiply(c.Red, c.Alpha), Premultiply(c.Green, c.Alpha),
                                       Premultiply(c.Blue, c.Alpha), c.Alpha});
          } else {
            table.insert(table.end(), {c.Red, c.Green, c.Blue});
          }
        }
        z.Add(table.data(), table.size());
        line.assign(PaddedWidth, 0);
        const int bits = r.BitCount();
        for (int32_t y = rows - 1; y >= 0; --y) {
          const uint8_t* p = r.Row(y);
          if (bits == 8) {
            std::copy(p, p + w, line.begin());
          } else if (bits == 4) {
            for (uint32_t x = 0; x < w; ++x)
              line[x] = static_cast<uint8_t>(x & 1 ? p[x >> 1] & 0x0F : p[x >> 1] >> 4);
          } else {
            for (uint32_t x = 0; x < w; ++x) line[x] = (p[x >> 3] >> (7 - (x & 7))) & 1;
          }
          z.Add(line.data(), line.size());
        }
      } else if (LosslessFormat == FormatRGB15) {
        // Pixels of one unused bit and 5 bits each of red, green and blue,
        // high byte first; other bit-field layouts are scaled to it.
        const unsigned rb = r.RedBits() ? r.RedBits() : 5, gb = r.GreenBits() ? r.GreenBits() : 5,
                       bb = r.BlueBits() ? r.BlueBits() : 5;
        const bool plain = rb == 5 && gb == 5 && bb == 5;
        line.assign(PaddedWidth * 2u, 0);
        for (int32_t y = rows - 1; y >= 0; --y) {
          const uint8_t* p = r.Row(y);
          for (uint32_t x = 0; x < w; ++x) {
            unsigned v = p[2 * x] | p[2 * x + 1] << 8;
            if (!plain) {
              unsigned b = To5Bits(v & ((1u << bb) - 1), bb);
              unsigned g = To5Bits((v >> bb) & ((1u << gb) - 1), gb);
              unsigned red = To5Bits((v >> (bb + gb)) & ((1u << rb) - 1), rb);
              v = red << 10 | g << 5 | b;
            }
            line[2 * x] = static_cast<uint8_t>(v >> 8);
            line[2 * x + 1] = static_cast<uint8_t>(v);
          }
          z.Add(line.data(), line.size());
        }
      } else if (LosslessFormat == FormatRGB24) {
        line.resize(w * 4u);
        for (int32_t y = rows - 1; y >= 0; --y) {
          const uint8_t* p = r.Row(y);
          uint8_t* q = line.data();
          for (uint32_t x = 0; x < w; ++x, p += 3, q += 4) {
            q[0] = 0xFF;
            q[1] = p[2];
            q[2] = p[1];
            q[3] = p[0];
          }
          z.Add(line.data(), line.size());
        }
      } else if (LosslessFormat == FormatARGB32) {
        // The alpha channel is ignored in a movie that does not use bitmap
        // alpha, and in a bitmap whose alpha bytes are all 0 (a plain 32-bit
        // bitmap that never held alpha).
        bool ignoreAlpha = Owner && !Owner->UseBitmapAlpha;
        if (!ignoreAlpha) {
          ignoreAlpha = true;
          for (int32_t y = rows - 1; y >= 0 && ignoreAlpha; --y) {
            const uint8_t* p = r.Row(y);
            for (uint32_t x = 0; x < w; ++x)
              if (p[4 * x + 3] != 0) {
                ignoreAlpha = false;
                break;
              }
          }
        }
        HasAlpha = true;
        line.resize(w * 4u);
        for (int32_t y = rows - 1; y >= 0; --y) {
          const uint8_t* p = r.Row(y);
          uint8_t* q = line.data();
          for (uint32_t x = 0; x < w; ++x, p += 4, q += 4) {
            const uint8_t a = ignoreAlpha ? 0xFF : p[3];
            if (a == 0xFF) {
              q[0] = 0xFF;
              q[1] = p[2];
              q[2] = p[1];
              q[3] = p[0];
            } else if (a == 0) {
              q[0] = q[1] = q[2] = q[3] = 0;
            } else {
              // Players expect colours premultiplied by their alpha.
              q[0] = a;
              q[1] = Premultiply(p[2], a);
              q[2] = Premultiply(p[1], a);
              q[3] = Premultiply(p[0], a);
            }
          }
          z.Add(line.data(), line.size());
        }
      }
    }
    z.Finish();
  }
  out->SetPosition(0);
  SetData(std::move(out));
  DataState = StateLossless;
}
