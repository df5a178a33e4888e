// Fonts and texts of the movie, and the movie's NewFont and NewText.
#include "composer/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "composer/Movie.h"
#include "platform/TextConv.h"

namespace {

// Rounds v to the nearest integer, then limits it to [low, high]; 40000.4 with the int16 limits
// gives 32767, and -3.6 with 0..0xFFFF gives 0.
int32_t Clamp16(double v, int32_t low, int32_t high) {
  return static_cast<int32_t>(std::clamp<double>(std::lround(v), low, high));
}

// One glyph's outline as shape records in font-tag units (y downwards).
void AddOutline(TSWFFontGlyph& glyph, const TGlyphOutline& outline, double scale) {
  // first marks the first contour, whose move record sets the fill; any marks whether a point has
  // been seen yet, so the bounds start from the first point and not from 0.
  bool first = true;
  bool any = false;
  int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Scales a point into tag units, flips y so that it grows downwards, and widens the bounds;
  // control points count too, so the bounds can reach past the drawn curve.
  auto point = [&](const TOutlinePoint& p) {
    int32_t x = static_cast<int32_t>(std::lround(p.X * scale));
    int32_t y = static_cast<int32_t>(std::lround(-p.Y * scale));
    if (!any) {
      minX = maxX = x;
      minY = maxY = y;
      any = true;
    }
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
    return std::pair<int32_t, int32_t>(x, y);
  };
  for (const auto& contour : outline.Contours) {
    auto [x0, y0] = point(contour.front());
    auto move = std::make_unique<TSWFStyleChangeRecord>();
    move->StateMoveTo = true;
    // The move-to takes absolute coordinates, while every edge record below stores the step from
    // the previous point.
    move->DeltaX = x0;
    move->DeltaY = y0;
    // Only the first contour's move record selects fill style 1; later contours draw in the same
    // fill.
    if (first) move->SetFillStyle0(1);
    first = false;
    glyph.Records.Add(std::move(move));
    int32_t px = x0, py = y0;
    for (std::size_t i = 1; i < contour.size(); ++i) {
      auto [x, y] = point(contour[i]);
      // An on-curve point, or a last point of either kind, ends a straight edge, and a step that
      // rounds to zero is dropped. An off-curve point becomes the control of a quadratic curve
      // whose anchor is the next point, whatever that point's flag; here i + 1 is below the size,
      // so ++i stays in range.
      if (contour[i].OnCurve || i + 1 == contour.size()) {
        if (x != px || y != py)
          glyph.Records.Add(std::make_unique<TSWFStraightEdgeRecord>(x - px, y - py));
      } else {
        auto [ax, ay] = point(contour[++i]);
        auto curve = std::make_unique<TSWFCurvedEdgeRecord>();
        curve->ControlDeltaX = x - px;
        curve->ControlDeltaY = y - py;
        curve->AnchorDeltaX = ax - x;
        curve->AnchorDeltaY = ay - y;
        glyph.Records.Add(std::move(curve));
        // The pen moves on to the anchor, not to the control point.
        x = ax;
        y = ay;
      }
      px = x;
      py = y;
    }
  }
  // A glyph with no contours keeps bounds of 0 on every side.
  glyph.Bounds.Xmin = minX;
  glyph.Bounds.Xmax = maxX;
  glyph.Bounds.Ymin = minY;
  glyph.Bounds.Ymax = maxY;
}

}  // namespace

// ---------------------------------------------------------------- TFlashFont

TFlashFont::TFlashFont(TFlashMovie* movie, std::unique_ptr<TFontOutlines> outlines)
    : TFlashIDObject(movie), outlines_(std::move(outlines)) {}

