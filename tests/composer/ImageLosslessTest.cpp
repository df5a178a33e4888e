// Lossless images: every BMP depth, PNG and GIF kinds through the platform
// image loader. The written data is inflated and compared pixel by pixel,
// row by row, with the source picture.
#include <functional>
#include <memory>

#include "ImageFixtures.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "readers/BMPReader.h"

using namespace fixtures;

namespace {

// Builds n opaque colours that differ per index, each channel wrapping modulo 256: i = 5 gives red
// 5 * 53 + 7 = 272, stored as 16. With withClear the second entry's alpha becomes 0, so n must
// then be at least 2.
std::vector<RGBA> Colors(int n, bool withClear = false) {
  std::vector<RGBA> p;
  for (int i = 0; i < n; ++i)
    p.push_back({static_cast<uint8_t>(i * 53 + 7), static_cast<uint8_t>(255 - i * 17),
                 static_cast<uint8_t>(i * 29 + 100), 255});
  if (withClear) p[1].a = 0;
  return p;
}

// 6 bits of an 8-bit channel as a player widens them.
uint8_t Via6(uint8_t v) {
  // Keeps the top 6 bits and rescales 0..63 to 0..31, then widens back to 8 bits by repeating the
  // top 3 bits in the low ones. For 255: 63 gives (63 * 31 + 31) / 63 = 31, then 248 | 7 = 255.
  // For 128: 32 gives 1023 / 63 = 16, then 128 | 4 = 132.
  unsigned c = ((v >> 2) * 31u + 31u) / 63u;
  return static_cast<uint8_t>(c << 3 | c >> 2);
}

}  // namespace

// ---------------------------------------------------------------- byte-exact

TEST(ImageLossless, TrueColourBmpRowsTopFirst) {
  const std::string path = TempFile("rgb.bmp");
  SaveBytes(path, MakeBmp(TestCard(3, 2), BmpLayout{24}));
  TFlashImage image(nullptr, path);
  image.SetCharacterId(1);
  // A 24-bit file is written as format 5 and needs only version 2, unlike the 32-bit files further
  // down, which need 3.
  EXPECT_EQ(image.LosslessFormat, 5);
  EXPECT_EQ(image.RequiredVersion(), 2);
  const Bytes record = WriteToBytes(image);
  // Only the first 13 bytes are taken. The first two are checked here, and bytes 6 to 12 are
  // checked next: the fixed fields that follow the 6-byte header.
  EXPECT_EQ(ToHex(Bytes(record.begin(), record.begin() + 13)).substr(0, 5), "3F 05");
  EXPECT_EQ(ToHex(Bytes(record.begin() + 6, record.begin() + 13)), "01 00 05 03 00 02 00");
  const LosslessTag t = ReadLosslessTag(record);
  // The inflated data is 24 bytes: 3 by 2 pixels of four bytes each, with the rows in
  // top-to-bottom order.
  EXPECT_EQ(ToHex(t.raw),
            "FF 05 09 C8 FF 2A 16 23 FF 4F 23 7E "
            "FF 10 50 E5 FF 35 5D 40 FF 5A 6A 9B");
}

TEST(ImageLossless, ColourMappedBmpCountsUsedColours) {
  // The file carries a 256-entry table but marks only 5 entries as used, so ColorCount must come
  // out as 5, not 256.
  BmpLayout layout{8, Colors(256)};
  layout.used = 5;
  layout.step = 7;
  const std::string path = TempFile("five.bmp");
  SaveBytes(path, MakeBmp(TestCard(5, 2), layout));
  TFlashImage image(nullptr, path);
  image.SetCharacterId(1);
  EXPECT_EQ(image.ColorCount, 5);
  // Width 5 is padded up to the next multiple of 4, giving 8 indexes per row.
  EXPECT_EQ(image.PaddedWidth, 8);
  const Bytes record = WriteToBytes(image);
  // Format 3 carries the colour-table byte: entries minus one.
  EXPECT_EQ(ToHex(Bytes(record.begin() + 6, record.begin() + 14)), "01 00 03 05 00 02 00 04");
  const LosslessTag t = ReadLosslessTag(record);
  // 5 entries of red, green, blue, then two rows of 8 indexes.
  ASSERT_EQ(t.raw.size(), 5u * 3 + 2 * 8);
  // The colour table takes the first 15 bytes. The slice from byte 15 is therefore two rows, each
  // of 5 indexes followed by 3 zero pad bytes.
  EXPECT_EQ(ToHex(Bytes(t.raw.begin() + 15, t.raw.end())),
            "00 01 02 03 04 00 00 00 02 03 04 00 01 00 00 00");
  // 20 and 3 are the tag code and format that ExpectPixels checks along with the pixels. The
  // expected picture is the source as the layout shows it.
  ExpectPixels(image, layout.Shown(TestCard(5, 2)), 20, 3, "8-bit, 5 colours");
}

