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

// The length of a drawn quadratic piece from (0, 0) by control (cx, cy) to
// (ex, ey): Simpson's rule over 1000 steps of its speed.
double DrawnLength(double cx, double cy, double ex, double ey) {
  auto speed = [&](double t) {
    return 2 * std::hypot(cx + t * (ex - 2 * cx), cy + t * (ey - 2 * cy));
  };
  const int n = 1000;
  double sum = speed(0) + speed(1);
  for (int i = 1; i < n; ++i) sum += (i % 2 ? 4 : 2) * speed(double(i) / n);
  return sum / (3 * n);
}

// Follows the records from the pen at (0, 0): returns the pen at the end and
// the length of every curved or straight dash as drawn.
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
      w.dashes.push_back(DrawnLength(c->ControlDeltaX, c->ControlDeltaY, dx, dy));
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
    EXPECT_EQ(w.x, c.cx + c.ax) << name;
    EXPECT_EQ(w.y, c.cy + c.ay) << name;
    ASSERT_GT(w.dashes.size(), 4u) << name;
    if (&c == &nearlyClosed) {
      // About 4240 twips of curve: some 14 dashes, not one short line
      // across the gap between its ends.
      EXPECT_GE(w.dashes.size(), 13u);
    }
    // Every dash but the last is about 200 twips long as drawn (gaps are
    // 100 and, in colour, lie between them); its ends are rounded to whole
    // twips.
    for (std::size_t i = 0; i + 1 < w.dashes.size(); ++i) {
      double want = c.gapColour && i % 2 ? 100 : 200;
      EXPECT_NEAR(w.dashes[i], want, 1.5) << name << " piece " << i;
    }
  }
}

// One edge of a path as drawn: a line (cx, cy unused) or a quadratic curve,
// both as deltas from the pen.
struct Piece {
  bool curved;
  double cx, cy, ax, ay;
};

// A quadratic curve from (0, 0), measured with the closed form of its arc
// length: with B'(u) = 2 (b + u a), |b + u a| = |a| sqrt((u + k)^2 + m^2),
// whose integral is |a| (x sqrt(x^2 + m^2) + m^2 asinh(x / m)) / 2 at
// x = u + k. (The curves here are not straight lines, so m > 0.)
struct ClosedFormCurve {
  double bx, by, ax, ay, k, m, norm;
  ClosedFormCurve(double cx, double cy, double ex, double ey)
      : bx(cx), by(cy), ax(ex - 2 * cx), ay(ey - 2 * cy) {
    double aa = ax * ax + ay * ay;
    norm = std::sqrt(aa);
    k = (ax * bx + ay * by) / aa;
    m = std::sqrt(std::max(0.0, (bx * bx + by * by) / aa - k * k));
  }
  double F(double x) const {
    double r = std::sqrt(x * x + m * m);
    return (x * r + m * m * std::asinh(x / m)) / 2;
  }
  double LengthTo(double t) const { return 2 * norm * (F(t + k) - F(k)); }
  double X(double t) const { return 2 * t * bx + t * t * ax; }
  double Y(double t) const { return 2 * t * by + t * t * ay; }
  // The parameter at arc length s, by bisection.
  double ParamAt(double s) const {
    double lo = 0, hi = 1;
    for (int i = 0; i < 80; ++i) ((LengthTo((lo + hi) / 2) < s) ? lo : hi) = (lo + hi) / 2;
    return (lo + hi) / 2;
  }
};

struct Point {
  double x, y;
};

// Where every piece of the pattern must end along a path from (0, 0), in
// order, with the ends of the path's edges among them (a piece that runs
// over a corner is cut there).
std::vector<Point> PatternEnds(const std::vector<Piece>& path, const std::vector<int>& pattern) {
  std::vector<Point> ends;
  double x0 = 0, y0 = 0, edgeStart = 0, next = pattern[0] * 20.0;
  std::size_t k = 1;
  auto advance = [&] { next += pattern[k++ % pattern.size()] * 20.0; };
  for (const Piece& p : path) {
    double ex = p.curved ? p.cx + p.ax : p.ax, ey = p.curved ? p.cy + p.ay : p.ay;
    ClosedFormCurve c(p.cx, p.cy, ex, ey);
    double length = p.curved ? c.LengthTo(1) : std::hypot(ex, ey);
    // A cut right at the corner is the corner.
    while (next <= edgeStart) advance();
    for (; next < edgeStart + length; advance()) {
      double s = next - edgeStart;
      if (p.curved) {
        double t = c.ParamAt(s);
        ends.push_back({x0 + c.X(t), y0 + c.Y(t)});
      } else {
        ends.push_back({x0 + ex * s / length, y0 + ey * s / length});
      }
    }
    x0 += ex;
    y0 += ey;
    edgeStart += length;
    ends.push_back({x0, y0});
  }
  return ends;
}

