#include "swf/ActionList.h"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "swf/ActionBranches.h"
#include "swf/ActionByteCode.h"

namespace {
TSWFOffsetMarker* AsMarker(TSWFAction* a) {
  return a->ActionCode == act::OffsetMarker ? dynamic_cast<TSWFOffsetMarker*>(a) : nullptr;
}

[[noreturn]] void IndexOutOfBounds(std::size_t index) {
  throw EFlashError("List index out of bounds (" + std::to_string(index) + ")");
}
}  // namespace

// ---------------------------------------------------------------- list

TSWFActionList::TSWFActionList() = default;

TSWFActionList::~TSWFActionList() {
  // Free from the back so that actions die before the markers placed ahead
  // of them and the other way round alike: the links cope with either.
  while (!items_.empty()) items_.pop_back();
}

TSWFAction* TSWFActionList::Item(std::size_t index) const {
  if (index >= items_.size()) IndexOutOfBounds(index);
  return items_[index].get();
}

std::ptrdiff_t TSWFActionList::IndexOf(const TSWFAction* action) const {
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == action) return static_cast<std::ptrdiff_t>(i);
  return -1;
}

TSWFAction* TSWFActionList::Insert(std::size_t index, std::unique_ptr<TSWFAction> action) {
  if (index > items_.size()) IndexOutOfBounds(index);
  if (!action) throw EFlashError("Cannot add a missing action to a list");
  if (auto* m = AsMarker(action.get())) m->Placed = true;
  TSWFAction* p = action.get();
  items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), std::move(action));
  return p;
}

TSWFOffsetMarker* TSWFActionList::PlaceMarker(std::size_t index, TSWFOffsetMarker& marker,
                                              bool isBackward) {
  if (index > items_.size()) IndexOutOfBounds(index);
  std::unique_ptr<TSWFOffsetMarker> owned = marker.ReleaseFromReferrer();
  if (!owned) throw EFlashError("The marker is not held by its action");
  owned->IsBackward = isBackward;
  Insert(index, std::move(owned));
  return &marker;
}

std::unique_ptr<TSWFAction> TSWFActionList::Extract(std::size_t index) {
  if (index >= items_.size()) IndexOutOfBounds(index);
  std::unique_ptr<TSWFAction> a = std::move(items_[index]);
  items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
  if (auto* m = AsMarker(a.get())) m->Placed = false;
  return a;
}

void TSWFActionList::Delete(std::size_t index) {
  Extract(index);
}

void TSWFActionList::Clear() {
  while (!items_.empty()) items_.pop_back();
}

// ---------------------------------------------------------------- reading

