// ActionScript byte-code records: the chief header. It brings in the action
// base (ActionBase.h), the list with its reader and copy (ActionList.h), Push
// (ActionPush.h), raw blocks (ActionByteCode.h), markers and branching
// actions (ActionMarker.h, ActionBranches.h) and the DoAction tag
// (DoAction.h), and defines every other action class.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "swf/ActionBase.h"
#include "swf/ActionBranches.h"
#include "swf/ActionByteCode.h"
#include "swf/ActionList.h"
#include "swf/ActionMarker.h"
#include "swf/ActionPush.h"
#include "swf/DoAction.h"
#include "swf/SWFConst.h"

// ---- actions without payload fields

// SWF 3
using TSWFActionNextFrame = TSWFPlainAction<act::NextFrame, TSWFAction>;
using TSWFActionPreviousFrame = TSWFPlainAction<act::PreviousFrame, TSWFAction>;
using TSWFActionPlay = TSWFPlainAction<act::Play, TSWFAction>;
using TSWFActionStop = TSWFPlainAction<act::Stop, TSWFAction>;
using TSWFActionToggleQuality = TSWFPlainAction<act::ToggleQuality, TSWFAction>;
using TSWFActionStopSounds = TSWFPlainAction<act::StopSounds, TSWFAction>;
// SWF 4
using TSWFActionAdd = TSWFPlainAction<act::Add, TSWFAction4>;
using TSWFActionSubtract = TSWFPlainAction<act::Subtract, TSWFAction4>;
using TSWFActionMultiply = TSWFPlainAction<act::Multiply, TSWFAction4>;
using TSWFActionDivide = TSWFPlainAction<act::Divide, TSWFAction4>;
using TSWFActionEquals = TSWFPlainAction<act::Equals, TSWFAction4>;
using TSWFActionLess = TSWFPlainAction<act::Less, TSWFAction4>;
using TSWFActionAnd = TSWFPlainAction<act::And, TSWFAction4>;
using TSWFActionOr = TSWFPlainAction<act::Or, TSWFAction4>;
using TSWFActionNot = TSWFPlainAction<act::Not, TSWFAction4>;
using TSWFActionStringEquals = TSWFPlainAction<act::StringEquals, TSWFAction4>;
using TSWFActionStringLength = TSWFPlainAction<act::StringLength, TSWFAction4>;
using TSWFActionStringExtract = TSWFPlainAction<act::StringExtract, TSWFAction4>;
using TSWFActionPop = TSWFPlainAction<act::Pop, TSWFAction4>;
using TSWFActionToInteger = TSWFPlainAction<act::ToInteger, TSWFAction4>;
using TSWFActionGetVariable = TSWFPlainAction<act::GetVariable, TSWFAction4>;
using TSWFActionSetVariable = TSWFPlainAction<act::SetVariable, TSWFAction4>;
using TSWFActionSetTarget2 = TSWFPlainAction<act::SetTarget2, TSWFAction4>;
using TSWFActionStringAdd = TSWFPlainAction<act::StringAdd, TSWFAction4>;
using TSWFActionGetProperty = TSWFPlainAction<act::GetProperty, TSWFAction4>;
using TSWFActionSetProperty = TSWFPlainAction<act::SetProperty, TSWFAction4>;
using TSWFActionCloneSprite = TSWFPlainAction<act::CloneSprite, TSWFAction4>;
using TSWFActionRemoveSprite = TSWFPlainAction<act::RemoveSprite, TSWFAction4>;
using TSWFActionTrace = TSWFPlainAction<act::Trace, TSWFAction4>;
using TSWFActionStartDrag = TSWFPlainAction<act::StartDrag, TSWFAction4>;
using TSWFActionEndDrag = TSWFPlainAction<act::EndDrag, TSWFAction4>;
using TSWFActionStringLess = TSWFPlainAction<act::StringLess, TSWFAction4>;
using TSWFActionFSCommand2 = TSWFPlainAction<act::FSCommand2, TSWFAction4>;
using TSWFActionRandomNumber = TSWFPlainAction<act::RandomNumber, TSWFAction4>;
using TSWFActionMBStringLength = TSWFPlainAction<act::MBStringLength, TSWFAction4>;
using TSWFActionCharToAscii = TSWFPlainAction<act::CharToAscii, TSWFAction4>;
using TSWFActionAsciiToChar = TSWFPlainAction<act::AsciiToChar, TSWFAction4>;
using TSWFActionGetTime = TSWFPlainAction<act::GetTime, TSWFAction4>;
using TSWFActionMBStringExtract = TSWFPlainAction<act::MBStringExtract, TSWFAction4>;
using TSWFActionMBCharToAscii = TSWFPlainAction<act::MBCharToAscii, TSWFAction4>;
using TSWFActionMBAsciiToChar = TSWFPlainAction<act::MBAsciiToChar, TSWFAction4>;
using TSWFActionWaitForFrame2 = TSWFPlainAction<act::WaitForFrame2, TSWFAction4>;
using TSWFActionCall = TSWFPlainAction<act::Call, TSWFAction4>;
// SWF 5
using TSWFActionDelete = TSWFPlainAction<act::Delete, TSWFAction5>;
using TSWFActionDelete2 = TSWFPlainAction<act::Delete2, TSWFAction5>;
using TSWFActionDefineLocal = TSWFPlainAction<act::DefineLocal, TSWFAction5>;
using TSWFActionCallFunction = TSWFPlainAction<act::CallFunction, TSWFAction5>;
using TSWFActionReturn = TSWFPlainAction<act::Return, TSWFAction5>;
using TSWFActionModulo = TSWFPlainAction<act::Modulo, TSWFAction5>;
using TSWFActionNewObject = TSWFPlainAction<act::NewObject, TSWFAction5>;
using TSWFActionDefineLocal2 = TSWFPlainAction<act::DefineLocal2, TSWFAction5>;
using TSWFActionInitArray = TSWFPlainAction<act::InitArray, TSWFAction5>;
using TSWFActionInitObject = TSWFPlainAction<act::InitObject, TSWFAction5>;
using TSWFActionTypeOf = TSWFPlainAction<act::TypeOf, TSWFAction5>;
using TSWFActionTargetPath = TSWFPlainAction<act::TargetPath, TSWFAction5>;
using TSWFActionEnumerate = TSWFPlainAction<act::Enumerate, TSWFAction5>;
using TSWFActionAdd2 = TSWFPlainAction<act::Add2, TSWFAction5>;
using TSWFActionLess2 = TSWFPlainAction<act::Less2, TSWFAction5>;
using TSWFActionEquals2 = TSWFPlainAction<act::Equals2, TSWFAction5>;
using TSWFActionToNumber = TSWFPlainAction<act::ToNumber, TSWFAction5>;
using TSWFActionToString = TSWFPlainAction<act::ToString, TSWFAction5>;
using TSWFActionPushDuplicate = TSWFPlainAction<act::PushDuplicate, TSWFAction5>;
using TSWFActionStackSwap = TSWFPlainAction<act::StackSwap, TSWFAction5>;
using TSWFActionGetMember = TSWFPlainAction<act::GetMember, TSWFAction5>;
using TSWFActionSetMember = TSWFPlainAction<act::SetMember, TSWFAction5>;
using TSWFActionIncrement = TSWFPlainAction<act::Increment, TSWFAction5>;
using TSWFActionDecrement = TSWFPlainAction<act::Decrement, TSWFAction5>;
using TSWFActionCallMethod = TSWFPlainAction<act::CallMethod, TSWFAction5>;
using TSWFActionNewMethod = TSWFPlainAction<act::NewMethod, TSWFAction5>;
using TSWFActionBitAnd = TSWFPlainAction<act::BitAnd, TSWFAction5>;
using TSWFActionBitOr = TSWFPlainAction<act::BitOr, TSWFAction5>;
using TSWFActionBitXor = TSWFPlainAction<act::BitXor, TSWFAction5>;
using TSWFActionBitLShift = TSWFPlainAction<act::BitLShift, TSWFAction5>;
using TSWFActionBitRShift = TSWFPlainAction<act::BitRShift, TSWFAction5>;
using TSWFActionBitURShift = TSWFPlainAction<act::BitURShift, TSWFAction5>;
// SWF 6
using TSWFActionInstanceOf = TSWFPlainAction<act::InstanceOf, TSWFAction6>;
using TSWFActionEnumerate2 = TSWFPlainAction<act::Enumerate2, TSWFAction6>;
using TSWFActionStrictEquals = TSWFPlainAction<act::StrictEquals, TSWFAction6>;
using TSWFActionGreater = TSWFPlainAction<act::Greater, TSWFAction6>;
using TSWFActionStringGreater = TSWFPlainAction<act::StringGreater, TSWFAction6>;
// SWF 7
using TSWFActionThrow = TSWFPlainAction<act::Throw, TSWFAction7>;
using TSWFActionCastOp = TSWFPlainAction<act::CastOp, TSWFAction7>;
using TSWFActionImplementsOp = TSWFPlainAction<act::ImplementsOp, TSWFAction7>;
using TSWFActionExtends = TSWFPlainAction<act::Extends, TSWFAction7>;

