/*
 * Reads and writes the static text tags DefineText and DefineText2 with their text records, and
 * the DefineEditText field. A DefineText body is read header first: id, bounds, matrix, then glyph
 * and advance widths. Records follow until a zero flags byte. TSWFDefineText passes the widths and
 * the colour form to each TSWFTextRecord, which handles its optional fields and a run of
 * bit-packed glyph entries. On writing, the widths are recomputed from all records before any
 * record is written. DefineEditText uses two flag bytes, then each optional field whose flag is
 * set, in one fixed order.
 */
#include "swf/TextTags.h"

#include <algorithm>

#include "output/SWFTools.h"
#include "swf/ShapeStyles.h"

namespace {

// Text record flags (the first byte).
constexpr uint8_t RecordType = 0x80;
// Bits of a record's flags byte. Write always sets RecordType (0x80), which keeps the byte
// non-zero, since a zero byte ends the record list.
constexpr uint8_t HasFontFlag = 0x08;
constexpr uint8_t HasColorFlag = 0x04;
constexpr uint8_t HasYOffsetFlag = 0x02;
constexpr uint8_t HasXOffsetFlag = 0x01;

}  // namespace

// ---------------------------------------------------------------- TSWFTextRecord

void TSWFTextRecord::Assign(const TSWFTextRecord& source) {
  *this = source;
}

void TSWFTextRecord::Read(TBitsEngine& be, uint8_t flags, bool hasAlpha, uint8_t glyphBits,
                          uint8_t advanceBits) {
  // TSWFDefineText::ReadBody has already consumed the flags byte to tell a record from the end
  // marker. The optional fields follow in this fixed order: font id, colour, X, Y, height.
  HasFont = (flags & HasFontFlag) != 0;
  HasColor = (flags & HasColorFlag) != 0;
  HasYOffset = (flags & HasYOffsetFlag) != 0;
  HasXOffset = (flags & HasXOffsetFlag) != 0;
  if (HasFont) FontId = be.ReadUI16();
  if (HasColor) ReadShapeColor(be, Color, hasAlpha);
  if (HasXOffset) XOffset = static_cast<int16_t>(be.ReadUI16());
  if (HasYOffset) YOffset = static_cast<int16_t>(be.ReadUI16());
  // TextHeight has no flag of its own; it is present exactly when HasFont is.
  if (HasFont) TextHeight = be.ReadUI16();
  // The glyph count is one byte, so a record holds 0 to 255 glyphs.
  uint8_t count = be.ReadUI8();
  Glyphs.resize(count);
  for (auto& g : Glyphs) {
    // Index is read unsigned and Advance as a signed field, each with the widths from the tag
    // header.
    g.Index = be.ReadBits(glyphBits);
    g.Advance = be.ReadSignedBits(advanceBits);
  }
  // Moves to the next byte boundary, where the next record or the end byte starts.
  be.AlignBits(false);
}

void TSWFTextRecord::Write(TBitsEngine& be, bool hasAlpha, uint8_t glyphBits,
                           uint8_t advanceBits) const {
  // The glyph count is written as a single byte below.
  if (Glyphs.size() > 255) throw ETextError("A text record holds more than 255 glyphs");
  // For example, HasFont with HasXOffset gives 0x80 | 0x08 | 0x01 = 0x89.
  be.WriteUI8(static_cast<uint8_t>(
      RecordType | (HasFont ? HasFontFlag : 0) | (HasColor ? HasColorFlag : 0) |
      (HasYOffset ? HasYOffsetFlag : 0) | (HasXOffset ? HasXOffsetFlag : 0)));
  if (HasFont) be.WriteUI16(FontId);
  if (HasColor) WriteShapeColor(be, Color, hasAlpha);
  if (HasXOffset) be.WriteUI16(static_cast<uint16_t>(XOffset));
  if (HasYOffset) be.WriteUI16(static_cast<uint16_t>(YOffset));
  if (HasFont) be.WriteUI16(TextHeight);
  be.WriteUI8(static_cast<uint8_t>(Glyphs.size()));
  for (const auto& g : Glyphs) {
    // Checked before any glyph bits are written, so an entry that does not fit its field throws
    // instead of being written.
    if (BitLength(g.Index) > glyphBits || BitsNeeded(g.Advance, 1) > advanceBits)
      throw ETextError("A glyph entry does not fit the text's field widths");
    be.WriteBits(g.Index, glyphBits);
    be.WriteBits(static_cast<uint32_t>(g.Advance), advanceBits);
  }
  be.AlignBits(true);
}

