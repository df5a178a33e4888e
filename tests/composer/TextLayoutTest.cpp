// Text layout with a made-up font of simple widths: line breaks, ellipses,
// line limits, alignment, kerning and missing characters.
#include <gtest/gtest.h>

#include <string>

#include "composer/TextLayout.h"
#include "platform/TextConv.h"

namespace {

// 1000 units to the em; letters 500 wide, W 1000, space 250; ascent 800,
// descent 200; the pair A V kerned by -100; no snowman, no CJK.
class TTestFont : public TFontMetrics {
 public:
  // Setting this to false makes HasGlyph report the ellipsis as missing, which sends the layout to
  // three full stops.
  bool HasEllipsis = true;
  int32_t UnitsPerEm() const override { return 1000; }
  int32_t Ascent() const override { return 800; }
  int32_t Descent() const override { return 200; }
  int32_t LineGap() const override { return 0; }
  // Every code from U+2000 up is missing except the ellipsis, which covers the snowman and the
  // emoji used below.
  bool HasGlyph(char32_t c) const override {
    if (c == U'\u2026') return HasEllipsis;
    return c < 0x2000;
  }
  int32_t Advance(char32_t c) const override { return c == U' ' ? 250 : c == U'W' ? 1000 : 500; }
  int32_t Kerning(char32_t a, char32_t b) const override {
    return a == U'A' && b == U'V' ? -100 : 0;
  }
};

// At 20 pixels, 0.4 twips per unit: letters 200 twips, spaces 100; lines
// 400 twips apart, the first baseline 320 twips down.
TTextLayoutOptions Options(int32_t width, int maxLines = 0, TTextAlign align = TTextAlign::Left,
                           int32_t height = 0) {
  // BoxWidth and BoxHeight are in pixels. A width of 100 is 2000 twips: room for "aaaa bbbb" (8 ×
  // 200 + 100 = 1700), but not with " cccc" added (2600).
  TTextLayoutOptions o;
  o.Size = 20;
  o.BoxWidth = width;
  o.BoxHeight = height;
  o.MaxLines = maxLines;
  o.Align = align;
  return o;
}

std::u32string LineText(const TLaidLine& line) {
  std::u32string s;
  // Collects the code points of one line's glyphs, including glyphs marked missing and any
  // ellipsis added at a cut.
  for (const TLaidGlyph& g : line.Glyphs) s += g.CodePoint;
  return s;
}

std::string Utf8(const std::u32string& s) {
  return CodePointsToUtf8(s);
}

std::string Lines(const TTextLayout& layout) {
  std::string s;
  // Lines are joined with "|", so an empty paragraph shows as "||" between its neighbours.
  for (const TLaidLine& line : layout.Lines) s += (s.empty() ? "" : "|") + Utf8(LineText(line));
  return s;
}

TEST(TextLayout, BreaksLinesAndCutsWhatDoesNotFit) {
  struct {
    const char* name;
    std::u32string text;
    TTextLayoutOptions options;
    const char* lines;
    bool cut;
  } const cases[] = {
      {"fits on one line", U"ab cd", Options(100), "ab cd", false},
      {"broken at the space before the word that passes the width", U"aaaa bbbb cccc", Options(100),
       "aaaa bbbb|cccc", false},
      {"spaces between words count once", U"aaaa   bbbb  ", Options(100), "aaaa bbbb", false},
      {"a line feed starts a paragraph; an empty one an empty line", U"ab\n\ncd", Options(100),
       "ab||cd", false},
      {"a word longer than the box is cut by an ellipsis", U"abcdefghijkl xy", Options(100),
       "abcdefghi\u2026|xy", true},
      {"the last allowed line takes the rest, cut", U"aaaa bbbb cccc", Options(100, 1),
       "aaaa bbbb\u2026", true},
      {"the box's height allows one line", U"aaaa bbbb cccc", Options(100, 0, TTextAlign::Left, 30),
       "aaaa bbbb\u2026", true},
      {"the box's height allows two lines", U"aaaa bbbb cccc dddd eeee",
       Options(100, 0, TTextAlign::Left, 41), "aaaa bbbb|cccc dddd\u2026", true},
      {"paragraphs that fit one line together are joined", U"ab\ncd", Options(100, 1), "ab cd",
       false},
      {"no width: nothing is broken", U"aaaa bbbb cccc dddd eeee", Options(0),
       "aaaa bbbb cccc dddd eeee", false},
      {"tabs are spaces, other control characters are dropped", U"a\tb\rc\x01", Options(100),
       "a bc", false},
  };
  TTestFont font;
  for (const auto& c : cases) {
    // For the height cases, 30 pixels are 600 twips, room for one 400-twip line, and 41 pixels are
    // 820 twips, room for two (800) but not three. The cut "abcdefghi…" is 9 × 200 + 200 = 2000
    // twips, exactly the box.
    TTextLayout layout = LayOutText(c.text, font, c.options);
    EXPECT_EQ(Lines(layout), c.lines) << c.name;
    EXPECT_EQ(layout.Cut, c.cut) << c.name;
  }
  // Without an ellipsis glyph, three full stops: 600 twips.
  font.HasEllipsis = false;
  // "abcdefg..." takes 7 × 200 + 3 × 200 = 2000 twips, the full width.
  EXPECT_EQ(Lines(LayOutText(U"abcdefghijkl", font, Options(100))), "abcdefg...");
}

TEST(TextLayout, PlacesGlyphsOnBaselinesWithKerningAndAlignment) {
  TTestFont font;
  TTextLayout layout = LayOutText(U"AV b\nWW", font, Options(100));
  ASSERT_EQ(layout.Lines.size(), 2u);
  const TLaidLine& first = layout.Lines[0];
  ASSERT_EQ(first.Glyphs.size(), 4u);
  // A at 0; V at 200 - 40 (kerning); the space at 360; b at 460.
  EXPECT_EQ(first.Glyphs[1].X, 160);
  EXPECT_EQ(first.Glyphs[3].X, 460);
  EXPECT_EQ(first.Width, 660);
  // The first baseline is the ascent, 800 × 0.4 = 320. LineHeight is (800 + 200 + 0) × 0.4 = 400,
  // which puts the second baseline at 720.
  EXPECT_EQ(first.Baseline, 320);
  EXPECT_EQ(layout.Lines[1].Baseline, 720);
  EXPECT_EQ(layout.LineHeight, 400);
  // The bounds are 800 wide for "WW" (2 × 1000 × 0.4) and two lines tall.
  EXPECT_EQ(layout.Bounds, (TRect{0, 0, 800, 800}));

  struct {
    TTextAlign align;
    int32_t left;
  } const aligns[] = {{TTextAlign::Left, 0}, {TTextAlign::Center, 800}, {TTextAlign::Right, 1600}};
  for (const auto& a : aligns) {
    TTextLayout one = LayOutText(U"ab", font, Options(100, 0, a.align));
    // "ab" is 400 twips wide in a 2000-twip box, so centring puts it at (2000 − 400) / 2 = 800 and
    // right alignment at 1600.
    EXPECT_EQ(one.Lines[0].Left, a.left);
    EXPECT_EQ(one.Lines[0].Glyphs[1].X, a.left + 200);
    EXPECT_EQ(one.Bounds, (TRect{a.left, 0, a.left + 400, 400}));
  }
  // Trailing spaces do not push a right-aligned line off its edge.
  TTextLayout spaced = LayOutText(U"ab  ", font, Options(100, 0, TTextAlign::Right));
  // Left stays 1600, so the two trailing spaces are left out of the width used for alignment.
  EXPECT_EQ(spaced.Lines[0].Left, 1600);
}

TEST(TextLayout, ReportsMissingCharactersOnce) {
  TTestFont font;
  TTextLayout layout = LayOutText(U"a\u2603b\u2603\U0001F600", font, Options(100));
  // The snowman appears twice in the text but only once in Missing, listed in order of first
  // appearance.
  EXPECT_EQ(layout.Missing, U"\u2603\U0001F600");
  // Missing characters keep their places, so five characters give five glyphs.
  ASSERT_EQ(layout.Lines[0].Glyphs.size(), 5u);
  EXPECT_FALSE(layout.Lines[0].Glyphs[0].Missing);
  EXPECT_TRUE(layout.Lines[0].Glyphs[1].Missing);
  // Outside the 16-bit codes: drawn as the replacement character.
  EXPECT_EQ(layout.Lines[0].Glyphs[4].CodePoint, U'\uFFFD');
}

}  // namespace
