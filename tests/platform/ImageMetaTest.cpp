// EXIF orientation and date taken: blocks written by libexif itself, placed
// in JPEG files (APP1) and PNG files (eXIf) made in the test, in both byte
// orders; damaged blocks and containers give the defaults.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libexif/exif-data.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "ExifFixture.h"
#include "ImageFixtures.h"
#include "TestUtil.h"
#include "platform/ImageMeta.h"

namespace {

// An 8 × 8 flat grey RGB JPEG with no EXIF, used as the container for inserted segments.
Bytes SmallJpeg() {
  std::vector<Bytes> rows(8, Bytes(8 * 3, 0x80));
  return MakeJpeg(8, 8, 3, rows);
}

// A 4 × 4 8-bit RGB PNG of constant value 0x40, used as the container for eXIf chunks.
Bytes SmallPng() {
  PngLayout p;
  p.Width = p.Height = 4;
  p.Rows.assign(4, Bytes(4 * 3, 0x40));
  return MakePng(p);
}

// Writes the low 16 bits of `v` high byte first. `PutBE32` does the same for both halves, so
// 0x7FFFFFF0 becomes 7F FF FF F0.
void PutBE16(Bytes& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v >> 8);
  out[at + 1] = static_cast<uint8_t>(v);
}

void PutBE32(Bytes& out, std::size_t at, uint32_t v) {
  PutBE16(out, at, v >> 16);
  PutBE16(out, at + 2, v & 0xFFFF);
}

// The small JPEG with an APP1 segment holding block (see InsertExifSegment).
Bytes JpegWithExif(const Bytes& block, bool afterJfif = false) {
  return InsertExifSegment(SmallJpeg(), block, afterJfif);
}

// A PNG chunk with its length and CRC.
Bytes PngChunk(const char* type, const Bytes& data) {
  // Eight header bytes: the length, then the type. The CRC is chained over the type and then the
  // data, leaving out the length field, and is appended as four more bytes.
  Bytes c(8);
  PutBE32(c, 0, static_cast<uint32_t>(data.size()));
  std::memcpy(c.data() + 4, type, 4);
  c.insert(c.end(), data.begin(), data.end());
  const uLong crc = crc32(crc32(0, c.data() + 4, 4), data.data(), static_cast<uInt>(data.size()));
  c.resize(c.size() + 4);
  PutBE32(c, c.size() - 4, static_cast<uint32_t>(crc));
  return c;
}

// Offset of the first chunk of that type in a PNG.
std::size_t FindChunk(const Bytes& png, const char* type) {
  // Skips the 8-byte signature. Each chunk takes 12 bytes of length, type and CRC plus its data.
  // On a miss the test fails and `png.size()` is returned, so a later insert there appends at the
  // end.
  std::size_t at = 8;
  while (at + 8 <= png.size()) {
    if (std::memcmp(png.data() + at + 4, type, 4) == 0) return at;
    at += 12 + (png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]);
  }
  ADD_FAILURE() << "no " << type << " chunk";
  return png.size();
}

// The PNG with an eXIf chunk (the block without its "Exif\0\0" prefix) put
// before the first chunk of type `before`.
Bytes PngWithExif(const Bytes& block, const char* before = "IDAT") {
  Bytes png = SmallPng();
  // The eXIf chunk holds the TIFF data itself, so the first `ExifPrefix` bytes of the block are
  // dropped.
  const Bytes chunk = PngChunk("eXIf", Bytes(block.begin() + ExifPrefix, block.end()));
  png.insert(png.begin() + static_cast<std::ptrdiff_t>(FindChunk(png, before)), chunk.begin(),
             chunk.end());
  return png;
}

ImageMeta MetaOf(const Bytes& file) {
  return ReadImageMetaBytes(file.data(), file.size());
}

const char* OrderName(ExifByteOrder order) {
  return order == EXIF_BYTE_ORDER_INTEL ? "little-endian" : "big-endian";
}

