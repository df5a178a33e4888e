/*
 * Writes the four shape record kinds bit by bit and reads a record list back into owned objects.
 * Edge and move widths come from the largest delta and are checked against the fixed field sizes
 * before the field is written, so an oversized value throws EShapeError. Style-change records
 * carry the fill and line index widths, and new style arrays switch those widths for the records
 * that follow.
 */
#include "swf/ShapeRecords.h"

#include <string>

#include "output/SWFTools.h"
#include "swf/SWFConst.h"
#include "swf/ShapeTags.h"

namespace {

// Bit count of an edge record's deltas: NumBits is UB[4] holding n - 2.
constexpr int MaxEdgeBits = 17;
// Bit count of a move-to, held in UB[5].
constexpr int MaxMoveBits = 31;

// n is the signed width of the largest delta. The UB[4] field stores n - 2, so 17 is the widest an
// edge can use.
void CheckEdgeBits(int n) {
  if (n > MaxEdgeBits)
    throw EShapeError("A shape edge is too long for its record (deltas must stay below 65536)");
}

// An index of the given width holds 0 to 2^bits - 1, so 2 bits allow 0..3 and index 4 throws. From
// 16 bits on, every uint16_t fits, and skipping the check also keeps the shift in range.
void CheckIndex(uint16_t index, uint8_t bits, const char* what) {
  if (bits < 16 && index >= (1u << bits))
    throw EShapeError(std::string(what) + " index " + std::to_string(index) + " does not fit in " +
                      std::to_string(bits) + " bits");
}

}  // namespace

// Six zero bits: the non-edge flag followed by five clear state flags, which is how the reader
// recognises the end.
void TSWFEndShapeRecord::Write(TBitsEngine& be) {
  be.WriteBits(0, 6);
}

// ---------------------------------------------------------------- straight edge

void TSWFStraightEdgeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFShapeRecord::Assign(source);
  if (auto* s = dynamic_cast<const TSWFStraightEdgeRecord*>(&source)) {
    DeltaX = s->DeltaX;
    DeltaY = s->DeltaY;
  }
}

void TSWFStraightEdgeRecord::Write(TBitsEngine& be) {
  // One width serves both deltas. A width of 0 is raised to 2, the smallest the n - 2 field can
  // express.
  int n = BitsNeeded(MaxAbs(DeltaX, DeltaY), 1);
  if (n == 0) n = 2;
  CheckEdgeBits(n);
  be.WriteBit(true);  // edge
  be.WriteBit(true);  // straight
  be.WriteBits(static_cast<uint32_t>(n - 2), 4);
  // When both deltas are nonzero, the general form writes two fields. Otherwise one field follows
  // a vertical flag: (0, 40) is vertical with 40, and (0, 0) is vertical with 0.
  if (DeltaX != 0 && DeltaY != 0) {
    be.WriteBit(true);  // general line
    be.WriteBits(static_cast<uint32_t>(DeltaX), n);
    be.WriteBits(static_cast<uint32_t>(DeltaY), n);
  } else {
    be.WriteBit(false);
    be.WriteBit(DeltaX == 0);  // vertical
    be.WriteBits(static_cast<uint32_t>(DeltaX != 0 ? DeltaX : DeltaY), n);
  }
}

// ---------------------------------------------------------------- style change

void TSWFStyleChangeRecord::SetFillStyle0(uint16_t index) {
  FillStyle0 = index;
  StateFillStyle0 = true;
}

void TSWFStyleChangeRecord::SetFillStyle1(uint16_t index) {
  FillStyle1 = index;
  StateFillStyle1 = true;
}

void TSWFStyleChangeRecord::SetLineStyle(uint16_t index) {
  LineStyle = index;
  StateLineStyle = true;
}

// Created once and kept. A call for only fills still sets StateNewStyles, and Write then emits an
// empty line array.
TSWFFillStyleList& TSWFStyleChangeRecord::GetNewFillStyles() {
  if (!NewFillStyles) NewFillStyles = std::make_unique<TSWFFillStyleList>();
  StateNewStyles = true;
  return *NewFillStyles;
}

TSWFLineStyleList& TSWFStyleChangeRecord::GetNewLineStyles() {
  if (!NewLineStyles) NewLineStyles = std::make_unique<TSWFLineStyleList>();
  StateNewStyles = true;
  return *NewLineStyles;
}

void TSWFStyleChangeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFStraightEdgeRecord::Assign(source);
  auto* s = dynamic_cast<const TSWFStyleChangeRecord*>(&source);
  if (!s) return;
  NumFillBits = s->NumFillBits;
  NumLineBits = s->NumLineBits;
  FillStyle0 = s->FillStyle0;
  FillStyle1 = s->FillStyle1;
  LineStyle = s->LineStyle;
  StateFillStyle0 = s->StateFillStyle0;
  StateFillStyle1 = s->StateFillStyle1;
  StateLineStyle = s->StateLineStyle;
  StateMoveTo = s->StateMoveTo;
  StateNewStyles = s->StateNewStyles;
  // The target's new-style lists are made if needed and emptied before the copies go in. A source
  // lacking one of the lists therefore leaves that list empty rather than keeping old entries.
  if (s->StateNewStyles) {
    TSWFFillStyleList& fills = GetNewFillStyles();
    fills.Clear();
    if (s->NewFillStyles)
      for (TSWFFillStyle* f : *s->NewFillStyles) fills.Add(CopyFillStyle(*f));
    TSWFLineStyleList& lines = GetNewLineStyles();
    lines.Clear();
    if (s->NewLineStyles)
      for (TSWFLineStyle* l : *s->NewLineStyles) lines.Add(CopyLineStyle(*l));
  }
}

void TSWFStyleChangeRecord::Write(TBitsEngine& be) {
  be.WriteBit(false);  // not an edge
  be.WriteBit(StateNewStyles);
  be.WriteBit(StateLineStyle);
  be.WriteBit(StateFillStyle1);
  be.WriteBit(StateFillStyle0);
  // Without any style selection the record must carry a move, or its five
  // flags would all be 0 and it would read as the end record.
  bool move = (StateFillStyle0 || StateFillStyle1 || StateLineStyle) ? StateMoveTo : true;
  be.WriteBit(move);
  if (move) {
    int n = BitsNeeded(MaxAbs(DeltaX, DeltaY), 1);
    if (n > MaxMoveBits) throw EShapeError("A shape move-to point is too far away for its record");
    be.WriteBits(static_cast<uint32_t>(n), 5);
    be.WriteBits(static_cast<uint32_t>(DeltaX), n);
    be.WriteBits(static_cast<uint32_t>(DeltaY), n);
  }
  // Indices use the widths held on entry; the NumFillBits and NumLineBits replaced below are
  // written after them.
  if (StateFillStyle0) {
    CheckIndex(FillStyle0, NumFillBits, "Fill style");
    be.WriteBits(FillStyle0, NumFillBits);
  }
  if (StateFillStyle1) {
    CheckIndex(FillStyle1, NumFillBits, "Fill style");
    be.WriteBits(FillStyle1, NumFillBits);
  }
  if (StateLineStyle) {
    CheckIndex(LineStyle, NumLineBits, "Line style");
    be.WriteBits(LineStyle, NumLineBits);
  }
  if (StateNewStyles) {
    be.AlignBits(true);
    TSWFFillStyleList noFills;
    TSWFLineStyleList noLines;
    // A list that was never created is written as an empty array, so the record always carries
    // both arrays.
    const TSWFFillStyleList& fills = NewFillStyles ? *NewFillStyles : noFills;
    const TSWFLineStyleList& lines = NewLineStyles ? *NewLineStyles : noLines;
    WriteFillStyleArray(be, fills, HasAlpha);
    WriteLineStyleArray(be, lines, HasAlpha, UseLineStyle2);
    be.AlignBits(true);
    // The new widths come from the sizes of the new arrays. They are stored back in the record and
    // written in two 4-bit fields.
    NumFillBits = BitLength(static_cast<uint32_t>(fills.Count()));
    NumLineBits = BitLength(static_cast<uint32_t>(lines.Count()));
    be.WriteBits(NumFillBits, 4);
    be.WriteBits(NumLineBits, 4);
  }
}

// ---------------------------------------------------------------- curved edge

void TSWFCurvedEdgeRecord::Assign(const TSWFShapeRecord& source) {
  TSWFShapeRecord::Assign(source);
  if (auto* s = dynamic_cast<const TSWFCurvedEdgeRecord*>(&source)) {
    AnchorDeltaX = s->AnchorDeltaX;
    AnchorDeltaY = s->AnchorDeltaY;
    ControlDeltaX = s->ControlDeltaX;
    ControlDeltaY = s->ControlDeltaY;
  }
}

void TSWFCurvedEdgeRecord::Write(TBitsEngine& be) {
  // A curve with all four deltas at 0 produces no bits, so it drops out of the written list.
  if (AnchorDeltaX == 0 && AnchorDeltaY == 0 && ControlDeltaX == 0 && ControlDeltaY == 0) return;
  int n = BitsNeeded(MaxAbs(ControlDeltaX, ControlDeltaY, AnchorDeltaX, AnchorDeltaY), 1);
  CheckEdgeBits(n);
  be.WriteBit(true);   // edge
  be.WriteBit(false);  // curved
  be.WriteBits(static_cast<uint32_t>(n - 2), 4);
  be.WriteBits(static_cast<uint32_t>(ControlDeltaX), n);
  be.WriteBits(static_cast<uint32_t>(ControlDeltaY), n);
  be.WriteBits(static_cast<uint32_t>(AnchorDeltaX), n);
  be.WriteBits(static_cast<uint32_t>(AnchorDeltaY), n);
}

// ---------------------------------------------------------------- lists

