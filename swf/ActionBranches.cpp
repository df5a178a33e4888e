/*
 * Reads and writes the actions whose UI16 field is a branch offset or a block size: Jump and If,
 * With, DefineFunction, DefineFunction2 and Try. Each field is written either from its stored
 * number or through an offset marker that records where the field sits. Each WriteTo records
 * StartPosition in the real output before the base WriteTo runs WriteBody on a scratch stream
 * whose positions start at 0. Adding 3 (the code byte and the UI16 length) gives the payload's
 * output position. Try also records where its blocks begin and links its markers into a chain.
 */
#include "swf/ActionBranches.h"

#include <memory>

namespace {

// The marker a count is taken from, or nullptr when the stored number is
// written: the number is given, or there is no usable marker.
TSWFOffsetMarker* UsableMarker(const TSWFMarkerLink& link, bool numberGiven) {
  // A number the caller gave wins; otherwise the marker is used only if it exists and is Active.
  TSWFOffsetMarker* m = link.Get();
  if (numberGiven || !m || !m->Active) return nullptr;
  return m;
}

// Writes a UI16 offset field at the current payload position through marker
// m; payloadStart is the output position of the payload's first byte.
void WriteThroughMarker(TBitsEngine& be, TSWFOffsetMarker& m, uint32_t payloadStart,
                        bool signedField) {
  // The field is a UI16, so two bytes. Its output position is the payload start plus the scratch
  // position: for a Jump written at 100 with an empty body so far, 103.
  m.OffsetSize = 2;
  m.ReferencePosition = payloadStart + static_cast<uint32_t>(be.Stream.Position());
  // signedField is true only for Jump and If, whose offset is an SI16; sizes are unsigned.
  m.WriteMarkerReference(be, signedField);
}

TSWFOffsetMarker* MarkerOf(TSWFMarkerLink& link) {
  // Made on first request; later calls return the same marker.
  if (!link.Get()) link.Make(std::make_unique<TSWFOffsetMarker>());
  return link.Get();
}

TSWFTryOffsetMarker* TryMarkerOf(TSWFMarkerLink& link) {
  // A link that holds a plain marker, or none, gets a new Try marker, because the block chain
  // needs PreviousMarker.
  auto* m = dynamic_cast<TSWFTryOffsetMarker*>(link.Get());
  if (!m) {
    auto made = std::make_unique<TSWFTryOffsetMarker>();
    m = made.get();
    link.Make(std::move(made));
  }
  return m;
}

uint32_t StreamPosition(TBitsEngine& be) {
  return static_cast<uint32_t>(be.Stream.Position());
}

}  // namespace

// ---------------------------------------------------------------- Jump, If

TSWFActionJump::TSWFActionJump() : TSWFAction4(act::Jump) {}
// Lets If share Jump's reading and writing with its own code.
TSWFActionJump::TSWFActionJump(uint8_t code) : TSWFAction4(code) {}
TSWFActionIf::TSWFActionIf() : TSWFActionJump(act::If) {}

TSWFOffsetMarker* TSWFActionJump::GetMarker() {
  return MarkerOf(Marker);
}

// HasOffset is copied after SetOffset, so the source's flag is the one kept whatever the setter
// does; markers are not copied.
void TSWFActionJump::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionJump*>(&source)) {
    SetOffset(s->BranchOffset);
    HasOffset = s->HasOffset;
  }
}

void TSWFActionJump::ReadBody(TBitsEngine& be) {
  // Read as signed: 0xFFFB becomes -5, a branch backwards.
  SetOffset(static_cast<int16_t>(be.ReadUI16()));
}

void TSWFActionJump::WriteBody(TBitsEngine& be) {
  if (TSWFOffsetMarker* m = UsableMarker(Marker, HasOffset))
    WriteThroughMarker(be, *m, StartPosition + 3, true);
  else
    be.WriteUI16(static_cast<uint16_t>(BranchOffset));
}

void TSWFActionJump::WriteTo(TBitsEngine& be) {
  // Must come before the base WriteTo, because WriteBody runs inside it and only sees scratch
  // positions.
  StartPosition = StreamPosition(be);
  TSWFAction::WriteTo(be);
}

// ---------------------------------------------------------------- With

