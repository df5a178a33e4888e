// Offset markers: pseudo actions (code 0xFF) that stand at a place in an
// action list so that a branching action (Jump, If, With, DefineFunction,
// DefineFunction2, Try) can have its byte count filled in while the list is
// written, instead of the builder counting bytes.
//
// Ownership: a marker made by a referring action (GetMarker and friends)
// belongs to that action until a list takes it over
// (TSWFActionList::PlaceMarker); from then on the list owns it. The action and
// the marker know each other through a TSWFMarkerLink; whichever goes first
// clears the other's side, so neither ever touches a freed object. An action
// that has lost its marker writes its stored count.
//
// Writing: a backward marker (IsBackward) written before its referring action
// records its position and the action writes the (negative) distance back to
// it. Otherwise the action writes a zero placeholder and the marker patches it
// once it is reached, so a forward marker works even when IsBackward was left
// at its starting value. A count that does not fit its field, or a size field
// whose marker stands before its action, throws EFlashError.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "swf/ActionBase.h"

class TSWFOffsetMarker;

// A referring action's hold on one of its markers.
class TSWFMarkerLink {
 public:
  explicit TSWFMarkerLink(TSWFAction& owner) : owner_(owner) {}
  ~TSWFMarkerLink();
  TSWFMarkerLink(const TSWFMarkerLink&) = delete;
  TSWFMarkerLink& operator=(const TSWFMarkerLink&) = delete;

  // The linked marker, or nullptr (never made, or freed by its list).
  TSWFOffsetMarker* Get() const { return marker_; }
  // True while the action itself owns the marker (it is in no list).
  bool OwnsMarker() const { return owned_ != nullptr; }
  TSWFAction& Owner() const { return owner_; }

  // Links an owned new marker, dropping the previous link.
  void Make(std::unique_ptr<TSWFOffsetMarker> marker);
  // Links a marker owned elsewhere (a list); the marker leaves any other link.
  void Link(TSWFOffsetMarker* marker);
  // Drops the link (and frees an owned marker).
  void Reset();
  // Hands an owned marker over, keeping the link. Null when not owned.
  std::unique_ptr<TSWFOffsetMarker> Release();

 private:
  friend class TSWFOffsetMarker;
  TSWFAction& owner_;
  TSWFOffsetMarker* marker_ = nullptr;
  std::unique_ptr<TSWFOffsetMarker> owned_;
};

class TSWFOffsetMarker : public TSWFAction {
 public:
  TSWFOffsetMarker();
  ~TSWFOffsetMarker() override;

  // True while the marker is an element of an action list.
  bool Placed = false;
  // True when the marker stands before the action that refers to it.
  bool IsBackward = true;
  // An inactive marker takes no part in writing (labels made by reading).
  bool Active = true;
  // A readable name ("label 1", "Try 2", ...).
  std::string Label;
  // Output position of the referring action's offset field.
  uint32_t ReferencePosition = 0;
  // Width of the offset field in bytes: 2 (UI16) or 4 (UI32).
  uint8_t OffsetSize = 2;
  // The marker's own position (written first) or that of the field to patch.
  uint32_t Position = 0;

  // Copies Placed, IsBackward, Active, Label and OffsetSize.
  void Assign(const TBasedSWFObject& source) override;
  // Writes no bytes of its own: records its position, or patches the
  // placeholder its referring action left behind.
  void WriteBody(TBitsEngine& be) override;

  // Writes the referring action's offset field at the current position, which
  // the action has stored in ReferencePosition. signedField: the field is a
  // signed branch offset, so the marker may stand before the action;
  // otherwise it is a size and must follow the action.
  void WriteMarkerReference(TBitsEngine& be, bool signedField);

  // The action this marker belongs to, or nullptr.
  TSWFAction* Referrer() const;
  // True while the action that made the marker still owns it (it is in no
  // list).
  bool HeldByReferrer() const;
  // The owning action gives the marker up (see TSWFMarkerLink::Release).
  std::unique_ptr<TSWFOffsetMarker> ReleaseFromReferrer();

 protected:
  // Working state of one writing pass.
  bool refPending_ = false;  // a placeholder waits at Position
  bool refSigned_ = false;
  bool markKnown_ = false;  // written before its reference, at markPosition_
  uint32_t markPosition_ = 0;
  // Writes value into the placeholder at Position, keeping the output
  // position p.
  void Patch(TBitsEngine& be, int64_t p, int64_t value);

 private:
  friend class TSWFMarkerLink;
  friend class TSWFActionTry;
  TSWFMarkerLink* link_ = nullptr;
};

// The end marker of a Try, Catch or Finally block.
class TSWFTryOffsetMarker : public TSWFOffsetMarker {
 public:
  TSWFTryOffsetMarker() = default;
  ~TSWFTryOffsetMarker() override;

  // The end marker of the block before this one (set by the Try action while
  // it writes; not owned).
  TSWFTryOffsetMarker* PreviousMarker = nullptr;

  void Assign(const TBasedSWFObject& source) override;
  // Patches its block's size: the distance from the start of its block (the
  // end of the Try action or of the block before) to here.
  void WriteBody(TBitsEngine& be) override;
};
