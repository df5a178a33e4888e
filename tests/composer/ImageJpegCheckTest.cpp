// JPEG files checked before they are used: the forward walk over segments
// and scans, truncated files refused whether kept or re-encoded, padding
// after the end and EXIF thumbnails accepted, and baseline CMYK or YCCK
// files re-encoded as RGB.
#include <memory>

#include "ImageFixtures.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"

using namespace fixtures;

namespace {

// a is taken by value, so the caller's bytes are untouched.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Cut(const Bytes& b, std::size_t keep) {
  // keep must not exceed the size of b.
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(keep));
}

// A noisy RGB picture: its entropy-coded data holds stuffed FF 00 pairs.
Bytes NoisyJpeg(int w, int h, bool progressive, int restartRows = 0) {
  // Quality 95 and rows of random bytes make high-entropy coded data in which FF bytes occur and
  // must be stuffed. restartRows 0 gives no restart markers; n puts one every n rows of blocks.
  return EncodeJpeg(
      w, h, 3, JCS_RGB,
      [&](jpeg_compress_struct& c) {
        jpeg_set_quality(&c, 95, TRUE);
        if (progressive) jpeg_simple_progression(&c);
        c.restart_in_rows = restartRows;
      },
      [w](int y) {
        std::vector<uint8_t> row(static_cast<std::size_t>(w) * 3);
        // Each row gets its own seed from its index; each sample is the top byte of a linear
        // congruential sequence.
        uint32_t s = static_cast<uint32_t>(y) * 2654435761u + 1;
        for (uint8_t& v : row) {
          s = s * 1103515245u + 12345u;
          v = static_cast<uint8_t>(s >> 24);
        }
        return row;
      });
}

bool HasStuffing(const Bytes& b) {
  // Counts an FF 00 pair anywhere in the file, headers included.
  for (std::size_t i = 0; i + 1 < b.size(); ++i)
    if (b[i] == 0xFF && b[i + 1] == 0x00) return true;
  return false;
}

// The file with an APP1 EXIF segment after its start marker, whose TIFF
// structure points at a whole JPEG thumbnail (with its own end marker).
Bytes WithExifThumbnail(const Bytes& jpeg, const Bytes& thumbnail) {
  // TIFF layout: the 8-byte header points at IFD0, which has no entries and whose next-IFD link is
  // 14. IFD1 at 14 has a count, two 12-byte LONG entries and a zero link, so the thumbnail starts
  // at 14 + 2 + 24 + 4 = 44.
  Bytes tiff = Hex("49 49 2A 00 08 00 00 00");   // little-endian, IFD0 at 8
  tiff.insert(tiff.end(), {0, 0, 14, 0, 0, 0});  // IFD0: no entries, IFD1 at 14
  const uint32_t at = 14 + 2 + 2 * 12 + 4;
  tiff.insert(tiff.end(), {2, 0});
  tiff.insert(tiff.end(), {0x01, 0x02, 4, 0, 1, 0, 0, 0});  // JPEGInterchangeFormat
  PutLE32(tiff, at);
  tiff.insert(tiff.end(), {0x02, 0x02, 4, 0, 1, 0, 0, 0});  // ...Length
  PutLE32(tiff, static_cast<uint32_t>(thumbnail.size()));
  PutLE32(tiff, 0);
  tiff = Concat(tiff, thumbnail);
  Bytes app1 = Concat(StringBytes(std::string("Exif\0\0", 6)), tiff);
  // The segment length counts its own two bytes plus "Exif\0\0" and the TIFF data.
  const std::size_t length = app1.size() + 2;
  Bytes out = Hex("FF D8 FF E1");
  out.push_back(static_cast<uint8_t>(length >> 8));
  out.push_back(static_cast<uint8_t>(length));
  out = Concat(out, app1);
  // The original start marker is dropped, so the file has one start marker before the APP1
  // segment.
  return Concat(out, Bytes(jpeg.begin() + 2, jpeg.end()));
}

