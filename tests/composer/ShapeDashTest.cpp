// Dashed outlines: straight and curved edges cut into dashes and gaps, gaps
// as moves or as gap-coloured lines, and patterns that cannot cut anything.
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "ShapeTestUtil.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"

namespace {

// A shape in twips with one 20-twip line selected by its first record.
std::unique_ptr<TFlashShape> LinedShape() {
  auto s = std::make_unique<TFlashShape>();
  s->CharacterId = 1;
  s->AddLineStyle()->Width = 20;
  return s;
}

// Lists the records a shape writes, read back from its own tag.
std::string Dashed(TFlashShape& s) {
  return Describe(ReadBack(s)->Records);
}

TEST(ShapeDash, StraightEdges) {
  struct Case {
    const char* name;
    std::vector<uint8_t> pattern;
    std::function<void(TFlashEdges&)> draw;
    const char* records;
  };
  const Case cases[] = {
      {"300 twips with (5, 5): dash 100, gap to 200, dash 100",
       {5, 5},
       [](TFlashEdges& e) { e.LineDelta(300, 0); },
       "S l=1 | E 100,0 | S m200,0 l=1 | E 100,0 | End"},
      {"nothing is carried and the next edge begins with a gap",
       {5, 5},
       [](TFlashEdges& e) {
         e.LineDelta(300, 0);
         e.LineDelta(0, 200);
       },
       "S l=1 | E 100,0 | S m200,0 l=1 | E 100,0 | S m300,100 l=1 | E 0,100 | End"},
      {"a cut dash goes on with its remaining length on the next edge",
       {5, 5},
       [](TFlashEdges& e) {
         e.LineDelta(50, 0);
         e.LineDelta(0, 200);
       },
       "S l=1 | E 50,0 | E 0,50 | S m50,150 l=1 | E 0,50 | End"},
      {"so does a cut gap",
       {5, 5},
       [](TFlashEdges& e) {
         e.LineDelta(150, 0);
         e.LineDelta(0, -150);
       },
       "S l=1 | E 100,0 | S m150,0 l=1 | S m150,-50 l=1 | E 0,-100 | End"},
      {"an odd pattern swaps dashes and gaps on every pass",
       {3, 2, 1},
       [](TFlashEdges& e) { e.LineDelta(240, 0); },
       "S l=1 | E 60,0 | S m100,0 l=1 | E 20,0 | S m180,0 l=1 | E 40,0 | S m240,0 l=1 "
       "| End"},
      {"gaps of a moved path are absolute",
       {5, 5},
       [](TFlashEdges& e) {
         e.MoveTo(1000, 500);
         e.LineDelta(-300, -400);
       },
       "S m1000,500 l=1 | E -60,-80 | S m880,340 l=1 | E -60,-80 | S m760,180 l=1 | E "
       "-60,-80 | End"},
      {"a zero entry makes no empty piece",
       {5, 0},
       [](TFlashEdges& e) { e.LineDelta(250, 0); },
       "S l=1 | E 100,0 | E 100,0 | E 50,0 | End"},
  };
  for (const auto& c : cases) {
    auto s = LinedShape();
    c.draw(*s->Edges);
    s->Edges->EndEdges();
    for (uint8_t p : c.pattern) s->DashPattern().Add(p);
    EXPECT_EQ(Dashed(*s), c.records) << c.name;
  }
}

TEST(ShapeDash, ByteExactDashedEdge) {
  auto s = LinedShape();
  s->SetShapeBounds(0, 0, 300, 0);
  s->Edges->LineDelta(300, 0);
  s->DashPattern() = TFlashLineStyle{5, 5};
  // Bounds (-10, 310, -10, 10) in 10 bits; no fills, one black line of 20;
  // index bits 0 and 1. Records: select line 1; edge 100; move to (200, 0)
  // selecting line 1; edge 100; end. (With no fill styles the tag drops the
  // fill selections.)
  EXPECT_EQ(ToHex(WriteToBytes(*s)),
            ToHex(Hex("9A 05 01 00 57 EC 9B 7E C0 50 00 01 14 00 00 00 00 01 23 B0 C8 4A 59 00 0E "
                      "C3 20 00")));
  // Written twice, the same.
  EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(WriteToBytes(*s)));
}

TEST(ShapeDash, GapColourDrawsTheGapsWithItsOwnLineStyle) {
  auto s = LinedShape();
  s->Edges->LineDelta(300, 0);
  s->DashPattern() = TFlashLineStyle{5, 5};
  s->GapColor().SetRGBA(0x400000FF);
  EXPECT_FALSE(s->GapAsMove);
  s->HasAlpha = true;
  auto tag = ReadBack(*s);
  EXPECT_EQ(Describe(tag->Records), "S l=1 | E 100,0 | S l=2 | E 100,0 | S l=1 | E 100,0 | End");
  ASSERT_EQ(tag->LineStyles.Count(), 2u);
  EXPECT_EQ(tag->LineStyles[1]->Width, 20);
  EXPECT_EQ(tag->LineStyles[1]->Color.GetRGBA(), 0x400000FFu);
  // The gap style belongs to the tag: the shape is unchanged and writes the
  // same tag again.
  EXPECT_EQ(s->LineStyles.Count(), 1u);
  EXPECT_EQ(s->LineStyleIndex, 1);
  EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(WriteToBytes(*s)));
}