// ---- actions with payload fields (Push, ByteCode and the branching actions
// have headers of their own)

class TSWFActionGotoFrame : public TSWFAction {
 public:
  TSWFActionGotoFrame();
  // Frame index as the UI16 that WriteBody puts out, so it holds 0 to 65535.
  uint16_t Frame = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;  // UI16 Frame
};

// Unlike the payload actions further down, which derive from TSWFAction4 or TSWFAction5, this one
// derives from TSWFAction, the same base the SWF 3 plain actions above are built on.
class TSWFActionGetUrl : public TSWFAction {
 public:
  TSWFActionGetUrl();
  // Read and written as raw bytes, so it round-trips unchanged, while URL passes through the UTF-8
  // conversion on each read and write; text in Target keeps whatever encoding the file had.
  std::string Target;
  std::string URL;

  void Assign(const TBasedSWFObject& source) override;
  // URL (UTF-8 in the file, back to 8-bit text), then Target as bytes.
  void ReadBody(TBitsEngine& be) override;
  // STRING URL converted to UTF-8; STRING Target unchanged.
  void WriteBody(TBitsEngine& be) override;
};

// Derives from TSWFAction like the other SWF 3 actions; its payload is three bytes, the UI16 Frame
// followed by the UI8 SkipCount.
class TSWFActionWaitForFrame : public TSWFAction {
 public:
  TSWFActionWaitForFrame();
  uint16_t Frame = 0;
  // Per the SWF format, the number of following actions to skip when Frame is not yet loaded; as a
  // UI8 it stops at 255.
  uint8_t SkipCount = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;  // UI16 Frame, UI8 SkipCount
};

