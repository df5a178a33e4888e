// Lossless images at the edges: pictures 65533 to 65535 pixels wide, whose
// padded colour-mapped or 16-bit rows would not fit the tag's 16-bit width,
// are written as 32-bit pixels; the pixels are freed once the data is built
// and only the compressed data stays.
#include <functional>
#include <memory>

#include "ImageFixtures.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "readers/BMPReader.h"

using namespace fixtures;

namespace {

// Four distinct opaque colours, shared by the palette kinds below.
std::vector<RGBA> FourColours() {
  return {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 255}, {200, 110, 120, 255}};
}

TEST(ImageLosslessWide, WidestRowsFitTheTag) {
  // One kind per source format. Each gives a writer for a one-row file of a given width, the
  // picture expected back, the file extension, the narrow format and the tag code.
  struct Kind {
    const char* name;
    std::function<void(const std::string&, int)> write;  // path, width
    std::function<Picture(int)> shown;
    std::string ext;
    uint8_t narrowFormat;  // the format when the padded width fits
    uint16_t code;
  };
  const std::vector<RGBA> colours = FourColours();
  std::vector<RGBA> clear = colours;
  // Entry 1 made clear gives the expectation for the GIF whose index 1 is transparent.
  clear[1].a = 0;
  const Kind kinds[] = {
      {"GIF", [&](const std::string& p, int w) { WriteGif(p, w, 1, colours, -1); },
       [&](int w) { return PalettePicture(w, 1, colours); }, ".gif", 3, 20},
      {"GIF with a transparent entry",
       [&](const std::string& p, int w) { WriteGif(p, w, 1, colours, 1); },
       [&](int w) { return PalettePicture(w, 1, clear); }, ".gif", 3, 36},
      {"palette PNG",
       [&](const std::string& p, int w) {
         WritePng(p, PalettePicture(w, 1, colours), PngLayout{PNG_COLOR_TYPE_PALETTE, 8, colours});
       },
       [&](int w) { return PalettePicture(w, 1, colours); }, ".png", 3, 20},
      {"grey PNG",
       [&](const std::string& p, int w) {
         WritePng(p, TestCard(w, 1), PngLayout{PNG_COLOR_TYPE_GRAY});
       },
       [&](int w) {
         Picture pic = TestCard(w, 1);
         for (RGBA& c : pic.pixels) c = {c.r, c.r, c.r, 255};
         return pic;
       },
       ".png", 3, 20},
      {"8-bit BMP",
       [&](const std::string& p, int w) {
         SaveBytes(p, MakeBmp(TestCard(w, 1), BmpLayout{8, colours}));
       },
       [&](int w) {
         return BmpLayout{8, colours}.Shown(TestCard(w, 1));
       },
       ".bmp", 3, 20},
      {"1-bit BMP",
       [&](const std::string& p, int w) {
         SaveBytes(p, MakeBmp(TestCard(w, 1), BmpLayout{1, {colours[0], colours[3]}}));
       },
       [&](int w) {
         return BmpLayout{1, {colours[0], colours[3]}}.Shown(TestCard(w, 1));
       },
       ".bmp", 3, 20},
      {"16-bit BMP",
       [&](const std::string& p, int w) { SaveBytes(p, MakeBmp(TestCard(w, 1), BmpLayout{16})); },
       [&](int w) {
         Picture pic = TestCard(w, 1);
         for (RGBA& c : pic.pixels) c = {Via5(c.r), Via5(c.g), Via5(c.b), 255};
         return pic;
       },
       ".bmp", 4, 20},
  };
  for (const Kind& k : kinds) {
    // Widths 65532 to 65535 straddle the limit. Colour-mapped rows still fit at 65532 and pad to
    // 65536 from 65533 up. 16-bit rows fit up to 65534 and pad to 65536 at 65535.
    for (int width : {65532, 65533, 65534, 65535}) {
      // Colour-mapped rows are padded to 4 pixels, 16-bit ones to 2.
      const uint32_t padded = k.narrowFormat == 3 ? (width + 3u) & ~3u : (width + 1u) & ~1u;
      // Example: colour-mapped width 65533 gives (65533 + 3) & ~3 = 65536, which is above 65535.
      // The image then falls back to format 5.
      const bool fits = padded <= 65535;
      const std::string what = std::string(k.name) + " " + std::to_string(width) + " wide";
      const std::string path = TempFile("wide" + k.ext);
      k.write(path, width);
      // A fresh movie per width keeps each image separate from the others.
      auto movie = std::make_unique<TFlashMovie>(0, 0, 100, 100, 20.0f, true);
      TFlashImage* image = movie->NewImage(path);
      EXPECT_EQ(image->Width, width) << what;
      // When the padded width does not fit, the 32-bit rows are unpadded, so PaddedWidth equals
      // the width.
      EXPECT_EQ(image->PaddedWidth, fits ? padded : static_cast<uint32_t>(width)) << what;
      ExpectPixels(*image, k.shown(width), k.code, fits ? k.narrowFormat : 5, what);
    }
  }
}