TSWFActionWith::TSWFActionWith() : TSWFAction5(act::With) {}

TSWFOffsetMarker* TSWFActionWith::GetMarker() {
  return MarkerOf(Marker);
}

void TSWFActionWith::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionWith*>(&source)) {
    // HasSize is copied after SetSize for the same reason as in Jump; the marker stays behind.
    SetSize(s->Size);
    HasSize = s->HasSize;
  }
}

void TSWFActionWith::ReadBody(TBitsEngine& be) {
  SetSize(be.ReadUI16());
}

void TSWFActionWith::WriteBody(TBitsEngine& be) {
  if (TSWFOffsetMarker* m = UsableMarker(Marker, HasSize))
    WriteThroughMarker(be, *m, StartPosition + 3, false);
  else
    be.WriteUI16(Size);
}

void TSWFActionWith::WriteTo(TBitsEngine& be) {
  // Recorded before the body is written, as in Jump.
  StartPosition = StreamPosition(be);
  TSWFAction::WriteTo(be);
}

// ---------------------------------------------------------------- DefineFunction

TSWFActionDefineFunction::TSWFActionDefineFunction() : TSWFAction5(act::DefineFunction) {}

TSWFOffsetMarker* TSWFActionDefineFunction::GetMarker() {
  return MarkerOf(Marker);
}

void TSWFActionDefineFunction::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionDefineFunction*>(&source)) {
    SetCodeSize(s->CodeSize);
    FunctionName = s->FunctionName;
    // Params are appended to any the target already holds.
    Params.insert(Params.end(), s->Params.begin(), s->Params.end());
    HasCodeSize = s->HasCodeSize;
  }
}

// Field order: name, parameter count, the parameter names, then the code size.
void TSWFActionDefineFunction::ReadBody(TBitsEngine& be) {
  FunctionName = be.ReadString();
  uint16_t count = be.ReadUI16();
  for (uint16_t i = 0; i < count; ++i) Params.push_back(be.ReadString());
  SetCodeSize(be.ReadUI16());
}

void TSWFActionDefineFunction::WriteBody(TBitsEngine& be) {
  be.WriteString(FunctionName);
  be.WriteUI16(static_cast<uint16_t>(Params.size()));
  for (const std::string& p : Params) be.WriteString(p);
  if (TSWFOffsetMarker* m = UsableMarker(Marker, HasCodeSize))
    WriteThroughMarker(be, *m, StartPosition + 3, false);
  else
    be.WriteUI16(CodeSize);
}

void TSWFActionDefineFunction::WriteTo(TBitsEngine& be) {
  // Recorded before the body is written, as in Jump.
  StartPosition = StreamPosition(be);
  TSWFAction::WriteTo(be);
}

// ---------------------------------------------------------------- DefineFunction2

TSWFActionDefineFunction2::TSWFActionDefineFunction2() : TSWFAction7(act::DefineFunction2) {}

TSWFOffsetMarker* TSWFActionDefineFunction2::GetMarker() {
  return MarkerOf(Marker);
}

void TSWFActionDefineFunction2::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionDefineFunction2*>(&source)) {
    SetCodeSize(s->CodeSize);
    FunctionName = s->FunctionName;
    Params.insert(Params.end(), s->Params.begin(), s->Params.end());
    PreloadArgumentsFlag = s->PreloadArgumentsFlag;
    PreloadGlobalFlag = s->PreloadGlobalFlag;
    PreloadParentFlag = s->PreloadParentFlag;
    PreloadRootFlag = s->PreloadRootFlag;
    PreloadSuperFlag = s->PreloadSuperFlag;
    PreloadThisFlag = s->PreloadThisFlag;
    RegisterCount = s->RegisterCount;
    HasCodeSize = s->HasCodeSize;
    SuppressArgumentsFlag = s->SuppressArgumentsFlag;
    SuppressSuperFlag = s->SuppressSuperFlag;
    SuppressThisFlag = s->SuppressThisFlag;
  }
}

