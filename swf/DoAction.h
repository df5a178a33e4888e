// The DoAction tag (code 12): a list of actions run when its frame is reached.
#pragma once

#include <cstdint>
#include <memory>

#include "swf/ActionList.h"
#include "swf/SWFObject.h"

class TSWFDoAction : public TSWFObject {
 public:
  // Makes and owns an empty list.
  TSWFDoAction();
  // Uses actions without owning it (a null list makes an owned one).
  explicit TSWFDoAction(TSWFActionList* actions);
  ~TSWFDoAction() override;

  TSWFActionList& Actions() const { return *actions_; }
  // Reading only: parse the body into actions; otherwise the body stays one
  // raw byte-code block.
  bool ParseActions = false;
  // True when the tag frees the list with itself.
  bool OwnsActions() const { return owned_ != nullptr; }

  // The tag part, then copies of the source's actions appended.
  void Assign(const TBasedSWFObject& source) override;
  // The largest RequiredVersion of the actions, at least 3.
  uint8_t RequiredVersion() const override;
  void ReadBody(TBitsEngine& be) override;
  // Every action, then the end flag 0 (always).
  void WriteBody(TBitsEngine& be) override;

 private:
  std::unique_ptr<TSWFActionList> owned_;
  TSWFActionList* actions_;
};
