/*
 * Gives the fixed-layout actions their body formats and maps action codes to classes and names.
 * Each class reads and writes its fields in the same order, and Assign copies those fields from
 * another action of the same class after the base fields. SWF_ACTION_TABLE lists each class once,
 * and MakeAction and ActionName expand it into switch cases. The offset marker pseudo code is
 * added to both by hand, so a code has a class and a name exactly when it is in the table or is
 * OffsetMarker.
 */
#include "swf/Actions.h"

#include "platform/TextConv.h"

// ---------------------------------------------------------------- GotoFrame

TSWFActionGotoFrame::TSWFActionGotoFrame() : TSWFAction(act::GotoFrame) {}

void TSWFActionGotoFrame::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  // The dynamic_cast lets any action be passed in; an action of another class has only its base
  // fields copied.
  if (auto* s = dynamic_cast<const TSWFActionGotoFrame*>(&source)) Frame = s->Frame;
}

void TSWFActionGotoFrame::ReadBody(TBitsEngine& be) {
  // A two-byte frame number is the whole body.
  Frame = be.ReadUI16();
}

void TSWFActionGotoFrame::WriteBody(TBitsEngine& be) {
  be.WriteUI16(Frame);
}

// ---------------------------------------------------------------- GetUrl

TSWFActionGetUrl::TSWFActionGetUrl() : TSWFAction(act::GetUrl) {}

void TSWFActionGetUrl::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionGetUrl*>(&source)) {
    Target = s->Target;
    URL = s->URL;
  }
}

void TSWFActionGetUrl::ReadBody(TBitsEngine& be) {
  // The URL is stored as UTF-8; it comes back as the 8-bit text it was
  // written from, so a read action writes the same bytes again.
  URL = Utf8ToAnsi(be.ReadString());
  // The target is read and written without conversion, after the URL.
  Target = be.ReadString();
}

void TSWFActionGetUrl::WriteBody(TBitsEngine& be) {
  // Only the URL is written with the two extra WriteString flags; ReadBody undoes its UTF-8 form
  // with Utf8ToAnsi.
  be.WriteString(URL, true, true);
  be.WriteString(Target);
}

// ---------------------------------------------------------------- WaitForFrame

TSWFActionWaitForFrame::TSWFActionWaitForFrame() : TSWFAction(act::WaitForFrame) {}

void TSWFActionWaitForFrame::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionWaitForFrame*>(&source)) {
    Frame = s->Frame;
    SkipCount = s->SkipCount;
  }
}

void TSWFActionWaitForFrame::ReadBody(TBitsEngine& be) {
  // The frame comes first, then a one-byte SkipCount.
  Frame = be.ReadUI16();
  SkipCount = be.ReadUI8();
}

void TSWFActionWaitForFrame::WriteBody(TBitsEngine& be) {
  be.WriteUI16(Frame);
  // Same order as ReadBody: two bytes of frame, then one of skip count.
  be.WriteUI8(SkipCount);
}

// ---------------------------------------------------------------- SetTarget

TSWFActionSetTarget::TSWFActionSetTarget() : TSWFAction(act::SetTarget) {}

void TSWFActionSetTarget::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionSetTarget*>(&source)) TargetName = s->TargetName;
}

void TSWFActionSetTarget::ReadBody(TBitsEngine& be) {
  // The body is a single string.
  TargetName = be.ReadString();
}

void TSWFActionSetTarget::WriteBody(TBitsEngine& be) {
  be.WriteString(TargetName);
}

// ---------------------------------------------------------------- GoToLabel

TSWFActionGoToLabel::TSWFActionGoToLabel() : TSWFAction(act::GoToLabel) {}

void TSWFActionGoToLabel::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionGoToLabel*>(&source)) FrameLabel = s->FrameLabel;
}

void TSWFActionGoToLabel::ReadBody(TBitsEngine& be) {
  // The body is a single label string.
  FrameLabel = be.ReadString();
}

void TSWFActionGoToLabel::WriteBody(TBitsEngine& be) {
  be.WriteString(FrameLabel);
}

// ---------------------------------------------------------------- StoreRegister

TSWFActionStoreRegister::TSWFActionStoreRegister() : TSWFAction5(act::StoreRegister) {}

void TSWFActionStoreRegister::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionStoreRegister*>(&source))
    RegisterNumber = s->RegisterNumber;
}

