// The shape definition tags DefineShape, DefineShape2, DefineShape3 and
// DefineShape4, with their styles and records.
#pragma once

#include <cstdint>

#include "output/BasicRecords.h"
#include "output/BitsEngine.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"
#include "swf/ShapeRecords.h"
#include "swf/ShapeStyles.h"

// DefineShape (code 2) and the body shared by all shape tags: the character
// ID, the bounds, the style arrays and the records. HasAlpha decides RGB or
// RGBA for every colour of the tag; the tag passes it to every style and
// style-change record it writes.
class TSWFDefineShape : public TSWFObject {
 public:
  TSWFDefineShape() : TSWFDefineShape(tag::DefineShape, false) {}
  TSWFShapeRecordList Records;
  TSWFFillStyleList FillStyles;
  bool HasAlpha = false;
  TSWFLineStyleList LineStyles;
  TSWFRect ShapeBounds;
  uint16_t CharacterId = 0;

  // Copies the fields; the target's lists are replaced by copies of the
  // source's styles and records.
  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 1; }
  // Parses a body (the lists are cleared first). The colour form follows the
  // tag code: RGB for DefineShape and DefineShape2, RGBA for DefineShape3 and
  // DefineShape4 (HasAlpha is set accordingly). Ends at the body's start plus
  // BodySize.
  void ReadBody(TBitsEngine& be) override;
  // Writes the body. Style-change records of Records are given the tag's
  // alpha flag and the index widths in force, and lose fill (line) selections
  // while no fill (line) styles exist; end records inside the list are
  // dropped and a final end record is always written.
  void WriteBody(TBitsEngine& be) override;
  // The part between ShapeBounds and the style arrays (DefineShape4 only).
  virtual void ReadExtraHeader(TBitsEngine&) {}
  virtual void WriteExtraHeader(TBitsEngine&) {}

 protected:
  TSWFDefineShape(uint16_t code, bool hasAlpha) : HasAlpha(hasAlpha) { TagCode = code; }
};

// DefineShape3 (code 32) with RGBA colours. The same class writes DefineShape2
// when its TagCode is set to 22 and HasAlpha to false.
class TSWFDefineShape3 : public TSWFDefineShape {
 public:
  TSWFDefineShape3() : TSWFDefineShape(tag::DefineShape3, true) {}
  uint8_t RequiredVersion() const override { return 3; }
};

// DefineShape4 (code 83): adds the edge bounds and the stroke-scaling flags;
// line styles are LINESTYLE2.
class TSWFDefineShape4 : public TSWFDefineShape {
 public:
  TSWFDefineShape4() : TSWFDefineShape(tag::DefineShape4, true) {}
  TSWFRect EdgeBounds;
  bool UsesNonScalingStrokes = false;
  bool UsesScalingStrokes = false;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 8; }
  void ReadExtraHeader(TBitsEngine& be) override;
  // RECT EdgeBounds, then the flag byte. Both flags are first recomputed
  // from LineStyles: a style with NoHScaleFlag or NoVScaleFlag is a
  // non-scaling stroke, any other line style a scaling one.
  void WriteExtraHeader(TBitsEngine& be) override;
};
