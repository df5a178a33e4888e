// Branch counts: turning read byte counts into labelled markers, and writing
// counts through markers placed by a builder.
#include "ActionTestUtil.h"

namespace {

// ---------------------------------------------------------------- reading

struct TLabelCase {
  // Tests branch handling in SWF action lists. Reading hex action bytes turns the counts of jump,
  // if, function, with and try actions into offset marker actions placed where each count lands.
  // Writing recomputes the counts from markers placed by AddMarker or PlaceMarker. ListShape
  // renders a list as opcodes with bracketed labels, ListBytes writes it, and markers take no
  // bytes. Read markers are inactive, so read actions write back their stored numbers, while
  // active markers make the counts follow the list. The lifetime tests check that a marker and its
  // action drop their links when either is freed.
  const char* name;
  const char* input;  // list bytes with the end flag
  const char* shape;  // the list after reading, markers as [label]
};

// Prints only the case name, so gtest output stays short.
void PrintTo(const TLabelCase& c, std::ostream* os) {
  *os << c.name;
}

// Counts run from the end of the branching action: in the first case the 5-byte jump's count 1
// skips the 1-byte stop, so the label follows the stop. Counts landing inside an action, past the
// end or before the start place no label. Labels of every kind share one numbering, so after Try 1
// a plain label is 2 and the next try is 3.
const TLabelCase kLabelCases[] = {
    {"forward jump over a stop", "99 02 00 01 00 07 00", "99 07 [label 1]"},
    {"backward jump over a stop", "07 99 02 00 FA FF 00", "[label 1] 07 99"},
    {"jump onto itself", "99 02 00 FB FF 00", "[label 1] 99"},
    {"two jumps count on", "99 02 00 01 00 07 9D 02 00 01 00 07 00",
     "99 07 [label 1] 9D 07 [label 2]"},
    // Markers already inserted count 0 bytes.
    {"backward over an inserted marker", "07 99 02 00 01 00 07 99 02 00 F4 FF 00",
     "[label 2] 07 99 07 [label 1] 99"},
    {"offset inside an action", "9D 02 00 02 00 81 02 00 05 00 00", "9D 81"},
    {"forward past the last action", "99 02 00 05 00 07 00", "99 07"},
    {"backward before the first action", "99 02 00 F0 FF 00", "99"},
    {"offset 0 places nothing", "99 02 00 00 00 07 00", "99 07"},
    {"with block", "94 02 00 01 00 07 00", "94 07 [label 1]"},
    {"function body", "9B 06 00 66 00 00 00 02 00 07 07 06 00", "9B 07 07 [label 1] 06"},
    {"function2 body", "8E 08 00 00 00 00 00 00 00 01 00 07 00", "8E 07 [label 1]"},
    {"try with catch", "8F 09 00 01 01 00 01 00 00 00 65 00 07 07 00",
     "8F 07 [Try 1] 07 [Catch 1]"},
    {"try with finally only", "8F 08 00 02 01 00 07 00 02 00 00 07 07 07 00",
     "8F 07 [Try 1] 07 07 [Finally 1]"},
    {"try with catch and finally", "8F 08 00 03 01 00 01 00 01 00 00 07 07 07 00",
     "8F 07 [Try 1] 07 [Catch 1] 07 [Finally 1]"},
    {"second try numbers on",
     "8F 09 00 01 01 00 01 00 00 00 65 00 07 07 "
     "8F 09 00 01 01 00 01 00 00 00 65 00 07 07 00",
     "8F 07 [Try 1] 07 [Catch 1] 8F 07 [Try 2] 07 [Catch 2]"},
    {"label between two tries",
     "8F 08 00 00 01 00 00 00 00 00 00 07 99 02 00 01 00 07 "
     "8F 08 00 00 01 00 00 00 00 00 00 07 00",
     "8F 07 [Try 1] 99 07 [label 2] 8F 07 [Try 3]"},
};

class ReadLabels : public ::testing::TestWithParam<TLabelCase> {};

// Labels land where the byte counts point, and the list writes back the
// same bytes: read actions keep their numbers and the labels are inactive.
TEST_P(ReadLabels, PlacesLabelsAndWritesTheSameBytes) {
  const TLabelCase& c = GetParam();
  TSWFActionList list;
  ReadHexList(c.input, list);
  EXPECT_EQ(ListShape(list), c.shape);
  Bytes in = Hex(c.input);
  in.pop_back();  // the end flag is not stored
  EXPECT_EQ(ToHex(ListBytes(list)), ToHex(in));
  // Read markers must be placed but inactive, so writing falls back on the stored counts.
  for (const auto& a : list)
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(a.get())) {
      EXPECT_FALSE(m->Active);
      EXPECT_TRUE(m->Placed);
    }
}

