/*
 * Reads, writes and copies three font tags. A DefineFont3 body is parsed by jumping to each glyph
 * outline through an offset table whose offsets count from the table's own start, checking every
 * jump against the body end taken from BodySize. The code table and the optional layout and
 * kerning tables are then read in sequence. Writing first renders all outlines into a memory
 * stream, so that their offsets are known before the offset table is written, and switches to
 * 32-bit offsets when 16-bit ones cannot reach. Align zones are read until the body end, and the
 * font name tag is two strings.
 */
#include "swf/FontTags.h"

#include <algorithm>

#include "platform/Streams.h"
#include "swf/ShapeStyles.h"

namespace {

// A glyph SHAPE: one fill style, no line style, the records and an end
// record, padded to a byte.
void WriteGlyphShape(TBitsEngine& be, const TSWFShapeRecordList& records) {
  // The high nibble is the fill bit count 1 and the low nibble the line bit count 0, the same
  // widths the loop forces onto every style-change record.
  be.WriteBits(1, 4);
  be.WriteBits(0, 4);
  for (TSWFShapeRecord* rec : records) {
    // Any end record in the list is skipped and one is always written after the loop, so a list
    // with or without its own end record gives exactly one.
    if (dynamic_cast<TSWFEndShapeRecord*>(rec)) continue;
    // This changes the glyph's own records in place: one fill bit, no line bits and no line or
    // new-style flags, because a glyph shape has no style arrays.
    if (auto* sc = dynamic_cast<TSWFStyleChangeRecord*>(rec)) {
      sc->NumFillBits = 1;
      sc->NumLineBits = 0;
      sc->StateLineStyle = false;
      sc->StateNewStyles = false;
    }
    rec->Write(be);
  }
  TSWFEndShapeRecord().Write(be);
  // Pads to a byte, so the next outline's offset, taken from the stream size, points at its first
  // byte.
  be.AlignBits(true);
}

// Bytes left in the body that started at start.
int64_t Remaining(TBitsEngine& be, int64_t end) {
  // The result is negative when the position is already past end; the callers compare it with a
  // byte count they need.
  return end - be.Stream.Position();
}

}  // namespace

// ---------------------------------------------------------------- TSWFFontGlyph

void TSWFFontGlyph::Assign(const TSWFFontGlyph& source) {
  // The list is cleared first, so the copy replaces the records rather than appending to them.
  Records.Clear();
  CopyShapeRecords(source.Records, Records);
  Code = source.Code;
  Advance = source.Advance;
  Bounds.Assign(source.Bounds);
}

// ---------------------------------------------------------------- TSWFDefineFont3

TSWFFontGlyph& TSWFDefineFont3::AddGlyph() {
  // The glyph lives on the heap, so the returned reference stays valid when later push_backs move
  // the vector.
  Glyphs.push_back(std::make_unique<TSWFFontGlyph>());
  return *Glyphs.back();
}

// The base fields are copied from any source; the font fields only when the source is a
// DefineFont3, otherwise the method returns after the base copy.
void TSWFDefineFont3::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  auto* s = dynamic_cast<const TSWFDefineFont3*>(&source);
  if (!s) return;
  Glyphs.clear();
  // Glyphs are deep copies made through AddGlyph and Assign, so the two fonts never share a glyph.
  for (const auto& g : s->Glyphs) AddGlyph().Assign(*g);
  Kerning = s->Kerning;
  FontName = s->FontName;
  FontId = s->FontId;
  Ascent = s->Ascent;
  Descent = s->Descent;
  Leading = s->Leading;
  LanguageCode = s->LanguageCode;
  Bold = s->Bold;
  HasLayout = s->HasLayout;
  Italic = s->Italic;
  SmallText = s->SmallText;
  ANSI = s->ANSI;
  ShiftJIS = s->ShiftJIS;
  WideCodes = s->WideCodes;
  WideOffsets = s->WideOffsets;
}

