// Shape records: edge and style-change encodings, copying and reading.
#include <climits>
#include <functional>
#include <memory>

#include "TestUtil.h"
#include "swf/ShapeTags.h"

namespace {

// One table row holds a label printed on failure, a record factory and the expected bytes of that
// record alone.
struct RecordCase {
  const char* name;
  std::function<std::unique_ptr<TSWFShapeRecord>()> make;
  const char* hex;
};

std::unique_ptr<TSWFShapeRecord> Straight(int32_t dx, int32_t dy) {
  // Straight edges take their deltas through the constructor; Curve sets the four fields one by
  // one.
  return std::make_unique<TSWFStraightEdgeRecord>(dx, dy);
}

std::unique_ptr<TSWFShapeRecord> Curve(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  auto c = std::make_unique<TSWFCurvedEdgeRecord>();
  c->ControlDeltaX = cx;
  c->ControlDeltaY = cy;
  c->AnchorDeltaX = ax;
  c->AnchorDeltaY = ay;
  return c;
}

// Each record is written alone into its own buffer, so the expected hex starts at the record's
// first bit.
Bytes WriteRecord(TSWFShapeRecord& r) {
  return WriteWith([&](TBitsEngine& be) { r.Write(be); });
}

TEST(ShapeRecords, EdgeEncodings) {
  const RecordCase cases[] = {
      // 11, NumBits 6 (n = 8), general 0, vertical 0, SB[8] 100
      {"horizontal (100, 0)", [] { return Straight(100, 0); }, "D8 64"},
      // NumBits 0 (n = 2), general 0, vertical 1, SB[2] -1
      {"vertical (0, -1)", [] { return Straight(0, -1); }, "C1 C0"},
      // general line, n = 7
      {"general (30, 40)", [] { return Straight(30, 40); }, "D6 79 40"},
      {"horizontal negative (-5, 0)", [] { return Straight(-5, 0); }, "C8 B0"},
      // a zero-length edge is a vertical line of length 0
      {"zero length", [] { return Straight(0, 0); }, "C1 00"},
      // the largest deltas the 17-bit field holds
      {"general (65535, -65535)", [] { return Straight(65535, -65535); }, "FE FF FF 80 00 80"},
      {"curved", [] { return Curve(10, 0, 10, 5); }, "8D 40 51 40"},
      {"curved, all zero, writes nothing", [] { return Curve(0, 0, 0, 0); }, ""},
      {"end", [] { return std::make_unique<TSWFEndShapeRecord>(); }, "00"},
  };
  for (const auto& c : cases) {
    auto r = c.make();
    EXPECT_EQ(ToHex(WriteRecord(*r)), ToHex(Hex(c.hex))) << c.name;
  }
}

TEST(ShapeRecords, EdgesTooLongForTheirFieldAreRejected) {
  // Each record has a delta beyond ±65535, the widest range the encodings above accept. The error
  // is raised on write.
  std::unique_ptr<TSWFShapeRecord> records[] = {Straight(65536, 0), Straight(0, -65536),
                                                Straight(INT32_MIN, 1), Curve(0, 0, 70000, 0),
                                                Curve(-65536, 0, 1, 1)};
  for (auto& r : records) EXPECT_THROW(WriteRecord(*r), EShapeError);
}

TEST(ShapeRecords, RecordKinds) {
  EXPECT_EQ(TSWFEndShapeRecord().RecordKind, shaperecord::End);
  EXPECT_EQ(TSWFStyleChangeRecord().RecordKind, shaperecord::StyleChange);
  EXPECT_EQ(TSWFStraightEdgeRecord().RecordKind, shaperecord::StraightEdge);
  EXPECT_EQ(TSWFCurvedEdgeRecord().RecordKind, shaperecord::CurvedEdge);
  // Kinds 0 to 3 give records whose RecordKind equals the number; 4 is outside the set.
  for (uint8_t k = 0; k < 4; ++k) EXPECT_EQ(CreateShapeRecord(k)->RecordKind, k);
  EXPECT_THROW(CreateShapeRecord(4), EShapeError);
}

// ---------------------------------------------------------------- style change

TEST(ShapeRecords, StyleChangeEncodings) {
  // After the 0 type bit, the state bits are new styles, line style, fill style 1, fill style 0
  // and move to. So 0x12 is 000100, then fill style 1 = 1 in one bit.
  const RecordCase cases[] = {
      {"fill style 1 = 1, 1-bit indices, no move",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->NumFillBits = 1;
         r->SetFillStyle1(1);
         return r;
       },
       "12"},
      {"selects nothing: written with a move to (0, 0)",
       [] { return std::make_unique<TSWFStyleChangeRecord>(); }, "04 00"},
      {"move (20, -20), fill style 1 and line style 1",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->NumFillBits = r->NumLineBits = 1;
         r->StateMoveTo = true;
         r->DeltaX = 20;
         r->DeltaY = -20;
         r->SetFillStyle1(1);
         r->SetLineStyle(1);
         return r;
       },
       "34 CA 59 80"},
      {"fill style 0 = 5 in 3 bits, line style 2 in 2 bits",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->NumFillBits = 3;
         r->NumLineBits = 2;
         r->SetFillStyle0(5);
         r->SetLineStyle(2);
         return r;
       },
       // 0 0 1 0 1 0 | 101 | 10
       "2A C0"},
      {"move to the farthest point UB[5] allows",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->StateMoveTo = true;
         r->DeltaX = 1 << 29;
         return r;
       },
       "07 E8 00 00 00 00 00 00 00 00"},
      {"new styles (RGB): one solid fill, one line",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         auto fill = std::make_unique<TSWFColorFill>();
         fill->Color.SetRGBA(0xFF0000FF);
         r->GetNewFillStyles().Add(std::move(fill));
         auto line = std::make_unique<TSWFLineStyle>();
         line->Width = 20;
         r->GetNewLineStyles().Add(std::move(line));
         return r;
       },
       "44 00 01 00 FF 00 00 01 14 00 00 00 00 11"},
      {"new styles (RGBA), three fills, no lines",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->HasAlpha = true;
         // Three fills need 2 index bits and no lines need 0, so the last byte is 0x20.
         for (int i = 0; i < 3; ++i) r->GetNewFillStyles().Add(std::make_unique<TSWFColorFill>());
         return r;
       },
       "44 00 03 00 00 00 00 FF 00 00 00 00 FF 00 00 00 00 FF 00 20"},
      {"new styles flag alone: two empty arrays",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->StateNewStyles = true;
         return r;
       },
       "44 00 00 00 00"},
      {"new LINESTYLE2 styles",
       [] {
         auto r = std::make_unique<TSWFStyleChangeRecord>();
         r->HasAlpha = true;
         r->UseLineStyle2 = true;
         auto line = std::make_unique<TSWFLineStyle2>();
         line->Width = 20;
         line->JoinStyle = linejoin::Miter;
         line->MiterLimitFactor = 3.0f;
         r->GetNewLineStyles().Add(std::move(line));
         return r;
       },
       "44 00 00 01 14 00 20 00 00 03 00 00 00 FF 01"},
  };
  for (const auto& c : cases) {
    auto r = c.make();
    EXPECT_EQ(ToHex(WriteRecord(*r)), ToHex(Hex(c.hex))) << c.name;
  }
}

