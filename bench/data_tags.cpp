// Throughput of the data-carrying tags: writing a large JPEG tag from a
// memory stream, from a file through OnDataWrite, and reading it back.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "swf/BitmapTags.h"
#include "swf/SoundTags.h"

namespace {

// The first two bytes are the JPEG start-of-image marker. The rest is a repeating byte pattern,
// not decodable image data.
std::vector<uint8_t> FakeJpeg(std::size_t size) {
  std::vector<uint8_t> b(size);
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 131u + 7u);
  b[0] = 0xFF;
  b[1] = 0xD8;
  return b;
}

void BM_Jpeg2WriteFromMemory(benchmark::State& state) {
  TMemoryStream data(FakeJpeg(static_cast<std::size_t>(state.range(0))));
  TSWFDefineBitsJPEG2 tag;
  tag.CharacterId = 1;
  // The data stream is owned here and outlives every iteration, and DataSize is set by hand to its
  // length.
  tag.SetData(&data);
  tag.DataSize = static_cast<int32_t>(data.Size());
  for (auto _ : state) {
    TMemoryStream out;
    TBitsEngine be(out);
    tag.WriteTo(be);
    benchmark::DoNotOptimize(out.Memory());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Jpeg2WriteFromMemory)->Arg(64 << 10)->Arg(4 << 20);

// The file is written before timing starts and closed before it is reopened for reading. It sits
// at a fixed name in the temp folder and is removed after the run.
void BM_Jpeg2WriteFromFileEvent(benchmark::State& state) {
  const std::string name =
      (std::filesystem::temp_directory_path() / "bench_data_tags.jpg").string();
  {
    std::vector<uint8_t> b = FakeJpeg(static_cast<std::size_t>(state.range(0)));
    TFileStream f(name, TFileMode::Create);
    f.Write(b.data(), b.size());
    f.Close();
  }
  TFileStream file(name, TFileMode::OpenRead);
  TSWFDefineBitsJPEG2 tag;
  tag.CharacterId = 1;
  // As the image composer does it: the event streams the file into the body.
  tag.OnDataWrite = [&file](TSWFDataObject&, TBitsEngine& be) {
    // With SWF's little-endian fields, these two calls put the bytes FF D9 FF D8 ahead of the
    // file's contents.
    be.WriteUI16(0xD9FF);
    be.WriteUI16(0xD8FF);
    be.Stream.CopyFrom(file, 0);
  };
  for (auto _ : state) {
    TMemoryStream out;
    TBitsEngine be(out);
    tag.WriteTo(be);
    benchmark::DoNotOptimize(out.Memory());
  }
  // The rate counts only the image bytes, not the tag header or the four prefix bytes.
  state.SetBytesProcessed(state.iterations() * state.range(0));
  std::remove(name.c_str());
}
BENCHMARK(BM_Jpeg2WriteFromFileEvent)->Arg(64 << 10)->Arg(4 << 20);

void BM_Jpeg2ReadBody(benchmark::State& state) {
  TMemoryStream data(FakeJpeg(static_cast<std::size_t>(state.range(0))));
  TSWFDefineBitsJPEG2 tag;
  tag.SetData(&data);
  tag.DataSize = static_cast<int32_t>(data.Size());
  TMemoryStream body;
  {
    TBitsEngine be(body);
    tag.WriteBody(be);
  }
  for (auto _ : state) {
    TSWFDefineBitsJPEG2 back;
    // Each iteration parses the same body into a new tag.
    ReadTagBody(back, body.Memory(), static_cast<uint32_t>(body.Size()));
    benchmark::DoNotOptimize(back.Data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Jpeg2ReadBody)->Arg(64 << 10)->Arg(4 << 20);

void BM_SoundStreamBlocks(benchmark::State& state) {
  // 4408-byte PCM blocks, as a 22 kHz 16-bit stereo stream at 20 fps.
  TMemoryStream pcm(std::vector<uint8_t>(4408, 0x40));
  TSWFSoundStreamBlock block;
  block.SetData(&pcm);
  block.DataSize = 4408;
  TMemoryStream out;
  for (auto _ : state) {
    // Rewinding reuses the same region of out on each iteration, so the stream does not grow with
    // the iteration count.
    out.SetPosition(0);
    TBitsEngine be(out);
    block.WriteTo(be);
  }
  state.SetBytesProcessed(state.iterations() * 4408);
}
BENCHMARK(BM_SoundStreamBlocks);

}  // namespace

BENCHMARK_MAIN();
