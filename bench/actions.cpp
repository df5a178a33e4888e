// Writing and reading action lists with branches: a DoAction body of 4000
// actions (jumps through markers, pushes, plain actions) written, and the
// same bytes parsed back with labels.
#include "swf/Actions.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Each block adds an If, a Push of two values, a SetVariable and a Stop, then places the If's
// marker after the Stop. The If's target is therefore the end of its block, and 1000 blocks give
// 4000 actions.
void BuildList(TSWFActionList& list, int blocks) {
  for (int i = 0; i < blocks; ++i) {
    auto* jump = list.Add(std::make_unique<TSWFActionIf>());
    auto* push = list.Add(std::make_unique<TSWFActionPush>());
    push->AddValue(i);
    push->AddValue("name");
    list.Add(std::make_unique<TSWFActionSetVariable>());
    list.Add(std::make_unique<TSWFActionStop>());
    list.AddMarker(*jump->GetMarker(), false);
  }
}

// A fresh stream and engine on each call keep the returned bytes to this tag's body alone.
std::vector<uint8_t> WriteBody(TSWFDoAction& tag) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  tag.WriteBody(be);
  return ms.Bytes();
}

void BM_WriteActionList(benchmark::State& state) {
  TSWFDoAction tag;
  BuildList(tag.Actions(), 1000);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto body = WriteBody(tag);
    bytes = body.size();
    benchmark::DoNotOptimize(body.data());
  }
  // Every iteration writes the same list, so the last body's size stands for all of them.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_WriteActionList);

void BM_ReadActionList(benchmark::State& state) {
  TSWFDoAction tag;
  BuildList(tag.Actions(), 1000);
  std::vector<uint8_t> body = WriteBody(tag);
  for (auto _ : state) {
    TMemoryStream ms(body);
    TBitsEngine be(ms);
    TSWFActionList list;
    // The body's length bounds the parse, so reading stops at the end of these bytes.
    ReadActionList(be, list, static_cast<uint32_t>(body.size()));
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(body.size()));
}
BENCHMARK(BM_ReadActionList);

// No byte rate is set here: only the time of one deep copy of the 4000 actions is measured.
void BM_CopyActionList(benchmark::State& state) {
  TSWFActionList list;
  BuildList(list, 1000);
  for (auto _ : state) {
    TSWFActionList copy;
    CopyActionList(list, copy);
    benchmark::DoNotOptimize(copy.Count());
  }
}
BENCHMARK(BM_CopyActionList);

}  // namespace

BENCHMARK_MAIN();
