// A placement of a character on the display list at a depth. The placement
// tag holds every property; at write time it goes out as PlaceObject2 unless
// it needs PlaceObject3 (blend mode, filters, bitmap caching).
#pragma once

#include <memory>

#include "composer/FlashObject.h"
#include "swf/PlaceTags.h"

class TFlashPlaceObject : public TFlashObject {
 public:
  TFlashPlaceObject(TFlashMovie* movie, TFlashIDObject* character, uint16_t depth);

  TFlashIDObject* Character;  // not owned
  std::unique_ptr<TSWFPlaceObject3> PlaceTag;

  void Assign(const TBasedSWFObject& source) override;
  // 8 with a blend mode above 1, else 5 with clip actions, else 3.
  uint8_t RequiredVersion() const override;
  void WriteTo(TBitsEngine& be) override;
  virtual uint16_t GetPlacedCharacterId() const { return PlaceTag->CharacterId; }

  // With a character: replace what stands at the depth; without: modify it.
  void SetReplace(bool value) { PlaceTag->Move = value; }
  void SetScale(float scaleX, float scaleY) { PlaceTag->GetMatrix().SetScale(scaleX, scaleY); }
  void SetTranslate(int32_t x, int32_t y) { PlaceTag->GetMatrix().SetTranslate(x, y); }
  void SetRatio(uint16_t value) { PlaceTag->SetRatio(value); }
  uint16_t Depth() const { return PlaceTag->Depth; }
  bool CacheAsBitmap() const { return PlaceTag->HasCacheAsBitmap; }
  // True when the tag would be written as PlaceObject2.
  bool WritesPlaceObject2() const;

  bool IsDisplayListObject() const override { return true; }
  void SetBodyVersion(uint8_t version) override { PlaceTag->SWFVersion = version; }
};
