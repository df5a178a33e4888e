/*
 * Lays a string out in lines for a box, in twips. It drops control characters, notes the code
 * points the font lacks, breaks each line-feed paragraph at spaces to fit the box width, and cuts
 * words too wide for it with an ellipsis. It then limits the line count by MaxLines and the box
 * height, folding the surplus into the last line, and finally sets glyph places, baselines,
 * alignment and the overall bounds. TLineMaker holds the font scale, the width limit and the
 * ellipsis text, and measures strings for every stage; SplitWords feeds it the words of a
 * paragraph.
 */
#include "composer/TextLayout.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr char32_t Space = U' ';
constexpr char32_t Ellipsis = U'\u2026';

class TLineMaker {
 public:
  // scale_ turns font units into twips at the text size, with an em of zero taken as 1. With no
  // box width the limit is INT64_MAX, so every line fits. The ellipsis is three full stops when
  // the font has no U+2026.
  TLineMaker(const TFontMetrics& font, const TTextLayoutOptions& options)
      : font_(font),
        scale_(options.Size * 20.0 / std::max(1, font.UnitsPerEm())),
        limit_(options.BoxWidth > 0 ? int64_t(options.BoxWidth) * 20 : INT64_MAX),
        ellipsis_(font.HasGlyph(Ellipsis) ? std::u32string(1, Ellipsis) : U"...") {}

  // Pen positions (twips, unrounded) of each character of s from 0.
  std::vector<double> Positions(const std::u32string& s) const {
    std::vector<double> x(s.size());
    double pen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Kerning with the previous character moves the character itself: advances 500 and 600 at
      // scale 1 with kerning -20 put the second character at 480.
      if (i > 0) pen += font_.Kerning(s[i - 1], s[i]) * scale_;
      x[i] = pen;
      pen += font_.Advance(s[i]) * scale_;
    }
    return x;
  }

  // Width in twips, trailing spaces left out.
  int64_t Width(const std::u32string& s) const {
    // Leading spaces count and trailing spaces do not; a string of only spaces is 0 wide.
    std::size_t end = s.find_last_not_of(Space);
    if (end == std::u32string::npos) return 0;
    std::u32string t = s.substr(0, end + 1);
    std::vector<double> x = Positions(t);
    return std::llround(x.back() + font_.Advance(t.back()) * scale_);
  }

  bool Fits(const std::u32string& s) const { return Width(s) <= limit_; }

  // The longest start of s that fits with the ellipsis after it, spaces
  // before the ellipsis left out; the ellipsis alone when nothing fits.
  std::u32string CutWithEllipsis(const std::u32string& s) const {
    // Heads are tried from longest to shortest. Trailing spaces are trimmed and n drops to the
    // trimmed length, so no head is tried twice, and a head of only spaces ends the search.
    for (std::size_t n = s.size(); n > 0; --n) {
      std::u32string head = s.substr(0, n);
      std::size_t end = head.find_last_not_of(Space);
      if (end == std::u32string::npos) break;
      head.resize(end + 1);
      if (end + 1 < n) n = end + 1;  // the loop goes on from the shorter head
      if (Fits(head + ellipsis_)) return head + ellipsis_;
    }
    return ellipsis_;
  }

  const TFontMetrics& Font() const { return font_; }
  double Scale() const { return scale_; }
  int64_t Limit() const { return limit_; }

 private:
  const TFontMetrics& font_;
  double scale_;
  int64_t limit_;
  std::u32string ellipsis_;
};

