/*
 * Turns each image row into the words its slide shows and puts them on the plan. SlideWordsOf
 * picks a title slide's title and subtitle, else the row's own caption, else one from the caption
 * source. AddShowTexts loads the font only when some slide has words, records its file on the plan
 * and lets PlaceSlideTexts lay the words out. It turns the returned report into at most two
 * warnings.
 */
#include "app/build/ShowTexts.h"

#include <cstdio>

#include "platform/FileNames.h"
#include "platform/TextConv.h"

SlideWords SlideWordsOf(const ImageRow& row, const ImageMeta& meta,
                        const SlideShowSettings& settings) {
  SlideWords words;
  // A title slide returns with no caption, whatever the caption source.
  if (row.TitleSlide) {
    words.Title = row.Title;
    words.Subtitle = row.Subtitle;
    return words;
  }
  words.Caption = row.Caption;
  // A row's own caption wins; an empty one falls through to the source, and a source not listed
  // leaves the caption empty.
  if (!words.Caption.empty()) return words;
  switch (settings.Captions) {
    case CaptionSource::Name:
      words.Caption = CaptionFromName(row.FileName);
      break;
    case CaptionSource::Date:
      words.Caption = CaptionFromDate(meta.DateTaken);
      break;
    case CaptionSource::Description:
      words.Caption = meta.Description;
      break;
    default:
      break;
  }
  return words;
}

std::unique_ptr<TFontOutlines> LoadShowFont(const std::string& font) {
  // A name like fonts/x or Sans.TTF (case ignored) is taken as a file; a plain name like Sans is a
  // family.
  const bool file = font.find('/') != std::string::npos || EndsWithNoCase(font, ".ttf") ||
                    EndsWithNoCase(font, ".otf") || EndsWithNoCase(font, ".ttc");
  return file ? TFontOutlines::FromFile(font) : TFontOutlines::FromFamily(font);
}

namespace {

// "'Ω' (U+03A9)" for each character, at most a few.
std::string CharactersText(const std::u32string& missing) {
  // With 11 missing characters, the first 8 are named and " and 3 more" follows.
  constexpr std::size_t kSaid = 8;
  std::string text;
  for (std::size_t i = 0; i < missing.size() && i < kSaid; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(missing[i]));
    text +=
        (i ? ", '" : "'") + CodePointsToUtf8(std::u32string(1, missing[i])) + "' (" + code + ")";
  }
  if (missing.size() > kSaid) text += " and " + std::to_string(missing.size() - kSaid) + " more";
  return text;
}

}  // namespace

void AddShowTexts(ShowPlan& plan, const std::vector<SlideWords>& words,
                  const SlideShowSettings& settings, const BuildHooks& hooks) {
  bool any = false;
  for (const SlideWords& w : words)
    any = any || !w.Caption.empty() || !w.Title.empty() || !w.Subtitle.empty();
  if (!any) return;
  std::unique_ptr<TFontOutlines> font = LoadShowFont(settings.Font);
  plan.Options.FontFile = font->FileName();
  const SlideTextReport report = PlaceSlideTexts(plan, words, *font, settings.CaptionsAtTop);
  // Without a warning hook the texts are still placed; only the report is dropped.
  if (!hooks.Warning) return;
  const std::string family = font->FamilyName().empty() ? font->FileName() : font->FamilyName();
  if (!report.Missing.empty())
    hooks.Warning("The font " + family + " has no glyph for " + CharactersText(report.Missing) +
                  "; its fallback glyph stands in their place");
  if (!report.Cut.empty()) {
    // Five cut texts read as three names and " and 2 more".
    constexpr std::size_t kNamed = 3;
    std::string names;
    for (std::size_t i = 0; i < report.Cut.size() && i < kNamed; ++i) {
      const PlanSlide& s = plan.Slides[static_cast<std::size_t>(report.Cut[i])];
      // Title cards are named by their 1-based slide number, and pictures by the file name after
      // the last '/'. A path with no '/' is kept whole, since npos + 1 wraps to 0.
      const std::string name = s.Image.TitleCard
                                   ? "the title slide " + std::to_string(report.Cut[i] + 1)
                                   : "\"" + s.Image.Path.substr(s.Image.Path.rfind('/') + 1) + "\"";
      names += (i ? ", " : "") + name;
    }
    if (report.Cut.size() > kNamed)
      names += " and " + std::to_string(report.Cut.size() - kNamed) + " more";
    hooks.Warning(std::to_string(report.Cut.size()) +
                  (report.Cut.size() == 1 ? " text is" : " texts are") +
                  " longer than two lines and cut with an ellipsis: " + names);
  }
}
