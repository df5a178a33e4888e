/*
 * Turns image files into 8-bit RGBA pictures, scales them and encodes them back to JPEG. A JPEG
 * with a requested minimum size is decoded by libjpeg straight at a reduced eighth scale; anything
 * else, or a JPEG in a colour space that path declines, goes through the BMP reader or the
 * platform decoder and is then unpacked pixel by pixel by FromReader. libjpeg reports errors by
 * jumping back to a setjmp point, which destroys the codec state and throws EFlashError.
 * RethrowAsSlideImageError is meant for a catch handler and turns such failures into
 * ESlideImageError for one path.
 */
#include "app/pixels/Pixels.h"

#include <jpeglib.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/ImageDecoding.h"
#include "platform/JpegErrors.h"
#include "readers/BMPReader.h"

// Rethrows the exception being handled, so it must only be called inside a catch block; exceptions
// other than the three caught here pass through unchanged.
void RethrowAsSlideImageError(const std::string& path) {
  try {
    throw;
  } catch (const ESlideImageError&) {
    throw;
  } catch (const std::bad_alloc&) {
    throw ESlideImageError(path, "Not enough memory to prepare image \"" + path + "\"");
  } catch (const EFlashError& e) {
    // The readers' messages name the file as the user gave it; the few that
    // do not get the name in front.
    if (std::strstr(e.what(), path.c_str())) throw ESlideImageError(path, e.what());
    throw ESlideImageError(path, path + ": " + e.what());
  }
}

namespace {

// One channel of a bit-field pixel scaled to 8 bits.
uint8_t Channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // Example: a 5-bit mask 0x7C00 gives shift 10 and max 31, so v = 16 becomes (4080 + 15) / 31 =
  // 132, rounded to nearest.
  const uint64_t v = (pixel & mask) >> shift;
  const uint64_t max = bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
  return static_cast<uint8_t>((v * 255 + max / 2) / max);
}

RgbaImage FromReader(const TBMPReader& r) {
  RgbaImage out;
  out.Width = r.Width();
  out.Height = r.RowCount();
  // Every byte starts at 255, so alpha stays opaque unless a palette index is the transparent one,
  // and a bit count not handled below leaves opaque white.
  out.Pixels.assign(static_cast<std::size_t>(out.Width) * out.Height * 4, 255);
  const int bits = r.BitCount();
  const TRGBQuad* palette = r.Palette();
  const int32_t transparent = r.TransparentIndex();
  // Without BI_BITFIELDS, 16-bit pixels are read as 5-5-5 and 32-bit ones as 8-8-8; the file's own
  // masks override both.
  uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  if (bits == 32) {
    masks[0] = 0xFF0000;
    masks[1] = 0x00FF00;
    masks[2] = 0x0000FF;
  }
  if (r.Compression() == BI_BITFIELDS)
    for (int c = 0; c < 3; ++c) masks[c] = r.Info().Mask(c);
  const uint32_t pixelBits = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  // Mask bits beyond the pixel's width are dropped, so a 16-bit pixel never reads bits from the
  // next pixel's memcpy padding.
  for (int c = 0; c < 3; ++c) masks[c] &= pixelBits;

  for (int32_t y = 0; y < out.Height; ++y) {
    // The reader's rows run in the opposite order: its last row becomes the output's first.
    const uint8_t* src = r.Row(out.Height - 1 - y);
    uint8_t* dst = out.Row(y);
    for (int32_t x = 0; x < out.Width; ++x, dst += 4) {
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const int perByte = 8 / bits;
          const uint8_t byte = src[x / perByte];
          // Indices are packed from the top bit down; for 4 bits, x = 2 gives shift 4 (high nibble
          // of byte 1) and x = 3 gives shift 0.
          const int shift = 8 - bits * (x % perByte + 1);
          const int index = (byte >> shift) & ((1 << bits) - 1);
          const TRGBQuad& c = palette[index];
          dst[0] = c.Red;
          dst[1] = c.Green;
          dst[2] = c.Blue;
          if (index == transparent) {
            dst[3] = 0;
            out.HasAlpha = true;
          }
          break;
        }
        case 16:
        case 32: {
          uint32_t p = 0;
          std::memcpy(&p, src + static_cast<std::size_t>(x) * (bits / 8), bits / 8);
          dst[0] = Channel(p, masks[0]);
          dst[1] = Channel(p, masks[1]);
          dst[2] = Channel(p, masks[2]);
          break;
        }
        case 24: {
          const uint8_t* p = src + static_cast<std::size_t>(x) * 3;
          // 24-bit pixels are stored blue, green, red.
          dst[0] = p[2];
          dst[1] = p[1];
          dst[2] = p[0];
          break;
        }
        default:
          break;
      }
    }
  }
  return out;
}