// Spaces never become glyphs, since texts draw none and step over them. A pair is kept only for
// two non-space glyphs next to each other on one line, so a pair never spans a space or a line
// break.
void TFlashFont::Use(const TTextLayout& layout, double size) {
  for (const TLaidLine& line : layout.Lines)
    for (std::size_t i = 0; i < line.Glyphs.size(); ++i) {
      char32_t c = line.Glyphs[i].CodePoint;
      if (c == U' ') continue;
      used_.insert(c);
      if (i > 0 && line.Glyphs[i - 1].CodePoint != U' ')
        pairs_.emplace(line.Glyphs[i - 1].CodePoint, c);
    }
  // The largest size decides how fine MakeTag makes the curves.
  largestSize_ = std::max(largestSize_, size);
}

std::unique_ptr<TSWFDefineFont3> TFlashFont::MakeTag(uint16_t fontId) const {
  const TFontOutlines& font = *outlines_;
  // scale turns the font's units into the tag's em units.
  const double scale = double(FontEmUnits) / font.UnitsPerEm();
  // A twentieth of a pixel at the largest size, in font units.
  const double tolerance = font.UnitsPerEm() / (20.0 * largestSize_);
  // With a 2048-unit em and texts up to 20 pixels, the tolerance is 2048 / 400 = 5.12 font units;
  // with no texts largestSize_ stays 1 and the tolerance is UnitsPerEm / 20.
  auto tag = std::make_unique<TSWFDefineFont3>();
  tag->FontId = fontId;
  tag->FontName = font.FamilyName().empty() ? "Font" : font.FamilyName();
  // Names longer than 255 characters are cut to 255.
  if (tag->FontName.size() > 255) tag->FontName.resize(255);
  // Latin: some readers take no language (0) for a broken font.
  tag->LanguageCode = 1;
  tag->Bold = font.Bold();
  tag->Italic = font.Italic();
  tag->Ascent = static_cast<uint16_t>(Clamp16(font.Ascent() * scale, 0, 0xFFFF));
  tag->Descent = static_cast<uint16_t>(Clamp16(font.Descent() * scale, 0, 0xFFFF));
  tag->Leading = static_cast<int16_t>(Clamp16(font.LineGap() * scale, -32768, 32767));
  // used_ is an ordered set, so glyphs go in ascending code order, the same order GlyphIndex
  // searches in written_. LayOutText turns codes above 0xFFFF into U+FFFD, so the 16-bit cast
  // keeps every used code.
  for (char32_t code : used_) {
    TSWFFontGlyph& glyph = tag->AddGlyph();
    glyph.Code = static_cast<uint16_t>(code);
    TGlyphOutline outline = font.Outline(code, tolerance);
    glyph.Advance = static_cast<int16_t>(Clamp16(outline.Advance * scale, -32768, 32767));
    AddOutline(glyph, outline, scale);
  }
  // Only pairs with nonzero kerning become records.
  for (auto [a, b] : pairs_) {
    int32_t k = font.Kerning(a, b);
    if (k != 0)
      tag->Kerning.push_back(
          TSWFKerningRecord{static_cast<uint16_t>(a), static_cast<uint16_t>(b),
                            static_cast<int16_t>(Clamp16(k * scale, -32768, 32767))});
  }
  return tag;
}

// The last tag of this body serves when one exists and every code is in its sorted written_; empty
// codes need only that a tag exists. Otherwise a new tag with every glyph used so far is written.
// Either way the ID of the body's last tag is returned.
uint16_t TFlashFont::WriteFor(TBitsEngine& be, const std::u32string& codes) {
  bool holdsAll = tagsInBody_ > 0;
  for (char32_t c : codes) {
    if (!holdsAll) break;
    holdsAll = std::binary_search(written_.begin(), written_.end(), c);
  }
  if (!holdsAll) WriteTo(be);
  return tagIds_[tagsInBody_ - 1];
}

// The index is the code's place in written_, which matches the glyph order of the tag written last
// because both follow used_.
uint32_t TFlashFont::GlyphIndex(char32_t code) const {
  auto it = std::lower_bound(written_.begin(), written_.end(), code);
  if (it == written_.end() || *it != code)
    throw EFlashError("The font tag holds no glyph for U+" + std::to_string(uint32_t(code)));
  return static_cast<uint32_t>(it - written_.begin());
}