void TSWFDefineFont3::ReadBody(TBitsEngine& be) {
  const int64_t start = be.Stream.Position();
  // Every bound check below compares against this end, not against the end of the outer stream.
  const int64_t end = start + static_cast<int64_t>(BodySize);
  Glyphs.clear();
  Kerning.clear();
  FontId = be.ReadUI16();
  uint8_t flags = be.ReadUI8();
  // The flag bits run from 0x80 (layout) down to 0x01 (bold).
  HasLayout = (flags & 0x80) != 0;
  ShiftJIS = (flags & 0x40) != 0;
  SmallText = (flags & 0x20) != 0;
  ANSI = (flags & 0x10) != 0;
  WideOffsets = (flags & 0x08) != 0;
  WideCodes = (flags & 0x04) != 0;
  Italic = (flags & 0x02) != 0;
  Bold = (flags & 0x01) != 0;
  LanguageCode = be.ReadUI8();
  uint8_t nameLength = be.ReadUI8();
  FontName = be.ReadFixedString(nameLength);
  uint16_t count = be.ReadUI16();
  // Offsets count from here. With 3 glyphs and 16-bit offsets the table is (3 + 1) * 2 = 8 bytes,
  // so the first outline is normally at offset 8.
  const int64_t table = be.Stream.Position();
  const int offsetBytes = WideOffsets ? 4 : 2;
  // The table needs count entries plus the code table offset. Checking before allocating means a
  // large count cannot reserve memory the body does not hold.
  if (Remaining(be, end) < (int64_t(count) + 1) * offsetBytes)
    throw EFontError("The glyph offsets of a font run past the end of its tag");
  std::vector<uint32_t> offsets(count);
  for (auto& o : offsets) o = WideOffsets ? be.ReadUI32() : be.ReadUI16();
  uint32_t codeOffset = WideOffsets ? be.ReadUI32() : be.ReadUI16();
  // The target must lie strictly before end. Pending bits are dropped before the jump, so the next
  // read starts on a whole byte.
  auto seek = [&](uint32_t offset, const char* what) {
    if (table + int64_t(offset) >= end)
      throw EFontError(std::string("A font's ") + what + " lies outside its tag");
    be.AlignBits(false);
    be.Stream.SetPosition(table + offset);
  };
  // Each outline lies before the next one and the code table: a body cannot
  // make the reader parse the same bytes twice.
  Glyphs.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    // The last glyph is bounded by the code table offset. Offsets must strictly increase, so
    // offsets 8 and 8 throw.
    uint32_t next = i + 1 < count ? offsets[i + 1] : codeOffset;
    if (next <= offsets[i]) throw EFontError("The glyph offsets of a font are out of order");
    seek(offsets[i], "glyph outline");
    TSWFFontGlyph& glyph = AddGlyph();
    // The shape's first byte gives the fill bit count in its high nibble and the line bit count in
    // its low nibble.
    uint8_t bits = be.ReadUI8();
    ReadShapeRecords(be, glyph.Records, static_cast<uint8_t>(bits >> 4), nullptr,
                     static_cast<uint8_t>(bits & 15));
    // The parsed outline may end early, but never past the next boundary.
    if (be.Stream.Position() > table + int64_t(next))
      throw EFontError("A glyph outline of a font runs into the next one");
  }
  // With no glyphs the code table is empty. The stream only moves to codeOffset when it is within
  // the body, which includes the case where it equals end.
  if (count > 0) {
    seek(codeOffset, "code table");
    for (auto& g : Glyphs) g->Code = WideCodes ? be.ReadUI16() : be.ReadUI8();
  } else if (table + int64_t(codeOffset) <= end) {
    be.Stream.SetPosition(table + codeOffset);
  }
  // Without layout, Ascent, Descent, Leading and the kerning list keep the values they had before.
  if (!HasLayout) return;
  Ascent = be.ReadUI16();
  Descent = be.ReadUI16();
  // Leading and the advances are signed values, read as UI16 and reinterpreted.
  Leading = static_cast<int16_t>(be.ReadUI16());
  for (auto& g : Glyphs) g->Advance = static_cast<int16_t>(be.ReadUI16());
  for (auto& g : Glyphs) ReadShapeRect(be, g->Bounds);
  uint16_t kerningCount = be.ReadUI16();
  // A kerning record is two codes of 1 or 2 bytes each plus a 2-byte adjustment, so 4 or 6 bytes.
  const int recordBytes = WideCodes ? 6 : 4;
  if (Remaining(be, end) < int64_t(kerningCount) * recordBytes)
    throw EFontError("The kerning table of a font runs past the end of its tag");
  Kerning.resize(kerningCount);
  for (auto& k : Kerning) {
    k.Code1 = WideCodes ? be.ReadUI16() : be.ReadUI8();
    k.Code2 = WideCodes ? be.ReadUI16() : be.ReadUI8();
    k.Adjustment = static_cast<int16_t>(be.ReadUI16());
  }
}

