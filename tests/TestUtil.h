// Helpers shared by the tests: hex text to bytes and back, and the round trip
// (write, read back with the class's own reader, write again, compare).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "output/BitsEngine.h"
#include "platform/Streams.h"
#include "swf/SWFObject.h"

using Bytes = std::vector<uint8_t>;

// Little-endian fields for files the tests build by hand.
// True when the program is on the PATH.
inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command, its errors along with its output and no input;
// true when it succeeds.
inline bool RunTool(const std::string& command) {
  return std::system((command + " 2>&1 </dev/null").c_str()) == 0;
}

inline void PutLE16(Bytes& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutLE32(Bytes& out, uint32_t v) {
  PutLE16(out, v & 0xFFFF);
  PutLE16(out, v >> 16);
}

// "43 02 00 00 00" (spaces optional) to bytes.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  int hi = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9')   ? c - '0'
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10
            : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                     : -1;
    if (v < 0) continue;
    if (hi < 0) {
      hi = v;
    } else {
      out.push_back(static_cast<uint8_t>(hi * 16 + v));
      hi = -1;
    }
  }
  return out;
}

// Bytes to "43 02 00 00 00".
inline std::string ToHex(const Bytes& bytes) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
    s += buf;
  }
  return s;
}

inline Bytes StringBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// Runs fn(engine) over a fresh memory stream and returns what was written
// (aligned at the end).
template <typename Fn>
Bytes WriteWith(Fn fn) {
  TMemoryStream ms;
  TBitsEngine be(ms);
  fn(be);
  be.AlignBits(true);
  return ms.Bytes();
}

// The body a tag writes (no record header).
inline Bytes BodyOf(TSWFObject& tag) {
  return WriteWith([&](TBitsEngine& be) { tag.WriteBody(be); });
}

// Writes tag, reads the body back into a fresh object of the same class with
// ReadBody, writes that again and checks both writes are equal. Returns the
// full record bytes of the first write.
template <typename Tag>
Bytes RoundTrip(Tag& tag, Tag& fresh) {
  Bytes first = WriteToBytes(tag);
  TMemoryStream ms(first);
  TBitsEngine be(ms);
  TSWFTagHeader h = ReadTagHeader(be);
  EXPECT_EQ(h.Code, tag.TagCode);
  EXPECT_EQ(h.HeaderLength + h.Length, first.size());
  ReadTagBody(fresh, first.data() + h.HeaderLength, h.Length);
  fresh.TagCode = tag.TagCode;
  Bytes second = WriteToBytes(fresh);
  EXPECT_EQ(ToHex(first), ToHex(second));
  return first;
}

template <typename Tag>
Bytes RoundTrip(Tag& tag) {
  Tag fresh;
  return RoundTrip(tag, fresh);
}
