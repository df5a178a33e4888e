/*
 * Checks how the bitmap definition tags (DefineBits, the JPEG2 and JPEG3 variants and both
 * lossless forms) lay out their records. It also checks how their data streams are owned, lent,
 * shared and copied. Small factories build tags whose own Data stream is filled from hex. A table
 * of cases is compared byte for byte with the written record and, where a row allows it, read back
 * into a blank tag. Separate tests cover the events that replace Data or AlphaData, the JPEG3
 * alpha offset, a file on disk as data, streams too short for their size, and Assign against
 * DeepAssign.
 */
#include <cstdio>
#include <filesystem>
#include <memory>

#include "DataTagsTestUtil.h"
#include "TestUtil.h"
#include "swf/BitmapTags.h"

namespace {

using namespace datatags;

// The default-built tag that a written record is read back into, returned through its base type so
// one table can hold every tag kind.
template <typename T>
std::unique_ptr<TSWFObject> Blank() {
  return std::make_unique<T>();
}

// DataSize is set to the number of bytes put in the owned stream, so the whole stream is written
// unless a case lowers DataSize afterwards.
template <typename T>
std::unique_ptr<T> Jpeg(uint16_t id, const std::string& data) {
  auto t = std::make_unique<T>();
  t->CharacterId = id;
  Fill(*t, data);
  return t;
}

// The alpha bytes go into the tag's own alpha stream, and AlphaDataSize is set to their count,
// since a larger size makes the write fail (see MissingDataBytesFailTheWrite).
std::unique_ptr<TSWFDefineBitsJPEG3> Jpeg3(uint16_t id, const std::string& data,
                                           const std::string& alpha) {
  auto t = Jpeg<TSWFDefineBitsJPEG3>(id, data);
  Bytes a = Hex(alpha);
  t->GetAlphaData().Write(a.data(), a.size());
  t->AlphaDataSize = static_cast<int32_t>(a.size());
  return t;
}

// Id 1 and a 3 by 2 bitmap are fixed, so every lossless body starts 01 00, format, 03 00, 02 00;
// only format 3 then adds the colour-table byte before the data.
template <typename T>
std::unique_ptr<T> Lossless(uint8_t format, uint8_t tableSize, const std::string& data) {
  auto t = std::make_unique<T>();
  t->CharacterId = 1;
  t->BitmapFormat = format;
  t->BitmapColorTableSize = tableSize;
  t->BitmapWidth = 3;
  t->BitmapHeight = 2;
  Fill(*t, data);
  return t;
}

TEST(BitmapTags, WriteRecordsAsTheFileFormatSays) {
  // A header is a little-endian UI16 of the tag code shifted left six bits plus the body length;
  // JPEG2 (21) with a 14-byte body gives 0x54E, written 4E 05. A JPEG3 body is id, a UI32 count of
  // the JPEG bytes, the JPEG bytes, then the alpha bytes.
  const TWriteCase cases[] = {
      // A complete JPEG stream gets FF D9 FF D8 in front and no end marker:
      // the body is 6 bytes longer than the data.
      {"JPEG2 complete JPEG",
       [] { return Jpeg<TSWFDefineBitsJPEG2>(1, "FF D8 FF E0 00 10 FF D9"); },
       Blank<TSWFDefineBitsJPEG2>, "4E 05 01 00 FF D9 FF D8 FF D8 FF E0 00 10 FF D9", true},
      {"JPEG2 data without markers", [] { return Jpeg<TSWFDefineBitsJPEG2>(1, "11 22 33"); },
       Blank<TSWFDefineBitsJPEG2>, "49 05 01 00 FF D8 11 22 33 FF D9", true},
      {"JPEG2 without data", [] { return Jpeg<TSWFDefineBitsJPEG2>(1, ""); },
       Blank<TSWFDefineBitsJPEG2>, "46 05 01 00 FF D8 FF D9", true},
      {"DefineBits writes the same body", [] { return Jpeg<TSWFDefineBits>(1, "11 22 33"); },
       Blank<TSWFDefineBits>, "89 01 01 00 FF D8 11 22 33 FF D9", true},
      {"DataSize writes only the first bytes",
       [] {
         // Only FF D8 AA is written; it still starts with FF D8, so it counts as complete and gets
         // the FF D9 FF D8 prefix: 2 + 4 + 3 = 9 bytes (49).
         auto t = Jpeg<TSWFDefineBitsJPEG2>(0x1234, "FF D8 AA BB");
         t->DataSize = 3;
         return t;
       },
       Blank<TSWFDefineBitsJPEG2>, "49 05 34 12 FF D9 FF D8 FF D8 AA", true},
      {"one byte of FF D8 is no complete JPEG",
       [] {
         // With DataSize 1 only FF is written; lacking FF D8 it is wrapped as FF D8 FF FF D9, a
         // 7-byte body (47).
         auto t = Jpeg<TSWFDefineBitsJPEG2>(1, "FF D8");
         t->DataSize = 1;
         return t;
       },
       Blank<TSWFDefineBitsJPEG2>, "47 05 01 00 FF D8 FF FF D9", true},
      {"event replaces Data and the markers",
       [] {
         // The event's bytes take the place of the data and both markers. The round trip is off,
         // because AB CD read back as data would get FF D8 ... FF D9 around it on the next write.
         auto t = Jpeg<TSWFDefineBitsJPEG2>(1, "FF D8 99");
         t->OnDataWrite = Writes(Hex("AB CD"));
         return t;
       },
       Blank<TSWFDefineBitsJPEG2>, "44 05 01 00 AB CD", false},
      {"JPEG3 with bare JPEG data and alpha",
       [] { return Jpeg3(2, "AA BB", "78 9C 63 00 00 00 01 00 01"); }, Blank<TSWFDefineBitsJPEG3>,
       "D5 08 02 00 06 00 00 00 FF D8 AA BB FF D9 78 9C 63 00 00 00 01 00 01", true},
      {"JPEG3 with complete JPEG, no alpha", [] { return Jpeg3(3, "FF D8 FF D9", ""); },
       Blank<TSWFDefineBitsJPEG3>, "CE 08 03 00 08 00 00 00 FF D9 FF D8 FF D8 FF D9", true},
      {"JPEG3 alpha event replaces AlphaData",
       [] {
         // Empty data still writes FF D8 FF D9, so the offset is 4 and the body is 2 + 4 + 4 + 1 =
         // 11 bytes (CB), with the event's EE written instead of the three alpha bytes.
         auto t = Jpeg3(3, "", "01 02 03");
         t->OnAlphaDataWrite = Writes(Hex("EE"));
         return t;
       },
       Blank<TSWFDefineBitsJPEG3>, "CB 08 03 00 04 00 00 00 FF D8 FF D9 EE", true},
      // Lossless tags always take the long header, however short the body.
      {"Lossless format 5 has no colour-table byte",
       [] { return Lossless<TSWFDefineBitsLossless>(5, 7, "78 9C 01 02"); },
       Blank<TSWFDefineBitsLossless>, "3F 05 0B 00 00 00 01 00 05 03 00 02 00 78 9C 01 02", true},
      {"Lossless format 3 with 256 colours",
       [] { return Lossless<TSWFDefineBitsLossless>(3, 255, "78 9C 01 02"); },
       Blank<TSWFDefineBitsLossless>, "3F 05 0C 00 00 00 01 00 03 03 00 02 00 FF 78 9C 01 02",
       true},
      {"Lossless format 4 has no colour-table byte",
       [] { return Lossless<TSWFDefineBitsLossless>(4, 9, ""); }, Blank<TSWFDefineBitsLossless>,
       "3F 05 07 00 00 00 01 00 04 03 00 02 00", true},
      {"Lossless unknown format written unchanged",
       [] { return Lossless<TSWFDefineBitsLossless>(9, 4, "AA"); }, Blank<TSWFDefineBitsLossless>,
       "3F 05 08 00 00 00 01 00 09 03 00 02 00 AA", true},
      {"Lossless with a 20-byte body keeps the long header",
       [] {
         // Thirteen data bytes give a 20-byte body, far below 63, yet the header keeps the
         // six-byte form with length 14 00 00 00.
         return Lossless<TSWFDefineBitsLossless>(5, 0, "00 01 02 03 04 05 06 07 08 09 0A 0B 0C");
       },
       Blank<TSWFDefineBitsLossless>,
       "3F 05 14 00 00 00 01 00 05 03 00 02 00 00 01 02 03 04 05 06 07 08 09 0A 0B 0C", true},
      {"Lossless2 format 5", [] { return Lossless<TSWFDefineBitsLossless2>(5, 0, "78 9C"); },
       Blank<TSWFDefineBitsLossless2>, "3F 09 09 00 00 00 01 00 05 03 00 02 00 78 9C", true},
  };
  CheckWriteCases(std::begin(cases), std::end(cases));
}

TEST(BitmapTags, Jpeg3AlphaOffsetCountsTheBytesTheEventWrote) {
  TSWFDefineBitsJPEG3 t;
  t.CharacterId = 5;
  Bytes jpeg(1000, 0x5A), alpha(300, 0xA5);
  t.OnDataWrite = Writes(jpeg);
  t.OnAlphaDataWrite = Writes(alpha);
  Bytes rec = WriteToBytes(t);
  // 2 id + 4 offset + 1000 data + 300 alpha = 1306. The header is FF 08 (code 35 with length bits
  // 0x3F), then 1A 05 00 00 = 1306, then id 05 00 and offset E8 03 00 00 = 1000.
  EXPECT_EQ(t.BodySize, 1306u);
  ASSERT_EQ(rec.size(), 6u + 1306u);
  EXPECT_EQ(ToHex(Bytes(rec.begin(), rec.begin() + 12)), "FF 08 1A 05 00 00 05 00 E8 03 00 00");
  // Index 12 is the first data byte: 6 header bytes, 2 id bytes, 4 offset bytes; 1000 bytes later
  // the alpha starts.
  EXPECT_EQ(rec[12], 0x5A);
  EXPECT_EQ(rec[12 + 999], 0x5A);
  EXPECT_EQ(rec[12 + 1000], 0xA5);
  EXPECT_EQ(rec.back(), 0xA5);
}

TEST(BitmapTags, Jpeg3OffsetIsRightWhenTheBodyDoesNotStartTheStream) {
  TSWFDefineBitsJPEG3 t;
  t.OnDataWrite = Writes(Hex("01 02 03"));
  t.OnAlphaDataWrite = Writes(Hex("04"));
  // The body starts one byte into the stream, yet the offset is 3, the count of bytes the data
  // event wrote, not a stream position.
  Bytes out = WriteWith([&](TBitsEngine& be) {
    be.WriteUI8(0xEE);
    t.WriteBody(be);
  });
  EXPECT_EQ(ToHex(out), "EE 00 00 03 00 00 00 01 02 03 04");
}

TEST(BitmapTags, EventsAreCalledOnceWithTheTagAndItsBodyEngine) {
  TSWFDefineBitsJPEG3 t;
  Fill(t, "11 22");
  int calls = 0, alphaCalls = 0;
  TSWFDataObject* sender = nullptr;
  // The event's single byte 77 replaces Fill's 11 22 and the markers, so the offset written is 1.
  t.OnDataWrite = [&](TSWFDataObject& s, TBitsEngine& be) {
    ++calls;
    sender = &s;
    be.WriteUI8(0x77);
  };
  t.OnAlphaDataWrite = Writes(Hex("88"), &alphaCalls);
  EXPECT_EQ(ToHex(BodyOf(t)), "00 00 01 00 00 00 77 88");
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(alphaCalls, 1);
  EXPECT_EQ(sender, &t);
}

TEST(BitmapTags, DataCanBeAFileOnDisk) {
  const std::string name =
      (std::filesystem::temp_directory_path() / "bitmaptags_test_data.jpg").string();
  {
    // The inner scope closes the file before it is opened again for reading.
    TFileStream f(name, TFileMode::Create);
    Bytes b = Hex("FF D8 01 02 03 FF D9");
    f.Write(b.data(), b.size());
    f.Close();
  }
  {
    // f is declared before the tag, so this lent stream outlives the tag that reads from it.
    TFileStream f(name, TFileMode::OpenRead);
    TSWFDefineBitsJPEG2 t;
    t.CharacterId = 1;
    t.SetData(&f);
    t.DataSize = 7;
    EXPECT_FALSE(t.OwnsData());
    EXPECT_EQ(ToHex(BodyOf(t)), "01 00 FF D9 FF D8 FF D8 01 02 03 FF D9");
    // A second write gives the same bytes: the data is read from its start.
    EXPECT_EQ(ToHex(BodyOf(t)), "01 00 FF D9 FF D8 FF D8 01 02 03 FF D9");
    // One byte more than the 7-byte file makes the write throw rather than write short.
    t.DataSize = 8;
    EXPECT_THROW(BodyOf(t), EStreamError);
  }
  std::remove(name.c_str());
}

TEST(BitmapTags, MissingDataBytesFailTheWrite) {
  // The write fails when DataSize exceeds the stream, when a size is set with no stream at all,
  // and when AlphaDataSize is set with no alpha stream.
  TSWFDefineBitsLossless t;
  Fill(t, "01 02 03");
  t.DataSize = 4;
  EXPECT_THROW(WriteToBytes(t), EStreamError);
  TSWFDefineBitsJPEG2 none;
  none.DataSize = 2;
  EXPECT_THROW(WriteToBytes(none), EStreamError);
  TSWFDefineBitsJPEG3 alpha;
  alpha.AlphaDataSize = 1;
  EXPECT_THROW(WriteToBytes(alpha), EStreamError);
}

TEST(BitmapTags, RequiredVersionsAndTagCodes) {
  struct Case {
    std::unique_ptr<TSWFObject> tag;
    uint16_t code;
    uint8_t version;
  };
  // Tag code, required version and ObjectTier 0 for each of the five bitmap tags.
  Case cases[] = {
      {std::make_unique<TSWFDefineBits>(), 6, 1},
      {std::make_unique<TSWFDefineBitsJPEG2>(), 21, 2},
      {std::make_unique<TSWFDefineBitsJPEG3>(), 35, 3},
      {std::make_unique<TSWFDefineBitsLossless>(), 20, 2},
      {std::make_unique<TSWFDefineBitsLossless2>(), 36, 3},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(c.tag->TagCode, c.code);
    EXPECT_EQ(c.tag->RequiredVersion(), c.version);
    EXPECT_EQ(c.tag->ObjectTier(), 0);
  }
}

// ---------------------------------------------------------------- data stream

TEST(BitmapTags, GetDataCreatesAnOwnedStreamAndSetDataLendsOne) {
  TSWFDefineBitsJPEG2 t;
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_FALSE(t.OwnsData());
  // GetData creates an owned memory stream on first use and returns that same stream afterwards.
  TStream& own = t.GetData();
  EXPECT_NE(dynamic_cast<TMemoryStream*>(&own), nullptr);
  EXPECT_TRUE(t.OwnsData());
  EXPECT_EQ(&t.GetData(), &own);

  t.SetDataSize(5);  // a memory stream follows DataSize
  EXPECT_EQ(own.Size(), 5);
  EXPECT_EQ(t.DataSize, 5);

  TMemoryStream lent(Hex("01 02"));
  // A lent stream replaces the owned one and leaves the tag not owning its data.
  t.SetData(&lent);
  EXPECT_EQ(t.Data(), &lent);
  EXPECT_FALSE(t.OwnsData());
  t.SetData(&lent);  // its own stream again: nothing changes
  EXPECT_EQ(t.Data(), &lent);
  t.SetData(nullptr);
  EXPECT_EQ(t.Data(), nullptr);
  EXPECT_EQ(lent.Size(), 2);  // a lent stream is never touched by SetData

  // AdoptData hands the tag a stream it then owns.
  t.AdoptData(std::make_unique<TMemoryStream>(Hex("09")));
  EXPECT_TRUE(t.OwnsData());
  t.SetData(t.Data());  // handing a tag its own stream keeps it owned
  EXPECT_TRUE(t.OwnsData());
  EXPECT_EQ(ToHex(StreamBytes(t.Data())), "09");
}

TEST(BitmapTags, AssignFromAnEventCopiesOnlyTheEvent) {
  TSWFDefineBitsJPEG2 src;
  src.CharacterId = 9;
  src.OnDataWrite = Writes(Hex("AB"));
  TSWFDefineBitsJPEG2 dst;
  Fill(dst, "11 22");
  TStream* before = dst.Data();
  // CharacterId 9 and the event are copied, but dst keeps its own stream and DataSize 2; the
  // copied event then writes AB in place of dst's 11 22.
  dst.Assign(src);
  EXPECT_EQ(dst.Data(), before);
  EXPECT_TRUE(dst.OwnsData());
  EXPECT_EQ(dst.DataSize, 2);
  EXPECT_EQ(ToHex(BodyOf(dst)), "09 00 AB");
}

TEST(BitmapTags, AssignWithoutAnEventSharesTheStream) {
  auto src = Jpeg<TSWFDefineBitsJPEG2>(4, "FF D8 01 02");
  src->DataSize = 3;
  auto dst = std::make_unique<TSWFDefineBitsJPEG2>();
  dst->OnDataWrite = Writes(Hex("EE"));  // dropped: the copy writes what it shares
  // dst points at src's stream without owning it, and its own event is cleared, so both write FF
  // D8 01 from the same bytes.
  dst->Assign(*src);
  EXPECT_EQ(dst->Data(), src->Data());
  EXPECT_FALSE(dst->OwnsData());
  EXPECT_TRUE(src->OwnsData());
  EXPECT_EQ(dst->DataSize, 3);
  EXPECT_FALSE(dst->OnDataWrite);
  EXPECT_EQ(src->Data()->Size(), 4);  // the shared stream keeps all its bytes
  EXPECT_EQ(ToHex(BodyOf(*dst)), ToHex(BodyOf(*src)));
  dst.reset();  // the sharer goes first; the creator's stream lives on
  EXPECT_EQ(ToHex(BodyOf(*src)), "04 00 FF D9 FF D8 FF D8 01");
}

TEST(BitmapTags, DeepAssignCopiesTheBytesTheSourceWrites) {
  auto src = Jpeg3(6, "FF D8 01 02 03", "0A 0B 0C");
  src->DataSize = 4;
  Bytes expected = BodyOf(*src);  // leaves both streams at their ends
  TSWFDefineBitsJPEG3 dst;
  // DeepAssign copies DataSize (4) bytes from the start of the data stream, though the earlier
  // write left it at its end, and all three alpha bytes, into streams dst owns.
  dst.DeepAssign(*src);
  EXPECT_TRUE(dst.OwnsData());
  EXPECT_TRUE(dst.OwnsAlphaData());
  EXPECT_NE(dst.Data(), src->Data());
  EXPECT_NE(dst.AlphaData(), src->AlphaData());
  EXPECT_EQ(ToHex(StreamBytes(dst.Data())), "FF D8 01 02");
  EXPECT_EQ(ToHex(StreamBytes(dst.AlphaData())), "0A 0B 0C");
  // Changing or dropping the source no longer affects the copy.
  src->Data()->SetPosition(0);
  // Overwrites the source's first byte; dst's copy is unaffected.
  src->Data()->WriteByte(0);
  src.reset();
  EXPECT_EQ(ToHex(BodyOf(dst)), ToHex(expected));
}

TEST(BitmapTags, DeepAssignWithoutDataSizeKeepsTheStreamShared) {
  TMemoryStream mem(Hex("01 02"));
  TSWFDefineBitsJPEG2 src;
  src.SetData(&mem);
  src.DataSize = 0;  // nothing to copy: the stream stays shared
  TSWFDefineBitsJPEG2 dst;
  dst.DeepAssign(src);
  EXPECT_EQ(dst.Data(), &mem);
  EXPECT_FALSE(dst.OwnsData());
}

TEST(BitmapTags, DeepAssignOfTooFewBytesFails) {
  TSWFDefineBitsLossless src;
  Fill(src, "01 02");
  src.DataSize = 3;
  TSWFDefineBitsLossless dst;
  // The source stream holds 2 bytes but claims 3, so the copy throws.
  EXPECT_THROW(dst.DeepAssign(src), EStreamError);
}

TEST(BitmapTags, AssignCopiesTheBitmapFields) {
  auto src = Lossless<TSWFDefineBitsLossless2>(3, 15, "78 9C");
  src->BitmapWidth = 640;
  src->BitmapHeight = 480;
  src->CharacterId = 77;
  TSWFDefineBitsLossless2 dst;
  dst.Assign(*src);
  // 4D 00 is id 77, 03 the format, 80 02 = 640, E0 01 = 480, 0F the colour-table size kept because
  // the format is 3, then the data.
  EXPECT_EQ(ToHex(BodyOf(dst)), "4D 00 03 80 02 E0 01 0F 78 9C");
  dst.Assign(dst);  // assigning a tag to itself changes nothing
  EXPECT_EQ(ToHex(BodyOf(dst)), "4D 00 03 80 02 E0 01 0F 78 9C");
  // Assign leaves the tag code at 36.
  EXPECT_EQ(dst.TagCode, 36);
}

}  // namespace
