// A run of frames in which characters are placed, moved and faded frame by
// frame with the movie's own placements: no image data is repeated, a
// changed frame costs a PlaceObject2 of a few bytes.
//
// A run knows its length in frames and, per depth, a track: the character
// that enters the depth (or none, when the track only changes what already
// stands there), the frame it enters in, and its look (matrix and opacity)
// in every frame from then on. Depths can also be cleared at the start of a
// frame. Added to a movie, each frame of the run gets, in this order:
//   - RemoveObject2 for every depth cleared in that frame;
//   - for every track, by rising depth: a PlaceObject2 placing the entering
//     character with its matrix (the replace flag when the track replaces
//     what stands at the depth) and, when it is not opaque, a colour
//     transform with alpha; in a later frame, a PlaceObject2 that modifies
//     the depth only when its look changed, with the matrix when the matrix
//     changed and the colour transform when the opacity changed;
//   - the frame's ShowFrame.
#pragma once

#include <cstdint>
#include <vector>

#include "output/BasicRecords.h"

class TFlashMovie;

// How a placed character looks in one frame.
struct TPlacementLook {
  TSWFMatrix Matrix;     // in twips, as the placement writes it
  uint16_t Alpha = 256;  // alpha multiplier in 1/256; 256 is opaque

  bool SameMatrix(const TPlacementLook& other) const;
};

class TFlashPlacementRun {
 public:
  explicit TFlashPlacementRun(uint16_t frames) : frames_(frames) {}

  uint16_t Frames() const { return frames_; }

  // The character characterId enters depth in frame from (replacing what
  // stands there when replace is set) and takes looks[k] in frame from + k;
  // its last look holds to the end of the run.
  void Place(uint16_t characterId, uint16_t depth, bool replace, uint16_t from,
             std::vector<TPlacementLook> looks);
  // Changes what already stands at depth: looks[k] in frame from + k.
  // current is its look before the run, so that only changes are written.
  void Change(uint16_t depth, uint16_t from, const TPlacementLook& current,
              std::vector<TPlacementLook> looks);
  // Clears depth at the start of frame at.
  void Remove(uint16_t depth, uint16_t at);

  // Adds count frames of the run from frame first on to the movie: its
  // placements, removals and ShowFrames.
  void AddFrames(TFlashMovie& movie, uint16_t first, uint16_t count) const;
  void AddTo(TFlashMovie& movie) const { AddFrames(movie, 0, frames_); }

 private:
  struct Track {
    uint16_t CharacterId = 0;  // 0: the track changes what stands at the depth
    uint16_t Depth = 0;
    bool Replace = false;
    uint16_t From = 0;
    TPlacementLook Before;  // the look before the first frame, for Change
    std::vector<TPlacementLook> Looks;
  };
  struct Removal {
    uint16_t Depth = 0;
    uint16_t At = 0;
  };

  uint16_t frames_;
  std::vector<Track> tracks_;
  std::vector<Removal> removals_;
};