TEST(ImageLosslessWide, PaletteAlphaOfAWideImageGoesIntoItsPixels) {
  const std::string path = TempFile("wide.bmp");
  const std::vector<RGBA> colours = FourColours();
  BmpLayout layout{8, colours};
  // 65535 colour-mapped pixels would pad to 65536, so this image is written as 32-bit pixels.
  SaveBytes(path, MakeBmp(TestCard(65535, 1), layout));
  TFlashImage image(nullptr, path);
  EXPECT_FALSE(image.HasAlpha);
  image.SetPaletteAlpha(2, 0);
  image.SetPaletteAlpha(3, 128);
  // With no colour table in the written tag, the palette alpha has to reach the pixels themselves,
  // and the code becomes 36.
  EXPECT_TRUE(image.HasAlpha);
  Picture shown = layout.Shown(TestCard(65535, 1));
  for (RGBA& p : shown.pixels) {
    if (p == RGBA{colours[2].r, colours[2].g, colours[2].b, 255}) p = {0, 0, 0, 0};
    if (p == RGBA{colours[3].r, colours[3].g, colours[3].b, 255}) p.a = 128;
  }
  ExpectPixels(image, shown, 36, 5, "wide 8-bit with palette alpha");
}

TEST(ImageLosslessWide, OnlyTheCompressedDataStaysAfterTheBuild) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> write;
  };
  const Case cases[] = {
      {"a.bmp", [](const std::string& p) { SaveBytes(p, MakeBmp(TestCard(7, 5), BmpLayout{24})); }},
      {"b.png",
       [](const std::string& p) {
         WritePng(p, TestCard(6, 4, true), PngLayout{PNG_COLOR_TYPE_RGB_ALPHA});
       }},
      {"c.gif", [](const std::string& p) { WriteGif(p, 9, 3, FourColours(), 2); }},
  };
  for (const Case& c : cases) {
    const std::string path = TempFile(c.name);
    c.write(path);
    TFlashImage image(nullptr, path);
    image.SetCharacterId(5);
    // Before the first write the image still holds the decoded pixels.
    ASSERT_TRUE(image.HasReader()) << c.name;
    const Bytes first = WriteToBytes(image);
    EXPECT_FALSE(image.HasReader()) << c.name << ": the pixels are still held";
    ASSERT_NE(image.DataStream(), nullptr) << c.name;
    // Written again, and copied: the same tag from the compressed data.
    EXPECT_EQ(ToHex(WriteToBytes(image)), ToHex(first)) << c.name;
    // A copy made after the build has only the compressed data to take from.
    TFlashImage copy(nullptr);
    copy.Assign(image);
    EXPECT_EQ(ToHex(WriteToBytes(copy)), ToHex(first)) << c.name;
    // The compressed data is one complete zlib stream of the whole bitmap.
    const LosslessTag t = ReadLosslessTag(first);
    // The width and height in the tag match the image's.
    EXPECT_EQ(t.width, image.Width) << c.name;
    EXPECT_EQ(t.height, image.Height) << c.name;
  }
}

TEST(ImageLosslessWide, CompressedBytesInflateBack) {
  // One mebibyte of varied bytes. Each byte whose index is a multiple of 7 is masked to its low 4
  // bits, so the data is neither constant nor random-looking throughout.
  Bytes pattern(1 << 20);
  for (std::size_t i = 0; i < pattern.size(); ++i)
    pattern[i] = static_cast<uint8_t>((i * 2654435761u) >> 24 & (i % 7 ? 0xFF : 0x0F));
  // Empty input, one byte, a long run of one value, and the varied pattern.
  const Bytes cases[] = {{}, Hex("00"), Bytes(100000, 0xAB), pattern};
  for (const Bytes& c : cases) {
    const Bytes packed = CompressForBitmapTag(c.data(), c.size(), "bytes");
    // The low four bits of a zlib stream's first byte give the compression method, which is 8 for
    // deflate.
    EXPECT_EQ(packed.at(0) & 0x0F, 8) << c.size() << " bytes: a zlib stream";
    const Bytes back = Inflate(packed);
    ASSERT_EQ(back.size(), c.size());
    EXPECT_TRUE(back == c) << c.size() << " bytes";
  }
}

TEST(ImageLosslessWide, ImageWithoutPixelsWritesAnEmptyStream) {
  // No file is given, so the image holds no pixels.
  TFlashImage image(nullptr);
  image.SetCharacterId(1);
  image.BuildLosslessData();
  ASSERT_NE(image.DataStream(), nullptr);
  // The stream is read as a memory stream. It exists, but inflated it must give no bytes.
  const Bytes data = static_cast<TMemoryStream*>(image.DataStream())->Bytes();
  EXPECT_TRUE(Inflate(data).empty());
}

}  // namespace
