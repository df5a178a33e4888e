/*
 * Checks the bytes and required versions of placement tags and DoAction scripts, alone and inside
 * a movie. Character stands in for a placed character, with an ID and no output of its own, so
 * only the placement tag's bytes are compared. The movie tests show that NewPlacement appends a
 * tag and tracks depth, and that building the body adds a ShowFrame and raises the version to what
 * the added tags need.
 */
#include <functional>

#include "TestUtil.h"
#include "composer/ActionScript.h"
#include "composer/Movie.h"
#include "composer/Placement.h"
#include "swf/SWFConst.h"

namespace {

// A character with a fixed ID and no tags of its own.
class Character : public TFlashIDObject {
 public:
  explicit Character(uint16_t id) { CharacterId = id; }
  void Assign(const TBasedSWFObject& s) override { TFlashIDObject::Assign(s); }
  // Writes nothing, so only the placement tag itself shows up in the bytes.
  void WriteTo(TBitsEngine&) override {}
};

TEST(Placement, WritesPlaceObject2OrPlaceObject3) {
  struct Case {
    const char* name;
    std::function<void(TFlashPlaceObject&)> setUp;
    const char* hex;
    uint8_t version;
  };
  const Case cases[] = {
      // flags 06: HasMatrix, HasCharacter; depth 1, id 2; scale 1.28 = 0x147AE in 18 bits.
      {"scale only", [](TFlashPlaceObject& p) { p.SetScale(1.28f, 1.28f); },
       "8B 06 06 01 00 02 00 C9 47 AE 51 EB 80", 3},
      {"replace", [](TFlashPlaceObject& p) { p.SetReplace(true); }, "85 06 03 01 00 02 00", 3},
      {"blend mode makes PlaceObject3",
       [](TFlashPlaceObject& p) { p.PlaceTag->BlendMode = 2, p.PlaceTag->HasBlendMode = true; },
       "87 11 02 02 01 00 02 00 02", 8},
      {"filter list alone makes PlaceObject3",
       [](TFlashPlaceObject& p) { p.PlaceTag->GetFilterList(); }, "86 11 02 00 01 00 02 00", 3},
  };
  for (const auto& c : cases) {
    Character ch(2);
    // The placement uses depth 1 and character 2, the two IDs seen in every expected hex string.
    TFlashPlaceObject p(nullptr, &ch, 1);
    c.setUp(p);
    EXPECT_EQ(ToHex(WriteToBytes(p)), ToHex(Hex(c.hex))) << c.name;
    EXPECT_EQ(p.RequiredVersion(), c.version) << c.name;
  }
}

TEST(Placement, ScaleIsTruncatedSixteenSixteen) {
  Character ch(1);
  TFlashPlaceObject p(nullptr, &ch, 1);
  p.SetScale(1.28f, 1.28f);
  // 1.28 × 65536 = 83886.08, and the value is cut to 83886 rather than rounded.
  EXPECT_EQ(p.PlaceTag->Matrix->ScaleX, 83886);
  EXPECT_EQ(p.PlaceTag->Matrix->ScaleY, 83886);
}

TEST(Placement, MovieHandsTheVersionAndTracksDepth) {
  TFlashMovie m(0, 0, 100, 100, 12.0f, true);
  Character ch(1);
  m.NewPlacement(&ch, 3);
  m.NewPlacement(&ch, 2);
  // MaxDepth keeps the largest depth placed so far, 3, even when a lower depth comes later.
  EXPECT_EQ(m.MaxDepth, 3);
  m.BuildBody();
  // Two PlaceObject2 tags, then the ShowFrame the movie adds for them, then End.
  EXPECT_EQ(ToHex(m.BodyStream().Bytes()), "85 06 02 03 00 01 00 85 06 02 02 00 01 00 40 00 00 00");
  EXPECT_EQ(m.FrameCount, 1);
}

TEST(FrameScript, WritesOneDoActionAndRaisesTheVersion) {
  TFlashActionScript empty(nullptr);
  EXPECT_EQ(ToHex(WriteToBytes(empty)), "01 03 00");
  // With no movie and no actions the script needs only version 1.
  EXPECT_EQ(empty.RequiredVersion(), 1);

  TFlashMovie m(0, 0, 100, 100, 12.0f, true);
  m.SetVersion(3);
  auto* script = m.Add(std::make_unique<TFlashActionScript>(&m));
  auto* push = script->Actions().Add(std::make_unique<TSWFActionPush>());
  push->AddValue(TPushValue(std::string("hi")));
  script->Actions().Add(std::make_unique<TSWFActionTrace>());
  script->Actions().Add(std::make_unique<TSWFActionStop>());
  // The Push, Trace and Stop actions raise the script's requirement from 1 to 4.
  EXPECT_EQ(script->RequiredVersion(), 4);
  m.AddFrames(1);
  m.BuildBody();
  // DoAction: Push "hi" (96 04 00 00 68 69 00), Trace (26), Stop (07), end (00).
  EXPECT_EQ(ToHex(m.BodyStream().Bytes()), "0A 03 96 04 00 00 68 69 00 26 07 00 40 00 00 00");
  // Building the body lifts the movie from version 3 to the script's 4.
  EXPECT_EQ(m.Version(), 4);
}

TEST(FrameScript, LeavesACallersListAlive) {
  TSWFActionList list;
  list.Add(std::make_unique<TSWFActionStop>());
  {
    // Given an outside list, the script leaves that list's lifetime to the caller.
    TFlashActionScript script(nullptr, &list);
    EXPECT_FALSE(script.OwnsActions());
  }
  // The list still holds its one action after the script has been destroyed.
  EXPECT_EQ(list.Count(), 1u);
}

}  // namespace
