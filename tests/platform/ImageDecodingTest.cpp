// The platform image loader: every kind of PNG, GIF and JPEG reaches the BMP
// format meant for it, and the bitmap reader gets the source pixels back.
#include <gtest/gtest.h>

#include <cstdio>

#include "ImageFixtures.h"
#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"

namespace {

// Decodes `file` to an in-memory BMP stream and loads it into `r`. The position check requires the
// decoder to hand back a stream rewound to 0. Because a failed ASSERT returns only from this
// helper, `r` would then keep whatever it held before.
void Decode(TBMPReader& r, const Bytes& file, const std::string& name = "image") {
  TMemoryStream bmp = DecodeImageBytesToBitmap(file.data(), file.size(), name);
  ASSERT_EQ(bmp.Position(), 0);
  r.LoadFromStream(bmp, name);
}

// The bytes of the pixel at column x, row y from the top of the picture.
std::string At(const TBMPReader& r, int x, int y) {
  // Bytes per pixel come from the bit count: 24 gives 3, 32 gives 4, 8 gives 1 (a palette index).
  const int n = r.BitCount() / 8;
  // Bitmap rows are stored bottom first, so the picture row is flipped. With 3 rows, y = 0 reads
  // `Row(2)` and y = 2 reads `Row(0)`.
  const uint8_t* p = r.Row(r.RowCount() - 1 - y) + x * n;
  return ToHex(Bytes(p, p + n));
}

// The expected pixel in the bitmap's byte order, blue first. `Bgr(0x12, 0x56, 0x9A)` gives the
// bytes 9A 56 12.
std::string Bgr(int r, int g, int b) {
  return ToHex({static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)});
}
std::string Bgra(int r, int g, int b, int a) {
  return ToHex({static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r),
                static_cast<uint8_t>(a)});
}

// Returns the `EFlashError` message, or "(decoded)" when decoding succeeds, so a message
// comparison fails instead of passing silently. Exceptions of any other type propagate to the
// test.
std::string Failure(const Bytes& file, const std::string& name) {
  try {
    DecodeImageBytesToBitmap(file.data(), file.size(), name);
  } catch (const EFlashError& e) {
    return e.what();
  }
  return "(decoded)";
}

// An RGB picture whose channels depend on x and y.
int R(int x, int y) {
  // Red changes by 40 per column and 1 per row, so swapped columns or rows show up. For example, x
  // = 4, y = 2 gives 162.
  return (x * 40 + y) & 0xFF;
}
// Green depends on the row alone: y = 1 gives 63.
int G(int /*x*/, int y) {
  return (y * 60 + 3) & 0xFF;
}
// Blue wraps through the mask. For example, x = 6, y = 8 gives 262 & 0xFF = 6.
int B(int x, int y) {
  return (x + y * 7 + 200) & 0xFF;
}

// Builds 8-bit RGB rows, top row first, with three bytes per pixel in R, G, B order, as `MakePng`
// expects them packed.
PngLayout RgbPng(int w, int h, bool interlaced = false) {
  PngLayout s;
  s.Width = w;
  s.Height = h;
  s.Interlaced = interlaced;
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int x = 0; x < w; ++x) {
      row.insert(row.end(), {static_cast<uint8_t>(R(x, y)), static_cast<uint8_t>(G(x, y)),
                             static_cast<uint8_t>(B(x, y))});
    }
    s.Rows.push_back(row);
  }
  return s;
}

TEST(ImageLoaderPng, TruecolourBecomes24Bit) {
  for (bool interlaced : {false, true}) {
    // The interlaced image gets a different size from the plain one, so Adam7 deinterlacing is
    // checked on a picture that is not 5 × 3.
    const int w = interlaced ? 7 : 5, h = interlaced ? 9 : 3;
    TBMPReader r;
    Decode(r, MakePng(RgbPng(w, h, interlaced)));
    ASSERT_EQ(r.BitCount(), 24);
    ASSERT_EQ(r.Width(), w);
    ASSERT_EQ(r.Height(), h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) ASSERT_EQ(At(r, x, y), Bgr(R(x, y), G(x, y), B(x, y)));
    }
  }
}

