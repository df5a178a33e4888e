/*
 * Turns a run's tracks and removals into movie objects frame by frame. Place and Change record
 * tracks, kept sorted by depth, and Remove records depth clearings. AddFrames then walks the
 * frames and asks each track what changes in each one. It adds RemoveObject2 tags, PlaceObject
 * tags and ShowFrames to the movie, while runs of frames with nothing to write are counted and
 * added together.
 */
#include "composer/PlacementRun.h"

#include <algorithm>
#include <memory>

#include "composer/Movie.h"
#include "composer/Placement.h"
#include "swf/ControlTags.h"

// Scale and rotate terms are compared only when both flags say they are present; the translation
// is always compared.
bool TPlacementLook::SameMatrix(const TPlacementLook& other) const {
  const TSWFMatrix& a = Matrix;
  const TSWFMatrix& b = other.Matrix;
  return a.HasScale == b.HasScale && a.HasRotate == b.HasRotate &&
         (!a.HasScale || (a.ScaleX == b.ScaleX && a.ScaleY == b.ScaleY)) &&
         (!a.HasRotate || (a.RotateSkew0 == b.RotateSkew0 && a.RotateSkew1 == b.RotateSkew1)) &&
         a.TranslateX == b.TranslateX && a.TranslateY == b.TranslateY;
}

void TFlashPlacementRun::Place(uint16_t characterId, uint16_t depth, bool replace, uint16_t from,
                               std::vector<TPlacementLook> looks) {
  Track t;
  t.CharacterId = characterId;
  t.Depth = depth;
  t.Replace = replace;
  t.From = from;
  t.Looks = std::move(looks);
  // An empty look list becomes one default look, so the character still enters in frame from.
  if (t.Looks.empty()) t.Looks.emplace_back();
  tracks_.push_back(std::move(t));
  // A stable sort keeps tracks of equal depth in the order they were added, which is also their
  // write order within a frame.
  std::stable_sort(tracks_.begin(), tracks_.end(),
                   [](const Track& a, const Track& b) { return a.Depth < b.Depth; });
}

void TFlashPlacementRun::Change(uint16_t depth, uint16_t from, const TPlacementLook& current,
                                std::vector<TPlacementLook> looks) {
  Track t;
  t.Depth = depth;
  t.From = from;
  t.Before = current;
  t.Looks = std::move(looks);
  // A change with no looks has nothing to write, so it is dropped.
  if (t.Looks.empty()) return;
  tracks_.push_back(std::move(t));
  std::stable_sort(tracks_.begin(), tracks_.end(),
                   [](const Track& a, const Track& b) { return a.Depth < b.Depth; });
}

void TFlashPlacementRun::Remove(uint16_t depth, uint16_t at) {
  removals_.push_back({depth, at});
}

namespace {

void SetAlpha(TSWFPlaceObject2& tag, uint16_t alpha) {
  TSWFColorTransform& cx = tag.GetColorTransform();
  // Multipliers of 256 keep R, G and B unchanged; only alpha is scaled, in 1/256 steps.
  cx.SetMultR(256);
  cx.SetMultG(256);
  cx.SetMultB(256);
  cx.SetMultA(alpha);
}

}  // namespace

void TFlashPlacementRun::AddFrames(TFlashMovie& movie, uint16_t first, uint16_t count) const {
  // The sum is taken in 32 bits and clipped to the run's length. For example, first 5 and count 10
  // in a 12-frame run writes frames 5 to 11.
  const uint32_t end = std::min<uint32_t>(uint32_t{first} + count, frames_);
  // Frames in which nothing changes end together, with one AddFrames.
  uint32_t still = 0;
  auto endStillFrames = [&] {
    if (still) movie.AddFrames(static_cast<uint16_t>(still));
    still = 0;
  };
  // What a track writes in frame f: whether it places its character, and
  // whether its matrix and its opacity change.
  struct Change {
    bool Places = false, Matrix = false, Alpha = false;
    const TPlacementLook* Look = nullptr;
  };
  auto changeOf = [](const Track& t, uint32_t f) {
    Change c;
    // The f < From test comes first so that f - From cannot wrap. With From 3 and 4 looks, frame 7
    // gives k = 4, which is past the end, so nothing is written.
    if (f < t.From || f - t.From >= t.Looks.size()) return c;  // the last look holds
    const std::size_t k = f - t.From;
    c.Look = &t.Looks[k];
    const TPlacementLook& before = k == 0 ? t.Before : t.Looks[k - 1];
    // A Change track (CharacterId 0) compares its first look with Before. A Place track always
    // writes its matrix on entry, and writes alpha only when the look is not opaque.
    c.Places = k == 0 && t.CharacterId != 0;
    c.Matrix = c.Places || !c.Look->SameMatrix(before);
    c.Alpha = c.Places ? c.Look->Alpha != 256 : c.Look->Alpha != before.Alpha;
    return c;
  };
  for (uint32_t f = first; f < end; ++f) {
    // A pending object in the movie makes the frame count as changed, so that frame is closed by
    // its own AddFrames(1).
    bool changed = movie.PendingObject != nullptr;
    for (const Removal& r : removals_) changed = changed || r.At == f;
    for (const Track& t : tracks_) {
      const Change c = changeOf(t, f);
      changed = changed || c.Matrix || c.Alpha;
    }
    if (!changed) {
      // The count is flushed at 65535 because movie.AddFrames takes a uint16_t.
      if (++still == 65535) endStillFrames();
      continue;
    }
    // Still frames are ended first, so that this frame's objects land after them.
    endStillFrames();
    for (const Removal& r : removals_)
      if (r.At == f) movie.Add(std::make_unique<TSWFRemoveObject2>(r.Depth));
    for (const Track& t : tracks_) {
      const Change c = changeOf(t, f);
      if (!c.Matrix && !c.Alpha) continue;
      // The placement is created without a character and gets a character ID only when its track
      // enters here.
      TFlashPlaceObject* p = movie.NewPlacement(nullptr, t.Depth);
      if (c.Places) {
        p->PlaceTag->SetCharacterId(t.CharacterId);
        p->SetReplace(t.Replace);
      } else {
        p->SetReplace(true);  // without a character: modify the depth
      }
      if (c.Matrix) p->PlaceTag->GetMatrix().Assign(c.Look->Matrix);
      if (c.Alpha) SetAlpha(*p->PlaceTag, c.Look->Alpha);
    }
    // Each changed frame gets its own ShowFrame.
    movie.AddFrames(1);
  }
  // Unchanged frames left at the end of the range are added here.
  endStillFrames();
}
