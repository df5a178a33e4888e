// Texts in a movie: the font tag of the used glyphs comes once, before the
// first text; texts read back with their font; a font written before a
// text with new glyphs is written again; missing characters, kerning and
// bounds; a standard reader opens the movie.
#include <memory>
#include <set>
#include <vector>

#include "ExternalReaders.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "swf/SWFConst.h"

namespace {

// Path to a system font file; the expected font name, glyph codes and outline shapes in these
// tests all come from the outlines read from it.
const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One tag as stored in a body: its code, and its body bytes without the header.
struct TTag {
  uint16_t Code;
  Bytes Body;
};

// Splits a body stream into tags by reading header after header until the position reaches the
// size. It rewinds to 0 first, since a stream that was just written to is left at its end. End is
// kept as an ordinary entry with an empty body.
std::vector<TTag> Tags(TMemoryStream& body) {
  std::vector<TTag> tags;
  body.SetPosition(0);
  TBitsEngine be(body);
  while (body.Position() < body.Size()) {
    TSWFTagHeader h = ReadTagHeader(be);
    TTag t{h.Code, Bytes(h.Length)};
    // A zero-length tag has no bytes to read, so Body stays empty.
    if (h.Length) body.ReadBuffer(t.Body.data(), h.Length);
    tags.push_back(std::move(t));
  }
  return tags;
}

// TagCode is copied from the header before the body is parsed, because the body bytes alone do not
// carry it.
template <typename Tag>
Tag Read(const TTag& t) {
  Tag tag;
  tag.TagCode = t.Code;
  ReadTagBody(tag, t.Body.data(), static_cast<uint32_t>(t.Body.size()));
  return tag;
}

// The style every text here uses: 24 units high, colour FF CC 00 with full alpha, in the given
// box.
TTextStyle Style(TRect box, TTextAlign align = TTextAlign::Left) {
  TTextStyle s;
  s.Size = 24;
  s.Color = PackRGBA(0xFF, 0xCC, 0x00, 0xFF);
  s.Box = box;
  s.Align = align;
  return s;
}

// The glyph codes of a font tag in the tag's own order, one UTF-16 unit per glyph, so they compare
// directly with BMP strings.
std::u16string Codes(const TSWFDefineFont3& font) {
  std::u16string s;
  for (const auto& g : font.Glyphs) s += static_cast<char16_t>(g->Code);
  return s;
}

// The codes a text record list draws, through the font's code table.
std::u16string Drawn(const TSWFDefineText& text, const TSWFDefineFont3& font) {
  std::u16string s;
  for (const auto& r : text.Records)
    for (const auto& g : r.Glyphs) s += static_cast<char16_t>(font.Glyphs.at(g.Index)->Code);
  return s;
}

TEST(TextMovie, TheFontComesOnceBeforeItsTextsWithTheirGlyphs) {
  TFlashMovie movie(0, 0, 640, 480, 12.0f, true);
  TFlashFont* font = movie.NewFont(TFontOutlines::FromFile(DejaVuSans));
  TFlashText* hello = movie.NewText(*font, "Hello world", Style(Rect(20, 20, 620, 80)));
  // "\xC3\xAB" is the UTF-8 form of U+00EB, so this text needs the glyph ë.
  TFlashText* zoe = movie.NewText(*font, "Zo\xC3\xAB", Style(Rect(20, 100, 620, 160)));
  movie.NewPlacement(hello, 1);
  movie.NewPlacement(zoe, 2);
  movie.AddFrames(1);
  movie.BuildBody();
  std::vector<TTag> tags = Tags(movie.BodyStream());
  std::vector<uint16_t> codes;
  for (const TTag& t : tags) codes.push_back(t.Code);
  // Font first, then both texts, then both placements, one frame and End: one font tag serves both
  // texts.
  const std::vector<uint16_t> expected = {tag::DefineFont3,  tag::DefineText2,  tag::DefineText2,
                                          tag::PlaceObject2, tag::PlaceObject2, tag::ShowFrame,
                                          tag::End};
  ASSERT_EQ(codes, expected);

  auto f = Read<TSWFDefineFont3>(tags[0]);
  EXPECT_EQ(f.FontId, font->GetCharacterId());
  EXPECT_EQ(f.FontName, "DejaVu Sans");
  EXPECT_EQ(Codes(f), u"HZdelorw\u00EB") << "the used glyphs, ascending, no space";
  for (const auto& g : f.Glyphs) {
    EXPECT_GT(g->Records.Count(), 2u);
    EXPECT_GT(g->Advance, 0);
  }
  // 'l' is a bar of straight edges; 'o' two contours with curves.
  auto kinds = [&](char16_t code) {
    // Collects the record kinds of the glyph with the given code; a code the font lacks gives an
    // empty set.
    std::multiset<uint8_t> k;
    for (const auto& g : f.Glyphs)
      if (g->Code == code)
        for (TSWFShapeRecord* r : g->Records) k.insert(r->RecordKind);
    return k;
  };
  EXPECT_EQ(kinds(u'l').count(shaperecord::CurvedEdge), 0u);
  // Four straight edges close the bar of 'l'.
  EXPECT_EQ(kinds(u'l').count(shaperecord::StraightEdge), 4u);
  // One style change starts each of the two contours of 'o'.
  EXPECT_EQ(kinds(u'o').count(shaperecord::StyleChange), 2u);
  EXPECT_GT(kinds(u'o').count(shaperecord::CurvedEdge), 4u);

  auto text = Read<TSWFDefineText2>(tags[1]);
  EXPECT_EQ(text.CharacterId, hello->GetCharacterId());
  ASSERT_EQ(text.Records.size(), 1u);
  const TSWFTextRecord& r = text.Records[0];
  EXPECT_TRUE(r.HasFont && r.HasColor);
  EXPECT_EQ(r.FontId, f.FontId);
  // Text height is in twips: 24 × 20 = 480.
  EXPECT_EQ(r.TextHeight, 24 * 20);
  EXPECT_EQ(r.Color.GetRGBA(), PackRGBA(0xFF, 0xCC, 0x00, 0xFF));
  // The space draws no glyph, so "Hello world" yields ten codes.
  EXPECT_EQ(Drawn(text, f), u"Helloworld");
  EXPECT_EQ(Drawn(Read<TSWFDefineText2>(tags[2]), f), u"Zo\u00EB");
  // The text's origin is its box's centre.
  EXPECT_EQ(text.TextMatrix.TranslateX, (20 + 300) * 20);
  // Box top 20, bottom 80: centre 50 = 20 + 30, that is 1000 twips.
  EXPECT_EQ(text.TextMatrix.TranslateY, (20 + 30) * 20);

  const std::string file = testing::TempDir() + "text_movie.swf";
  movie.SaveToFile(file);
  EXPECT_GE(movie.Version(), 8);
  EXPECT_EQ(ExternalReaderComplaints(file), "");
}

TEST(TextMovie, TextsWithGlyphsAWrittenFontLacksWriteItAgain) {
  TFlashMovie movie(0, 0, 640, 480, 12.0f, true);
  TFlashFont* font = movie.NewFont(TFontOutlines::FromFile(DejaVuSans));
  TMemoryStream body;
  TBitsEngine be(body);
  movie.BeginBody(be, 3);
  movie.NewPlacement(movie.NewText(*font, "ab", Style(Rect(0, 0, 300, 40))), 1);
  movie.AddFrames(1);
  movie.WriteObjects(be);
  // Glyphs the font tag holds: no new font tag.
  movie.NewPlacement(movie.NewText(*font, "ba", Style(Rect(0, 50, 300, 90))), 2);
  movie.AddFrames(1);
  movie.WriteObjects(be);
  // A new glyph: a font tag with every glyph so far comes first.
  movie.NewPlacement(movie.NewText(*font, "abc", Style(Rect(0, 100, 300, 140))), 3);
  movie.AddFrames(1);
  movie.WriteObjects(be);
  movie.EndBody(be);

  std::vector<TSWFDefineFont3> fonts;
  std::vector<std::pair<uint16_t, std::u16string>> texts;  // font ID, drawn codes
  for (const TTag& t : Tags(body)) {
    if (t.Code == tag::DefineFont3) fonts.push_back(Read<TSWFDefineFont3>(t));
    if (t.Code == tag::DefineText2) {
      auto text = Read<TSWFDefineText2>(t);
      // Each text is read against the latest font tag before it: the second text still uses
      // fonts[0], because no font tag came between.
      texts.emplace_back(text.Records.at(0).FontId, Drawn(text, fonts.back()));
    }
  }
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_EQ(Codes(fonts[0]), u"ab");
  EXPECT_EQ(Codes(fonts[1]), u"abc");
  // The rewritten font has a new ID, so the earlier texts keep pointing at the tag with only a and
  // b.
  EXPECT_NE(fonts[0].FontId, fonts[1].FontId);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], std::make_pair(fonts[0].FontId, std::u16string(u"ab")));
  EXPECT_EQ(texts[1], std::make_pair(fonts[0].FontId, std::u16string(u"ba")));
  EXPECT_EQ(texts[2], std::make_pair(fonts[1].FontId, std::u16string(u"abc")));
}