TEST(ImageLoaderPng, SixteenBitChannelsKeepTheirHighByte) {
  PngLayout s;
  s.Width = 3;
  s.Height = 1;
  s.Depth = 16;
  // Each channel is two bytes, high byte first. The expected pixels keep only the high byte,
  // without rounding: 01 FF gives 0x01, not 0x02, and 80 01 gives 0x80.
  s.Rows = {Hex("12 34 56 78 9A BC  FF FF 00 00 80 01  01 FF 02 FE 03 FD")};
  TBMPReader r;
  Decode(r, MakePng(s));
  ASSERT_EQ(r.BitCount(), 24);
  EXPECT_EQ(At(r, 0, 0), Bgr(0x12, 0x56, 0x9A));
  EXPECT_EQ(At(r, 1, 0), Bgr(0xFF, 0x00, 0x80));
  EXPECT_EQ(At(r, 2, 0), Bgr(0x01, 0x02, 0x03));
}

TEST(ImageLoaderPng, AlphaBecomes32Bit) {
  PngLayout s;
  s.Width = 3;
  s.Height = 2;
  s.ColorType = PNG_COLOR_TYPE_RGB_ALPHA;
  // Four bytes per pixel, RGBA. Pixel (0,0) has alpha 0 but must keep its colour 10 20 30, so
  // colour is not multiplied by alpha.
  s.Rows = {Hex("10 20 30 00  40 50 60 80  70 80 90 FF"),
            Hex("01 02 03 04  05 06 07 08  09 0A 0B 0C")};
  TBMPReader r;
  Decode(r, MakePng(s));
  ASSERT_EQ(r.BitCount(), 32);
  EXPECT_EQ(At(r, 0, 0), Bgra(0x10, 0x20, 0x30, 0x00));
  EXPECT_EQ(At(r, 1, 0), Bgra(0x40, 0x50, 0x60, 0x80));
  EXPECT_EQ(At(r, 2, 0), Bgra(0x70, 0x80, 0x90, 0xFF));
  // Reads the second picture row, which catches a bitmap written in the wrong row order.
  EXPECT_EQ(At(r, 2, 1), Bgra(0x09, 0x0A, 0x0B, 0x0C));
}

TEST(ImageLoaderPng, PaletteWithTransparentEntryKeepsIt) {
  PngLayout s;
  s.Width = 7;
  s.Height = 3;
  s.ColorType = PNG_COLOR_TYPE_PALETTE;
  s.Palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
  // Only three alpha entries for four colours, so index 3 has none and must read as 255. Since
  // every alpha is 0 or 255 and only one entry is 0, the output stays 8-bit, with index 1 as the
  // transparent index.
  s.PaletteAlpha = {255, 0, 255};
  for (int y = 0; y < 3; ++y) {
    Bytes row;
    // Palette indices (x + y) mod 4. For example, (5, 2) gives 3.
    for (int x = 0; x < 7; ++x) row.push_back(static_cast<uint8_t>((x + y) % 4));
    s.Rows.push_back(row);
  }
  TBMPReader r;
  Decode(r, MakePng(s));
  ASSERT_EQ(r.BitCount(), 8);
  EXPECT_EQ(r.TransparentIndex(), 1);
  EXPECT_EQ(r.Palette()[1].Alpha, 0);
  EXPECT_EQ(r.Palette()[0].Alpha, 255);
  EXPECT_EQ(r.Palette()[3].Alpha, 255);
  EXPECT_EQ(r.Palette()[3].Red, 100);
  EXPECT_EQ(r.Palette()[3].Blue, 120);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 7; ++x) ASSERT_EQ(At(r, x, y), ToHex({static_cast<uint8_t>((x + y) % 4)}));
  }
}

TEST(ImageLoaderPng, SmallPaletteDepthIsUnpacked) {
  PngLayout s;
  s.Width = 5;
  s.Height = 1;
  s.Depth = 2;
  s.ColorType = PNG_COLOR_TYPE_PALETTE;
  s.Palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  s.Rows = {Hex("1B C0")};  // 0 1 2 3 | 3 0 0 0
  TBMPReader r;
  Decode(r, MakePng(s));
  ASSERT_EQ(r.BitCount(), 8);
  EXPECT_EQ(r.TransparentIndex(), -1);
  // With a single row, `Row(0)` is the picture's only row, so no flip is needed. The five 2-bit
  // indices come out one per byte.
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 5)), "00 01 02 03 03");
  EXPECT_EQ(r.Palette()[2].Green, 255);
}

