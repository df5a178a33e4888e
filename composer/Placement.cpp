/*
 * Builds a movie placement: the constructor puts the depth and, when there is a character, its ID
 * into a PlaceObject3 tag. Assign copies another placement's tag and character. At write time the
 * tag's format flag and tag code are chosen from the features it uses. NewPlacement adds the
 * placement to the movie's object list and keeps MaxDepth up to date.
 */
#include "composer/Placement.h"

#include "composer/Movie.h"
#include "swf/SWFConst.h"

TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* movie, TFlashIDObject* character, uint16_t depth)
    : TFlashObject(movie), Character(character), PlaceTag(std::make_unique<TSWFPlaceObject3>()) {
  PlaceTag->Depth = depth;
  // With a null character no character ID is set on the tag.
  if (character) PlaceTag->SetCharacterId(character->GetCharacterId());
}

void TFlashPlaceObject::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashPlaceObject*>(&source);
  if (!s) return;
  // Only an ownerless placement takes the source's movie; one that already has an owner keeps it.
  if (!Owner) SetOwner(s->Owner);
  PlaceTag->Assign(*s->PlaceTag);
  Character = s->Character;
}

uint8_t TFlashPlaceObject::RequiredVersion() const {
  if (PlaceTag->BlendMode > 1) return 8;
  if (PlaceTag->HasClipActions) return 5;
  return 3;
}

bool TFlashPlaceObject::WritesPlaceObject2() const {
  return PlaceTag->BlendMode <= 1 && !PlaceTag->HasFilterList && !PlaceTag->HasCacheAsBitmap;
}

void TFlashPlaceObject::WriteTo(TBitsEngine& be) {
  bool asPlace2 = WritesPlaceObject2();
  // The save flag and the tag code must agree, so both are set just before writing. For example,
  // blend mode 2 gives PlaceObject3, and so does a filter list with blend mode 0.
  PlaceTag->SaveAsPlaceObject2 = asPlace2;
  PlaceTag->TagCode = asPlace2 ? tag::PlaceObject2 : tag::PlaceObject3;
  PlaceTag->WriteTo(be);
}

TFlashPlaceObject* TFlashMovie::NewPlacement(TFlashIDObject* character, uint16_t depth) {
  auto* placement = Add(std::make_unique<TFlashPlaceObject>(this, character, depth));
  // MaxDepth only ever grows, so it holds the deepest depth placed so far.
  if (depth > MaxDepth) MaxDepth = depth;
  return placement;
}
