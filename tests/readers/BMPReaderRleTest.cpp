// Run-length data (RLE8, RLE4) and hostile headers: the reader never writes
// outside the bitmap, refuses data that ends before its end-of-bitmap code,
// and refuses what it cannot hold with a clear message.
#include <gtest/gtest.h>

#include "BMPFixtures.h"
#include "readers/BMPReader.h"

namespace {

// Builds a whole BMP whose pixel data is the given hex taken as run-length codes. Compression is
// RLE8 only when bits is 8 and RLE4 for anything else. The palette has 1 << bits entries, so 16
// for 4 bits and 256 for 8.
Bytes RleFile(int bits, int w, int h, const std::string& data) {
  BmpLayout s;
  s.Width = w;
  s.Height = h;
  s.BitCount = static_cast<uint16_t>(bits);
  s.Compression = bits == 8 ? BI_RLE8 : BI_RLE4;
  s.Palette = TestPalette(1 << bits, 255);
  s.Data = Hex(data);
  return MakeBmp(s);
}

// The pixel bytes of each buffer row, first (bottom) row first, " | " between.
std::string Rows(const TBMPReader& r) {
  std::string out;
  // Only the pixel bytes of a row go into the text, not its padding. The count is width times bits
  // rounded up to whole bytes: 4 pixels at 8 bits give 4, and 5 pixels at 4 bits give (20 + 7) / 8
  // = 3.
  const int bytes = (r.Width() * r.BitCount() + 7) / 8;
  for (int y = 0; y < r.RowCount(); ++y) {
    if (y) out += " | ";
    out += ToHex(Bytes(r.Row(y), r.Row(y) + bytes));
  }
  return out;
}

// Loads the file and gives its rows, or the error message.
std::string RowsOrError(const Bytes& file) {
  // Errors are returned as text so that each case can hold either the expected rows or the
  // expected message in one string.
  TBMPReader r;
  try {
    LoadBytes(r, file, "rle.bmp");
  } catch (const EFlashError& e) {
    return e.what();
  }
  return Rows(r);
}

// This must match the name RowsOrError passes to LoadBytes, because the file name is part of every
// message.
const char* const kTruncated = "Cannot read image \"rle.bmp\": the file is truncated";

// Each case decodes into a 4 x 2 bitmap. "03 05 00 00 00 01" is a run of three 05, an end of row
// and an end of bitmap, so row 0 is 05 05 05 00 and row 1 stays zero. A run of 0A is cut at the
// fourth pixel, and a move far outside lets the following run write nothing. The reader accepts
// data without an end-of-bitmap code once end-of-row codes have passed the last row. Ending only
// the bottom row ("04 03 00 00") still leaves a row to come and is refused.
TEST(BMPReaderRle, Rle8Cases) {
  struct Case {
    const char* what;
    const char* data;
    const char* rows;  // bottom row first, or the error
  } cases[] = {
      {"run, end of row, end", "03 05 00 00 00 01", "05 05 05 00 | 00 00 00 00"},
      {"run longer than the row", "0A 07 00 01", "07 07 07 07 | 00 00 00 00"},
      {"two rows", "02 01 00 00 02 02 00 01", "01 01 00 00 | 02 02 00 00"},
      {"move right and up", "00 02 01 01 01 09 00 01", "00 00 00 00 | 00 09 00 00"},
      {"odd absolute run is padded", "00 03 0A 0B 0C 00 01 0D 00 01", "0A 0B 0C 0D | 00 00 00 00"},
      {"move far outside", "00 02 FF FF 01 09 00 01", "00 00 00 00 | 00 00 00 00"},
      {"rows past the last one", "00 00 00 00 00 00 01 05", "00 00 00 00 | 00 00 00 00"},
      {"last row ended without an end marker", "01 03 00 00 01 04 00 00",
       "03 00 00 00 | 04 00 00 00"},
      // Data that ends while rows are still to come.
      {"absolute run cut short", "00 04 0A 0B", kTruncated},
      {"pad byte of an odd absolute run missing", "00 03 0A 0B 0C", kTruncated},
      {"no end marker", "01 03", kTruncated},
      {"no end marker after a full row", "04 03 00 00", kTruncated},
      {"pair cut short", "01 03 00", kTruncated},
      {"move cut short", "01 03 00 02 05", kTruncated},
      {"no data at all", "", kTruncated},
  };
  for (const Case& c : cases) {
    // The case name is streamed so that a failure names the case that broke.
    EXPECT_EQ(RowsOrError(RleFile(8, 4, 2, c.data)), c.rows) << c.what;
  }
  // After a run-length file is loaded, the buffer holds plain pixels, so the reported compression
  // is BI_RGB and no longer RLE8.
  TBMPReader r;
  LoadBytes(r, RleFile(8, 4, 2, "03 05 00 01"));
  EXPECT_EQ(r.Compression(), BI_RGB);
}

// The cases fill a 5 x 1 bitmap, 3 bytes per row with the high nibble first. "05 12" alternates 1
// and 2 over five nibbles, giving 12 12 10. "00 03 AB C0" writes A, B and C, and "02 34" then puts
// 3 and 4 at pixels 3 and 4, giving AB C3 40. A run of 7 is cut at 5 nibbles.
TEST(BMPReaderRle, Rle4Cases) {
  struct Case {
    const char* what;
    const char* data;
    const char* rows;
  } cases[] = {
      {"run alternates the nibbles", "05 12 00 01", "12 12 10"},
      {"absolute run of three nibbles", "00 03 AB C0 02 34 00 01", "AB C3 40"},
      {"run longer than the row", "07 FF 00 01", "FF FF F0"},
      {"absolute run cut short", "00 05 AB", kTruncated},
      {"no end marker", "07 FF", kTruncated},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RowsOrError(RleFile(4, 5, 1, c.data)), c.rows) << c.what;
  }
}