TEST(ImageLoaderPng, PaletteWithPartialAlphaBecomes32Bit) {
  PngLayout s;
  s.Width = 2;
  s.Height = 1;
  s.ColorType = PNG_COLOR_TYPE_PALETTE;
  s.Palette = {{10, 20, 30}, {40, 50, 60}};
  // A single alpha entry of 128 for index 0, while index 1 defaults to 255. A partial alpha cannot
  // be expressed as one transparent index, so the colours are expanded to 32-bit BGRA.
  s.PaletteAlpha = {128};
  s.Rows = {Hex("00 01")};
  TBMPReader r;
  Decode(r, MakePng(s));
  ASSERT_EQ(r.BitCount(), 32);
  EXPECT_EQ(At(r, 0, 0), Bgra(10, 20, 30, 128));
  EXPECT_EQ(At(r, 1, 0), Bgra(40, 50, 60, 255));
}

TEST(ImageLoaderPng, GreyBecomes8BitWithGreyPalette) {
  struct Case {
    const char* what;
    int depth;
    int width;
    const char* row;
    const char* pixels;
  } cases[] = {
      {"8 bits", 8, 3, "00 7F FF", "00 7F FF"},
      {"16 bits", 16, 3, "12 34 80 FF FF 00", "12 80 FF"},
      {"1 bit", 1, 5, "A8", "FF 00 FF 00 FF"},
      {"4 bits", 4, 3, "F1 50", "FF 11 55"},
  };
  // Each case packs one grey row at the given depth. 1-bit A8 holds 1 0 1 0 1, and 4-bit F1 50
  // holds F 1 5. The expected bytes show small values scaled to the full 0..255 range (1 becomes
  // FF, 5 becomes 55), and 16-bit keeps the high bytes 12 80 FF.
  for (const Case& c : cases) {
    PngLayout s;
    s.Width = c.width;
    s.Height = 1;
    s.Depth = c.depth;
    s.ColorType = PNG_COLOR_TYPE_GRAY;
    s.Rows = {Hex(c.row)};
    TBMPReader r;
    Decode(r, MakePng(s));
    ASSERT_EQ(r.BitCount(), 8) << c.what;
    EXPECT_EQ(r.TransparentIndex(), -1) << c.what;
    EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + c.width)), c.pixels) << c.what;
    // Index 0x7F is checked at every depth, so the palette is a full grey ramp where entry i is
    // (i, i, i), even for 1-bit images.
    EXPECT_EQ(r.Palette()[0x7F].Red, 0x7F);
    EXPECT_EQ(r.Palette()[0x7F].Green, 0x7F);
    EXPECT_EQ(r.Palette()[0x7F].Blue, 0x7F);
  }
}

TEST(ImageLoaderPng, GreyWithAlphaAndTransparentColoursBecome32Bit) {
  PngLayout ga;
  ga.Width = 2;
  ga.Height = 1;
  ga.ColorType = PNG_COLOR_TYPE_GRAY_ALPHA;
  // Grey-alpha pairs: (0x40, 0x00) and (0x90, 0xC0). The grey value is copied to all three colour
  // channels.
  ga.Rows = {Hex("40 00 90 C0")};
  TBMPReader r;
  Decode(r, MakePng(ga));
  ASSERT_EQ(r.BitCount(), 32);
  EXPECT_EQ(At(r, 0, 0), Bgra(0x40, 0x40, 0x40, 0));
  EXPECT_EQ(At(r, 1, 0), Bgra(0x90, 0x90, 0x90, 0xC0));

  // The tRNS colour equals pixel 1 exactly, so only that pixel gets alpha 0. Pixels 0 and 2 stay
  // opaque, and the result is 32-bit even though the source has no alpha channel.
  PngLayout rgb = RgbPng(3, 1);
  rgb.HasTrnsColor = true;
  rgb.TrnsColor.red = static_cast<png_uint_16>(R(1, 0));
  rgb.TrnsColor.green = static_cast<png_uint_16>(G(1, 0));
  rgb.TrnsColor.blue = static_cast<png_uint_16>(B(1, 0));
  Decode(r, MakePng(rgb));
  ASSERT_EQ(r.BitCount(), 32);
  EXPECT_EQ(At(r, 0, 0), Bgra(R(0, 0), G(0, 0), B(0, 0), 255));
  EXPECT_EQ(At(r, 1, 0), Bgra(R(1, 0), G(1, 0), B(1, 0), 0));

  PngLayout grey;
  grey.Width = 2;
  grey.Height = 1;
  grey.ColorType = PNG_COLOR_TYPE_GRAY;
  grey.HasTrnsColor = true;
  // The tRNS grey 0x33 matches pixel 0 only. Pixel 1, at 0x34, stays at 255, so the match must be
  // exact.
  grey.TrnsColor.gray = 0x33;
  grey.Rows = {Hex("33 34")};
  Decode(r, MakePng(grey));
  ASSERT_EQ(r.BitCount(), 32);
  EXPECT_EQ(At(r, 0, 0), Bgra(0x33, 0x33, 0x33, 0));
  EXPECT_EQ(At(r, 1, 0), Bgra(0x34, 0x34, 0x34, 255));
}