void TSWFDefineFont3::WriteBody(TBitsEngine& be) {
  // These checks, and the glyph code checks in the loop below, run before anything reaches be.
  if (FontName.size() > 255) throw EFontError("A font name is longer than 255 bytes");
  if (Glyphs.size() > 0xFFFF) throw EFontError("A font holds more than 65535 glyphs");
  auto checkCode = [this](uint16_t code) {
    if (!WideCodes && code > 0xFF)
      throw EFontError("Character code " + std::to_string(code) + " needs wide codes");
  };
  // The outlines first, to learn their offsets.
  TMemoryStream shapes;
  std::vector<uint32_t> shapeOffsets;
  shapeOffsets.reserve(Glyphs.size());
  {
    TBitsEngine sb(shapes);
    for (const auto& g : Glyphs) {
      checkCode(g->Code);
      // The offset is taken before the glyph is written and is relative to the start of the shapes
      // stream.
      shapeOffsets.push_back(static_cast<uint32_t>(shapes.Size()));
      WriteGlyphShape(sb, g->Records);
    }
  }
  const uint64_t count = Glyphs.size();
  // The largest offset written is the code table offset, table size plus all outlines. For
  // example, 100 glyphs with 65000 outline bytes give 202 + 65000 = 65202, which stays narrow. The
  // flag is never cleared here, so once set it stays set.
  if ((count + 1) * 2 + static_cast<uint64_t>(shapes.Size()) > 0xFFFF) WideOffsets = true;
  // With 2 glyphs and narrow offsets this is 6, which is added to every outline offset.
  const uint32_t tableBytes = static_cast<uint32_t>((count + 1) * (WideOffsets ? 4 : 2));

  be.WriteUI16(FontId);
  be.WriteUI8(static_cast<uint8_t>(
      (HasLayout ? 0x80 : 0) | (ShiftJIS ? 0x40 : 0) | (SmallText ? 0x20 : 0) | (ANSI ? 0x10 : 0) |
      (WideOffsets ? 0x08 : 0) | (WideCodes ? 0x04 : 0) | (Italic ? 0x02 : 0) | (Bold ? 0x01 : 0)));
  be.WriteUI8(LanguageCode);
  be.WriteUI8(static_cast<uint8_t>(FontName.size()));
  be.WriteString(FontName, false);
  be.WriteUI16(static_cast<uint16_t>(count));
  auto writeOffset = [&](uint32_t offset) {
    if (WideOffsets)
      be.WriteUI32(offset);
    else
      be.WriteUI16(static_cast<uint16_t>(offset));
  };
  for (uint32_t o : shapeOffsets) writeOffset(tableBytes + o);
  // The code table follows the last outline directly.
  writeOffset(tableBytes + static_cast<uint32_t>(shapes.Size()));
  if (shapes.Size() > 0) be.WriteBytes(shapes.Memory(), static_cast<std::size_t>(shapes.Size()));
  for (const auto& g : Glyphs) {
    if (WideCodes)
      be.WriteUI16(g->Code);
    else
      be.WriteUI8(static_cast<uint8_t>(g->Code));
  }
  if (!HasLayout) return;
  be.WriteUI16(Ascent);
  be.WriteUI16(Descent);
  be.WriteUI16(static_cast<uint16_t>(Leading));
  for (const auto& g : Glyphs) be.WriteUI16(static_cast<uint16_t>(g->Advance));
  for (const auto& g : Glyphs) WriteShapeRect(be, g->Bounds);
  // The kerning count is only checked when layout is written.
  if (Kerning.size() > 0xFFFF) throw EFontError("A font holds more than 65535 kerning pairs");
  be.WriteUI16(static_cast<uint16_t>(Kerning.size()));
  for (const auto& k : Kerning) {
    checkCode(k.Code1);
    checkCode(k.Code2);
    if (WideCodes) {
      be.WriteUI16(k.Code1);
      be.WriteUI16(k.Code2);
    } else {
      be.WriteUI8(static_cast<uint8_t>(k.Code1));
      be.WriteUI8(static_cast<uint8_t>(k.Code2));
    }
    be.WriteUI16(static_cast<uint16_t>(k.Adjustment));
  }
}

