// Image files made in memory for the image loader tests: PNG through libpng,
// GIF through giflib and JPEG through libjpeg.
#pragma once

#include <gif_lib.h>
#include <png.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

// clang-format off
#include <jpeglib.h>
// clang-format on

#include "JpegFixture.h"
#include "TestUtil.h"

struct PngLayout {
  int Width = 0;
  int Height = 0;
  int ColorType = PNG_COLOR_TYPE_RGB;
  int Depth = 8;
  bool Interlaced = false;
  std::vector<png_color> Palette;
  Bytes PaletteAlpha;         // tRNS of a palette image
  bool HasTrnsColor = false;  // tRNS of a grey or RGB image
  png_color_16 TrnsColor{};
  std::vector<Bytes> Rows;  // packed as PNG stores them, top row first
};

inline void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
inline void PngFlush(png_structp) {}

inline Bytes MakePng(const PngLayout& s) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the fixture");
  }
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, s.Width, s.Height, s.Depth, s.ColorType,
               s.Interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!s.Palette.empty()) {
    png_set_PLTE(png, info, const_cast<png_colorp>(s.Palette.data()),
                 static_cast<int>(s.Palette.size()));
  }
  if (!s.PaletteAlpha.empty()) {
    png_set_tRNS(png, info, const_cast<png_bytep>(s.PaletteAlpha.data()),
                 static_cast<int>(s.PaletteAlpha.size()), nullptr);
  }
  if (s.HasTrnsColor) {
    png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16p>(&s.TrnsColor));
  }
  png_write_info(png, info);
  std::vector<png_bytep> rows;
  for (const Bytes& r : s.Rows) rows.push_back(const_cast<png_bytep>(r.data()));
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

struct GifFrame {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool Interlaced = false;
  int Transparent = -1;
  std::vector<Bytes> Rows;  // palette indices, top row first
};

struct GifLayout {
  int Width = 0, Height = 0;
  int Background = 0;
  std::vector<GifColorType> Colors;  // global colour table (a power of two long)
  std::vector<GifFrame> Frames;
};

inline int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

inline Bytes MakeGif(const GifLayout& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  if (!gif) throw std::runtime_error("giflib could not start the fixture");
  EGifSetGifVersion(gif, true);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(s.Colors.size()), s.Colors.data());
  EGifPutScreenDesc(gif, s.Width, s.Height, 8, s.Background, map);
  for (const GifFrame& f : s.Frames) {
    if (f.Transparent >= 0) {
      const GifByteType gcb[4] = {0x01, 10, 0, static_cast<GifByteType>(f.Transparent)};
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, gcb);
    }
    EGifPutImageDesc(gif, f.Left, f.Top, f.Width, f.Height, f.Interlaced, nullptr);
    if (f.Interlaced) {
      static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < f.Height; y += step[pass]) {
          EGifPutLine(gif, const_cast<GifPixelType*>(f.Rows[y].data()), f.Width);
        }
      }
    } else {
      for (const Bytes& r : f.Rows) EGifPutLine(gif, const_cast<GifPixelType*>(r.data()), f.Width);
    }
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// A GIF of w x h pixels in four colours, indices (3x + y) mod 4; transparent
// is the transparent index (-1 for none).
inline GifLayout FourColourGif(int w, int h, int transparent = -1) {
  GifLayout s;
  s.Width = w;
  s.Height = h;
  s.Colors = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  GifFrame f;
  f.Width = w;
  f.Height = h;
  f.Transparent = transparent;
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int x = 0; x < w; ++x) row.push_back(static_cast<uint8_t>((x * 3 + y) % 4));
    f.Rows.push_back(row);
  }
  s.Frames.push_back(f);
  return s;
}

// A JPEG of quality 95: components 3 (RGB rows), 1 (grey rows) or 4 (CMYK
// rows, which libjpeg marks as Adobe CMYK).
inline Bytes MakeJpeg(int w, int h, int components, const std::vector<Bytes>& rows) {
  return EncodeJpeg(
      w, h, components,
      components == 3   ? JCS_RGB
      : components == 4 ? JCS_CMYK
                        : JCS_GRAYSCALE,
      [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 95, TRUE); },
      [&](int y) { return rows.at(static_cast<std::size_t>(y)); });
}
