// The plan's texts in an SWF movie: the show's font (one DefineFont3 of the
// glyphs every text uses, written once, before the first text), a
// DefineText2 per text and a translucent rectangle per different caption
// band, each defined in the frame its slide first shows in, and placed,
// faded and moved with the slide's run of placements.
//
// Character IDs: the font, the texts in slide order and the bands follow one
// another from the movie's NextCharacterId when the writer is made, before
// the pictures' IDs (ShowSwfWriter). Depths: a slide's band and texts stand
// at 10-12, 13-15 or 16-18, above every picture (1-3); two slides seen
// together never share them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "app/show/Plan.h"
#include "composer/PlacementRun.h"

class TFlashMovie;
class TFlashFont;
class TFlashText;

// Character IDs the texts of a plan take: the font, each text and each
// different band (0 without text).
int TextCharacters(const ShowPlan& plan);
// EFlashError when the pictures and texts of a plan need more character IDs
// than a movie has.
void CheckTextCharacters(const ShowPlan& plan, int64_t reserved);

class SlideTextWriter {
 public:
  // Loads the plan's font and lays every text out (so the font tag holds
  // every glyph), and takes the texts' character IDs.
  SlideTextWriter(const ShowPlan& plan, TFlashMovie& movie);
  ~SlideTextWriter();

  // Adds the band and texts of slide to the movie unless they are there.
  void Define(std::size_t slide);
  bool Defined(std::size_t slide) const { return defined_[slide]; }
  // Places slide's band and texts in run (the frames from movie frame start
  // on) from frame from of the run to its end, as the plan says. Texts that
  // faded in in the run before are continued.
  void Place(TFlashPlacementRun& run, std::size_t slide, int32_t start, uint16_t from,
             bool continued) const;
  // Clears slide's depths at frame at of the run.
  void Remove(TFlashPlacementRun& run, std::size_t slide, uint16_t at) const;

 private:
  uint16_t Depth(std::size_t slide) const;
  TPlacementLook LookAt(std::size_t slide, int32_t frame) const;

  using BandKey = std::tuple<int32_t, int32_t, int32_t, int32_t, uint32_t>;
  const ShowPlan& plan_;
  TFlashMovie& movie_;
  TFlashFont* font_ = nullptr;
  // Per slide: its texts, made up front and given to the movie when the
  // slide is defined; the IDs of its texts and band.
  std::vector<std::vector<std::unique_ptr<TFlashText>>> texts_;
  std::vector<std::vector<uint16_t>> textIds_;
  std::vector<uint16_t> bandId_;
  std::map<BandKey, uint16_t> bandIds_;
  std::vector<bool> bandDefined_;
  std::vector<bool> defined_;
};
