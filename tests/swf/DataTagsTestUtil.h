// Helpers shared by the tests of the data-carrying tags (bitmaps, sounds,
// video frames): filling a tag's data, data-write events, reading a body.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "TestUtil.h"
#include "swf/BitmapTags.h"

namespace datatags {

// Puts bytes into the tag's own Data stream and sets DataSize to match.
inline void Fill(TSWFDataObject& tag, const std::string& hex) {
  Bytes b = Hex(hex);
  tag.GetData().Write(b.data(), b.size());
  tag.DataSize = static_cast<int32_t>(b.size());
}

// An event that writes the given bytes and counts its calls.
inline TDataWriteEvent Writes(const Bytes& bytes, int* calls = nullptr) {
  return [bytes, calls](TSWFDataObject&, TBitsEngine& be) {
    if (calls) ++*calls;
    be.WriteBytes(bytes.data(), bytes.size());
  };
}

// The first count bytes of a stream (from its start), leaving it at 0.
inline Bytes StreamBytes(TStream* s) {
  if (!s) return {};
  s->SetPosition(0);
  Bytes b(static_cast<std::size_t>(s->Size()));
  s->ReadBuffer(b.data(), b.size());
  s->SetPosition(0);
  return b;
}

// The DataSize bytes a data tag would write from its stream.
inline Bytes DataBytes(TSWFDataObject& tag) {
  Bytes all = StreamBytes(tag.Data());
  if (tag.DataSize >= 0 && static_cast<std::size_t>(tag.DataSize) < all.size())
    all.resize(static_cast<std::size_t>(tag.DataSize));
  return all;
}

// Reads a body given as hex into tag with the bounded reader.
inline void ReadHexBody(TSWFObject& tag, const std::string& hex) {
  Bytes b = Hex(hex);
  ReadTagBody(tag, b.data(), static_cast<uint32_t>(b.size()));
}

// A row of a write table: a tag made by make writes the record hex; when
// roundTrip is set, the record read back into blank() writes the same bytes.
struct TWriteCase {
  const char* name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  std::function<std::unique_ptr<TSWFObject>()> blank;
  const char* hex;
  bool roundTrip;
};

inline void CheckWriteCases(const TWriteCase* begin, const TWriteCase* end) {
  for (const TWriteCase* c = begin; c != end; ++c) {
    SCOPED_TRACE(c->name);
    std::unique_ptr<TSWFObject> tag = c->make();
    EXPECT_EQ(ToHex(WriteToBytes(*tag)), ToHex(Hex(c->hex)));
    if (c->roundTrip) {
      std::unique_ptr<TSWFObject> fresh = c->blank();
      RoundTrip(*tag, *fresh);
    }
  }
}

}  // namespace datatags
