// The bitmap reader: layouts, every depth and header kind read back pixel by
// pixel, palette alpha, colour counting with compaction and copying.
#include <gtest/gtest.h>

#include <cstdio>

#include "BMPFixtures.h"
#include "readers/BMPReader.h"

namespace {

// A picture of w × h pixels whose values use the whole range of the depth.
std::vector<std::vector<uint32_t>> Pattern(int w, int h, int bits) {
  // Values are taken modulo 2^bits so each fits the depth, while the large multipliers make
  // neighbouring pixels differ. The product wraps in 32-bit unsigned arithmetic before the modulo,
  // which still leaves the result in range.
  const uint64_t range = bits >= 32 ? 0x100000000ull : (1ull << bits);
  std::vector<std::vector<uint32_t>> rows(h, std::vector<uint32_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      rows[y][x] = static_cast<uint32_t>((x * 2654435761u + y * 40503u + 7u) % range);
    }
  }
  return rows;
}

// The stride is the row's byte count rounded up to a multiple of 4, and the padding is the
// difference. For example, 3 pixels at 24 bits take 9 bytes, giving stride 12 and padding 3. 33
// pixels at 1 bit take 5 bytes, giving 8 and 3. 5 pixels at 16 bits take 10, giving 12 and 2. 7
// pixels at 4 bits take exactly 4 bytes, so the padding is 0.
TEST(BMPReaderLayout, StrideAndPaddingByDepth) {
  struct Case {
    int w, h, bits, stride, padding;
  } cases[] = {
      {3, 2, 24, 12, 3}, {5, 1, 1, 4, 3},   {3, 1, 8, 4, 1},  {7, 1, 4, 4, 0},
      {5, 1, 16, 12, 2}, {3, 1, 32, 12, 0}, {33, 1, 1, 8, 3},
  };
  for (const Case& c : cases) {
    TBMPReader r;
    // A null buffer of size 0 makes the reader allocate memory of its own.
    r.Allocate(nullptr, 0, c.w, c.h, c.bits);
    EXPECT_EQ(r.Stride(), c.stride) << c.w << " x " << c.bits;
    EXPECT_EQ(r.RowPadding(), c.padding) << c.w << " x " << c.bits;
    EXPECT_EQ(r.ImageSize(), static_cast<uint32_t>(c.stride * c.h));
    ASSERT_EQ(r.Rows().size(), static_cast<std::size_t>(c.h));
    // Rows lie one stride apart in a single block, row 0 at the start of Pixels().
    EXPECT_EQ(r.Row(c.h - 1), r.Pixels() + (c.h - 1) * c.stride);
  }
}

// SetSize always produces a 32-bit bit-field layout, with red at bit 16, green at 8 and blue at 0.
TEST(BMPReaderLayout, SetSizeGivesThe32BitDisplayFormat) {
  TBMPReader r;
  r.SetSize(3, 2);
  EXPECT_EQ(r.BitCount(), 32);
  EXPECT_EQ(r.Compression(), BI_BITFIELDS);
  EXPECT_EQ(r.Info().Mask(0), 0x00FF0000u);
  EXPECT_EQ(r.Info().Mask(1), 0x0000FF00u);
  EXPECT_EQ(r.Info().Mask(2), 0x000000FFu);
  EXPECT_EQ(r.RedBits(), 8);
  EXPECT_EQ(r.RedShift(), 16);
  EXPECT_EQ(r.GreenShift(), 8);
}

// Masks are built from the channel bit counts, starting at the top: red 5 bits at 11 gives F800,
// green 6 bits at 5 gives 07E0, and blue 5 bits gives 001F. The shrink value is 8 minus the bits,
// so green gets 2 and red gets 3. Without counts, 16 bits stays BI_RGB with 5 bits per channel.
TEST(BMPReaderLayout, BitFieldsFromBitCounts) {
  TBMPReader r;
  r.Allocate(nullptr, 0, 2, 2, 16, 5, 6, 5);
  EXPECT_EQ(r.Compression(), BI_BITFIELDS);
  EXPECT_EQ(r.Info().Mask(0), 0xF800u);
  EXPECT_EQ(r.Info().Mask(1), 0x07E0u);
  EXPECT_EQ(r.Info().Mask(2), 0x001Fu);
  EXPECT_EQ(r.GreenShrink(), 2);
  EXPECT_EQ(r.RedShrink(), 3);
  r.Allocate(nullptr, 0, 2, 2, 16);
  EXPECT_EQ(r.Compression(), BI_RGB);
  EXPECT_EQ(r.GreenBits(), 5);
}