// Fill bytes before the first marker after the start one.
Bytes WithFillBytes(const Bytes& jpeg) {
  // Three FF fill bytes go between the start marker and the original FF of the next marker.
  return Concat(Concat(Hex("FF D8 FF FF FF"), Bytes(jpeg.begin() + 2, jpeg.begin() + 3)),
                Bytes(jpeg.begin() + 3, jpeg.end()));
}

TEST(JpegLayout, ForwardWalk) {
  const Bytes baseline = NoisyJpeg(24, 16, false);
  const Bytes progressive = NoisyJpeg(48, 32, true);
  const Bytes restarts = NoisyJpeg(24, 32, false, 1);
  const Bytes thumbnail = MakeJpeg(8, 8, JpegKind::Baseline);
  const Bytes grey = EncodeJpeg(9, 7, 1, JCS_GRAYSCALE, nullptr,
                                [](int) { return std::vector<uint8_t>(9, 0x80); });
  const Bytes cmyk =
      EncodeJpeg(9, 7, 4, JCS_CMYK, nullptr, [](int) { return std::vector<uint8_t>(9 * 4, 0x40); });
  // Both files must contain stuffing so the walk is shown to pass over FF 00 pairs in coded data.
  ASSERT_TRUE(HasStuffing(baseline));
  ASSERT_TRUE(HasStuffing(progressive));
  struct Case {
    const char* name;
    Bytes file;
    uint8_t frame;
    uint16_t width, height;
    uint8_t components;
    bool complete;
  };
  // Files cut after the frame header still report its marker, size and components but are not
  // complete. The thumbnail cut ends at 6 marker and length bytes, 6 Exif bytes, 44 TIFF bytes and
  // the thumbnail, so no main frame is ever seen and every field stays zero.
  const Case cases[] = {
      {"baseline", baseline, 0xC0, 24, 16, 3, true},
      {"progressive", progressive, 0xC2, 48, 32, 3, true},
      {"restart markers in the data", restarts, 0xC0, 24, 32, 3, true},
      {"grey", grey, 0xC0, 9, 7, 1, true},
      {"CMYK", cmyk, 0xC0, 9, 7, 4, true},
      {"fill bytes before a marker", WithFillBytes(baseline), 0xC0, 24, 16, 3, true},
      {"EXIF thumbnail: its frame and end are skipped", WithExifThumbnail(baseline, thumbnail),
       0xC0, 24, 16, 3, true},
      {"padding after the end", Concat(baseline, Bytes(100, 0)), 0xC0, 24, 16, 3, true},
      {"cut in the data", Cut(baseline, baseline.size() - 10), 0xC0, 24, 16, 3, false},
      {"cut before the end marker", Cut(baseline, baseline.size() - 2), 0xC0, 24, 16, 3, false},
      {"cut in the last scan", Cut(progressive, progressive.size() - 5), 0xC2, 48, 32, 3, false},
      {"cut after the thumbnail's end",
       Cut(WithExifThumbnail(baseline, thumbnail), 6 + 6 + 44 + thumbnail.size()), 0, 0, 0, 0,
       false},
      {"cut in the frame header", Hex("FF D8 FF C0 00 11 08 00 10"), 0, 0, 0, 0, false},
      {"segment length below 2", Hex("FF D8 FF E0 00 01 FF D9"), 0, 0, 0, 0, false},
      {"no start marker", Hex("FF D9"), 0, 0, 0, 0, false},
      {"empty", {}, 0, 0, 0, 0, false},
  };
  for (const Case& c : cases) {
    TMemoryStream ms(c.file);
    const TJpegLayout l = ReadJpegLayout(ms);
    EXPECT_EQ(l.FrameMarker, c.frame) << c.name;
    EXPECT_EQ(l.Width, c.width) << c.name;
    EXPECT_EQ(l.Height, c.height) << c.name;
    EXPECT_EQ(l.Components, c.components) << c.name;
    EXPECT_EQ(l.Complete, c.complete) << c.name;
  }
}