// With a negative height, the first data row is the top of the picture, so the run lands in buffer
// row 1 and buffer row 0 stays zero.
TEST(BMPReaderRle, TopDownRunLengthDataStartsAtTheTop) {
  TBMPReader r;
  LoadBytes(r, RleFile(8, 4, -2, "01 05 00 01"));
  EXPECT_EQ(Rows(r), "00 00 00 00 | 05 00 00 00");
}

TEST(BMPReaderRle, DataEndsAtTheDeclaredFileSize) {
  // The data is read up to the size the file header declares: a run beyond
  // it does not count, and neither does the end marker after it.
  BmpLayout s;
  s.Width = 4;
  s.Height = 1;
  s.BitCount = 8;
  s.Compression = BI_RLE8;
  s.Palette = TestPalette(256, 255);
  s.Data = Hex("02 05 02 06 00 01");
  // With cut 4 the declared size keeps only the pair "02 05". The row is never ended, so the load
  // is refused.
  const struct {
    int cut;  // bytes the declared size leaves out
    const char* rows;
  } cases[] = {{0, "05 05 06 06"}, {4, kTruncated}};
  for (const auto& c : cases) {
    Bytes file = MakeBmp(s);
    // Only bytes 2 and 3 of the little-endian file size field are rewritten. The upper two bytes
    // can stay as MakeBmp wrote them because these files are far below 65536 bytes.
    const uint32_t size = static_cast<uint32_t>(file.size() - c.cut);
    file[2] = static_cast<uint8_t>(size);
    file[3] = static_cast<uint8_t>(size >> 8);
    EXPECT_EQ(RowsOrError(file), c.rows) << c.cut;
  }
}