TEST(ImageMeta, EveryOrientationInJpegAndPngInBothByteOrders) {
  // Sixteen cases: both byte orders times orientations 1 to 8, each read through two JPEG
  // placements and a PNG.
  for (ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
    for (int orientation = 1; orientation <= 8; ++orientation) {
      SCOPED_TRACE(std::string(OrderName(order)) + ", orientation " + std::to_string(orientation));
      ExifFields c;
      c.Order = order;
      c.Orientation = orientation;
      const Bytes block = MakeExif(c);
      // The TIFF header says which byte order was written.
      EXPECT_EQ(block[ExifPrefix], order == EXIF_BYTE_ORDER_INTEL ? 'I' : 'M');
      EXPECT_EQ(MetaOf(JpegWithExif(block)).Orientation, orientation);
      // `afterJfif` puts the APP1 segment after the JFIF segment instead of straight after the
      // start marker.
      EXPECT_EQ(MetaOf(JpegWithExif(block, true)).Orientation, orientation);
      EXPECT_EQ(MetaOf(PngWithExif(block)).Orientation, orientation);
      // No date is set in these fields, so `DateTaken` must stay empty.
      EXPECT_EQ(MetaOf(PngWithExif(block)).DateTaken, "");
    }
  }
}

struct DateCase {
  const char* what;
  ExifFields content;
  int orientation;
  const char* date;
};

TEST(ImageMeta, DateTakenAndOrientationRules) {
  using O = ExifByteOrder;
  const O le = EXIF_BYTE_ORDER_INTEL, be = EXIF_BYTE_ORDER_MOTOROLA;
  // Default results are orientation 1 and an empty date. The cases show rejection of blank dates,
  // impossible months or hours, and dashes in place of colons. A date in the plain `DateTime`
  // field is not the date taken, and an orientation in the thumbnail's directory is ignored.
  // 0x0106 is refused even though its low byte is 6, so all 16 bits are compared.
  const DateCase cases[] = {
      {"date taken",
       {.Order = le, .Orientation = 6, .Date = "2019:07:14 18:05:59"},
       6,
       "2019:07:14 18:05:59"},
      {"date taken, big-endian",
       {.Order = be, .Date = "2001:01:31 00:00:00"},
       1,
       "2001:01:31 00:00:00"},
      {"unknown date written as blanks",
       {.Order = le, .Orientation = 3, .Date = "    :  :     :  :  "},
       3,
       ""},
      {"month 13", {.Order = le, .Date = "2020:13:01 10:00:00"}, 1, ""},
      {"hour 24", {.Order = be, .Date = "2020:12:01 24:00:00"}, 1, ""},
      {"dashes instead of colons", {.Order = le, .Date = "2020-01-01 10:00:00"}, 1, ""},
      {"only the file's DateTime", {.Order = le, .PlainDate = "2018:02:03 04:05:06"}, 1, ""},
      {"orientation 0 is invalid", {.Order = le, .Orientation = 0}, 1, ""},
      {"orientation 9 is invalid", {.Order = be, .Orientation = 9}, 1, ""},
      {"orientation 0x0106 is invalid", {.Order = be, .Orientation = 0x0106}, 1, ""},
      {"the thumbnail's orientation is not the picture's",
       {.Order = le, .ThumbnailOrientation = 8},
       1,
       ""},
      {"picture and thumbnail orientations",
       {.Order = le, .Orientation = 5, .ThumbnailOrientation = 8},
       5,
       ""},
  };
  for (const DateCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes block = MakeExif(c.content);
    // Each case is checked in both containers, which must agree.
    for (const Bytes& file : {JpegWithExif(block), PngWithExif(block)}) {
      const ImageMeta meta = MetaOf(file);
      EXPECT_EQ(meta.Orientation, c.orientation);
      EXPECT_EQ(meta.DateTaken, c.date);
    }
  }
}

