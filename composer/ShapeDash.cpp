// Dashing a shape's outline at write time: every edge is cut into dashes and
// gaps whose lengths come from the dash pattern, in pixels (20 twips each).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "composer/Shape.h"
#include "output/SWFTools.h"

namespace {

int32_t Round(double v) {
  return static_cast<int32_t>(RoundHalfEven(v));
}

// A curved piece whose control point cannot go into a record is drawn straight.
constexpr int64_t MaxEdgeDelta = 65535;
// A curve whose chord is shorter than its control polygon's length divided
// by this counts as nearly closed.
constexpr double NearlyClosedRatio = 8;
// The smallest parameter step of the curve walk; keeps the walk moving
// forward on curves whose chord is short against their length.
constexpr double MinCurveStep = 1e-6;

class TDasher {
 public:
  TDasher(const TFlashLineStyle& pattern, TSWFShapeRecordList& out, bool gapAsMove,
          uint16_t gapStyle, bool afterFillCopy)
      : pattern_(pattern),
        out_(out),
        gapAsMove_(gapAsMove),
        gapStyle_(gapStyle),
        clearFills_(afterFillCopy) {}

  void Record(const TSWFShapeRecord& rec) {
    switch (rec.RecordKind) {
      case shaperecord::End:
        out_.Add(std::make_unique<TSWFEndShapeRecord>());
        break;
      case shaperecord::StyleChange:
        StyleChange(static_cast<const TSWFStyleChangeRecord&>(rec));
        break;
      case shaperecord::StraightEdge: {
        auto& e = static_cast<const TSWFStraightEdgeRecord&>(rec);
        Straight(e.DeltaX, e.DeltaY);
        break;
      }
      case shaperecord::CurvedEdge:
        Curve(static_cast<const TSWFCurvedEdgeRecord&>(rec));
        break;
      default:
        break;
    }
  }

 private:
  void StyleChange(const TSWFStyleChangeRecord& src) {
    auto rec = std::make_unique<TSWFStyleChangeRecord>();
    if (src.StateLineStyle && src.LineStyle != 0) {
      rec->SetLineStyle(src.LineStyle);
      dashLS_ = src.LineStyle;
      // The dashes carry no fill of their own: the same fill (usually none)
      // on both sides.
      rec->SetFillStyle0(src.FillStyle0);
      rec->SetFillStyle1(src.FillStyle0);
    } else if (clearFills_) {
      // The fill copy left its fill selected; the dashes must not extend it.
      rec->SetFillStyle0(0);
      rec->SetFillStyle1(0);
    }
    clearFills_ = false;
    if (src.StateMoveTo) {
      rec->StateMoveTo = true;
      rec->DeltaX = src.DeltaX;
      rec->DeltaY = src.DeltaY;
      baseX_ = src.DeltaX;
      baseY_ = src.DeltaY;
    }
    // A record without any change would be written as a move to (0, 0).
    if (rec->StateMoveTo || rec->StateLineStyle || rec->StateFillStyle0 || rec->StateFillStyle1)
      out_.Add(std::move(rec));
  }

  // The next dash or gap length in twips. A piece cut at the end of the
  // previous edge comes first and keeps its role.
  int64_t NextPiece() {
    if (carry_ != 0) {
      int64_t p = carry_;
      carry_ = 0;
      dash_ = !dash_;
      return p;
    }
    int64_t p = int64_t{pattern_.Items(counter_)} * 20;
    counter_ = static_cast<uint8_t>((counter_ + 1) % pattern_.Count());
    return p;
  }

  TSWFStyleChangeRecord* AddSelect(uint16_t lineStyle) {
    auto* rec = out_.Add(std::make_unique<TSWFStyleChangeRecord>());
    rec->SetLineStyle(lineStyle);
    return rec;
  }