// Matches the `FourColourGif` pattern (3x + y) mod 4. For example, pixel (2, 1) must be index 3.
void ExpectFourColourPixels(const TBMPReader& r, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(At(r, x, y), ToHex({static_cast<uint8_t>((x * 3 + y) % 4)})) << x << "," << y;
    }
  }
}

TEST(ImageLoaderGif, OpaqueGifBecomes8BitPalette) {
  TBMPReader r;
  Decode(r, MakeGif(FourColourGif(3, 2)));
  ASSERT_EQ(r.BitCount(), 8);
  EXPECT_EQ(r.Width(), 3);
  EXPECT_EQ(r.Height(), 2);
  EXPECT_EQ(r.TransparentIndex(), -1);
  // Index 2 is the third entry of the `FourColourGif` colour table, (70, 80, 90).
  EXPECT_EQ(r.Palette()[2].Red, 70);
  EXPECT_EQ(r.Palette()[2].Green, 80);
  EXPECT_EQ(r.Palette()[2].Blue, 90);
  ExpectFourColourPixels(r, 3, 2);
}

TEST(ImageLoaderGif, TransparentIndexSurvives) {
  GifLayout s = FourColourGif(5, 3);
  // The frame's transparent index must become the reader's transparent index, with alpha 0 on that
  // palette entry only. The pixel indices stay unchanged.
  s.Frames[0].Transparent = 2;
  TBMPReader r;
  Decode(r, MakeGif(s));
  ASSERT_EQ(r.BitCount(), 8);
  EXPECT_EQ(r.TransparentIndex(), 2);
  EXPECT_EQ(r.Palette()[2].Alpha, 0);
  EXPECT_EQ(r.Palette()[1].Alpha, 255);
  ExpectFourColourPixels(r, 5, 3);
}

TEST(ImageLoaderGif, InterlacedRowsComeBackInOrder) {
  // Nine rows give every one of the four interlace passes at least one row, so all of them must be
  // put back in top-first order.
  GifLayout s = FourColourGif(5, 9);
  s.Frames[0].Interlaced = true;
  TBMPReader r;
  Decode(r, MakeGif(s));
  ExpectFourColourPixels(r, 5, 9);
}

TEST(ImageLoaderGif, AnimationGivesTheFirstFrame) {
  GifLayout s = FourColourGif(7, 2);
  GifFrame second = s.Frames[0];
  // The second frame is all index 3. Only the first frame's pattern is expected.
  for (Bytes& row : second.Rows) row.assign(row.size(), 3);
  s.Frames.push_back(second);
  TBMPReader r;
  Decode(r, MakeGif(s));
  ExpectFourColourPixels(r, 7, 2);
}

TEST(ImageLoaderGif, SmallFrameIsDrawnOnTheScreen) {
  GifLayout s;
  s.Width = 4;
  s.Height = 3;
  s.Background = 3;
  s.Colors = {{0, 0, 0}, {255, 255, 255}, {255, 0, 0}, {0, 0, 255}};
  GifFrame f;
  // A 2 × 1 frame at column 1, row 1 of a 4 × 3 screen. Picture row 1 lands in `Row(1)` (3 - 1 -
  // 1) and picture row 0 in `Row(2)`, and everything outside the frame is the background index 3.
  f.Left = 1;
  f.Top = 1;
  f.Width = 2;
  f.Height = 1;
  f.Rows = {Hex("01 02")};
  s.Frames = {f};
  TBMPReader r;
  Decode(r, MakeGif(s));
  ASSERT_EQ(r.Width(), 4);
  ASSERT_EQ(r.Height(), 3);
  // Rows bottom first: the background colour around the frame.
  EXPECT_EQ(ToHex(Bytes(r.Row(1), r.Row(1) + 4)), "03 01 02 03");
  EXPECT_EQ(ToHex(Bytes(r.Row(2), r.Row(2) + 4)), "03 03 03 03");

  // Once the frame has transparent index 0, the area outside the frame is filled with 0 instead of
  // the background 3. `Row(0)`, which is picture row 2, is entirely outside the frame.
  s.Frames[0].Transparent = 0;
  Decode(r, MakeGif(s));
  EXPECT_EQ(r.TransparentIndex(), 0);
  EXPECT_EQ(ToHex(Bytes(r.Row(1), r.Row(1) + 4)), "00 01 02 00");
  EXPECT_EQ(ToHex(Bytes(r.Row(0), r.Row(0) + 4)), "00 00 00 00");
}