namespace {

[[noreturn]] void EndsEarly() {
  throw EFlashError("Action data ends before the end of its list");
}

// A raw block holding bytes [from, from + count) of the region.
std::unique_ptr<TSWFAction> RawBlock(TMemoryStream& region, int64_t from, uint32_t count) {
  auto raw = std::make_unique<TSWFActionByteCode>();
  raw->SetSize(count);
  auto& data = static_cast<TMemoryStream&>(raw->GetData());
  if (count > 0) std::copy_n(region.Memory() + from, count, data.Memory());
  return raw;
}

// Reads the action whose code has just been read from the region.
std::unique_ptr<TSWFAction> ReadOneAction(TBitsEngine& rb, TMemoryStream& region, uint8_t code) {
  int64_t codeAt = region.Position() - 1;
  uint16_t length = 0;
  if (code >= 0x80) {
    if (region.Remaining() < 2) EndsEarly();
    length = rb.ReadUI16();
    if (region.Remaining() < length)
      throw EFlashError("Action length runs past the end of its list");
  }
  // The engine's pseudo codes are no SWF actions: kept raw like any unknown.
  std::unique_ptr<TSWFAction> a;
  if (code != act::ByteCode && code != act::OffsetMarker) a = MakeAction(code);
  uint32_t whole = code >= 0x80 ? 3u + length : 1u;
  if (!a) {
    auto raw = RawBlock(region, codeAt, whole);
    region.SetPosition(codeAt + whole);
    return raw;
  }
  if (code < 0x80) return a;

  int64_t payloadAt = region.Position();
  a->Length = length;
  if (code == act::ConstantPool) {
    // The pool is read by its count; its Length follows what was consumed.
    a->ReadBody(rb);
    return a;
  }
  // Any other payload is parsed from exactly its Length bytes. One that does
  // not parse, or leaves bytes over, is kept raw so it is written back as it
  // came (and branch counts over it stay right).
  bool parsed = false;
  {
    TMemoryStream payload(
        std::vector<uint8_t>(region.Memory() + payloadAt, region.Memory() + payloadAt + length));
    TBitsEngine pb(payload);
    try {
      a->ReadBody(pb);
      parsed = payload.Position() == length;
    } catch (const EFlashError&) {
      parsed = false;
    }
  }
  // Call and WaitForFrame2 have no fields: a payload is kept raw as well.
  if (length > 0 && (code == act::Call || code == act::WaitForFrame2)) parsed = false;
  region.SetPosition(payloadAt + length);
  if (!parsed) return RawBlock(region, codeAt, whole);
  a->Length = length;
  return a;
}

// Bytes an action takes in the output, for walking branch counts.
int64_t ActionSize(const TSWFAction& a) {
  if (a.ActionCode == act::OffsetMarker) return 0;
  if (a.ActionCode == act::ByteCode) return static_cast<const TSWFActionByteCode&>(a).Size;
  if (a.ActionCode < 0x80) return 1;
  return int64_t(a.Length) + 3;
}

// Turns the byte counts of the actions read into labelled markers. The walk
// looks at the actions read, in order; markers count 0 bytes, so a count
// always lands next to an action read. A marker reached going forward goes
// right after the action it lands on (ahead of markers already there), one
// reached going backward right before its action (behind markers already
// there). The markers are collected with their places and the list is
// rebuilt once.
class TLabelWalk {
 public:
  TLabelWalk(TSWFActionList& list, std::size_t first)
      : list_(list), first_(first), n_(list.Count() - first) {
    actions_.reserve(n_);
    for (std::size_t k = 0; k < n_; ++k) actions_.push_back(list[first + k]);
  }

  void Run() {
    bool placed = false;
    for (std::size_t i = 0; i < n_; ++i) placed |= LabelAction(i);
    if (!placed) return;
    std::sort(placed_.begin(), placed_.end(), [](const TPlaced& a, const TPlaced& b) {
      return a.gap != b.gap ? a.gap < b.gap : a.order < b.order;
    });
    std::vector<std::unique_ptr<TSWFAction>> read(n_);
    for (std::size_t k = n_; k-- > 0;) read[k] = list_.Extract(first_ + k);
    auto next = placed_.begin();
    for (std::size_t k = 0; k <= n_; ++k) {
      for (; next != placed_.end() && next->gap == k; ++next) list_.Add(std::move(next->marker));
      if (k < n_) list_.Add(std::move(read[k]));
    }
  }

 private:
  TSWFActionList& list_;
  std::size_t first_;
  std::size_t n_;
  std::vector<TSWFAction*> actions_;
  // A marker to insert before the gap-th action read (gap n_: at the end);
  // order sorts the markers of one gap.
  struct TPlaced {
    std::size_t gap;
    int64_t order;
    std::unique_ptr<TSWFAction> marker;
  };
  std::vector<TPlaced> placed_;
  int64_t sequence_ = 0;
  int counter_ = 0;