TEST(TextMovie, MissingGlyphsKerningOfUsedPairsAndBounds) {
  TFlashMovie movie(0, 0, 640, 480, 12.0f, true);
  TFlashFont* font = movie.NewFont(TFontOutlines::FromFile(DejaVuSans));
  // The literal is split after the three UTF-8 bytes of U+4E2D because "\xADb" would be read as
  // one hex escape that swallows the b.
  TFlashText* text = movie.NewText(*font,
                                   "a\xE4\xB8\xAD"
                                   "b",
                                   Style(Rect(100, 100, 500, 200), TTextAlign::Center));
  // The font has no glyph for U+4E2D, so it is reported missing.
  EXPECT_EQ(text->MissingCharacters(), U"\u4E2D");
  movie.NewText(*font, "AV A", Style(Rect(0, 0, 400, 100)));
  // The tag covers the glyphs of both texts, sorted by code with the missing character last, and
  // without the space.
  std::unique_ptr<TSWFDefineFont3> tag = font->MakeTag(font->GetCharacterId());
  ASSERT_EQ(Codes(*tag), u"AVab\u4E2D");
  EXPECT_GT(tag->Glyphs[4]->Records.Count(), 2u) << "the .notdef box";
  // Kerning of the pairs that stand side by side only (not V A, not A A).
  ASSERT_EQ(tag->Kerning.size(), 1u);
  EXPECT_EQ(tag->Kerning[0].Code1, u'A');
  EXPECT_EQ(tag->Kerning[0].Code2, u'V');
  // A negative adjustment moves V closer to A.
  EXPECT_LT(tag->Kerning[0].Adjustment, 0);

  // Bounds are in twips: the box spans 100 to 500 by 100 to 200, each times 20.
  TRect b = text->Bounds();
  EXPECT_GE(b.Left, 100 * 20);
  EXPECT_LE(b.Right, 500 * 20);
  EXPECT_GE(b.Top, 100 * 20);
  EXPECT_LE(b.Bottom, 200 * 20);
  // Centred: (100 + 500) / 2 = 300, that is 6000 twips; the one twip of slack absorbs rounding.
  EXPECT_NEAR((b.Left + b.Right) / 2, 300 * 20, 1) << "centred";
}

}  // namespace