// Test names may hold only letters, digits and underscores, so every other character becomes '_'.
INSTANTIATE_TEST_SUITE_P(Table, ReadLabels, ::testing::ValuesIn(kLabelCases), [](const auto& info) {
  std::string n;
  for (char ch : std::string(info.param.name))
    n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
  return n;
});

TEST(ReadLabels, ReadJumpKnowsItsLabel) {
  TSWFActionList list;
  ReadHexList("99 02 00 01 00 07 00", list);
  // The first read gives jump, stop and marker at 0..2.
  auto* jump = dynamic_cast<TSWFActionJump*>(list[0]);
  ASSERT_TRUE(jump);
  EXPECT_TRUE(jump->HasOffset);
  EXPECT_EQ(jump->BranchOffset, 1);
  EXPECT_EQ(jump->GetMarker(), list[2]);
  EXPECT_FALSE(jump->GetMarker()->IsBackward);
  // ReadHexList appends: the second read adds marker, stop and jump at 3..5, the marker first
  // because its count points back.
  ReadHexList("07 99 02 00 FA FF 00", list);
  auto* back = dynamic_cast<TSWFActionJump*>(list[5]);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->GetMarker(), list[3]);
  EXPECT_TRUE(back->GetMarker()->IsBackward);
}

TEST(ReadLabels, OffsetInsideAnActionGetsAnErrorLabel) {
  TSWFActionList list;
  ReadHexList("9D 02 00 02 00 81 02 00 05 00 00", list);
  auto* branch = dynamic_cast<TSWFActionIf*>(list[0]);
  ASSERT_TRUE(branch);
  TSWFOffsetMarker* m = branch->Marker.Get();
  ASSERT_TRUE(m);
  // The count 2 ends inside the following 5-byte action. The marker gets an error label, stays
  // unplaced and is held by the if action, which still writes its stored count.
  EXPECT_EQ(m->Label, "Error Size offset: 2");
  EXPECT_FALSE(m->Placed);
  EXPECT_TRUE(m->HeldByReferrer());
  EXPECT_EQ(ToHex(ActionBytes(*branch)), "9D 02 00 02 00");
}

TEST(ReadLabels, TryMarkersAreTryMarkers) {
  TSWFActionList list;
  ReadHexList("8F 09 00 01 01 00 01 00 00 00 65 00 07 07 00", list);
  auto* t = dynamic_cast<TSWFActionTry*>(list[0]);
  ASSERT_TRUE(t);
  // Read try actions keep their sizes as given.
  EXPECT_TRUE(t->SizesGiven);
  EXPECT_EQ(t->CatchName, "e");
  EXPECT_EQ(t->GetTryMarker(), list[2]);
  EXPECT_EQ(t->GetCatchMarker(), list[4]);
  EXPECT_TRUE(dynamic_cast<TSWFTryOffsetMarker*>(list[2]));
}

// ---------------------------------------------------------------- writing

TEST(WriteMarkers, ForwardJumpOverAStop) {
  TSWFActionList list;
  auto* jump = list.Add(std::make_unique<TSWFActionJump>());
  list.Add(std::make_unique<TSWFActionStop>());
  // AddMarker appends the marker after the stop, so the jump's count becomes the stop's 1 byte.
  list.AddMarker(*jump->GetMarker(), false);
  EXPECT_EQ(ToHex(ListBytes(list)), "99 02 00 01 00 07");
  // A second pass writes the same.
  EXPECT_EQ(ToHex(ListBytes(list)), "99 02 00 01 00 07");
}

