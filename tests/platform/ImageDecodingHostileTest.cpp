// The platform image loader on damaged and extreme input: files cut short
// anywhere are refused as truncated (bytes after the end are fine), the
// widest pictures decode, and a decoded picture handed to the bitmap reader
// is the bitmap the BMP file of it would give, without a copy.
#include <gtest/gtest.h>

#include <functional>

#include "ImageFixtures.h"
#include "platform/BmpWriter.h"
#include "platform/ImageDecoding.h"
#include "readers/BMPReader.h"

namespace {

// Returns the thrown message, or "(decoded)", so a file that was wrongly accepted shows up as a
// mismatch with the expected text.
std::string Failure(const Bytes& file) {
  try {
    DecodeImageBytesToBitmap(file.data(), file.size(), "cut");
  } catch (const EFlashError& e) {
    return e.what();
  }
  return "(decoded)";
}

// RGBA has 4 channels, RGB 3 and the rest 1. Palette rows cycle the indices (x + y) % 4 over four
// entries, the first two with alpha 255 and 0; the other types use bytes x × 37 + y × 11, wrapped
// to 8 bits.
PngLayout PatternPng(int w, int h, int colorType) {
  PngLayout s;
  s.Width = w;
  s.Height = h;
  s.ColorType = colorType;
  const int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : colorType == PNG_COLOR_TYPE_RGB     ? 3
                                                             : 1;
  if (colorType == PNG_COLOR_TYPE_PALETTE) {
    s.Palette = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    s.PaletteAlpha = {255, 0};
  }
  for (int y = 0; y < h; ++y) {
    Bytes row;
    for (int x = 0; x < w * channels; ++x)
      row.push_back(static_cast<uint8_t>(colorType == PNG_COLOR_TYPE_PALETTE ? (x + y) % 4
                                                                             : x * 37 + y * 11));
    s.Rows.push_back(row);
  }
  return s;
}

Bytes PatternJpeg(int w, int h, int components, bool progressive) {
  // libjpeg at quality 90; jpeg_simple_progression switches to a multi-scan progressive script.
  // Row bytes are i × 7 + y × 13, wrapped to 8 bits.
  return EncodeJpeg(
      w, h, components, components == 1 ? JCS_GRAYSCALE : JCS_RGB,
      [progressive](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 90, TRUE);
        if (progressive) jpeg_simple_progression(&c);
      },
      [w, components](int y) {
        std::vector<uint8_t> row(static_cast<std::size_t>(w) * components);
        for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13);
        return row;
      });
}

Bytes Cut(const Bytes& file, std::size_t keep) {
  // Keeps the first keep bytes; keep must not exceed the file size.
  return Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(keep));
}

TEST(ImageLoaderHostile, FilesCutAnywhereAreRefusedAsTruncated) {
  const std::string truncated = "Cannot read image \"cut\": the file is truncated";
  struct Case {
    const char* what;
    Bytes file;
  };
  const Bytes png = MakePng(PatternPng(40, 30, PNG_COLOR_TYPE_RGB));
  const Bytes palettePng = MakePng(PatternPng(40, 30, PNG_COLOR_TYPE_PALETTE));
  const Bytes gif = MakeGif(FourColourGif(40, 30));
  const Bytes baseline = PatternJpeg(40, 30, 3, false);
  const Bytes progressive = PatternJpeg(40, 30, 3, true);
  const Bytes grey = PatternJpeg(40, 30, 1, false);
  // The cuts reach as far as the last byte, so a missing CRC, GIF trailer or JPEG end marker must
  // also count as truncation, with the same message each time.
  const Case cases[] = {
      {"PNG after the signature", Cut(png, 8)},
      {"PNG inside the header chunk", Cut(png, 20)},
      {"PNG inside the image data", Cut(png, png.size() / 2)},
      {"PNG before IEND", Cut(png, png.size() - 12)},
      {"PNG inside the CRC of IEND", Cut(png, png.size() - 1)},
      {"palette PNG inside the image data", Cut(palettePng, palettePng.size() - 20)},
      {"GIF inside the screen descriptor", Cut(gif, 10)},
      {"GIF inside the colour table", Cut(gif, 16)},
      {"GIF inside the image data", Cut(gif, gif.size() / 2)},
      {"GIF without the block terminator", Cut(gif, gif.size() - 2)},
      {"GIF without the trailer", Cut(gif, gif.size() - 1)},
      {"JPEG inside its tables", Cut(baseline, 100)},
      {"JPEG inside the entropy-coded data", Cut(baseline, baseline.size() / 2)},
      {"JPEG without its end marker", Cut(baseline, baseline.size() - 2)},
      {"JPEG without the last byte", Cut(baseline, baseline.size() - 1)},
      {"grey JPEG inside the entropy-coded data", Cut(grey, grey.size() - 40)},
      {"progressive JPEG in its first scan", Cut(progressive, progressive.size() / 4)},
      {"progressive JPEG in a later scan", Cut(progressive, progressive.size() * 3 / 4)},
      {"progressive JPEG without its end marker", Cut(progressive, progressive.size() - 2)},
  };
  for (const Case& c : cases) EXPECT_EQ(Failure(c.file), truncated) << c.what;
}