void TSWFActionStoreRegister::ReadBody(TBitsEngine& be) {
  // A single byte, so register numbers stay within 0 to 255.
  RegisterNumber = be.ReadUI8();
}

void TSWFActionStoreRegister::WriteBody(TBitsEngine& be) {
  be.WriteUI8(RegisterNumber);
}

// ---------------------------------------------------------------- ConstantPool

TSWFActionConstantPool::TSWFActionConstantPool() : TSWFAction5(act::ConstantPool) {}

void TSWFActionConstantPool::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionConstantPool*>(&source))
    Constants.insert(Constants.end(), s->Constants.begin(), s->Constants.end());
}

void TSWFActionConstantPool::ReadBody(TBitsEngine& be) {
  int64_t start = be.Stream.Position();
  // A UI16 count, followed by that many strings.
  uint16_t count = be.ReadUI16();
  for (uint16_t i = 0; i < count; ++i) Constants.push_back(be.ReadString());
  int64_t consumed = be.Stream.Position() - start;
  // The bytes counted here include the two-byte count.
  if (consumed > 0xFFFF) throw EFlashError("Constant pool too long");
  // Length becomes the number of bytes actually read: a header claiming 12 bytes whose count and
  // strings take 9 leaves Length at 9.
  if (consumed != Length) Length = static_cast<uint16_t>(consumed);
}

void TSWFActionConstantPool::WriteBody(TBitsEngine& be) {
  // The count is the number of constants, cast to 16 bits.
  be.WriteUI16(static_cast<uint16_t>(Constants.size()));
  for (const std::string& c : Constants) be.WriteString(c);
}

// ---------------------------------------------------------------- GetURL2

TSWFActionGetURL2::TSWFActionGetURL2() : TSWFAction4(act::GetURL2) {}

void TSWFActionGetURL2::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionGetURL2*>(&source)) {
    LoadTargetFlag = s->LoadTargetFlag;
    LoadVariablesFlag = s->LoadVariablesFlag;
    SendVarsMethod = s->SendVarsMethod;
  }
}

void TSWFActionGetURL2::ReadBody(TBitsEngine& be) {
  uint8_t b = be.ReadUI8();
  // SendVarsMethod is the low two bits; bits 2 to 5 are ignored.
  SendVarsMethod = b & 3;
  LoadTargetFlag = (b & 0x40) != 0;
  LoadVariablesFlag = (b & 0x80) != 0;
}

void TSWFActionGetURL2::WriteBody(TBitsEngine& be) {
  // The bits fill the byte from the top, matching the masks ReadBody tests: LoadVariablesFlag,
  // then LoadTargetFlag, then four zero bits, then the method. Flags true and false with method 2
  // give 0x82.
  be.WriteBit(LoadVariablesFlag);
  be.WriteBit(LoadTargetFlag);
  be.WriteBits(0, 4);
  be.WriteBits(SendVarsMethod, 2);
}

// ---------------------------------------------------------------- GotoFrame2

TSWFActionGotoFrame2::TSWFActionGotoFrame2() : TSWFAction4(act::GotoFrame2) {}

void TSWFActionGotoFrame2::Assign(const TBasedSWFObject& source) {
  TSWFAction::Assign(source);
  if (auto* s = dynamic_cast<const TSWFActionGotoFrame2*>(&source)) {
    PlayFlag = s->PlayFlag;
    SceneBias = s->SceneBias;
    SceneBiasFlag = s->SceneBiasFlag;
  }
}

void TSWFActionGotoFrame2::ReadBody(TBitsEngine& be) {
  uint8_t b = be.ReadUI8();
  PlayFlag = (b & 1) != 0;
  SceneBiasFlag = (b & 2) != 0;
  // SceneBias is read only when its flag is set; otherwise it keeps its previous value.
  if (SceneBiasFlag) SceneBias = be.ReadUI16();
}

void TSWFActionGotoFrame2::WriteBody(TBitsEngine& be) {
  // Six zero bits, then SceneBiasFlag at 0x02 and PlayFlag at 0x01: both set gives 0x03, followed
  // by the two-byte bias.
  be.WriteBits(0, 6);
  be.WriteBit(SceneBiasFlag);
  be.WriteBit(PlayFlag);
  if (SceneBiasFlag) be.WriteUI16(SceneBias);
}

// ---------------------------------------------------------------- code table

