// PNG through libpng; a file that ends before its IEND chunk is refused as
// truncated. libpng reports errors by jumping back to the setjmp in
// DecodeInto; everything that must survive the jump lives in the PngJob on
// the caller's side, so no C++ object is skipped or left half-changed in a
// register.
#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

#include "platform/ImageDecoders.h"

namespace {

struct PngJob {
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t pos = 0;
  std::string name;
  std::size_t maxBytes = 0;
  std::string error;  // set when decoding failed
  TDecodedImage image;
  std::vector<png_bytep> rows;
};

void ReadData(png_structp png, png_bytep out, png_size_t n) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (n > job->size - job->pos) png_error(png, IMAGE_TRUNCATED);
  std::memcpy(out, job->data + job->pos, n);
  job->pos += n;
}

void OnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  if (job->error.empty()) job->error = message ? message : "damaged PNG data";
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// Reads the whole image into job->image; false with job->error on failure.
bool DecodeInto(PngJob* job) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, job, OnError, OnWarning);
  if (!png) {
    job->error = "out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    job->error = "out of memory";
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, job, ReadData);
  png_read_info(png, info);

  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  const int colorType = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  const bool hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;

  if (depth == 16) png_set_strip_16(png);
  int bitCount = 24;
  switch (colorType) {
    case PNG_COLOR_TYPE_PALETTE: {
      // A palette stays a palette when its transparency is one fully
      // transparent entry at most; partial alpha needs 32-bit pixels.
      png_bytep alpha = nullptr;
      int numAlpha = 0;
      png_color_16p unused = nullptr;
      if (hasTrns) png_get_tRNS(png, info, &alpha, &numAlpha, &unused);
      int zeros = 0;
      bool partial = false;
      for (int i = 0; i < numAlpha; ++i) {
        zeros += alpha[i] == 0;
        partial |= alpha[i] != 0 && alpha[i] != 255;
      }
      if (partial || zeros > 1) {
        png_set_palette_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        png_set_bgr(png);
        bitCount = 32;
        break;
      }
      png_colorp colors = nullptr;
      int numColors = 0;
      png_get_PLTE(png, info, &colors, &numColors);
      for (int i = 0; i < numColors && i < 256; ++i) {
        job->image.Palette[i] = TPaletteEntry{colors[i].red, colors[i].green, colors[i].blue,
                                              static_cast<uint8_t>(i < numAlpha ? alpha[i] : 255)};
      }
      if (depth < 8) png_set_packing(png);
      bitCount = 8;
      break;
    }
    case PNG_COLOR_TYPE_GRAY:
      if (hasTrns) {
        png_set_expand(png);  // grey below 8 bits and the tRNS grey to alpha
        png_set_gray_to_rgb(png);
        png_set_tRNS_to_alpha(png);
        bitCount = 32;
      } else {
        if (depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        job->image.SetGreyPalette();
        bitCount = 8;
      }
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      png_set_gray_to_rgb(png);
      bitCount = 32;
      break;
    case PNG_COLOR_TYPE_RGB:
      if (hasTrns) {
        png_set_tRNS_to_alpha(png);
        bitCount = 32;
      }
      png_set_bgr(png);
      break;
    default:  // RGB with alpha
      png_set_bgr(png);
      bitCount = 32;
      break;
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);

  try {
    job->image.Allocate(width, height, bitCount, job->name, job->maxBytes);
    job->rows.resize(height);
  } catch (const std::exception& e) {
    job->error = e.what();
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (png_get_rowbytes(png, info) != job->image.RowBytes()) {
    png_error(png, "unexpected PNG row layout");
  }
  for (png_uint_32 y = 0; y < height; ++y) job->rows[y] = job->image.Row(y);
  png_read_image(png, job->rows.data());
  // The chunks after the image data, up to IEND: a file cut after its last
  // IDAT chunk is as truncated as one cut inside it.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

TDecodedImage DecodePng(const uint8_t* data, std::size_t size, const std::string& name,
                        std::size_t maxBytes) {
  PngJob job;
  job.data = data;
  job.size = size;
  job.name = name;
  job.maxBytes = maxBytes;
  if (!DecodeInto(&job)) {
    // Errors of Allocate already carry the whole message.
    if (job.error.rfind("Cannot read image", 0) == 0) throw EFlashError(job.error);
    FailImage(name, job.error);
  }
  return std::move(job.image);
}
