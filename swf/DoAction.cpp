/*
 * Builds, copies, reads and writes the DoAction tag over an action list that the tag either owns
 * or only points to. owned_ holds the list when the tag made it, and actions_ always points at the
 * list in use. ReadBody either parses the body or keeps it raw. WriteBody always closes the
 * actions with the end byte.
 */
#include "swf/DoAction.h"

#include <algorithm>

#include "swf/ActionByteCode.h"
#include "swf/SWFConst.h"

TSWFDoAction::TSWFDoAction() : owned_(std::make_unique<TSWFActionList>()), actions_(owned_.get()) {
  TagCode = tag::DoAction;
}

TSWFDoAction::TSWFDoAction(TSWFActionList* actions) : actions_(actions) {
  if (!actions_) {
    owned_ = std::make_unique<TSWFActionList>();
    actions_ = owned_.get();
  }
  TagCode = tag::DoAction;
}

TSWFDoAction::~TSWFDoAction() = default;

void TSWFDoAction::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDoAction*>(&source)) CopyActionList(s->Actions(), Actions());
}

uint8_t TSWFDoAction::RequiredVersion() const {
  uint8_t v = 3;
  for (const auto& a : Actions()) v = std::max(v, a->RequiredVersion());
  return v;
}

void TSWFDoAction::ReadBody(TBitsEngine& be) {
  if (ParseActions) {
    ReadActionList(be, Actions(), BodySize);
    return;
  }
  // The whole body but the end flag stays one raw block.
  if (BodySize == 0) return;
  auto block = std::make_unique<TSWFActionByteCode>();
  // The last body byte is the end flag, read separately below; for example, a 10-byte body gives a
  // 9-byte block.
  block->Size = BodySize - 1;
  block->Length = static_cast<uint16_t>(block->Size);
  block->ReadBody(be);
  Actions().Add(std::move(block));
  be.ReadUI8();
}

void TSWFDoAction::WriteBody(TBitsEngine& be) {
  for (const auto& a : Actions()) a->WriteTo(be);
  be.WriteUI8(act::End);
}