// Fields of the TIFF data inside a block, in the block's byte order.
class Tiff {
 public:
  // Offsets are counted from the TIFF header, after the `ExifPrefix` bytes. The first header byte,
  // 'I' or 'M', sets the byte order for every read and write.
  explicit Tiff(Bytes& block) : b_(block), le_(block[ExifPrefix] == 'I') {}
  uint32_t U16(std::size_t at) const {
    const uint8_t* p = b_.data() + ExifPrefix + at;
    // For example, bytes 12 34 read as 0x3412 little-endian and 0x1234 big-endian.
    return le_ ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
  }
  uint32_t U32(std::size_t at) const {
    // Two 16-bit halves in the block's order: in little-endian the one at `at` is the low half.
    return le_ ? (U16(at) | U16(at + 2) << 16) : (U16(at) << 16 | U16(at + 2));
  }
  void Put16(std::size_t at, uint32_t v) {
    uint8_t* p = b_.data() + ExifPrefix + at;
    // Little-endian puts the low byte first, big-endian second, so `Put16` and `U16` round-trip in
    // both orders.
    p[le_ ? 0 : 1] = static_cast<uint8_t>(v);
    p[le_ ? 1 : 0] = static_cast<uint8_t>(v >> 8);
  }
  void Put32(std::size_t at, uint32_t v) {
    Put16(at + (le_ ? 0 : 2), v & 0xFFFF);
    Put16(at + (le_ ? 2 : 0), v >> 16);
  }
  // The IFD0 offset sits at bytes 4..7 of the TIFF header.
  std::size_t Ifd0() const { return U32(4); }
  // Offset of IFD0's entry for tag.
  std::size_t Entry(uint32_t tag) const {
    const std::size_t ifd = Ifd0();
    // An IFD is a 16-bit entry count followed by 12-byte entries: tag, type, count and value or
    // offset. So `Entry(...) + 2` is the type, `+ 4` the count and `+ 8` the value.
    for (uint32_t i = 0; i < U16(ifd); ++i)
      if (U16(ifd + 2 + 12 * i) == tag) return ifd + 2 + 12 * i;
    // On a miss, returns the IFD start so that the caller still writes inside the block.
    ADD_FAILURE() << "no tag " << tag << " in IFD0";
    return ifd;
  }
  // Offset of the next-IFD link at the end of IFD0.
  std::size_t NextLink() const { return Ifd0() + 2 + 12 * U16(Ifd0()); }

 private:
  Bytes& b_;
  bool le_;
};

constexpr uint32_t OrientationTag = 0x0112, ExifIfdTag = 0x8769;
const char* const Date = "2019:07:14 18:05:59";

struct Damage {
  const char* what;
  void (*change)(Tiff&);
  int orientation;
  const char* date;
};

TEST(ImageMeta, DamagedBlocksGiveTheDefaults) {
  const Damage cases[] = {
      {"unknown byte order mark", [](Tiff& t) { t.Put16(0, 0x5858); }, 1, ""},
      {"IFD0 past the end", [](Tiff& t) { t.Put32(4, 0xFFFFFF00u); }, 1, ""},
      {"IFD0 inside the TIFF header", [](Tiff& t) { t.Put32(4, 2); }, 1, ""},
      {"orientation with a huge count",
       [](Tiff& t) { t.Put32(t.Entry(OrientationTag) + 4, 0xFFFFFFFFu); }, 1, Date},
      {"orientation as a LONG", [](Tiff& t) { t.Put16(t.Entry(OrientationTag) + 2, 4); }, 1, Date},
      {"orientation of an unknown type", [](Tiff& t) { t.Put16(t.Entry(OrientationTag) + 2, 99); },
       1, Date},
      {"IFD0 claims 65535 entries", [](Tiff& t) { t.Put16(t.Ifd0(), 0xFFFF); }, 6, Date},
      {"EXIF IFD points back at IFD0",
       [](Tiff& t) { t.Put32(t.Entry(ExifIfdTag) + 8, static_cast<uint32_t>(t.Ifd0())); }, 6, ""},
      {"IFD0 links to itself",
       [](Tiff& t) { t.Put32(t.NextLink(), static_cast<uint32_t>(t.Ifd0())); }, 6, Date},
      {"EXIF IFD far past the end", [](Tiff& t) { t.Put32(t.Entry(ExifIfdTag) + 8, 0x7FFFFFF0u); },
       6, ""},
  };
  for (ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
    for (const Damage& c : cases) {
      SCOPED_TRACE(std::string(OrderName(order)) + ": " + c.what);
      // The block is rebuilt for each case because `Tiff` keeps a reference to it and `c.change`
      // edits it in place.
      Bytes block = MakeExif({.Order = order, .Orientation = 6, .Date = Date});
      Tiff tiff(block);
      c.change(tiff);
      for (const Bytes& file : {JpegWithExif(block), PngWithExif(block)}) {
        const ImageMeta meta = MetaOf(file);
        EXPECT_EQ(meta.Orientation, c.orientation);
        EXPECT_EQ(meta.DateTaken, c.date);
      }
    }
  }
}