// The pen after every record that follows the first selection, gaps moved.
std::vector<Point> RecordEnds(const TSWFShapeRecordList& records) {
  std::vector<Point> ends;
  double x = 0, y = 0;
  bool first = true;
  for (TSWFShapeRecord* r : records) {
    if (r->RecordKind == shaperecord::StyleChange) {
      auto* s = static_cast<TSWFStyleChangeRecord*>(r);
      if (first) {
        first = false;
        continue;
      }
      if (!s->StateMoveTo) continue;
      x = s->DeltaX, y = s->DeltaY;
    } else if (r->RecordKind == shaperecord::StraightEdge) {
      auto* e = static_cast<TSWFStraightEdgeRecord*>(r);
      x += e->DeltaX, y += e->DeltaY;
    } else if (r->RecordKind == shaperecord::CurvedEdge) {
      auto* c = static_cast<TSWFCurvedEdgeRecord*>(r);
      x += c->ControlDeltaX + c->AnchorDeltaX, y += c->ControlDeltaY + c->AnchorDeltaY;
    } else {
      continue;
    }
    ends.push_back({x, y});
  }
  return ends;
}

TEST(ShapeDash, CurvesAreCutWhereTheArcLengthSays) {
  // Every cut lies within a rounding (half a twip each way) of the point
  // whose arc length along the path is the sum of the pattern so far; a cut
  // found along chords instead lies 1 to 4 twips off on these curves.
  struct Case {
    const char* name;
    std::vector<Piece> path;
    std::vector<int> pattern;
  };
  const Case cases[] = {
      {"quarter-circle-like", {{true, 2000, 0, 0, 2000}}, {10, 5}},
      {"lopsided", {{true, -500, 800, 2500, 100}}, {7, 3}},
      {"tight turn", {{true, 300, 0, 0, 300}}, {2, 1}},
      {"odd pattern on an S", {{true, 900, -1500, 600, 1700}}, {4, 2, 1}},
      {"the pattern runs on over a join of curves",
       {{true, 1000, 0, 0, 1000}, {true, 0, 1000, -1000, 0}},
       {7, 4}},
      {"from a curve onto a line and back onto a curve",
       {{true, 0, 700, 700, 0}, {false, 0, 0, 1000, 0}, {true, 600, 0, 0, -900}},
       {9, 6}},
  };
  for (const Case& c : cases) {
    auto s = LinedShape();
    for (const Piece& p : c.path) {
      if (p.curved)
        s->Edges->CurveDelta(int(p.cx), int(p.cy), int(p.ax), int(p.ay));
      else
        s->Edges->LineDelta(int(p.ax), int(p.ay));
    }
    for (int p : c.pattern) s->DashPattern().Add(static_cast<uint8_t>(p));
    std::vector<Point> want = PatternEnds(c.path, c.pattern);
    std::vector<Point> got = RecordEnds(ReadBack(*s)->Records);
    ASSERT_EQ(got.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i)
      EXPECT_LE(std::hypot(got[i].x - want[i].x, got[i].y - want[i].y), 0.71)
          << c.name << " cut " << i << " at " << got[i].x << "," << got[i].y << ", want "
          << want[i].x << "," << want[i].y;
  }
}

TEST(ShapeDash, CurvedDashesFollowTheCurve) {
  // The middle of every curved dash lies within a twip of the curve.
  const ClosedFormCurve curve(2000, 0, 2000, 2000);
  auto s = LinedShape();
  s->Edges->CurveDelta(2000, 0, 0, 2000);
  s->DashPattern() = TFlashLineStyle{10, 5};
  double x = 0, y = 0;
  int curved = 0;
  auto tag = ReadBack(*s);
  for (TSWFShapeRecord* r : tag->Records) {
    if (r->RecordKind == shaperecord::StyleChange) {
      auto* sc = static_cast<TSWFStyleChangeRecord*>(r);
      if (sc->StateMoveTo) x = sc->DeltaX, y = sc->DeltaY;
      continue;
    }
    if (r->RecordKind != shaperecord::CurvedEdge) continue;
    auto* c = static_cast<TSWFCurvedEdgeRecord*>(r);
    // The middle of the drawn piece: a quarter of each end and half the
    // control point.
    double mx = x + c->ControlDeltaX / 2.0 + (c->ControlDeltaX + c->AnchorDeltaX) / 4.0;
    double my = y + c->ControlDeltaY / 2.0 + (c->ControlDeltaY + c->AnchorDeltaY) / 4.0;
    double nearest = 1e9;
    for (int i = 0; i <= 20000; ++i) {
      double t = i / 20000.0;
      nearest = std::min(nearest, std::hypot(curve.X(t) - mx, curve.Y(t) - my));
    }
    EXPECT_LT(nearest, 1.0) << "dash " << curved;
    x += c->ControlDeltaX + c->AnchorDeltaX;
    y += c->ControlDeltaY + c->AnchorDeltaY;
    ++curved;
  }
  EXPECT_GE(curved, 10);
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
