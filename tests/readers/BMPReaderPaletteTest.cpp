// Palette alpha, colour counting with palette compaction, and copying.
#include <gtest/gtest.h>

#include <algorithm>

#include "BMPFixtures.h"
#include "readers/BMPReader.h"

namespace {

// Starts from TestPalette(n, 255), so every entry is opaque, then overrides the alpha of the first
// alphas.size() entries. The alphas must be no more than n, or the loop writes past the palette.
std::vector<TRGBQuad> WithAlphas(const std::vector<uint8_t>& alphas, int n) {
  std::vector<TRGBQuad> p = TestPalette(n, 255);
  for (std::size_t i = 0; i < alphas.size(); ++i) p[i].Alpha = alphas[i];
  return p;
}

// Builds a one-row picture with the default 40-byte header. The caller passes the row already
// padded to four bytes, e.g. "00 00 00 00" for a single 8-bit pixel. A clrUsed of 2 limits the
// palette the reader takes in to two entries.
Bytes PaletteFile(int bits, int w, const std::vector<TRGBQuad>& palette, const Bytes& row,
                  uint32_t clrUsed = 0) {
  BmpLayout s;
  s.Width = w;
  s.Height = 1;
  s.BitCount = static_cast<uint16_t>(bits);
  s.ClrUsed = clrUsed;
  s.Palette = palette;
  s.Data = row;
  return MakeBmp(s);
}

// Reads the alpha of the first n palette entries as hex, so n must not exceed the reader's palette
// size.
std::string Alphas(const TBMPReader& r, int n) {
  Bytes a;
  for (int i = 0; i < n; ++i) a.push_back(r.Palette()[i].Alpha);
  return ToHex(a);
}

// The cases show the rule: the transparent index is the first entry with alpha 0 among the colours
// used, and only when some used entry has 255. With no 255, every alpha becomes FF. With no 0,
// alphas stay as they are. Entries beyond clrUsed come back 00, since they are not read from the
// file.
TEST(BMPReaderPalette, AlphaAnalysis) {
  struct Case {
    const char* what;
    int bits;
    uint32_t clrUsed;
    std::vector<uint8_t> alphas;  // the rest of the palette has 255
    int transparent;
    const char* after;  // alphas of the first four entries
  } cases[] = {
      {"opaque and transparent entries", 8, 4, {255, 255, 0, 255}, 2, "FF FF 00 FF"},
      {"all zero (the usual BMP)", 8, 4, {0, 0, 0, 0}, -1, "FF FF FF FF"},
      {"zero and partial, no 255", 8, 2, {0, 128, 0, 0}, -1, "FF FF FF FF"},
      {"no zero", 8, 4, {128, 255, 64, 255}, -1, "80 FF 40 FF"},
      {"entries beyond the colours used are not read", 8, 2, {255, 255, 0, 255}, -1, "FF FF 00 00"},
      {"first zero among all entries", 8, 0, {255, 3, 255, 0}, 3, "FF 03 FF 00"},
      {"4 bits are always opaque", 4, 0, {255, 0, 255, 9}, -1, "FF FF FF FF"},
      {"1 bit is always opaque", 1, 0, {0, 255}, -1, "FF FF"},
  };
  for (const Case& c : cases) {
    // The whole palette is written: 256 entries for 8 bits, 16 for 4, 2 for 1.
    const int n = 1 << c.bits;
    TBMPReader r;
    LoadBytes(r, PaletteFile(c.bits, 1, WithAlphas(c.alphas, n), Hex("00 00 00 00"), c.clrUsed));
    EXPECT_EQ(r.TransparentIndex(), c.transparent) << c.what;
    EXPECT_EQ(Alphas(r, std::min(n, 4)), c.after) << c.what;
  }
}

// Compaction renumbers the used indices in index order, 3 to 0 and 7 to 1. The transparent index
// follows its entry from 7 to 1.
TEST(BMPReaderColors, EightBitCompaction) {
  // Pixels 3 7 3 7 7; entry 7 is the transparent one.
  std::vector<uint8_t> alphas(256, 255);
  alphas[7] = 0;
  const auto palette = WithAlphas(alphas, 256);
  TBMPReader r;
  LoadBytes(r, PaletteFile(8, 5, palette, Hex("03 07 03 07 07 00 00 00")));
  ASSERT_EQ(r.TransparentIndex(), 7);
  EXPECT_EQ(r.CountColors(), 2);
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 5)), "00 01 00 01 01");
  EXPECT_EQ(r.Palette()[0].Red, palette[3].Red);
  EXPECT_EQ(r.Palette()[1].Red, palette[7].Red);
  EXPECT_EQ(r.Palette()[1].Alpha, 0);
  EXPECT_EQ(r.TransparentIndex(), 1);
}

