// Bit-field masks of 16- and 32-bit files: cut to the pixel's bits, refused
// when they overlap, are not one run or leave a channel without bits, and
// converted to the reader's layout for every channel width; the channel
// scaling itself for widths 0 to 32; and handing the pixel buffer over.
#include <gtest/gtest.h>

#include "BMPFixtures.h"
#include "readers/BMPReader.h"

namespace {

// A one-row bit-field file of the given pixel values.
Bytes BitFieldFile(int bits, uint32_t header, const std::vector<uint32_t>& masks,
                   const std::vector<uint32_t>& pixels) {
  BmpLayout s;
  s.HeaderSize = header;
  s.Width = static_cast<int32_t>(pixels.size());
  s.Height = 1;
  s.BitCount = static_cast<uint16_t>(bits);
  s.Compression = BI_BITFIELDS;
  s.Masks = masks;
  s.Data = PackRows({pixels}, bits);
  return MakeBmp(s);
}

std::string LoadError(const Bytes& file) {
  TBMPReader r;
  try {
    LoadBytes(r, file, "masks.bmp");
  } catch (const EFlashError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(BMPReaderMasks, UnusableMasksAreRefused) {
  struct Case {
    const char* what;
    int bits;
    std::vector<uint32_t> masks;  // red, green, blue (, alpha with a 56-byte header)
    const char* reason;
  };
  const Case cases[] = {
      // Wider than the pixel: cut to 16 bits, red then covers green.
      {"all ones and 0x80000001 in 16 bits",
       16,
       {0xFFFFFFFF, 0x80000001, 0x0000001F},
       "BMP channel masks overlap"},
      {"all ones and 0x80000001 in 32 bits",
       32,
       {0xFFFFFFFF, 0x80000001, 0x000000FF},
       "BMP green channel mask is not one run of bits"},
      {"all ones over two byte masks in 32 bits",
       32,
       {0xFFFFFFFF, 0x0000FF00, 0x000000FF},
       "BMP channel masks overlap"},
      {"a mask only above 16 bits",
       16,
       {0x7C00, 0x03E0, 0x001F0000},
       "BMP channel mask leaves no bits for blue"},
      {"no red", 32, {0, 0x0000FF00, 0x000000FF}, "BMP channel mask leaves no bits for red"},
      {"no green", 16, {0xF800, 0, 0x001F}, "BMP channel mask leaves no bits for green"},
      {"gap in a mask",
       16,
       {0xF000, 0x07E0, 0x0801},
       "BMP blue channel mask is not one run of bits"},
      {"alpha over red",
       32,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0x01000000 | 0x00800000},
       "BMP channel masks overlap"},
      {"alpha with a gap",
       32,
       {0x00FF0000, 0x0000FF00, 0x000000FF, 0x81000000},
       "BMP alpha channel mask is not one run of bits"},
  };
  for (const Case& c : cases) {
    const uint32_t header = c.masks.size() > 3 ? 56 : 40;
    EXPECT_EQ(LoadError(BitFieldFile(c.bits, header, c.masks, {1, 2, 3})),
              std::string("Cannot read image \"masks.bmp\": ") + c.reason)
        << c.what;
  }
}

TEST(BMPReaderMasks, SixteenBitMasksAreRepackedBlueLowest) {
  struct Case {
    const char* what;
    std::vector<uint32_t> masks;  // red, green, blue
    int rb, gb, bb;
  };
  const Case cases[] = {
      {"5-6-5", {0xF800, 0x07E0, 0x001F}, 5, 6, 5},
      {"blue high, red low", {0x001F, 0x03E0, 0x7C00}, 5, 5, 5},
      {"cut to 16 bits", {0xFFFFF800, 0x07E0, 0x001F}, 5, 6, 5},
      {"one bit each, spread", {0x8000, 0x0100, 0x0002}, 1, 1, 1},
      {"wide red", {0xFFF0, 0x000C, 0x0003}, 12, 2, 2},
      {"5-5-5 above an unused low bit", {0xF800, 0x07C0, 0x003E}, 5, 5, 5},
  };
  for (const Case& c : cases) {
    // Channel values from the masks of the file, packed as the file packs them.
    const std::vector<uint32_t> values[3] = {{1, 0, 31, 17}, {0, 3, 2, 1}, {1, 1, 0, 1}};
    std::vector<uint32_t> pixels;
    for (std::size_t x = 0; x < values[0].size(); ++x) {
      uint32_t v = 0;
      for (int ch = 0; ch < 3; ++ch) {
        const uint32_t m = c.masks[ch] & 0xFFFF;
        const int shift = std::countr_zero(m);
        v |= (values[ch][x] << shift) & m;
      }
      pixels.push_back(v);
    }
    TBMPReader r;
    LoadBytes(r, BitFieldFile(16, 40, c.masks, pixels));
    EXPECT_EQ(r.RedBits(), c.rb) << c.what;
    EXPECT_EQ(r.GreenBits(), c.gb) << c.what;
    EXPECT_EQ(r.BlueBits(), c.bb) << c.what;
    EXPECT_EQ(r.Info().Mask(2), (1u << c.bb) - 1) << c.what;
    EXPECT_EQ(r.Info().Mask(1), ((1u << c.gb) - 1) << c.bb) << c.what;
    EXPECT_EQ(r.Info().Mask(0), ((1u << c.rb) - 1) << (c.bb + c.gb)) << c.what;
    for (std::size_t x = 0; x < pixels.size(); ++x) {
      const uint32_t want = (values[2][x] & ((1u << c.bb) - 1)) |
                            (values[1][x] & ((1u << c.gb) - 1)) << c.bb |
                            (values[0][x] & ((1u << c.rb) - 1)) << (c.bb + c.gb);
      EXPECT_EQ(PixelAt(r, static_cast<int>(x), 0), want) << c.what << " pixel " << x;
    }
  }
}

TEST(BMPReaderMasks, ThirtyTwoBitChannelsOfAnyWidthBecomeBytes) {
  struct Case {
    const char* what;
    std::vector<uint32_t> masks;  // red, green, blue, alpha
    uint32_t pixel;
    const char* bgra;
  };
  const Case cases[] = {
      // 10-10-10-2: the top 8 bits of each channel; a 2-bit alpha stretched.
      {"10-10-10-2",
       {0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000},
       0x3FFu << 20 | 0x200u << 10 | 0x0FFu | 0x1u << 30,
       "3F 80 FF 55"},
      // 1-bit channels stretch to 0 or 255, no alpha mask gives alpha 0.
      {"one bit each", {0x4, 0x2, 0x1, 0}, 0x5, "FF 00 FF 00"},
      // A channel of 30 bits keeps its top 8.
      {"30-bit red", {0xFFFFFFFC, 0x2, 0x1, 0}, 0x3ABCDEF0u << 2 | 0x1, "FF 00 EA 00"},
  };
  for (const Case& c : cases) {
    TBMPReader r;
    LoadBytes(r, BitFieldFile(32, 56, c.masks, {c.pixel}));
    EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 4)), c.bgra) << c.what;
    EXPECT_EQ(r.Info().Mask(0), 0x00FF0000u) << c.what;
  }
}

