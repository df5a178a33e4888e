#include "composer/PlacementRun.h"

#include <algorithm>
#include <memory>

#include "composer/Movie.h"
#include "composer/Placement.h"
#include "swf/ControlTags.h"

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
  if (t.Looks.empty()) t.Looks.emplace_back();
  tracks_.push_back(std::move(t));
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
  cx.SetMultR(256);
  cx.SetMultG(256);
  cx.SetMultB(256);
  cx.SetMultA(alpha);
}

}  // namespace

void TFlashPlacementRun::AddFrames(TFlashMovie& movie, uint16_t first, uint16_t count) const {
  const uint32_t end = std::min<uint32_t>(uint32_t{first} + count, frames_);
  for (uint32_t f = first; f < end; ++f) {
    for (const Removal& r : removals_)
      if (r.At == f) movie.Add(std::make_unique<TSWFRemoveObject2>(r.Depth));
    for (const Track& t : tracks_) {
      if (f < t.From) continue;
      const std::size_t k = std::min<std::size_t>(f - t.From, t.Looks.size() - 1);
      const TPlacementLook& look = t.Looks[k];
      const bool entering = f == t.From;
      if (entering && t.CharacterId != 0) {
        TFlashPlaceObject* p = movie.NewPlacement(nullptr, t.Depth);
        p->PlaceTag->SetCharacterId(t.CharacterId);
        p->SetReplace(t.Replace);
        p->PlaceTag->GetMatrix().Assign(look.Matrix);
        if (look.Alpha != 256) SetAlpha(*p->PlaceTag, look.Alpha);
        continue;
      }
      const TPlacementLook& before =
          entering ? t.Before : t.Looks[std::min<std::size_t>(k == 0 ? 0 : k - 1, t.Looks.size() - 1)];
      const bool movedOn = entering || f - t.From < t.Looks.size();
      if (!movedOn) continue;  // the last look holds
      const bool matrixChanged = !look.SameMatrix(before);
      const bool alphaChanged = look.Alpha != before.Alpha;
      if (!matrixChanged && !alphaChanged) continue;
      TFlashPlaceObject* p = movie.NewPlacement(nullptr, t.Depth);
      p->SetReplace(true);  // without a character: modify the depth
      if (matrixChanged) p->PlaceTag->GetMatrix().Assign(look.Matrix);
      if (alphaChanged) SetAlpha(*p->PlaceTag, look.Alpha);
    }
    movie.AddFrames(1);
  }
}
