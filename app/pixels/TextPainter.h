// Draws the plan's texts over a rendered frame: each caption's band and the
// glyph outlines of its lines, laid out exactly as the movie lays them out
// (LayOutPlanText with the show's font) and filled with area-exact
// anti-aliasing by a scanline fill of the outlines, so that the video and
// the window's preview show the words the movie shows, in the same places.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/show/Plan.h"
#include "composer/TextLayout.h"
#include "platform/FontOutlines.h"

class ShowTextPainter {
 public:
  // The font is loaded on the first frame with text.
  explicit ShowTextPainter(const ShowPlan& plan);
  ~ShowTextPainter();

  // Draws the texts frame shows (ShowPlan::TextLayersAt) over rgb, a
  // picture of width x height pixels (3 bytes each) that toOutput maps the
  // stage onto.
  void Paint(int32_t frame, const PlanMatrix& toOutput, std::vector<uint8_t>& rgb, int32_t width,
             int32_t height);

 private:
  struct Coverage;
  // A slide's band and texts as coverage at one map, kept while the slide
  // is seen at that map (a still caption is filled once).
  struct Drawn {
    PlanMatrix Matrix;
    std::vector<std::pair<std::unique_ptr<Coverage>, uint32_t>> Layers;  // coverage, RGBA
  };
  Drawn Draw(int32_t slide, const PlanMatrix& m);
  const TGlyphOutline& Outline(char32_t code, double size);

  const ShowPlan& plan_;
  std::unique_ptr<TFontOutlines> font_;
  std::map<char32_t, TGlyphOutline> outlines_;
  std::map<int32_t, std::vector<TTextLayout>> layouts_;
  std::map<int32_t, Drawn> drawn_;
};