// Cuts the block at every length. A read may fall back to the default, but it must never yield a
// value other than the one written.
TEST(ImageMeta, TruncatedBlocksNeverGiveWrongValues) {
  for (ExifByteOrder order : {EXIF_BYTE_ORDER_INTEL, EXIF_BYTE_ORDER_MOTOROLA}) {
    SCOPED_TRACE(OrderName(order));
    const Bytes block = MakeExif({.Order = order, .Orientation = 7, .Date = Date});
    for (std::size_t n = 0; n < block.size(); ++n) {
      const Bytes cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n));
      // `PngWithExif` skips `ExifPrefix` bytes, so shorter cuts use an empty file instead, which
      // must also give the defaults.
      for (const Bytes& file : {JpegWithExif(cut), n >= ExifPrefix ? PngWithExif(cut) : Bytes()}) {
        const ImageMeta meta = MetaOf(file);
        EXPECT_TRUE(meta.Orientation == 1 || meta.Orientation == 7) << n;
        EXPECT_TRUE(meta.DateTaken.empty() || meta.DateTaken == Date) << n;
      }
      // The JPEG itself cut inside the segment.
      const Bytes whole = JpegWithExif(block);
      const ImageMeta meta =
          MetaOf(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n)));
      // The whole JPEG is cut inside the APP1 segment, since n is shorter than the block. A
      // segment that runs past the end must give nothing at all.
      EXPECT_EQ(meta.Orientation, 1) << n;
      EXPECT_EQ(meta.DateTaken, "") << n;
    }
  }
}

