// Run-length decoding as the BMP format defines it. A pair (n, c) with n > 0
// is a run of n pixels of c (RLE4: the two nibbles of c alternately, high
// first); a pair (0, e) is an escape: 0 end of row, 1 end of bitmap, 2 a
// move by the two following bytes (right, up), 3 or more an absolute run of
// e pixels from the following bytes, padded to an even byte count.
#include "readers/BMPReaderRle.h"

#include <algorithm>
#include <cstring>

namespace {

class RleWriter {
 public:
  RleWriter(bool rle4, int32_t width, bool topDown, const std::vector<uint8_t*>& rows)
      : rle4_(rle4), width_(static_cast<uint64_t>(width)), topDown_(topDown), rows_(rows) {}

  bool Done() const { return y_ >= rows_.size(); }

  // A run of n pixels from the current position: a, b, a, b... (RLE8: a
  // and b are the same); only those inside the row are written. Moves right
  // by n.
  void Run(int n, uint8_t a, uint8_t b) {
    const std::size_t shown = Shown(n);
    if (shown > 0) {
      uint8_t* row = Row();
      if (!rle4_) {
        std::memset(row + x_, a, shown);
      } else {
        std::size_t k = 0;
        uint64_t x = x_;
        if (x % 2 == 1) {  // the first pixel in the low half of a byte
          SetNibble(row, x++, a);
          k = 1;
        }
        // Whole bytes: the pixels k and k + 1 of the run.
        const std::size_t pairs = (shown - k) / 2;
        const uint8_t first = k % 2 == 0 ? a : b, second = k % 2 == 0 ? b : a;
        std::memset(row + x / 2, (first << 4) | (second & 0x0F), pairs);
        x += 2 * pairs;
        k += 2 * pairs;
        if (k < shown) SetNibble(row, x, k % 2 == 0 ? a : b);
      }
    }
    x_ += static_cast<unsigned>(n);
  }
  // An absolute run of n pixels taken from data (RLE4: two a byte, high
  // first); only those inside the row are written. Moves right by n.
  void Copy(int n, const uint8_t* data) {
    const std::size_t shown = Shown(n);
    if (shown > 0) {
      uint8_t* row = Row();
      if (!rle4_) {
        std::memcpy(row + x_, data, shown);
      } else {
        for (std::size_t k = 0; k < shown; ++k) {
          const uint8_t v = data[k / 2];
          SetNibble(row, x_ + k, k % 2 == 0 ? v >> 4 : v & 0x0F);
        }
      }
    }
    x_ += static_cast<unsigned>(n);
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
  // How many of n pixels from the current position lie inside the bitmap.
  std::size_t Shown(int n) const {
    if (y_ >= rows_.size() || x_ >= width_) return 0;
    return static_cast<std::size_t>(std::min<uint64_t>(static_cast<unsigned>(n), width_ - x_));
  }
  uint8_t* Row() const { return rows_[topDown_ ? rows_.size() - 1 - y_ : y_]; }
  static void SetNibble(uint8_t* row, uint64_t x, uint8_t v) {
    uint8_t& byte = row[x / 2];
    if (x % 2 == 0) {
      byte = static_cast<uint8_t>((byte & 0x0F) | (v << 4));
    } else {
      byte = static_cast<uint8_t>((byte & 0xF0) | (v & 0x0F));
    }
  }

  bool rle4_;
  uint64_t width_;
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
      if (rle4) {
        out.Run(n, c >> 4, c & 0x0F);
      } else {
        out.Run(n, c, c);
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
      // Absolute run of c pixels; the pixels the data still holds are
      // written even when it ends inside the run.
      const std::size_t bytes = rle4 ? (c + 1u) / 2 : c;
      const std::size_t left = size - i;
      const std::size_t have =
          rle4 ? std::min<std::size_t>(c, 2 * left) : std::min<std::size_t>(c, left);
      out.Copy(static_cast<int>(have), data + i);
      if (have < c) return false;
      i += bytes + (bytes % 2);
    }
  }
  return true;
}
