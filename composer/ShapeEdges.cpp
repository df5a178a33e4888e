#include "composer/ShapeEdges.h"

#include <cmath>
#include <cstdlib>
#include <memory>

#include "composer/Movie.h"
#include "output/SWFTools.h"

namespace {

// The largest delta one edge record carries on an axis.
constexpr int64_t MaxEdgeDelta = 65535;

int32_t Round(double v) {
  return static_cast<int32_t>(RoundHalfEven(v));
}

bool SameSign(int32_t a, int32_t b) {
  return (a < 0 && b < 0) || (a > 0 && b > 0);
}

}  // namespace

TFlashEdges::TFlashEdges(TSWFShapeRecordList& records, TFlashMovie* movie)
    : Records(records), Movie(movie) {
  EnableFillStyle1();
}

int32_t TFlashEdges::UnitFactor() const {
  if (IgnoreMovieUnits || !Movie) return 1;
  return Movie->UnitFactor;
}

TSWFStyleChangeRecord* TFlashEdges::CurrentStyleChange() {
  TSWFShapeRecord* last = Records.Last();
  if (last && last->RecordKind == shaperecord::StyleChange)
    return static_cast<TSWFStyleChangeRecord*>(last);
  return Records.Add(std::make_unique<TSWFStyleChangeRecord>());
}

void TFlashEdges::EnableFillStyle1() {
  CurrentStyleChange()->StateFillStyle1 = true;
}

TSWFStyleChangeRecord* TFlashEdges::MoveTo(int32_t x, int32_t y) {
  TSWFStyleChangeRecord* r = CurrentStyleChange();
  int32_t f = UnitFactor();
  int32_t tx = static_cast<int32_t>(static_cast<int64_t>(x) * f);
  int32_t ty = static_cast<int32_t>(static_cast<int64_t>(y) * f);
  if (tx == PenX && ty == PenY && Records.Count() <= 1) return r;
  PenX = tx;
  PenY = ty;
  r->StateMoveTo = true;
  r->DeltaX = tx;
  r->DeltaY = ty;
  StartX = PenX;
  StartY = PenY;
  return r;
}

bool TFlashEdges::MergeWithLast(int32_t dx, int32_t dy) {
  TSWFShapeRecord* lastRec = Records.Last();
  // Only a real straight edge: a style-change record shares the class.
  if (!lastRec || lastRec->RecordKind != shaperecord::StraightEdge) return false;
  auto* last = static_cast<TSWFStraightEdgeRecord*>(lastRec);
  int64_t lx = last->DeltaX, ly = last->DeltaY;
  if (lx == 0 && dx == 0 && SameSign(last->DeltaY, dy) && std::llabs(ly + dy) < MaxEdgeDelta) {
    last->DeltaY = static_cast<int32_t>(ly + dy);
    return true;
  }
  if (ly == 0 && dy == 0 && SameSign(last->DeltaX, dx) && std::llabs(lx + dx) < MaxEdgeDelta) {
    last->DeltaX = static_cast<int32_t>(lx + dx);
    return true;
  }
  if (dx == lx && dy == ly && RoundHalfEven(std::hypot(2.0 * dx, 2.0 * dy)) < MaxEdgeDelta) {
    last->DeltaX = static_cast<int32_t>(2 * lx);
    last->DeltaY = static_cast<int32_t>(2 * ly);
    return true;
  }
  return false;
}

TSWFStraightEdgeRecord* TFlashEdges::LineDelta(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return nullptr;
  int64_t f = UnitFactor();
  int64_t tx = dx * f, ty = dy * f;
  TSWFStraightEdgeRecord* result = nullptr;
  // A merged edge stays within one record, so only short offsets can merge.
  bool merged = MergeEdges && std::llabs(tx) <= MaxEdgeDelta && std::llabs(ty) <= MaxEdgeDelta &&
                MergeWithLast(static_cast<int32_t>(tx), static_cast<int32_t>(ty));
  if (!merged) {
    // As many pieces as the longer axis needs; the pieces sum exactly to the
    // offset because each one is the difference of two rounded positions.
    int64_t nx = (std::llabs(tx) + MaxEdgeDelta - 1) / MaxEdgeDelta;
    int64_t ny = (std::llabs(ty) + MaxEdgeDelta - 1) / MaxEdgeDelta;
    int64_t n = std::max(nx, ny);
    double sx = static_cast<double>(tx) / static_cast<double>(n);
    double sy = static_cast<double>(ty) / static_cast<double>(n);
    for (int64_t i = 1; i <= n; ++i) {
      int32_t px = Round(sx * static_cast<double>(i)) - Round(sx * static_cast<double>(i - 1));
      int32_t py = Round(sy * static_cast<double>(i)) - Round(sy * static_cast<double>(i - 1));
      result = Records.Add(std::make_unique<TSWFStraightEdgeRecord>(px, py));
    }
  }
  PenX = static_cast<int32_t>(PenX + tx);
  PenY = static_cast<int32_t>(PenY + ty);
  return result;
}

void TFlashEdges::RectangleDelta(int32_t width, int32_t height) {
  LineDelta(width, 0);
  LineDelta(0, height);
  LineDelta(-width, 0);
  LineDelta(0, -height);
}

namespace {

// Appends the curve (in twips, relative to the pen), halving it until every
// delta fits one record; returns the last record.
TSWFCurvedEdgeRecord* AddCurve(TSWFShapeRecordList& records, int64_t cx, int64_t cy, int64_t ax,
                               int64_t ay) {
  auto fits = [](int64_t v) { return std::llabs(v) <= MaxEdgeDelta; };
  if (fits(cx) && fits(cy) && fits(ax) && fits(ay)) {
    auto rec = std::make_unique<TSWFCurvedEdgeRecord>();
    rec->ControlDeltaX = static_cast<int32_t>(cx);
    rec->ControlDeltaY = static_cast<int32_t>(cy);
    rec->AnchorDeltaX = static_cast<int32_t>(ax);
    rec->AnchorDeltaY = static_cast<int32_t>(ay);
    return records.Add(std::move(rec));
  }
  // Split at the middle: the halves' control points are the midpoints of the
  // control polygon's legs, and they meet at the curve's middle point.
  int64_t ex = cx + ax, ey = cy + ay;  // end point
  int64_t c1x = RoundHalfEven(cx / 2.0), c1y = RoundHalfEven(cy / 2.0);
  int64_t mx = RoundHalfEven((2.0 * cx + ex) / 4.0), my = RoundHalfEven((2.0 * cy + ey) / 4.0);
  int64_t c2x = RoundHalfEven((cx + ex) / 2.0), c2y = RoundHalfEven((cy + ey) / 2.0);
  AddCurve(records, c1x, c1y, mx - c1x, my - c1y);
  return AddCurve(records, c2x - mx, c2y - my, ex - c2x, ey - c2y);
}

}  // namespace

TSWFCurvedEdgeRecord* TFlashEdges::CurveDelta(int32_t cx, int32_t cy, int32_t ax, int32_t ay) {
  if (cx == 0 && cy == 0 && ax == 0 && ay == 0) return nullptr;
  int64_t f = UnitFactor();
  int64_t tcx = cx * f, tcy = cy * f, tax = ax * f, tay = ay * f;
  TSWFCurvedEdgeRecord* rec = AddCurve(Records, tcx, tcy, tax, tay);
  PenX = static_cast<int32_t>(PenX + tcx + tax);
  PenY = static_cast<int32_t>(PenY + tcy + tay);
  return rec;
}

TSWFEndShapeRecord* TFlashEdges::EndEdges() {
  return Records.Add(std::make_unique<TSWFEndShapeRecord>());
}
