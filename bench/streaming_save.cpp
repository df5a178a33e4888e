// Writing a movie of 50 JPEG files of about 400 KB as it is built, through
// TSWFFileWriter into an output file (one slide's objects written and freed
// at a time), against copying the same bytes into one file as cat does. The
// movie built whole in memory and saved with SaveToFile, and the compressed
// file written in steps, are measured for comparison. Each benchmark reports
// the peak resident memory of its own run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFiles.h"
#include "composer/FlashObjects.h"
#include "output/SWFFileWriter.h"
#include "platform/OutputFile.h"

namespace {

namespace fs = std::filesystem;

struct Inputs {
  bench::ScratchFolder Dir{"streaming-save-bench"};
  std::vector<std::string> Jpegs;
  uintmax_t Bytes = 0;

  Inputs() {
    for (int i = 0; i < 50; ++i) {
      const std::string name = Dir / ("photo" + std::to_string(i) + ".jpg");
      bench::WriteNoisyJpeg(name, 900, 680, static_cast<uint32_t>(i), 90);
      Jpegs.push_back(name);
      Bytes += fs::file_size(name);
    }
    std::fprintf(stderr, "inputs: 50 JPEG files, %.0f KB each on average, %.1f MB in all\n",
                 Bytes / 50.0 / 1024, Bytes / 1048576.0);
  }
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

constexpr uint16_t FramesPerSlide = 20;

std::unique_ptr<TFlashMovie> NewMovie(bool compressed) {
  auto m = std::make_unique<TFlashMovie>(0, 0, 1024 * 20, 768 * 20, 20.0f, false);
  m->SetVersion(6);
  m->SetUnitsInPixels(true);
  m->Compressed = compressed;
  m->BackgroundColor().SetRGB(MakeRGBRec(0, 0, 0));
  return m;
}

void AddSlide(TFlashMovie& m, const std::string& file, bool first) {
  TFlashShape* shape = m.NewImageShape(file);
  TFlashPlaceObject* place = m.NewPlacement(shape, 1);
  place->SetReplace(!first);
  m.AddFrames(FramesPerSlide);
}

void SaveInSteps(const std::string& target, bool compressed) {
  const auto& jpegs = TheInputs().Jpegs;
  const uint16_t frames = static_cast<uint16_t>(jpegs.size() * FramesPerSlide + 1);
  auto m = NewMovie(compressed);
  TOutputFile file(target);
  TSWFFileWriter writer(*m, file.Stream(), frames);
  TBitsEngine be(writer.Body());
  m->BeginBody(be, frames);
  for (std::size_t i = 0; i < jpegs.size(); ++i) {
    AddSlide(*m, jpegs[i], i == 0);
    m->WriteObjects(be);
  }
  m->AddFrames(1);
  m->WriteObjects(be);
  m->EndBody(be);
  writer.Finish();
  file.Commit();
}

void Report(benchmark::State& state) {
  state.counters["peak_MB"] = bench::PeakMemoryMB();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheInputs().Bytes));
}

void BM_StreamingSave(benchmark::State& state) {
  const std::string out = TheInputs().Dir / "steps.swf";
  bench::ResetPeakMemory();
  for (auto _ : state) SaveInSteps(out, false);
  Report(state);
}
BENCHMARK(BM_StreamingSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same bytes, file after file, as cat copies them.
void BM_CatCopy(benchmark::State& state) {
  const std::string out = TheInputs().Dir / "cat.bin";
  bench::ResetPeakMemory();
  for (auto _ : state) bench::CatFiles(TheInputs().Jpegs, out);
  Report(state);
}
BENCHMARK(BM_CatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the whole movie in memory, then SaveToFile.
void BM_InMemorySave(benchmark::State& state) {
  const std::string out = TheInputs().Dir / "whole.swf";
  bench::ResetPeakMemory();
  for (auto _ : state) {
    auto m = NewMovie(false);
    const auto& jpegs = TheInputs().Jpegs;
    for (std::size_t i = 0; i < jpegs.size(); ++i) AddSlide(*m, jpegs[i], i == 0);
    m->AddFrames(1);
    m->BuildBody();
    m->SaveToFile(out);
  }
  Report(state);
}
BENCHMARK(BM_InMemorySave)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the compressed file written in steps (zlib dominates).
void BM_StreamingSaveCompressed(benchmark::State& state) {
  const std::string out = TheInputs().Dir / "steps-cws.swf";
  bench::ResetPeakMemory();
  for (auto _ : state) SaveInSteps(out, true);
  Report(state);
}
BENCHMARK(BM_StreamingSaveCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  TheInputs();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