TEST(JpegLayout, WalkOverManyPiecesOfData) {
  // Larger than the walk's 64 KiB pieces, markers and stuffing across their
  // edges.
  const Bytes big = NoisyJpeg(600, 400, false, 3);
  // Over three 64 KiB pieces, with a restart every three rows, so markers and stuffed pairs fall
  // on piece edges.
  ASSERT_GT(big.size(), 3u * 65536);
  TMemoryStream whole(big);
  EXPECT_TRUE(ReadJpegLayout(whole).Complete);
  // Bytes after the end marker: the walk goes through all of the data.
  TMemoryStream padded(Concat(big, Bytes(10, 0)));
  EXPECT_TRUE(ReadJpegLayout(padded).Complete);
  // The cuts land exactly on a piece edge, one byte past it, and one byte short of the end.
  for (std::size_t keep : {std::size_t{65536}, std::size_t{65537}, big.size() - 1}) {
    TMemoryStream cut(Cut(big, keep));
    EXPECT_FALSE(ReadJpegLayout(cut).Complete) << keep;
  }
}

// Returns the error text, or "(loaded)" when nothing is thrown. convert is set before loading
// because it decides whether the file is kept or re-encoded.
std::string LoadError(const std::string& path, bool convert = true) {
  try {
    TFlashImage image(nullptr);
    image.SetConvertProgressive(convert);
    image.LoadFromFile(path);
  } catch (const EFlashError& e) {
    return e.what();
  }
  return "(loaded)";
}

TEST(ImageJpegCheck, TruncatedFilesAreRefused) {
  const Bytes baseline = NoisyJpeg(40, 24, false);
  const Bytes progressive = NoisyJpeg(40, 24, true);
  const Bytes cmyk = EncodeJpeg(16, 8, 4, JCS_CMYK, nullptr,
                                [](int y) { return std::vector<uint8_t>(16 * 4, 40 * y); });
  const Bytes thumbnail = MakeJpeg(8, 8, JpegKind::Baseline);
  const Bytes exif = WithExifThumbnail(baseline, thumbnail);
  struct Case {
    const char* name;
    Bytes file;
    bool convert;  // ConvertProgressive
  };
  // Each case keeps the same message whether the file would be kept or re-encoded, and whether it
  // is cut in tables, data, the last scan, or after a whole EXIF thumbnail.
  const Case cases[] = {
      {"baseline without its end marker", Cut(baseline, baseline.size() - 2), true},
      {"baseline without its last byte", Cut(baseline, baseline.size() - 1), true},
      {"baseline in its data", Cut(baseline, baseline.size() / 2), true},
      {"baseline in its tables", Cut(baseline, 120), true},
      {"baseline kept as it is", Cut(baseline, baseline.size() / 2), false},
      {"progressive in its first scan", Cut(progressive, progressive.size() / 3), true},
      {"progressive in its last scan", Cut(progressive, progressive.size() - 3), true},
      {"progressive kept as it is", Cut(progressive, progressive.size() - 3), false},
      {"CMYK", Cut(cmyk, cmyk.size() - 2), true},
      {"EXIF thumbnail whole, image cut", Cut(exif, exif.size() - 20), true},
  };
  for (const Case& c : cases) {
    // Every case reuses one path in this test's folder, overwriting the previous file.
    const std::string path = TempFile("cut.jpg");
    SaveBytes(path, c.file);
    EXPECT_EQ(LoadError(path, c.convert),
              "Cannot read image \"" + path + "\": the file is truncated")
        << c.name;
  }
}

TEST(ImageJpegCheck, PaddingAfterTheEndAndExifThumbnailsAreAccepted) {
  const Bytes baseline = NoisyJpeg(40, 24, false);
  const Bytes thumbnail = MakeJpeg(8, 8, JpegKind::Baseline);
  struct Case {
    const char* name;
    Bytes file;
    uint8_t state;
  };
  const Case cases[] = {
      {"zero padding", Concat(baseline, Bytes(4096, 0)), TFlashImage::StateJpegFile},
      {"FF padding", Concat(baseline, Bytes(17, 0xFF)), TFlashImage::StateJpegFile},
      {"EXIF thumbnail", WithExifThumbnail(baseline, thumbnail), TFlashImage::StateJpegFile},
      {"progressive with padding", Concat(NoisyJpeg(40, 24, true), Bytes(64, 0)),
       TFlashImage::StateJpegEncoded},
  };
  for (const Case& c : cases) {
    const std::string path = TempFile("whole.jpg");
    SaveBytes(path, c.file);
    TFlashImage image(nullptr, path);
    EXPECT_EQ(image.DataState, c.state) << c.name;
    EXPECT_EQ(image.Width, 40) << c.name;
    EXPECT_EQ(image.Height, 24) << c.name;
    // A file kept as it is goes into the tag whole.
    if (c.state == TFlashImage::StateJpegFile) {
      // A kept file goes into the record whole, behind 12 bytes; the later tests skip the same 12
      // bytes to reach the JPEG data.
      EXPECT_EQ(WriteToBytes(image).size(), 6 + 6 + c.file.size()) << c.name;
    }
  }
}