  // Labels the branches of action i; true when a marker was placed.
  bool LabelAction(std::size_t i) {
    TSWFAction* a = actions_[i];
    switch (a->ActionCode) {
      case act::Jump:
      case act::If: {
        auto* jump = static_cast<TSWFActionJump*>(a);
        TSWFOffsetMarker* m = jump->GetMarker();
        m->IsBackward = jump->BranchOffset < 0;
        return PlaceLabel(i, m, jump->BranchOffset);
      }
      case act::DefineFunction: {
        auto* f = static_cast<TSWFActionDefineFunction*>(a);
        TSWFOffsetMarker* m = f->GetMarker();
        m->IsBackward = false;
        return PlaceLabel(i, m, f->CodeSize);
      }
      case act::DefineFunction2: {
        auto* f = static_cast<TSWFActionDefineFunction2*>(a);
        TSWFOffsetMarker* m = f->GetMarker();
        m->IsBackward = false;
        return PlaceLabel(i, m, f->CodeSize);
      }
      case act::With: {
        auto* w = static_cast<TSWFActionWith*>(a);
        TSWFOffsetMarker* m = w->GetMarker();
        m->IsBackward = false;
        return PlaceLabel(i, m, w->Size);
      }
      case act::Try: {
        auto* t = static_cast<TSWFActionTry*>(a);
        std::string n = std::to_string(++counter_);
        bool placed = false;
        TSWFTryOffsetMarker* tm = t->GetTryMarker();
        tm->IsBackward = false;
        tm->Label = "Try " + n;
        placed |= PlaceLabel(i, tm, t->TrySize);
        if (t->HasCatchBlock) {
          TSWFTryOffsetMarker* cm = t->GetCatchMarker();
          cm->IsBackward = false;
          cm->Label = "Catch " + n;
          placed |= PlaceLabel(i, cm, int64_t(t->TrySize) + t->CatchSize);
        }
        if (t->HasFinallyBlock) {
          TSWFTryOffsetMarker* fm = t->GetFinallyMarker();
          fm->IsBackward = false;
          fm->Label = "Finally " + n;
          placed |= PlaceLabel(
              i, fm, int64_t(t->TrySize) + (t->HasCatchBlock ? t->CatchSize : 0) + t->FinallySize);
        }
        return placed;
      }
      default:
        return false;
    }
  }

  // Puts m where offset, counted from the end of action i, points.
  bool PlaceLabel(std::size_t i, TSWFOffsetMarker* m, int64_t offset) {
    // Markers made by reading are labels only: the actions keep their counts.
    m->Active = false;
    if (offset == 0 || !m->HeldByReferrer()) return false;
    int64_t j = int64_t(i);
    int64_t r = offset;
    bool ok = true;
    if (r > 0) {
      while (r > 0) {
        if (++j >= int64_t(n_)) {
          ok = false;
          break;
        }
        r -= ActionSize(*actions_[j]);
      }
    } else {
      ++j;
      while (r < 0) {
        if (--j < 0) {
          ok = false;
          break;
        }
        r += ActionSize(*actions_[j]);
      }
    }
    if (!ok || r != 0) {
      m->Label = "Error Size offset: " + std::to_string(offset);
      m->Placed = false;
      return false;
    }
    if (m->Label.empty()) m->Label = "label " + std::to_string(++counter_);
    std::unique_ptr<TSWFAction> owned = m->ReleaseFromReferrer();
    m->Placed = true;
    // Later markers go ahead of earlier ones after an action, behind them
    // before an action.
    ++sequence_;
    if (offset > 0)
      placed_.push_back({std::size_t(j + 1), -sequence_, std::move(owned)});
    else
      placed_.push_back({std::size_t(j), sequence_, std::move(owned)});
    return true;
  }
};

}  // namespace

void ReadActionList(TBitsEngine& be, TSWFActionList& list, uint32_t size) {
  TStream& in = be.Stream;
  be.AlignBits(false);
  int64_t start = in.Position();
  // Only the bytes the list may use, and only those the input really holds.
  int64_t avail = std::min<int64_t>(size, std::max<int64_t>(0, in.Remaining()));
  std::vector<uint8_t> bytes(static_cast<std::size_t>(avail));
  in.ReadBuffer(bytes.data(), bytes.size());
  TMemoryStream region(std::move(bytes));
  TBitsEngine rb(region);
  std::size_t first = list.Count();
  try {
    while (region.Position() < int64_t(size)) {
      if (region.Remaining() <= 0) EndsEarly();
      uint8_t code = rb.ReadUI8();
      if (code == act::End) break;
      list.Add(ReadOneAction(rb, region, code));
    }
  } catch (const EStreamError&) {
    in.SetPosition(start + region.Position());
    EndsEarly();
  } catch (...) {
    in.SetPosition(start + region.Position());
    throw;
  }
  in.SetPosition(start + region.Position());
  TLabelWalk(list, first).Run();
}