// tagIds_ is kept, so writing the movie again hands out the same IDs in the same order.
void TFlashFont::BodyStarted() {
  written_.clear();
  tagsInBody_ = 0;
}

void TFlashFont::WriteTo(TBitsEngine& be) {
  // The first tag of a body takes the font's own character ID. Each further tag in one body takes
  // the owning movie's next ID, kept in tagIds_ for later bodies.
  if (tagIds_.empty()) tagIds_.push_back(GetCharacterId());
  if (tagsInBody_ >= tagIds_.size()) {
    if (!Owner) throw EFlashError("A font is written again outside a movie");
    tagIds_.push_back(Owner->NextCharacterId++);
  }
  uint16_t id = tagIds_[tagsInBody_++];
  MakeTag(id)->WriteTo(be);
  // written_ records what this tag holds, for WriteFor and GlyphIndex.
  written_.assign(used_.begin(), used_.end());
}

// ---------------------------------------------------------------- TFlashText

TFlashText::TFlashText(TFlashMovie* movie, TFlashFont& font, const std::string& text,
                       const TTextStyle& style)
    : TFlashIDObject(movie), font_(&font), text_(Utf8ToCodePoints(text)), style_(style) {
  // The box is in pixels; LayOutText multiplies widths and heights by 20 for twips.
  TTextLayoutOptions options;
  options.Size = style.Size;
  options.BoxWidth = style.Box.Right - style.Box.Left;
  options.BoxHeight = style.Box.Bottom - style.Box.Top;
  options.MaxLines = style.MaxLines;
  options.Align = style.Align;
  layout_ = LayOutText(text_, font.Outlines(), options);
  // The font learns the glyphs now, so any font tag written after this text is created holds them.
  font.Use(layout_, style.Size);
}

TRect TFlashText::Bounds() const {
  const TRect& b = layout_.Bounds;
  // Layout bounds are relative to the box's top-left corner; adding the corner in twips puts them
  // on the stage, so a box at left 10 pixels shifts them by 200.
  int32_t left = style_.Box.Left * 20, top = style_.Box.Top * 20;
  return TRect{left + b.Left, top + b.Top, left + b.Right, top + b.Bottom};
}

