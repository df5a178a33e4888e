// Image files made by the tests themselves (JPEG through libjpeg, PNG
// through libpng, GIF through giflib, BMP by hand), and a reader for the
// lossless bitmap tags the image character writes.
#pragma once

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// libjpeg's headers need size_t and FILE declared first.
#include <jpeglib.h>

#include "JpegFixture.h"
#include "TestUtil.h"
#include "composer/Image.h"

namespace fixtures {

// A straight (not premultiplied) RGBA colour.
struct RGBA {
  // Alpha defaults to 255, so a colour given by its three channels alone, as in the palette
  // tables, is opaque.
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const RGBA&) const = default;
};

// Formats the colour as six hex digits, a slash and the alpha, for failure messages; {0x12, 0x34,
// 0x56, 0xFF} gives "123456/FF".
inline std::string Str(const RGBA& c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X/%02X", c.r, c.g, c.b, c.a);
  return buf;
}

// A picture as rows of pixels, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<RGBA> pixels;
  // Row-major lookup: pixel (x, y) sits at y * width + x, with y widened to size_t before the
  // multiply. There is no bounds check, so x must be below width and y below height.
  RGBA& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const RGBA& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// A file path in a fresh folder of the test's own.
inline std::string TempFile(const std::string& name) {
  // Each test gets its own folder, named by suite and test under the gtest temp folder, so two
  // tests asking for the same name do not share a file. Calls within one test with the same name
  // return the same path, and each write replaces the file.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "image_tests" /
                              (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

inline void SaveBytes(const std::string& path, const Bytes& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // ASSERT_NE in a void function returns at once when the file cannot be opened. An empty Bytes
  // leaves an empty file.
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline Bytes LoadBytes(const std::string& path) {
  // A file that cannot be opened gives an empty result, the same as an empty file; reading goes in
  // 64 KiB pieces.
  Bytes out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  uint8_t buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  std::fclose(f);
  return out;
}

// ---------------------------------------------------------------- JPEG

enum class JpegKind { Baseline, Progressive, Arithmetic };

// An RGB JPEG of a smooth colour ramp.
inline Bytes MakeJpeg(int width, int height, JpegKind kind, int quality = 85) {
  // The first lambda sets quality (with baseline tables forced), progression or arithmetic coding.
  // The second builds row y: red ramps across the columns, green down the rows, and blue stays at
  // 128.
  return EncodeJpeg(
      width, height, 3, JCS_RGB,
      [&](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, quality, TRUE);
        if (kind == JpegKind::Progressive) jpeg_simple_progression(&c);
        if (kind == JpegKind::Arithmetic) c.arith_code = TRUE;
      },
      [&](int y) {
        std::vector<uint8_t> row(static_cast<std::size_t>(width) * 3);
        for (int x = 0; x < width; ++x) {
          // The divisor is guarded so a one-pixel-wide image does not divide by zero; with width
          // 5, x = 2 gives 2 * 255 / 4 = 127.
          row[x * 3] = static_cast<uint8_t>(x * 255 / (width > 1 ? width - 1 : 1));
          row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / (height > 1 ? height - 1 : 1));
          row[x * 3 + 2] = 128;
        }
        return row;
      });
}

struct JpegFacts {
  int width = 0, height = 0;
  bool progressive = false;
  bool arithmetic = false;
  // This is the colour space of the stored stream as the header reports it, not the output space
  // libjpeg converts to.
  J_COLOR_SPACE space = JCS_UNKNOWN;  // as stored
  int components = 0;
  std::vector<uint8_t> firstRow;  // as decoded (RGB for three components)
};

// What libjpeg finds when it decodes the whole stream.
inline JpegFacts DecodeJpeg(const Bytes& data) {
  // The input must be a whole, decodable JPEG stream. The header fields are taken before
  // decompression starts; width, height and the first decoded row come from the output side.
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&d, TRUE);
  JpegFacts f;
  f.progressive = d.progressive_mode;
  f.arithmetic = d.arith_code;
  f.space = d.jpeg_color_space;
  f.components = d.num_components;
  jpeg_start_decompress(&d);
  std::vector<uint8_t> row(static_cast<std::size_t>(d.output_width) * d.output_components);
  while (d.output_scanline < d.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&d, &p, 1);
    // After the first scanline is read, output_scanline is 1, so only the top row is kept; later
    // rows reuse the buffer.
    if (d.output_scanline == 1) f.firstRow = row;
  }
  f.width = static_cast<int>(d.output_width);
  f.height = static_cast<int>(d.output_height);
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return f;
}

