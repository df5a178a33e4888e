// The whole slide-show build through the driver, each against a baseline
// measured in the same run:
//   50 JPEG files of about 500 KB  vs  copying their bytes into one file
//                                      (goal: at most 1.5 times), and the
//                                      check of their data on its own,
//   20 PNG files of 1920 x 1080     vs  libpng decoding plus zlib compression
//                                      of their pixels (goal: at most 1.3 times).
// The inputs are generated into a temporary folder when the program starts.
// Each benchmark reports the peak resident memory of its own run (the
// process's high-water mark is reset before it).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "app/build/Build.h"
#include "app/pixels/Pixels.h"

namespace {

namespace fs = std::filesystem;

// ---- input files

// A smooth picture with some grain, as a screenshot or a rendered image.
void WriteSmoothPng(const std::string& name, int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  int y = 0;
  bench::WritePngRows(name, w, h, [&](std::vector<uint8_t>& row) {
    for (int x = 0; x < w; ++x) {
      const int n = static_cast<int>(rng() % 8);
      row[x * 3 + 0] = static_cast<uint8_t>((x * 255 / w + n) & 0xFF);
      row[x * 3 + 1] = static_cast<uint8_t>((y * 255 / h + n) & 0xFF);
      row[x * 3 + 2] = static_cast<uint8_t>(((x ^ y) / 8 + seed) & 0xFF);
    }
    ++y;
  });
}

struct Inputs {
  bench::ScratchFolder Dir{"slideshow-bench"};
  std::vector<std::string> Jpegs, Pngs;
  uintmax_t JpegBytes = 0, PngBytes = 0;

  Inputs() {
    for (int i = 0; i < 50; ++i) {
      const std::string name = Dir / ("photo" + std::to_string(i) + ".jpg");
      bench::WriteNoisyJpeg(name, 1024, 768, static_cast<uint32_t>(i), 90);
      Jpegs.push_back(name);
      JpegBytes += fs::file_size(name);
    }
    for (int i = 0; i < 20; ++i) {
      const std::string name = Dir / ("screen" + std::to_string(i) + ".png");
      WriteSmoothPng(name, 1920, 1080, static_cast<uint32_t>(i));
      Pngs.push_back(name);
      PngBytes += fs::file_size(name);
    }
    std::fprintf(stderr,
                 "inputs: 50 JPEG files, %.0f KB each on average; 20 PNG files, %.0f KB each\n",
                 JpegBytes / 50.0 / 1024, PngBytes / 20.0 / 1024);
  }
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

// ---- the builds

void BuildShow(benchmark::State& state, const std::vector<std::string>& files, uintmax_t bytes) {
  std::vector<ImageRow> rows;
  for (const std::string& f : files) {
    rows.push_back(ImageRow::FromPath(f));
    rows.back().Delay = 1;
  }
  SlideShowSettings settings;
  settings.ResultFile = TheInputs().Dir / "show.swf";
  bench::ResetPeakMemory();
  for (auto _ : state) BuildSlideShow(rows, settings);
  state.counters["peak_MB"] = bench::PeakMemoryMB();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

void BM_BuildJpegShow(benchmark::State& state) {
  BuildShow(state, TheInputs().Jpegs, TheInputs().JpegBytes);
}
BENCHMARK(BM_BuildJpegShow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same bytes copied into one file.
void BM_CopyJpegBytes(benchmark::State& state) {
  const std::string out = TheInputs().Dir / "copy.bin";
  bench::ResetPeakMemory();
  for (auto _ : state) bench::CatFiles(TheInputs().Jpegs, out);
  state.counters["peak_MB"] = bench::PeakMemoryMB();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheInputs().JpegBytes));
}
BENCHMARK(BM_CopyJpegBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the build's check of kept JPEGs costs on its own: every file decoded
// at an eighth of its size, one after another on one thread (the build
// spreads them over its workers).
void BM_CheckJpegData(benchmark::State& state) {
  bench::ResetPeakMemory();
  for (auto _ : state)
    for (const std::string& name : TheInputs().Jpegs) CheckJpegData(name);
  state.counters["peak_MB"] = bench::PeakMemoryMB();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheInputs().JpegBytes));
}
BENCHMARK(BM_CheckJpegData)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BuildPngShow(benchmark::State& state) {
  BuildShow(state, TheInputs().Pngs, TheInputs().PngBytes);
}
BENCHMARK(BM_BuildPngShow)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: libpng decodes every file to 32-bit pixels and zlib compresses
// them at its default level, as the movie's lossless bitmaps need.
void BM_DecodeAndDeflatePng(benchmark::State& state) {
  bench::ResetPeakMemory();
  for (auto _ : state) {
    for (const std::string& name : TheInputs().Pngs) {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      if (!png_image_begin_read_from_file(&image, name.c_str())) std::abort();
      image.format = PNG_FORMAT_ARGB;
      std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
      if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) std::abort();
      uLongf packedSize = compressBound(static_cast<uLong>(pixels.size()));
      std::vector<uint8_t> packed(packedSize);
      if (compress2(packed.data(), &packedSize, pixels.data(), static_cast<uLong>(pixels.size()),
                    Z_DEFAULT_COMPRESSION) != Z_OK)
        std::abort();
      benchmark::DoNotOptimize(packed.data());
    }
  }
  state.counters["peak_MB"] = bench::PeakMemoryMB();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheInputs().PngBytes));
}
BENCHMARK(BM_DecodeAndDeflatePng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheInputs();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
