// Actions whose payload holds a byte count that points past other actions of
// the same list: Jump and If (BranchOffset), With (Size), DefineFunction and
// DefineFunction2 (CodeSize) and Try (the three block sizes).
//
// Each count is either given as a number (SetOffset, SetSize, SetCodeSize,
// SetTrySize, ... set the given-number flag) or taken from an offset marker
// placed in the list: take the action's marker (GetMarker, GetTryMarker, ...),
// put it where the branch lands with TSWFActionList::PlaceMarker and leave
// the flag clear. Counts run from the end of the action (for Try blocks: from
// the end of the Try action, or of the block before, to the block's marker).
// An action whose marker is missing or inactive writes its stored number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swf/ActionBase.h"
#include "swf/ActionMarker.h"

class TSWFActionJump : public TSWFAction4 {
 public:
  TSWFActionJump();

  int16_t BranchOffset = 0;
  TSWFMarkerLink Marker{*this};
  bool HasOffset = false;
  // Output position where the action began in the current writing pass.
  uint32_t StartPosition = 0;

  void SetOffset(int16_t value) {
    BranchOffset = value;
    HasOffset = true;
  }
  // The action's marker, made on first request.
  TSWFOffsetMarker* GetMarker();

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  void WriteTo(TBitsEngine& be) override;

 protected:
  explicit TSWFActionJump(uint8_t code);
};

class TSWFActionIf : public TSWFActionJump {
 public:
  TSWFActionIf();
};

class TSWFActionWith : public TSWFAction5 {
 public:
  TSWFActionWith();

  uint16_t Size = 0;
  TSWFMarkerLink Marker{*this};
  bool HasSize = false;
  uint32_t StartPosition = 0;

  void SetSize(uint16_t value) {
    Size = value;
    HasSize = true;
  }
  TSWFOffsetMarker* GetMarker();

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  void WriteTo(TBitsEngine& be) override;
};

class TSWFActionDefineFunction : public TSWFAction5 {
 public:
  TSWFActionDefineFunction();

  uint16_t CodeSize = 0;
  TSWFMarkerLink Marker{*this};
  std::string FunctionName;
  std::vector<std::string> Params;
  bool HasCodeSize = false;
  uint32_t StartPosition = 0;

  void SetCodeSize(uint16_t value) {
    CodeSize = value;
    HasCodeSize = true;
  }
  TSWFOffsetMarker* GetMarker();

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  void WriteTo(TBitsEngine& be) override;
};

// A DefineFunction2 parameter: the register it is stored in (0: none) and
// its name.
struct TSWFRegisterParam {
  uint8_t Register = 0;
  std::string Name;
  bool operator==(const TSWFRegisterParam&) const = default;
};

class TSWFActionDefineFunction2 : public TSWFAction7 {
 public:
  TSWFActionDefineFunction2();

  uint16_t CodeSize = 0;
  TSWFMarkerLink Marker{*this};
  std::string FunctionName;
  std::vector<TSWFRegisterParam> Params;
  bool PreloadArgumentsFlag = false;
  bool PreloadGlobalFlag = false;
  bool PreloadParentFlag = false;
  bool PreloadRootFlag = false;
  bool PreloadSuperFlag = false;
  bool PreloadThisFlag = false;
  uint8_t RegisterCount = 0;
  bool HasCodeSize = false;
  bool SuppressArgumentsFlag = false;
  bool SuppressSuperFlag = false;
  bool SuppressThisFlag = false;
  uint32_t StartPosition = 0;

  void SetCodeSize(uint16_t value) {
    CodeSize = value;
    HasCodeSize = true;
  }
  TSWFOffsetMarker* GetMarker();
  void AddParam(const std::string& name, uint8_t reg) { Params.push_back({reg, name}); }

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  void WriteTo(TBitsEngine& be) override;
};

class TSWFActionTry : public TSWFAction7 {
 public:
  TSWFActionTry();
  ~TSWFActionTry() override;

  bool HasCatchBlock = false;
  bool CatchInRegister = false;
  std::string CatchName;
  uint8_t CatchRegister = 0;
  uint16_t CatchSize = 0;
  TSWFMarkerLink CatchMarker{*this};
  bool HasFinallyBlock = false;
  uint16_t FinallySize = 0;
  TSWFMarkerLink FinallyMarker{*this};
  bool SizesGiven = false;
  uint16_t TrySize = 0;
  TSWFMarkerLink TryMarker{*this};
  uint32_t StartPosition = 0;

  void SetTrySize(uint16_t value) {
    TrySize = value;
    SizesGiven = true;
  }
  void SetCatchSize(uint16_t value) {
    CatchSize = value;
    SizesGiven = true;
  }
  void SetFinallySize(uint16_t value) {
    FinallySize = value;
    SizesGiven = true;
  }
  // The end markers of the three blocks, made on first request.
  TSWFTryOffsetMarker* GetTryMarker();
  TSWFTryOffsetMarker* GetCatchMarker();
  TSWFTryOffsetMarker* GetFinallyMarker();

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
  void WriteTo(TBitsEngine& be) override;

 private:
  friend class TSWFTryOffsetMarker;
  // Working values of one writing pass.
  uint32_t endPosition_ = 0;  // end of the Try action in the output
  bool usesTry_ = false, usesCatch_ = false, usesFinally_ = false;
  // Output position where the block ending at marker m begins; throws when
  // the block before has not been written yet.
  int64_t BlockStart(const TSWFTryOffsetMarker& m) const;
  int64_t TryBlockEnd() const;
  int64_t CatchBlockEnd() const;
};