// Index 0 means no style, so n styles need room for the value n: 3 fits in 2 bits, but 4 needs 3.
TEST(ShapeRecords, StyleChangeStoresTheNewIndexWidths) {
  TSWFStyleChangeRecord r;
  for (int i = 0; i < 3; ++i) r.GetNewFillStyles().Add(std::make_unique<TSWFColorFill>());
  for (int i = 0; i < 4; ++i) r.GetNewLineStyles().Add(std::make_unique<TSWFLineStyle>());
  // Write stores the widths it chose in the record itself.
  WriteRecord(r);
  EXPECT_EQ(r.NumFillBits, 2);
  EXPECT_EQ(r.NumLineBits, 3);
}

TEST(ShapeRecords, StyleChangeRejectsWhatItCannotWrite) {
  TSWFStyleChangeRecord index;
  index.NumFillBits = 1;
  index.SetFillStyle1(2);  // 2 needs 2 bits
  EXPECT_THROW(WriteRecord(index), EShapeError);
  TSWFStyleChangeRecord line;
  line.SetLineStyle(1);  // no line index bits at all
  EXPECT_THROW(WriteRecord(line), EShapeError);
  TSWFStyleChangeRecord far;
  far.StateMoveTo = true;
  // 2^30 needs 32 bits with its sign, past the 31 the 5-bit width can state.
  far.DeltaY = 1 << 30;
  EXPECT_THROW(WriteRecord(far), EShapeError);
}

