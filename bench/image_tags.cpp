// Bitmap tags of PNG images: the image character (platform loader, bitmap
// reader, lossless data built once and written) against the plain baseline
// of decoding the same files with libpng and compressing the decoded pixels
// with zlib at its default level, or with libdeflate at the level the image
// character uses, in the same run; and the compressors alone on the 32-bit
// pixels of a tag (zlib's default level against libdeflate's levels 5 to 8,
// sizes as counters), from which the image character's level was chosen.
//
// The images are 20 photo-like PNG files of 1920 × 1080 (smooth gradients
// with fine noise), written once into a temporary folder.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "composer/FlashObjects.h"

namespace {

constexpr int kImages = 20;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

uint32_t Noise(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

void WritePhotoPng(const std::string& path, int seed) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(kWidth * 3);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t n = Noise(static_cast<uint32_t>(y * kWidth + x + seed * 7919));
      row[x * 3] = static_cast<png_byte>((x * 255 / kWidth + seed * 11) + (n & 7));
      row[x * 3 + 1] = static_cast<png_byte>((y * 255 / kHeight) + (n >> 8 & 7));
      row[x * 3 + 2] = static_cast<png_byte>(((x + y) * 128 / kWidth + seed * 5) + (n >> 16 & 7));
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
}

const std::vector<std::string>& Files() {
  static const std::vector<std::string> files = [] {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "bench_image_tags";
    std::filesystem::create_directories(dir);
    std::vector<std::string> out;
    for (int i = 0; i < kImages; ++i) {
      std::string path = (dir / ("photo" + std::to_string(i) + ".png")).string();
      if (!std::filesystem::exists(path)) WritePhotoPng(path, i);
      out.push_back(path);
    }
    return out;
  }();
  return files;
}

// libpng decoding into rows of 8-bit channels, as libpng gives them, or,
// with argb, as the 32-bit pixels (FF, red, green, blue) a lossless tag holds.
std::vector<uint8_t> DecodePng(const std::string& path, int& rowBytes, int& height,
                               bool argb = false) {
  FILE* f = std::fopen(path.c_str(), "rb");
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (argb) png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
  png_read_update_info(png, info);
  rowBytes = static_cast<int>(png_get_rowbytes(png, info));
  height = static_cast<int>(png_get_image_height(png, info));
  std::vector<uint8_t> pixels(static_cast<std::size_t>(rowBytes) * height);
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return pixels;
}

// The image character: load, build the lossless data once, write the tag.
void BM_ImageTags(benchmark::State& state) {
  const auto& files = Files();
  int64_t written = 0;
  for (auto _ : state) {
    for (const std::string& file : files) {
      TFlashImage image(nullptr, file);
      TMemoryStream out;
      TBitsEngine be(out);
      image.WriteTo(be);
      written += out.Size();
      benchmark::DoNotOptimize(out.Memory());
    }
  }
  state.counters["tag_MB"] =
      benchmark::Counter(static_cast<double>(written) / 1e6 / state.iterations());
}
BENCHMARK(BM_ImageTags)->Unit(benchmark::kMillisecond)->Iterations(3);

// The level of libdeflate the image character compresses with.
constexpr int kEngineDeflateLevel = 8;

// zlib's default level, as one call.
std::size_t ZlibCompress(const std::vector<uint8_t>& pixels, std::vector<uint8_t>& packed) {
  uLongf size = compressBound(static_cast<uLong>(pixels.size()));
  packed.resize(size);
  compress2(packed.data(), &size, pixels.data(), static_cast<uLong>(pixels.size()),
            Z_DEFAULT_COMPRESSION);
  return size;
}

std::size_t LibdeflateCompress(libdeflate_compressor* c, const std::vector<uint8_t>& pixels,
                               std::vector<uint8_t>& packed) {
  packed.resize(libdeflate_zlib_compress_bound(c, pixels.size()));
  return libdeflate_zlib_compress(c, pixels.data(), pixels.size(), packed.data(), packed.size());
}

// The baseline: libpng decoding plus compression of the decoded pixels.
// Argument 0: the decoded pixels as libpng gives them (3 bytes a pixel),
// zlib; 1: the same pixels in the tag's 32-bit layout, the bytes the image
// character has to compress, zlib; 2: those with libdeflate at the image
// character's level.
void BM_PngDecodeDeflateBaseline(benchmark::State& state) {
  const auto& files = Files();
  const bool argb = state.range(0) != 0;
  const bool libdeflate = state.range(0) == 2;
  libdeflate_compressor* c = libdeflate_alloc_compressor(kEngineDeflateLevel);
  int64_t written = 0;
  std::vector<uint8_t> packed;
  for (auto _ : state) {
    for (const std::string& file : files) {
      int rowBytes = 0, height = 0;
      std::vector<uint8_t> pixels = DecodePng(file, rowBytes, height, argb);
      const std::size_t size =
          libdeflate ? LibdeflateCompress(c, pixels, packed) : ZlibCompress(pixels, packed);
      written += static_cast<int64_t>(size);
      benchmark::DoNotOptimize(packed.data());
    }
  }
  libdeflate_free_compressor(c);
  state.counters["tag_MB"] =
      benchmark::Counter(static_cast<double>(written) / 1e6 / state.iterations());
}
BENCHMARK(BM_PngDecodeDeflateBaseline)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The compressors alone on the 32-bit pixels of the first image. Argument
// 0: zlib's default level (memory level 9, as the image character used);
// 5 to 8: libdeflate at that level.
void BM_CompressTagPixels(benchmark::State& state) {
  int rowBytes = 0, height = 0;
  const std::vector<uint8_t> pixels = DecodePng(Files().front(), rowBytes, height, true);
  const int level = static_cast<int>(state.range(0));
  libdeflate_compressor* c = level ? libdeflate_alloc_compressor(level) : nullptr;
  std::vector<uint8_t> packed;
  std::size_t size = 0;
  for (auto _ : state) {
    if (c) {
      size = LibdeflateCompress(c, pixels, packed);
    } else {
      z_stream z{};
      deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 9, Z_DEFAULT_STRATEGY);
      packed.resize(deflateBound(&z, pixels.size()));
      z.next_in = const_cast<Bytef*>(pixels.data());
      z.avail_in = static_cast<uInt>(pixels.size());
      z.next_out = packed.data();
      z.avail_out = static_cast<uInt>(packed.size());
      deflate(&z, Z_FINISH);
      size = z.total_out;
      deflateEnd(&z);
    }
    benchmark::DoNotOptimize(packed.data());
  }
  if (c) libdeflate_free_compressor(c);
  state.counters["packed_bytes"] = static_cast<double>(size);
  state.counters["raw_bytes"] = static_cast<double>(pixels.size());
}
BENCHMARK(BM_CompressTagPixels)->DenseRange(5, 8)->Arg(0)->Unit(benchmark::kMillisecond);

// A whole movie of the 20 images (each with its rectangle-less bitmap tag),
// to see the memory a build holds: run alone under /usr/bin/time -v.
void BM_MovieOfImages(benchmark::State& state) {
  const auto& files = Files();
  for (auto _ : state) {
    TFlashMovie movie(0, 0, kWidth, kHeight, 20.0f, true);
    for (const std::string& file : files) movie.NewImage(file);
    movie.AddFrames(1);
    movie.BuildBody();
    benchmark::DoNotOptimize(movie.BodyStream().Memory());
  }
}
BENCHMARK(BM_MovieOfImages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