// ---------------------------------------------------------------- pictures

// A test card: every pixel different from its neighbours; with alpha, a
// mix of opaque, clear and partly clear pixels.
inline Picture TestCard(int width, int height, bool alpha = false) {
  // Example: pixel (1, 0) gets r = 42, g = 22 and b = 291, which wraps to 35. With alpha, (x + y)
  // mod 3 picks opaque, clear, or 40 + 20x; the last wraps for x of 11 or more, since 40 + 11 * 20
  // = 260 becomes 4.
  Picture p{width, height, std::vector<RGBA>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      RGBA& c = p.At(x, y);
      c.r = static_cast<uint8_t>(x * 37 + y * 11 + 5);
      c.g = static_cast<uint8_t>(x * 13 + y * 71 + 9);
      c.b = static_cast<uint8_t>(x * 91 + y * 29 + 200);
      c.a = !alpha ? 255
                   : static_cast<uint8_t>((x + y) % 3 == 0   ? 255
                                          : (x + y) % 3 == 1 ? 0
                                                             : 40 + x * 20);
    }
  return p;
}

// A picture drawn from a palette: pixel (x, y) takes entry (x + 2y) mod n.
inline Picture PalettePicture(int width, int height, const std::vector<RGBA>& palette) {
  // The palette must not be empty. With three entries, pixel (1, 1) takes entry (1 + 2) mod 3 = 0.
  Picture p{width, height, std::vector<RGBA>(static_cast<std::size_t>(width) * height)};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) p.At(x, y) = palette[(x + 2 * y) % palette.size()];
  return p;
}

inline int PaletteIndex(int x, int y, std::size_t n) {
  // This is the same rule as PalettePicture, so the PNG, GIF and BMP writers store indexes that
  // point at the colours that picture holds.
  return static_cast<int>((x + 2 * y) % n);
}

// ---------------------------------------------------------------- PNG

struct PngLayout {
  PngLayout(int type = PNG_COLOR_TYPE_RGB, int depth = 8, std::vector<RGBA> pal = {},
            bool trns = false)
      : colorType(type), bitDepth(depth), palette(std::move(pal)), paletteTrns(trns) {}
  int colorType = PNG_COLOR_TYPE_RGB;
  int bitDepth = 8;
  std::vector<RGBA> palette;  // palette images
  // When set, tRNS carries the alpha of every palette entry; otherwise the alphas in the palette
  // are not written.
  bool paletteTrns = false;   // write the palette alphas as tRNS
};