TEST(ShapeRecords, StyleChangeSetters) {
  TSWFStyleChangeRecord r;
  r.SetFillStyle0(0);
  EXPECT_TRUE(r.StateFillStyle0);  // set even when the value does not change
  r.SetFillStyle1(3);
  EXPECT_TRUE(r.StateFillStyle1);
  EXPECT_EQ(r.FillStyle1, 3);
  r.SetLineStyle(2);
  EXPECT_TRUE(r.StateLineStyle);
  EXPECT_EQ(r.LineStyle, 2);
  // No list exists until one is asked for.
  EXPECT_EQ(r.NewFillStyles, nullptr);
  TSWFFillStyleList& fills = r.GetNewFillStyles();
  EXPECT_TRUE(r.StateNewStyles);
  r.StateNewStyles = false;
  // A second call returns the same list and sets the flag again.
  EXPECT_EQ(&r.GetNewFillStyles(), &fills);
  EXPECT_TRUE(r.StateNewStyles);
  r.StateNewStyles = false;
  r.GetNewLineStyles();
  EXPECT_TRUE(r.StateNewStyles);
}

// ---------------------------------------------------------------- copying

TEST(ShapeRecords, CopyShapeRecords) {
  TSWFShapeRecordList source;
  // The source record carries every state bit and both style arrays, so the copy touches each
  // field.
  auto* sc = source.Add(std::make_unique<TSWFStyleChangeRecord>());
  sc->StateMoveTo = true;
  sc->DeltaX = -7;
  sc->DeltaY = 9;
  sc->NumFillBits = 2;
  sc->NumLineBits = 1;
  sc->SetFillStyle0(2);
  sc->SetFillStyle1(3);
  sc->SetLineStyle(1);
  auto fill = std::make_unique<TSWFGradientFill>();
  fill->GradientCount = 2;
  sc->GetNewFillStyles().Add(std::move(fill));
  sc->GetNewLineStyles().Add(std::make_unique<TSWFLineStyle2>());
  source.Add(Straight(30, 40));
  source.Add(Curve(1, 2, 3, 4));
  source.Add(std::make_unique<TSWFEndShapeRecord>());

  TSWFShapeRecordList target;
  target.Add(Straight(1, 1));  // copies are appended after what is there
  CopyShapeRecords(source, target);
  ASSERT_EQ(target.Count(), 5u);
  for (std::size_t i = 0; i < 4; ++i) {
    // The offset of one skips the record that was already in the target.
    TSWFShapeRecord* copy = target[i + 1];
    EXPECT_NE(copy, source[i]);
    EXPECT_TRUE(target.Owns(copy));
    EXPECT_EQ(copy->RecordKind, source[i]->RecordKind);
    if (copy->RecordKind == shaperecord::StyleChange) {
      auto* c = static_cast<TSWFStyleChangeRecord*>(copy);
      EXPECT_EQ(c->DeltaX, -7);
      EXPECT_EQ(c->DeltaY, 9);
      EXPECT_EQ(c->NumFillBits, 2);
      EXPECT_EQ(c->NumLineBits, 1);
      EXPECT_TRUE(c->StateMoveTo && c->StateFillStyle0 && c->StateFillStyle1 && c->StateLineStyle &&
                  c->StateNewStyles);
      EXPECT_EQ(c->FillStyle0, 2);
      EXPECT_EQ(c->FillStyle1, 3);
      EXPECT_EQ(c->LineStyle, 1);
      ASSERT_EQ(c->NewFillStyles->Count(), 1u);
      // The copy holds its own fill style object, not the source's.
      EXPECT_NE((*c->NewFillStyles)[0], (*sc->NewFillStyles)[0]);
      ASSERT_EQ(c->NewLineStyles->Count(), 1u);
      // The line style keeps its LINESTYLE2 class in the copy.
      EXPECT_NE(dynamic_cast<TSWFLineStyle2*>((*c->NewLineStyles)[0]), nullptr);
    }
    // Equal bytes also cover the fields not checked one by one above.
    EXPECT_EQ(ToHex(WriteRecord(*copy)), ToHex(WriteRecord(*source[i])));
  }
  // An empty source clears the target.
  TSWFShapeRecordList empty;
  CopyShapeRecords(empty, target);
  EXPECT_TRUE(target.Empty());
}

// ---------------------------------------------------------------- reading