std::unique_ptr<TSWFShapeRecord> CreateShapeRecord(uint8_t kind) {
  switch (kind) {
    case shaperecord::End:
      return std::make_unique<TSWFEndShapeRecord>();
    case shaperecord::StyleChange:
      return std::make_unique<TSWFStyleChangeRecord>();
    case shaperecord::StraightEdge:
      return std::make_unique<TSWFStraightEdgeRecord>();
    case shaperecord::CurvedEdge:
      return std::make_unique<TSWFCurvedEdgeRecord>();
    default:
      throw EShapeError("Unknown shape record kind " + std::to_string(kind));
  }
}

void CopyShapeRecords(const TSWFShapeRecordList& source, TSWFShapeRecordList& target) {
  if (source.Empty()) {
    target.Clear();
    return;
  }
  // Each copy is made from the source's RecordKind, so Assign's dynamic_cast finds the same class.
  // An unknown kind throws before that record is added.
  for (TSWFShapeRecord* r : source) {
    auto copy = CreateShapeRecord(r->RecordKind);
    copy->Assign(*r);
    target.Add(std::move(copy));
  }
}

void ReadShapeRecords(TBitsEngine& be, TSWFShapeRecordList& target, uint8_t numFillBits,
                      const TSWFDefineShape* shape, uint8_t numLineBits) {
  // Without a shape, new styles read as RGBA and line styles in the first form.
  bool hasAlpha = shape ? shape->HasAlpha : true;
  bool lineStyle2 = shape && shape->TagCode == tag::DefineShape4;
  for (;;) {
    // A leading 1 marks an edge. Its next bit picks straight or curved, then UB[4] holds the width
    // less 2; a field of 3 gives n = 5.
    if (be.ReadBit()) {
      bool straight = be.ReadBit();
      int n = static_cast<int>(be.ReadBits(4)) + 2;
      if (straight) {
        auto edge = std::make_unique<TSWFStraightEdgeRecord>();
        // The general-line flag sets both deltas. Otherwise the vertical flag picks DeltaY or
        // DeltaX, and the other stays 0.
        if (be.ReadBit()) {
          edge->DeltaX = be.ReadSignedBits(n);
          edge->DeltaY = be.ReadSignedBits(n);
        } else if (be.ReadBit()) {
          edge->DeltaY = be.ReadSignedBits(n);
        } else {
          edge->DeltaX = be.ReadSignedBits(n);
        }
        target.Add(std::move(edge));
      } else {
        auto curve = std::make_unique<TSWFCurvedEdgeRecord>();
        curve->ControlDeltaX = be.ReadSignedBits(n);
        curve->ControlDeltaY = be.ReadSignedBits(n);
        curve->AnchorDeltaX = be.ReadSignedBits(n);
        curve->AnchorDeltaY = be.ReadSignedBits(n);
        target.Add(std::move(curve));
      }
      continue;
    }
    // The five flags in written order are new styles 0x10, line style 0x08, fill 1 0x04, fill 0
    // 0x02 and move 0x01; all clear is the end record.
    uint32_t flags = be.ReadBits(5);
    if (flags == 0) {
      target.Add(std::make_unique<TSWFEndShapeRecord>());
      break;
    }
    auto sc = std::make_unique<TSWFStyleChangeRecord>();
    sc->HasAlpha = hasAlpha;
    sc->UseLineStyle2 = lineStyle2;
    sc->NumFillBits = numFillBits;
    sc->NumLineBits = numLineBits;
    if (flags & 0x01) {
      sc->StateMoveTo = true;
      // A move uses its own UB[5] width, independent of the edge widths.
      int n = static_cast<int>(be.ReadBits(5));
      sc->DeltaX = be.ReadSignedBits(n);
      sc->DeltaY = be.ReadSignedBits(n);
    }
    if (flags & 0x02) sc->SetFillStyle0(static_cast<uint16_t>(be.ReadBits(numFillBits)));
    if (flags & 0x04) sc->SetFillStyle1(static_cast<uint16_t>(be.ReadBits(numFillBits)));
    if (flags & 0x08) sc->SetLineStyle(static_cast<uint16_t>(be.ReadBits(numLineBits)));
    // After the new arrays comes a byte holding the fill width in its high nibble and the line
    // width in its low one. Both replace the widths for every later record read in this call.
    if (flags & 0x10) {
      be.AlignBits(false);
      ReadFillStyleArray(be, sc->GetNewFillStyles(), hasAlpha);
      ReadLineStyleArray(be, sc->GetNewLineStyles(), hasAlpha, lineStyle2);
      be.AlignBits(false);
      uint8_t bits = be.ReadUI8();
      numFillBits = static_cast<uint8_t>(bits >> 4);
      numLineBits = static_cast<uint8_t>(bits & 15);
      sc->NumFillBits = numFillBits;
      sc->NumLineBits = numLineBits;
    }
    target.Add(std::move(sc));
  }
  be.AlignBits(false);
}