// A 3 x 1 24-bit row needs a 12-byte stride, so 11 bytes are refused. The given memory is used as
// it stands and is not cleared, which is why 0xAB is read back.
TEST(BMPReaderLayout, OutsideBufferIsUsedNotOwned) {
  std::vector<uint8_t> buffer(12, 0xAB);
  TBMPReader r;
  EXPECT_THROW(r.Allocate(buffer.data(), 11, 3, 1, 24), EFlashError);
  r.Allocate(buffer.data(), buffer.size(), 3, 1, 24);
  EXPECT_EQ(r.Pixels(), buffer.data());
  EXPECT_EQ(r.Row(0)[0], 0xAB);
}

// The limits are each side above 65535, including a negative height of that size, a total above 1
// GiB (65535^2 x 4 bytes is about 16 GiB), and an unsupported bit count of 2.
TEST(BMPReaderLayout, RefusesSizesBeyondTheLimits) {
  TBMPReader r;
  EXPECT_THROW(r.Allocate(nullptr, 0, 65536, 1, 8), EFlashError);
  EXPECT_THROW(r.Allocate(nullptr, 0, 1, -65536, 8), EFlashError);
  EXPECT_THROW(r.Allocate(nullptr, 0, 65535, 65535, 32), EFlashError);  // 16 GiB
  EXPECT_THROW(r.Allocate(nullptr, 0, 4, 4, 2), EFlashError);
}

// Every depth and header kind, uncompressed, odd widths: each pixel reads back.
TEST(BMPReaderDepths, EveryDepthReadsBackPixelExact) {
  for (uint32_t header : {12u, 40u, 52u, 56u, 108u, 124u}) {
    for (int bits : {1, 4, 8, 16, 24, 32}) {
      // The 12-byte core header has no 16- or 32-bit layouts, so those pairs are skipped.
      if (header == 12 && (bits == 16 || bits == 32)) continue;  // not in core files
      // Odd widths give non-zero row padding at most depths, so the padding must be skipped
      // correctly.
      for (int w : {3, 5, 7}) {
        const int h = 4;
        auto pic = Pattern(w, h, bits);
        BmpLayout s;
        s.HeaderSize = header;
        s.Width = w;
        s.Height = h;
        s.BitCount = static_cast<uint16_t>(bits);
        if (bits <= 8) s.Palette = TestPalette(1 << bits);
        s.Data = PackRows(pic, bits);
        TBMPReader r;
        LoadBytes(r, MakeBmp(s));
        ASSERT_EQ(r.Width(), w);
        ASSERT_EQ(r.Height(), h);
        ASSERT_EQ(r.BitCount(), bits);
        for (int y = 0; y < h; ++y) {
          for (int x = 0; x < w; ++x) {
            ASSERT_EQ(PixelAt(r, x, y), pic[y][x]) << "header " << header << ", " << bits
                                                   << " bits, " << w << " wide, " << x << "," << y;
          }
        }
        // Only blue, green and red are compared, since the reader may change a palette entry's
        // alpha.
        if (bits <= 8) {
          const TRGBQuad want = s.Palette.back();
          const TRGBQuad got = r.Palette()[(1 << bits) - 1];
          EXPECT_EQ(ToHex({got.Blue, got.Green, got.Red}),
                    ToHex({want.Blue, want.Green, want.Red}));
        }
      }
    }
  }
}

TEST(BMPReaderDepths, TopDownFileComesOutUpright) {
  for (int bits : {8, 24}) {
    auto pic = Pattern(5, 3, bits);
    BmpLayout s;
    s.Width = 5;
    // Rows are packed top-down to match the negative height. After loading, PixelAt must match the
    // same pattern as a bottom-up file, and the reported height is positive.
    s.Height = -3;
    s.BitCount = static_cast<uint16_t>(bits);
    if (bits == 8) s.Palette = TestPalette(256);
    s.Data = PackRows(pic, bits, /*topDown=*/true);
    TBMPReader r;
    LoadBytes(r, MakeBmp(s));
    EXPECT_EQ(r.Height(), 3);
    EXPECT_EQ(r.RowCount(), 3);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 5; ++x) ASSERT_EQ(PixelAt(r, x, y), pic[y][x]) << bits;
    }
  }
}

TEST(BMPReaderDepths, CoreHeaderWithThreeBytePalette) {
  auto pic = Pattern(3, 2, 8);
  BmpLayout s;
  s.HeaderSize = 12;
  s.Width = 3;
  s.Height = 2;
  s.BitCount = 8;
  s.Palette = TestPalette(256);
  s.Data = PackRows(pic, 8);
  TBMPReader r;
  LoadBytes(r, MakeBmp(s));
  EXPECT_EQ(r.Width(), 3);
  EXPECT_EQ(r.BitCount(), 8);
  EXPECT_EQ(r.TransparentIndex(), -1);
  EXPECT_EQ(r.Palette()[5].Red, s.Palette[5].Red);
  // TransparentIndex -1 means no palette entry is taken as transparent.
  EXPECT_EQ(r.Palette()[5].Alpha, 255);  // alpha 0 everywhere: made opaque
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(r, x, y), pic[y][x]);
  }
}

