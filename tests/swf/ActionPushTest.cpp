// The Push action: kinds chosen for added values, their payloads, reading
// them back, and the version a push needs.
#include <cmath>

#include "ActionTestUtil.h"

namespace {

// One row holds a value for AddValue, an optional kind forced afterwards, the expected record
// bytes and the version the push then needs.
struct TPushCase {
  const char* name;
  TPushValue value;
  int kind;  // -1: the kind chosen by AddValue; otherwise set afterwards
  const char* hex;
  uint8_t version;
};

// Each hex row is code 96, a little-endian 16-bit length, then a kind byte and its payload; for
// "integer 1", length 05 covers kind 07 plus four bytes. In this table only the string (00) and
// float (01) kinds give version 4; every other kind gives 5.
const TPushCase kPushCases[] = {
    {"integer 1", 1, -1, "96 05 00 07 01 00 00 00", 5},
    {"integer -1", int64_t(-1), -1, "96 05 00 07 FF FF FF FF", 5},
    {"integer low 32 bits", int64_t(0x100000002LL), -1, "96 05 00 07 02 00 00 00", 5},
    {"unsigned", uint32_t(0x80000000u), -1, "96 05 00 07 00 00 00 80", 5},
    {"float", 1.5f, -1, "96 05 00 01 00 00 C0 3F", 4},
    // High 32-bit half first, each half little-endian.
    {"double 1.0", 1.0, -1, "96 09 00 06 00 00 F0 3F 00 00 00 00", 5},
    {"double pi", 3.141592653589793, -1, "96 09 00 06 FB 21 09 40 18 2D 44 54", 5},
    {"string", std::string("hi"), -1, "96 04 00 00 68 69 00", 4},
    {"empty string", std::string(), -1, "96 02 00 00 00", 4},
    {"null marker text", std::string("FlashVar_null"), -1, "96 01 00 02", 5},
    {"undefined marker text", std::string("FlashVar_undefined"), -1, "96 01 00 03", 5},
    {"null", nullptr, -1, "96 01 00 02", 5},
    {"empty", std::monostate{}, -1, "96 01 00 03", 5},
    {"boolean true", true, -1, "96 02 00 05 01", 5},
    {"boolean false", false, -1, "96 02 00 05 00", 5},
    {"register 3", 3, pushkind::Register, "96 02 00 04 03", 5},
    {"constant8", 2, pushkind::Constant8, "96 02 00 08 02", 5},
    {"constant16", 0x1234, pushkind::Constant16, "96 03 00 09 34 12", 5},
    // A value written under a kind of another type is converted.
    {"integer as string", 42, pushkind::String, "96 04 00 00 34 32 00", 4},
    {"text as integer", std::string("12"), pushkind::Integer, "96 05 00 07 0C 00 00 00", 5},
    {"double as integer rounds to even", 2.5, pushkind::Integer, "96 05 00 07 02 00 00 00", 5},
    {"integer as double", 1, pushkind::Double, "96 09 00 06 00 00 F0 3F 00 00 00 00", 5},
    {"double as float", 0.5, pushkind::Float, "96 05 00 01 00 00 00 3F", 4},
};

void PrintTo(const TPushCase& c, std::ostream* os) {
  *os << c.name;
}

class PushValue : public ::testing::TestWithParam<TPushCase> {};

TEST_P(PushValue, WritesKindAndPayload) {
  const TPushCase& c = GetParam();
  TSWFActionPush push;
  // AddValue returns the index of the new value, 0 for the first.
  int i = push.AddValue(c.value);
  EXPECT_EQ(i, 0);
  // Forcing the kind after AddValue converts the stored value; for example, 42 forced to String
  // writes the text "42" with version 4.
  if (c.kind >= 0) push.GetValueInfo(0).SetValueType(static_cast<uint8_t>(c.kind));
  EXPECT_TRUE(push.GetValueInfo(0).Valid);
  EXPECT_EQ(ToHex(ActionBytes(push)), ToHex(Hex(c.hex)));
  // The version follows the kind the value ends up with, not the C++ type it was given as.
  EXPECT_EQ(push.RequiredVersion(), c.version);
}

TEST_P(PushValue, ReadsBackToTheSameBytesAndKind) {
  const TPushCase& c = GetParam();
  TSWFActionList list;
  // The appended 00 is the end flag the reader needs; the bytes written back leave it out.
  ReadHexList(std::string(c.hex) + " 00", list);
  ASSERT_EQ(list.Count(), 1u);
  auto* push = dynamic_cast<TSWFActionPush*>(list[0]);
  ASSERT_TRUE(push);
  ASSERT_EQ(push->ValueCount(), 1);
  // Byte 3 of each row is the kind byte, after the code and the two length bytes.
  EXPECT_EQ(push->GetValueInfo(0).ValueType, Hex(c.hex)[3]);
  EXPECT_EQ(ToHex(ListBytes(list)), ToHex(Hex(c.hex)));
}

INSTANTIATE_TEST_SUITE_P(Table, PushValue, ::testing::ValuesIn(kPushCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// The two marker texts are stored as "null" and "undefined" with kinds Null and Undefined. nullptr
// and an empty TPushValue are stored as empty text, yet all four write the one-byte payloads seen
// in the table rows.
TEST(PushValue, MarkerTextsAreStoredAsTheirWords) {
  TSWFActionPush push;
  push.AddValue("FlashVar_null");
  push.AddValue("FlashVar_undefined");
  push.AddValue(nullptr);
  push.AddValue(TPushValue{});
  EXPECT_EQ(std::get<std::string>(push.GetValue(0)), "null");
  EXPECT_EQ(std::get<std::string>(push.GetValue(1)), "undefined");
  EXPECT_EQ(std::get<std::string>(push.GetValue(2)), "");
  EXPECT_EQ(std::get<std::string>(push.GetValue(3)), "");
  EXPECT_EQ(push.GetValueInfo(0).ValueType, pushkind::Null);
  EXPECT_EQ(push.GetValueInfo(3).ValueType, pushkind::Undefined);
}

// "FlashVar_null" written as kind 2 reads back as the same stored text and
// kind.
TEST(PushValue, NullMarkerReadsBackAsTheSameTextAndKind) {
  TSWFActionPush push;
  push.AddValue("FlashVar_null");
  TSWFActionList list;
  // The push's own bytes, plus an end flag, are the reader's input, so reading must rebuild
  // exactly what the writer produced.
  ReadHexList(ToHex(ActionBytes(push)) + " 00", list);
  auto* read = dynamic_cast<TSWFActionPush*>(list[0]);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetValueInfo(0).ValueType, pushkind::Null);
  // The reader must restore the stored text "null" that AddValue produced, not the marker text it
  // was given.
  EXPECT_EQ(std::get<std::string>(read->GetValue(0)), std::get<std::string>(push.GetValue(0)));
}

TEST(PushValue, ReadValuesHaveTheirTypes) {
  TSWFActionList list;
  // Length 1D is 29 bytes for seven values: string "a" 3, float 5, double 9, integer 5, boolean 2,
  // register 2, constant16 3.
  ReadHexList(
      "96 1D 00 00 61 00 01 00 00 C0 3F 06 00 00 F0 3F 00 00 00 00 07 FF FF FF FF "
      "05 01 04 02 09 34 12 00",
      list);
  auto* push = dynamic_cast<TSWFActionPush*>(list[0]);
  ASSERT_TRUE(push);
  ASSERT_EQ(push->ValueCount(), 7);
  EXPECT_EQ(std::get<std::string>(push->GetValue(0)), "a");
  EXPECT_EQ(std::get<float>(push->GetValue(1)), 1.5f);
  EXPECT_EQ(std::get<double>(push->GetValue(2)), 1.0);
  // Integer, Boolean, Register and Constant16 values all read into int32_t; only ValueType tells
  // them apart.
  EXPECT_EQ(std::get<int32_t>(push->GetValue(3)), -1);
  EXPECT_EQ(std::get<int32_t>(push->GetValue(4)), 1);
  EXPECT_EQ(push->GetValueInfo(4).ValueType, pushkind::Boolean);
  EXPECT_EQ(std::get<int32_t>(push->GetValue(5)), 2);
  EXPECT_EQ(push->GetValueInfo(5).ValueType, pushkind::Register);
  EXPECT_EQ(std::get<int32_t>(push->GetValue(6)), 0x1234);
  EXPECT_EQ(push->GetValueInfo(6).ValueType, pushkind::Constant16);
  EXPECT_EQ(ToHex(ListBytes(list)),
            "96 1D 00 00 61 00 01 00 00 C0 3F 06 00 00 F0 3F 00 00 00 00 07 FF FF FF FF 05 01 04 "
            "02 09 34 12");
}

TEST(PushValue, KindsWithoutPayloadRuleLeaveTheKind) {
  // SetValueType ignores kinds with no payload rule, such as 10 and 200, and keeps Integer; a
  // known kind such as Constant16 is taken.
  TPushValueInfo v;
  v.SetValue(1);
  v.SetValueType(10);
  EXPECT_EQ(v.ValueType, pushkind::Integer);
  v.SetValueType(200);
  EXPECT_EQ(v.ValueType, pushkind::Integer);
  v.SetValueType(pushkind::Constant16);
  EXPECT_EQ(v.ValueType, pushkind::Constant16);
}

TEST(PushValue, InvalidValuesStayInTheListButAreNotWritten) {
  TSWFActionPush push;
  push.AddValue(1);
  push.AddValue(2);
  // A value marked not Valid stays in the push but is skipped on writing, so the length is 05,
  // covering only the integer 2.
  push.GetValueInfo(0).Valid = false;
  EXPECT_EQ(ToHex(ActionBytes(push)), "96 05 00 07 02 00 00 00");
  EXPECT_EQ(push.ValueCount(), 2);
}

TEST(PushValue, SeveralValuesAndVersion) {
  TSWFActionPush push;
  push.AddValue(1.5f);
  push.AddValue("x");
  // The push needs the highest version of its values: float and string keep 4, and the integer
  // added next raises it to 5.
  EXPECT_EQ(push.RequiredVersion(), 4);
  EXPECT_EQ(ToHex(ActionBytes(push)), "96 08 00 01 00 00 C0 3F 00 78 00");
  push.AddValue(7);
  EXPECT_EQ(push.RequiredVersion(), 5);
}

TEST(PushValue, AssignCopiesValuesAndKinds) {
  TSWFActionPush push;
  push.AddValue(3);
  push.GetValueInfo(0).SetValueType(pushkind::Register);
  push.AddValue("FlashVar_undefined");
  TSWFActionPush copy;
  // Assign copies each value's kind too, so the Register kind holds without setting it again.
  copy.Assign(push);
  EXPECT_EQ(ToHex(ActionBytes(copy)), ToHex(ActionBytes(push)));
  EXPECT_EQ(copy.GetValueInfo(0).ValueType, pushkind::Register);
}

TEST(PushValue, IndexOutOfRangeThrows) {
  TSWFActionPush push;
  // On an empty push even index 0 is out of range.
  EXPECT_THROW(push.GetValueInfo(0), EFlashError);
  EXPECT_THROW(push.GetValue(3), EFlashError);
}

TEST(PushValue, ConversionsOfOddValuesStayDefined) {
  // Odd inputs have fixed results: NaN gives 0, 1e300 clamps to INT64_MAX, text that is not a
  // number gives 0, and spaces around digits are ignored.
  EXPECT_EQ(PushValueToInteger(std::nan("")), 0);
  EXPECT_EQ(PushValueToInteger(1e300), INT64_MAX);
  EXPECT_EQ(PushValueToInteger(std::string("abc")), 0);
  EXPECT_EQ(PushValueToInteger(std::string(" 7 ")), 7);
  EXPECT_EQ(PushValueToText(true), "True");
  EXPECT_EQ(PushValueToText(0.1), "0.1");
  EXPECT_EQ(PushValueToDouble(std::string("2.5")), 2.5);
  TSWFActionPush push;
  push.AddValue(1e300);
  // 1e300 is beyond the float range; forced to Float it is written as +infinity rather than
  // failing.
  push.GetValueInfo(0).SetValueType(pushkind::Float);
  EXPECT_EQ(ToHex(ActionBytes(push)), "96 05 00 01 00 00 80 7F");  // +infinity
}

// A kind the format does not define cannot be parsed: the push is kept as
// raw bytes and written back unchanged.
TEST(PushValue, UnknownKindKeepsThePushRaw) {
  TSWFActionList list;
  // Kind 0A has no payload rule, so the whole push becomes a raw block and the following Stop is
  // still read as its own action.
  ReadHexList("96 03 00 0A 01 02 07 00", list);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_TRUE(dynamic_cast<TSWFActionByteCode*>(list[0]));
  EXPECT_EQ(ToHex(ListBytes(list)), "96 03 00 0A 01 02 07");
}

TEST(PushValue, PayloadRunningPastItsLengthIsKeptRaw) {
  // A string without its terminator inside the 3 payload bytes.
  TSWFActionList list;
  // The string's terminator would have to lie inside the 3 payload bytes; the reader does not look
  // at the 07 beyond them, so the push stays raw.
  ReadHexList("96 03 00 00 61 62 07 00", list);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_TRUE(dynamic_cast<TSWFActionByteCode*>(list[0]));
  EXPECT_EQ(ToHex(ListBytes(list)), "96 03 00 00 61 62 07");
}

}  // namespace