// Every action class with its code name (class TSWFAction<Name>, code
// act::<Name>).
#define SWF_ACTION_TABLE(X) \
  X(NextFrame)              \
  X(PreviousFrame)          \
  X(Play)                   \
  X(Stop)                   \
  X(ToggleQuality)          \
  X(StopSounds)             \
  X(GotoFrame)              \
  X(GetUrl)                 \
  X(WaitForFrame)           \
  X(SetTarget)              \
  X(GoToLabel)              \
  X(Add)                    \
  X(Subtract)               \
  X(Multiply)               \
  X(Divide)                 \
  X(Equals)                 \
  X(Less)                   \
  X(And)                    \
  X(Or)                     \
  X(Not)                    \
  X(StringEquals)           \
  X(StringLength)           \
  X(StringExtract)          \
  X(Pop)                    \
  X(ToInteger)              \
  X(GetVariable)            \
  X(SetVariable)            \
  X(SetTarget2)             \
  X(StringAdd)              \
  X(GetProperty)            \
  X(SetProperty)            \
  X(CloneSprite)            \
  X(RemoveSprite)           \
  X(Trace)                  \
  X(StartDrag)              \
  X(EndDrag)                \
  X(StringLess)             \
  X(FSCommand2)             \
  X(RandomNumber)           \
  X(MBStringLength)         \
  X(CharToAscii)            \
  X(AsciiToChar)            \
  X(GetTime)                \
  X(MBStringExtract)        \
  X(MBCharToAscii)          \
  X(MBAsciiToChar)          \
  X(WaitForFrame2)          \
  X(Push)                   \
  X(Jump)                   \
  X(GetURL2)                \
  X(If)                     \
  X(Call)                   \
  X(GotoFrame2)             \
  X(ByteCode)               \
  X(Delete)                 \
  X(Delete2)                \
  X(DefineLocal)            \
  X(CallFunction)           \
  X(Return)                 \
  X(Modulo)                 \
  X(NewObject)              \
  X(DefineLocal2)           \
  X(InitArray)              \
  X(InitObject)             \
  X(TypeOf)                 \
  X(TargetPath)             \
  X(Enumerate)              \
  X(Add2)                   \
  X(Less2)                  \
  X(Equals2)                \
  X(ToNumber)               \
  X(ToString)               \
  X(PushDuplicate)          \
  X(StackSwap)              \
  X(GetMember)              \
  X(SetMember)              \
  X(Increment)              \
  X(Decrement)              \
  X(CallMethod)             \
  X(NewMethod)              \
  X(BitAnd)                 \
  X(BitOr)                  \
  X(BitXor)                 \
  X(BitLShift)              \
  X(BitRShift)              \
  X(BitURShift)             \
  X(StoreRegister)          \
  X(ConstantPool)           \
  X(With)                   \
  X(DefineFunction)         \
  X(InstanceOf)             \
  X(Enumerate2)             \
  X(StrictEquals)           \
  X(Greater)                \
  X(StringGreater)          \
  X(Throw)                  \
  X(CastOp)                 \
  X(ImplementsOp)           \
  X(Extends)                \
  X(DefineFunction2)        \
  X(Try)

// Expands the table into one case per code, each making an object of that class; an unknown code
// gives nullptr, which callers have to check.
std::unique_ptr<TSWFAction> MakeAction(uint8_t code) {
  switch (code) {
#define SWF_MAKE_ACTION(Name) \
  case act::Name:             \
    return std::make_unique<TSWFAction##Name>();
    SWF_ACTION_TABLE(SWF_MAKE_ACTION)
#undef SWF_MAKE_ACTION
    case act::OffsetMarker:
      // The pseudo code is outside the table and makes a plain marker, never a Try marker.
      return std::make_unique<TSWFOffsetMarker>();
    default:
      return nullptr;
  }
}

// Uses the same expansion with the class name as text, so act::Push gives "Push".
const char* ActionName(uint8_t code) {
  switch (code) {
#define SWF_ACTION_NAME(Name) \
  case act::Name:             \
    return #Name;
    SWF_ACTION_TABLE(SWF_ACTION_NAME)
#undef SWF_ACTION_NAME
    case act::OffsetMarker:
      return "OffsetMarker";
    default:
      // Codes that are neither in the table nor the marker code get "Unknown".
      return "Unknown";
  }
}
