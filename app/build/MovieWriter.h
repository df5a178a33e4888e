// The show's plan as an SWF movie: each picture's bitmap and rectangle shape
// are defined in the frame that first shows it (so a player shows the first
// slide as soon as its bytes have arrived), and the slides are placed,
// faded and moved with runs of placements, slide by slide. A slide showing
// the picture of an earlier one places that slide's shape again.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/show/Plan.h"
#include "composer/PlacementRun.h"

class TFlashImage;
class TFlashMovie;

// How slide looks in frame of the plan, as the movie's placement writes it:
// the shape (bitmap pixels) to the stage in twips, and its opacity.
TPlacementLook SlideLook(const ShowPlan& plan, int32_t slide, int32_t frame);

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

 private:
  void Define(std::size_t slide);
  uint16_t ShapeId(std::size_t slide) const;

  const ShowPlan& plan_;
  TFlashMovie& movie_;
  ImageSource images_;
  // Per slide: the number of its picture, in the order pictures are first
  // shown; whether that picture is defined, per picture.
  std::vector<std::size_t> picture_;
  std::vector<bool> defined_;
  uint16_t firstId_;
};
