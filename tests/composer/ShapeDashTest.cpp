// Dashed outlines: straight and curved edges cut into dashes and gaps, gaps
// as moves or as gap-coloured lines, and patterns that cannot cut anything.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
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
      {"a style change without a move keeps the place of later gaps",
       {5, 5},
       [](TFlashEdges& e) {
         e.LineDelta(150, 0);
         e.CurrentStyleChange()->SetLineStyle(1);
         e.LineDelta(0, 300);
       },
       "S l=1 | E 100,0 | S m150,0 l=1 | S l=1 | S m150,50 l=1 | E 0,100 | S m150,250 l=1 | E "
       "0,50 | End"},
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
      {2000, 0, 0, 2000, false},
      {2000, 0, 0, 2000, true},
      {3000, 3000, 3000, -3000, false},
      {-500, 800, 2500, 100, false},
      {1000, 0, 1000, 0, true},
      // Nearly back at its start: a short chord against a long curve.
      {3000, 3000, -2990, -2980, false},
  };
  const Case& nearlyClosed = cases[5];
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
    ASSERT_GT(w.dashes.size(), 4u) << name;
    if (&c == &nearlyClosed) {
      // About 4240 twips of curve: some 14 dashes, not one short line
      // across the gap between its ends. (At the turn a dash measured
      // as a chord is short.)
      EXPECT_GE(w.dashes.size(), 13u);
      continue;
    }
    // Every dash but the last is a chord of about 200 twips (gaps are 100
    // and, in colour, lie between them).
    for (std::size_t i = 0; i + 1 < w.dashes.size(); ++i) {
      double want = c.gapColour && i % 2 ? 100 : 200;
      EXPECT_NEAR(w.dashes[i], want, 3) << name << " piece " << i;
    }
  }
}

// The chord walk along one curve from the pen at (0, 0), gaps as moves, the
// records described as Describe does: each piece ends at the rounded point
// of the curve whose straight-line distance from the previous point is the
// piece's length, found by adjusting the parameter step by the squared
// length still wanted over the squared chord (at least 0.01 / try, the step
// at least 1e-6), until the squared distance is within 50 twips² or after
// 100 tries; the control point of a piece is half its parameter span along
// the tangent at its start. Pieces shorter than 100 twips, or less than 20
// twips across either way, are drawn straight.
std::string ChordWalk(int cx, int cy, int ax, int ay, const std::vector<int>& pattern) {
  auto round = [](double v) { return static_cast<int64_t>(std::nearbyint(v)); };  // half to even
  const double p1x = cx, p1y = cy, p2x = cx + ax, p2y = cy + ay;
  const double qx = p2x - 2 * p1x, qy = p2y - 2 * p1y;
  const double chord2 = p2x * p2x + p2y * p2y;
  double t = 0, dt = 0.02;
  int64_t px = 0, py = 0, leftover = 0;
  std::string out = "S l=1";
  bool dash = true;
  for (std::size_t k = 0; leftover <= 0; ++k, dash = !dash) {
    const double piece = pattern[k % pattern.size()] * 20.0;
    const double target = piece * piece;
    double cur = target, tn = t;
    int64_t x = 0, y = 0;
    for (int i = 1;; ++i) {
      double adj = (target - cur) / chord2;
      if (adj != 0 && std::fabs(adj) < 0.01 / i) adj = adj > 0 ? 0.01 / i : -0.01 / i;
      dt = std::max(dt + adj, 1e-6);
      tn = t + dt;
      if (tn > 1) {
        tn = 1;
        leftover = round(piece - std::hypot(p2x - px, p2y - py));
      }
      x = round(tn * (qx * tn + 2 * p1x));
      y = round(tn * (qy * tn + 2 * p1y));
      cur = double(x - px) * (x - px) + double(y - py) * (y - py);
      if (leftover != 0 && cur > target) leftover = 0;
      if (std::fabs(cur - target) < 50 || i + 1 > 100) break;
    }
    const int64_t ccx = round((tn - t) * (qx * t + p1x)), ccy = round((tn - t) * (qy * t + p1y));
    t += dt;
    const int64_t dx = x - px, dy = y - py;
    px = x;
    py = y;
    if (dx == 0 && dy == 0) continue;
    const bool straight =
        (std::llabs(dx) < 20 && std::llabs(dy) < 20) || piece < 100 || (ccx == 0 && ccy == 0);
    if (!dash) {
      out += " | S m" + std::to_string(px) + "," + std::to_string(py) + " l=1";
    } else if (straight) {
      out += " | E " + std::to_string(dx) + "," + std::to_string(dy);
    } else {
      out += " | C " + std::to_string(ccx) + "," + std::to_string(ccy) + " " +
             std::to_string(dx - ccx) + "," + std::to_string(dy - ccy);
    }
  }
  return out + " | End";
}

TEST(ShapeDash, OrdinaryCurvesFollowTheChordWalk) {
  // Worked out in full for one curve: the walk scaled by the control
  // polygon's length instead would put these points 1 to 3 twips off.
  {
    auto s = LinedShape();
    s->Edges->CurveDelta(1200, 300, 400, 900);
    s->DashPattern() = TFlashLineStyle{10, 5};
    EXPECT_EQ(Dashed(*s),
              "S l=1 | C 99,25 94,29 | S m288,85 l=1 | C 97,33 91,37 | S m568,196 l=1 | "
              "C 93,43 86,47 | S m833,337 l=1 | C 87,53 78,59 | S m1077,510 l=1 | C 78,64 69,72 | "
              "S m1292,719 l=1 | C 66,75 58,82 | S m1472,959 l=1 | C 53,84 44,91 | "
              "S m1600,1200 l=1 | End");
  }
  struct Case {
    int cx, cy, ax, ay;
    std::vector<int> pattern;
  };
  const Case cases[] = {
      {2000, 0, 0, 2000, {10, 5}},        {3000, 3000, 3000, -3000, {10, 5}},
      {-500, 800, 2500, 100, {7, 3}},     {1000, 0, 1000, 0, {10, 10}},
      {900, -1500, 600, 1700, {4, 2, 1}}, {0, 1000, 1000, -300, {12, 6}},
  };
  for (const Case& c : cases) {
    auto s = LinedShape();
    s->Edges->CurveDelta(c.cx, c.cy, c.ax, c.ay);
    for (int p : c.pattern) s->DashPattern().Add(static_cast<uint8_t>(p));
    EXPECT_EQ(Dashed(*s), ChordWalk(c.cx, c.cy, c.ax, c.ay, c.pattern))
        << c.cx << "," << c.cy << " " << c.ax << "," << c.ay;
  }
}

TEST(ShapeDash, ColouredGapsOfASlantedEdgeAddUpToIt) {
  // 1000 x 333: every piece is rounded, the sum stays exact.
  auto s = LinedShape();
  s->Edges->LineDelta(1000, 333);
  s->Edges->LineDelta(-1000, -333);
  s->DashPattern() = TFlashLineStyle{1, 2, 1};
  s->GapColor();
  Walk w = Follow(ReadBack(*s)->Records);
  EXPECT_EQ(w.x, 0);
  EXPECT_EQ(w.y, 0);
  EXPECT_GT(w.dashes.size(), 40u);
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