TEST(BMPReaderMasks, ChannelScalingIsDefinedForEveryWidth) {
  struct Case {
    uint32_t value;
    int bits;
    uint8_t want;
  };
  const Case cases[] = {
      {0, 0, 0},
      {5, 0, 0},
      {1, 1, 255},
      {1, 2, 85},
      {3, 2, 255},
      {31, 5, 255},
      {16, 5, 131},
      {63, 6, 255},
      {127, 7, 255},
      {200, 8, 200},
      {0x3FF, 10, 255},
      {0x200, 10, 128},
      {0xFFFF, 16, 255},
      {0x8000, 16, 128},
      {0xFFFFFFFF, 32, 255},
      {0x7FFFFFFF, 32, 127},
      {0xFFFFFFFF, 31, 255},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleChannelTo8(c.value, c.bits), c.want) << c.value << " of " << c.bits << " bits";
  }
  for (int bits = 0; bits <= 32; ++bits) {
    const uint32_t top = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    EXPECT_EQ(ScaleChannelTo8(top, bits), bits ? 255 : 0) << bits;
    EXPECT_EQ(ScaleChannelTo8(0, bits), 0) << bits;
  }
}

TEST(BMPReaderMasks, ChannelCountsMustFitThePixel) {
  TBMPReader r;
  EXPECT_THROW(r.Allocate(nullptr, 0, 2, 2, 16, 6, 6, 6), EFlashError);
  EXPECT_THROW(r.Allocate(nullptr, 0, 2, 2, 32, 32, 32, 32), EFlashError);
  EXPECT_THROW(r.Allocate(nullptr, 0, 2, 2, 16, -1, 6, 5), EFlashError);
  r.Allocate(nullptr, 0, 2, 2, 16, 4, 6, 6);
  EXPECT_EQ(r.Info().Mask(0), 0xF000u);
  EXPECT_EQ(r.Info().Mask(1), 0x0FC0u);
  EXPECT_EQ(r.Info().Mask(2), 0x003Fu);
}

TEST(BMPReaderBuffer, ReleasePixelsHandsOverTheOwnedBuffer) {
  TBMPReader r;
  r.Allocate(nullptr, 0, 3, 2, 24);
  ASSERT_TRUE(r.OwnsPixels());
  r.Row(1)[0] = 0x5A;
  uint8_t* was = r.Pixels();
  TPixelBuffer pixels = r.ReleasePixels();
  EXPECT_EQ(pixels.get(), was);
  EXPECT_EQ(pixels.get()[12], 0x5A);
  EXPECT_EQ(r.Pixels(), nullptr);
  EXPECT_TRUE(r.Rows().empty());
  EXPECT_EQ(r.RowCount(), 0);
  EXPECT_EQ(r.Width(), 3);  // the header stays
  EXPECT_FALSE(r.OwnsPixels());

  // Pixels in a buffer of the caller's are not the reader's to hand over.
  uint8_t outside[16] = {};
  r.Allocate(outside, sizeof outside, 1, 2, 32);
  EXPECT_EQ(r.ReleasePixels(), nullptr);
  EXPECT_EQ(r.Pixels(), nullptr);
}

}  // namespace
