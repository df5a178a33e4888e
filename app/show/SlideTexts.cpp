/*
 * Places each slide's words on the show plan. Title cards get a title and an optional second line,
 * stacked and centred on the stage. Other slides get a caption over a full-width band. Sizes,
 * margins and padding are shares of the stage. Each text is laid out with the show's font to learn
 * its height before its box is written back. A report gathers glyphs the font lacks and slides
 * whose text was cut.
 */
#include "app/show/SlideTexts.h"

#include <locale.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/TextConv.h"

namespace {

// A share of the stage's height in whole pixels, at least min.
int32_t Share(int32_t side, double share, int32_t min) {
  // On a 1080 px stage, share 0.045 gives lround(48.6) = 49; on a tiny stage the minimum wins.
  return std::max(min, static_cast<int32_t>(std::lround(side * share)));
}

// Twips to whole pixels, rounded up.
int32_t PixelsUp(int32_t twips) {
  // Twenty twips a pixel: 20 twips give 1, 21 give 2.
  return (twips + 19) / 20;
}

// The height of a layout's lines in twips.
int32_t LinesHeight(const TTextLayout& layout) {
  return layout.Lines.empty() ? 0 : layout.Bounds.Bottom - layout.Bounds.Top;
}

void MarkCut(SlideTextReport& report, int32_t slide) {
  // Slides come in ascending order, so checking the last entry alone keeps Cut free of repeats
  // when one slide is cut more than once.
  if (report.Cut.empty() || report.Cut.back() != slide) report.Cut.push_back(slide);
}

void Note(SlideTextReport& report, const TTextLayout& layout, int32_t slide) {
  // A linear search keeps each missing character once, in first-seen order across all slides.
  for (char32_t c : layout.Missing)
    if (report.Missing.find(c) == std::u32string::npos) report.Missing += c;
  if (layout.Cut) MarkCut(report, slide);
}

std::string Trimmed(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// More characters than two lines of the widest stage hold are cut before
// the layout (an EXIF description may hold 64 KiB), with an ellipsis.
constexpr std::size_t MaxTextCharacters = 1000;

std::string Limited(const std::string& text, bool& cut) {
  std::u32string points = Utf8ToCodePoints(text);
  // Counted in code points, not bytes, so no character is split; a cut text keeps 1000 points plus
  // the ellipsis.
  cut = points.size() > MaxTextCharacters;
  if (!cut) return text;
  points.resize(MaxTextCharacters);
  return CodePointsToUtf8(points + U"\u2026");
}

// White on a dark stage, near-black on a light one.
uint32_t TitleColour(uint32_t background) {
  const double luma = 0.299 * ((background >> 16) & 0xFF) + 0.587 * ((background >> 8) & 0xFF) +
                      0.114 * (background & 0xFF);
  return luma > 140 ? 0x202020FFu : 0xFFFFFFFFu;
}

}  // namespace

TTextLayoutOptions LayoutOptionsOf(const PlanText& text) {
  TTextLayoutOptions o;
  o.Size = text.Size;
  o.BoxWidth = text.Right - text.Left;
  o.BoxHeight = text.Bottom - text.Top;
  o.MaxLines = text.MaxLines;
  o.Align = TTextAlign::Center;
  return o;
}

TTextLayout LayOutPlanText(const PlanText& text, const TFontMetrics& font) {
  return LayOutText(Utf8ToCodePoints(text.Text), font, LayoutOptionsOf(text));
}

SlideTextReport PlaceSlideTexts(ShowPlan& plan, const std::vector<SlideWords>& words,
                                const TFontMetrics& font, bool captionsAtTop) {
  SlideTextReport report;
  const int32_t w = plan.Options.StageWidth, h = plan.Options.StageHeight;
  // Lines as wide as the stage less a twentieth on either side.
  const int32_t margin = Share(w, 0.05, 2);
  // On a 1920 px stage the margin is 96 and the box runs 96 to 1824; the max keeps it at least one
  // pixel wide on stages too narrow for two margins.
  const int32_t left = margin, right = std::max(margin + 1, w - margin);

  const int32_t captionSize = Share(h, 0.045, 8);
  const int32_t pad = Share(captionSize, 0.4, 1);
  const int32_t titleSize = Share(h, 0.1, 12), subtitleSize = Share(h, 0.05, 8);
  const uint32_t titleColour = TitleColour(plan.Options.Background);

  // Slides without an entry in words are left untouched.
  for (std::size_t i = 0; i < plan.Slides.size() && i < words.size(); ++i) {
    PlanSlide& slide = plan.Slides[i];
    const int32_t index = static_cast<int32_t>(i);
    // Cleared first, so placing again replaces earlier texts and bands instead of adding to them.
    slide.Texts.clear();
    slide.Band = {};
    if (slide.Image.TitleCard) {
      // The title and its second line, centred together on the stage.
      slide.TextMoves = true;
      std::vector<PlanText> texts;
      std::vector<int32_t> heights;
      for (const auto& [text, size] : {std::pair(Trimmed(words[i].Title), titleSize),
                                       std::pair(Trimmed(words[i].Subtitle), subtitleSize)}) {
        if (text.empty()) continue;
        PlanText t;
        bool limited = false;
        t.Text = Limited(text, limited);
        if (limited) MarkCut(report, index);
        t.Size = size;
        // The second line keeps the title's colour but takes 0xD8 as its last byte, the byte the
        // band's colour below uses for opacity.
        t.Color = texts.empty() ? titleColour : (titleColour & 0xFFFFFF00u) | 0xD8u;
        t.Left = left;
        t.Right = right;
        t.MaxLines = 2;
        const TTextLayout layout = LayOutPlanText(t, font);
        Note(report, layout, index);
        texts.push_back(t);
        heights.push_back(PixelsUp(LinesHeight(layout)));
      }
      // Only a title with a second line gets a gap: lround(54 × 0.6) = 32 px on a 1080 px stage.
      const int32_t gap = texts.size() > 1 ? Share(subtitleSize, 0.6, 1) : 0;
      int32_t total = gap;
      for (int32_t th : heights) total += th;
      // Centred as a block: heights 130 and 65 with gap 32 total 227, so the title starts at (1080
      // − 227) / 2 = 426 and the second line at 588.
      int32_t top = (h - total) / 2;
      for (std::size_t k = 0; k < texts.size(); ++k) {
        texts[k].Top = top;
        texts[k].Bottom = top + heights[k];
        top += heights[k] + gap;
      }
      slide.Texts = std::move(texts);
      continue;
    }

    const std::string caption = Trimmed(words[i].Caption);
    if (caption.empty()) continue;
    PlanText t;
    bool limited = false;
    t.Text = Limited(caption, limited);
    if (limited) MarkCut(report, index);
    t.Size = captionSize;
    t.Color = 0xFFFFFFFFu;
    t.Left = left;
    t.Right = right;
    t.MaxLines = CaptionLines;
    const TTextLayout layout = LayOutPlanText(t, font);
    Note(report, layout, index);
    const int32_t textHeight = PixelsUp(LinesHeight(layout));
    // Text plus padding above and below, never taller than the stage: 98 px of text and pad 20
    // give 138.
    const int32_t bandHeight = std::min(h, textHeight + 2 * pad);
    PlanBand band;
    band.Left = 0;
    band.Right = w;
    band.Top = captionsAtTop ? 0 : h - bandHeight;
    band.Bottom = band.Top + bandHeight;
    band.Color = 0x00000099u;  // black, 60 % opaque
    t.Top = band.Top + pad;
    t.Bottom = t.Top + textHeight;
    slide.Texts.push_back(std::move(t));
    slide.Band = band;
    slide.TextMoves = false;
  }
  return report;
}

std::string CaptionFromName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // A dot at position 0 is no extension: ".hidden" stays whole, "a.tar.gz" becomes "a.tar".
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

std::string CaptionFromDate(const std::string& exifDate) {
  std::tm when{};
  // Only the leading "YYYY:MM:DD" is read and the time after it is ignored; a shorter string or
  // fewer than three numbers gives "".
  if (exifDate.size() < 10 ||
      std::sscanf(exifDate.c_str(), "%4d:%2d:%2d", &when.tm_year, &when.tm_mon, &when.tm_mday) != 3)
    return "";
  if (when.tm_mon < 1 || when.tm_mon > 12 || when.tm_mday < 1 || when.tm_mday > 31) return "";
  // struct tm counts years from 1900 and months from 0: "2026:06:13" becomes 126, 5, 13.
  when.tm_year -= 1900;
  when.tm_mon -= 1;
  char buf[128] = {};
  // The user's locale (LC_TIME, LC_ALL or LANG) as the desktop sets it.
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  const char* name = user ? std::getenv("LC_ALL") : nullptr;
  if (!name || !*name) name = std::getenv("LC_TIME");
  if (!name || !*name) name = std::getenv("LANG");
  // An unset, C or POSIX locale gets the ISO year-month-day form; any other gets the locale's own
  // date (%x).
  const bool plain = !user || !name || !*name || std::strcmp(name, "C") == 0 ||
                     std::strcmp(name, "POSIX") == 0 || std::strncmp(name, "C.", 2) == 0;
  std::size_t n = 0;
  if (plain)
    n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &when);
  else
    n = strftime_l(buf, sizeof buf, "%x", &when, user);
  if (user) freelocale(user);
  return std::string(buf, n);
}