// Containers that hide or damage the block.
TEST(ImageMeta, BlocksOutsideTheHeaderOrInDamagedContainersAreNotRead) {
  const Bytes block = MakeExif({.Orientation = 8, .Date = Date});
  ASSERT_EQ(MetaOf(PngWithExif(block)).Orientation, 8);

  Bytes badCrc = PngWithExif(block);
  // The offset skips the chunk's 8-byte length and type, then flips one bit 20 bytes into the
  // data, so the stored CRC no longer matches.
  badCrc[FindChunk(badCrc, "eXIf") + 8 + 20] ^= 1;

  Bytes hugeChunk = PngWithExif(block);
  PutBE32(hugeChunk, FindChunk(hugeChunk, "eXIf"), 0x7FFFFFF0u);

  Bytes longSegment = JpegWithExif(block);
  // Offset 4 is the APP1 length field: 2 bytes of start marker plus 2 of segment marker.
  PutBE16(longSegment, 4, 0xFFFF);  // runs past the end of the file

  // A JPEG whose first APP1 is XMP, then the EXIF segment.
  Bytes xmpFirst = JpegWithExif(block);
  {
    Bytes xmp = {0xFF, 0xE1, 0, 0};
    const std::string ns = "http://ns.adobe.com/xap/1.0/";
    xmp.insert(xmp.end(), ns.begin(), ns.end());
    xmp.push_back(0);
    // The segment length counts the length field and the payload but not the 2-byte marker. The
    // XMP segment goes right after the start marker, so it comes before the EXIF APP1.
    PutBE16(xmp, 2, static_cast<uint32_t>(xmp.size() - 2));
    xmpFirst.insert(xmpFirst.begin() + 2, xmp.begin(), xmp.end());
  }
  // Bytes that look like the segment, put right after the scan header: they
  // are image data, and the walk stops at the scan.
  Bytes afterScan = SmallJpeg();
  {
    const Bytes withBlock = JpegWithExif(block);
    // The APP1 segment as inserted: marker (2), length (2), then the block.
    const Bytes app1(withBlock.begin() + 2,
                     withBlock.begin() + 2 + static_cast<std::ptrdiff_t>(block.size() + 4));
    std::size_t sos = 2;
    while (sos + 4 < afterScan.size() && afterScan[sos + 1] != 0xDA)
      sos += 2 + (afterScan[sos + 2] << 8 | afterScan[sos + 3]);
    ASSERT_EQ(afterScan[sos + 1], 0xDA);
    // The scan's own length field covers its header, so the entropy-coded data begins after it.
    const std::size_t data = sos + 2 + (afterScan[sos + 2] << 8 | afterScan[sos + 3]);
    afterScan.insert(afterScan.begin() + static_cast<std::ptrdiff_t>(data), app1.begin(),
                     app1.end());
  }

  const struct {
    const char* what;
    Bytes file;
    int orientation;
  } cases[] = {
      {"XMP segment before the EXIF one", xmpFirst, 8},
      {"eXIf after the image data", PngWithExif(block, "IEND"), 1},
      {"eXIf with a wrong CRC", badCrc, 1},
      {"eXIf claiming 2 GB", hugeChunk, 1},
      {"APP1 running past the end", longSegment, 1},
      {"APP1 after the scan", afterScan, 1},
      {"no EXIF in a JPEG", SmallJpeg(), 1},
      {"no EXIF in a PNG", SmallPng(), 1},
      {"a GIF", Hex("47 49 46 38 39 61 01 00 01 00 00 00 00 3B"), 1},
      {"text", StringBytes("Exif\0\0 is not a file"), 1},
      {"nothing", Bytes(), 1},
      {"JPEG of fill bytes", Bytes(1000, 0xFF), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(MetaOf(c.file).Orientation, c.orientation);
  }
  // A null pointer with size 0 must give the defaults instead of being read.
  EXPECT_EQ(ReadImageMetaBytes(nullptr, 0).Orientation, 1);
}

TEST(ImageMeta, PngBlocksUpToTheLimitAreRead) {
  Bytes block = MakeExif({.Order = EXIF_BYTE_ORDER_MOTOROLA, .Orientation = 4, .Date = Date});
  // Sizes the eXIf chunk's data at exactly `MaxExifBytes`, which is still read. One more byte
  // makes the whole block ignored, so the limit is inclusive.
  block.resize(ExifPrefix + MaxExifBytes);  // padding after the TIFF data is ignored
  EXPECT_EQ(MetaOf(PngWithExif(block)).Orientation, 4);
  EXPECT_EQ(MetaOf(PngWithExif(block)).DateTaken, Date);
  block.push_back(0);
  EXPECT_EQ(MetaOf(PngWithExif(block)).Orientation, 1);
}

class ImageMetaFile : public ::testing::Test {
 protected:
  // Both tests share this path, which contains a space. Unlinking it also removes the FIFO made in
  // `FileErrorsNameTheFile`.
  void TearDown() override { unlink(path.c_str()); }
  std::string path = std::string(BINARY_DIR) + "/image meta test.jpg";
};

TEST_F(ImageMetaFile, ReadsTheBlockOfAFileOnDisk) {
  const Bytes jpeg = JpegWithExif(MakeExif({.Orientation = 3, .Date = Date}));
  // The temporary stream is flushed and closed at the end of this statement, before
  // `ReadImageMeta` opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  const ImageMeta meta = ReadImageMeta(path);
  EXPECT_EQ(meta.Orientation, 3);
  EXPECT_EQ(meta.DateTaken, Date);
}

TEST_F(ImageMetaFile, FileErrorsNameTheFile) {
  auto errorOf = [](const std::string& name) -> std::string {
    try {
      ReadImageMeta(name);
    } catch (const EFileError& e) {
      return e.what();
    }
    return "no error";
  };
  // The path does not exist here, because `TearDown` unlinks it after every test.
  EXPECT_EQ(errorOf(path), "Cannot open file \"" + path + "\". No such file or directory");
  // A pipe is refused without waiting for a writer; so is a folder.
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  EXPECT_EQ(errorOf(path), "Cannot open file \"" + path + "\": not a regular file");
  EXPECT_EQ(errorOf(BINARY_DIR),
            std::string("Cannot open file \"") + BINARY_DIR + "\": not a regular file");
}

}  // namespace

