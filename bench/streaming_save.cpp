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

#include "composer/FlashObjects.h"
#include "output/SWFFileWriter.h"
#include "platform/OutputFile.h"

namespace {

namespace fs = std::filesystem;

void WriteJpeg(const std::string& name, int w, int h, uint32_t seed, int quality) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
  // Busy texture: a gradient with strong noise, so the file is photo-sized.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
      const int n = static_cast<int>(rng() % 96);
      p[0] = static_cast<uint8_t>((x * 255 / w + n) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 255 / h + n) & 0xFF);
      p[2] = static_cast<uint8_t>(((x + y) / 4 + n) & 0xFF);
    }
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
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = &rgb[static_cast<std::size_t>(c.next_scanline) * w * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);
}

struct Inputs {
  fs::path Dir;
  std::vector<std::string> Jpegs;
  uintmax_t Bytes = 0;

  Inputs() {
    char tmpl[] = "/tmp/streaming-save-bench-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    Dir = tmpl;
    for (int i = 0; i < 50; ++i) {
      const std::string name = (Dir / ("photo" + std::to_string(i) + ".jpg")).string();
      WriteJpeg(name, 900, 680, static_cast<uint32_t>(i), 90);
      Jpegs.push_back(name);
      Bytes += fs::file_size(name);
    }
    std::fprintf(stderr, "inputs: 50 JPEG files, %.0f KB each on average, %.1f MB in all\n",
                 Bytes / 50.0 / 1024, Bytes / 1048576.0);
  }
  ~Inputs() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
};

Inputs& TheInputs() {
  static Inputs inputs;
  return inputs;
}

void ResetPeakMemory() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  return 0;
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
  state.counters["peak_MB"] = PeakMemoryMB();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheInputs().Bytes));
}

void BM_StreamingSave(benchmark::State& state) {
  const std::string out = (TheInputs().Dir / "steps.swf").string();
  ResetPeakMemory();
  for (auto _ : state) SaveInSteps(out, false);
  Report(state);
}
BENCHMARK(BM_StreamingSave)->Unit(benchmark::kMillisecond)->UseRealTime();

// Baseline: the same bytes, file after file, through a 128 KiB buffer with
// read and write, as cat copies them.
void BM_CatCopy(benchmark::State& state) {
  const std::string out = (TheInputs().Dir / "cat.bin").string();
  std::vector<char> buffer(1 << 17);
  ResetPeakMemory();
  for (auto _ : state) {
    const int dst = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (const std::string& name : TheInputs().Jpegs) {
      const int src = open(name.c_str(), O_RDONLY | O_CLOEXEC);
      ssize_t n;
      while ((n = read(src, buffer.data(), buffer.size())) > 0)
        if (write(dst, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
      close(src);
    }
    close(dst);
  }
  Report(state);
}
BENCHMARK(BM_CatCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

// For comparison: the whole movie in memory, then SaveToFile.
void BM_InMemorySave(benchmark::State& state) {
  const std::string out = (TheInputs().Dir / "whole.swf").string();
  ResetPeakMemory();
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
  const std::string out = (TheInputs().Dir / "steps-cws.swf").string();
  ResetPeakMemory();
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
