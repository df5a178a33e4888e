// Copying action lists: every class is copied, markers keep their class and
// fields, and branch references are re-linked to the copied markers.
#include "ActionTestUtil.h"

namespace {

// A list built with markers: a forward jump, a backward If and a Try.
void BuildList(TSWFActionList& list) {
  // The Jump goes in before its marker exists; AddMarker later places the Jump's own marker after
  // the Stop, so this jump points forward over one action.
  auto* jump = list.Add(std::make_unique<TSWFActionJump>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*jump->GetMarker(), false)->Label = "after stop";
  // The If's marker is taken before the If is moved into the list, because after the move `back`
  // is empty.
  auto back = std::make_unique<TSWFActionIf>();
  TSWFOffsetMarker* m = back->GetMarker();
  list.Add(std::make_unique<TSWFActionPlay>());
  list.Add(std::move(back));
  // Inserting at index 3 puts the "loop" marker before the Play, so the If added after it branches
  // backward. The list is then Jump, Stop, "after stop", "loop", Play, If. The true argument goes
  // with this backward marker and false with the forward ones.
  list.PlaceMarker(3, *m, true)->Label = "loop";
  // The Try sits at index 6. Its try marker follows one Stop and its catch marker two more, so the
  // sizes written are 1 and 2, the same bytes as the record case that calls SetTrySize(1) and
  // SetCatchSize(2).
  auto* t = list.Add(std::make_unique<TSWFActionTry>());
  t->HasCatchBlock = true;
  t->CatchName = "e";
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*t->GetTryMarker(), false);
  list.Add(std::make_unique<TSWFActionStop>());
  list.Add(std::make_unique<TSWFActionStop>());
  list.AddMarker(*t->GetCatchMarker(), false);
}

// Markers write no bytes, so these are the bytes of the nine actions only. The Jump offset 01
// skips the one-byte Stop. The If offset FA FF is -6: back over the Play (1 byte) and the If
// itself (5 bytes) to the "loop" marker.
const char* kBuiltBytes =
    "99 02 00 01 00 07 06 9D 02 00 FA FF 8F 09 00 01 01 00 02 00 00 00 65 00 07 07 07";

TEST(CopyActionList, CopyWritesTheSameBytesAndRelinks) {
  TSWFActionList source;
  BuildList(source);
  // ASSERT ends the test if the built list already writes other bytes, so later failures can only
  // come from copying.
  ASSERT_EQ(ToHex(ListBytes(source)), kBuiltBytes);
  TSWFActionList copy;
  CopyActionList(source, copy);
  // ListShape compares codes and marker labels, so the labels must be carried into the copy.
  EXPECT_EQ(ListShape(copy), ListShape(source));
  EXPECT_EQ(ToHex(ListBytes(copy)), kBuiltBytes);
  // The copies refer to the copied markers, not to the source's.
  auto* jump = dynamic_cast<TSWFActionJump*>(copy[0]);
  ASSERT_TRUE(jump);
  // copy[2] is the copied "after stop" marker; comparing pointers shows the copied Jump refers to
  // a marker object of the copy.
  EXPECT_EQ(jump->Marker.Get(), copy[2]);
  EXPECT_EQ(jump->Marker.Get()->Label, "after stop");
  auto* t = dynamic_cast<TSWFActionTry*>(copy[6]);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->TryMarker.Get(), copy[8]);
  EXPECT_EQ(t->CatchMarker.Get(), copy[11]);
  // The copied try marker keeps its derived marker class, not just the base marker.
  EXPECT_TRUE(dynamic_cast<TSWFTryOffsetMarker*>(copy[8]));
  // Editing the copy moves its counts only.
  copy.Insert(1, std::make_unique<TSWFActionNextFrame>());
  EXPECT_EQ(ToHex(ListBytes(copy)),
            "99 02 00 02 00 04 07 06 9D 02 00 FA FF 8F 09 00 01 01 00 02 00 00 00 65 00 07 07 07");
  EXPECT_EQ(ToHex(ListBytes(source)), kBuiltBytes);
}

TEST(CopyActionList, CopiesAreAppendedAndLinkedByPosition) {
  TSWFActionList source;
  BuildList(source);
  TSWFActionList copy;
  // Two Plays already in `copy` shift every copied index by 2. The Jump lands at 2, its marker at
  // 4, and the bytes gain a leading "06 06".
  copy.Add(std::make_unique<TSWFActionPlay>());
  copy.Add(std::make_unique<TSWFActionPlay>());
  CopyActionList(source, copy);
  auto* jump = dynamic_cast<TSWFActionJump*>(copy[2]);
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->Marker.Get(), copy[4]);
  EXPECT_EQ(ToHex(ListBytes(copy)), "06 06 " + std::string(kBuiltBytes));
}

TEST(CopyActionList, CopyIntoItself) {
  TSWFActionList list;
  BuildList(list);
  // Copying a list into itself appends a second copy; the appended Jump at 12 links to the
  // appended marker at 14, not to the first half.
  CopyActionList(list, list);
  EXPECT_EQ(ToHex(ListBytes(list)), std::string(kBuiltBytes) + " " + kBuiltBytes);
  auto* jump = dynamic_cast<TSWFActionJump*>(list[12]);
  ASSERT_TRUE(jump);
  EXPECT_EQ(jump->Marker.Get(), list[14]);
}

// Read lists keep their numbers: copies write them and carry the labels.
TEST(CopyActionList, ReadListsCopyWithTheirLabels) {
  // The Jump at bytes 1-5 ends at byte 6, and offset FA FF (-6) leads back to byte 0. The reader
  // therefore places a backward marker "label 1" before the Stop. The trailing C0 record has no
  // class and is kept as a raw block (FE).
  const char* hex = "07 99 02 00 FA FF 8F 09 00 01 01 00 01 00 00 00 65 00 07 07 C0 01 00 AA";
  TSWFActionList source;
  // The appended 00 is the end flag; the expected bytes at the comparison below leave it out.
  ReadHexList(std::string(hex) + " 00", source);
  TSWFActionList copy;
  CopyActionList(source, copy);
  EXPECT_EQ(ListShape(copy), "[label 1] 07 99 8F 07 [Try 2] 07 [Catch 2] FE");
  EXPECT_EQ(ToHex(ListBytes(copy)), ToHex(Hex(hex)));
  auto* m = dynamic_cast<TSWFOffsetMarker*>(copy[0]);
  ASSERT_TRUE(m);
  // The marker the reader made for the backward jump is placed and backward but not Active, and
  // the copy keeps all three flags.
  EXPECT_FALSE(m->Active);
  EXPECT_TRUE(m->IsBackward);
  EXPECT_TRUE(m->Placed);
}

TEST(CopyActionList, EveryClassOfTheTableIsCopied) {
  TSWFActionList source;
  // Codes run from 1 to 0xFD, leaving out the end flag 0 and the pseudo codes FE and FF.
  // MakeAction returns null for codes without a class, and those are skipped.
  for (int code = 1; code < 0xFE; ++code)
    if (auto a = MakeAction(static_cast<uint8_t>(code))) source.Add(std::move(a));
  TSWFActionList copy;
  CopyActionList(source, copy);
  ASSERT_EQ(copy.Count(), source.Count());
  for (std::size_t i = 0; i < copy.Count(); ++i)
    EXPECT_EQ(typeid(*copy[i]), typeid(*source[i])) << i;
  EXPECT_EQ(ToHex(ListBytes(copy)), ToHex(ListBytes(source)));
}

}  // namespace
