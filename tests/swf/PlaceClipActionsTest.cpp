/*
 * Exercises clip event actions as they appear in PlaceObject2 and PlaceObject3 bodies. FlagBytes
 * and ReadFlags check the event flag field alone, which is 16 bits wide for version 5 and 32 bits
 * from version 6. Placed builds a tag at depth 1 with character 1, and each case fills its clip
 * actions and writes the body with BodyOf. Reread reads that body into a fresh tag of the same
 * kind, raw or parsed, and writes it again, so both writes must match. Other tests cover key
 * codes, version bumps made while writing, Assign, and truncated or malformed bodies that must
 * throw EFlashError.
 */
#include <memory>

#include "TestUtil.h"
#include "swf/Actions.h"
#include "swf/ClipActions.h"
#include "swf/PlaceTags.h"

namespace {

using E = TSWFClipEvent;

// Writes only the event flag field, with its width chosen by version.
Bytes FlagBytes(TSWFClipEvents events, uint8_t version) {
  return WriteWith([&](TBitsEngine& be) { WriteClipEventFlags(be, events, version); });
}

// Reads one flag field, of the width version selects, from the hex bytes.
TSWFClipEvents ReadFlags(const char* hex, uint8_t version) {
  TMemoryStream ms(Hex(hex));
  TBitsEngine be(ms);
  return ReadClipEventFlags(be, version);
}

TEST(ClipEventFlags, Version5Is16BitsAnd6Is32) {
  struct Case {
    TSWFClipEvents events;
    const char* v5;
    const char* v6;
  } cases[] = {
      {ClipEvents({E::KeyUp}), "80 00", "80 00 00 00"},
      {ClipEvents({E::Load}), "01 00", "01 00 00 00"},
      {ClipEvents({E::EnterFrame, E::Load}), "03 00", "03 00 00 00"},
      {ClipEvents({E::DragOver}), "00 80", "00 80 00 00"},
      {ClipEvents({E::Press}), "00 04", "00 04 00 00"},
      {ClipEvents({E::Data}), "00 01", "00 01 00 00"},
      {ClipEvents({E::Construct}), "00 00", "00 00 04 00"},
      {ClipEvents({E::KeyPress}), "00 00", "00 00 02 00"},
      {ClipEvents({E::DragOut}), "00 00", "00 00 01 00"},
      {AllClipEvents, "FF FF", "FF FF 07 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(FlagBytes(c.events, 5)), c.v5) << c.v6;
    EXPECT_EQ(ToHex(FlagBytes(c.events, 6)), c.v6) << c.v6;
    // A 16-bit read can only give the low half, so Construct, KeyPress and DragOut, which sit
    // above bit 15, are compared as 0.
    EXPECT_EQ(ReadFlags(c.v5, 5), c.events & 0xFFFF) << c.v5;
    EXPECT_EQ(ReadFlags(c.v6, 6), c.events) << c.v6;
  }
  // Reserved bits are ignored when reading.
  EXPECT_EQ(ReadFlags("FF FF FF FF", 6), AllClipEvents);
  // Version 8 writes 32 bits like version 6, and bits outside the defined events are not written:
  // FF FF 07 00.
  EXPECT_EQ(ToHex(FlagBytes(0xFFFFFFFF, 8)), "FF FF 07 00");
}

TEST(ClipActionRecord, KeyCodeControlsKeyPress) {
  TSWFClipActions actions;
  // A nonzero key code, here 0x41, adds KeyPress both to the record and to the list's
  // AllEventFlags.
  TSWFClipActionRecord& r = actions.AddRecord(ClipEvents({E::Load}), 0x41);
  EXPECT_EQ(r.EventFlags, ClipEvents({E::Load, E::KeyPress}));
  EXPECT_EQ(actions.AllEventFlags, ClipEvents({E::Load, E::KeyPress}));
  // Clearing the key code removes KeyPress again.
  r.SetKeyCode(0);
  EXPECT_EQ(r.EventFlags, ClipEvents({E::Load}));
  EXPECT_EQ(r.KeyCode, 0);
  // A KeyPress event without a key is dropped by AddRecord.
  EXPECT_EQ(actions.AddRecord(ClipEvents({E::KeyPress}), 0).EventFlags, 0u);
}

// Copies the hex into a byte-code action as it stands, so the caller decides every byte, including
// whether an end flag is there.
std::unique_ptr<TSWFActionByteCode> RawBlock(const char* hex) {
  Bytes b = Hex(hex);
  auto block = std::make_unique<TSWFActionByteCode>();
  block->SetSize(static_cast<uint32_t>(b.size()));
  for (std::size_t i = 0; i < b.size(); ++i) block->SetByte(static_cast<uint32_t>(i), b[i]);
  return block;
}

// A PlaceObject2 at depth 1 with character 1 and clip actions, for version.
std::unique_ptr<TSWFPlaceObject2> Placed(uint8_t version) {
  auto t = std::make_unique<TSWFPlaceObject2>();
  t->SWFVersion = version;
  t->Depth = 1;
  t->SetCharacterId(1);
  return t;
}

// Reads body into a fresh tag like tag (version, parsing) and writes it again.
Bytes Reread(const TSWFPlaceObject2& tag, const Bytes& body, bool parse,
             std::unique_ptr<TSWFPlaceObject2>* out = nullptr) {
  std::unique_ptr<TSWFPlaceObject2> fresh;
  // A PlaceObject3 keeps its SaveAsPlaceObject2 choice, which decides the flag width, so the fresh
  // tag reads the body the same way.
  if (auto* po3 = dynamic_cast<const TSWFPlaceObject3*>(&tag)) {
    auto f = std::make_unique<TSWFPlaceObject3>();
    f->SaveAsPlaceObject2 = po3->SaveAsPlaceObject2;
    fresh = std::move(f);
  } else {
    fresh = std::make_unique<TSWFPlaceObject2>();
  }
  // SWFVersion picks the flag width when reading. ParseActions picks between one raw byte block
  // per record and parsed actions.
  fresh->SWFVersion = tag.SWFVersion;
  fresh->ParseActions = parse;
  ReadTagBody(*fresh, body.data(), static_cast<uint32_t>(body.size()));
  Bytes again = BodyOf(*fresh);
  // When given, out receives the read tag so a test can look inside it.
  if (out) *out = std::move(fresh);
  return again;
}

TEST(ClipActions, BodiesAsTheFileFormatSays) {
  struct Case {
    const char* name;
    uint8_t version;
    std::function<void(TSWFClipActions&)> fill;
    const char* body;
    uint8_t versionAfter;
  } cases[] = {
      {"Load with Stop at version 6", 6,
       [](TSWFClipActions& a) {
         // Version 6 body: flags 82, depth 1, character 1 and two reserved bytes, then
         // AllEventFlags. The Load record follows with ActionRecordSize 2, which is Stop 07 plus
         // the end flag 00, and four zero bytes close the list.
         a.AddRecord(ClipEvents({E::Load})).Add(std::make_unique<TSWFActionStop>());
       },
       "82 01 00 01 00  00 00  01 00 00 00  01 00 00 00  02 00 00 00  07 00  00 00 00 00", 6},
      {"version 4 becomes 5: 16-bit flags and closing flag", 4,
       [](TSWFClipActions& a) {
         // Writing raises version 4 to 5: the flags become two bytes, and so does the closing flag
         // 00 00.
         a.AddRecord(ClipEvents({E::Load})).Add(std::make_unique<TSWFActionStop>());
       },
       "82 01 00 01 00  00 00  01 00  01 00  02 00 00 00  07 00  00 00", 5},
      {"version 7 stays", 7, [](TSWFClipActions& a) { a.AddRecord(ClipEvents({E::Data})); },
       "82 01 00 01 00  00 00  00 01 00 00  00 01 00 00  01 00 00 00  00  00 00 00 00", 7},
      {"a record without actions holds the end flag alone", 5,
       [](TSWFClipActions& a) {
         // Press and Release have no actions, so ActionRecordSize 1 holds only the end flag.
         a.AddRecord(ClipEvents({E::Press, E::Release}));
       },
       "82 01 00 01 00  00 00  00 0C  00 0C  01 00 00 00  00  00 00", 5},
      {"a key code counts in the record size", 6, [](TSWFClipActions& a) { a.AddRecord(0, 0x41); },
       "82 01 00 01 00  00 00  00 00 02 00  00 00 02 00  02 00 00 00  41 00  00 00 00 00", 6},
      {"KeyPress needs the 32-bit flags: version 5 becomes 6", 5,
       [](TSWFClipActions& a) { a.AddRecord(ClipEvents({E::Load}), 0x20); },
       "82 01 00 01 00  00 00  01 00 02 00  01 00 02 00  02 00 00 00  20 00  00 00 00 00", 6},
      {"a list ending with an offset marker gets its end flag", 6,
       [](TSWFClipActions& a) {
         // MakeAction(0xFF) adds no bytes: the body equals the Stop-only case, with
         // ActionRecordSize 2 including its end flag.
         auto& r = a.AddRecord(ClipEvents({E::Load}));
         r.Add(std::make_unique<TSWFActionStop>());
         r.Add(MakeAction(0xFF));
       },
       "82 01 00 01 00  00 00  01 00 00 00  01 00 00 00  02 00 00 00  07 00  00 00 00 00", 6},
      {"a raw block ending in a 0 payload byte still gets its end flag", 6,
       [](TSWFClipActions& a) {
         // The block's own last byte is a payload 0 and must not be taken for an end flag. Size 6
         // is the five block bytes plus one added 00.
         a.AddRecord(ClipEvents({E::Load})).Add(RawBlock("81 02 00 00 00"));  // GotoFrame 0
       },
       "82 01 00 01 00  00 00  01 00 00 00  01 00 00 00  06 00 00 00  81 02 00 00 00 00  "
       "00 00 00 00",
       6},
      {"two records", 6,
       [](TSWFClipActions& a) {
         // EnterFrame 0x02 and MouseDown 0x10 combine to AllEventFlags 0x12. The second record's
         // size 7 is GotoFrame 5 (five bytes), then Stop, then the end flag.
         a.AddRecord(ClipEvents({E::EnterFrame})).Add(std::make_unique<TSWFActionPlay>());
         auto& r = a.AddRecord(ClipEvents({E::MouseDown}));
         auto g = std::make_unique<TSWFActionGotoFrame>();
         g->Frame = 5;
         r.Add(std::move(g));
         r.Add(std::make_unique<TSWFActionStop>());
       },
       "82 01 00 01 00  00 00  12 00 00 00  02 00 00 00  02 00 00 00  06 00  "
       "10 00 00 00  07 00 00 00  81 02 00 05 00 07 00  00 00 00 00",
       6},
  };
  for (const auto& c : cases) {
    auto tag = Placed(c.version);
    c.fill(tag->GetClipActions());
    Bytes body = BodyOf(*tag);
    EXPECT_EQ(ToHex(body), ToHex(Hex(c.body))) << c.name;
    // Writing may raise SWFVersion, so the version is checked after BodyOf has run.
    EXPECT_EQ(tag->SWFVersion, c.versionAfter) << c.name;
    // Read back raw and parsed: written again, the same bytes.
    EXPECT_EQ(ToHex(Reread(*tag, body, false)), ToHex(body)) << c.name << " (raw)";
    EXPECT_EQ(ToHex(Reread(*tag, body, true)), ToHex(body)) << c.name << " (parsed)";
  }
}

TEST(ClipActions, ReadRawOrParsed) {
  auto tag = Placed(6);
  auto& a = tag->GetClipActions();
  a.AddRecord(ClipEvents({E::Load})).Add(std::make_unique<TSWFActionStop>());
  // Key code 9 adds KeyPress, which shows in both the record flags and AllEventFlags below.
  a.AddRecord(ClipEvents({E::Unload}), 0x09).Add(std::make_unique<TSWFActionPlay>());
  Bytes body = BodyOf(*tag);

  std::unique_ptr<TSWFPlaceObject2> raw;
  // Read raw, each record keeps its actions as one TSWFActionByteCode.
  Reread(*tag, body, false, &raw);
  ASSERT_TRUE(raw->HasClipActions);
  ASSERT_EQ(raw->ClipActions->Count(), 2);
  EXPECT_EQ(raw->ClipActions->AllEventFlags, ClipEvents({E::Load, E::Unload, E::KeyPress}));
  const TSWFClipActionRecord& r1 = raw->ClipActions->GetRecord(1);
  EXPECT_EQ(r1.KeyCode, 0x09);
  EXPECT_EQ(r1.EventFlags, ClipEvents({E::Unload, E::KeyPress}));
  ASSERT_EQ(r1.Count(), 1u);
  auto* block = dynamic_cast<TSWFActionByteCode*>(r1.GetAction(0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->Size, 1u);  // Play; the end flag is the writer's
  EXPECT_EQ(block->GetByte(0), 0x06);

  std::unique_ptr<TSWFPlaceObject2> parsed;
  // Read parsed, the first record holds a real Stop action, code 0x07.
  Reread(*tag, body, true, &parsed);
  ASSERT_EQ(parsed->ClipActions->GetRecord(0).Count(), 1u);
  EXPECT_EQ(parsed->ClipActions->GetRecord(0).GetAction(0)->ActionCode, 0x07);
}

TEST(ClipActions, RawRecordWithoutEndFlagGetsOne) {
  // ActionRecordSize 1 holding Stop only.
  TSWFPlaceObject2 t;
  t.SWFVersion = 6;
  Bytes body = Hex("80 01 00  00 00  01 00 00 00  01 00 00 00  01 00 00 00  07  00 00 00 00");
  ReadTagBody(t, body.data(), static_cast<uint32_t>(body.size()));
  // The writer appends the missing end flag, so ActionRecordSize goes from 1 to 2 and the body
  // grows by one byte.
  EXPECT_EQ(ToHex(BodyOf(t)),
            "80 01 00 00 00 01 00 00 00 01 00 00 00 02 00 00 00 07 00 00 00 00 00");
}

TEST(ClipActions, RecordsWithoutEventsAreNotWritten) {
  // Their 0 flags would close the list and lose the records after them.
  auto tag = Placed(6);
  auto& a = tag->GetClipActions();
  // After SetKeyCode(0) this record has no event flags and is skipped, while the Load record after
  // it is still written.
  a.AddRecord(ClipEvents({E::KeyPress}), 0x41).SetKeyCode(0);
  a.AddRecord(ClipEvents({E::Load})).Add(std::make_unique<TSWFActionStop>());
  EXPECT_EQ(ToHex(BodyOf(*tag)),
            "82 01 00 01 00 00 00 01 00 02 00 01 00 00 00 02 00 00 00 07 00 00 00 00 00");
  // With no record left to write, the clip actions flag goes too.
  auto empty = Placed(6);
  empty->GetClipActions().AddRecord(0);
  // Only the character flag 02 stays, and no clip actions follow depth and character.
  EXPECT_EQ(ToHex(BodyOf(*empty)), "02 01 00 01 00");
}

// Read from a body, a KeyPress record with key 0 keeps its flag and writes back unchanged, unlike
// AddRecord with key 0.
TEST(ClipActions, KeyPressWithKeyCode0IsKept) {
  TSWFPlaceObject2 t;
  t.SWFVersion = 6;
  Bytes body = Hex("80 01 00  00 00  00 00 02 00  00 00 02 00  02 00 00 00  00 00  00 00 00 00");
  ReadTagBody(t, body.data(), static_cast<uint32_t>(body.size()));
  ASSERT_EQ(t.ClipActions->Count(), 1);
  EXPECT_EQ(t.ClipActions->GetRecord(0).EventFlags, ClipEvents({E::KeyPress}));
  EXPECT_EQ(ToHex(BodyOf(t)), ToHex(body));
}

TEST(ClipActions, FlagsWithOnlyReservedBitsEndTheList) {
  // The writer never sets reserved bits, so such flags cannot start a record
  // that would be written back; the rest of the body is skipped.
  TSWFPlaceObject2 t;
  t.SWFVersion = 6;
  // The record flags 00 00 F8 FF hold only bits outside the defined events.
  Bytes body = Hex("80 01 00  00 00  01 00 00 00  00 00 F8 FF  01 00 00 00  07");
  ReadTagBody(t, body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_FALSE(t.HasClipActions);
  EXPECT_EQ(t.ClipActions->Count(), 0);
}

TEST(ClipActions, PlaceObject3FlagWidth) {
  // A real PlaceObject3 is read by version 8 players: 32-bit flags even when
  // the tag was told version 5.
  TSWFPlaceObject3 po3;
  po3.SWFVersion = 5;
  po3.Depth = 1;
  // There is no character here; the clip actions and cache-as-bitmap flags give the first two
  // bytes, 80 04.
  po3.HasCacheAsBitmap = true;
  po3.GetClipActions().AddRecord(ClipEvents({E::Load}));
  EXPECT_EQ(ToHex(BodyOf(po3)),
            "80 04 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00");
  // Writing lifts the tag to version 8.
  EXPECT_EQ(po3.SWFVersion, 8);

  // Saved as PlaceObject2 in a version 5 movie it keeps the 16-bit flags.
  TSWFPlaceObject3 as2;
  as2.SWFVersion = 5;
  as2.SaveAsPlaceObject2 = true;
  as2.Depth = 1;
  as2.GetClipActions().AddRecord(ClipEvents({E::Load}));
  // Saved as PlaceObject2, the flags are 16 bits wide and the version stays 5.
  EXPECT_EQ(ToHex(BodyOf(as2)), "80 01 00 00 00 01 00 01 00 01 00 00 00 00 00 00");
  EXPECT_EQ(as2.SWFVersion, 5);
}

TEST(ClipActions, FullPlaceObject3RoundTrips) {
  TSWFPlaceObject3 t;
  t.Depth = 4;
  t.SetCharacterId(3);
  t.GetMatrix().SetTranslate(200, -40);
  t.SetName("clip");
  t.HasBlendMode = true;
  t.BlendMode = 8;
  auto& f = t.GetFilterList();
  f.AddFilter(filter::DropShadow);
  f.AddFilter(filter::GradientGlow);
  auto& a = t.GetClipActions();
  a.AddRecord(ClipEvents({E::Load, E::Construct})).Add(std::make_unique<TSWFActionStop>());
  a.AddRecord(ClipEvents({E::DragOut}), 0x0D);
  // Both read modes must restore the filters, blend mode, name and both records.
  for (bool parse : {false, true}) {
    TSWFPlaceObject3 fresh;
    fresh.ParseActions = parse;
    RoundTrip(t, fresh);
    EXPECT_EQ(fresh.ClipActions->Count(), 2);
    EXPECT_EQ(fresh.Filters->Count(), 2);
    EXPECT_EQ(fresh.BlendMode, 8);
    EXPECT_EQ(fresh.Name, "clip");
  }
}

TEST(ClipActions, AssignAppendsCopiesOfTheRecords) {
  auto src = Placed(6);
  auto& a = src->GetClipActions();
  a.AddRecord(ClipEvents({E::Load})).Add(std::make_unique<TSWFActionStop>());
  a.AddRecord(ClipEvents({E::Press}), 0x41);

  TSWFPlaceObject2 dst;
  dst.GetClipActions().AddRecord(ClipEvents({E::Data}));
  // Assign appends: dst's Data record stays first, and the two source records follow at positions
  // 1 and 2.
  dst.Assign(*src);
  ASSERT_EQ(dst.ClipActions->Count(), 3);
  EXPECT_EQ(dst.ClipActions->AllEventFlags, src->ClipActions->AllEventFlags);
  EXPECT_EQ(dst.ClipActions->GetRecord(2).KeyCode, 0x41);
  EXPECT_EQ(dst.ClipActions->GetRecord(1).Count(), 1u);
  // The copied action is a separate object from the source's action.
  EXPECT_NE(dst.ClipActions->GetRecord(1).GetAction(0),
            src->ClipActions->GetRecord(0).GetAction(0));

  // Into an empty tag, the copy writes the same bytes.
  TSWFPlaceObject2 copy;
  copy.Assign(*src);
  EXPECT_EQ(ToHex(BodyOf(copy)), ToHex(BodyOf(*src)));
}

TEST(ClipActions, MalformedInputFailsCleanly) {
  const char* bad[] = {
      // KeyPress with an ActionRecordSize of 0 (no room for the key code)
      "80 01 00  00 00  00 00 02 00  00 00 02 00  00 00 00 00  00 00 00 00",
      // ActionRecordSize beyond the body
      "80 01 00  00 00  01 00 00 00  01 00 00 00  FF FF FF 7F  00  00 00 00 00",
      // body ends before the closing flags
      "80 01 00  00 00  01 00 00 00  01 00 00 00  01 00 00 00  00",
      // body ends inside the record flags
      "80 01 00  00 00  01 00 00 00  01 00",
  };
  // Each bad body must throw in both raw and parsed modes.
  for (const char* hex : bad) {
    for (bool parse : {false, true}) {
      TSWFPlaceObject2 t;
      t.SWFVersion = 6;
      t.ParseActions = parse;
      Bytes b = Hex(hex);
      EXPECT_THROW(ReadTagBody(t, b.data(), static_cast<uint32_t>(b.size())), EFlashError) << hex;
    }
  }
}

TEST(ClipActions, EveryCutOfABodyFailsCleanly) {
  for (uint8_t version : {5, 6}) {
    auto tag = Placed(version);
    auto& a = tag->GetClipActions();
    a.AddRecord(ClipEvents({E::Load})).Add(std::make_unique<TSWFActionStop>());
    auto& r = a.AddRecord(ClipEvents({E::MouseUp}));
    auto g = std::make_unique<TSWFActionGotoFrame>();
    g->Frame = 2;
    r.Add(std::move(g));
    Bytes body = BodyOf(*tag);
    // Cutting right after AllEventFlags leaves no records, which is allowed.
    std::size_t noRecords = 5 + 2 + (version >= 6 ? 4 : 2);
    // Every length shorter than the full body is tried, starting from 0.
    for (std::size_t n = 0; n < body.size(); ++n) {
      for (bool parse : {false, true}) {
        TSWFPlaceObject2 t;
        t.SWFVersion = version;
        t.ParseActions = parse;
        if (n == noRecords) {
          // At exactly this length the read succeeds and leaves the tag without clip actions.
          ReadTagBody(t, body.data(), static_cast<uint32_t>(n));
          EXPECT_FALSE(t.HasClipActions);
        } else {
          EXPECT_THROW(ReadTagBody(t, body.data(), static_cast<uint32_t>(n)), EFlashError) << n;
        }
      }
    }
  }
}

}  // namespace
