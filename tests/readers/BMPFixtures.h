// A small BMP writer for the reader tests: headers of every supported kind
// around pixel data the test packs itself, plus a pixel accessor that reads
// a loaded bitmap back by picture coordinates.
#pragma once

#include <cstdint>
#include <vector>

#include "TestUtil.h"
#include "readers/BMPReader.h"

struct BmpLayout {
  uint32_t HeaderSize = 40;  // 12, 40, 52, 56, 108, 124 (others for hostile tests)
  int32_t Width = 0;
  int32_t Height = 0;
  uint16_t BitCount = 8;
  uint32_t Compression = BI_RGB;
  uint32_t ClrUsed = 0;
  std::vector<uint32_t> Masks;    // red, green, blue, alpha (as many as given)
  std::vector<TRGBQuad> Palette;  // written 3 bytes each with a core header
  Bytes Data;                     // pixel data as stored
  int64_t DataOffset = -1;        // -1: right after the palette
  int64_t FileSize = -1;          // -1: the real size
};

inline Bytes MakeBmp(const BmpLayout& s) {
  Bytes info;
  PutLE32(info, s.HeaderSize);
  if (s.HeaderSize == 12) {
    PutLE16(info, static_cast<uint32_t>(s.Width));
    PutLE16(info, static_cast<uint32_t>(s.Height));
    PutLE16(info, 1);
    PutLE16(info, s.BitCount);
  } else {
    PutLE32(info, static_cast<uint32_t>(s.Width));
    PutLE32(info, static_cast<uint32_t>(s.Height));
    PutLE16(info, 1);
    PutLE16(info, s.BitCount);
    PutLE32(info, s.Compression);
    PutLE32(info, static_cast<uint32_t>(s.Data.size()));
    PutLE32(info, 2835);
    PutLE32(info, 2835);
    PutLE32(info, s.ClrUsed);
    PutLE32(info, 0);
    // Masks inside the longer headers, after the 40-byte one.
    std::size_t m = 0;
    while (info.size() < s.HeaderSize) {
      PutLE32(info, m < s.Masks.size() ? s.Masks[m] : 0);
      ++m;
    }
    if (s.HeaderSize == 40) {
      for (std::size_t i = 0; i < s.Masks.size() && i < 3; ++i) PutLE32(info, s.Masks[i]);
    }
  }
  for (const TRGBQuad& q : s.Palette) {
    info.push_back(q.Blue);
    info.push_back(q.Green);
    info.push_back(q.Red);
    if (s.HeaderSize != 12) info.push_back(q.Alpha);
  }
  const uint32_t offset = s.DataOffset >= 0 ? static_cast<uint32_t>(s.DataOffset)
                                            : static_cast<uint32_t>(14 + info.size());
  Bytes file = {'B', 'M'};
  const std::size_t total = 14 + info.size() + s.Data.size();
  PutLE32(file, s.FileSize >= 0 ? static_cast<uint32_t>(s.FileSize) : static_cast<uint32_t>(total));
  PutLE32(file, 0);
  PutLE32(file, offset);
  file.insert(file.end(), info.begin(), info.end());
  file.insert(file.end(), s.Data.begin(), s.Data.end());
  return file;
}

// Packs pixel values (rows listed top row first) into BMP rows of the given
// bit count, each padded to four bytes; bottom row first unless topDown.
// 16-bit values are stored little-endian, 24- and 32-bit values as their
// low 3 or 4 bytes (blue first).
inline Bytes PackRows(const std::vector<std::vector<uint32_t>>& rows, int bits,
                      bool topDown = false) {
  Bytes out;
  const std::size_t n = rows.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<uint32_t>& row = rows[topDown ? i : n - 1 - i];
    Bytes packed((row.size() * bits + 31) / 32 * 4, 0);
    for (std::size_t x = 0; x < row.size(); ++x) {
      const uint32_t v = row[x];
      if (bits < 8) {
        const std::size_t bit = x * bits;
        packed[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
      } else {
        for (int k = 0; k < bits / 8; ++k)
          packed[x * bits / 8 + k] = static_cast<uint8_t>(v >> (8 * k));
      }
    }
    out.insert(out.end(), packed.begin(), packed.end());
  }
  return out;
}

// The value of the pixel at column x, row y counted from the top of the
// picture, read the way PackRows stores it.
inline uint32_t PixelAt(const TBMPReader& r, int x, int y) {
  const uint8_t* row = r.Row(r.RowCount() - 1 - y);
  const int bits = r.BitCount();
  if (bits < 8) {
    const int bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
  }
  uint32_t v = 0;
  for (int k = 0; k < bits / 8; ++k) v |= static_cast<uint32_t>(row[x * bits / 8 + k]) << (8 * k);
  return v;
}

// A palette of n entries with distinct colours and the given alpha.
inline std::vector<TRGBQuad> TestPalette(int n, uint8_t alpha = 0) {
  std::vector<TRGBQuad> p;
  for (int i = 0; i < n; ++i) {
    p.push_back(TRGBQuad{static_cast<uint8_t>(i * 3), static_cast<uint8_t>(255 - i),
                         static_cast<uint8_t>(i * 7 + 1), alpha});
  }
  return p;
}

inline void LoadBytes(TBMPReader& r, const Bytes& file, const std::string& name = "test.bmp") {
  TMemoryStream ms(file);
  r.LoadFromStream(ms, name);
}
