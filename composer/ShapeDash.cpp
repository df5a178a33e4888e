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
// Arc lengths closer than this (in twips) count as equal.
constexpr double ArcTolerance = 1e-6;
// A curved piece whose control point is nearer its chord than this (twips)
// is drawn straight.
constexpr double StraightOffset = 0.5;

// A quadratic Bezier curve from (0, 0) through the control point p1 to the
// anchor p2, measured along its length.
struct TQuadArc {
  double p1x, p1y, p2x, p2y;
  // B(t) = 2t p1 + t^2 a, B'(t) = 2 (p1 + t a).
  double ax, ay;
  // Where the speed is least (a cusp when it is zero); the length integral
  // is split there so that each part has a smooth integrand.
  double slowest;

  TQuadArc(double c1x, double c1y, double c2x, double c2y)
      : p1x(c1x), p1y(c1y), p2x(c2x), p2y(c2y), ax(c2x - 2 * c1x), ay(c2y - 2 * c1y) {
    double aa = ax * ax + ay * ay;
    slowest = aa > 0 ? -(ax * p1x + ay * p1y) / aa : 0;
  }

  double X(double t) const { return t * (ax * t + 2 * p1x); }
  double Y(double t) const { return t * (ay * t + 2 * p1y); }
  double Speed(double t) const { return 2 * std::hypot(p1x + t * ax, p1y + t * ay); }

  // The arc length between parameters t0 <= t1.
  double Length(double t0, double t1) const {
    if (slowest > t0 && slowest < t1) return Adaptive(t0, slowest) + Adaptive(slowest, t1);
    return Adaptive(t0, t1);
  }

  // The parameter at arc length s (less than the rest of the curve) after t0:
  // Newton's method on the length, kept inside a shrinking bracket and
  // bisecting where a step would leave it (near a cusp the speed is zero).
  double ParamAt(double t0, double s) const {
    double lo = t0, hi = 1;
    double v = Speed(t0);
    double t = v > 0 ? t0 + s / v : (t0 + 1) / 2;
    if (!(t > lo && t < hi)) t = (lo + hi) / 2;
    for (int i = 0; i < 100; ++i) {
      double f = Length(t0, t) - s;
      if (std::fabs(f) < ArcTolerance) break;
      (f > 0 ? hi : lo) = t;
      if (hi - lo < 1e-14) break;
      double d = Speed(t);
      double next = d > 0 ? t - f / d : lo;
      t = next > lo && next < hi ? next : (lo + hi) / 2;
    }
    return t;
  }

 private:
  // Five-point Gauss-Legendre rule over [a, b].
  double Gauss(double a, double b) const {
    static constexpr double Nodes[] = {0, 0.5384693101056831, 0.9061798459386640};
    static constexpr double Weights[] = {0.5688888888888889, 0.4786286704993665,
                                         0.2369268850561891};
    double m = (a + b) / 2, r = (b - a) / 2;
    double sum = Weights[0] * Speed(m);
    for (int i = 1; i < 3; ++i)
      sum += Weights[i] * (Speed(m - r * Nodes[i]) + Speed(m + r * Nodes[i]));
    return sum * r;
  }

