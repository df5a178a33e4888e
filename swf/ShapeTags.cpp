/*
 * Copies, parses and writes the bodies of the shape definition tags. ReadBody and WriteBody share
 * one order: character ID, bounds, the extra-header hook that only DefineShape4 fills, fill
 * styles, line styles, the two index-width nibbles, then shape records. WriteBody keeps
 * style-change records consistent with the tag by giving each one the tag's alpha flag, line-style
 * form and index widths before writing it. DefineShape4 recomputes its stroke-scaling flags from
 * LineStyles on every write.
 */
#include "swf/ShapeTags.h"

#include "swf/SWFConst.h"

// ---------------------------------------------------------------- TSWFDefineShape

void TSWFDefineShape::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineShape*>(&source);
  if (!s) return;
  // Each list is cleared and refilled with owned copies, so the target never refers to the
  // source's objects.
  Records.Clear();
  CopyShapeRecords(s->Records, Records);
  FillStyles.Clear();
  for (TSWFFillStyle* f : s->FillStyles) FillStyles.Add(CopyFillStyle(*f));
  HasAlpha = s->HasAlpha;
  LineStyles.Clear();
  for (TSWFLineStyle* l : s->LineStyles) LineStyles.Add(CopyLineStyle(*l));
  ShapeBounds.Assign(s->ShapeBounds);
  CharacterId = s->CharacterId;
}

void TSWFDefineShape::ReadBody(TBitsEngine& be) {
  int64_t start = be.Stream.Position();
  Records.Clear();
  FillStyles.Clear();
  LineStyles.Clear();
  // Any other tag code leaves HasAlpha as it was.
  if (TagCode == tag::DefineShape || TagCode == tag::DefineShape2)
    HasAlpha = false;
  else if (TagCode == tag::DefineShape3 || TagCode == tag::DefineShape4)
    HasAlpha = true;
  CharacterId = be.ReadUI16();
  ReadShapeRect(be, ShapeBounds);
  ReadExtraHeader(be);
  ReadFillStyleArray(be, FillStyles, HasAlpha);
  ReadLineStyleArray(be, LineStyles, HasAlpha, TagCode == tag::DefineShape4);
  // The upper nibble is the fill index width and the lower nibble the line index width, e.g. 0x21
  // gives 2 and 1.
  uint8_t bits = be.ReadUI8();
  ReadShapeRecords(be, Records, static_cast<uint8_t>(bits >> 4), this,
                   static_cast<uint8_t>(bits & 15));
  int64_t end = start + static_cast<int64_t>(BodySize);
  if (be.Stream.Position() > end) throw EShapeError("Shape data runs past the end of its tag");
  // Seeking to the declared end skips any bytes left after the records.
  be.Stream.SetPosition(end);
}

void TSWFDefineShape::WriteBody(TBitsEngine& be) {
  bool lineStyle2 = TagCode == tag::DefineShape4;
  be.WriteUI16(CharacterId);
  WriteShapeRect(be, ShapeBounds);
  WriteExtraHeader(be);
  WriteFillStyleArray(be, FillStyles, HasAlpha);
  WriteLineStyleArray(be, LineStyles, HasAlpha, lineStyle2);
  auto fillBits = BitLength(static_cast<uint32_t>(FillStyles.Count()));
  auto lineBits = BitLength(static_cast<uint32_t>(LineStyles.Count()));
  be.WriteBits(fillBits, 4);
  be.WriteBits(lineBits, 4);
  if (Records.Empty()) {
    TSWFEndShapeRecord().Write(be);
  } else {
    std::size_t last = Records.Count() - 1;
    for (std::size_t i = 0; i <= last; ++i) {
      TSWFShapeRecord* rec = Records[i];
      auto* sc = dynamic_cast<TSWFStyleChangeRecord*>(rec);
      if (sc) {
        sc->HasAlpha = HasAlpha;
        sc->UseLineStyle2 = lineStyle2;
        sc->NumFillBits = fillBits;
        sc->NumLineBits = lineBits;
        if (!sc->StateNewStyles) {
          // A zero index width cannot carry a selection, so style flags that would need one are
          // cleared.
          if (fillBits == 0) sc->StateFillStyle0 = sc->StateFillStyle1 = false;
          if (lineBits == 0) sc->StateLineStyle = false;
        }
      }
      bool isEnd = dynamic_cast<TSWFEndShapeRecord*>(rec) != nullptr;
      // End records inside the list (a copied outline, for instance) would end
      // the shape early; only the final one is written.
      if (!isEnd || i == last) rec->Write(be);
      // Records after a new-styles record use the widths that record holds, since its new arrays
      // change the index widths.
      if (sc && sc->StateNewStyles) {
        fillBits = sc->NumFillBits;
        lineBits = sc->NumLineBits;
      }
    }
    if (dynamic_cast<TSWFEndShapeRecord*>(Records[last]) == nullptr) TSWFEndShapeRecord().Write(be);
  }
  be.AlignBits(true);
}

// ---------------------------------------------------------------- TSWFDefineShape4

void TSWFDefineShape4::Assign(const TBasedSWFObject& source) {
  TSWFDefineShape::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineShape4*>(&source)) {
    EdgeBounds.Assign(s->EdgeBounds);
    UsesNonScalingStrokes = s->UsesNonScalingStrokes;
    UsesScalingStrokes = s->UsesScalingStrokes;
  }
}

void TSWFDefineShape4::ReadExtraHeader(TBitsEngine& be) {
  ReadShapeRect(be, EdgeBounds);
  uint8_t flags = be.ReadUI8();
  UsesNonScalingStrokes = (flags & 0x02) != 0;
  UsesScalingStrokes = (flags & 0x01) != 0;
}

void TSWFDefineShape4::WriteExtraHeader(TBitsEngine& be) {
  WriteShapeRect(be, EdgeBounds);
  // Both flags start false, so an empty LineStyles writes 0, and a plain TSWFLineStyle counts as a
  // scaling stroke.
  UsesNonScalingStrokes = false;
  UsesScalingStrokes = false;
  for (TSWFLineStyle* l : LineStyles) {
    auto* l2 = dynamic_cast<TSWFLineStyle2*>(l);
    if (l2 && (l2->NoHScaleFlag || l2->NoVScaleFlag))
      UsesNonScalingStrokes = true;
    else
      UsesScalingStrokes = true;
  }
  // For example, one non-scaling and one scaling style give 3.
  be.WriteUI8(static_cast<uint8_t>((UsesNonScalingStrokes ? 2 : 0) + (UsesScalingStrokes ? 1 : 0)));
}
