// Single action records: bytes written, versions, the code table, and the
// round trip of each payload through the list reader.
#include <functional>
#include <set>

#include "ActionTestUtil.h"

namespace {

// One row holds a factory for a set-up action, the bytes it must write and its required version.
struct TActionCase {
  const char* name;
  // A factory rather than an instance, so each of the three parameterised tests works on a fresh
  // action of its own.
  std::function<std::unique_ptr<TSWFAction>()> make;
  const char* hex;
  uint8_t version;
};

// With<T> wraps a setter that receives the derived T, so its own fields can be set before it is
// returned as a TSWFAction.
template <class T, class Fn>
std::function<std::unique_ptr<TSWFAction>()> With(Fn set) {
  return [set] {
    auto a = std::make_unique<T>();
    set(*a);
    return std::unique_ptr<TSWFAction>(std::move(a));
  };
}

// Plain<T> builds an action with default fields.
template <class T>
std::function<std::unique_ptr<TSWFAction>()> Plain() {
  return [] { return std::unique_ptr<TSWFAction>(std::make_unique<T>()); };
}

// In these rows, codes below 0x80 write only the code byte. Codes of 0x80 and above always write a
// 16-bit little-endian length, even when empty (Call is "9E 00 00"). A raw block writes just its
// bytes, and the offset marker writes none.
const TActionCase kCases[] = {
    {"Stop", Plain<TSWFActionStop>(), "07", 3},
    {"NextFrame", Plain<TSWFActionNextFrame>(), "04", 3},
    {"Add", Plain<TSWFActionAdd>(), "0A", 4},
    {"Delete", Plain<TSWFActionDelete>(), "3A", 5},
    {"InstanceOf", Plain<TSWFActionInstanceOf>(), "54", 6},
    {"Throw", Plain<TSWFActionThrow>(), "2A", 7},
    {"GotoFrame 5", With<TSWFActionGotoFrame>([](auto& a) { a.Frame = 5; }), "81 02 00 05 00", 3},
    {"Call", Plain<TSWFActionCall>(), "9E 00 00", 4},
    {"WaitForFrame2", Plain<TSWFActionWaitForFrame2>(), "8D 00 00", 4},
    {"empty Push", Plain<TSWFActionPush>(), "96 00 00", 4},
    {"WaitForFrame", With<TSWFActionWaitForFrame>([](auto& a) {
       // Frame 3 is written as 16-bit "03 00" and the skip count as one byte "02", for length 3.
       a.Frame = 3;
       a.SkipCount = 2;
     }),
     "8A 03 00 03 00 02", 3},
    {"SetTarget", With<TSWFActionSetTarget>([](auto& a) { a.TargetName = "ab"; }),
     "8B 03 00 61 62 00", 3},
    {"GoToLabel", With<TSWFActionGoToLabel>([](auto& a) { a.FrameLabel = "x"; }), "8C 02 00 78 00",
     3},
    {"StoreRegister", With<TSWFActionStoreRegister>([](auto& a) { a.RegisterNumber = 3; }),
     "87 01 00 03", 5},
    {"ConstantPool", With<TSWFActionConstantPool>([](auto& a) {
       // A count "02 00" comes first, then each string with its terminator: 2 + 2 + 3 = 7, the
       // length.
       a.Constants = {"a", "bc"};
     }),
     "88 07 00 02 00 61 00 62 63 00", 5},
    {"GetURL2 POST", With<TSWFActionGetURL2>([](auto& a) {
       // Compared with the other GetURL2 row and the read test's 82, LoadVariables gives 80,
       // LoadTarget 40, Post 02 and Get 01 in the one flags byte.
       a.LoadVariablesFlag = true;
       a.LoadTargetFlag = true;
       a.SendVarsMethod = sendvars::Post;
     }),
     "9A 01 00 C2", 4},
    {"GetURL2 GET target", With<TSWFActionGetURL2>([](auto& a) {
       a.LoadTargetFlag = true;
       a.SendVarsMethod = sendvars::Get;
     }),
     "9A 01 00 41", 4},
    {"GotoFrame2 play bias", With<TSWFActionGotoFrame2>([](auto& a) {
       // With SceneBiasFlag set, the 16-bit bias "05 00" follows the flags byte 03; the plain row
       // sets no flag, so bias 9 is not written and the length is 1.
       a.PlayFlag = true;
       a.SceneBiasFlag = true;
       a.SceneBias = 5;
     }),
     "9F 03 00 03 05 00", 4},
    {"GotoFrame2 plain", With<TSWFActionGotoFrame2>([](auto& a) { a.SceneBias = 9; }),
     "9F 01 00 00", 4},
    // The URL goes out as UTF-8, the target as its own bytes.
    {"GetUrl UTF-8", With<TSWFActionGetUrl>([](auto& a) {
       // URL bytes 63 61 66 C3 A9 00 plus target bytes E9 00 give length 8.
       a.URL = "caf\xE9";
       a.Target = "\xE9";
     }),
     "83 08 00 63 61 66 C3 A9 00 E9 00", 3},
    {"ByteCode", With<TSWFActionByteCode>([](auto& a) {
       // SetSize gives the block its own buffer, and SetByte fills it; a raw block is written with
       // no code or length header.
       a.SetSize(3);
       a.SetByte(0, 1);
       a.SetByte(1, 2);
       a.SetByte(2, 3);
     }),
     "01 02 03", 4},
    {"OffsetMarker", Plain<TSWFOffsetMarker>(), "", 3},
    {"Jump numeric back", With<TSWFActionJump>([](auto& a) { a.SetOffset(-6); }), "99 02 00 FA FF",
     4},
    {"If numeric", With<TSWFActionIf>([](auto& a) { a.SetOffset(3); }), "9D 02 00 03 00", 4},
    {"With numeric", With<TSWFActionWith>([](auto& a) { a.SetSize(4); }), "94 02 00 04 00", 5},
    // No HasCodeSize and no marker: the stored CodeSize (0).
    {"DefineFunction", With<TSWFActionDefineFunction>([](auto& a) {
       // Name 2, parameter count 2, two names 4 and CodeSize "00 00" 2 give length 0A.
       a.FunctionName = "f";
       a.Params = {"a", "b"};
     }),
     "9B 0A 00 66 00 02 00 61 00 62 00 00 00", 5},
    {"DefineFunction2", With<TSWFActionDefineFunction2>([](auto& a) {
       // Name 2, parameter count 2, register count 1, two flag bytes 21 01, parameter register 01
       // with "a" 3 and code size "07 00" 2 give length 0C.
       a.FunctionName = "f";
       a.AddParam("a", 1);
       a.RegisterCount = 3;
       a.SuppressSuperFlag = true;
       a.PreloadThisFlag = true;
       a.PreloadGlobalFlag = true;
       a.SetCodeSize(7);
     }),
     "8E 0C 00 66 00 01 00 03 21 01 01 61 00 07 00", 7},
    {"DefineFunction2 all flags", With<TSWFActionDefineFunction2>([](auto& a) {
       // With all nine flags set, both flag bytes are FF 01; the empty name, counts and sizes fill
       // the rest of length 8.
       a.PreloadParentFlag = a.PreloadRootFlag = a.SuppressSuperFlag = a.PreloadSuperFlag = true;
       a.SuppressArgumentsFlag = a.PreloadArgumentsFlag = a.SuppressThisFlag = true;
       a.PreloadThisFlag = a.PreloadGlobalFlag = true;
     }),
     "8E 08 00 00 00 00 00 FF 01 00 00", 7},
    {"Try catch name", With<TSWFActionTry>([](auto& a) {
       // Flags 01, try size "01 00", catch size "02 00", finally size "00 00" and name "e" give
       // length 9.
       a.HasCatchBlock = true;
       a.CatchName = "e";
       a.SetTrySize(1);
       a.SetCatchSize(2);
     }),
     "8F 09 00 01 01 00 02 00 00 00 65 00", 7},
    {"Try catch register finally", With<TSWFActionTry>([](auto& a) {
       // With CatchInRegister, the register byte 02 is written in place of a catch name, and flags
       // become 07.
       a.HasCatchBlock = true;
       a.HasFinallyBlock = true;
       a.CatchInRegister = true;
       a.CatchRegister = 2;
       a.SetTrySize(3);
       a.SetCatchSize(4);
       a.SetFinallySize(5);
     }),
     "8F 08 00 07 03 00 04 00 05 00 02", 7},
    // Sizes neither given nor from markers: missing blocks count 0.
    {"Try without blocks", With<TSWFActionTry>([](auto& a) {
       // TrySize 4 is written, but CatchSize and FinallySize 9 are not; the last 00 stands where a
       // catch name goes, which brings the length to 8.
       a.TrySize = 4;
       a.CatchSize = 9;
       a.FinallySize = 9;
     }),
     "8F 08 00 00 04 00 00 00 00 00 00", 7},
};

void PrintTo(const TActionCase& c, std::ostream* os) {
  *os << c.name;
}

class ActionRecord : public ::testing::TestWithParam<TActionCase> {};

TEST_P(ActionRecord, WritesBytesAndVersion) {
  const TActionCase& c = GetParam();
  auto a = c.make();
  EXPECT_EQ(ToHex(ActionBytes(*a)), ToHex(Hex(c.hex)));
  EXPECT_EQ(a->RequiredVersion(), c.version);
}

// Reading the bytes back as a list and writing again gives the same bytes.
TEST_P(ActionRecord, RoundTripsThroughTheListReader) {
  const TActionCase& c = GetParam();
  // The marker row has no bytes, so there is nothing to read back.
  if (std::string(c.hex).empty()) return;
  TSWFActionList list;
  ReadHexList(std::string(c.hex) + " 00", list);
  EXPECT_EQ(ToHex(ListBytes(list)), ToHex(Hex(c.hex)));
}

// Copying the action through MakeAction + Assign writes the same bytes.
TEST_P(ActionRecord, AssignCopiesTheFields) {
  const TActionCase& c = GetParam();
  auto a = c.make();
  // MakeAction builds the class from the code alone, so Assign must copy every field that shapes
  // the bytes.
  auto copy = MakeAction(a->ActionCode);
  ASSERT_TRUE(copy);
  copy->Assign(*a);
  EXPECT_EQ(ToHex(ActionBytes(*copy)), ToHex(Hex(c.hex)));
}

INSTANTIATE_TEST_SUITE_P(Table, ActionRecord, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// Length is set by writing: "abc" gives 4 (three bytes and the terminator), and "" gives 1.
TEST(ActionRecord, LengthFollowsTheLastWrite) {
  TSWFActionSetTarget a;
  a.TargetName = "abc";
  ActionBytes(a);
  EXPECT_EQ(a.Length, 4);
  a.TargetName = "";
  ActionBytes(a);
  EXPECT_EQ(a.Length, 1);
}

TEST(ActionRecord, PayloadAbove65535BytesThrows) {
  TSWFActionSetTarget a;
  // 70000 payload bytes cannot fit the 16-bit length field, whose maximum is 65535, so writing
  // throws.
  a.TargetName.assign(70000, 'x');
  EXPECT_THROW(ActionBytes(a), EFlashError);
}

TEST(ActionRecord, GetUrlReadsTheUtf8UrlBackAsItsText) {
  TSWFActionList list;
  // The reader decodes the URL's C3 A9 back to one E9 byte, while the target's E9 is taken as it
  // stands.
  ReadHexList("83 08 00 63 61 66 C3 A9 00 E9 00 00", list);
  auto* u = dynamic_cast<TSWFActionGetUrl*>(list[0]);
  ASSERT_TRUE(u);
  EXPECT_EQ(u->URL, "caf\xE9");
  EXPECT_EQ(u->Target, "\xE9");
}

TEST(ActionRecord, GotoFrame2AndGetURL2ReadTheirBits) {
  TSWFActionList list;
  // Flags 02 give SceneBiasFlag without PlayFlag, with bias 7; flags 82 give LoadVariables and
  // Post without LoadTarget.
  ReadHexList("9F 03 00 02 07 00 9A 01 00 82 00", list);
  auto* g = dynamic_cast<TSWFActionGotoFrame2*>(list[0]);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->PlayFlag);
  EXPECT_TRUE(g->SceneBiasFlag);
  EXPECT_EQ(g->SceneBias, 7);
  auto* u = dynamic_cast<TSWFActionGetURL2*>(list[1]);
  ASSERT_TRUE(u);
  EXPECT_TRUE(u->LoadVariablesFlag);
  EXPECT_FALSE(u->LoadTargetFlag);
  EXPECT_EQ(u->SendVarsMethod, sendvars::Post);
}

// ---------------------------------------------------------------- code table

TEST(ActionCodeTable, EveryClassAnswersItsOwnCode) {
  // Every code MakeAction cannot build must be named "Unknown", and every code it can build must
  // have a real name.
  int known = 0;
  for (int code = 0; code < 256; ++code) {
    auto a = MakeAction(static_cast<uint8_t>(code));
    if (!a) {
      EXPECT_STREQ(ActionName(static_cast<uint8_t>(code)), "Unknown") << code;
      continue;
    }
    ++known;
    EXPECT_EQ(a->ActionCode, code);
    EXPECT_STRNE(ActionName(static_cast<uint8_t>(code)), "Unknown") << code;
  }
  // 101 actions of the table plus the offset marker.
  EXPECT_EQ(known, 102);
}

TEST(ActionCodeTable, ClassesAndVersionGroups) {
  // Rows that use typeid demand exactly that class; rows that use dynamic_cast also accept derived
  // classes.
  struct {
    uint8_t code;
    uint8_t version;
    bool (*is)(TSWFAction*);
  } cases[] = {
      {0x99, 4, [](TSWFAction* a) { return typeid(*a) == typeid(TSWFActionJump); }},
      {0x9D, 4, [](TSWFAction* a) { return dynamic_cast<TSWFActionIf*>(a) != nullptr; }},
      {0x94, 5, [](TSWFAction* a) { return dynamic_cast<TSWFActionWith*>(a) != nullptr; }},
      {0x9B, 5,
       [](TSWFAction* a) { return dynamic_cast<TSWFActionDefineFunction*>(a) != nullptr; }},
      {0x8E, 7,
       [](TSWFAction* a) { return dynamic_cast<TSWFActionDefineFunction2*>(a) != nullptr; }},
      {0x8F, 7, [](TSWFAction* a) { return dynamic_cast<TSWFActionTry*>(a) != nullptr; }},
      {0xFE, 4, [](TSWFAction* a) { return dynamic_cast<TSWFActionByteCode*>(a) != nullptr; }},
      {0xFF, 3, [](TSWFAction* a) { return typeid(*a) == typeid(TSWFOffsetMarker); }},
      {0x96, 4, [](TSWFAction* a) { return dynamic_cast<TSWFActionPush*>(a) != nullptr; }},
      {0x55, 6, [](TSWFAction* a) { return dynamic_cast<TSWFAction6*>(a) != nullptr; }},
      {0x69, 7, [](TSWFAction* a) { return dynamic_cast<TSWFAction7*>(a) != nullptr; }},
      {0x09, 3, [](TSWFAction* a) { return typeid(*a) == typeid(TSWFActionStopSounds); }},
  };
  for (const auto& c : cases) {
    auto a = MakeAction(c.code);
    ASSERT_TRUE(a) << int(c.code);
    EXPECT_TRUE(c.is(a.get())) << int(c.code);
    EXPECT_EQ(a->RequiredVersion(), c.version) << int(c.code);
  }
}

// ---------------------------------------------------------------- raw blocks

TEST(ActionByteCode, OwnsItsBufferUntilGivenAStream) {
  // A new raw block holds no buffer; SetSize creates an owned one and sets Length to 2.
  TSWFActionByteCode b;
  EXPECT_FALSE(b.OwnsData());
  b.SetSize(2);
  EXPECT_TRUE(b.OwnsData());
  EXPECT_EQ(b.Length, 2);
  TMemoryStream outside(Hex("AA BB CC"));
  // After SetData the block borrows the outside stream: it no longer owns data, and SetByte
  // changes the outside bytes.
  b.SetData(&outside);
  EXPECT_FALSE(b.OwnsData());
  b.Size = 3;
  EXPECT_EQ(b.GetByte(2), 0xCC);
  b.SetByte(0, 0x11);
  EXPECT_EQ(ToHex(outside.Bytes()), "11 BB CC");
  EXPECT_EQ(ToHex(ActionBytes(b)), "11 BB CC");
  EXPECT_EQ(b.Length, 3);
  // Index 3 is past Size 3, so both access and change throw.
  EXPECT_THROW(b.GetByte(3), EFlashError);
  EXPECT_THROW(b.SetByte(3, 0), EFlashError);
}

TEST(ActionByteCode, SizeBeyondItsDataThrowsInsteadOfWritingShort) {
  TSWFActionByteCode b;
  b.SetSize(2);
  // Size 5 is beyond the 2-byte buffer, so writing fails with a stream error instead of writing
  // fewer bytes.
  b.Size = 5;
  EXPECT_THROW(ActionBytes(b), EStreamError);
}

TEST(ActionByteCode, AssignCopiesTheSourceBytes) {
  TSWFActionByteCode src;
  TMemoryStream outside(Hex("01 02 03 04"));
  // The source borrows 4 bytes with Size 3; the copy takes only those 3 into a buffer it owns.
  src.SetData(&outside);
  src.Size = 3;
  TSWFActionByteCode copy;
  copy.Assign(src);
  EXPECT_TRUE(copy.OwnsData());
  EXPECT_EQ(copy.Size, 3u);
  EXPECT_EQ(ToHex(ActionBytes(copy)), "01 02 03");
}

TEST(ActionByteCode, ReadBodyAppendsExactlySizeBytes) {
  TSWFActionByteCode b;
  b.SetSize(1);
  b.SetByte(0, 0xAA);
  TMemoryStream in(Hex("01 02 03"));
  TBitsEngine be(in);
  b.Size = 2;
  // ReadBody appends Size bytes after the existing AA and leaves the input at position 2.
  b.ReadBody(be);
  EXPECT_EQ(ToHex(static_cast<TMemoryStream&>(b.GetData()).Bytes()), "AA 01 02");
  EXPECT_EQ(in.Position(), 2);
  b.Size = 5;  // more than the input holds: nothing is allocated or read
  EXPECT_THROW(b.ReadBody(be), EStreamError);
}

}  // namespace