// A run of spaces splits once, and leading or trailing spaces give no empty words.
std::vector<std::u32string> SplitWords(const std::u32string& paragraph) {
  std::vector<std::u32string> words;
  std::u32string word;
  for (char32_t c : paragraph) {
    if (c == Space) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

}  // namespace

TTextLayout LayOutText(const std::u32string& text, const TFontMetrics& font,
                       const TTextLayoutOptions& options) {
  TTextLayout layout;
  // The characters as they will be drawn, and the ones the font lacks.
  std::u32string clean;
  clean.reserve(text.size());
  // Tabs become spaces; other control characters except line feed, and DEL, are dropped. Each
  // lacking code is noted once in Missing, and codes above 0xFFFF are kept as U+FFFD.
  for (char32_t c : text) {
    if (c == U'\t') c = Space;
    if ((c < 0x20 && c != U'\n') || c == 0x7F) continue;
    if (c > 0xFFFF || !font.HasGlyph(c)) {
      if (layout.Missing.find(c) == std::u32string::npos) layout.Missing += c;
      if (c > 0xFFFF) c = 0xFFFD;
    }
    clean += c;
  }

  TLineMaker maker(font, options);
  // Lines as text, each paragraph broken at spaces.
  std::vector<std::u32string> lines;
  std::vector<bool> cutLines;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = clean.find(U'\n', start);
    std::u32string paragraph =
        clean.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start);
    std::u32string line;
    const std::vector<std::u32string> words = SplitWords(paragraph);
    // A word joins the line when line, space and word fit; otherwise the line is closed. A word
    // too wide on its own becomes a line by itself, cut with an ellipsis, and the next word starts
    // a new line.
    for (const std::u32string& word : words) {
      if (!line.empty()) {
        std::u32string longer = line + Space + word;
        if (maker.Fits(longer)) {
          line = std::move(longer);
          continue;
        }
        lines.push_back(std::move(line));
        cutLines.push_back(false);
        line.clear();
      }
      if (maker.Fits(word)) {
        line = word;
      } else {
        lines.push_back(maker.CutWithEllipsis(word));
        cutLines.push_back(true);
      }
    }
    // An empty paragraph, as between two line feeds, still makes one empty line.
    if (!line.empty() || words.empty()) {
      lines.push_back(std::move(line));
      cutLines.push_back(false);
    }
    if (end == std::u32string::npos) break;
    start = end + 1;
  }

  const int32_t ascent = static_cast<int32_t>(std::lround(font.Ascent() * maker.Scale()));
  const int32_t descent = static_cast<int32_t>(std::lround(font.Descent() * maker.Scale()));
  layout.LineHeight = static_cast<int32_t>(
      std::lround((font.Ascent() + font.Descent() + font.LineGap()) * maker.Scale()));
  std::size_t allowed = options.MaxLines > 0 ? std::size_t(options.MaxLines) : SIZE_MAX;
  // The first line needs ascent plus descent and each further line LineHeight. With a 50-pixel box
  // (1000 twips), ascent 360, descent 80 and LineHeight 480, room is 560 and 2 lines fit; a box
  // lower than one line still gets 1.
  if (options.BoxHeight > 0 && layout.LineHeight > 0) {
    int64_t room = int64_t(options.BoxHeight) * 20 - ascent - descent;
    std::size_t fit = room < 0 ? 1 : std::size_t(room / layout.LineHeight) + 1;
    allowed = std::min(allowed, fit);
  }
  // The surplus lines are joined to the last allowed one with single spaces, and empty ones are
  // skipped.
  if (lines.size() > allowed) {
    // The last line takes the rest of the text, cut.
    std::u32string rest = lines[allowed - 1];
    for (std::size_t i = allowed; i < lines.size(); ++i)
      if (!lines[i].empty()) rest += (rest.empty() ? U"" : U" ") + lines[i];
    lines.resize(allowed);
    cutLines.resize(allowed);
    // Lines joined at a line feed may still fit as one.
    cutLines.back() = !maker.Fits(rest);
    lines.back() = cutLines.back() ? maker.CutWithEllipsis(rest) : rest;
  }
  // Cut is set when any line, the folded last one included, ends in an ellipsis.
  layout.Cut = std::find(cutLines.begin(), cutLines.end(), true) != cutLines.end();

  // Glyph positions, then alignment in the box (or in the widest line).
  int64_t boxWidth = options.BoxWidth > 0 ? int64_t(options.BoxWidth) * 20 : 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TLaidLine laid;
    std::vector<double> x = maker.Positions(lines[i]);
    for (std::size_t k = 0; k < lines[i].size(); ++k) {
      char32_t c = lines[i][k];
      laid.Glyphs.push_back(
          TLaidGlyph{c, static_cast<int32_t>(std::llround(x[k])), !font.HasGlyph(c)});
    }
    laid.Width = static_cast<int32_t>(maker.Width(lines[i]));
    // Baselines are relative to the box top: the first sits at ascent, and each next one is
    // LineHeight lower.
    laid.Baseline = ascent + static_cast<int32_t>(i) * layout.LineHeight;
    if (options.BoxWidth <= 0) boxWidth = std::max<int64_t>(boxWidth, laid.Width);
    layout.Lines.push_back(std::move(laid));
  }
  bool first = true;
  for (TLaidLine& line : layout.Lines) {
    // Center takes half the spare room and Right all of it; glyphs shift by Left, and each line's
    // box, from baseline minus ascent to baseline plus descent, widens Bounds.
    int64_t room = boxWidth - line.Width;
    if (options.Align == TTextAlign::Center)
      line.Left = static_cast<int32_t>(room / 2);
    else if (options.Align == TTextAlign::Right)
      line.Left = static_cast<int32_t>(room);
    for (TLaidGlyph& g : line.Glyphs) g.X += line.Left;
    TRect box{line.Left, line.Baseline - ascent, line.Left + line.Width, line.Baseline + descent};
    if (first) {
      layout.Bounds = box;
      first = false;
    } else {
      layout.Bounds.Left = std::min(layout.Bounds.Left, box.Left);
      layout.Bounds.Top = std::min(layout.Bounds.Top, box.Top);
      layout.Bounds.Right = std::max(layout.Bounds.Right, box.Right);
      layout.Bounds.Bottom = std::max(layout.Bounds.Bottom, box.Bottom);
    }
  }
  return layout;
}
