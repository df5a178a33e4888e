// The show as a video: 20 photo-like images of 1920 x 1080, 3 seconds each
// (a show of 60 seconds at 20 frames per second, 1200 frames) encoded as
// MP4 and as WebM through the build driver, plain, with one-second fades
// and with motion (every frame drawn anew). The figure to watch is
// "per_show_second": seconds of encoding for each second of the show (below
// 1 is faster than the show plays), and "cpu_per_show_second", the
// processor time of all threads for it. The inputs are generated into a
// temporary folder when the program starts.
//
//   build/bench_video_export                       all six
//   build/bench_video_export --benchmark_filter='webm:0/effect:0'   MP4, plain
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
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

constexpr int kImages = 20;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kSecondsEach = 3;

// A picture with the look of a photo: a sky-to-ground gradient, soft
// blobs of colour, fine grain.
RgbaImage PhotoLike(uint32_t seed) {
  std::mt19937 rng(seed);
  RgbaImage p;
  p.Width = kWidth;
  p.Height = kHeight;
  p.Pixels.resize(static_cast<std::size_t>(kWidth) * kHeight * 4);
  struct Blob {
    double X, Y, R;
    int Cr, Cg, Cb;
  };
  std::vector<Blob> blobs;
  for (int i = 0; i < 12; ++i)
    blobs.push_back({static_cast<double>(rng() % kWidth), static_cast<double>(rng() % kHeight),
                     80.0 + rng() % 300, static_cast<int>(rng() % 256),
                     static_cast<int>(rng() % 256), static_cast<int>(rng() % 256)});
  const int hue = static_cast<int>(rng() % 60);
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* row = p.Row(y);
    for (int x = 0; x < kWidth; ++x) {
      const double t = static_cast<double>(y) / kHeight;
      double r = 90 + hue + 80 * t, g = 140 + 40 * t - hue / 2.0, b = 230 - 150 * t;
      for (const Blob& o : blobs) {
        const double dx = x - o.X, dy = y - o.Y;
        const double w = std::exp(-(dx * dx + dy * dy) / (o.R * o.R));
        r += (o.Cr - r) * w * 0.8;
        g += (o.Cg - g) * w * 0.8;
        b += (o.Cb - b) * w * 0.8;
      }
      const int grain = static_cast<int>(rng() % 9) - 4;
      uint8_t* px = row + x * 4;
      px[0] = static_cast<uint8_t>(std::clamp(r + grain, 0.0, 255.0));
      px[1] = static_cast<uint8_t>(std::clamp(g + grain, 0.0, 255.0));
      px[2] = static_cast<uint8_t>(std::clamp(b + grain, 0.0, 255.0));
      px[3] = 255;
    }
  }
  return p;
}

struct Inputs {
  bench::ScratchFolder Dir{"slideshow-video-bench"};
  std::vector<ImageRow> Rows;

  Inputs() {
    uintmax_t bytes = 0;
    for (int i = 0; i < kImages; ++i) {
      const std::string name = Dir / ("photo" + std::to_string(i) + ".jpg");
      const std::vector<uint8_t> jpeg = EncodeJpeg(PhotoLike(static_cast<uint32_t>(i)), 90);
      std::ofstream(name, std::ios::binary)
          .write(reinterpret_cast<const char*>(jpeg.data()),
                 static_cast<std::streamsize>(jpeg.size()));
      bytes += jpeg.size();
      ImageRow row = ImageRow::FromPath(name);
      row.Delay = kSecondsEach;
      Rows.push_back(row);
    }
    std::fprintf(stderr, "inputs: %d JPEG files of %d x %d, %.0f KB each on average\n", kImages,
                 kWidth, kHeight, bytes / 1024.0 / kImages);
  }
};

// User and system time of the whole process, all threads.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

// range(0): 0 MP4, 1 WebM; range(1): 0 plain, 1 fades, 2 motion.
void BM_VideoExport(benchmark::State& state) {
  Inputs& in = TheInputs();
  const bool webm = state.range(0) == 1;
  SlideShowSettings s;
  s.ResultFile = in.Dir / (webm ? "show.webm" : "show.mp4");
  s.WidthText = std::to_string(kWidth);
  s.HeightText = std::to_string(kHeight);
  s.FadeSeconds = state.range(1) == 1 ? 1 : 0;
  s.Motion = state.range(1) == 2;
  BuildReport report;
  const double cpuBefore = CpuSeconds();
  for (auto _ : state) report = BuildSlideShow(in.Rows, s);
  const double cpu = CpuSeconds() - cpuBefore;
  const double showSeconds = kImages * kSecondsEach;
  state.counters["show_seconds"] = showSeconds;
  state.counters["per_show_second"] = benchmark::Counter(
      showSeconds, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The processor time of all threads: on a shared machine a steadier figure
  // than the wall-clock time.
  state.counters["cpu_per_show_second"] =
      cpu / static_cast<double>(state.iterations()) / showSeconds;
  state.counters["MB"] = static_cast<double>(report.Bytes) / 1e6;
  state.SetLabel(std::string(webm ? "webm/" : "mp4/") + (state.range(1) == 0   ? "plain"
                                                         : state.range(1) == 1 ? "fade"
                                                                               : "motion"));
}
BENCHMARK(BM_VideoExport)
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->ArgNames({"webm", "effect"})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