// ---------------------------------------------------------------- BMP depths

TEST(ImageLossless, BmpDepthsPixelExact) {
  // One row per depth: the BMP layout to write, the format the tag must use, and for 16-bit files
  // a map from source colour to shown colour.
  struct Case {
    const char* name;
    BmpLayout layout;
    uint8_t format;
    std::function<RGBA(RGBA)> shown;  // for 16-bit files
  };
  // 16-bit files keep 5 bits per channel (6 for green in 5-6-5), so the expected colours go
  // through the same narrowing.
  auto rgb555 = [](RGBA c) { return RGBA{Via5(c.r), Via5(c.g), Via5(c.b), 255}; };
  auto rgb565 = [](RGBA c) { return RGBA{Via5(c.r), Via6(c.g), Via5(c.b), 255}; };
  BmpLayout used4{4, Colors(16)};
  used4.used = 5, used4.step = 3;
  BmpLayout b565{16};
  // The masks select the top 5, middle 6 and bottom 5 bits of each 16-bit pixel.
  b565.masks[0] = 0xF800, b565.masks[1] = 0x07E0, b565.masks[2] = 0x001F;
  const Case cases[] = {
      {"1-bit", BmpLayout{1, Colors(2)}, 3, nullptr},
      {"4-bit", BmpLayout{4, Colors(16)}, 3, nullptr},
      {"4-bit using 5 colours", used4, 3, nullptr},
      {"8-bit", BmpLayout{8, Colors(200)}, 3, nullptr},
      {"16-bit 5-5-5", BmpLayout{16}, 4, rgb555},
      {"16-bit 5-6-5 bit fields", b565, 4, rgb565},
      {"24-bit", BmpLayout{24}, 5, nullptr},
  };
  // Widths 3, 5, 7 and 16 need 1, 3, 1 and 0 pad pixels against the 4-pixel padding of
  // colour-mapped rows.
  for (const Case& c : cases)
    for (int width : {3, 5, 7, 16}) {
      const std::string what = std::string(c.name) + " width " + std::to_string(width);
      const Picture pic = TestCard(width, 4);
      const std::string path = TempFile("d.bmp");
      SaveBytes(path, MakeBmp(pic, c.layout));
      TFlashImage image(nullptr, path);
      // Shown applies the layout to the test card. For 16-bit files the channel narrowing is then
      // applied on top of it.
      Picture shown = c.layout.Shown(pic);
      if (c.shown)
        for (RGBA& p : shown.pixels) p = c.shown(p);
      ExpectPixels(image, shown, 20, c.format, what);
    }
}

TEST(ImageLossless, ThirtyTwoBitBmpAlpha) {
  // Each case sets where the image lives, the movie's bitmap-alpha switch, whether the file's
  // alpha is all zero, and whether the written pixels should come out opaque.
  struct Case {
    const char* name;
    bool inMovie;
    bool useAlpha;
    bool allClear;  // every alpha byte 0
    bool opaque;    // expected: alpha ignored
  };
  // Only a movie with UseBitmapAlpha set keeps the file's alpha. A movie without it, and a file
  // whose alpha bytes are all 0, are expected opaque. An image with no movie keeps its alpha.
  const Case cases[] = {
      {"movie without bitmap alpha", true, false, false, true},
      {"movie with bitmap alpha", true, true, false, false},
      {"no movie", false, false, false, false},
      {"alpha bytes all 0", true, true, true, true},
  };
  for (const Case& c : cases)
    for (int width : {3, 5, 7}) {
      const std::string what = std::string(c.name) + " width " + std::to_string(width);
      Picture pic = TestCard(width, 3, true);
      if (c.allClear)
        for (RGBA& p : pic.pixels) p.a = 0;
      const std::string path = TempFile("a.bmp");
      SaveBytes(path, MakeBmp(pic, BmpLayout{32}));
      TFlashMovie movie(0, 0, 100, 100, 20.0f, true);
      movie.UseBitmapAlpha = c.useAlpha;
      TFlashImage image(c.inMovie ? &movie : nullptr, path);
      // A 32-bit file reports alpha and version 3 in every case, even where the written pixels end
      // up opaque.
      EXPECT_TRUE(image.HasAlpha) << what;
      EXPECT_EQ(image.RequiredVersion(), 3) << what;
      if (c.opaque)
        for (RGBA& p : pic.pixels) p.a = 255;
      // Code 36 is expected in every case, including those whose pixels are forced opaque.
      ExpectPixels(image, pic, 36, 5, what);
    }
}

