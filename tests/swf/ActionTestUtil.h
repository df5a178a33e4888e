// Helpers for the action tests: writing single actions and whole lists, and
// reading lists from hex text.
#pragma once

#include <memory>
#include <string>

#include "TestUtil.h"
#include "swf/Actions.h"

// The bytes of one action record.
inline Bytes ActionBytes(TSWFAction& action) {
  return WriteToBytes(action);
}

// The bytes of every action of a list in order (no end flag).
inline Bytes ListBytes(const TSWFActionList& list) {
  return WriteWith([&](TBitsEngine& be) {
    for (const auto& a : list) a->WriteTo(be);
  });
}

// Reads hex as an action list of its own size.
inline void ReadHexList(const std::string& hex, TSWFActionList& list) {
  Bytes bytes = Hex(hex);
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  ReadActionList(be, list, static_cast<uint32_t>(bytes.size()));
}

// The labels and codes of a list, one per action: "07", "99", "[label 1]".
inline std::string ListShape(const TSWFActionList& list) {
  std::string s;
  char buf[8];
  for (const auto& a : list) {
    if (!s.empty()) s += ' ';
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(a.get())) {
      s += "[" + m->Label + "]";
    } else {
      std::snprintf(buf, sizeof buf, "%02X", a->ActionCode);
      s += buf;
    }
  }
  return s;
}