TEST(ShapeDash, PatternsThatCannotCutWriteWholeLines) {
  const std::vector<std::vector<uint8_t>> patterns = {{}, {0}, {0, 0, 0}};
  for (const auto& pattern : patterns) {
    auto plain = LinedShape();
    plain->Edges->RectangleDelta(300, 200);
    Bytes whole = WriteToBytes(*plain);
    auto s = LinedShape();
    s->Edges->RectangleDelta(300, 200);
    s->DashPattern();
    for (uint8_t p : pattern) s->DashPattern().Add(p);
    EXPECT_TRUE(s->Dashed);
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(whole)) << pattern.size() << " entries";
  }
}

TEST(ShapeDash, PatternHoldsAtMost255Entries) {
  TFlashLineStyle p;
  for (int i = 0; i < 255; ++i) p.Add(1);
  EXPECT_EQ(p.Count(), 255);
  EXPECT_THROW(p.Add(1), EFlashError);
}

TEST(ShapeDash, ClosedFilledPathGetsAnUnlinedFillCopy) {
  auto s = LinedShape();
  s->AddFillStyle(std::make_unique<TSWFColorFill>());
  s->Edges->MoveTo(10, 10);
  s->Edges->RectangleDelta(200, 200);
  s->Edges->EndEdges();
  s->DashPattern() = TFlashLineStyle{5, 5};
  EXPECT_EQ(Dashed(*s),
            // The copy: fill 1, line 0. The dashes: fills 0, line 1.
            "S m10,10 f1=1 l=0 | E 200,0 | E 0,200 | E -200,0 | E 0,-200 | "
            "S m10,10 f0=0 f1=0 l=1 | E 100,0 | S m210,10 l=1 | E 0,100 | S m210,210 l=1 | "
            "E -100,0 | S m10,210 l=1 | E 0,-100 | S m10,10 l=1 | End");
}

// Follows the records from the pen at (0, 0): returns the pen at the end and
// the chord length of every curved or straight dash.
struct Walk {
  int64_t x = 0, y = 0;
  std::vector<double> dashes;
};
Walk Follow(const TSWFShapeRecordList& records) {
  Walk w;
  for (TSWFShapeRecord* r : records) {
    if (r->RecordKind == shaperecord::StyleChange) {
      auto* s = static_cast<TSWFStyleChangeRecord*>(r);
      if (s->StateMoveTo) w.x = s->DeltaX, w.y = s->DeltaY;
    } else if (r->RecordKind == shaperecord::StraightEdge) {
      auto* e = static_cast<TSWFStraightEdgeRecord*>(r);
      w.x += e->DeltaX;
      w.y += e->DeltaY;
      w.dashes.push_back(std::hypot(e->DeltaX, e->DeltaY));
    } else if (r->RecordKind == shaperecord::CurvedEdge) {
      auto* c = static_cast<TSWFCurvedEdgeRecord*>(r);
      int32_t dx = c->ControlDeltaX + c->AnchorDeltaX, dy = c->ControlDeltaY + c->AnchorDeltaY;
      w.x += dx;
      w.y += dy;
      w.dashes.push_back(std::hypot(dx, dy));
    }
  }
  return w;
}

TEST(ShapeDash, CurvedPiecesEndAtTheCurvesEnd) {
  struct Case {
    int32_t cx, cy, ax, ay;
    bool gapColour;
  };
  const Case cases[] = {
      {2000, 0, 0, 2000, false},     {2000, 0, 0, 2000, true}, {3000, 3000, 3000, -3000, false},
      {-500, 800, 2500, 100, false}, {1000, 0, 1000, 0, true},
  };
  for (const auto& c : cases) {
    auto s = LinedShape();
    s->Edges->CurveDelta(c.cx, c.cy, c.ax, c.ay);
    s->DashPattern() = TFlashLineStyle{10, 5};
    if (c.gapColour) s->GapColor();
    auto tag = ReadBack(*s);
    Walk w = Follow(tag->Records);
    std::string name = std::to_string(c.cx) + "," + std::to_string(c.cy) + " " +
                       std::to_string(c.ax) + "," + std::to_string(c.ay);
    EXPECT_NEAR(w.x, c.cx + c.ax, 2) << name;
    EXPECT_NEAR(w.y, c.cy + c.ay, 2) << name;
    // Every dash but the last is a chord of about 200 twips (gaps are 100
    // and, in colour, lie between them).
    ASSERT_GT(w.dashes.size(), 4u) << name;
    for (std::size_t i = 0; i + 1 < w.dashes.size(); ++i) {
      double want = c.gapColour && i % 2 ? 100 : 200;
      EXPECT_NEAR(w.dashes[i], want, 3) << name << " piece " << i;
    }
  }
}

TEST(ShapeDash, DashCarriedFromACurveToALine) {
  auto s = LinedShape();
  s->Edges->CurveDelta(0, 500, 500, 0);
  s->Edges->LineDelta(1000, 0);
  s->DashPattern() = TFlashLineStyle{10, 10};
  Walk w = Follow(ReadBack(*s)->Records);
  EXPECT_EQ(w.x, 1500);
  EXPECT_EQ(w.y, 500);
}

TEST(ShapeDash, ClosedCurveRunsOutAndBack) {
  // A curve back to its start is the straight run to its middle point
  // (250, 0) and back.
  auto s = LinedShape();
  s->Edges->CurveDelta(500, 0, -500, 0);
  s->DashPattern() = TFlashLineStyle{5, 5};
  EXPECT_EQ(Dashed(*s),
            "S l=1 | E 100,0 | S m200,0 l=1 | E 50,0 | E -50,0 | S m100,0 l=1 | E "
            "-100,0 | End");
}

}  // namespace
