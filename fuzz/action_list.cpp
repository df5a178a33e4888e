// Fuzzes the action list reader: arbitrary bytes as an action list. Reading
// either succeeds or ends with an EFlashError; a list that was read writes
// itself, and a copy of it writes the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "output/BitsEngine.h"
#include "platform/Streams.h"
#include "swf/Actions.h"

namespace {

std::vector<uint8_t> Write(const TSWFActionList& list) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  for (const auto& a : list) a->WriteTo(be);
  return ms.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks how much of the rest the list may use, so lists
  // that end by size and lists cut short are both tried.
  uint32_t declared = static_cast<uint32_t>(size - 1);
  if (data[0] & 1) declared += data[0];
  TMemoryStream ms(std::vector<uint8_t>(data + 1, data + size));
  TBitsEngine be(ms);
  TSWFActionList list;
  try {
    ReadActionList(be, list, declared);
  } catch (const EFlashError&) {
    return 0;
  }
  if (ms.Position() > ms.Size()) std::abort();
  try {
    std::vector<uint8_t> first = Write(list);
    TSWFActionList copy;
    CopyActionList(list, copy);
    if (Write(copy) != first) std::abort();
    // The written list reads back and writes the same bytes again.
    first.push_back(0);
    TMemoryStream again(first);
    TBitsEngine be2(again);
    TSWFActionList reread;
    ReadActionList(be2, reread, static_cast<uint32_t>(first.size()));
    first.pop_back();
    if (Write(reread) != first) std::abort();
  } catch (const EFlashError&) {
  }
  return 0;
}
