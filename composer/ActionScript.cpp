/*
 * Frame-script methods: the constructor borrows the caller's action list or makes and owns an
 * empty one, Assign copies another script's actions into that list, and WriteTo writes the list as
 * one DoAction tag.
 */
#include "composer/ActionScript.h"

#include <algorithm>

TFlashActionScript::TFlashActionScript(TFlashMovie* movie, TSWFActionList* actions)
    : TFlashObject(movie) {
  if (actions) {
    actions_ = actions;
  } else {
    owned_ = std::make_unique<TSWFActionList>();
    actions_ = owned_.get();
  }
}

void TFlashActionScript::Assign(const TBasedSWFObject& source) {
  auto* s = dynamic_cast<const TFlashActionScript*>(&source);
  // A source of another type, or this script itself, leaves the list unchanged.
  if (!s || s == this) return;
  CopyActionList(s->Actions(), *actions_);
}

uint8_t TFlashActionScript::RequiredVersion() const {
  // Starting at 1 means an empty list still reports version 1.
  uint8_t v = 1;
  uint16_t count = static_cast<uint16_t>(actions_->Count());
  for (uint16_t i = 0; i < count; ++i) v = std::max(v, actions_->GetAction(i)->RequiredVersion());
  return v;
}

void TFlashActionScript::WriteTo(TBitsEngine& be) {
  TSWFDoAction doAction(actions_);
  doAction.WriteTo(be);
}
