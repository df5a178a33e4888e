// SWF ADPCM coding speed as a movie's sound does it: one minute of 44100 Hz
// 16-bit stereo PCM, coded with 4 bits per code as the stream sound of a
// 20 frames per second movie (1200 blocks of 2205 sample frames, each its
// own ADPCM run) and as one event sound. The "samples/s" rate counts samples
// of both channels (two per sample frame).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "composer/Sound.h"
#include "output/BitsEngine.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFrames = kRate * 60;
constexpr int kMovieFrames = 60 * 20;

// A minute of two tones and a little high-frequency content, as a WAV file
// in memory.
std::vector<uint8_t> MinuteWave() {
  std::vector<uint8_t> out;
  auto put16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto put32 = [&](uint32_t v) {
    put16(v & 0xFFFF);
    put16(v >> 16);
  };
  const uint32_t dataSize = uint32_t(kFrames) * 4;
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(36 + dataSize);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1);  // PCM
  put16(2);
  put32(kRate);
  put32(kRate * 4);
  put16(4);
  put16(16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(dataSize);
  for (int n = 0; n < kFrames; ++n) {
    for (double period : {100.3, 151.7}) {
      auto v = int16_t(std::lround(14000 * std::sin(2 * M_PI * n / period) +
                                   2000 * std::sin(2 * M_PI * n / 7.1)));
      put16(uint16_t(v));
    }
  }
  return out;
}

std::unique_ptr<TFlashSound> MinuteSound() {
  static const std::vector<uint8_t> wave = MinuteWave();
  auto reader = std::make_unique<TWaveReader>();
  reader->OpenWave(std::make_unique<TMemoryStream>(wave));
  auto sound = std::make_unique<TFlashSound>(nullptr);
  sound->SetReader(std::move(reader));
  sound->TakeReaderParams();
  sound->SetADPCMBits(4);
  return sound;
}

void SetRate(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * int64_t(kFrames) * 2);
  state.counters["samples/s"] =
      benchmark::Counter(double(state.iterations()) * kFrames * 2, benchmark::Counter::kIsRate);
}

void BM_StreamSoundADPCM(benchmark::State& state) {
  auto sound = MinuteSound();
  sound->Loop = false;
  TMemoryStream out;
  for (auto _ : state) {
    out.Clear();
    out.Reserve(std::size_t(kFrames) + 65536);
    TBitsEngine be(out);
    TSWFSoundStreamHead2 head;
    sound->FillStreamHead(head, 20);
    for (int f = 0; f < kMovieFrames; ++f) sound->WriteStreamBlock(be);
    benchmark::DoNotOptimize(out.Memory());
  }
  SetRate(state);
}

void BM_EventSoundADPCM(benchmark::State& state) {
  auto sound = MinuteSound();
  sound->SetCharacterId(1);
  TMemoryStream out;
  for (auto _ : state) {
    out.Clear();
    out.Reserve(std::size_t(kFrames) + 65536);
    TBitsEngine be(out);
    sound->WriteTo(be);
    benchmark::DoNotOptimize(out.Memory());
  }
  SetRate(state);
}

}  // namespace

BENCHMARK(BM_StreamSoundADPCM)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventSoundADPCM)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