TEST(ImageLossless, PaletteAlphaOfAColourMappedImage) {
  const std::string path = TempFile("p.bmp");
  BmpLayout layout{8, Colors(4)};
  SaveBytes(path, MakeBmp(TestCard(4, 2), layout));
  TFlashImage image(nullptr, path);
  EXPECT_FALSE(image.HasAlpha);
  image.SetPaletteAlpha(9, 0);  // beyond the colour table: nothing
  EXPECT_FALSE(image.HasAlpha);
  // Clearing entry 2 fully and entry 3 by half turns HasAlpha on.
  image.SetPaletteAlpha(2, 0);
  image.SetPaletteAlpha(3, 128);
  EXPECT_TRUE(image.HasAlpha);
  Picture shown = layout.Shown(TestCard(4, 2));
  for (RGBA& p : shown.pixels) {
    // A fully clear entry is expected as four zero bytes, while entry 3 keeps its colour with
    // alpha 128. The second test never matches a pixel the first one cleared, because it looks for
    // alpha 255.
    if (p == RGBA{layout.palette[2].r, layout.palette[2].g, layout.palette[2].b, 255})
      p = {0, 0, 0, 0};
    if (p == RGBA{layout.palette[3].r, layout.palette[3].g, layout.palette[3].b, 255}) p.a = 128;
  }
  ExpectPixels(image, shown, 36, 3, "palette alpha");
}

TEST(ImageLossless, DataIsBuiltOnceAndKept) {
  const std::string path = TempFile("k.bmp");
  SaveBytes(path, MakeBmp(TestCard(7, 7), BmpLayout{24}));
  TFlashImage image(nullptr, path);
  // Before any write the image holds only pixels; no data stream exists yet.
  EXPECT_EQ(image.DataState, TFlashImage::StateLossless);
  EXPECT_EQ(image.DataStream(), nullptr);
  const Bytes first = WriteToBytes(image);
  // The first write built the compressed stream. The second write must reuse that same stream
  // object and give identical bytes.
  TStream* built = image.DataStream();
  ASSERT_NE(built, nullptr);
  EXPECT_EQ(ToHex(WriteToBytes(image)), ToHex(first));
  EXPECT_EQ(image.DataStream(), built);
}

// ---------------------------------------------------------------- PNG and GIF