class TSWFActionSetTarget : public TSWFAction {
 public:
  TSWFActionSetTarget();
  // Written as a SWF STRING, which ends at a zero byte, so only text without a zero byte of its
  // own reads back whole.
  std::string TargetName;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;  // STRING
};

class TSWFActionGoToLabel : public TSWFAction {
 public:
  TSWFActionGoToLabel();
  // Same STRING layout as TargetName: the label text, then a terminating zero byte.
  std::string FrameLabel;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;  // STRING
};

// Derives from TSWFAction5, the base shared with the SWF 5 plain actions above.
class TSWFActionStoreRegister : public TSWFAction5 {
 public:
  TSWFActionStoreRegister();
  // Register index written as one UI8, so 0 to 255.
  uint8_t RegisterNumber = 0;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;  // UI8
};

class TSWFActionConstantPool : public TSWFAction5 {
 public:
  TSWFActionConstantPool();
  // Written after a UI16 count, so at most 65535 entries fit; per the SWF format an entry's place
  // in the vector is the index by which later actions refer to it.
  std::vector<std::string> Constants;

  void Assign(const TBasedSWFObject& source) override;
  // UI16 count and the strings; Length := the bytes consumed when they
  // differ from it.
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// SendVarsMethod values of GetURL2.
namespace sendvars {
// These values go into the two-bit method field of GetURL2, so only 0 to 3 fit there; 3 has no
// name here.
constexpr uint8_t None = 0;
constexpr uint8_t Get = 1;
constexpr uint8_t Post = 2;
}  // namespace sendvars

// Derives from TSWFAction4, the SWF 4 base; its whole payload is one flags byte.
class TSWFActionGetURL2 : public TSWFAction4 {
 public:
  TSWFActionGetURL2();
  // The two flags fill the top two bits of the flags byte, LoadVariablesFlag the highest and
  // LoadTargetFlag the next.
  bool LoadTargetFlag = false;
  bool LoadVariablesFlag = false;
  // One of the sendvars values, in the lowest two bits. Worked packing: LoadVariablesFlag true,
  // LoadTargetFlag false and SendVarsMethod Post give the bits 1, 0, 0000, 10, that is the byte
  // 0x82.
  uint8_t SendVarsMethod = sendvars::None;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  // UB[1] LoadVariablesFlag, UB[1] LoadTargetFlag, UB[4] 0, UB[2] method.
  void WriteBody(TBitsEngine& be) override;
};

// Derives from TSWFAction4; its payload is a flags byte followed by a UI16 only when SceneBiasFlag
// is set, so it is one or three bytes long.
class TSWFActionGotoFrame2 : public TSWFAction4 {
 public:
  TSWFActionGotoFrame2();
  // The lowest bit of the flags byte.
  bool PlayFlag = false;
  // Written only when SceneBiasFlag is true; otherwise its value does not reach the output.
  uint16_t SceneBias = 0;
  // The second-lowest bit of the flags byte. Example: SceneBiasFlag and PlayFlag both true with
  // SceneBias 2 give the flags byte 0x03 followed by the UI16 2 as bytes 02 00, three payload
  // bytes in all.
  bool SceneBiasFlag = false;

  void Assign(const TBasedSWFObject& source) override;
  void ReadBody(TBitsEngine& be) override;
  // UB[6] 0, UB[1] SceneBiasFlag, UB[1] PlayFlag; UI16 SceneBias when flagged.
  void WriteBody(TBitsEngine& be) override;
};
