// Text characters: a font of the movie, written as a DefineFont3 of only the
// glyphs the movie's texts use, and a text laid out in a box, written as a
// DefineText2 that draws those glyphs.
//
// The font tag comes right before the first text that uses it: the text
// writes it. It holds every glyph the texts created so far use, so a movie
// built whole (BuildBody) writes each font once. A movie written in steps
// (WriteObjects) may create texts after the font was written; a text that
// needs a glyph the written font lacks writes the font again first, with a
// new character ID and every glyph used so far, and the texts after it use
// that one. Create the texts before the first WriteObjects and no font is
// written twice.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "composer/FlashObject.h"
#include "composer/TextLayout.h"
#include "platform/FontOutlines.h"
#include "swf/FontTags.h"
#include "swf/TextTags.h"

class TFlashFont : public TFlashIDObject {
 public:
  TFlashFont(TFlashMovie* movie, std::unique_ptr<TFontOutlines> outlines);

  TFontOutlines& Outlines() { return *outlines_; }
  const TFontOutlines& Outlines() const { return *outlines_; }

  // Adds the glyphs a text draws at a size (pixels) and the pairs of them
  // that stand side by side; called by every text of the font when it is
  // laid out.
  void Use(const TTextLayout& layout, double size);
  // The codes used so far, ascending: the glyphs of the next font tag.
  const std::set<char32_t>& UsedCodes() const { return used_; }

  // The DefineFont3 of the glyphs used so far, with the given ID: outlines
  // in twentieths of the 1024-unit em, cubic curves within a twentieth of a
  // pixel at the largest size used, the layout tables, and the kerning of
  // the pairs that stand side by side in the texts.
  std::unique_ptr<TSWFDefineFont3> MakeTag(uint16_t fontId) const;
  // The ID of a font tag in this body that holds every one of codes; writes
  // a new one first when there is none.
  uint16_t WriteFor(TBitsEngine& be, const std::u32string& codes);
  // The index of code in the font tag written last.
  uint32_t GlyphIndex(char32_t code) const;
  // A new body starts: nothing of it is written yet.
  void BodyStarted();

  uint8_t RequiredVersion() const override { return 8; }
  // Writes a font tag with every glyph used so far.
  void WriteTo(TBitsEngine& be) override;

 private:
  std::unique_ptr<TFontOutlines> outlines_;
  std::set<char32_t> used_;
  std::set<std::pair<char32_t, char32_t>> pairs_;
  double largestSize_ = 1;
  // The codes of the tag written last in this body, ascending.
  std::vector<char32_t> written_;
  // IDs of the tags written in a body, kept so a second body uses the same.
  std::vector<uint16_t> tagIds_;
  std::size_t tagsInBody_ = 0;
};

// How a text looks: its size (pixels to the em), colour (RGBA as PackRGBA
// makes it), alignment, and the box it is laid out in (pixels on the stage;
// a width of 0 never breaks lines, a height of 0 does not limit them).
struct TTextStyle {
  double Size = 20;
  uint32_t Color = PackRGBA(0, 0, 0, 255);
  TTextAlign Align = TTextAlign::Left;
  TRect Box;
  int MaxLines = 0;  // 0: as many as the box holds
};

class TFlashText : public TFlashIDObject {
 public:
  // Lays the text (UTF-8) out at once and tells the font the glyphs it uses.
  TFlashText(TFlashMovie* movie, TFlashFont& font, const std::string& text,
             const TTextStyle& style);

  TFlashFont& Font() const { return *font_; }
  const std::u32string& Characters() const { return text_; }
  const TTextStyle& Style() const { return style_; }
  // Glyph places relative to the box's top-left corner.
  const TTextLayout& Layout() const { return layout_; }
  // What the text covers on the stage, in twips.
  TRect Bounds() const;
  // The code points the font cannot show (drawn as its .notdef glyph).
  const std::u32string& MissingCharacters() const { return layout_.Missing; }

  // The DefineText2 drawing the laid-out glyphs with the font tag fontId.
  // The text's matrix moves it to the centre of its box, so boxes up to
  // 3276 pixels wide and high fit the records' 16-bit offsets; ETextError
  // for larger ones.
  std::unique_ptr<TSWFDefineText2> MakeTag(uint16_t fontId) const;

  uint8_t RequiredVersion() const override { return 8; }
  // The font tag when this body has none with the text's glyphs, then the
  // text tag.
  void WriteTo(TBitsEngine& be) override;

 private:
  TFlashFont* font_;
  std::u32string text_;
  TTextStyle style_;
  TTextLayout layout_;
};
