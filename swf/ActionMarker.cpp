/*
 * Keeps a branching action and its offset marker pointing at each other through a link, and fills
 * in branch and block byte counts while an action list is written. A link either owns its marker
 * or only points at one that a list owns. Make, Link, Reset and the marker's destructor clear the
 * other side's pointer before anything is freed. During writing, the action calls
 * WriteMarkerReference at its offset field and the marker's WriteBody runs when the list reaches
 * it. Whichever of the two comes second computes the distance, either writing it directly or
 * seeking back to patch the zero placeholder.
 */
#include "swf/ActionMarker.h"

#include <string>

#include "swf/ActionBranches.h"

// ---------------------------------------------------------------- link

TSWFMarkerLink::~TSWFMarkerLink() {
  Reset();
}

void TSWFMarkerLink::Reset() {
  // The marker's back-pointer is cleared before owned_ is reset, so the marker's destructor, run
  // by that reset, finds no link to touch.
  if (marker_) marker_->link_ = nullptr;
  marker_ = nullptr;
  owned_.reset();
}

void TSWFMarkerLink::Make(std::unique_ptr<TSWFOffsetMarker> marker) {
  Reset();
  if (!marker) return;
  // The marker arrives as a unique_ptr, so a link it already had cannot own it; that link only
  // loses its pointer.
  if (marker->link_) marker->link_->marker_ = nullptr;
  marker->link_ = this;
  marker_ = marker.get();
  owned_ = std::move(marker);
}

void TSWFMarkerLink::Link(TSWFOffsetMarker* marker) {
  // Linking the same marker again returns early, keeping any ownership this link already has.
  if (marker == marker_) return;
  Reset();
  if (!marker) return;
  if (marker->link_) {
    // The marker leaves its previous action; it must not be owned there,
    // or freeing that action would free it under our feet.
    TSWFMarkerLink* old = marker->link_;
    old->marker_ = nullptr;
    // Ownership moves with the marker only when the old link held it; a marker owned by a list
    // stays with its list.
    if (old->owned_.get() == marker) owned_ = std::move(old->owned_);
  }
  marker->link_ = this;
  marker_ = marker;
}

// marker_ and the marker's link_ are left as they are, so after handing over, the marker still
// reports this action as its referrer.
std::unique_ptr<TSWFOffsetMarker> TSWFMarkerLink::Release() {
  return std::move(owned_);
}

// ---------------------------------------------------------------- marker

namespace {

[[noreturn]] void OffsetOutOfRange(int64_t value) {
  throw EFlashError("Action offset out of range: " + std::to_string(value));
}

// Writes value into a field of size bytes (2 or 4), checking that it fits.
void WriteOffsetField(TBitsEngine& be, int64_t value, uint8_t size, bool signedField) {
  if (size == 4) {
    if (signedField ? (value < INT32_MIN || value > INT32_MAX) : (value < 0 || value > UINT32_MAX))
      OffsetOutOfRange(value);
    be.WriteUI32(static_cast<uint32_t>(value));
  } else {
    if (signedField ? (value < INT16_MIN || value > INT16_MAX) : (value < 0 || value > UINT16_MAX))
      OffsetOutOfRange(value);
    be.WriteUI16(static_cast<uint16_t>(value));
  }
}

}  // namespace

TSWFOffsetMarker::TSWFOffsetMarker() : TSWFAction(act::OffsetMarker) {}

TSWFOffsetMarker::~TSWFOffsetMarker() {
  if (link_) {
    link_->marker_ = nullptr;
    // A link owning this marker is in the middle of freeing it.
    link_->owned_.release();
  }
}

TSWFAction* TSWFOffsetMarker::Referrer() const {
  return link_ ? &link_->owner_ : nullptr;
}

bool TSWFOffsetMarker::HeldByReferrer() const {
  return link_ && link_->OwnsMarker();
}

std::unique_ptr<TSWFOffsetMarker> TSWFOffsetMarker::ReleaseFromReferrer() {
  return link_ ? link_->Release() : nullptr;
}

void TSWFOffsetMarker::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFOffsetMarker*>(&source)) {
    Placed = s->Placed;
    IsBackward = s->IsBackward;
    Active = s->Active;
    Label = s->Label;
    OffsetSize = s->OffsetSize;
  }
}

