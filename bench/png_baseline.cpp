// png_baseline: the one-thread yardstick for putting PNG files into a movie.
//
//   png_baseline [--xrgb] -o OUT FILE.png...
//
// Decodes each file with libpng, compresses its pixels with zlib at level 6
// (8-bit RGB, or with --xrgb the 32-bit XRGB a movie's lossless bitmap holds)
// and writes the compressed bytes to OUT, one file after the other, on one
// thread. Prints the time it took, split into decoding, compressing and
// writing, on one line.
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Larger pictures than this are refused rather than allocated.
constexpr uint64_t MaxPixels = 400'000'000;

struct Totals {
  double Decode = 0, Compress = 0, Write = 0;
  uint64_t Pixels = 0, RawBytes = 0, PackedBytes = 0;
};

std::vector<uint8_t> Decode(const std::string& name, bool xrgb, Totals& totals) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, name.c_str()))
    throw std::runtime_error(name + ": " + image.message);
  const uint64_t pixels = uint64_t{image.width} * image.height;
  if (pixels == 0 || pixels > MaxPixels) {
    png_image_free(&image);
    throw std::runtime_error(name + ": picture too large for the baseline");
  }
  // Opaque pictures get 255 in the extra byte.
  image.format = xrgb ? PNG_FORMAT_ARGB : PNG_FORMAT_RGB;
  std::vector<uint8_t> out(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.data(), 0, nullptr))
    throw std::runtime_error(name + ": " + image.message);
  totals.Pixels += pixels;
  totals.RawBytes += out.size();
  return out;
}

// Compresses data as one zlib stream at level 6, handing each 256 KiB of
// output to the file as it comes.
void CompressAndWrite(const std::vector<uint8_t>& data, std::FILE* out, const std::string& outName,
                      Totals& totals) {
  z_stream z{};
  if (deflateInit(&z, 6) != Z_OK) throw std::runtime_error("zlib cannot start");
  std::vector<uint8_t> buffer(256 * 1024);
  const uint8_t* next = data.data();
  std::size_t left = data.size();
  Clock::duration writing{};
  const Clock::time_point start = Clock::now();
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    const std::size_t piece = std::min<std::size_t>(left, 1u << 30);
    z.next_in = const_cast<Bytef*>(next);
    z.avail_in = static_cast<uInt>(piece);
    z.next_out = buffer.data();
    z.avail_out = static_cast<uInt>(buffer.size());
    rc = deflate(&z, piece == left ? Z_FINISH : Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
      deflateEnd(&z);
      throw std::runtime_error("zlib failed");
    }
    const std::size_t used = piece - z.avail_in;
    next += used;
    left -= used;
    const std::size_t produced = buffer.size() - z.avail_out;
    const Clock::time_point w = Clock::now();
    if (std::fwrite(buffer.data(), 1, produced, out) != produced) {
      deflateEnd(&z);
      throw std::runtime_error("cannot write " + outName);
    }
    writing += Clock::now() - w;
    totals.PackedBytes += produced;
  }
  deflateEnd(&z);
  totals.Write += Seconds(writing);
  totals.Compress += Seconds(Clock::now() - start - writing);
}

[[noreturn]] void Usage() {
  std::fprintf(stderr, "usage: png_baseline [--xrgb] -o OUT FILE.png...\n");
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  bool xrgb = false;
  std::string outName;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--xrgb") == 0)
      xrgb = true;
    else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
      outName = argv[++i];
    else if (argv[i][0] == '-')
      Usage();
    else
      files.emplace_back(argv[i]);
  }
  if (outName.empty() || files.empty()) Usage();
  const Clock::time_point start = Clock::now();
  Totals totals;
  std::FILE* out = std::fopen(outName.c_str(), "wb");
  try {
    if (!out) throw std::runtime_error("cannot write " + outName);
    for (const std::string& name : files) {
      const Clock::time_point d = Clock::now();
      const std::vector<uint8_t> pixels = Decode(name, xrgb, totals);
      totals.Decode += Seconds(Clock::now() - d);
      CompressAndWrite(pixels, out, outName, totals);
    }
    const Clock::time_point c = Clock::now();
    const bool closed = std::fclose(out) == 0;
    out = nullptr;
    totals.Write += Seconds(Clock::now() - c);
    if (!closed) throw std::runtime_error("cannot write " + outName);
  } catch (const std::exception& e) {
    if (out) std::fclose(out);
    std::fprintf(stderr, "png_baseline: %s\n", e.what());
    return 1;
  }
  std::printf(
      "png_baseline: %zu files, %.1f Mpixels, %s %.1f MB -> %.1f MB; decode %.3f s, "
      "compress %.3f s, write %.3f s; total %.3f s\n",
      files.size(), totals.Pixels / 1e6, xrgb ? "XRGB" : "RGB", totals.RawBytes / 1e6,
      totals.PackedBytes / 1e6, totals.Decode, totals.Compress, totals.Write,
      Seconds(Clock::now() - start));
  return 0;
}