// After the register count come eight flag bits in this order, then seven reserved bits and the
// global flag, 16 bits in all. This keeps the parameter records byte aligned.
void TSWFActionDefineFunction2::ReadBody(TBitsEngine& be) {
  FunctionName = be.ReadString();
  uint16_t count = be.ReadUI16();
  RegisterCount = be.ReadUI8();
  PreloadParentFlag = be.ReadBit();
  PreloadRootFlag = be.ReadBit();
  SuppressSuperFlag = be.ReadBit();
  PreloadSuperFlag = be.ReadBit();
  SuppressArgumentsFlag = be.ReadBit();
  PreloadArgumentsFlag = be.ReadBit();
  SuppressThisFlag = be.ReadBit();
  PreloadThisFlag = be.ReadBit();
  // Reserved bits are read and discarded.
  be.ReadBits(7);
  PreloadGlobalFlag = be.ReadBit();
  for (uint16_t i = 0; i < count; ++i) {
    TSWFRegisterParam p;
    p.Register = be.ReadUI8();
    p.Name = be.ReadString();
    Params.push_back(std::move(p));
  }
  SetCodeSize(be.ReadUI16());
}

void TSWFActionDefineFunction2::WriteBody(TBitsEngine& be) {
  be.WriteString(FunctionName);
  be.WriteUI16(static_cast<uint16_t>(Params.size()));
  be.WriteUI8(RegisterCount);
  be.WriteBit(PreloadParentFlag);
  be.WriteBit(PreloadRootFlag);
  be.WriteBit(SuppressSuperFlag);
  be.WriteBit(PreloadSuperFlag);
  be.WriteBit(SuppressArgumentsFlag);
  be.WriteBit(PreloadArgumentsFlag);
  be.WriteBit(SuppressThisFlag);
  be.WriteBit(PreloadThisFlag);
  // Reserved bits are written as zero to match the layout read by ReadBody.
  be.WriteBits(0, 7);
  be.WriteBit(PreloadGlobalFlag);
  for (const TSWFRegisterParam& p : Params) {
    be.WriteUI8(p.Register);
    be.WriteString(p.Name);
  }
  if (TSWFOffsetMarker* m = UsableMarker(Marker, HasCodeSize))
    WriteThroughMarker(be, *m, StartPosition + 3, false);
  else
    be.WriteUI16(CodeSize);
}

void TSWFActionDefineFunction2::WriteTo(TBitsEngine& be) {
  // Recorded before the body is written, as in Jump.
  StartPosition = StreamPosition(be);
  TSWFAction::WriteTo(be);
}

// ---------------------------------------------------------------- Try

TSWFActionTry::TSWFActionTry() : TSWFAction7(act::Try) {}

// Only markers of the Try type have PreviousMarker to clear; plain markers are left alone.
TSWFActionTry::~TSWFActionTry() {
  // Markers in a list outlive the Try; their block chain ends here.
  for (TSWFMarkerLink* link : {&TryMarker, &CatchMarker, &FinallyMarker})
    if (auto* m = dynamic_cast<TSWFTryOffsetMarker*>(link->Get())) m->PreviousMarker = nullptr;
}

TSWFTryOffsetMarker* TSWFActionTry::GetTryMarker() {
  // Same as GetCatchMarker and GetFinallyMarker: each may replace a plain marker in its link.
  return TryMarkerOf(TryMarker);
}
TSWFTryOffsetMarker* TSWFActionTry::GetCatchMarker() {
  return TryMarkerOf(CatchMarker);
}
TSWFTryOffsetMarker* TSWFActionTry::GetFinallyMarker() {
  return TryMarkerOf(FinallyMarker);
}

void TSWFActionTry::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionTry*>(&source)) {
    HasCatchBlock = s->HasCatchBlock;
    CatchInRegister = s->CatchInRegister;
    CatchName = s->CatchName;
    CatchRegister = s->CatchRegister;
    SetCatchSize(s->CatchSize);
    HasFinallyBlock = s->HasFinallyBlock;
    SetFinallySize(s->FinallySize);
    SetTrySize(s->TrySize);
    // SizesGiven makes WriteBody write all three stored sizes and ignore the markers.
    SizesGiven = s->SizesGiven;
  }
}

void TSWFActionTry::ReadBody(TBitsEngine& be) {
  // Five reserved bits, then three flags, fill the first byte.
  be.ReadBits(5);
  CatchInRegister = be.ReadBit();
  HasFinallyBlock = be.ReadBit();
  HasCatchBlock = be.ReadBit();
  SetTrySize(be.ReadUI16());
  SetCatchSize(be.ReadUI16());
  SetFinallySize(be.ReadUI16());
  // The catch target is either a register number or a variable name, never both.
  if (CatchInRegister)
    CatchRegister = be.ReadUI8();
  else
    CatchName = be.ReadString();
}