// ---------------------------------------------------------------- TSWFDefineFontAlignZones

void TSWFDefineFontAlignZones::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineFontAlignZones*>(&source)) {
    Zones = s->Zones;
    FontId = s->FontId;
    CSMTableHint = s->CSMTableHint;
  }
}

void TSWFDefineFontAlignZones::ReadBody(TBitsEngine& be) {
  const int64_t end = be.Stream.Position() + static_cast<int64_t>(BodySize);
  Zones.clear();
  FontId = be.ReadUI16();
  // The hint occupies the top two bits of the byte, and the low six are dropped.
  CSMTableHint = static_cast<uint8_t>(be.ReadUI8() >> 6);
  // There is no zone count, so as many records are read as the body holds.
  while (be.Stream.Position() < end) {
    TSWFZoneRecord zone;
    uint8_t n = be.ReadUI8();
    // n entries of 4 bytes plus the mask byte; n = 2 needs 9 bytes.
    if (Remaining(be, end) < int64_t(n) * 4 + 1)
      throw EFontError("An alignment zone runs past the end of its tag");
    zone.Data.resize(n);
    for (auto& d : zone.Data) {
      d.Coordinate = be.ReadUI16();
      d.Range = be.ReadUI16();
    }
    uint8_t mask = be.ReadUI8();
    zone.MaskY = (mask & 0x02) != 0;
    zone.MaskX = (mask & 0x01) != 0;
    Zones.push_back(std::move(zone));
  }
}

void TSWFDefineFontAlignZones::WriteBody(TBitsEngine& be) {
  be.WriteUI16(FontId);
  // Only the low two bits of the hint are kept, shifted back to the top of the byte.
  be.WriteUI8(static_cast<uint8_t>((CSMTableHint & 3) << 6));
  for (const auto& zone : Zones) {
    if (zone.Data.size() > 255) throw EFontError("An alignment zone holds more than 255 values");
    be.WriteUI8(static_cast<uint8_t>(zone.Data.size()));
    for (const auto& d : zone.Data) {
      be.WriteUI16(d.Coordinate);
      be.WriteUI16(d.Range);
    }
    // Bit 0x02 is MaskY and bit 0x01 is MaskX, matching the read above.
    be.WriteUI8(static_cast<uint8_t>((zone.MaskY ? 2 : 0) | (zone.MaskX ? 1 : 0)));
  }
}

// ---------------------------------------------------------------- TSWFDefineFontName

void TSWFDefineFontName::Assign(const TBasedSWFObject& source) {
  TSWFObject::Assign(source);
  if (auto* s = dynamic_cast<const TSWFDefineFontName*>(&source)) {
    FontName = s->FontName;
    Copyright = s->Copyright;
    FontId = s->FontId;
  }
}

void TSWFDefineFontName::ReadBody(TBitsEngine& be) {
  FontId = be.ReadUI16();
  FontName = be.ReadString();
  Copyright = be.ReadString();
}

void TSWFDefineFontName::WriteBody(TBitsEngine& be) {
  be.WriteUI16(FontId);
  be.WriteString(FontName);
  be.WriteString(Copyright);
}
