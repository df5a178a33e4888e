// SWF ADPCM coding speed: one minute of 44100 Hz 16-bit stereo PCM coded
// with 2 to 5 bits per code. The "samples/s" rate counts samples of both
// channels (two per sample frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "output/BitsEngine.h"
#include "readers/SoundReader.h"

namespace {

constexpr int kFrames = 44100 * 60;

const std::vector<uint8_t>& Minute() {
  static const std::vector<uint8_t> pcm = [] {
    std::vector<uint8_t> out;
    out.reserve(std::size_t(kFrames) * 4);
    for (int n = 0; n < kFrames; ++n) {
      for (double period : {100.3, 151.7}) {
        auto v = int16_t(std::lround(14000 * std::sin(2 * M_PI * n / period) +
                                     2000 * std::sin(2 * M_PI * n / 7.1)));
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(uint16_t(v) >> 8));
      }
    }
    return out;
  }();
  return pcm;
}

void BM_EncodeADPCM(benchmark::State& state) {
  const auto bits = static_cast<uint8_t>(state.range(0));
  TMemoryStream src(Minute());
  TMemoryStream out;
  for (auto _ : state) {
    src.SetPosition(0);
    out.Clear();
    out.Reserve(std::size_t(kFrames) * 2 * bits / 8 + 1024);
    TBitsEngine be(out);
    TWaveReader::EncodeADPCM(be, src, src.Size(), bits, true, true, false, true);
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kFrames) * 2);
  state.counters["samples/s"] =
      benchmark::Counter(double(state.iterations()) * kFrames * 2, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_EncodeADPCM)->DenseRange(2, 5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