TEST(ImageLoaderHostile, BytesAfterTheEndAreIgnored) {
  const Bytes padding(300, 0);
  const Bytes junk = Hex("FF D8 12 34 00 00 FF");
  struct Case {
    const char* what;
    Bytes file;
  };
  auto append = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Case cases[] = {
      {"PNG", append(MakePng(PatternPng(5, 4, PNG_COLOR_TYPE_RGB)), junk)},
      {"GIF", append(MakeGif(FourColourGif(5, 4)), junk)},
      {"JPEG with zero padding", append(PatternJpeg(9, 8, 3, false), padding)},
      {"progressive JPEG", append(PatternJpeg(9, 8, 3, true), junk)},
  };
  // The files end validly and are followed by junk or zeros; they must decode as if the extra
  // bytes were absent.
  for (const Case& c : cases) {
    TMemoryStream bmp = DecodeImageBytesToBitmap(c.file.data(), c.file.size(), "whole");
    TBMPReader r;
    r.LoadFromStream(bmp);
    // Both test pictures are at least 5 pixels wide, so a width above 4 shows a real decode.
    EXPECT_GT(r.Width(), 4) << c.what;
  }
}

TEST(ImageLoaderHostile, WidestPalettePicturesDecode) {
  // At 8 bits per pixel each width rounds up to a 65536-byte row stride, and every pixel up to the
  // last is checked against the generated pattern.
  for (int w : {65533, 65534, 65535}) {
    const Bytes gif = MakeGif(FourColourGif(w, 1));
    TMemoryStream bmp = DecodeImageBytesToBitmap(gif.data(), gif.size(), "wide.gif");
    TBMPReader r;
    r.LoadFromStream(bmp);
    ASSERT_EQ(r.Width(), w);
    ASSERT_EQ(r.BitCount(), 8);
    EXPECT_EQ(r.Stride(), 65536);
    const uint8_t* row = r.Row(0);
    for (int x = 0; x < w; ++x) ASSERT_EQ(row[x], (x * 3) % 4) << w << " at " << x;
  }
}

