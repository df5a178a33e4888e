// The words of a show on its slides: captions on a translucent band at the
// bottom (or top) of the stage, sized to the stage, and title slides' large
// centred titles. Every box is worked out here, once, with the show's font:
// the movie writer and the renderer lay each text out in its box the same
// way (LayOutPlanText) and draw the same glyphs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/show/Plan.h"
#include "composer/TextLayout.h"
#include "platform/FontOutlines.h"

// What a slide says: a caption, or on a title slide its title and second
// line. Empty strings for none.
struct SlideWords {
  std::string Caption;
  std::string Title;
  std::string Subtitle;
};

// What the show's texts could not hold.
struct SlideTextReport {
  // Characters the font has no glyph for, each once, in order of appearance.
  std::u32string Missing;
  // Slides whose caption or title was cut with an ellipsis.
  std::vector<int32_t> Cut;
};

// Lines a caption may take before it is cut with an ellipsis.
constexpr int CaptionLines = 2;

// Gives plan's slides their texts and bands (words[i] for slide i; title
// cards take Title and Subtitle, other slides Caption).
SlideTextReport PlaceSlideTexts(ShowPlan& plan, const std::vector<SlideWords>& words,
                                const TFontMetrics& font, bool captionsAtTop);

// The layout of a text of the plan: its glyphs' places in its box.
TTextLayoutOptions LayoutOptionsOf(const PlanText& text);
TTextLayout LayOutPlanText(const PlanText& text, const TFontMetrics& font);

// Captions from an image: its file name without folder and extension; the
// date of an EXIF "YYYY:MM:DD HH:MM:SS" in the user's locale (the date as
// the locale writes it, "2026-06-13" without one), "" when it is not one.
std::string CaptionFromName(const std::string& path);
std::string CaptionFromDate(const std::string& exifDate);