// Pixels 5 9 5 never use entry 2, so compaction drops the transparent entry and the index becomes
// -1.
TEST(BMPReaderColors, UnusedTransparentEntryIsDropped) {
  std::vector<uint8_t> alphas(256, 255);
  alphas[2] = 0;
  TBMPReader r;
  LoadBytes(r, PaletteFile(8, 3, WithAlphas(alphas, 256), Hex("05 09 05 00")));
  ASSERT_EQ(r.TransparentIndex(), 2);
  EXPECT_EQ(r.CountColors(), 2);
  EXPECT_EQ(r.TransparentIndex(), -1);
}

TEST(BMPReaderColors, OnlyIndexOneKeepsThePalette) {
  const auto palette = TestPalette(256);
  TBMPReader r;
  LoadBytes(r, PaletteFile(8, 3, palette, Hex("01 01 01 00")));
  EXPECT_EQ(r.CountColors(), 2);
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 3)), "01 01 01");
  EXPECT_EQ(r.Palette()[1].Red, palette[1].Red);
}

// Byte i holds nibbles 15-2i and 14-2i: FE, DC and so on down to 10. All 16 indices appear once,
// so nothing is renumbered.
TEST(BMPReaderColors, EveryIndexUsedChangesNothing) {
  Bytes row;
  for (int i = 0; i < 8; ++i) row.push_back(static_cast<uint8_t>((15 - 2 * i) << 4 | (14 - 2 * i)));
  TBMPReader r;
  LoadBytes(r, PaletteFile(4, 16, TestPalette(16), row));
  EXPECT_EQ(r.CountColors(), 16);
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 8)), ToHex(row));
}

// Indices 2 and 9 become 0 and 1, so 9 2 9 turns into 1 0 1, giving the bytes 10 and 1F.
TEST(BMPReaderColors, FourBitCompactionRenumbersNibbles) {
  // Pixels 9 2 9 with a set padding nibble, which stays as it is.
  const auto palette = TestPalette(16);
  TBMPReader r;
  LoadBytes(r, PaletteFile(4, 3, palette, Hex("92 9F 00 00")));
  EXPECT_EQ(r.CountColors(), 2);
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 2)), "10 1F");
  EXPECT_EQ(r.Palette()[0].Red, palette[2].Red);
  EXPECT_EQ(r.Palette()[1].Red, palette[9].Red);
}

// In "1F" only the top three bits are pixels, all 0. The 16-bit row holds 0201, 0201, 0102 and
// FFFF. The 24-bit row holds 010203 twice, 030201 and 000000.
TEST(BMPReaderColors, CountsByDepth) {
  struct Case {
    const char* what;
    int bits;
    int w;
    const char* row;
    int colors;
  } cases[] = {
      {"1 bit all 0, padding bits set", 1, 3, "1F FF FF FF", 1},
      {"1 bit with a 1", 1, 3, "20 00 00 00", 2},
      {"1 bit all 1", 1, 5, "F8 00 00 00", 2},
      {"16 bits", 16, 4, "01 02 01 02 02 01 FF FF", 3},
      {"24 bits", 24, 4, "01 02 03 01 02 03 03 02 01 00 00 00", 3},
      {"32 bits ignore the fourth byte", 32, 3, "01 02 03 00 01 02 03 FF 01 02 04 00", 2},
  };
  for (const Case& c : cases) {
    BmpLayout s;
    s.Width = c.w;
    s.Height = 1;
    s.BitCount = static_cast<uint16_t>(c.bits);
    // Only the 1-bit case gets a palette; the 16-, 24- and 32-bit cases have none.
    if (c.bits == 1) s.Palette = TestPalette(2);
    s.Data = Hex(c.row);
    TBMPReader r;
    LoadBytes(r, MakeBmp(s));
    // The snapshot shows that counting at these depths leaves the pixel bytes as they were.
    const Bytes before(r.Pixels(), r.Pixels() + r.ImageSize());
    EXPECT_EQ(r.CountColors(), c.colors) << c.what;
    EXPECT_EQ(ToHex(Bytes(r.Pixels(), r.Pixels() + r.ImageSize())), ToHex(before)) << c.what;
  }
}