// The reader that takes the picture over against the reader of its BMP file.
void ExpectSameBitmap(const Bytes& file, const std::string& what) {
  TBMPReader viaFile;
  {
    TMemoryStream bmp = DecodeImageBytesToBitmap(file.data(), file.size(), what);
    viaFile.LoadFromStream(bmp, what);
  }
  TDecodedImage picture = DecodeImageBytes(file.data(), file.size(), what);
  const uint8_t* decoded = picture.Data();
  TBMPReader adopted;
  // After the move picture.Data() is null, and the reader's pixel pointer equals the one taken
  // beforehand, which proves no copy was made and that the reader now owns the buffer.
  adopted.Adopt(std::move(picture));
  EXPECT_EQ(picture.Data(), nullptr) << what;
  EXPECT_EQ(adopted.Pixels(), decoded) << what << ": the pixels were copied";
  EXPECT_TRUE(adopted.OwnsPixels()) << what;

  const TBitmapInfoHeader& a = adopted.Info().Header;
  const TBitmapInfoHeader& b = viaFile.Info().Header;
  EXPECT_EQ(a.Width, b.Width) << what;
  EXPECT_EQ(a.Height, b.Height) << what;
  EXPECT_EQ(a.BitCount, b.BitCount) << what;
  EXPECT_EQ(a.Compression, b.Compression) << what;
  EXPECT_EQ(a.ImageSize, b.ImageSize) << what;
  EXPECT_EQ(a.ClrUsed, b.ClrUsed) << what;
  EXPECT_EQ(adopted.Stride(), viaFile.Stride()) << what;
  EXPECT_EQ(adopted.RowCount(), viaFile.RowCount()) << what;
  EXPECT_EQ(adopted.RowPadding(), viaFile.RowPadding()) << what;
  EXPECT_EQ(adopted.TransparentIndex(), viaFile.TransparentIndex()) << what;
  EXPECT_EQ(adopted.RedBits(), viaFile.RedBits()) << what;
  // All 256 palette entries are compared, unused ones included, in blue, green, red, alpha order.
  for (int i = 0; i < 256; ++i) {
    const TRGBQuad& p = adopted.Palette()[i];
    const TRGBQuad& q = viaFile.Palette()[i];
    ASSERT_EQ(ToHex({p.Blue, p.Green, p.Red, p.Alpha}), ToHex({q.Blue, q.Green, q.Red, q.Alpha}))
        << what << " entry " << i;
  }
  ASSERT_EQ(adopted.Rows().size(), viaFile.Rows().size()) << what;
  // Stride × row count covers the padding bytes too, so the padding must match as well.
  const std::size_t bytes = static_cast<std::size_t>(adopted.Stride()) * adopted.RowCount();
  EXPECT_EQ(ToHex(Bytes(adopted.Pixels(), adopted.Pixels() + bytes)),
            ToHex(Bytes(viaFile.Pixels(), viaFile.Pixels() + bytes)))
      << what;
}

TEST(ImageLoaderHostile, AdoptedPictureIsTheBitmapOfItsBmpFile) {
  // RGB, RGBA, palette and grey PNG, a transparent GIF, and grey and progressive JPEG, most at odd
  // widths that need row padding.
  ExpectSameBitmap(MakePng(PatternPng(7, 3, PNG_COLOR_TYPE_RGB)), "rgb png");
  ExpectSameBitmap(MakePng(PatternPng(5, 4, PNG_COLOR_TYPE_RGB_ALPHA)), "rgba png");
  ExpectSameBitmap(MakePng(PatternPng(6, 3, PNG_COLOR_TYPE_PALETTE)), "palette png");
  ExpectSameBitmap(MakePng(PatternPng(5, 2, PNG_COLOR_TYPE_GRAY)), "grey png");
  ExpectSameBitmap(MakeGif(FourColourGif(9, 5, 2)), "transparent gif");
  ExpectSameBitmap(PatternJpeg(10, 6, 1, false), "grey jpeg");
  ExpectSameBitmap(PatternJpeg(11, 7, 3, true), "progressive jpeg");
}

TEST(ImageLoaderHostile, BmpBytesAreNotAPictureToTakeOver) {
  // DecodeImageBytes refuses BMP bytes as an unsupported image, and Adopt throws when it is given
  // an empty TDecodedImage.
  const Bytes bmp = Hex(
      "42 4D 3A 00 00 00 00 00 00 00 36 00 00 00 28 00 00 00 01 00 00 00 01 00 00 00 01 00 18 00"
      "00 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 02 03 00");
  try {
    DecodeImageBytes(bmp.data(), bmp.size(), "a.bmp");
    ADD_FAILURE() << "decoded";
  } catch (const EFlashError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot read image \"a.bmp\": not a supported image");
  }
  TBMPReader r;
  EXPECT_THROW(r.Adopt(TDecodedImage()), EFlashError);
}

}  // namespace
