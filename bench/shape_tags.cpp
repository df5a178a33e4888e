// Writing and reading shape tags with many records.
#include <benchmark/benchmark.h>

#include <memory>

#include "swf/ShapeTags.h"

namespace {

// A DefineShape3 with one solid fill, one line style and n straight edges in
// a zig-zag, preceded by a style change that selects both styles.
std::unique_ptr<TSWFDefineShape3> ZigZag(int n) {
  auto s = std::make_unique<TSWFDefineShape3>();
  s->CharacterId = 1;
  s->ShapeBounds.Xmax = 20 * n;
  s->ShapeBounds.Ymax = 2000;
  s->FillStyles.Add(std::make_unique<TSWFColorFill>());
  s->LineStyles.Add(std::make_unique<TSWFLineStyle>());
  auto* sc = s->Records.Add(std::make_unique<TSWFStyleChangeRecord>());
  sc->SetFillStyle1(1);
  sc->SetLineStyle(1);
  for (int i = 0; i < n; ++i)
    s->Records.Add(std::make_unique<TSWFStraightEdgeRecord>(20, (i & 1) ? 1000 : -1000));
  s->Records.Add(std::make_unique<TSWFEndShapeRecord>());
  return s;
}

void BM_WriteShape(benchmark::State& state) {
  auto s = ZigZag(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TMemoryStream ms;
    TBitsEngine be(ms);
    s->WriteTo(be);
    benchmark::DoNotOptimize(ms.Memory());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteShape)->Arg(4)->Arg(10000);

void BM_ReadShape(benchmark::State& state) {
  auto s = ZigZag(static_cast<int>(state.range(0)));
  TMemoryStream ms;
  TBitsEngine be(ms);
  s->WriteBody(be);
  std::vector<uint8_t> body = ms.Bytes();
  for (auto _ : state) {
    TSWFDefineShape3 fresh;
    ReadTagBody(fresh, body.data(), static_cast<uint32_t>(body.size()));
    benchmark::DoNotOptimize(fresh.Records.Count());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadShape)->Arg(4)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