TEST(BMPReaderCopy, CopyIsExactAndIndependent) {
  std::vector<uint8_t> alphas(256, 255);
  alphas[4] = 0;
  TBMPReader source;
  LoadBytes(source, PaletteFile(8, 3, WithAlphas(alphas, 256), Hex("04 05 06 00")));
  source.Palette()[5].Alpha = 77;  // as the image's SetPaletteAlpha would
  TBMPReader copy;
  copy.CopyFromBitmap(source);
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_EQ(copy.BitCount(), 8);
  EXPECT_EQ(copy.TransparentIndex(), 4);
  EXPECT_EQ(copy.Palette()[5].Alpha, 77);
  EXPECT_EQ(copy.Palette()[6].Red, source.Palette()[6].Red);
  // The copy has its own pixel buffer, so writing to the source afterwards must not reach it.
  EXPECT_NE(copy.Pixels(), source.Pixels());
  EXPECT_EQ(ToHex(Bytes(copy.Row(0), copy.Row(0) + 4)), "04 05 06 00");
  source.Row(0)[0] = 9;
  EXPECT_EQ(copy.Row(0)[0], 4);

  // Copying a 16-bit bit-field picture must carry over the channel widths and masks as well as the
  // pixels.
  TBMPReader deep;
  BmpLayout s;
  s.Width = 2;
  s.Height = 2;
  s.BitCount = 16;
  s.Compression = BI_BITFIELDS;
  s.Masks = {0xF800, 0x07E0, 0x001F};
  s.Data = Hex("01 02 03 04 05 06 07 08");
  LoadBytes(deep, MakeBmp(s));
  copy.CopyFromBitmap(deep);
  EXPECT_EQ(copy.GreenBits(), 6);
  EXPECT_EQ(copy.Info().Mask(1), 0x07E0u);
  EXPECT_EQ(ToHex(Bytes(copy.Pixels(), copy.Pixels() + 8)), "01 02 03 04 05 06 07 08");

  // Copying from a reader that loaded nothing empties the copy: no bit count, no pixels, no
  // colours.
  TBMPReader empty;
  copy.CopyFromBitmap(empty);
  EXPECT_EQ(copy.BitCount(), 0);
  EXPECT_EQ(copy.Pixels(), nullptr);
  EXPECT_EQ(copy.CountColors(), 0);
}

// A 2 x 2 8-bit picture has rows of 2 bytes padded to a stride of 4. The buffer is therefore 8
// zero bytes.
TEST(BMPReaderCopy, SetBitmapInfoTurnsRunLengthIntoPlain) {
  TBitmapInfo info;
  info.Header.Width = 2;
  info.Header.Height = 2;
  info.Header.BitCount = 8;
  info.Header.Compression = BI_RLE8;
  TBMPReader r;
  r.SetBitmapInfo(info);
  EXPECT_EQ(r.Compression(), BI_RGB);
  EXPECT_EQ(r.Stride(), 4);
  EXPECT_EQ(ToHex(Bytes(r.Pixels(), r.Pixels() + 8)), "00 00 00 00 00 00 00 00");
}

}  // namespace

namespace {

// A 24- or 32-bit picture of w x h whose pixels take `colours` values in turn.
Bytes TrueColourFile(int bits, int w, int h, uint32_t colours) {
  // Pixel k, counted row by row, gets (k % colours) * 0x010307 cut to 24 bits. The factor is odd,
  // so distinct remainders below 2^24 give distinct colours; for example, 2 gives 0x02060E. The
  // picture thus has min(pixels, colours) colours.
  std::vector<std::vector<uint32_t>> rows(static_cast<std::size_t>(h));
  uint32_t k = 0;
  for (auto& row : rows)
    for (int x = 0; x < w; ++x) row.push_back((k++ % colours) * 0x010307u & 0xFFFFFFu);
  BmpLayout s;
  s.Width = w;
  s.Height = h;
  s.BitCount = static_cast<uint16_t>(bits);
  s.Data = PackRows(rows, bits);
  return MakeBmp(s);
}

}  // namespace

TEST(BMPReaderColors, TrueColourCountsAgreeForSmallAndLargePictures) {
  // Small pictures are counted by sorting, large ones with a table of every
  // colour: both count the same.
  struct Case {
    int Bits, W, H;
    uint32_t Colours;
  };
  // 3 x 2 gives 6 pixels over 5 colours, one repeated. 600 x 300 gives 180000 pixels, repeating
  // 70000 colours. 16 x 16 uses each of 256 colours once, and 1 x 1 has one pixel.
  for (const Case& c : {Case{24, 3, 2, 5}, Case{24, 256, 256, 1000}, Case{24, 257, 256, 1000},
                        Case{32, 16, 16, 256}, Case{32, 600, 300, 70000}, Case{24, 1, 1, 1}}) {
    TBMPReader r;
    LoadBytes(r, TrueColourFile(c.Bits, c.W, c.H, c.Colours));
    const uint32_t pixels = static_cast<uint32_t>(c.W * c.H);
    EXPECT_EQ(r.CountColors(), static_cast<int>(std::min(pixels, c.Colours)))
        << c.Bits << " bits, " << c.W << " x " << c.H;
  }
}
