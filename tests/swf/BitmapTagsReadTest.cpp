/*
 * These tests check how the bodies of JPEG and lossless bitmap tags are read. Hex bodies go
 * through the data-tag test helpers, and each test checks the character ID, the data and alpha
 * bytes split out of the body, and where the stream was left. Bodies that are too short or
 * inconsistent must throw EFlashError. Sizes running past the stream throw EStreamError before any
 * data is kept.
 */
#include <functional>
#include <memory>

#include "DataTagsTestUtil.h"
#include "TestUtil.h"
#include "swf/BitmapTags.h"

namespace {

using namespace datatags;

// Written and read back, a complete JPEG file keeps all 10 bytes, its start and end markers
// included.
TEST(BitmapTagsRead, Jpeg2FromACompleteJpegGivesBackTheFileBytes) {
  const std::string file = "FF D8 FF DB 00 04 01 02 FF D9";
  TSWFDefineBitsJPEG2 t;
  t.CharacterId = 3;
  Fill(t, file);
  TSWFDefineBitsJPEG2 back;
  RoundTrip(t, back);
  EXPECT_EQ(back.CharacterId, 3);
  EXPECT_EQ(back.DataSize, 10);
  EXPECT_EQ(ToHex(DataBytes(back)), file);
}

TEST(BitmapTagsRead, JpegBodiesOfBothFramings) {
  struct Case {
    const char* name;
    const char* body;
    uint16_t id;
    const char* data;
  };
  const Case cases[] = {
      // As the image composer's event writes a JPEG file.
      {"FF D9 FF D8 + file", "01 00 FF D9 FF D8 FF D8 AA FF D9", 1, "FF D8 AA FF D9"},
      {"FF D8 + data + FF D9", "02 00 FF D8 11 22 FF D9", 2, "11 22"},
      {"markers only", "03 00 FF D8 FF D9", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSWFDefineBits t;
    ReadHexBody(t, c.body);
    EXPECT_EQ(t.CharacterId, c.id);
    // The data stream is rewound to 0 after reading.
    EXPECT_EQ(t.Data()->Position(), 0);
    EXPECT_EQ(ToHex(DataBytes(t)), ToHex(Hex(c.data)));
  }
}

TEST(BitmapTagsRead, Jpeg3SplitsJpegAndAlphaAtTheOffset) {
  TSWFDefineBitsJPEG3 t;
  // Offset 7 counts the JPEG bytes after the ID and offset field, FF D9 FF D8 FF D8 01. The
  // leading FF D9 FF D8 is then stripped, and the 3 remaining bytes are the alpha data.
  ReadHexBody(t, "07 00 07 00 00 00 FF D9 FF D8 FF D8 01 78 9C 03");
  EXPECT_EQ(t.CharacterId, 7);
  EXPECT_EQ(ToHex(DataBytes(t)), "FF D8 01");
  EXPECT_EQ(t.AlphaDataSize, 3);
  EXPECT_EQ(t.AlphaData()->Position(), 0);
  EXPECT_EQ(ToHex(StreamBytes(t.AlphaData())), "78 9C 03");
}

TEST(BitmapTagsRead, LosslessReadsTheTableByteOnlyForFormat3) {
  TSWFDefineBitsLossless t;
  // Format 3 reads one table-size byte, FF giving 255, before the data; format 5 does not, so FF
  // stays in the data and the size stays 0.
  ReadHexBody(t, "01 00 03 03 00 02 00 FF 78 9C");
  EXPECT_EQ(t.BitmapFormat, 3);
  EXPECT_EQ(t.BitmapWidth, 3);
  EXPECT_EQ(t.BitmapHeight, 2);
  EXPECT_EQ(t.BitmapColorTableSize, 255);
  EXPECT_EQ(ToHex(DataBytes(t)), "78 9C");
  TSWFDefineBitsLossless2 t2;
  ReadHexBody(t2, "01 00 05 03 00 02 00 FF 78 9C");
  EXPECT_EQ(t2.BitmapColorTableSize, 0);
  EXPECT_EQ(ToHex(DataBytes(t2)), "FF 78 9C");
}

TEST(BitmapTagsRead, ReadingReplacesWhatALentStreamHeld) {
  TMemoryStream lent(Hex("01 02 03 04 05 06 07 08"));
  TSWFDefineBitsLossless t;
  // A stream lent before reading is kept: its eight bytes are replaced by the two data bytes, and
  // Data() still returns it.
  t.SetData(&lent);
  ReadHexBody(t, "01 00 05 03 00 02 00 AA BB");
  EXPECT_EQ(t.Data(), &lent);
  EXPECT_EQ(ToHex(lent.Bytes()), "AA BB");
  EXPECT_EQ(t.DataSize, 2);
}

TEST(BitmapTagsRead, BadBodiesFailWithAnEngineError) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSWFObject>()> make;
    const char* body;
  };
  auto jpeg2 = [] { return std::make_unique<TSWFDefineBitsJPEG2>(); };
  auto jpeg3 = [] { return std::make_unique<TSWFDefineBitsJPEG3>(); };
  auto lossless = [] { return std::make_unique<TSWFDefineBitsLossless>(); };
  const Case cases[] = {
      {"JPEG2 empty body", jpeg2, ""},
      {"JPEG2 half an ID", jpeg2, "01"},
      {"JPEG2 body under 6 bytes", jpeg2, "01 00 FF D8 FF"},
      {"JPEG2 FF D9 without FF D8", jpeg2, "01 00 FF D9 FF"},
      {"JPEG3 without offset", jpeg3, "01 00 04 00"},
      {"JPEG3 offset 0", jpeg3, "01 00 00 00 00 00 FF D8 FF D9"},
      {"JPEG3 offset 3", jpeg3, "01 00 03 00 00 00 FF D8 FF D9"},
      {"JPEG3 offset past the body", jpeg3, "01 00 05 00 00 00 FF D8 FF D9"},
      {"JPEG3 offset 4 GB", jpeg3, "01 00 FF FF FF FF FF D8 FF D9"},
      {"Lossless without height", lossless, "01 00 05 03 00 02"},
      {"Lossless format 3 without table byte", lossless, "01 00 03 03 00 02 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = c.make();
    EXPECT_THROW(ReadHexBody(*t, c.body), EFlashError);
  }
}

TEST(BitmapTagsRead, ReadersStayInsideTheBody) {
  // The stream goes on past the body; the reader takes BodySize bytes only.
  TMemoryStream ms(Hex("01 00 05 03 00 02 00 AA BB CC DD"));
  TBitsEngine be(ms);
  TSWFDefineBitsLossless t;
  // BodySize 9 covers the 7 header bytes plus AA BB; CC DD are left unread.
  t.BodySize = 9;
  t.ReadBody(be);
  EXPECT_EQ(ToHex(DataBytes(t)), "AA BB");
  EXPECT_EQ(ms.Position(), 9);

  // A body length beyond the stream (a cut file) fails before allocating.
  TMemoryStream cut(Hex("01 00 FF D8 AA BB"));
  TBitsEngine be2(cut);
  TSWFDefineBitsJPEG2 j;
  // A body size near 4 GB on a 6-byte stream must fail with DataSize still 0.
  j.BodySize = 0xFFFFFFF0u;
  EXPECT_THROW(j.ReadBody(be2), EStreamError);
  EXPECT_EQ(j.DataSize, 0);

  // A JPEG3 whose offset points past a short body stops at the body's end.
  TMemoryStream more(Hex("01 00 06 00 00 00 FF D8 01 02 FF D9 99"));
  TBitsEngine be3(more);
  TSWFDefineBitsJPEG3 j3;
  // The 11-byte body ends after FF, leaving 5 JPEG bytes where offset 6 needs 6; the reader must
  // not take D9 from beyond the body.
  j3.BodySize = 11;
  EXPECT_THROW(j3.ReadBody(be3), EStreamError);
}

}  // namespace