TEST(ImageLoaderJpeg, ColourAndGreyJpegs) {
  // 16 × 8 in two flat blocks, so the lossy coding stays close.
  std::vector<Bytes> rgb, grey;
  for (int y = 0; y < 8; ++y) {
    Bytes c, g;
    for (int x = 0; x < 16; ++x) {
      c.insert(c.end(), x < 8 ? std::initializer_list<uint8_t>{200, 40, 40}
                              : std::initializer_list<uint8_t>{30, 60, 220});
      g.push_back(x < 8 ? 50 : 180);
    }
    rgb.push_back(c);
    grey.push_back(g);
  }
  // Allows lossy coding to move each channel by up to 6.
  auto near = [](int a, int b) { return std::abs(a - b) <= 6; };
  TBMPReader r;
  Decode(r, MakeJpeg(16, 8, 3, rgb));
  ASSERT_EQ(r.BitCount(), 24);
  ASSERT_EQ(r.Width(), 16);
  ASSERT_EQ(r.Height(), 8);
  // `Row(0)` is the bottom picture row, and x = 2 lies in the left block. In BGR order `p[2]` is
  // red, so the expected values are 200, 40, 40.
  const uint8_t* p = r.Row(0) + 3 * 2;
  EXPECT_TRUE(near(p[2], 200) && near(p[1], 40) && near(p[0], 40));
  // `Row(7)` is the top picture row, and x = 13 lies in the right block.
  p = r.Row(7) + 3 * 13;
  EXPECT_TRUE(near(p[2], 30) && near(p[1], 60) && near(p[0], 220));

  Decode(r, MakeJpeg(16, 8, 1, grey));
  ASSERT_EQ(r.BitCount(), 8);
  // Grey JPEGs come out 8-bit, one palette index per pixel, read at x = 1 and x = 14 on either
  // side of the block edge.
  EXPECT_TRUE(near(r.Row(3)[1], 50));
  EXPECT_TRUE(near(r.Row(3)[14], 180));
  EXPECT_EQ(r.Palette()[180].Green, 180);
}

TEST(ImageLoaderJpeg, AdobeCmykBecomesRgb) {
  // Adobe files store the inks inverted: 255 is no ink.
  std::vector<Bytes> rows(8);
  for (Bytes& row : rows) {
    // Each pixel is 255, 128, 0, 255. With the fourth byte at 255 (no ink), the expected RGB
    // equals the first three bytes: red 255, green 128, blue 0.
    for (int x = 0; x < 8; ++x) row.insert(row.end(), {255, 128, 0, 255});
  }
  TBMPReader r;
  Decode(r, MakeJpeg(8, 8, 4, rows));
  ASSERT_EQ(r.BitCount(), 24);
  // Reads pixel (4, 4), well inside the flat 8 × 8 block.
  const uint8_t* p = r.Row(4) + 3 * 4;
  EXPECT_NEAR(p[2], 255, 6);
  EXPECT_NEAR(p[1], 128, 6);
  EXPECT_NEAR(p[0], 0, 6);
}

TEST(ImageLoader, BmpPassesThroughUnchanged) {
  const Bytes bmp = Hex(
      "42 4D 3A 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 01 00 00 00 01 00 00 00 01 00 18 00"
      "00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 02 03 00");
  // A file already in BMP form must come back byte for byte. Comparing as hex shows which bytes
  // differ.
  TMemoryStream out = DecodeImageBytesToBitmap(bmp.data(), bmp.size(), "a.bmp");
  EXPECT_EQ(ToHex(out.Bytes()), ToHex(bmp));
}

TEST(ImageLoader, DetectsByBytesNotName) {
  struct Case {
    const char* bytes;
    TImageFileKind kind;
  } cases[] = {
      {"89 50 4E 47 0D 0A 1A 0A", TImageFileKind::Png},
      {"47 49 46 38 39 61", TImageFileKind::Gif},
      {"47 49 46 38 37 61", TImageFileKind::Gif},
      {"FF D8 FF E0", TImageFileKind::Jpeg},
      {"42 4D", TImageFileKind::Bmp},
      {"47 49 46 38 38 61", TImageFileKind::Unknown},
      {"FF D8", TImageFileKind::Unknown},
      {"", TImageFileKind::Unknown},
  };
  // Detection looks only at the leading bytes. A prefix that differs in one byte from a recognised
  // one, or is too short, gives `Unknown`, and so does empty input.
  for (const Case& c : cases) {
    const Bytes b = Hex(c.bytes);
    EXPECT_EQ(DetectImageKind(b.data(), b.size()), c.kind) << c.bytes;
  }
}