TEST(ShapeRecords, ReadShapeRecords) {
  // move (20, -20), fill style 1 = 1, line style 1 = 1, straight (30, 40),
  // curve (10, 0, 10, 5), end; then a byte after the records.
  TMemoryStream ms(Hex("34 CA 59 EB 3C A2 35 01 45 00 AA"));
  TBitsEngine be(ms);
  TSWFShapeRecordList list;
  // Records are packed bit after bit. The straight edge begins inside EB, the byte holding the
  // last style bit, and alignment comes only after the end record, leaving AA unread.
  ReadShapeRecords(be, list, 1, nullptr, 1);
  EXPECT_EQ(ms.Position(), 10);  // aligned after the end record
  ASSERT_EQ(list.Count(), 4u);
  auto* sc = dynamic_cast<TSWFStyleChangeRecord*>(list[0]);
  ASSERT_NE(sc, nullptr);
  EXPECT_TRUE(sc->StateMoveTo);
  EXPECT_EQ(sc->DeltaX, 20);
  EXPECT_EQ(sc->DeltaY, -20);
  EXPECT_FALSE(sc->StateFillStyle0);
  EXPECT_TRUE(sc->StateFillStyle1);
  EXPECT_EQ(sc->FillStyle1, 1);
  EXPECT_TRUE(sc->StateLineStyle);
  EXPECT_EQ(sc->LineStyle, 1);
  EXPECT_TRUE(sc->HasAlpha);  // no tag: new styles would be RGBA
  auto* edge = dynamic_cast<TSWFStraightEdgeRecord*>(list[1]);
  ASSERT_NE(edge, nullptr);
  EXPECT_EQ(edge->RecordKind, shaperecord::StraightEdge);
  EXPECT_EQ(edge->DeltaX, 30);
  EXPECT_EQ(edge->DeltaY, 40);
  auto* curve = dynamic_cast<TSWFCurvedEdgeRecord*>(list[2]);
  ASSERT_NE(curve, nullptr);
  EXPECT_EQ(curve->ControlDeltaX, 10);
  EXPECT_EQ(curve->ControlDeltaY, 0);
  EXPECT_EQ(curve->AnchorDeltaX, 10);
  EXPECT_EQ(curve->AnchorDeltaY, 5);
  EXPECT_EQ(list[3]->RecordKind, shaperecord::End);
}

TEST(ShapeRecords, ReadHorizontalAndVerticalLines) {
  TMemoryStream ms(Hex("D8 64 C1 F2 2C 00"));
  TBitsEngine be(ms);
  TSWFShapeRecordList list;
  // The edges follow one another with no padding. D8 64 fills two bytes, the vertical -1 takes C1
  // and two bits of F2, and the horizontal -5 runs on through 2C.
  ReadShapeRecords(be, list, 0, nullptr, 0);
  ASSERT_EQ(list.Count(), 4u);
  const int32_t expected[3][2] = {{100, 0}, {0, -1}, {-5, 0}};
  for (int i = 0; i < 3; ++i) {
    auto* e = static_cast<TSWFStraightEdgeRecord*>(list[i]);
    EXPECT_EQ(e->DeltaX, expected[i][0]) << i;
    EXPECT_EQ(e->DeltaY, expected[i][1]) << i;
  }
}

TEST(ShapeRecords, ReadNewStylesChangesTheIndexWidths) {
  // New styles: three RGBA fills (index width 2), no lines; then a record
  // selecting fill style 1 = 3 with the new 2-bit width; end.
  Bytes bytes = Hex("44 00 03 00 00 00 00 FF 00 00 00 00 FF 00 00 00 00 FF 00 20");
  // 0 0 0 1 0 0 | 11 | 000000 (end)
  Bytes tail = Hex("13 00");
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  TSWFShapeRecordList list;
  // The NumFillBits of 2 set by the first record's new styles is the width used to read fill style
  // 1 in the next record.
  ReadShapeRecords(be, list, 0, nullptr, 0);
  ASSERT_EQ(list.Count(), 3u);
  auto* first = static_cast<TSWFStyleChangeRecord*>(list[0]);
  EXPECT_TRUE(first->StateNewStyles);
  ASSERT_NE(first->NewFillStyles, nullptr);
  EXPECT_EQ(first->NewFillStyles->Count(), 3u);
  EXPECT_EQ(first->NumFillBits, 2);
  auto* second = static_cast<TSWFStyleChangeRecord*>(list[1]);
  EXPECT_EQ(second->FillStyle1, 3);
  EXPECT_EQ(list[2]->RecordKind, shaperecord::End);
}

TEST(ShapeRecords, ReadingStopsAtTheEndOfTheData) {
  const char* inputs[] = {
      "",                            // nothing at all
      "D8",                          // edge cut short
      "34 CA",                       // style change cut short
      "44 00 05 00",                 // new styles announce more than there is
      "44 00 01 09 00 00 00 00 00",  // unknown fill type in new styles
      "FF FF FF",                    // edges without an end record
  };
  // Each input runs out before the records are complete, or holds a fill type outside the table.
  // Reading must raise EFlashError rather than stop quietly.
  for (const char* in : inputs) {
    TMemoryStream ms(Hex(in));
    TBitsEngine be(ms);
    TSWFShapeRecordList list;
    EXPECT_THROW(ReadShapeRecords(be, list, 0, nullptr, 0), EFlashError) << in;
  }
}

}  // namespace
