// Reading action lists: framing, unknown codes, bounds and hostile input,
// and the list container itself.
#include "ActionTestUtil.h"

namespace {

struct TReadCase {
  const char* name;
  const char* input;  // the list bytes, end flag included where present
  const char* shape;  // codes of the actions read ("FE" a raw block)
  const char* back;   // the actions written back (no end flag)
};

void PrintTo(const TReadCase& c, std::ostream* os) {
  *os << c.name;
}

const TReadCase kReadCases[] = {
    {"single stop", "07 00", "07", "07"},
    {"empty list", "00", "", ""},
    {"one-byte code without class", "02 07 00", "FE 07", "02 07"},
    // Code, length and payload are kept; the bytes after it are actions again.
    {"long code without class", "C0 02 00 AA BB 07 00", "FE 07", "C0 02 00 AA BB 07"},
    {"pseudo code FE in input", "FE 01 00 AA 07 00", "FE 07", "FE 01 00 AA 07"},
    {"pseudo code FF in input", "FF 00 00 07 00", "FE 07", "FF 00 00 07"},
    {"payload too short to parse", "81 01 00 05 07 00", "FE 07", "81 01 00 05 07"},
    {"payload with bytes left over", "81 03 00 05 00 09 07 00", "FE 07", "81 03 00 05 00 09 07"},
    {"call with a payload", "9E 01 00 AA 00", "FE", "9E 01 00 AA"},
    // The pool is read by its count; its Length follows what was read.
    {"constant pool with a short length", "88 02 00 01 00 61 00 07 00", "88 07",
     "88 04 00 01 00 61 00 07"},
    {"several actions", "04 81 02 00 01 00 96 00 00 06 00", "04 81 96 06",
     "04 81 02 00 01 00 96 00 00 06"},
};

class ReadList : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ReadList, ReadsAndWritesBack) {
  const TReadCase& c = GetParam();
  TSWFActionList list;
  ReadHexList(c.input, list);
  EXPECT_EQ(ListShape(list), c.shape);
  EXPECT_EQ(ToHex(ListBytes(list)), ToHex(Hex(c.back)));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadList, ::testing::ValuesIn(kReadCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

// Input that ends early or lengths that run past the list: a clear error.
struct TBadCase {
  const char* name;
  const char* input;
  uint32_t size;  // 0: the input's own size
};

void PrintTo(const TBadCase& c, std::ostream* os) {
  *os << c.name;
}

const TBadCase kBadCases[] = {
    {"no end flag before the input ends", "07 07", 5},
    {"declared size beyond the input", "07", 10},
    {"length byte missing", "81 02", 0},
    {"length past the input", "81 05 00 01 00 00", 0},
    {"length past the declared size", "81 02 00 05 00 00 00", 4},
    {"constant pool strings past the end", "88 03 00 02 00 61", 0},
};

class ReadBadList : public ::testing::TestWithParam<TBadCase> {};

TEST_P(ReadBadList, ThrowsAFlashError) {
  const TBadCase& c = GetParam();
  Bytes bytes = Hex(c.input);
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  TSWFActionList list;
  EXPECT_THROW(ReadActionList(be, list, c.size ? c.size : uint32_t(bytes.size())), EFlashError);
  EXPECT_LE(ms.Position(), int64_t(bytes.size()));
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBadList, ::testing::ValuesIn(kBadCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

TEST(ReadList, StopsAtTheEndFlagAndLeavesTheRestAlone) {
  TMemoryStream ms(Hex("07 00 AA BB"));
  TBitsEngine be(ms);
  TSWFActionList list;
  ReadActionList(be, list, 4);
  EXPECT_EQ(ListShape(list), "07");
  EXPECT_EQ(ms.Position(), 2);
}

// The list ends once its size is used up, even without an end flag, and
// never reads the bytes after it.
TEST(ReadList, NeverReadsPastItsSize) {
  TMemoryStream ms(Hex("07 07 07 81 02 00"));
  TBitsEngine be(ms);
  TSWFActionList list;
  ReadActionList(be, list, 2);
  EXPECT_EQ(ListShape(list), "07 07");
  EXPECT_EQ(ms.Position(), 2);
  // A string that would find its terminator only after the list's bytes.
  TMemoryStream ms2(Hex("8B 02 00 61 62 00"));
  TBitsEngine be2(ms2);
  TSWFActionList list2;
  ReadActionList(be2, list2, 5);
  EXPECT_EQ(ListShape(list2), "FE");
  EXPECT_EQ(ms2.Position(), 5);
  EXPECT_EQ(ToHex(ListBytes(list2)), "8B 02 00 61 62");
}

TEST(ReadList, SizeZeroReadsNothing) {
  TMemoryStream ms(Hex("07 00"));
  TBitsEngine be(ms);
  TSWFActionList list;
  ReadActionList(be, list, 0);
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(ms.Position(), 0);
}

TEST(ReadList, ConstantPoolLengthIsCorrected) {
  TSWFActionList list;
  ReadHexList("88 02 00 02 00 61 00 62 00 00", list);
  auto* pool = dynamic_cast<TSWFActionConstantPool*>(list[0]);
  ASSERT_TRUE(pool);
  EXPECT_EQ(pool->Length, 6);
  EXPECT_EQ(pool->Constants, (std::vector<std::string>{"a", "b"}));
}

TEST(ReadList, ReadingAppendsToWhatTheListHolds) {
  TSWFActionList list;
  list.Add(std::make_unique<TSWFActionPlay>());
  ReadHexList("99 02 00 01 00 07 00", list);
  EXPECT_EQ(ListShape(list), "06 99 07 [label 1]");
}

// ---------------------------------------------------------------- container

TEST(ActionList, IndexOutOfRangeThrows) {
  TSWFActionList list;
  list.Add(std::make_unique<TSWFActionStop>());
  EXPECT_EQ(list.GetAction(0)->ActionCode, act::Stop);
  EXPECT_THROW(list.GetAction(1), EFlashError);
  EXPECT_THROW(list.Insert(3, std::make_unique<TSWFActionStop>()), EFlashError);
  EXPECT_THROW(list.Delete(1), EFlashError);
}

TEST(ActionList, InsertExtractAndIndexOf) {
  TSWFActionList list;
  auto* stop = list.Add(std::make_unique<TSWFActionStop>());
  auto* play = list.Insert(0, std::make_unique<TSWFActionPlay>());
  EXPECT_EQ(list.IndexOf(stop), 1);
  EXPECT_EQ(list.IndexOf(play), 0);
  std::unique_ptr<TSWFAction> out = list.Extract(0);
  EXPECT_EQ(out.get(), play);
  EXPECT_EQ(list.IndexOf(play), -1);
  list.Clear();
  EXPECT_TRUE(list.Empty());
}

TEST(ActionList, PlacedFollowsListMembership) {
  TSWFActionList list;
  auto* jump = list.Add(std::make_unique<TSWFActionJump>());
  TSWFOffsetMarker* m = jump->GetMarker();
  EXPECT_FALSE(m->Placed);
  EXPECT_TRUE(m->HeldByReferrer());
  list.AddMarker(*m, false);
  EXPECT_TRUE(m->Placed);
  EXPECT_FALSE(m->HeldByReferrer());
  EXPECT_EQ(m->Referrer(), jump);
  // A marker in a list cannot be placed a second time.
  EXPECT_THROW(list.AddMarker(*m, false), EFlashError);
  std::unique_ptr<TSWFAction> out = list.Extract(1);
  EXPECT_FALSE(m->Placed);
}

}  // namespace