TEST(WriteMarkers, BackwardJumpOverAStop) {
  TSWFActionList list;
  auto jump = std::make_unique<TSWFActionJump>();
  TSWFOffsetMarker* m = jump->GetMarker();
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::move(jump));
  // PlaceMarker inserts at index 0, before the stop; the count then covers the stop and the jump
  // itself, -(1 + 5) = -6.
  list.PlaceMarker(0, *m, true);
  EXPECT_EQ(ToHex(ListBytes(list)), "07 99 02 00 FA FF");
  EXPECT_EQ(ToHex(ListBytes(list)), "07 99 02 00 FA FF");
}

// A forward marker left with IsBackward at its starting value still works.
TEST(WriteMarkers, ForwardMarkerWithIsBackwardLeftSet) {
  TSWFActionList list;
  auto* branch = list.Add(std::make_unique<TSWFActionIf>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::make_unique<TSWFActionPlay>());
  // The flag says backward, yet the marker lands after two 1-byte actions and the count is 2.
  list.AddMarker(*branch->GetMarker(), true);
  EXPECT_EQ(ToHex(ListBytes(list)), "9D 02 00 02 00 07 06");
}

// f's body is its two stops. f2's body holds the with block, whose marker is added before f2's, so
// f2 covers 5 + 1 = 6 bytes and the with block covers 1.
TEST(WriteMarkers, FunctionBodiesAndWithBlocks) {
  TSWFActionList list;
  auto* f = list.Add(std::make_unique<TSWFActionDefineFunction>());
  f->FunctionName = "f";
  f->Params = {"a"};
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*f->GetMarker(), false);
  auto* f2 = list.Add(std::make_unique<TSWFActionDefineFunction2>());
  f2->FunctionName = "g";
  f2->AddParam("x", 1);
  auto* w = list.Add(std::make_unique<TSWFActionWith>());
  list.Add(std::make_unique<TSWFActionPlay>());
  list.AddMarker(*w->GetMarker(), false);
  list.AddMarker(*f2->GetMarker(), false);
  EXPECT_EQ(ToHex(ListBytes(list)),
            "9B 08 00 66 00 01 00 61 00 02 00 07 07 "
            "8E 0C 00 67 00 01 00 00 00 00 01 78 00 06 00 "
            "94 02 00 01 00 06");
}

TEST(WriteMarkers, GivenNumbersAndInactiveMarkersWriteTheStoredCount) {
  TSWFActionList list;
  auto* jump = list.Add(std::make_unique<TSWFActionJump>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*jump->GetMarker(), false);
  // A given offset takes precedence over the marker.
  jump->SetOffset(7);
  EXPECT_EQ(ToHex(ListBytes(list)), "99 02 00 07 00 07");
  // With the flag cleared and the marker inactive, the stored 7 is still written; reactivating the
  // marker brings back the computed 1.
  jump->HasOffset = false;
  jump->GetMarker()->Active = false;
  EXPECT_EQ(ToHex(ListBytes(list)), "99 02 00 07 00 07");
  jump->GetMarker()->Active = true;
  EXPECT_EQ(ToHex(ListBytes(list)), "99 02 00 01 00 07");
}

TEST(WriteMarkers, SizeMarkerBeforeItsActionThrows) {
  TSWFActionList list;
  auto f = std::make_unique<TSWFActionDefineFunction>();
  TSWFOffsetMarker* m = f->GetMarker();
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::move(f));
  // A function marker placed before its function would need a negative body size, which writing
  // refuses.
  list.PlaceMarker(0, *m, true);
  EXPECT_THROW(ListBytes(list), EFlashError);
}

TEST(WriteMarkers, OffsetsThatDoNotFitThrow) {
  // 40000 bytes cannot be jumped over with a signed 16-bit offset.
  TSWFActionList list;
  auto* jump = list.Add(std::make_unique<TSWFActionJump>());
  list.Add(std::make_unique<TSWFActionByteCode>())->SetSize(40000);
  list.AddMarker(*jump->GetMarker(), false);
  EXPECT_THROW(ListBytes(list), EFlashError);
  // A With block of that size is fine: its size is unsigned.
  TSWFActionList list2;
  auto* w = list2.Add(std::make_unique<TSWFActionWith>());
  list2.Add(std::make_unique<TSWFActionByteCode>())->SetSize(40000);
  list2.AddMarker(*w->GetMarker(), false);
  Bytes b = ListBytes(list2);
  // The unsigned size 40000 is written little-endian as 40 9C.
  EXPECT_EQ(ToHex(Bytes(b.begin(), b.begin() + 5)), "94 02 00 40 9C");
}