// Writes v little-endian, the byte order of BMP header fields, at offset at. Patch16 does the same
// for two bytes.
void Patch32(Bytes& b, std::size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
void Patch16(Bytes& b, std::size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Each case damages a valid 4 x 2 8-bit file at a fixed header offset: 10 is the data offset, 14
// the header size, 18 the width, 22 the height, 28 the bit count and 30 the compression. A file of
// 17 bytes is not taken as a BMP at all, while 30 bytes reach the header size field and count as a
// cut header. A negative height is reported by its magnitude, even for the most negative value
// (2147483648). 40000 x 30000 passes the per-side limit, but 1.2e9 one-byte pixels exceed 2^30
// bytes.
TEST(BMPReaderHostile, BadHeadersAreRefusedWithTheFileName) {
  BmpLayout s;
  s.Width = 4;
  s.Height = 2;
  s.BitCount = 8;
  s.Palette = TestPalette(256);
  s.Data = Bytes(8, 1);
  const Bytes good = MakeBmp(s);
  struct Case {
    const char* what;
    void (*patch)(Bytes&);
    const char* message;
  } cases[] = {
      {"signature", [](Bytes& b) { b[0] = 'X'; }, "not a BMP file"},
      {"too short", [](Bytes& b) { b.resize(17); }, "not a BMP file"},
      {"header cut", [](Bytes& b) { b.resize(30); }, "BMP header is cut short"},
      {"header size", [](Bytes& b) { Patch32(b, 14, 64); }, "unsupported BMP header size 64"},
      {"bit count", [](Bytes& b) { Patch16(b, 28, 3); }, "unsupported bit count 3"},
      {"embedded JPEG", [](Bytes& b) { Patch32(b, 30, 4); }, "BMP compression 4 is not supported"},
      {"RLE8 on 24 bits",
       [](Bytes& b) {
         Patch16(b, 28, 24);
         Patch32(b, 30, 1);
       },
       "BMP compression 1 does not fit 24 bits per pixel"},
      {"bit fields on 8 bits", [](Bytes& b) { Patch32(b, 30, 3); },
       "BMP compression 3 does not fit 8 bits per pixel"},
      {"width 0", [](Bytes& b) { Patch32(b, 18, 0); }, "empty or negative bitmap size 0 x 2"},
      {"negative width", [](Bytes& b) { Patch32(b, 18, 0xFFFFFFFF); },
       "empty or negative bitmap size -1 x 2"},
      {"width 70000", [](Bytes& b) { Patch32(b, 18, 70000); },
       "bitmap size 70000 x 2 is above 65535 pixels"},
      {"height -70000", [](Bytes& b) { Patch32(b, 22, static_cast<uint32_t>(-70000)); },
       "bitmap size 4 x 70000 is above 65535 pixels"},
      {"most negative height", [](Bytes& b) { Patch32(b, 22, 0x80000000u); },
       "bitmap size 4 x 2147483648 is above 65535 pixels"},
      {"above 1 GiB",
       [](Bytes& b) {
         Patch32(b, 18, 40000);
         Patch32(b, 22, 30000);
       },
       "bitmap of 40000 x 30000 pixels is larger than 1 GiB"},
      {"data offset beyond the file", [](Bytes& b) { Patch32(b, 10, 5000); },
       "BMP pixel data offset lies beyond the end of the file"},
      {"data offset in the header", [](Bytes& b) { Patch32(b, 10, 40); },
       "BMP pixel data offset lies inside the header"},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh copy of the good file, so no patch carries over to the next
    // case.
    Bytes file = good;
    c.patch(file);
    TBMPReader r;
    try {
      LoadBytes(r, file, "evil.bmp");
      // Reached only if the damaged file loaded without throwing.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const EFlashError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Cannot read image \"evil.bmp\": ") + c.message)
          << c.what;
    }
  }
}

// There is no colour count in the header, so the palette is read only up to the pixel data offset:
// entries 0 and 1 come from the file, entry 2 stays 0 and is not taken from the pixel bytes.
TEST(BMPReaderHostile, PaletteStopsAtThePixelData) {
  // 8-bit file with only 2 palette entries before its pixels and no count.
  BmpLayout s;
  s.Width = 2;
  s.Height = 1;
  s.BitCount = 8;
  s.Palette = TestPalette(2, 255);
  s.Data = Hex("01 00 00 00");
  TBMPReader r;
  LoadBytes(r, MakeBmp(s));
  EXPECT_EQ(r.Palette()[1].Red, s.Palette[1].Red);
  EXPECT_EQ(r.Palette()[2].Red, 0);
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 2)), "01 00");
}

}  // namespace