// ---------------------------------------------------------------- TSWFDefineText

void TSWFDefineText::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineText*>(&source);
  if (!s) return;
  Records = s->Records;
  TextMatrix.Assign(s->TextMatrix);
  TextBounds.Assign(s->TextBounds);
  CharacterId = s->CharacterId;
  GlyphBits = s->GlyphBits;
  AdvanceBits = s->AdvanceBits;
  HasAlpha = s->HasAlpha;
}

void TSWFDefineText::ReadBody(TBitsEngine& be) {
  Records.clear();
  // Other tag codes leave HasAlpha as it was, and HasAlpha decides the colour form each record
  // reads.
  if (TagCode == tag::DefineText)
    HasAlpha = false;
  else if (TagCode == tag::DefineText2)
    HasAlpha = true;
  CharacterId = be.ReadUI16();
  ReadShapeRect(be, TextBounds);
  TextMatrix.SetRec(be.ReadMatrix());
  GlyphBits = be.ReadUI8();
  AdvanceBits = be.ReadUI8();
  // Index and Advance are 32-bit values, so a wider field could not be held in them.
  if (GlyphBits > 32 || AdvanceBits > 32)
    throw ETextError("A text's glyph fields are wider than 32 bits");
  for (;;) {
    uint8_t flags = be.ReadUI8();
    // A zero flags byte ends the records; any other value starts one, and its bits are passed on
    // to Read.
    if (flags == 0) break;
    TSWFTextRecord record;
    record.Read(be, flags, HasAlpha, GlyphBits, AdvanceBits);
    Records.push_back(std::move(record));
  }
}

void TSWFDefineText::WriteBody(TBitsEngine& be) {
  uint32_t maxIndex = 0;
  int32_t maxAdvance = 0;
  // The widths come from the largest index and the largest advance magnitude over every glyph.
  // Each record's check in Write therefore passes for these widths, and the GlyphBits and
  // AdvanceBits read earlier are overwritten.
  for (const auto& r : Records)
    for (const auto& g : r.Glyphs) {
      maxIndex = std::max(maxIndex, g.Index);
      maxAdvance = MaxAbs(maxAdvance, g.Advance);
    }
  GlyphBits = BitLength(maxIndex);
  AdvanceBits = BitsNeeded(maxAdvance, 1);
  if (AdvanceBits > 32) throw ETextError("A glyph advance does not fit its 32-bit field");
  be.WriteUI16(CharacterId);
  WriteShapeRect(be, TextBounds);
  WriteShapeMatrix(be, TextMatrix);
  be.WriteUI8(GlyphBits);
  be.WriteUI8(AdvanceBits);
  for (const auto& r : Records) r.Write(be, HasAlpha, GlyphBits, AdvanceBits);
  // The zero end byte that ReadBody stops at.
  be.WriteUI8(0);
}

// ---------------------------------------------------------------- TSWFDefineEditText

void TSWFDefineEditText::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineEditText*>(&source);
  if (!s) return;
  // The member-wise copy below also takes the source's TagCode and BodySize. They are restored to
  // their values after the base Assign.
  uint16_t code = TagCode;
  uint32_t size = BodySize;
  *this = *s;
  TagCode = code;
  BodySize = size;
}

