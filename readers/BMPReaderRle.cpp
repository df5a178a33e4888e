// Run-length decoding as the BMP format defines it. A pair (n, c) with n > 0
// is a run of n pixels of c (RLE4: the two nibbles of c alternately, high
// first); a pair (0, e) is an escape: 0 end of row, 1 end of bitmap, 2 a
// move by the two following bytes (right, up), 3 or more an absolute run of
// e pixels from the following bytes, padded to an even byte count.
#include "readers/BMPReaderRle.h"

namespace {

class RleWriter {
 public:
  RleWriter(bool rle4, int32_t width, bool topDown, const std::vector<uint8_t*>& rows)
      : rle4_(rle4), width_(width), topDown_(topDown), rows_(rows) {}

  bool Done() const { return y_ >= rows_.size(); }

  // Writes pixel value v at the current position and moves right.
  void Put(uint8_t v) {
    if (x_ < static_cast<uint64_t>(width_) && y_ < rows_.size()) {
      uint8_t* row = rows_[topDown_ ? rows_.size() - 1 - y_ : y_];
      if (rle4_) {
        uint8_t& b = row[x_ / 2];
        if (x_ % 2 == 0) {
          b = static_cast<uint8_t>((b & 0x0F) | (v << 4));
        } else {
          b = static_cast<uint8_t>((b & 0xF0) | (v & 0x0F));
        }
      } else {
        row[x_] = v;
      }
    }
    ++x_;
  }
  void NextRow() {
    ++y_;
    x_ = 0;
  }
  void Move(uint8_t dx, uint8_t dy) {
    x_ += dx;
    y_ += dy;
  }

 private:
  bool rle4_;
  int32_t width_;
  bool topDown_;
  const std::vector<uint8_t*>& rows_;
  // Both only grow by at most 255 per input byte, so they cannot overflow.
  uint64_t x_ = 0;
  std::size_t y_ = 0;
};

}  // namespace

bool DecodeBitmapRle(const uint8_t* data, std::size_t size, bool rle4, int32_t width, bool topDown,
                     const std::vector<uint8_t*>& rows) {
  RleWriter out(rle4, width, topDown, rows);
  std::size_t i = 0;
  while (!out.Done()) {
    if (i + 2 > size) return false;
    const uint8_t n = data[i];
    const uint8_t c = data[i + 1];
    i += 2;
    if (n > 0) {
      for (int k = 0; k < n; ++k) {
        out.Put(rle4 ? static_cast<uint8_t>(k % 2 == 0 ? c >> 4 : c & 0x0F) : c);
      }
      continue;
    }
    if (c == 0) {
      out.NextRow();
    } else if (c == 1) {
      return true;
    } else if (c == 2) {
      if (i + 2 > size) return false;
      out.Move(data[i], data[i + 1]);
      i += 2;
    } else {
      // Absolute run of c pixels.
      const std::size_t bytes = rle4 ? (c + 1u) / 2 : c;
      for (int k = 0; k < c; ++k) {
        const std::size_t at = i + (rle4 ? static_cast<std::size_t>(k / 2) : k);
        if (at >= size) return false;
        const uint8_t b = data[at];
        out.Put(rle4 ? static_cast<uint8_t>(k % 2 == 0 ? b >> 4 : b & 0x0F) : b);
      }
      i += bytes + (bytes % 2);
    }
  }
  return true;
}