void TSWFOffsetMarker::WriteMarkerReference(TBitsEngine& be, bool signedField) {
  if (!Active) return;
  // Any width other than 4 is treated as 2, the same rule WriteOffsetField applies.
  if (OffsetSize != 4) OffsetSize = 2;
  bool before = markKnown_ && IsBackward;
  // A recorded mark serves one reference only; a later reference in the same pass writes a
  // placeholder unless WriteBody runs again first.
  markKnown_ = false;
  if (before) {
    // The marker has been written already: count back to it.
    if (!signedField)
      throw EFlashError("The marker of a size field stands before its action" +
                        (Label.empty() ? std::string() : ": " + Label));
    // Counted from the end of the field: a marker written at 100 and a 2-byte field at 120 give
    // 100 - 122 = -22.
    int64_t value = int64_t(markPosition_) - (int64_t(ReferencePosition) + OffsetSize);
    WriteOffsetField(be, value, OffsetSize, true);
    return;
  }
  // The marker follows: leave a placeholder for it to fill in.
  Position = ReferencePosition;
  refPending_ = true;
  refSigned_ = signedField;
  if (OffsetSize == 4)
    be.WriteUI32(0);
  else
    be.WriteUI16(0);
}

void TSWFOffsetMarker::Patch(TBitsEngine& be, int64_t p, int64_t value) {
  refPending_ = false;
  // The placeholder must lie wholly behind the current position.
  if (int64_t(Position) + OffsetSize > p) return;
  be.AlignBits(true);
  be.Stream.SetPosition(Position);
  try {
    WriteOffsetField(be, value, OffsetSize, refSigned_);
  } catch (...) {
    // The output position is restored even when the value does not fit, so the stream stays at the
    // end of what was written.
    be.Stream.SetPosition(p);
    throw;
  }
  be.Stream.SetPosition(p);
}

void TSWFOffsetMarker::WriteBody(TBitsEngine& be) {
  Placed = true;
  if (!Active) return;
  int64_t p = be.Stream.Position();
  if (refPending_) {
    // Counted from the end of the placeholder: a 2-byte field at 50 and a marker reached at 80
    // give 80 - 52 = 28.
    Patch(be, p, p - (int64_t(Position) + OffsetSize));
    markKnown_ = false;
  } else {
    Position = static_cast<uint32_t>(p);
    markKnown_ = true;
  }
  // The position is kept in both branches; markKnown_ tells whether a later reference may use it.
  markPosition_ = static_cast<uint32_t>(p);
}

// ---------------------------------------------------------------- try marker

TSWFTryOffsetMarker::~TSWFTryOffsetMarker() {
  // Siblings of the same Try must not keep pointing here.
  if (auto* t = dynamic_cast<TSWFActionTry*>(Referrer())) {
    // Each of the three block markers of the Try is checked, and a null one is skipped.
    for (TSWFOffsetMarker* m : {t->TryMarker.Get(), t->CatchMarker.Get(), t->FinallyMarker.Get()}) {
      auto* tm = static_cast<TSWFTryOffsetMarker*>(m);
      if (tm && tm->PreviousMarker == this) tm->PreviousMarker = nullptr;
    }
  }
}

void TSWFTryOffsetMarker::Assign(const TBasedSWFObject& source) {
  TSWFOffsetMarker::Assign(source);
}

void TSWFTryOffsetMarker::WriteBody(TBitsEngine& be) {
  Placed = true;
  if (!Active) return;
  int64_t p = be.Stream.Position();
  auto* t = dynamic_cast<TSWFActionTry*>(Referrer());
  if (refPending_ && t) {
    // A Try block's size is measured from where the Try action says the block begins, not from the
    // end of the offset field.
    int64_t start = t->BlockStart(*this);
    Patch(be, p, p - start);
    markKnown_ = false;
  } else {
    // Without a Try referrer, a pending placeholder is dropped rather than patched, and the marker
    // records its position the way a plain marker does.
    refPending_ = false;
    Position = static_cast<uint32_t>(p);
    markKnown_ = true;
  }
  markPosition_ = static_cast<uint32_t>(p);
}