// Writes pic as a PNG: truecolour (with or without alpha), grey (from the
// red channel), or palette (pixel indexes from PalettePicture's rule).
inline void WritePng(const std::string& path, const Picture& pic, const PngLayout& layout) {
  // libpng is given no error handlers, and a failed fopen returns through ASSERT_NE before any
  // libpng call.
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, pic.width, pic.height, layout.bitDepth, layout.colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // PLTE holds every palette entry; the tRNS list has the same length, one alpha per entry.
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    std::vector<png_color> pal;
    std::vector<png_byte> trns;
    for (const RGBA& c : layout.palette) {
      pal.push_back({c.r, c.g, c.b});
      trns.push_back(c.a);
    }
    png_set_PLTE(png, info, pal.data(), static_cast<int>(pal.size()));
    if (layout.paletteTrns)
      png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
  }
  png_write_info(png, info);
  const int bytesPer = layout.bitDepth == 16 ? 2 : 1;
  // One buffer, reused for each row, is sized for the widest case (four channels at two bytes
  // each) plus spare bytes; o restarts at zero for each row.
  std::vector<png_byte> row(static_cast<std::size_t>(pic.width) * 4 * bytesPer + 8);
  for (int y = 0; y < pic.height; ++y) {
    std::size_t o = 0;
    auto put = [&](uint8_t v) {
      row[o++] = v;
      // A 16-bit sample repeats the byte, so 0x80 is written as 0x8080 = 128 * 257, and scaling
      // back down to eight bits gives 128 again.
      if (bytesPer == 2) row[o++] = v;  // 16-bit: v * 257, reduces back to v
    };
    for (int x = 0; x < pic.width; ++x) {
      const RGBA& c = pic.At(x, y);
      switch (layout.colorType) {
        case PNG_COLOR_TYPE_RGB:
          put(c.r), put(c.g), put(c.b);
          break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
          put(c.r), put(c.g), put(c.b), put(c.a);
          break;
        // Grey images take the red channel only; green and blue are dropped.
        case PNG_COLOR_TYPE_GRAY:
          put(c.r);
          break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
          put(c.r), put(c.a);
          break;
        case PNG_COLOR_TYPE_PALETTE:
          // A palette pixel is written as one whole byte holding its index.
          row[o++] = static_cast<png_byte>(PaletteIndex(x, y, layout.palette.size()));
          break;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

// ---------------------------------------------------------------- GIF

// Writes a GIF of the palette picture; transparent < 0 for none. With
// secondFrame a second image follows (the first one is the one that counts).
inline void WriteGif(const std::string& path, int width, int height,
                     const std::vector<RGBA>& palette, int transparent, bool secondFrame = false) {
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &err);
  ASSERT_NE(gif, nullptr);
  // A GIF colour map holds a power of two entries, at least 2. Five colours give 8 entries, and
  // entries 5 to 7 stay zero, which is black.
  int size = 2;
  while (size < static_cast<int>(palette.size())) size *= 2;
  std::vector<GifColorType> colors(static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < palette.size(); ++i)
    colors[i] = {palette[i].r, palette[i].g, palette[i].b};
  ColorMapObject* map = GifMakeMapObject(size, colors.data());
  // GIF89 is selected because the graphics control extension written below needs it.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 8, 0, map);
  auto frame = [&](int shift) {
    // The control block goes out when there is a transparent index or a second frame; it carries a
    // delay of 10 and the transparent index, or none.
    if (transparent >= 0 || secondFrame) {
      GraphicsControlBlock gcb{};
      gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
      gcb.DelayTime = 10;
      gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
      GifByteType ext[4];
      EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        line[x] = static_cast<GifPixelType>(PaletteIndex(x + shift, y, palette.size()));
      EGifPutLine(gif, line.data(), width);
    }
  };
  frame(0);
  if (secondFrame) frame(1);
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
}

// ---------------------------------------------------------------- BMP

// A BMP with a 40-byte info header (bottom-up rows padded to 4 bytes). For
// 1-, 4- and 8-bit files the pixels are palette indexes from PalettePicture's
// rule; 16-bit files take masks (none for 5-5-5).
struct BmpLayout {
  BmpLayout(int b = 24, std::vector<RGBA> pal = {}) : bits(b), palette(std::move(pal)) {}
  int bits = 24;
  std::vector<RGBA> palette;
  uint32_t masks[3] = {0, 0, 0};  // red, green, blue for BI_BITFIELDS
  int used = 0;                   // pixels use this many entries (0: all) ...
  int step = 1;                   // ... namely every step-th one

  // Indexes range over the first used entries, or over all of them when used is 0, and are then
  // multiplied by step. With used 2 and step 3, pixels take only entries 0 and 3, so used * step
  // must stay within the palette.
  int Index(int x, int y) const {
    return PaletteIndex(x, y, used ? static_cast<std::size_t>(used) : palette.size()) * step;
  }
  // The picture the file shows (palette files) or pic itself.
  Picture Shown(const Picture& pic) const {
    // Files of more than 8 bits return pic unchanged, alpha included. Palette files show palette
    // colours made opaque, because MakeBmp writes 0 in each entry's fourth byte.
    if (bits > 8) return pic;
    Picture out = pic;
    for (int y = 0; y < pic.height; ++y)
      for (int x = 0; x < pic.width; ++x) {
        RGBA c = palette[Index(x, y)];
        c.a = 255;
        out.At(x, y) = c;
      }
    return out;
  }
};

inline Bytes MakeBmp(const Picture& pic, const BmpLayout& layout) {
  const bool fields = layout.masks[0] != 0;
  const int colors = layout.bits <= 8 ? static_cast<int>(layout.palette.size()) : 0;
  // Rows are padded to whole 32-bit words: width 5 at 4 bits is 20 bits, which gives 4 bytes; at
  // 24 bits it is 120 bits, which gives 16 bytes.
  const uint32_t stride = ((static_cast<uint32_t>(pic.width) * layout.bits + 31) / 32) * 4;
  const uint32_t tableSize = colors * 4 + (fields ? 12 : 0);
  // The pixels start after the 14-byte file header, the 40-byte info header, the three 4-byte
  // masks when used, and 4 bytes per palette entry.
  const uint32_t offset = 14 + 40 + tableSize;
  const uint32_t imageSize = stride * pic.height;
  Bytes b;
  b.push_back('B'), b.push_back('M');
  PutLE32(b, offset + imageSize);
  PutLE32(b, 0);
  PutLE32(b, offset);
  PutLE32(b, 40);
  PutLE32(b, pic.width);
  // A positive height marks rows stored bottom-up, which is why the loop below starts at the last
  // row.
  PutLE32(b, pic.height);
  PutLE16(b, 1);
  PutLE16(b, layout.bits);
  // Compression 3 is BI_BITFIELDS when masks are given, and 0 is BI_RGB. It is followed by the
  // image size, 2835 pixels per metre both ways, the colours used, and 0 important colours.
  PutLE32(b, fields ? 3 : 0);
  PutLE32(b, imageSize);
  PutLE32(b, 2835), PutLE32(b, 2835);
  PutLE32(b, colors), PutLE32(b, 0);
  if (fields)
    for (uint32_t m : layout.masks) PutLE32(b, m);
  for (const RGBA& c : layout.palette) {
    // The palette is written only for files of 8 bits or fewer, as blue, green, red, 0.
    if (colors == 0) break;
    b.push_back(c.b), b.push_back(c.g), b.push_back(c.r), b.push_back(0);
  }
  // Finds the mask's lowest set bit and the length of its run, then keeps the top bits of v there.
  // The mask must not be 0. Example: green mask 0x03E0 gives shift 5 and 5 bits, so 0xFF becomes
  // 31 << 5 = 0x3E0.
  auto channel = [](uint8_t v, uint32_t mask) -> uint32_t {
    int shift = 0, bits = 0;
    while (!((mask >> shift) & 1)) ++shift;
    while ((mask >> (shift + bits)) & 1) ++bits;
    return (static_cast<uint32_t>(v) >> (8 - bits)) << shift;
  };
  for (int y = pic.height - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < pic.width; ++x) {
      const RGBA& c = pic.At(x, y);
      const int idx = colors ? layout.Index(x, y) : 0;
      switch (layout.bits) {
        case 1:
          // In 1-bit rows the leftmost pixel takes the highest bit of the byte; in 4-bit rows it
          // takes the high nibble.
          row[x / 8] |= static_cast<uint8_t>(idx << (7 - x % 8));
          break;
        case 4:
          row[x / 2] |= static_cast<uint8_t>(x % 2 ? idx : idx << 4);
          break;
        case 8:
          row[x] = static_cast<uint8_t>(idx);
          break;
        case 16: {
          // Without masks a 16-bit file is 5-5-5; the value is stored low byte first.
          uint32_t m[3] = {0x7C00, 0x03E0, 0x001F};
          if (fields) m[0] = layout.masks[0], m[1] = layout.masks[1], m[2] = layout.masks[2];
          uint32_t v = channel(c.r, m[0]) | channel(c.g, m[1]) | channel(c.b, m[2]);
          row[2 * x] = static_cast<uint8_t>(v), row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24:
          row[3 * x] = c.b, row[3 * x + 1] = c.g, row[3 * x + 2] = c.r;
          break;
        case 32:
          row[4 * x] = c.b, row[4 * x + 1] = c.g, row[4 * x + 2] = c.r, row[4 * x + 3] = c.a;
          break;
      }
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

// ---------------------------------------------------------------- reading back

inline Bytes Inflate(const Bytes& data) {
  // Inflates in 64 KiB pieces until inflate stops returning Z_OK. Cut or damaged input ends with
  // another code and fails the first check, and bytes left after the stream's end fail the second.
  Bytes out;
  z_stream z{};
  EXPECT_EQ(inflateInit(&z), Z_OK);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  uint8_t buf[65536];
  int rc;
  do {
    z.next_out = buf;
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), buf, buf + (sizeof buf - z.avail_out));
  } while (rc == Z_OK);
  EXPECT_EQ(rc, Z_STREAM_END) << "the data is not one complete zlib stream";
  EXPECT_EQ(z.avail_in, 0u) << "bytes after the zlib stream";
  inflateEnd(&z);
  return out;
}

// One written lossless bitmap tag, decoded: the colours of its pixels as the
// player takes them (premultiplied in DefineBitsLossless2), top row first.
struct LosslessTag {
  uint16_t code = 0, id = 0;
  uint8_t format = 0, tableByte = 0;
  uint16_t width = 0, height = 0;
  Bytes raw;  // inflated data
  std::vector<RGBA> pixels;
  // This flag is also cleared when a 32-bit pixel in a tag without alpha has a first byte other
  // than 0xFF.
  bool paddingZero = true;  // row padding bytes are all 0
};

inline LosslessTag ReadLosslessTag(const Bytes& record) {
  LosslessTag t;
  TMemoryStream ms(record);
  TBitsEngine be(ms);
  // After the 6-byte header come the id (2 bytes), format (1) and width and height (2 each), so
  // zlib data starts at byte 13. Format 3 has one more byte, the table size minus one, so its data
  // starts at 14.
  TSWFTagHeader h = ReadTagHeader(be);
  t.code = h.Code;
  EXPECT_EQ(h.HeaderLength, 6u) << "lossless tags take the long header";
  t.id = be.ReadUI16();
  t.format = be.ReadUI8();
  t.width = be.ReadUI16();
  t.height = be.ReadUI16();
  std::size_t at = 13;
  if (t.format == 3) t.tableByte = be.ReadUI8(), ++at;
  t.raw = Inflate(Bytes(record.begin() + static_cast<std::ptrdiff_t>(at), record.end()));
  // Code 36 is taken as the variant with alpha: four-byte table entries and real alpha in 32-bit
  // pixels.
  const bool alpha = t.code == 36;
  const Bytes& r = t.raw;
  std::size_t need = 0, p = 0;
  std::vector<RGBA> table;
  if (t.format == 3) {
    const int n = t.tableByte + 1, es = alpha ? 4 : 3;
    // Format 3 holds tableByte + 1 entries, then one index byte per pixel in rows padded to a
    // multiple of 4. Width 5, height 2 and four RGB entries give 12 + 8 * 2 = 28 bytes.
    need = static_cast<std::size_t>(n) * es + std::size_t{(t.width + 3u) & ~3u} * t.height;
    // On a size mismatch the tag comes back with its header fields filled and no pixels, and the
    // test is marked failed.
    if (r.size() != need) return ADD_FAILURE() << "raw size " << r.size() << " != " << need, t;
    for (int i = 0; i < n; ++i, p += es)
      table.push_back({r[p], r[p + 1], r[p + 2], alpha ? r[p + 3] : uint8_t{255}});
  } else if (t.format == 4) {
    // Format 4 takes 2 bytes per pixel in rows padded to an even pixel count: width 3 gives 8
    // bytes per row.
    need = std::size_t{(t.width + 1u) & ~1u} * 2 * t.height;
  } else if (t.format == 5) {
    need = std::size_t{t.width} * 4 * t.height;
  }
  // Any other format leaves need at 0, so any inflated data at all fails here.
  if (r.size() != need) return ADD_FAILURE() << "raw size " << r.size() << " != " << need, t;
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) {
      if (t.format == 3) {
        uint8_t i = r[p++];
        if (i >= table.size()) return ADD_FAILURE() << "index " << int(i) << " outside table", t;
        t.pixels.push_back(table[i]);
      } else if (t.format == 4) {
        // A 15-bit pixel is read high byte first: red in bits 10 to 14, green in 5 to 9, blue in 0
        // to 4.
        unsigned v = r[p] << 8 | r[p + 1];
        p += 2;
        // This widens 5 bits to 8 by repeating the top bits: 31 becomes 255, 16 becomes 132, and 0
        // stays 0.
        auto s = [](unsigned c) { return static_cast<uint8_t>(c << 3 | c >> 2); };
        t.pixels.push_back({s(v >> 10 & 31), s(v >> 5 & 31), s(v & 31), 255});
      } else {
        // Format 5 pixels are alpha (or a reserved byte), red, green, blue.
        t.pixels.push_back({r[p + 1], r[p + 2], r[p + 3], alpha ? r[p] : uint8_t{255}});
        if (!alpha && r[p] != 0xFF) t.paddingZero = false;
        p += 4;
      }
    }
    // Format 3 rows are padded with bytes to a multiple of 4; format 4 rows of odd width get one
    // blank two-byte pixel.
    const int pad = t.format == 3   ? ((t.width + 3) & ~3) - t.width
                    : t.format == 4 ? (t.width & 1) * 2
                                    : 0;
    for (int i = 0; i < pad; ++i)
      if (r[p++] != 0) t.paddingZero = false;
  }
  return t;
}

// The colour a player takes from a straight colour in a bitmap with alpha.
inline RGBA Premultiplied(RGBA c) {
  // Scales each channel by alpha/255, rounded to nearest: 200 at alpha 40 gives (8000 + 127) / 255
  // = 31.
  auto m = [&](uint8_t v) { return static_cast<uint8_t>((v * c.a + 127) / 255); };
  return {m(c.r), m(c.g), m(c.b), c.a};
}

// Writes the image and checks its tag against the picture a player should
// show (straight colours; the tag's own are premultiplied when it has alpha).
inline void ExpectPixels(TFlashImage& image, const Picture& shown, uint16_t code, uint8_t format,
                         const std::string& what) {
  image.SetCharacterId(3);
  // The image is written with id 3 and its record decoded. For code 36 the wanted colour is
  // premultiplied; otherwise it is compared as opaque.
  const LosslessTag t = ReadLosslessTag(WriteToBytes(image));
  EXPECT_EQ(t.code, code) << what;
  EXPECT_EQ(t.id, 3) << what;
  EXPECT_EQ(t.format, format) << what;
  EXPECT_EQ(t.width, shown.width) << what;
  EXPECT_EQ(t.height, shown.height) << what;
  EXPECT_TRUE(t.paddingZero) << what;
  // This ASSERT returns before the pixel loop when the counts differ, so t.pixels is never indexed
  // past its end.
  ASSERT_EQ(t.pixels.size(), shown.pixels.size()) << what;
  int bad = 0;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      RGBA want = shown.At(x, y);
      want = code == 36 ? Premultiplied(want) : RGBA{want.r, want.g, want.b, 255};
      const RGBA got = t.pixels[static_cast<std::size_t>(y) * shown.width + x];
      // Only the first five wrong pixels are reported, to keep failure output short.
      if (got != want && bad++ < 5)
        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << Str(got) << ", want "
                      << Str(want);
    }
}

// 5 bits of an 8-bit channel as a player widens them.
inline uint8_t Via5(uint8_t v) {
  // Keeps the top 5 bits and widens them as ReadLosslessTag does: 0x80 gives 16, which becomes
  // 132.
  unsigned c = v >> 3;
  return static_cast<uint8_t>(c << 3 | c >> 2);
}

}  // namespace fixtures