// Try sizes from markers are block lengths, whatever the catch name's length.
TEST(WriteMarkers, TrySizesFromMarkers) {
  // The same layout with two catch names checks that the block sizes do not shift with the name's
  // length.
  for (std::string name : {"e", "errorname"}) {
    TSWFActionList list;
    auto* t = list.Add(std::make_unique<TSWFActionTry>());
    t->HasCatchBlock = true;
    t->HasFinallyBlock = true;
    t->CatchName = name;
    list.Add(std::make_unique<TSWFActionStop>());
    list.Add(std::make_unique<TSWFActionStop>());
    list.AddMarker(*t->GetTryMarker(), false);
    list.Add(std::make_unique<TSWFActionPlay>());
    list.AddMarker(*t->GetCatchMarker(), false);
    list.Add(std::make_unique<TSWFActionNextFrame>());
    list.Add(std::make_unique<TSWFActionNextFrame>());
    list.Add(std::make_unique<TSWFActionNextFrame>());
    list.AddMarker(*t->GetFinallyMarker(), false);
    Bytes b = ListBytes(list);
    std::string nameHex = ToHex(StringBytes(name));
    char len[8];
    // The length field is 7 fixed bytes plus the name and its terminating zero.
    std::snprintf(len, sizeof len, "%02X", unsigned(7 + name.size() + 1));
    // Try block two stops, catch block one play, finally block three next-frames: sizes 2, 1 and
    // 3.
    EXPECT_EQ(ToHex(b), "8F " + std::string(len) + " 00 03 02 00 01 00 03 00 " + nameHex +
                            " 00 07 07 06 04 04 04")
        << name;
    // Writing links each try-family marker to the one before it.
    EXPECT_EQ(t->GetCatchMarker()->PreviousMarker, t->GetTryMarker());
    EXPECT_EQ(t->GetFinallyMarker()->PreviousMarker, t->GetCatchMarker());
  }
}

TEST(WriteMarkers, TryWithoutCatchCountsFinallyFromTheTryMarker) {
  TSWFActionList list;
  auto* t = list.Add(std::make_unique<TSWFActionTry>());
  t->HasFinallyBlock = true;
  t->CatchInRegister = true;
  t->CatchRegister = 1;
  t->CatchSize = 5;  // no catch block: written as 0
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*t->GetTryMarker(), false);
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*t->GetFinallyMarker(), false);
  // With no catch marker, the finally size 2 is counted from the try marker, and CatchSize is
  // written as 0.
  EXPECT_EQ(ToHex(ListBytes(list)), "8F 08 00 06 01 00 00 00 02 00 01 07 07 07");
  EXPECT_EQ(t->GetFinallyMarker()->PreviousMarker, t->GetTryMarker());
}

TEST(WriteMarkers, TrySizeFromAStoredValueAndACatchMarker) {
  TSWFActionList list;
  auto* t = list.Add(std::make_unique<TSWFActionTry>());
  t->HasCatchBlock = true;
  t->TrySize = 1;  // stored, no try marker
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*t->GetCatchMarker(), false);
  // The catch block runs from the end of the stored 1-byte try block to the marker after three
  // stops, so its size is 2.
  EXPECT_EQ(ToHex(ListBytes(list)), "8F 08 00 01 01 00 02 00 00 00 00 07 07 07");
}

TEST(WriteMarkers, TryMarkersOutOfOrderThrow) {
  TSWFActionList list;
  auto* t = list.Add(std::make_unique<TSWFActionTry>());
  t->HasCatchBlock = true;
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*t->GetCatchMarker(), false);
  // A try marker placed after the catch marker is refused on writing.
  list.AddMarker(*t->GetTryMarker(), false);
  EXPECT_THROW(ListBytes(list), EFlashError);
}