TEST(ImageLossless, PngKindsPixelExact) {
  struct Case {
    const char* name;
    PngLayout layout;
    bool useAlpha;
    uint16_t code;
    uint8_t format;
  };
  // Six colours with entry 1 clear, for the palette case with a transparent entry.
  std::vector<RGBA> clearOne = Colors(6, true);
  // The RGB-alpha kinds expect code 36 even when shown opaque, as does the palette with a clear
  // entry; the rest expect 20. Palette and grey kinds are colour-mapped (format 3); the others are
  // format 5.
  const Case cases[] = {
      {"truecolour", {PNG_COLOR_TYPE_RGB, 8}, false, 20, 5},
      {"truecolour 16-bit", {PNG_COLOR_TYPE_RGB, 16}, false, 20, 5},
      {"alpha", {PNG_COLOR_TYPE_RGB_ALPHA, 8}, true, 36, 5},
      {"alpha 16-bit", {PNG_COLOR_TYPE_RGB_ALPHA, 16}, true, 36, 5},
      {"alpha shown opaque", {PNG_COLOR_TYPE_RGB_ALPHA, 8}, false, 36, 5},
      {"palette", {PNG_COLOR_TYPE_PALETTE, 8, Colors(6)}, false, 20, 3},
      {"palette with a transparent entry",
       {PNG_COLOR_TYPE_PALETTE, 8, clearOne, true},
       false,
       36,
       3},
      {"grey", {PNG_COLOR_TYPE_GRAY, 8}, false, 20, 3},
      {"grey 16-bit", {PNG_COLOR_TYPE_GRAY, 16}, false, 20, 3},
  };
  for (const Case& c : cases)
    for (int width : {3, 5, 7}) {
      const std::string what = std::string(c.name) + " width " + std::to_string(width);
      const bool alpha = c.layout.colorType == PNG_COLOR_TYPE_RGB_ALPHA;
      // Palette files get a picture built from their palette; the other kinds get the test card,
      // with alpha only for RGB-alpha.
      Picture pic = c.layout.colorType == PNG_COLOR_TYPE_PALETTE
                        ? PalettePicture(width, 3, c.layout.palette)
                        : TestCard(width, 3, alpha);
      const std::string path = TempFile("i.png");
      WritePng(path, pic, c.layout);
      // The expectation is adjusted after the file is written, so the file keeps the original.
      // Grey is expected as the red value in all three channels, and alpha is dropped when the
      // movie does not use bitmap alpha.
      if (c.layout.colorType == PNG_COLOR_TYPE_GRAY)
        for (RGBA& p : pic.pixels) p = {p.r, p.r, p.r, 255};
      if (alpha && !c.useAlpha)
        for (RGBA& p : pic.pixels) p.a = 255;
      TFlashMovie movie(0, 0, 100, 100, 20.0f, true);
      movie.UseBitmapAlpha = c.useAlpha;
      TFlashImage* image = movie.NewImage(path);
      ExpectPixels(*image, pic, c.code, c.format, what);
    }
}

TEST(ImageLossless, GifKindsPixelExact) {
  struct Case {
    const char* name;
    // The palette index the GIF marks transparent, or -1 for none.
    int transparent;
    bool animated;
    uint16_t code;
  };
  const Case cases[] = {
      {"opaque", -1, false, 20},
      {"transparent entry", 1, false, 36},
      {"animated gives the first frame", -1, true, 20},
  };
  for (const Case& c : cases)
    for (int width : {3, 5, 7}) {
      const std::string what = std::string(c.name) + " width " + std::to_string(width);
      std::vector<RGBA> palette = Colors(5);
      const std::string path = TempFile("g.gif");
      WriteGif(path, width, 3, palette, c.transparent, c.animated);
      // The clear entry is set only in the expected palette, after the file is written.
      if (c.transparent >= 0) palette[c.transparent].a = 0;
      auto movie = std::make_unique<TFlashMovie>(0, 0, 100, 100, 20.0f, true);
      TFlashImage* image = movie->NewImage(path);
      ExpectPixels(*image, PalettePicture(width, 3, palette), c.code, 3, what);
      if (c.transparent >= 0) {
        // The transparent entry is written as 0, 0, 0, 0.
        const LosslessTag t = ReadLosslessTag(WriteToBytes(*image));
        bool found = false;
        // Walks the colour table as tableByte + 1 entries of four bytes each, looking for one
        // entry whose four bytes are all zero.
        for (std::size_t i = 0; i + 4 <= 4u * (t.tableByte + 1u); i += 4)
          found |= ToHex(Bytes(t.raw.begin() + i, t.raw.begin() + i + 4)) == "00 00 00 00";
        EXPECT_TRUE(found) << what;
      }
    }
}

TEST(ImageLossless, ContentDecidesNotTheName) {
  // JPEG content under another extension goes through the platform loader.
  const std::string jpe = TempFile("photo.jpe");
  SaveBytes(jpe, MakeJpeg(6, 4, JpegKind::Baseline));
  TFlashImage a(nullptr, jpe);
  EXPECT_FALSE(a.IsJpeg);
  // Width and height come from the picture the platform loader decoded.
  EXPECT_EQ(a.LosslessFormat, 5);
  EXPECT_EQ(a.Width, 6);
  EXPECT_EQ(a.Height, 4);
  // A PNG named .gif is read as the PNG it is.
  const std::string gif = TempFile("really_png.gif");
  WritePng(gif, TestCard(5, 2), PngLayout{});
  // The file named .gif must give the same pixels and format as any PNG.
  TFlashImage b(nullptr, gif);
  ExpectPixels(b, TestCard(5, 2), 20, 5, "png named gif");
}
