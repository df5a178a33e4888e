// The pen of a shape: turns moves and line offsets, given in the shape's
// units, into the shape records of a record list it does not own.
#pragma once

#include <cstdint>

#include "swf/ShapeRecords.h"

class TFlashMovie;

class TFlashEdges {
 public:
  // Stores the list and starts it with a style-change record that has
  // StateFillStyle1 set (fill 0); pen and start at (0, 0).
  TFlashEdges(TSWFShapeRecordList& records, TFlashMovie* movie = nullptr);

  int32_t PenX = 0, PenY = 0;
  // Coordinates are twips whatever the movie's units are.
  bool IgnoreMovieUnits = false;
  // Target of the last effective MoveTo, twips.
  int32_t StartX = 0, StartY = 0;
  TSWFShapeRecordList& Records;  // not owned
  TFlashMovie* Movie;            // not owned
  // Straight runs and repeated deltas extend the previous edge instead of
  // adding a new one.
  bool MergeEdges = false;

  // The last record when it is a style-change record, otherwise a new one
  // appended to the list.
  TSWFStyleChangeRecord* CurrentStyleChange();
  void EnableFillStyle1();
  // Moves the pen to (x, y); a move to where the pen stands before anything
  // has been drawn adds nothing. Returns the style-change record used.
  TSWFStyleChangeRecord* MoveTo(int32_t x, int32_t y);
  // A straight line by (dx, dy) from the pen, split into pieces of at most
  // 65535 twips on each axis. Returns the last edge created, or none when
  // the offset is zero or was merged into the previous edge.
  TSWFStraightEdgeRecord* LineDelta(int32_t dx, int32_t dy);
  // The four sides of a rectangle from the pen, clockwise for positive sizes.
  void RectangleDelta(int32_t width, int32_t height);
  // A quadratic curve through the control point (cx, cy) to the anchor
  // (ax, ay), both relative; returns the record, or none when all are zero.
  TSWFCurvedEdgeRecord* CurveDelta(int32_t cx, int32_t cy, int32_t ax, int32_t ay);
  TSWFEndShapeRecord* EndEdges();
  // 1 with IgnoreMovieUnits or without a movie, else the movie's factor.
  int32_t UnitFactor() const;

 private:
  bool MergeWithLast(int32_t dx, int32_t dy);
};