// ---------------------------------------------------------------- copying

namespace {

// Calls fn(sourceLink, copyLink, isTryMarker) for each marker reference of
// src that takes its count from a marker.
template <class Fn>
void ForEachMarkerReference(const TSWFAction& src, TSWFAction& copy, Fn fn) {
  if (auto* s = dynamic_cast<const TSWFActionJump*>(&src)) {
    if (!s->HasOffset) fn(s->Marker, static_cast<TSWFActionJump&>(copy).Marker, false);
  } else if (auto* s = dynamic_cast<const TSWFActionWith*>(&src)) {
    if (!s->HasSize) fn(s->Marker, static_cast<TSWFActionWith&>(copy).Marker, false);
  } else if (auto* s = dynamic_cast<const TSWFActionDefineFunction*>(&src)) {
    if (!s->HasCodeSize) fn(s->Marker, static_cast<TSWFActionDefineFunction&>(copy).Marker, false);
  } else if (auto* s = dynamic_cast<const TSWFActionDefineFunction2*>(&src)) {
    if (!s->HasCodeSize) fn(s->Marker, static_cast<TSWFActionDefineFunction2&>(copy).Marker, false);
  } else if (auto* s = dynamic_cast<const TSWFActionTry*>(&src)) {
    if (!s->SizesGiven) {
      auto& c = static_cast<TSWFActionTry&>(copy);
      fn(s->TryMarker, c.TryMarker, true);
      fn(s->CatchMarker, c.CatchMarker, true);
      fn(s->FinallyMarker, c.FinallyMarker, true);
    }
  }
}

// A copy of an action the code table has no class for: its written bytes.
std::unique_ptr<TSWFAction> CopyAsBytes(TSWFAction& src) {
  std::vector<uint8_t> bytes = WriteToBytes(src);
  auto raw = std::make_unique<TSWFActionByteCode>();
  raw->SetSize(static_cast<uint32_t>(bytes.size()));
  auto& data = static_cast<TMemoryStream&>(raw->GetData());
  std::copy(bytes.begin(), bytes.end(), data.Memory());
  return raw;
}

}  // namespace

void CopyActionList(const TSWFActionList& source, TSWFActionList& destination) {
  const std::size_t n = source.Count();
  const std::size_t base = destination.Count();
  std::unordered_map<const TSWFAction*, std::size_t> markerIndex;
  std::vector<TSWFAction*> copies(n);
  for (std::size_t k = 0; k < n; ++k) {
    TSWFAction* src = source[k];
    std::unique_ptr<TSWFAction> copy;
    if (dynamic_cast<const TSWFTryOffsetMarker*>(src))
      copy = std::make_unique<TSWFTryOffsetMarker>();
    else
      copy = MakeAction(src->ActionCode);
    if (copy && typeid(*copy) == typeid(*src)) {
      copy->Assign(*src);
    } else {
      copy = CopyAsBytes(*src);
    }
    if (src->ActionCode == act::OffsetMarker) markerIndex.emplace(src, k);
    copies[k] = destination.Add(std::move(copy));
  }
  for (std::size_t k = 0; k < n; ++k) {
    ForEachMarkerReference(*source[k], *copies[k],
                           [&](const TSWFMarkerLink& from, TSWFMarkerLink& to, bool tryMarker) {
                             auto it = markerIndex.find(from.Get());
                             if (it == markerIndex.end()) return;
                             TSWFAction* target = destination[base + it->second];
                             auto* m = tryMarker ? dynamic_cast<TSWFTryOffsetMarker*>(target)
                                                 : dynamic_cast<TSWFOffsetMarker*>(target);
                             if (m) to.Link(m);
                           });
  }
}
