// The DoAction tag: framing, reading with and without parsing, versions and
// ownership of its list.
#include "ActionTestUtil.h"

namespace {

TEST(DoAction, EmptyListIsTheEndFlagAlone) {
  TSWFDoAction tag;
  // An empty list writes only the 00 end flag; code 12 with length 1 gives 0x301, written 01 03.
  EXPECT_EQ(tag.TagCode, tag::DoAction);
  EXPECT_EQ(ToHex(WriteToBytes(tag)), "01 03 00");
  EXPECT_EQ(tag.RequiredVersion(), 3);
}

TEST(DoAction, ActionsThenTheEndFlag) {
  TSWFDoAction tag;
  tag.Actions().Add(std::make_unique<TSWFActionStop>());
  auto* push = tag.Actions().Add(std::make_unique<TSWFActionPush>());
  push->AddValue(1);
  // Stop 07, then Push 96 with a 5-byte payload (type 07 and the integer 1), then 00: 10 bytes.
  // The Push raises the version to 5.
  EXPECT_EQ(ToHex(WriteToBytes(tag)), "0A 03 07 96 05 00 07 01 00 00 00 00");
  EXPECT_EQ(tag.RequiredVersion(), 5);
}

// A list that already ends with an end byte still gets the closing 0.
TEST(DoAction, ExplicitEndStillGetsTheEndFlag) {
  TSWFDoAction tag;
  auto* raw = tag.Actions().Add(std::make_unique<TSWFActionByteCode>());
  raw->SetSize(1);
  // The raw block writes its 00 as data, and the tag adds its own end flag after it.
  raw->SetByte(0, 0);
  EXPECT_EQ(ToHex(BodyOf(tag)), "00 00");
}

struct TBodyCase {
  const char* name;
  const char* body;
  bool parse;
  const char* shape;
};

void PrintTo(const TBodyCase& c, std::ostream* os) {
  *os << c.name;
}

// A raw read keeps the whole body as one byte-code block (FE). A parsed read gives one item per
// action, with labels for jump and try targets, and keeps an unknown code as a byte-code block.
// Every body must be written back unchanged.
const TBodyCase kBodyCases[] = {
    {"empty body raw", "00", false, "FE"},
    {"empty body parsed", "00", true, ""},
    {"stop raw", "07 00", false, "FE"},
    {"stop parsed", "07 00", true, "07"},
    {"forward jump parsed", "99 02 00 01 00 07 00", true, "99 07 [label 1]"},
    {"try parsed", "8F 09 00 01 01 00 01 00 00 00 65 00 07 07 00", true,
     "8F 07 [Try 1] 07 [Catch 1]"},
    {"unknown code parsed", "C0 01 00 AA 07 00", true, "FE 07"},
};

class DoActionBody : public ::testing::TestWithParam<TBodyCase> {};

TEST_P(DoActionBody, ReadsAndWritesTheSameBody) {
  const TBodyCase& c = GetParam();
  Bytes body = Hex(c.body);
  TSWFDoAction tag;
  tag.ParseActions = c.parse;
  ReadTagBody(tag, body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_EQ(ListShape(tag.Actions()), c.shape);
  EXPECT_EQ(ToHex(BodyOf(tag)), ToHex(body));
}

INSTANTIATE_TEST_SUITE_P(Table, DoActionBody, ::testing::ValuesIn(kBodyCases),
                         [](const auto& info) {
                           std::string n;
                           for (char ch : std::string(info.param.name))
                             n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return n;
                         });

TEST(DoAction, EmptyBodyReadRawIsOneEmptyBlock) {
  Bytes body = Hex("00");
  TSWFDoAction tag;
  // A raw read of "00" yields one block with no bytes, since the end flag is not kept.
  ReadTagBody(tag, body.data(), 1);
  ASSERT_EQ(tag.Actions().Count(), 1u);
  auto* raw = dynamic_cast<TSWFActionByteCode*>(tag.Actions()[0]);
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Size, 0u);
}

TEST(DoAction, ZeroBodyReadsNothing) {
  TSWFDoAction raw, parsed;
  parsed.ParseActions = true;
  // A zero-length body yields no items at all, not even an empty raw block.
  ReadTagBody(raw, nullptr, 0);
  ReadTagBody(parsed, nullptr, 0);
  EXPECT_TRUE(raw.Actions().Empty());
  EXPECT_TRUE(parsed.Actions().Empty());
}

TEST(DoAction, TruncatedBodyThrows) {
  Bytes body = Hex("07 81 02");
  TSWFDoAction tag;
  tag.ParseActions = true;
  // The 0x81 action needs a two-byte length but only one byte remains.
  EXPECT_THROW(ReadTagBody(tag, body.data(), 3), EFlashError);
}

TEST(DoAction, RoundTripParsed) {
  TSWFDoAction tag;
  auto* jump = tag.Actions().Add(std::make_unique<TSWFActionJump>());
  tag.Actions().Add(std::make_unique<TSWFActionStop>());
  // The marker goes after the stop, so the jump's offset is 1, the stop's size.
  tag.Actions().AddMarker(*jump->GetMarker(), false);
  TSWFDoAction fresh;
  fresh.ParseActions = true;
  EXPECT_EQ(ToHex(RoundTrip(tag, fresh)), "07 03 99 02 00 01 00 07 00");
}

TEST(DoAction, UsesACallersListWithoutOwningIt) {
  TSWFActionList list;
  list.Add(std::make_unique<TSWFActionPlay>());
  {
    // The tag uses the caller's list without owning it, so the list keeps its action after the tag
    // is gone.
    TSWFDoAction tag(&list);
    EXPECT_FALSE(tag.OwnsActions());
    EXPECT_EQ(&tag.Actions(), &list);
    EXPECT_EQ(ToHex(BodyOf(tag)), "06 00");
  }
  EXPECT_EQ(list.Count(), 1u);
  TSWFDoAction own;
  EXPECT_TRUE(own.OwnsActions());
}

TEST(DoAction, AssignAppendsCopies) {
  TSWFDoAction source;
  source.Actions().Add(std::make_unique<TSWFActionStop>());
  source.Actions().Add(std::make_unique<TSWFActionThrow>());
  TSWFDoAction copy;
  copy.Actions().Add(std::make_unique<TSWFActionPlay>());
  // Assign appends copies after the existing Play rather than replacing it; Throw raises the
  // version to 7.
  copy.Assign(source);
  EXPECT_EQ(ToHex(BodyOf(copy)), "06 07 2A 00");
  EXPECT_EQ(copy.RequiredVersion(), 7);
}

}  // namespace