namespace {

// An EXIF block with text fields as given: (IFD, tag, format, bytes).
struct ExifText {
  ExifIfd Ifd;
  ExifTag Tag;
  ExifFormat Format;
  std::string Bytes;
};

// `exif_content_add_entry` takes its own reference, so the local one is released straight after.
// The component count equals the byte count, which holds for the one-byte ASCII, BYTE and
// UNDEFINED formats used here. The saved buffer is released with `std::free`.
std::vector<uint8_t> TextExif(const std::vector<ExifText>& fields, ExifByteOrder order) {
  ExifData* ed = exif_data_new();
  exif_data_set_byte_order(ed, order);
  for (const ExifText& f : fields) {
    ExifEntry* e = exif_entry_new();
    e->tag = f.Tag;
    exif_content_add_entry(ed->ifd[f.Ifd], e);
    e->format = f.Format;
    e->components = f.Bytes.size();
    e->size = static_cast<unsigned int>(f.Bytes.size());
    e->data = static_cast<unsigned char*>(std::malloc(f.Bytes.size()));
    std::memcpy(e->data, f.Bytes.data(), f.Bytes.size());
    exif_entry_unref(e);
  }
  unsigned char* data = nullptr;
  unsigned int size = 0;
  exif_data_save_data(ed, &data, &size);
  std::vector<uint8_t> out(data, data + size);
  std::free(data);
  exif_data_unref(ed);
  return out;
}

}  // namespace

TEST(ImageMeta, DescriptionFromImageDescriptionXPCommentOrUserComment) {
  using namespace std::string_literals;
  const ExifText description{EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, EXIF_FORMAT_ASCII,
                             "  \xC3\x85lesund harbour \0"s};
  const ExifText blank{EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, EXIF_FORMAT_ASCII, "    \0"s};
  const ExifText xp{EXIF_IFD_0, static_cast<ExifTag>(0x9C9C), EXIF_FORMAT_BYTE,
                    "F\0j\0o\0r\0d\0\0\0"s};
  const ExifText unicodeLE{EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED,
                           "UNICODE\0\xA3\x03\xCE\x03"s};
  const ExifText unicodeBE{EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED,
                           "UNICODE\0\x03\xA3\x03\xCE"s};
  const ExifText ascii{EXIF_IFD_EXIF, EXIF_TAG_USER_COMMENT, EXIF_FORMAT_UNDEFINED,
                       "ASCII\0\0\0dawn   "s};
  const ExifText latin1{EXIF_IFD_0, EXIF_TAG_IMAGE_DESCRIPTION, EXIF_FORMAT_ASCII, "\xC5lesund\0"s};
  struct Case {
    std::vector<ExifText> Fields;
    ExifByteOrder Order;
    std::string Expected;
  };
  // A non-blank `ImageDescription` wins over the other fields and is trimmed of spaces and NUL. A
  // blank one falls through to tag 0x9C9C, two bytes per character, low byte first. A UserComment
  // labelled "UNICODE" follows the block's byte order, so both orders give the same text. "ASCII"
  // drops trailing spaces. A byte that is not valid UTF-8 is re-encoded as two bytes.
  const std::vector<Case> cases = {
      {{description, xp, ascii}, EXIF_BYTE_ORDER_INTEL, "\xC3\x85lesund harbour"},
      {{blank, xp, ascii}, EXIF_BYTE_ORDER_INTEL, "Fjord"},
      {{unicodeLE}, EXIF_BYTE_ORDER_INTEL, "\xCE\xA3\xCF\x8E"},
      {{unicodeBE}, EXIF_BYTE_ORDER_MOTOROLA, "\xCE\xA3\xCF\x8E"},
      {{ascii}, EXIF_BYTE_ORDER_MOTOROLA, "dawn"},
      {{latin1}, EXIF_BYTE_ORDER_INTEL, "\xC3\x85lesund"},
      {{blank}, EXIF_BYTE_ORDER_INTEL, ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Bytes jpeg = InsertExifSegment(SmallJpeg(), TextExif(cases[i].Fields, cases[i].Order));
    EXPECT_EQ(ReadImageMetaBytes(jpeg.data(), jpeg.size()).Description, cases[i].Expected)
        << "case " << i;
  }
}
