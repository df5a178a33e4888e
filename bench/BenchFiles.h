// What the benchmark programs share: input pictures written row by row as
// JPEG or PNG, a scratch folder, and the peak memory of a run. Header only,
// so that the plain programs (photo_inputs) take it without the engine.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

// libjpeg's headers need size_t and FILE declared first.
#include <jpeglib.h>

namespace bench {

// Fills row with the next row of w RGB pixels.
using RowSource = std::function<void(std::vector<uint8_t>& row)>;

inline void WriteJpegRows(const std::string& name, int w, int h, int quality,
                          const RowSource& nextRow) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + name);
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<std::size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    nextRow(row);
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&c, &p, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + name);
}

inline void WritePngRows(const std::string& name, int w, int h, const RowSource& nextRow) {
  FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + name);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("libpng cannot write " + name);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<std::size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    nextRow(row);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + name);
}

// A busy texture, a gradient with strong noise, so that the file comes out
// photo-sized.
inline void WriteNoisyJpeg(const std::string& name, int w, int h, uint32_t seed, int quality) {
  std::mt19937 rng(seed);
  int y = 0;
  WriteJpegRows(name, w, h, quality, [&](std::vector<uint8_t>& row) {
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(rng() % 96);
      row[x * 3 + 0] = static_cast<uint8_t>((x * 255 / w + n) & 0xFF);
      row[x * 3 + 1] = static_cast<uint8_t>((y * 255 / h + n) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>(((x + y) / 4 + n) & 0xFF);
    }
    ++y;
  });
}

// A folder under /tmp made for a run and removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix) {
    std::string pattern = "/tmp/";
    pattern.append(prefix).append("-XXXXXX");
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make " + pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// The baseline of copying: the files' bytes one after another into out,
// through a 128 KiB buffer with read and write, as cat copies them.
inline void CatFiles(const std::vector<std::string>& files, const std::string& out) {
  std::vector<char> buffer(1 << 17);
  const int dst = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (dst < 0) throw std::runtime_error("cannot write " + out);
  for (const std::string& name : files) {
    const int src = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (src < 0) throw std::runtime_error("cannot read " + name);
    ssize_t n;
    while ((n = read(src, buffer.data(), buffer.size())) > 0)
      if (write(dst, buffer.data(), static_cast<std::size_t>(n)) != n)
        throw std::runtime_error("cannot write " + out);
    close(src);
  }
  close(dst);
}

// The process's peak resident memory from here on (see PeakMemoryMB).
inline void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

inline double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
}

}  // namespace bench
