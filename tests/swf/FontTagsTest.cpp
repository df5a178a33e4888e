// Font tags: DefineFont3 (outlines, codes, layout tables), DefineFontAlignZones
// and DefineFontName.
#include <memory>

#include "DataTagsTestUtil.h"
#include "TestUtil.h"
#include "swf/FontTags.h"

namespace {

using datatags::TWriteCase;

// A right triangle drawn with fill style 0: move to (0, 0), then (10, 0),
// (0, -10) and back.
void AddTriangle(TSWFFontGlyph& glyph) {
  // The move record selects fill style 1 as FillStyle0. The edges (10, 0), (0, -10) and (-10, 10)
  // sum to (0, 0), so the outline closes where it started.
  auto move = std::make_unique<TSWFStyleChangeRecord>();
  move->StateMoveTo = true;
  move->SetFillStyle0(1);
  glyph.Records.Add(std::move(move));
  glyph.Records.Add(std::make_unique<TSWFStraightEdgeRecord>(10, 0));
  glyph.Records.Add(std::make_unique<TSWFStraightEdgeRecord>(0, -10));
  glyph.Records.Add(std::make_unique<TSWFStraightEdgeRecord>(-10, 10));
}

// Factory for the empty DefineFont3 that a case reads its written body back into.
std::unique_ptr<TSWFObject> Font3() {
  return std::make_unique<TSWFDefineFont3>();
}

TEST(FontTags, WriteTheirBodiesAndReadThemBack) {
  // Each case gives a name, a factory for the tag to write, a factory for the tag to read into,
  // and the expected hex; CheckWriteCases runs them all.
  const TWriteCase cases[] = {
      {"DefineFont3 without glyphs: the code table follows the one offset",
       [] {
         auto f = std::make_unique<TSWFDefineFont3>();
         f->FontId = 2;
         f->FontName = "A";
         f->HasLayout = false;
         return f;
       },
       Font3, "CA 12 02 00 04 00 01 41 00 00 02 00", true},
      {"DefineFont3 with wide offsets asked for",
       [] {
         auto f = std::make_unique<TSWFDefineFont3>();
         f->FontId = 2;
         f->FontName = "A";
         f->HasLayout = false;
         f->WideOffsets = true;
         return f;
       },
       Font3, "CC 12 02 00 0C 00 01 41 00 00 04 00 00 00", true},
      // Flags 85: layout, wide codes, bold. Offsets from the offset table:
      // the glyph at 4, the code table at 4 + 9. The glyph: one fill bit,
      // no line bits; move to (0, 0) selecting fill 0 = 1; three edges; end.
      // Layout: ascent 100, descent 20, leading 5, advance 30, bounds
      // (0..10, -10..0), one kerning pair A A -3.
      {"DefineFont3 with one glyph and the layout tables",
       [] {
         auto f = std::make_unique<TSWFDefineFont3>();
         f->FontId = 1;
         f->FontName = "F";
         f->Bold = true;
         TSWFFontGlyph& g = f->AddGlyph();
         AddTriangle(g);
         g.Code = 'A';
         g.Advance = 30;
         g.Bounds.Xmax = 10;
         g.Bounds.Ymin = -10;
         f->Ascent = 100;
         f->Descent = 20;
         f->Leading = 5;
         f->Kerning.push_back({'A', 'A', -3});
         return f;
       },
       Font3,
       "EB 12 01 00 85 00 01 46 01 00 04 00 0D 00 "
       "10 0C 1C C5 66 DB 3D 94 00 "
       "41 00 64 00 14 00 05 00 1E 00 28 15 60 00 01 00 41 00 41 00 FD FF",
       true},
      {"DefineFont2 with byte codes",
       [] {
         auto f = std::make_unique<TSWFDefineFont3>();
         // The same class writes a DefineFont2 when TagCode says so. The reader factory sets the
         // same code, so the body is read back the same way.
         f->TagCode = tag::DefineFont2;
         f->WideCodes = false;
         f->HasLayout = false;
         f->FontName = "B";
         // 0xE9 fits the one-byte codes chosen by WideCodes = false.
         f->AddGlyph().Code = 0xE9;
         return f;
       },
       [] {
         auto f = std::make_unique<TSWFDefineFont3>();
         f->TagCode = tag::DefineFont2;
         return f;
       },
       // An empty glyph is its fill and line bits and the end record.
       "0F 0C 00 00 00 00 01 42 01 00 04 00 06 00 10 00 E9", true},
      {"DefineFontAlignZones: hint medium, one zone of two values, both masks",
       [] {
         auto z = std::make_unique<TSWFDefineFontAlignZones>();
         z->FontId = 1;
         z->CSMTableHint = 1;
         z->Zones.push_back({{{0x0000, 0x3C00}, {0x1234, 0x5678}}, true, true});
         return z;
       },
       [] { return std::make_unique<TSWFDefineFontAlignZones>(); },
       "4D 12 01 00 40 02 00 00 00 3C 34 12 78 56 03", true},
      {"DefineFontName: UTF-8 name and copyright",
       [] {
         auto n = std::make_unique<TSWFDefineFontName>();
         n->FontId = 1;
         n->FontName = "Sans";
         n->Copyright = "\xC2\xA9 X";
         return n;
       },
       [] { return std::make_unique<TSWFDefineFontName>(); },
       "0C 16 01 00 53 61 6E 73 00 C2 A9 20 58 00", true},
  };
  datatags::CheckWriteCases(std::begin(cases), std::end(cases));
}

TEST(FontTags, ReadingKeepsEveryField) {
  TSWFDefineFont3 f;
  f.FontId = 9;
  f.FontName = "Serif";
  f.Italic = f.SmallText = true;
  f.LanguageCode = 2;
  for (uint16_t code : {u'a', u'\u4E2D'}) {
    TSWFFontGlyph& g = f.AddGlyph();
    AddTriangle(g);
    g.Code = code;
    // The advance is the negated code as int16: -0x4E2D = -20013 fits, so the read-back value can
    // be compared exactly.
    g.Advance = static_cast<int16_t>(-code);
  }
  TSWFDefineFont3 back;
  RoundTrip(f, back);
  ASSERT_EQ(back.Glyphs.size(), 2u);
  EXPECT_EQ(back.Glyphs[1]->Code, 0x4E2D);
  EXPECT_EQ(back.Glyphs[1]->Advance, -0x4E2D);
  // AddTriangle made four records, and reading adds the end record as the fifth.
  EXPECT_EQ(back.Glyphs[0]->Records.Count(), 5u);  // with its end record
  EXPECT_EQ(back.FontName, "Serif");
  // Only the flags set on f come back; Bold and WideOffsets stay false for this small font.
  EXPECT_TRUE(back.Italic && back.SmallText && !back.Bold && !back.WideOffsets);
  EXPECT_EQ(back.LanguageCode, 2);
}

TEST(FontTags, LargeGlyphTablesTakeWideOffsets) {
  TSWFDefineFont3 f;
  f.HasLayout = false;
  // 2000 glyphs of 40 bytes: past what 16-bit offsets reach.
  for (int i = 0; i < 2000; ++i) {
    TSWFFontGlyph& g = f.AddGlyph();
    g.Code = static_cast<uint16_t>(i);
    for (int k = 0; k < 20; ++k)
      g.Records.Add(std::make_unique<TSWFStraightEdgeRecord>(1000, 1000));
  }
  TSWFDefineFont3 back;
  RoundTrip(f, back);
  // Writing f switches its own WideOffsets on, since 2000 * 40 = 80000 is beyond 65535.
  EXPECT_TRUE(f.WideOffsets);
  EXPECT_TRUE(back.WideOffsets);
  EXPECT_EQ(back.Glyphs.size(), 2000u);
}

TEST(FontTags, WritingRejectsWhatTheFieldsCannotHold) {
  TSWFDefineFont3 narrow;
  narrow.WideCodes = false;
  // Code 0x100 needs more than the one byte that WideCodes = false allows, so writing throws
  // EFontError.
  narrow.AddGlyph().Code = 0x100;
  EXPECT_THROW(WriteToBytes(narrow), EFontError);
  TSWFDefineFont3 named;
  // The name's length is written in one byte, as the 01 before 41 in the bodies shows, so 256
  // characters cannot be written.
  named.FontName.assign(256, 'x');
  EXPECT_THROW(WriteToBytes(named), EFontError);
}

TEST(FontTags, HostileBodiesEndInAnError) {
  struct {
    const char* name;
    const char* body;
  } const cases[] = {
      {"glyph offset past the end", "01 00 04 00 01 41 01 00 40 00 06 00 10 00 41 00"},
      {"code table offset past the end", "01 00 04 00 01 41 01 00 04 00 60 00 10 00 41 00"},
      {"more offsets than bytes", "01 00 04 00 01 41 FF FF 04 00"},
      {"two glyphs at one offset", "01 00 04 00 01 41 02 00 06 00 06 00 08 00 10 00 41 00 42 00"},
      {"an outline running into the code table",
       "01 00 04 00 01 41 01 00 04 00 05 00 10 C1 00 00 41 00"},
      {"name longer than the body", "01 00 04 00 40 41"},
      {"kerning table longer than the body",
       "01 00 84 00 01 41 00 00 02 00 00 00 00 00 00 00 FF FF 41 00"},
  };
  for (const auto& c : cases) {
    TSWFDefineFont3 f;
    EXPECT_THROW(datatags::ReadHexBody(f, c.body), EFlashError) << c.name;
  }
  TSWFDefineFontAlignZones z;
  // An align-zones body cut short after its first bytes also throws.
  EXPECT_THROW(datatags::ReadHexBody(z, "01 00 40 02 00 00"), EFlashError);
}

}  // namespace