TEST(ImageJpegCheck, BaselineCmykAndYcckBecomeRgb) {
  struct Case {
    const char* name;
    J_COLOR_SPACE stored;
  };
  const Case cases[] = {{"CMYK", JCS_CMYK}, {"YCCK", JCS_YCCK}};
  for (const Case& c : cases) {
    // As Adobe stores it (each channel 255 - ink): no cyan, full magenta,
    // a quarter of yellow and half black shows as (128, 0, 96).
    const Bytes file = EncodeJpeg(
        16, 8, 4, JCS_CMYK,
        [&](jpeg_compress_struct& j) {
          jpeg_set_colorspace(&j, c.stored);
          jpeg_set_quality(&j, 95, TRUE);
        },
        [](int) {
          std::vector<uint8_t> row(16 * 4);
          for (int x = 0; x < 16; ++x)
            row[x * 4] = 255, row[x * 4 + 1] = 0, row[x * 4 + 2] = 191, row[x * 4 + 3] = 128;
          return row;
        });
    // This confirms the stored stream really has four components before the image loads it.
    ASSERT_EQ(DecodeJpeg(file).components, 4) << c.name;
    const std::string path = TempFile("ink.jpg");
    SaveBytes(path, file);
    TFlashImage image(nullptr, path);
    EXPECT_EQ(image.DataState, TFlashImage::StateJpegEncoded) << c.name;
    EXPECT_EQ(image.Width, 16) << c.name;
    EXPECT_EQ(image.Height, 8) << c.name;
    const Bytes record = WriteToBytes(image);
    // The JPEG stream starts 12 bytes into the record; decoded, it must be three-component YCbCr
    // and not progressive.
    const JpegFacts d = DecodeJpeg(Bytes(record.begin() + 6 + 6, record.end()));
    EXPECT_EQ(d.space, JCS_YCbCr) << c.name;
    EXPECT_EQ(d.components, 3) << c.name;
    EXPECT_FALSE(d.progressive) << c.name;
    // Pixel 8 of the first row is the middle of the 16-pixel uniform row.
    EXPECT_NEAR(d.firstRow[8 * 3], 128, 6) << c.name;
    EXPECT_NEAR(d.firstRow[8 * 3 + 1], 0, 6) << c.name;
    EXPECT_NEAR(d.firstRow[8 * 3 + 2], 96, 6) << c.name;
  }
}

TEST(ImageJpegCheck, CmykKeptByNameIsReencodedWhenConvertingLater) {
  const std::string path = TempFile("late_cmyk.jpg");
  SaveBytes(path, EncodeJpeg(12, 6, 4, JCS_CMYK, nullptr,
                             [](int) { return std::vector<uint8_t>(12 * 4, 200); }));
  TFlashImage image(nullptr);
  image.SetConvertProgressive(false);
  image.LoadFromFile(path);
  EXPECT_EQ(image.DataState, TFlashImage::StateJpegFile);
  EXPECT_EQ(image.Width, 12);  // a baseline frame: its size is read
  // Turning conversion on after loading is enough to move a kept CMYK file to the re-encoded
  // state; the written record then holds three components.
  image.SetConvertProgressive(true);
  EXPECT_EQ(image.DataState, TFlashImage::StateJpegEncoded);
  const Bytes record = WriteToBytes(image);
  EXPECT_EQ(DecodeJpeg(Bytes(record.begin() + 6 + 6, record.end())).components, 3);
}

}  // namespace
