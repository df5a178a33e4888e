// Shape records as short text, for tests that compare outlines.
#pragma once

#include <memory>
#include <string>

#include "TestUtil.h"
#include "composer/Shape.h"
#include "swf/SWFConst.h"
#include "swf/ShapeRecords.h"
#include "swf/ShapeTags.h"

// "S" (with " m x,y" for a move and the selections made), "E dx,dy",
// "C cx,cy ax,ay" or "End".
inline std::string Describe(const TSWFShapeRecord& r) {
  switch (r.RecordKind) {
    case shaperecord::StyleChange: {
      auto& s = static_cast<const TSWFStyleChangeRecord&>(r);
      std::string out = "S";
      if (s.StateMoveTo) out += " m" + std::to_string(s.DeltaX) + "," + std::to_string(s.DeltaY);
      if (s.StateFillStyle0) out += " f0=" + std::to_string(s.FillStyle0);
      if (s.StateFillStyle1) out += " f1=" + std::to_string(s.FillStyle1);
      if (s.StateLineStyle) out += " l=" + std::to_string(s.LineStyle);
      return out;
    }
    case shaperecord::StraightEdge: {
      auto& e = static_cast<const TSWFStraightEdgeRecord&>(r);
      return "E " + std::to_string(e.DeltaX) + "," + std::to_string(e.DeltaY);
    }
    case shaperecord::CurvedEdge: {
      auto& c = static_cast<const TSWFCurvedEdgeRecord&>(r);
      return "C " + std::to_string(c.ControlDeltaX) + "," + std::to_string(c.ControlDeltaY) + " " +
             std::to_string(c.AnchorDeltaX) + "," + std::to_string(c.AnchorDeltaY);
    }
    default:
      return "End";
  }
}

// The records joined by " | ".
inline std::string Describe(const TSWFShapeRecordList& list) {
  std::string out;
  for (TSWFShapeRecord* r : list) out += (out.empty() ? "" : " | ") + Describe(*r);
  return out;
}

// Reads the tag a shape writes with the shape tag class of its code, writes
// it again and checks both writes are equal; returns the parsed tag.
inline std::unique_ptr<TSWFDefineShape> ReadBack(TFlashShape& shape) {
  Bytes first = WriteToBytes(shape);
  TMemoryStream ms(first);
  TBitsEngine be(ms);
  TSWFTagHeader h = ReadTagHeader(be);
  std::unique_ptr<TSWFDefineShape> tag;
  if (h.Code == tag::DefineShape4)
    tag = std::make_unique<TSWFDefineShape4>();
  else
    tag = std::make_unique<TSWFDefineShape3>();
  tag->TagCode = h.Code;
  ReadTagBody(*tag, first.data() + h.HeaderLength, h.Length);
  EXPECT_EQ(ToHex(WriteToBytes(*tag)), ToHex(first)) << "round trip of tag " << h.Code;
  return tag;
}