TEST(ImageLoader, UndecodableFilesFailWithTheirName) {
  // Text named .png is refused for its content. The given name appears in the message whatever its
  // extension.
  EXPECT_EQ(Failure(StringBytes("just some text"), "notes.png"),
            "Cannot read image \"notes.png\": not a supported image");
  EXPECT_EQ(Failure({}, "empty.gif"), "Cannot read image \"empty.gif\": not a supported image");

  const std::string prefix = "Cannot read image \"cut\": ";
  Bytes png = MakePng(RgbPng(8, 8));
  // Truncated PNG and GIF files, plus a JPEG cut inside its first segment. Only the prefix is
  // compared because the rest of the message depends on where the library stops; `rfind(prefix, 0)
  // == 0` tests "starts with".
  png.resize(png.size() / 2);
  EXPECT_EQ(Failure(png, "cut").rfind(prefix, 0), 0u) << Failure(png, "cut");
  Bytes gif = MakeGif(FourColourGif(8, 8));
  gif.resize(30);
  EXPECT_EQ(Failure(gif, "cut").rfind(prefix, 0), 0u) << Failure(gif, "cut");
  Bytes jpeg = Hex("FF D8 FF E0 00 10 4A 46");
  EXPECT_EQ(Failure(jpeg, "cut").rfind(prefix, 0), 0u) << Failure(jpeg, "cut");
}

TEST(ImageLoader, OversizedImagesAreRefused) {
  PngLayout wide;
  // 70000 exceeds the 65535-pixel limit on a side, even though the image has only one row.
  wide.Width = 70000;
  wide.Height = 1;
  wide.ColorType = PNG_COLOR_TYPE_GRAY;
  wide.Rows = {Bytes(70000, 0)};
  EXPECT_EQ(Failure(MakePng(wide), "wide.png"),
            "Cannot read image \"wide.png\": image size 70000 x 1 is above 65535 pixels");

  GifLayout big = FourColourGif(2, 2);
  // Only the screen size is enlarged; the single frame stays 2 × 2. 40000 × 30000 = 1,200,000,000
  // pixels, which is above 2^30 = 1,073,741,824.
  big.Width = 40000;
  big.Height = 30000;
  EXPECT_EQ(Failure(MakeGif(big), "big.gif"),
            "Cannot read image \"big.gif\": image of 40000 x 30000 pixels is larger than 1 GiB");
}

TEST(ImageLoader, FilesByName) {
  // A .jpg name holding text, so detection by name alone would give the wrong answer here.
  const std::string png = std::string(BINARY_DIR) + "/image_loader_test.png";
  const std::string text = std::string(BINARY_DIR) + "/image_loader_test.jpg";
  TMemoryStream(MakePng(RgbPng(3, 2))).SaveToFile(png);
  TMemoryStream(StringBytes("not an image")).SaveToFile(text);
  EXPECT_TRUE(IsDecodableImage(png));
  EXPECT_FALSE(IsDecodableImage(text));
  // A missing file gives false from `IsDecodableImage`, but `DecodeImageToBitmap` throws
  // `EFileError`. Unreadable content instead raises `EFlashError` with the full path in the
  // message.
  EXPECT_FALSE(IsDecodableImage(png + ".missing"));

  TMemoryStream bmp = DecodeImageToBitmap(png);
  TBMPReader r;
  r.LoadFromStream(bmp);
  EXPECT_EQ(r.Width(), 3);
  EXPECT_EQ(At(r, 2, 1), Bgr(R(2, 1), G(2, 1), B(2, 1)));
  try {
    DecodeImageToBitmap(text);
    ADD_FAILURE() << "text decoded";
  } catch (const EFlashError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read image \"" + text + "\": not a supported image");
  }
  EXPECT_THROW(DecodeImageToBitmap(png + ".missing"), EFileError);
  // Only non-fatal checks come before this line, so the files are removed even when a check fails,
  // unless an unexpected exception escapes.
  std::remove(png.c_str());
  std::remove(text.c_str());
}

}  // namespace