// A read list whose labels are made active again and whose numbers are
// dropped writes the same counts through the markers.
TEST(WriteMarkers, ReadLabelsCanDriveTheCounts) {
  TSWFActionList list;
  // The trailing jump counts back 12 + 1 + 1 + 5 = 19 bytes to the list start, giving label 2
  // before the try.
  ReadHexList("8F 09 00 01 01 00 01 00 00 00 65 00 07 07 99 02 00 ED FF 00", list);
  for (const auto& a : list) {
    // Reactivating the markers and dropping the stored numbers makes writing compute every count
    // from the markers.
    if (auto* m = dynamic_cast<TSWFOffsetMarker*>(a.get())) m->Active = true;
    if (auto* t = dynamic_cast<TSWFActionTry*>(a.get())) t->SizesGiven = false;
    if (auto* j = dynamic_cast<TSWFActionJump*>(a.get())) j->HasOffset = false;
  }
  EXPECT_EQ(ListShape(list), "[label 2] 8F 07 [Try 1] 07 [Catch 1] 99");
  EXPECT_EQ(ToHex(ListBytes(list)), "8F 09 00 01 01 00 01 00 00 00 65 00 07 07 99 02 00 ED FF");
  // Growing a block moves the counts along.
  list.Insert(2, std::make_unique<TSWFActionStop>());
  EXPECT_EQ(ToHex(ListBytes(list)), "8F 09 00 01 02 00 01 00 00 00 65 00 07 07 07 99 02 00 EC FF");
}

// ---------------------------------------------------------------- lifetimes

TEST(MarkerLifetime, ActionOutlivesTheListHoldingItsMarker) {
  TSWFActionList jumps;
  auto* jump = jumps.Add(std::make_unique<TSWFActionJump>());
  {
    TSWFActionList other;
    // The marker now belongs to the other list, which frees it at the end of this scope.
    other.AddMarker(*jump->GetMarker(), true);
  }
  // Freeing the marker clears the jump's link, and the jump then writes count 0.
  EXPECT_EQ(jump->Marker.Get(), nullptr);
  EXPECT_EQ(ToHex(ListBytes(jumps)), "99 02 00 00 00");
}

TEST(MarkerLifetime, MarkerOutlivesItsAction) {
  TSWFActionList list;
  auto* t = list.Add(std::make_unique<TSWFActionTry>());
  t->HasCatchBlock = true;
  list.AddMarker(*t->GetTryMarker(), false);
  list.AddMarker(*t->GetCatchMarker(), false);
  // Writing links the catch marker to the try marker.
  ListBytes(list);
  auto* catchMarker = dynamic_cast<TSWFTryOffsetMarker*>(list[2]);
  ASSERT_TRUE(catchMarker);
  EXPECT_EQ(catchMarker->PreviousMarker, list[1]);
  // Deleting the try action leaves both markers in the list but clears their links to it and to
  // each other; markers alone write no bytes.
  list.Delete(0);
  EXPECT_EQ(catchMarker->Referrer(), nullptr);
  EXPECT_EQ(catchMarker->PreviousMarker, nullptr);
  EXPECT_EQ(ToHex(ListBytes(list)), "");
}

TEST(MarkerLifetime, ListsFreeInAnyOrder) {
  // Markers before and after their actions, and an unplaced one.
  auto list = std::make_unique<TSWFActionList>();
  auto back = std::make_unique<TSWFActionJump>();
  TSWFOffsetMarker* m = back->GetMarker();
  list->Add(std::move(back));
  // A backward marker is placed before its action, a forward one after its action, and the with
  // block's marker is never placed.
  list->PlaceMarker(0, *m, true);
  auto* fwd = list->Add(std::make_unique<TSWFActionIf>());
  list->AddMarker(*fwd->GetMarker(), false);
  list->Add(std::make_unique<TSWFActionWith>())->GetMarker();
  // Freeing the list releases its actions and markers in whatever order they come.
  list.reset();
  SUCCEED();  // the sanitizer build checks the frees
}

}  // namespace