  void AddEdge(int32_t dx, int32_t dy, int32_t cx, int32_t cy, bool curved) {
    if (curved) {
      auto rec = std::make_unique<TSWFCurvedEdgeRecord>();
      rec->ControlDeltaX = cx;
      rec->ControlDeltaY = cy;
      rec->AnchorDeltaX = dx - cx;
      rec->AnchorDeltaY = dy - cy;
      out_.Add(std::move(rec));
    } else {
      out_.Add(std::make_unique<TSWFStraightEdgeRecord>(dx, dy));
    }
  }

  // One piece of delta (dx, dy) from the pen, ending at (endX, endY), as a
  // dash or a gap; an empty piece writes nothing.
  void Emit(int32_t dx, int32_t dy, int64_t endX, int64_t endY, int32_t cx = 0, int32_t cy = 0,
            bool curved = false) {
    if (dx == 0 && dy == 0) return;
    if (dash_) {
      AddEdge(dx, dy, cx, cy, curved);
    } else if (gapAsMove_) {
      auto* rec = AddSelect(dashLS_);
      rec->StateMoveTo = true;
      rec->DeltaX = static_cast<int32_t>(endX);
      rec->DeltaY = static_cast<int32_t>(endY);
    } else {
      AddSelect(gapStyle_);
      AddEdge(dx, dy, cx, cy, curved);
      AddSelect(dashLS_);
    }
  }

  void Straight(int32_t dx, int32_t dy) {
    int64_t len = RoundHalfEven(std::hypot(double(dx), double(dy)));
    int64_t pos = 0;
    while (pos < len) {
      int64_t piece = NextPiece();
      if (pos + piece > len) {
        carry_ = pos + piece - len;
        piece = len - pos;
      }
      // Each piece runs between two rounded points of the edge, so the
      // pieces of an edge add up to exactly its delta even when every gap is
      // a coloured line rather than a move.
      double l = static_cast<double>(len);
      int32_t fromX = Round(dx / l * pos), fromY = Round(dy / l * pos);
      int32_t toX = Round(dx / l * (pos + piece)), toY = Round(dy / l * (pos + piece));
      Emit(toX - fromX, toY - fromY, baseX_ + toX, baseY_ + toY);
      pos += piece;
      dash_ = !dash_;
    }
    baseX_ += dx;
    baseY_ += dy;
  }

  void Curve(const TSWFCurvedEdgeRecord& c) {
    double p1x = c.ControlDeltaX, p1y = c.ControlDeltaY;
    double p2x = p1x + c.AnchorDeltaX, p2y = p1y + c.AnchorDeltaY;
    if (p2x == 0 && p2y == 0) {
      // A curve back to its start runs straight out to its middle point
      // and back again.
      int32_t mx = Round(p1x / 2), my = Round(p1y / 2);
      Straight(mx, my);
      Straight(-mx, -my);
      return;
    }
    CurveWalk w;
    w.p1x = p1x;
    w.p1y = p1y;
    w.p2x = p2x;
    w.p2y = p2y;
    w.ax = p2x - 2 * p1x;
    w.ay = p2y - 2 * p1y;
    // The walk's step scale is the squared chord. A curve that nearly comes
    // back to its start has a chord near zero but a long way round: scaled
    // by the chord, the steps overshoot and the whole curve becomes a few
    // long pieces or one short dash. Such a curve (chord under an eighth of
    // its control polygon) is walked with the squared length of the polygon
    // instead.
    const double chord = std::hypot(p2x, p2y);
    const double poly = std::hypot(p1x, p1y) + std::hypot(p2x - p1x, p2y - p1y);
    w.chord2 = chord * NearlyClosedRatio < poly ? poly * poly : p2x * p2x + p2y * p2y;
    for (;;) {
      int64_t piece = NextPiece();
      if (piece == 0) {
        dash_ = !dash_;
        continue;
      }
      int32_t x, y, cx, cy;
      w.Walk(static_cast<double>(piece), x, y, cx, cy);
      int32_t dx = x - w.prevX, dy = y - w.prevY;
      w.prevX = x;
      w.prevY = y;
      bool straight = (std::abs(dx) < 20 && std::abs(dy) < 20) || piece < 100 ||
                      (cx == 0 && cy == 0) || std::llabs(cx) > MaxEdgeDelta ||
                      std::llabs(cy) > MaxEdgeDelta ||
                      std::llabs(int64_t{dx} - cx) > MaxEdgeDelta ||
                      std::llabs(int64_t{dy} - cy) > MaxEdgeDelta;
      Emit(dx, dy, baseX_ + dx, baseY_ + dy, cx, cy, !straight);
      dash_ = !dash_;
      baseX_ += dx;
      baseY_ += dy;
      if (w.leftover > 0) {
        carry_ = w.leftover;
        return;
      }
    }
  }