void TSWFActionTry::WriteBody(TBitsEngine& be) {
  be.WriteBits(0, 5);
  be.WriteBit(CatchInRegister);
  be.WriteBit(HasFinallyBlock);
  be.WriteBit(HasCatchBlock);
  // StartPosition plus the code byte and the UI16 length.
  uint32_t payloadStart = StartPosition + 3;
  // Order of choice: SizesGiven writes the stored number; an absent block writes 0; a usable
  // marker writes through it; otherwise the stored number. uses records whether a marker was used,
  // which TryBlockEnd and CatchBlockEnd read later.
  auto sizeField = [&](TSWFMarkerLink& link, uint16_t stored, bool present, bool& uses) {
    uses = false;
    if (SizesGiven) {
      be.WriteUI16(stored);
    } else if (!present) {
      be.WriteUI16(0);
    } else if (TSWFOffsetMarker* m = UsableMarker(link, false)) {
      WriteThroughMarker(be, *m, payloadStart, false);
      uses = true;
    } else {
      be.WriteUI16(stored);
    }
  };
  // The try block is always present.
  sizeField(TryMarker, TrySize, true, usesTry_);
  sizeField(CatchMarker, CatchSize, HasCatchBlock, usesCatch_);
  sizeField(FinallyMarker, FinallySize, HasFinallyBlock, usesFinally_);
  if (CatchInRegister)
    be.WriteUI8(CatchRegister);
  else
    be.WriteString(CatchName);
  // The try block begins where this action ends, after the catch name.
  endPosition_ = payloadStart + StreamPosition(be);

  auto* tryMarker = dynamic_cast<TSWFTryOffsetMarker*>(TryMarker.Get());
  auto* catchMarker = dynamic_cast<TSWFTryOffsetMarker*>(CatchMarker.Get());
  // Each write relinks the chain: catch follows try, and finally follows catch when there is a
  // catch block, otherwise try.
  if (catchMarker) catchMarker->PreviousMarker = tryMarker;
  if (auto* finallyMarker = dynamic_cast<TSWFTryOffsetMarker*>(FinallyMarker.Get()))
    finallyMarker->PreviousMarker = HasCatchBlock ? catchMarker : tryMarker;
}

void TSWFActionTry::WriteTo(TBitsEngine& be) {
  StartPosition = StreamPosition(be);
  TSWFAction::WriteTo(be);
}

namespace {
[[noreturn]] void BlocksOutOfOrder() {
  throw EFlashError("The end markers of a Try action are out of order");
}
}  // namespace

int64_t TSWFActionTry::TryBlockEnd() const {
  // A marker's position counts only once its reference is no longer pending; while it is still
  // pending the ends cannot be known and the write fails.
  if (usesTry_) {
    TSWFOffsetMarker* m = TryMarker.Get();
    if (m) {
      if (m->refPending_) BlocksOutOfOrder();
      return m->markPosition_;
    }
  }
  // Without a marker, the end is computed: with endPosition_ 212 and TrySize 30, the try block
  // ends at 242.
  return int64_t(endPosition_) + TrySize;
}

int64_t TSWFActionTry::CatchBlockEnd() const {
  if (usesCatch_) {
    TSWFOffsetMarker* m = CatchMarker.Get();
    if (m) {
      if (m->refPending_) BlocksOutOfOrder();
      return m->markPosition_;
    }
  }
  // With the try block ending at 242 and CatchSize 10, the catch block ends at 252.
  return TryBlockEnd() + CatchSize;
}

// Markers are matched by address: catch starts at the try end, finally at the catch end (or the
// try end without a catch), and any other marker, including the try marker, starts at
// endPosition_.
int64_t TSWFActionTry::BlockStart(const TSWFTryOffsetMarker& m) const {
  if (&m == CatchMarker.Get()) return TryBlockEnd();
  if (&m == FinallyMarker.Get()) return HasCatchBlock ? CatchBlockEnd() : TryBlockEnd();
  return endPosition_;
}