  // Halves the interval until the two halves agree with the whole to about
  // a ten-billionth; only a sharp turn makes it go deep.
  double Adaptive(double a, double b, double whole = -1, int depth = 30) const {
    if (b <= a) return 0;
    if (whole < 0) whole = Gauss(a, b);
    double m = (a + b) / 2;
    double left = Gauss(a, m), right = Gauss(m, b);
    if (depth == 0 || std::fabs(left + right - whole) <= 1e-10 * std::max(whole, 1.0))
      return left + right;
    return Adaptive(a, m, left, depth - 1) + Adaptive(m, b, right, depth - 1);
  }
};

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
  double NextPiece() {
    if (carry_ > 0) {
      double p = carry_;
      carry_ = 0;
      dash_ = !dash_;
      return p;
    }
    double p = pattern_.Items(counter_) * 20.0;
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
    const double len = static_cast<double>(RoundHalfEven(std::hypot(double(dx), double(dy))));
    double pos = 0;
    while (pos < len) {
      double piece = NextPiece();
      if (pos + piece > len) {
        carry_ = pos + piece - len;
        piece = len - pos;
      }
      // Each piece runs between two rounded points of the edge, so the
      // pieces of an edge add up to exactly its delta even when every gap is
      // a coloured line rather than a move.
      int32_t fromX = Round(dx / len * pos), fromY = Round(dy / len * pos);
      int32_t toX = Round(dx / len * (pos + piece)), toY = Round(dy / len * (pos + piece));
      Emit(toX - fromX, toY - fromY, baseX_ + toX, baseY_ + toY);
      pos += piece;
      dash_ = !dash_;
    }
    baseX_ += dx;
    baseY_ += dy;
  }

  void Curve(const TSWFCurvedEdgeRecord& c) {
    TQuadArc q(c.ControlDeltaX, c.ControlDeltaY, double(c.ControlDeltaX) + c.AnchorDeltaX,
               double(c.ControlDeltaY) + c.AnchorDeltaY);
    if (q.p2x == 0 && q.p2y == 0) {
      // A curve back to its start runs straight out to its middle point
      // and back again.
      int32_t mx = Round(q.p1x / 2), my = Round(q.p1y / 2);
      Straight(mx, my);
      Straight(-mx, -my);
      return;
    }
    // Every cut lies at the parameter whose arc length from the previous cut
    // is the piece's length; the last piece ends at the curve's end and
    // what it lacks goes on along the next edge.
    const double total = q.Length(0, 1);
    double pos = 0, t = 0;
    int64_t prevX = 0, prevY = 0;
    while (total - pos > ArcTolerance) {
      double piece = NextPiece();
      double tn;
      if (pos + piece >= total - ArcTolerance) {
        carry_ = pos + piece - total;
        if (carry_ < ArcTolerance) carry_ = 0;
        piece = total - pos;
        tn = 1;
      } else {
        tn = q.ParamAt(t, piece);
      }
      int64_t x = tn == 1 ? int64_t(q.p2x) : Round(q.X(tn));
      int64_t y = tn == 1 ? int64_t(q.p2y) : Round(q.Y(tn));
      // The control point of the part between t and tn: half its parameter
      // span along the tangent at t.
      double h = tn - t;
      int64_t cx = Round(q.X(t) + h * (q.ax * t + q.p1x)) - prevX;
      int64_t cy = Round(q.Y(t) + h * (q.ay * t + q.p1y)) - prevY;
      int64_t dx = x - prevX, dy = y - prevY;
      Emit(static_cast<int32_t>(dx), static_cast<int32_t>(dy), baseX_ + dx, baseY_ + dy,
           static_cast<int32_t>(cx), static_cast<int32_t>(cy), !DrawStraight(dx, dy, cx, cy));
      baseX_ += dx;
      baseY_ += dy;
      prevX = x;
      prevY = y;
      pos += piece;
      t = tn;
      dash_ = !dash_;
    }
  }

  // A piece whose control point lies on its chord, or that a curved record
  // cannot hold, is a straight edge.
  static bool DrawStraight(int64_t dx, int64_t dy, int64_t cx, int64_t cy) {
    if (std::llabs(cx) > MaxEdgeDelta || std::llabs(cy) > MaxEdgeDelta ||
        std::llabs(dx - cx) > MaxEdgeDelta || std::llabs(dy - cy) > MaxEdgeDelta)
      return true;
    double chord = std::hypot(double(dx), double(dy));
    if (chord == 0) return true;
    // Twice the area of the triangle start, control, end over the chord: the
    // control point's distance from the chord's line.
    double off = std::fabs(double(dx) * double(cy) - double(dy) * double(cx)) / chord;
    return off < StraightOffset;
  }

  const TFlashLineStyle& pattern_;
  TSWFShapeRecordList& out_;
  bool gapAsMove_;
  uint16_t gapStyle_;
  bool clearFills_;
  bool dash_ = true;
  double carry_ = 0;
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
