// The four kinds of shape record (end, style change, straight edge, curved
// edge), their copying and the reader of a record list.
#pragma once

#include <cstdint>
#include <memory>

#include "output/BitsEngine.h"
#include "swf/ShapeStyles.h"

class TSWFDefineShape;

// RecordKind values.
namespace shaperecord {
constexpr uint8_t End = 0;
constexpr uint8_t StyleChange = 1;
constexpr uint8_t StraightEdge = 2;
constexpr uint8_t CurvedEdge = 3;
}  // namespace shaperecord

class TSWFShapeRecord {
 public:
  virtual ~TSWFShapeRecord() = default;
  uint8_t RecordKind;

  // Copies the fields of a record of the same class (nothing here).
  virtual void Assign(const TSWFShapeRecord&) {}
  virtual void Write(TBitsEngine& be) = 0;

 protected:
  explicit TSWFShapeRecord(uint8_t kind) : RecordKind(kind) {}
};

// ENDSHAPERECORD: six zero bits.
class TSWFEndShapeRecord : public TSWFShapeRecord {
 public:
  TSWFEndShapeRecord() : TSWFShapeRecord(shaperecord::End) {}
  void Write(TBitsEngine& be) override;
};

// STRAIGHTEDGERECORD: a line by (DeltaX, DeltaY) twips from the pen.
class TSWFStraightEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFStraightEdgeRecord() : TSWFShapeRecord(shaperecord::StraightEdge) {}
  TSWFStraightEdgeRecord(int32_t dx, int32_t dy)
      : TSWFShapeRecord(shaperecord::StraightEdge), DeltaX(dx), DeltaY(dy) {}
  int32_t DeltaX = 0;
  int32_t DeltaY = 0;

  void Assign(const TSWFShapeRecord& source) override;
  // A line with one zero delta takes the short horizontal/vertical form (a
  // zero-length edge is a vertical line of length 0). Throws EShapeError when
  // a delta does not fit the 17-bit field (magnitude 65536 or more).
  void Write(TBitsEngine& be) override;

 protected:
  explicit TSWFStraightEdgeRecord(uint8_t kind) : TSWFShapeRecord(kind) {}
};

// STYLECHANGERECORD. The move-to point (absolute twips within the shape) is
// kept in the inherited DeltaX and DeltaY.
class TSWFStyleChangeRecord : public TSWFStraightEdgeRecord {
 public:
  TSWFStyleChangeRecord() : TSWFStraightEdgeRecord(shaperecord::StyleChange) {}
  // Index widths; the shape tag sets them before writing, and Write replaces
  // them by the widths of the new styles when the record brings some.
  uint8_t NumFillBits = 0;
  uint8_t NumLineBits = 0;
  // 0 = none, else 1-based into the current style arrays.
  uint16_t FillStyle0 = 0;
  uint16_t FillStyle1 = 0;
  uint16_t LineStyle = 0;
  std::unique_ptr<TSWFFillStyleList> NewFillStyles;
  std::unique_ptr<TSWFLineStyleList> NewLineStyles;
  bool StateFillStyle0 = false;
  bool StateFillStyle1 = false;
  bool StateLineStyle = false;
  bool StateMoveTo = false;
  bool StateNewStyles = false;
  // Colours of the new styles as RGBA; set by the shape tag.
  bool HasAlpha = false;
  // New line styles as LINESTYLE2; set by the shape tag (DefineShape4).
  bool UseLineStyle2 = false;

  // Store the index and set the matching state flag.
  void SetFillStyle0(uint16_t index);
  void SetFillStyle1(uint16_t index);
  void SetLineStyle(uint16_t index);
  // The new-style lists, created on first use; every call sets StateNewStyles.
  TSWFFillStyleList& GetNewFillStyles();
  TSWFLineStyleList& GetNewLineStyles();

  // Copies the move point, the bit counts, the indices, the five state flags
  // and, with StateNewStyles, copies of the new styles.
  void Assign(const TSWFShapeRecord& source) override;
  // A record that selects no style is written with a move-to so it never
  // reads as an end record. Throws EShapeError when the move does not fit
  // UB[5] bits or an index does not fit its width.
  void Write(TBitsEngine& be) override;
};

// CURVEDEDGERECORD: a quadratic curve through the control point
// (ControlDeltaX, ControlDeltaY) from the pen to the anchor, both relative.
class TSWFCurvedEdgeRecord : public TSWFShapeRecord {
 public:
  TSWFCurvedEdgeRecord() : TSWFShapeRecord(shaperecord::CurvedEdge) {}
  int32_t AnchorDeltaX = 0;
  int32_t AnchorDeltaY = 0;
  int32_t ControlDeltaX = 0;
  int32_t ControlDeltaY = 0;

  void Assign(const TSWFShapeRecord& source) override;
  // Writes nothing when all four deltas are 0. Throws EShapeError when a
  // delta does not fit the 17-bit field.
  void Write(TBitsEngine& be) override;
};

using TSWFShapeRecordList = TSWFShapeList<TSWFShapeRecord>;

// A new record of the given RecordKind; EShapeError for an unknown kind.
std::unique_ptr<TSWFShapeRecord> CreateShapeRecord(uint8_t kind);

// Appends to target a copy of every record of source; an empty source clears
// target.
void CopyShapeRecords(const TSWFShapeRecordList& source, TSWFShapeRecordList& target);

// Parses shape records up to and including the end record and appends them
// (owned) to target. numFillBits and numLineBits are the index widths in force
// at the start. shape gives the colour form of new styles (its HasAlpha; RGBA
// without a shape) and their line-style form (LINESTYLE2 for tag code 83).
// Ends with the engine aligned.
void ReadShapeRecords(TBitsEngine& be, TSWFShapeRecordList& target, uint8_t numFillBits,
                      const TSWFDefineShape* shape, uint8_t numLineBits);
