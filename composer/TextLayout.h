// Text layout: where each glyph of a text goes in its box. A pure function
// of the text, the font's metrics and the box, so the movie writer and a
// renderer that draws the same text place every glyph alike.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/SWFTools.h"
#include "platform/FontOutlines.h"

// Horizontal alignment of the lines in their box.
enum class TTextAlign { Left, Center, Right };

struct TTextLayoutOptions {
  double Size = 20;       // pixels to the em
  int32_t BoxWidth = 0;   // pixels; 0: lines are never broken or cut
  int32_t BoxHeight = 0;  // pixels; 0: no limit by height
  int MaxLines = 0;       // 0: as many as the box holds
  TTextAlign Align = TTextAlign::Left;
};

// One glyph: the character it shows and its pen position in twips from the
// box's left edge on its line's baseline.
struct TLaidGlyph {
  char32_t CodePoint = 0;
  int32_t X = 0;
  // The font has no glyph for the character: its .notdef glyph is drawn.
  bool Missing = false;
};

struct TLaidLine {
  std::vector<TLaidGlyph> Glyphs;
  int32_t Baseline = 0;  // twips from the box's top edge
  int32_t Left = 0;      // twips: where the line starts after alignment
  int32_t Width = 0;     // twips, trailing spaces left out
};

struct TTextLayout {
  std::vector<TLaidLine> Lines;
  // The lines' boxes (ascent to descent, start to width), twips from the
  // box's top-left corner; all zero without lines.
  TRect Bounds;
  int32_t LineHeight = 0;  // twips from one baseline to the next
  // The code points the font cannot show, each once, in order of appearance.
  std::u32string Missing;
  // Something was left out: a line cut by an ellipsis or lines beyond the
  // last one allowed.
  bool Cut = false;
};

// Lays text out: paragraphs at line feeds, lines broken at spaces when the
// next word would pass the box's width, a word too long for a line of its
// own cut with an ellipsis ("…", or "..." when the font lacks it), and at
// most MaxLines lines (or as many as the box's height holds, at least one),
// the last of them ending in an ellipsis when text is left over. Kerning
// pairs of the font are applied. Characters above U+FFFF are drawn as
// U+FFFD (the font's code table holds UTF-16 code units) and reported
// missing; tabs count as spaces, other control characters are dropped.
TTextLayout LayOutText(const std::u32string& text, const TFontMetrics& font,
                       const TTextLayoutOptions& options);