void TSWFDefineEditText::ReadBody(TBitsEngine& be) {
  CharacterId = be.ReadUI16();
  ReadShapeRect(be, Bounds);
  // Two flag bytes, high bit first: a holds HasText through HasFont, and b holds HasFontClass
  // through UseOutlines. WriteBody packs them with the same masks.
  uint8_t a = be.ReadUI8();
  uint8_t b = be.ReadUI8();
  HasText = (a & 0x80) != 0;
  WordWrap = (a & 0x40) != 0;
  Multiline = (a & 0x20) != 0;
  Password = (a & 0x10) != 0;
  ReadOnly = (a & 0x08) != 0;
  HasTextColor = (a & 0x04) != 0;
  HasMaxLength = (a & 0x02) != 0;
  HasFont = (a & 0x01) != 0;
  HasFontClass = (b & 0x80) != 0;
  AutoSize = (b & 0x40) != 0;
  HasLayout = (b & 0x20) != 0;
  NoSelect = (b & 0x10) != 0;
  Border = (b & 0x08) != 0;
  WasStatic = (b & 0x04) != 0;
  HTML = (b & 0x02) != 0;
  UseOutlines = (b & 0x01) != 0;
  if (HasFont) FontId = be.ReadUI16();
  if (HasFontClass) FontClass = be.ReadString();
  // FontHeight goes with HasFont and comes after FontClass, so a field with only HasFontClass has
  // no height.
  if (HasFont) FontHeight = be.ReadUI16();
  if (HasTextColor) TextColor.SetRGBA(be.ReadRGBA());
  if (HasMaxLength) MaxLength = be.ReadUI16();
  if (HasLayout) {
    Align = be.ReadUI8();
    LeftMargin = be.ReadUI16();
    RightMargin = be.ReadUI16();
    Indent = be.ReadUI16();
    Leading = static_cast<int16_t>(be.ReadUI16());
  }
  // VariableName is present in every body; InitialText only when HasText is set.
  VariableName = be.ReadString();
  if (HasText) InitialText = be.ReadString();
}

void TSWFDefineEditText::WriteBody(TBitsEngine& be) {
  be.WriteUI16(CharacterId);
  WriteShapeRect(be, Bounds);
  be.WriteUI8(static_cast<uint8_t>((HasText ? 0x80 : 0) | (WordWrap ? 0x40 : 0) |
                                   (Multiline ? 0x20 : 0) | (Password ? 0x10 : 0) |
                                   (ReadOnly ? 0x08 : 0) | (HasTextColor ? 0x04 : 0) |
                                   (HasMaxLength ? 0x02 : 0) | (HasFont ? 0x01 : 0)));
  be.WriteUI8(static_cast<uint8_t>((HasFontClass ? 0x80 : 0) | (AutoSize ? 0x40 : 0) |
                                   (HasLayout ? 0x20 : 0) | (NoSelect ? 0x10 : 0) |
                                   (Border ? 0x08 : 0) | (WasStatic ? 0x04 : 0) |
                                   (HTML ? 0x02 : 0) | (UseOutlines ? 0x01 : 0)));
  // Same order as ReadBody. Moving a line here without moving the matching line there shifts every
  // later field.
  if (HasFont) be.WriteUI16(FontId);
  if (HasFontClass) be.WriteString(FontClass);
  if (HasFont) be.WriteUI16(FontHeight);
  if (HasTextColor) be.WriteRGBA(TextColor.GetRGBA());
  if (HasMaxLength) be.WriteUI16(MaxLength);
  if (HasLayout) {
    be.WriteUI8(Align);
    be.WriteUI16(LeftMargin);
    be.WriteUI16(RightMargin);
    be.WriteUI16(Indent);
    be.WriteUI16(static_cast<uint16_t>(Leading));
  }
  be.WriteString(VariableName);
  if (HasText) be.WriteString(InitialText);
}
