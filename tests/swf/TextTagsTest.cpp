// Text tags: DefineText, DefineText2 and their text records, DefineEditText.
#include <climits>
#include <memory>

#include "DataTagsTestUtil.h"
#include "TestUtil.h"
#include "swf/TextTags.h"

namespace {

using datatags::TWriteCase;

TSWFTextRecord Record(std::vector<TSWFGlyphEntry> glyphs) {
  TSWFTextRecord r;
  r.Glyphs = std::move(glyphs);
  return r;
}

TEST(TextTags, WriteTheirBodiesAndReadThemBack) {
  const TWriteCase cases[] = {
      // Empty bounds and matrix; glyph indices in 1 bit, advances in 9;
      // the record: all four style flags, font 1, red, x 20, y 40, height
      // 240, two glyphs (0, 200) (1, 180); then the end flag.
      {"DefineText: one record with font, colour and both offsets",
       [] {
         auto t = std::make_unique<TSWFDefineText>();
         t->CharacterId = 3;
         TSWFTextRecord r = Record({{0, 200}, {1, 180}});
         r.HasFont = r.HasColor = r.HasXOffset = r.HasYOffset = true;
         r.FontId = 1;
         r.Color.SetRGB(MakeRGBRec(0xFF, 0, 0));
         r.XOffset = 20;
         r.YOffset = 40;
         r.TextHeight = 240;
         t->Records.push_back(r);
         return t;
       },
       [] { return std::make_unique<TSWFDefineText>(); },
       "D7 02 03 00 00 00 01 09 8F 01 00 FF 00 00 14 00 28 00 F0 00 02 32 2B 40 00", true},
      // Bounds -20..20 x -10..10 (6-bit values), a translation by (100, 50),
      // 3-bit glyph fields, an RGBA colour, and a second record that only
      // moves the pen back.
      {"DefineText2: RGBA colour, a matrix and a second record",
       [] {
         auto t = std::make_unique<TSWFDefineText2>();
         t->CharacterId = 1;
         t->TextBounds.Xmin = -20;
         t->TextBounds.Xmax = 20;
         t->TextBounds.Ymin = -10;
         t->TextBounds.Ymax = 10;
         t->TextMatrix.SetTranslate(100, 50);
         TSWFTextRecord a = Record({{5, -3}});
         a.HasColor = true;
         a.Color.SetRGBA(PackRGBA(1, 2, 3, 0x80));
         t->Records.push_back(a);
         TSWFTextRecord b = Record({});
         b.HasXOffset = true;
         b.XOffset = -1;
         t->Records.push_back(b);
         return t;
       },
       [] { return std::make_unique<TSWFDefineText2>(); },
       "57 08 01 00 35 8A 6C 50 10 C8 64 03 03 84 01 02 03 80 01 B4 81 FF FF 00 00", true},
      {"DefineEditText: nothing optional",
       [] {
         auto t = std::make_unique<TSWFDefineEditText>();
         t->CharacterId = 4;
         return t;
       },
       [] { return std::make_unique<TSWFDefineEditText>(); }, "46 09 04 00 00 00 00 00", true},
      // Flags FF: text, word wrap, multiline, password, read-only, colour,
      // maximum length, font; F9: font class, auto size, layout, no select,
      // border, outlines.
      {"DefineEditText: every optional part",
       [] {
         auto t = std::make_unique<TSWFDefineEditText>();
         t->CharacterId = 4;
         t->HasText = t->WordWrap = t->Multiline = t->Password = t->ReadOnly = true;
         t->HasTextColor = t->HasMaxLength = t->HasFont = true;
         t->HasFontClass = t->AutoSize = t->HasLayout = t->NoSelect = t->Border = true;
         t->UseOutlines = true;
         t->FontId = 2;
         t->FontClass = "F";
         t->FontHeight = 240;
         t->TextColor.SetRGBA(PackRGBA(0x10, 0x20, 0x30, 0xFF));
         t->MaxLength = 9;
         t->Align = textalign::Center;
         t->LeftMargin = 1;
         t->RightMargin = 2;
         t->Indent = 3;
         t->Leading = -4;
         t->VariableName = "v";
         t->InitialText = "\xC3\xA9";
         return t;
       },
       [] { return std::make_unique<TSWFDefineEditText>(); },
       "5F 09 04 00 00 FF F9 02 00 46 00 F0 00 10 20 30 FF 09 00 02 01 00 02 00 03 00 FC FF 76 "
       "00 C3 A9 00",
       true},
  };
  datatags::CheckWriteCases(std::begin(cases), std::end(cases));
}

TEST(TextTags, ReadingKeepsTheRecords) {
  TSWFDefineText2 t;
  TSWFTextRecord r = Record({{300, -70}, {2, 70000}});
  r.HasFont = true;
  r.FontId = 7;
  r.TextHeight = 480;
  t.Records.push_back(r);
  TSWFDefineText2 back;
  RoundTrip(t, back);
  EXPECT_EQ(back.GlyphBits, 9);
  EXPECT_EQ(back.AdvanceBits, 18);
  ASSERT_EQ(back.Records.size(), 1u);
  EXPECT_EQ(back.Records[0].Glyphs, r.Glyphs);
  EXPECT_EQ(back.Records[0].FontId, 7);
  EXPECT_EQ(back.Records[0].TextHeight, 480);
  EXPECT_FALSE(back.Records[0].HasColor);
}

TEST(TextTags, WritingRejectsWhatTheFieldsCannotHold) {
  TSWFDefineText many;
  many.Records.push_back(Record(std::vector<TSWFGlyphEntry>(256)));
  EXPECT_THROW(WriteToBytes(many), ETextError);
  TSWFDefineText far;
  far.Records.push_back(Record({{0, INT32_MIN}}));
  EXPECT_THROW(WriteToBytes(far), ETextError);
}

TEST(TextTags, HostileBodiesEndInAnError) {
  const char* bodies[] = {
      "01 00 00 00 01 01",              // no end flag
      "01 00 00 00 01 01 88 01 00",     // a record cut in its font fields
      "01 00 00 00 01 01 80 09 00",     // nine glyphs announced, none there
      "01 00 00 00 40 01 80 01 00 00",  // 64-bit glyph indices
  };
  for (const char* body : bodies) {
    TSWFDefineText t;
    EXPECT_THROW(datatags::ReadHexBody(t, body), EFlashError) << body;
  }
  TSWFDefineEditText e;
  EXPECT_THROW(datatags::ReadHexBody(e, "01 00 00 80 00 00"), EFlashError);  // text missing
}

}  // namespace
