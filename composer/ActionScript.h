// A frame script: ActionScript byte code written as one DoAction tag in the
// frame where it stands in the movie's object list.
#pragma once

#include <memory>

#include "composer/FlashObject.h"
#include "swf/Actions.h"

class TFlashActionScript : public TFlashObject {
 public:
  // With a list, the script uses it and the caller keeps it; without one, the
  // script makes and owns an empty list.
  explicit TFlashActionScript(TFlashMovie* movie, TSWFActionList* actions = nullptr);

  TSWFActionList& Actions() const { return *actions_; }
  bool OwnsActions() const { return owned_ != nullptr; }
  TSWFAction* GetAction(uint16_t index) const { return actions_->GetAction(index); }

  // Appends copies of the source's actions.
  void Assign(const TBasedSWFObject& source) override;
  // The highest RequiredVersion of the actions, at least 1.
  uint8_t RequiredVersion() const override;
  void WriteTo(TBitsEngine& be) override;

 private:
  std::unique_ptr<TSWFActionList> owned_;
  TSWFActionList* actions_;
};
