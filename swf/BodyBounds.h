// Keeps a tag reader inside its body.
//
// A reader is handed an engine positioned at the start of a body of BodySize
// bytes; the stream may go on past the body (a whole movie, say) or end
// before it (a truncated file). TBodyBounds measures what has been consumed
// and refuses any count that would leave the body or the stream, so counts
// taken from the input are checked before anything is read or allocated.
#pragma once

#include <cstdint>

#include "output/BitsEngine.h"
#include "platform/Streams.h"

class TBodyBounds {
 public:
  TBodyBounds(TBitsEngine& be, uint32_t bodySize)
      : be_(be), start_(be.Stream.Position()), size_(bodySize) {}

  // Body bytes consumed so far.
  int64_t Consumed() const { return be_.Stream.Position() - start_; }
  // Body bytes not yet read (by the body's own count).
  int64_t Left() const { return static_cast<int64_t>(size_) - Consumed(); }
  // Throws unless n more bytes lie both inside the body and inside the stream.
  void Need(int64_t n) const {
    if (n < 0 || n > Left() || n > be_.Stream.Remaining()) throw EStreamError("Tag body too short");
  }
  // Skips n body bytes.
  void Skip(int64_t n) const {
    Need(n);
    be_.Stream.Seek(n, TSeekOrigin::Current);
  }

 private:
  TBitsEngine& be_;
  int64_t start_;
  uint32_t size_;
};