// A baseline or progressive JPEG of YCbCr, RGB or grey data decoded at the
// smallest eighth of its size that is at least minWidth x minHeight. Returns
// false (touching nothing) for colour spaces it leaves to the full decoder.
bool DecodeJpegScaled(const std::vector<uint8_t>& bytes, const std::string& path, int32_t minWidth,
                      int32_t minHeight, RgbaImage& out) {
  jpeg_decompress_struct cinfo{};
  // A corrupt-data warning (data ending early, a bad marker) fails the
  // decode: a damaged picture must not pass for a whole one.
  TJpegErrors err;
  cinfo.err = SetUpJpegErrors(err, TJpegDamage::Fail);
  // Any libjpeg error or corrupt-data warning lands here through longjmp.
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    throw EFlashError("Cannot read image \"" + path + "\": " + err.Message);
  }
  jpeg_create_decompress(&cinfo);
  WatchJpegScans(&cinfo, err);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  const J_COLOR_SPACE space = cinfo.jpeg_color_space;
  // CMYK and other spaces, and sides above 65535, fall back to the full decoder.
  if ((space != JCS_YCbCr && space != JCS_RGB && space != JCS_GRAYSCALE) ||
      cinfo.image_width > 65535 || cinfo.image_height > 65535) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  unsigned num = 8;
  // Lowers the scale while one eighth less still covers the minimum; (x + 7) / 8 rounds up as
  // libjpeg does. A 4000 x 3000 picture with minimum 800 x 600 stops at num 2, giving 1000 x 750.
  while (num > 1 && (static_cast<int64_t>(cinfo.image_width) * (num - 1) + 7) / 8 >= minWidth &&
         (static_cast<int64_t>(cinfo.image_height) * (num - 1) + 7) / 8 >= minHeight)
    --num;
  cinfo.scale_num = num;
  cinfo.scale_denom = 8;
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  out.Width = static_cast<int32_t>(cinfo.output_width);
  out.Height = static_cast<int32_t>(cinfo.output_height);
  out.HasAlpha = false;
  out.Pixels.assign(static_cast<std::size_t>(out.Width) * out.Height * 4, 0);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.Row(static_cast<int32_t>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

RgbaImage DecodeImagePixels(const std::string& path, int32_t minWidth, int32_t minHeight) {
  TMemoryStream file;
  file.LoadFromFile(path);
  const uint8_t* data = file.Memory();
  const std::size_t size = static_cast<std::size_t>(file.Size());
  const TImageFileKind kind = DetectImageKind(data, size);
  // Both minimums must be positive for the scaled path; a false result falls through to full
  // decoding.
  if (kind == TImageFileKind::Jpeg && minWidth > 0 && minHeight > 0) {
    RgbaImage out;
    if (DecodeJpegScaled(file.Bytes(), path, minWidth, minHeight, out)) return out;
  }
  // The picture is held once: the bitmap reader takes over the decoder's
  // pixels (or reads a BMP itself), and the RGBA copy is made from there.
  TBMPReader reader;
  if (kind == TImageFileKind::Bmp) {
    file.SetPosition(0);
    reader.LoadFromStream(file, path);
  } else {
    // The encoded bytes are freed before the reader takes the decoded pixels.
    TDecodedImage picture = DecodeImageBytes(data, size, path);
    file.Clear();
    reader.Adopt(std::move(picture));
  }
  file.Clear();
  return FromReader(reader);
}

void CheckJpegData(const std::string& path) {
  TMemoryStream file;
  file.LoadFromFile(path);
  RgbaImage smallest;
  // A 1 x 1 minimum picks the 1/8 scale, so the whole file's data is read at the least cost and
  // damage throws; a declined colour space returns false and is not checked.
  DecodeJpegScaled(file.Bytes(), path, 1, 1, smallest);
}

bool IsJpegFile(const std::string& path) {
  return ReadImageKind(path) == TImageFileKind::Jpeg;
}

RgbaImage ScalePixels(const RgbaImage& image, int32_t width, int32_t height) {
  RgbaImage out;
  out.Width = width;
  out.Height = height;
  out.HasAlpha = image.HasAlpha;
  out.Pixels.resize(static_cast<std::size_t>(width) * height * 4);
  // The deleter frees the context on every way out, including the throw below.
  std::unique_ptr<SwsContext, void (*)(SwsContext*)> sws(
      sws_getContext(image.Width, image.Height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_RGBA,
                     SWS_LANCZOS | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr,
                     nullptr),
      sws_freeContext);
  if (!sws)
    throw EFlashError("Cannot scale an image to " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels");
  const uint8_t* src[1] = {image.Pixels.data()};
  const int srcStride[1] = {image.Width * 4};
  uint8_t* dst[1] = {out.Pixels.data()};
  const int dstStride[1] = {width * 4};
  // Both pictures are single-plane RGBA, converted in one slice covering all source rows.
  sws_scale(sws.get(), src, srcStride, 0, image.Height, dst, dstStride);
  return out;
}

std::vector<uint8_t> EncodeJpeg(const RgbaImage& image, int quality) {
  jpeg_compress_struct cinfo{};
  TJpegErrors err;
  cinfo.err = SetUpJpegErrors(err, TJpegDamage::Fail);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> row(static_cast<std::size_t>(image.Width) * 3);
  // On a libjpeg error the memory destination's buffer is freed here as well.
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    throw EFlashError(std::string("Cannot encode a JPEG image: ") + err.Message);
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(image.Width);
  cinfo.image_height = static_cast<JDIMENSION>(image.Height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // TRUE keeps quantisation values within baseline limits; optimize_coding then builds Huffman
  // tables for this picture.
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.optimize_coding = TRUE;
  jpeg_start_compress(&cinfo, TRUE);
  for (int32_t y = 0; y < image.Height; ++y) {
    const uint8_t* src = image.Row(y);
    for (int32_t x = 0; x < image.Width; ++x) {
      // Alpha is dropped: only red, green and blue are written.
      row[x * 3] = src[x * 4];
      row[x * 3 + 1] = src[x * 4 + 1];
      row[x * 3 + 2] = src[x * 4 + 2];
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // The library's buffer was allocated by malloc, so it is copied out and released with free.
  std::vector<uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}
