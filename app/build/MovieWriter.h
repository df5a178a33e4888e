// The show's plan as an SWF movie: each picture's bitmap and rectangle shape
// are defined in the frame that first shows it (so a player shows the first
// slide as soon as its bytes have arrived), and the slides are placed,
// faded and moved with runs of placements, slide by slide. A slide showing
// the picture of an earlier one places that slide's shape again.
//
// A slide fading in stands at depth 3 over a shape of the background colour
// at depth 2 that covers the rest of the stage (a rectangle with the
// picture's rectangle as its hole, placed with the picture's matrix and
// opacity): where the slide beneath is larger, it fades out as the new one
// fades in instead of vanishing at the end of the fade. A plain fade of
// the new slide's opacity alone would leave it at full strength there;
// fading the old one's opacity down instead would let the background show
// through mid-fade where both pictures are.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/show/Plan.h"
#include "composer/PlacementRun.h"

class SlideTextWriter;
class TFlashImage;
class TFlashMovie;

// How slide looks in frame of the plan, as the movie's placement writes it:
// the shape (bitmap pixels) to the stage in twips, and its opacity.
TPlacementLook SlideLook(const ShowPlan& plan, int32_t slide, int32_t frame);

// Character IDs each picture takes: its bitmap and its shape, and in a show
// with fades the background beneath it while it fades in.
int CharactersPerPicture(const ShowPlan& plan);

class ShowSwfWriter {
 public:
  // Gives the prepared bitmap of a slide, in the plan's order: only of the
  // slides that first show a picture (ShowPlan::PictureSlide).
  using ImageSource = std::function<std::unique_ptr<TFlashImage>(std::size_t slide)>;

  ShowSwfWriter(const ShowPlan& plan, TFlashMovie& movie, ImageSource images);

  // Adds the frames of slide's own time to the movie (the last slide's with
  // the extra frame): the definitions that first show in them, placements,
  // fades, motion, the stop script of a movie that does not loop. Call for
  // every slide in order; a plan without slides gets its one empty frame
  // from AddEmptyShow.
  void AddSlide(std::size_t slide);
  void AddEmptyShow();
  // The writer of the slides' texts (captions, titles), when the plan has
  // any: it must be made before this writer, so that its IDs come first.
  void SetTexts(SlideTextWriter* texts) { texts_ = texts; }
  // A manual show: every slide stops in its stop frame (SlideStopFrame)
  // until the viewer moves on. Call before the first AddSlide.
  void SetManual(bool manual) { manual_ = manual; }

 private:
  void Define(std::size_t slide);
  void DefineTitleCard(std::size_t slide);
  // The background beneath a picture of width x height bitmap pixels.
  void DefineBacking(std::size_t picture, int32_t width, int32_t height);
  uint16_t ShapeId(std::size_t slide) const;
  uint16_t BackingId(std::size_t slide) const { return static_cast<uint16_t>(ShapeId(slide) + 1); }
  // The texts of slide i in its run, and those of the next slide from the
  // frame it starts fading in.
  void PlaceTexts(TFlashPlacementRun& run, std::size_t i, std::size_t next, uint16_t fadeFrom);
  bool Undefined(std::size_t slide) const;
  void DefineSlide(std::size_t slide);

  const ShowPlan& plan_;
  TFlashMovie& movie_;
  ImageSource images_;
  // Per slide: the number of its picture, in the order pictures are first
  // shown; whether that picture is defined, per picture.
  std::vector<std::size_t> picture_;
  std::vector<bool> defined_;
  // Per picture: what its background must cover while it fades in, in
  // stored image pixels (empty when it never fades in).
  std::vector<PlanRect> cover_;
  uint16_t firstId_;
  int perPicture_;
  SlideTextWriter* texts_ = nullptr;
  bool manual_ = false;
};