std::unique_ptr<TSWFDefineText2> TFlashText::MakeTag(uint16_t fontId) const {
  const TFontOutlines& font = font_->Outlines();
  // scale is twips per font unit at the text size, used only for the last advance of a line.
  const double scale = style_.Size * 20.0 / font.UnitsPerEm();
  // The box's centre is the text's origin.
  int64_t width = style_.Box.Right > style_.Box.Left
                      ? int64_t(style_.Box.Right - style_.Box.Left) * 20
                      : layout_.Bounds.Right;
  int64_t height = style_.Box.Bottom > style_.Box.Top
                       ? int64_t(style_.Box.Bottom - style_.Box.Top) * 20
                       : layout_.Bounds.Bottom;
  // Without a box width (or height), the layout's right (or bottom) edge stands in, so the origin
  // is the middle of the laid text. A box 100 pixels wide gives a width of 2000 twips and cx 1000.
  const int64_t cx = width / 2, cy = height / 2;
  // Offsets must fit int16. A 3276-pixel box has cx 32760, so offsets stay within 32760 either
  // way; at 3277 pixels cx is 32770 and a glyph at 0 gives -32770, which throws.
  auto offset = [](int64_t v) {
    if (v < INT16_MIN || v > INT16_MAX)
      throw ETextError("A text box is too large for its text records (3276 pixels at most)");
    return static_cast<int16_t>(v);
  };
  auto tag = std::make_unique<TSWFDefineText2>();
  tag->CharacterId = GetCharacterId();
  // The matrix puts the origin at the box centre, and the bounds and offsets are measured from
  // that centre.
  tag->TextMatrix.SetTranslate(static_cast<int32_t>(style_.Box.Left * 20 + cx),
                               static_cast<int32_t>(style_.Box.Top * 20 + cy));
  tag->TextBounds.Xmin = static_cast<int32_t>(layout_.Bounds.Left - cx);
  tag->TextBounds.Xmax = static_cast<int32_t>(layout_.Bounds.Right - cx);
  tag->TextBounds.Ymin = static_cast<int32_t>(layout_.Bounds.Top - cy);
  tag->TextBounds.Ymax = static_cast<int32_t>(layout_.Bounds.Bottom - cy);
  bool first = true;
  for (const TLaidLine& line : layout_.Lines) {
    // Spaces draw nothing: the glyph before one advances past it.
    std::vector<const TLaidGlyph*> drawn;
    for (const TLaidGlyph& g : line.Glyphs)
      if (g.CodePoint != U' ') drawn.push_back(&g);
    // Each line is cut into records of at most 255 glyphs.
    for (std::size_t start = 0; start < drawn.size(); start += 255) {
      TSWFTextRecord record;
      // Only the first record names the font, height and colour; later records keep them.
      if (first) {
        record.HasFont = true;
        record.FontId = fontId;
        record.TextHeight =
            static_cast<uint16_t>(std::clamp<long>(std::lround(style_.Size * 20), 0, 0xFFFF));
        record.HasColor = true;
        record.Color.SetRGBA(style_.Color);
      }
      record.HasXOffset = true;
      record.XOffset = offset(drawn[start]->X - cx);
      // Only a line's first record sets the baseline; its further records stay on it and set only
      // x.
      if (start == 0) {
        record.HasYOffset = true;
        record.YOffset = offset(line.Baseline - cy);
      }
      std::size_t end = std::min(drawn.size(), start + 255);
      for (std::size_t i = start; i < end; ++i) {
        // Each advance is the step to the next drawn glyph, so kerning and skipped spaces are part
        // of it; the line's last glyph takes the font's own advance.
        int32_t advance =
            i + 1 < drawn.size()
                ? drawn[i + 1]->X - drawn[i]->X
                : static_cast<int32_t>(std::lround(font.Advance(drawn[i]->CodePoint) * scale));
        record.Glyphs.push_back(TSWFGlyphEntry{font_->GlyphIndex(drawn[i]->CodePoint), advance});
      }
      tag->Records.push_back(std::move(record));
      first = false;
    }
  }
  return tag;
}

void TFlashText::WriteTo(TBitsEngine& be) {
  std::u32string codes;
  for (const TLaidLine& line : layout_.Lines)
    for (const TLaidGlyph& g : line.Glyphs)
      if (g.CodePoint != U' ') codes += g.CodePoint;
  // WriteFor puts the font tag out first when needed, so it comes before the text tag that names
  // its ID, and GlyphIndex then looks in that same tag.
  uint16_t fontId = font_->WriteFor(be, codes);
  MakeTag(fontId)->WriteTo(be);
}

// ---------------------------------------------------------------- movie hooks

TFlashFont* TFlashMovie::NewFont(std::unique_ptr<TFontOutlines> outlines) {
  // The font gets an ID but is kept in fonts_ rather than passed to Add; texts write it through
  // WriteFor.
  auto font = std::make_unique<TFlashFont>(this, std::move(outlines));
  font->SetCharacterId(NextCharacterId++);
  fonts_.push_back(std::move(font));
  return fonts_.back().get();
}

TFlashText* TFlashMovie::NewText(TFlashFont& font, const std::string& text,
                                 const TTextStyle& style) {
  // The text lays itself out and tells the font its glyphs before it gets its ID.
  auto object = std::make_unique<TFlashText>(this, font, text, style);
  object->SetCharacterId(NextCharacterId++);
  return Add(std::move(object));
}
