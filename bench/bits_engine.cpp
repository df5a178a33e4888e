// Throughput of the bit writer on the kind of data a movie body is made of:
// shape definitions (a RECT, style arrays of UI8/UI16/RGB fields, then long
// runs of small bit fields for edge records) and placements (UI16 fields and
// a MATRIX), all written into a memory stream.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "output/BitsEngine.h"

namespace {

struct Edge {
  bool curved;
  int32_t dx, dy, ax, ay;
};

struct Workload {
  std::vector<Edge> edges;
  std::vector<TSWFMatrixRec> matrices;
};

const Workload& Data() {
  static const Workload w = [] {
    Workload w;
    std::mt19937 gen(42);
    std::uniform_int_distribution<int32_t> small(-400, 400), large(-20000, 20000);
    for (int i = 0; i < 4096; ++i) {
      Edge e{(gen() & 3) == 0, small(gen), small(gen), small(gen), small(gen)};
      if ((gen() & 15) == 0) e.dx = large(gen);
      w.edges.push_back(e);
    }
    for (int i = 0; i < 256; ++i)
      w.matrices.push_back(MakeMatrixRec((i & 1) != 0, (i & 7) == 0, 0x18000 + i, 0x8000 + i,
                                         0x4000, -0x4000, large(gen), large(gen)));
    return w;
  }();
  return w;
}

// One DefineShape-like body: bounds, one solid fill, one line style, a
// style-change record and edgeCount edge records.
void WriteShape(TBitsEngine& be, const Edge* edges, int edgeCount) {
  be.WriteUI16(1);  // character id
  be.WriteRect({-2000, 2000, -1500, 1500});
  be.WriteUI8(1);  // fill styles
  be.WriteUI8(0);  // solid
  be.WriteRGB(0x336699);
  be.WriteUI8(1);  // line styles
  be.WriteUI16(20);
  be.WriteRGB(0x000000);
  be.WriteBits(1, 4);  // fill bits
  be.WriteBits(1, 4);  // line bits
  // Style change: move to, fill 1, line 1.
  be.WriteBits(0, 1);
  be.WriteBits(0x0B, 5);
  int n = BitsNeeded(MaxAbs(-2000, -1500), 1);
  be.WriteBits(static_cast<uint32_t>(n), 5);
  be.WriteBits(static_cast<uint32_t>(-2000), n);
  be.WriteBits(static_cast<uint32_t>(-1500), n);
  be.WriteBits(1, 1);
  be.WriteBits(1, 1);
  for (int i = 0; i < edgeCount; ++i) {
    const Edge& e = edges[i];
    be.WriteBit(true);  // edge record
    if (e.curved) {
      be.WriteBit(false);
      int bits = BitsNeeded(MaxAbs(e.dx, e.dy, e.ax, e.ay), 1);
      if (bits < 2) bits = 2;
      be.WriteBits(static_cast<uint32_t>(bits - 2), 4);
      be.WriteBits(static_cast<uint32_t>(e.dx), bits);
      be.WriteBits(static_cast<uint32_t>(e.dy), bits);
      be.WriteBits(static_cast<uint32_t>(e.ax), bits);
      be.WriteBits(static_cast<uint32_t>(e.ay), bits);
    } else {
      be.WriteBit(true);
      int bits = BitsNeeded(MaxAbs(e.dx, e.dy), 1);
      if (bits < 2) bits = 2;
      be.WriteBits(static_cast<uint32_t>(bits - 2), 4);
      be.WriteBit(true);  // general line
      be.WriteBits(static_cast<uint32_t>(e.dx), bits);
      be.WriteBits(static_cast<uint32_t>(e.dy), bits);
    }
  }
  be.WriteBits(0, 6);  // end of shape
  be.AlignBits(true);
}

// One PlaceObject2-like body.
void WritePlacement(TBitsEngine& be, const TSWFMatrixRec& m, uint16_t depth) {
  be.WriteUI8(0x06);
  be.WriteUI16(depth);
  be.WriteUI16(1);
  be.WriteMatrix(m);
}

void BM_BitsEngineShapesAndPlacements(benchmark::State& state) {
  const Workload& w = Data();
  const int edgesPerShape = static_cast<int>(state.range(0));
  TMemoryStream ms;
  int64_t bytes = 0;
  for (auto _ : state) {
    ms.Clear();
    TBitsEngine be(ms);
    for (std::size_t at = 0; at + edgesPerShape <= w.edges.size(); at += edgesPerShape) {
      WriteShape(be, &w.edges[at], edgesPerShape);
      for (int k = 0; k < 4; ++k)
        WritePlacement(be, w.matrices[(at + k) % w.matrices.size()], static_cast<uint16_t>(k));
    }
    benchmark::DoNotOptimize(ms.Memory());
    bytes += ms.Size();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BitsEngineShapesAndPlacements)->Arg(16)->Arg(256);

// Byte fields alone (UI8/UI16/UI32 runs), as in action and sound data.
void BM_BitsEngineByteFields(benchmark::State& state) {
  TMemoryStream ms;
  int64_t bytes = 0;
  for (auto _ : state) {
    ms.Clear();
    TBitsEngine be(ms);
    for (uint32_t i = 0; i < 16384; ++i) {
      be.WriteUI8(static_cast<uint8_t>(i));
      be.WriteUI16(static_cast<uint16_t>(i));
      be.WriteUI32(i * 2654435761u);
    }
    benchmark::DoNotOptimize(ms.Memory());
    bytes += ms.Size();
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BitsEngineByteFields);

}  // namespace

BENCHMARK_MAIN();