TEST(BMPReaderDepths, BitFieldMasksGiveChannelBits) {
  struct Case {
    uint32_t header;
    uint32_t r, g, b;
    int rb, gb, bb;
  } cases[] = {
      {40, 0xF800, 0x07E0, 0x001F, 5, 6, 5},
      {40, 0x7C00, 0x03E0, 0x001F, 5, 5, 5},
      {108, 0xF800, 0x07E0, 0x001F, 5, 6, 5},
      {124, 0x7C00, 0x03E0, 0x001F, 5, 5, 5},
  };
  for (const Case& c : cases) {
    // The 16-bit values are compared raw: the masks change only the reported channel bits, not the
    // stored pixels.
    auto pic = Pattern(3, 2, 16);
    BmpLayout s;
    s.HeaderSize = c.header;
    s.Width = 3;
    s.Height = 2;
    s.BitCount = 16;
    s.Compression = BI_BITFIELDS;
    s.Masks = {c.r, c.g, c.b};
    s.Data = PackRows(pic, 16);
    TBMPReader r;
    LoadBytes(r, MakeBmp(s));
    EXPECT_EQ(r.RedBits(), c.rb) << c.header;
    EXPECT_EQ(r.GreenBits(), c.gb) << c.header;
    EXPECT_EQ(r.BlueBits(), c.bb) << c.header;
    EXPECT_EQ(r.Info().Mask(0), c.r);
    EXPECT_EQ(PixelAt(r, 2, 1), pic[1][2]);
  }
}

// The reader rewrites each pixel into blue, green, red, alpha byte order. For 0x11223344, red is
// 11, green 22, blue 33 and alpha 44, so the bytes become 33 22 11 44. Mask(0) then reports the
// usual red mask.
TEST(BMPReaderDepths, LongHeader32BitMasksInOtherOrderBecomeBlueGreenRedAlpha) {
  // Red in the top byte, alpha in the bottom one (RGBA order in memory).
  const std::vector<std::vector<uint32_t>> pic = {{0x11223344u, 0xAABBCCDDu, 0x000000FFu}};
  BmpLayout s;
  s.HeaderSize = 124;
  s.Width = 3;
  s.Height = 1;
  s.BitCount = 32;
  s.Compression = BI_BITFIELDS;
  s.Masks = {0xFF000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  s.Data = PackRows(pic, 32);
  TBMPReader r;
  LoadBytes(r, MakeBmp(s));
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 12)), "33 22 11 44 CC BB AA DD 00 00 00 FF");
  EXPECT_EQ(r.Info().Mask(0), 0x00FF0000u);
  EXPECT_EQ(r.RedBits(), 8);
}

TEST(BMPReaderDepths, LongHeader32BitUsualMasksKeepTheBytes) {
  const std::vector<std::vector<uint32_t>> pic = {{0x80102030u, 0x00405060u}};
  BmpLayout s;
  s.HeaderSize = 108;
  s.Width = 2;
  s.Height = 1;
  s.BitCount = 32;
  s.Compression = BI_BITFIELDS;
  s.Masks = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u};
  s.Data = PackRows(pic, 32);
  TBMPReader r;
  LoadBytes(r, MakeBmp(s));
  // With the usual masks, each value stays in its little-endian bytes: 0x80102030 is stored as 30
  // 20 10 80.
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 8)), "30 20 10 80 60 50 40 00");
}

TEST(BMPReaderDepths, PixelDataShorterThanTheHeaderSaysIsRefused) {
  struct Case {
    int bits;
    bool topDown;
    int64_t keep;  // bytes of pixel data kept (-1: all)
    bool whole;
  };
  // 3 x 3 pixels: 24-bit rows of 12 bytes (9 of pixels), 8-bit rows of 4
  // (3 of pixels), 1-bit rows of 4 (1 of pixels).
  const Case cases[] = {
      {24, false, -1, true},  {24, false, 33, true},   // the last row's padding may be missing
      {24, false, 32, false}, {24, false, 17, false},  // the bottom row and 5 bytes of the next
      {24, false, 0, false},  {24, true, 24, false},  {8, false, 11, true}, {8, false, 10, false},
      {8, true, 4, false},    {1, false, 9, true},    {1, false, 8, false},
  };
  // A load is accepted when the data covers every pixel byte of the last row in file order, even
  // if that row's padding is missing. For 8 bits, 11 of 12 bytes pass but 10 do not. For 1 bit, 9
  // bytes (two rows plus the last row's one pixel byte) pass but 8 do not. Top-down, 24 bytes of
  // 24-bit data hold only two rows.
  for (const Case& c : cases) {
    auto pic = Pattern(3, 3, c.bits);
    BmpLayout s;
    s.Width = 3;
    s.Height = c.topDown ? -3 : 3;
    s.BitCount = static_cast<uint16_t>(c.bits);
    if (c.bits <= 8) s.Palette = TestPalette(1 << c.bits);
    s.Data = PackRows(pic, c.bits, c.topDown);
    if (c.keep >= 0) s.Data.resize(static_cast<std::size_t>(c.keep));
    const std::string what = std::to_string(c.bits) + " bits, " + std::to_string(c.keep) +
                             " bytes" + (c.topDown ? ", top-down" : "");
    TBMPReader r;
    try {
      LoadBytes(r, MakeBmp(s), "short.bmp");
      EXPECT_TRUE(c.whole) << what << ": accepted";
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(r, x, y), pic[y][x]) << what;
    } catch (const EFlashError& e) {
      EXPECT_FALSE(c.whole) << what << ": " << e.what();
      EXPECT_EQ(std::string(e.what()), "Cannot read image \"short.bmp\": the file is truncated")
          << what;
    }
  }
}