  // The walk along one curve: finds the point at a given straight-line
  // distance from the previous one by adjusting the parameter step.
  struct CurveWalk {
    double p1x = 0, p1y = 0, p2x = 0, p2y = 0, ax = 0, ay = 0, chord2 = 1;
    double t = 0, dt = 0.02;
    int32_t prevX = 0, prevY = 0;
    int64_t leftover = 0;

    void Walk(double len, int32_t& x, int32_t& y, int32_t& cx, int32_t& cy) {
      double target = len * len, cur = target;
      double tn = t;
      int i = 1;
      do {
        double adj = (target - cur) / chord2;
        double least = 0.01 / i;
        if (adj != 0 && std::fabs(adj) < least) adj = adj > 0 ? least : -least;
        dt += adj;
        if (dt < MinCurveStep) dt = MinCurveStep;
        tn = t + dt;
        if (tn > 1) {
          tn = 1;
          leftover = RoundHalfEven(len - std::hypot(p2x - prevX, p2y - prevY));
        }
        x = Round(tn * (ax * tn + 2 * p1x));
        y = Round(tn * (ay * tn + 2 * p1y));
        double ddx = double(x) - prevX, ddy = double(y) - prevY;
        cur = ddx * ddx + ddy * ddy;
        ++i;
        if (leftover != 0 && cur > target) leftover = 0;
      } while (std::fabs(cur - target) >= 50 && i <= 100);
      // The control point of the part of the curve between t and tn: half
      // the parameter span along the tangent at t.
      double h = tn - t;
      cx = Round(h * (ax * t + p1x));
      cy = Round(h * (ay * t + p1y));
      t += dt;
    }
  };

  const TFlashLineStyle& pattern_;
  TSWFShapeRecordList& out_;
  bool gapAsMove_;
  uint16_t gapStyle_;
  bool clearFills_;
  bool dash_ = true;
  int64_t carry_ = 0;
  uint8_t counter_ = 0;
  uint16_t dashLS_ = 0;
  int64_t baseX_ = 0, baseY_ = 0;
};

}  // namespace

void TFlashShape::DashRecords(TSWFDefineShape& tag, uint16_t gapStyle) const {
  bool fillCopy = false;
  if (!Records.Empty() && !tag.FillStyles.Empty() && Edges->PenX == Edges->StartX &&
      Edges->PenY == Edges->StartY) {
    // A closed path: a copy of the outline without lines paints the fill, the
    // dashes follow it.
    std::size_t first = tag.Records.Count();
    CopyShapeRecords(Records, tag.Records);
    for (std::size_t i = first; i < tag.Records.Count(); ++i) {
      TSWFShapeRecord* r = tag.Records[i];
      if (r->RecordKind != shaperecord::StyleChange) continue;
      auto* sc = static_cast<TSWFStyleChangeRecord*>(r);
      if (sc->StateLineStyle && sc->LineStyle != 0) sc->LineStyle = 0;
    }
    fillCopy = true;
  }
  TDasher dasher(*dashPattern_, tag.Records, GapAsMove, gapStyle, fillCopy);
  for (TSWFShapeRecord* r : Records) dasher.Record(*r);
}