// The first load fills row 1 with 0x77, so the second load must clear the reused buffer.
TEST(BMPReaderDepths, ReloadWithSameLayoutStartsFromZeros) {
  // Run-length data leaves the pixels no run touches alone: after a reload
  // into the same layout they are 0, not what the previous bitmap held.
  BmpLayout full;
  full.Width = 4;
  full.Height = 2;
  full.BitCount = 8;
  full.Palette = TestPalette(256);
  full.Data = Bytes(8, 0x77);
  BmpLayout empty = full;
  empty.Compression = BI_RLE8;
  empty.Data = Hex("00 01");  // end of bitmap at once
  TBMPReader r;
  LoadBytes(r, MakeBmp(full));
  EXPECT_EQ(r.Row(1)[3], 0x77);
  LoadBytes(r, MakeBmp(empty));
  EXPECT_EQ(ToHex(Bytes(r.Pixels(), r.Pixels() + 8)), "00 00 00 00 00 00 00 00");
}

// Reading starts at the stream's current position, 3, so the EE bytes are skipped. The pixel data
// is still found, which means the header's offset is counted from where the BMP begins, not from
// the start of the stream.
TEST(BMPReaderDepths, ReadsFromTheStreamPosition) {
  BmpLayout s;
  s.Width = 2;
  s.Height = 1;
  s.BitCount = 24;
  s.Data = Hex("01 02 03 04 05 06 00 00");
  Bytes file = Hex("EE EE EE");
  Bytes bmp = MakeBmp(s);
  file.insert(file.end(), bmp.begin(), bmp.end());
  TMemoryStream ms(file);
  ms.SetPosition(3);
  TBMPReader r;
  r.LoadFromStream(ms);
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 6)), "01 02 03 04 05 06");
}

TEST(BMPReaderFile, LoadFromFileAndMissingFile) {
  BmpLayout s;
  s.Width = 1;
  s.Height = 1;
  s.BitCount = 24;
  s.Data = Hex("0A 0B 0C 00");
  const std::string name = std::string(BINARY_DIR) + "/bmpreader_file.bmp";
  TMemoryStream(MakeBmp(s)).SaveToFile(name);
  TBMPReader r;
  r.LoadFromFile(name);
  // The 24-bit bytes 0A 0B 0C read as the little-endian value 0x0C0B0A.
  EXPECT_EQ(PixelAt(r, 0, 0), 0x0C0B0Au);
  TMemoryStream(StringBytes("GIF89a")).SaveToFile(name);
  try {
    r.LoadFromFile(name);
    ADD_FAILURE() << "not a BMP, accepted";
  } catch (const EFlashError& e) {
    // A file that exists but is not a BMP throws EFlashError with its path, while a missing file
    // throws EFileError.
    EXPECT_EQ(std::string(e.what()), "Cannot read image \"" + name + "\": not a BMP file");
  }
  std::remove(name.c_str());
  EXPECT_THROW(r.LoadFromFile(name), EFileError);
}

}  // namespace

namespace {

// Masks that are all zero fall back to the default layout: the bytes are kept, and red has 5 bits
// at 16 bits per pixel and 8 bits at 32.
TEST(BMPReaderDepths, AllZeroMasksMeanTheUsualLayout) {
  for (uint16_t bits : {16, 32}) {
    BmpLayout s;
    s.Width = 1;
    s.Height = 1;
    s.BitCount = bits;
    s.Compression = BI_BITFIELDS;
    s.Masks = {0, 0, 0};
    s.Data = Hex("30 20 10 80");
    TBMPReader r;
    LoadBytes(r, MakeBmp(s));
    EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 4)), "30 20 10 80") << bits;
    EXPECT_EQ(r.RedBits(), bits == 16 ? 5 : 8) << bits;
  }
}

}  // namespace
