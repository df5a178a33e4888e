// The font tags: DefineFont3 with its glyph outlines, codes and layout
// tables, DefineFontAlignZones and DefineFontName.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/BasicRecords.h"
#include "output/BitsEngine.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"
#include "swf/ShapeRecords.h"

// A font tag that cannot be read or written as it stands (offsets outside
// the tag, a code that does not fit its field, ...).
class EFontError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// Units of a DefineFont3 glyph: twentieths of a 1024-unit em square.
constexpr int32_t FontEmUnits = 20480;

// One glyph of a font tag: its outline, the character code it stands for
// and, with the font's layout tables, its advance and bounds.
class TSWFFontGlyph {
 public:
  // The outline in font units, y growing downwards from the baseline. The
  // font tag writes it as a SHAPE with one fill and no line style: the first
  // style-change record should select fill style 0 = 1.
  TSWFShapeRecordList Records;
  // A UTF-16 code unit (wide codes) or a byte.
  uint16_t Code = 0;
  int16_t Advance = 0;
  TSWFRect Bounds;

  // Copies the code, the advance, the bounds and the records.
  void Assign(const TSWFFontGlyph& source);
};

// KERNINGRECORD: an adjustment of the advance between two codes.
struct TSWFKerningRecord {
  uint16_t Code1 = 0;
  uint16_t Code2 = 0;
  int16_t Adjustment = 0;
  bool operator==(const TSWFKerningRecord&) const = default;
};

// DefineFont3 (75): glyph outlines in twentieths of the em, the code table
// in glyph order (ascending codes) and, with HasLayout, the ascent, descent,
// leading, advance and bounds tables and the kerning pairs. The body of
// DefineFont2 (48) is the same; this class writes it when TagCode is 48.
class TSWFDefineFont3 : public TSWFObject {
 public:
  TSWFDefineFont3() { TagCode = tag::DefineFont3; }

  std::vector<std::unique_ptr<TSWFFontGlyph>> Glyphs;
  std::vector<TSWFKerningRecord> Kerning;
  std::string FontName;  // UTF-8
  uint16_t FontId = 0;
  uint16_t Ascent = 0;
  uint16_t Descent = 0;
  int16_t Leading = 0;
  uint8_t LanguageCode = 0;
  bool Bold = false;
  bool HasLayout = true;
  bool Italic = false;
  bool SmallText = false;
  bool ANSI = false;
  bool ShiftJIS = false;
  // Codes and kerning codes as UI16 (required by DefineFont3); without it
  // they are bytes.
  bool WideCodes = true;
  // 32-bit offsets; set on writing when the glyph table needs them, and kept
  // on when it was set before.
  bool WideOffsets = false;

  // Appends an empty glyph the font owns and returns it.
  TSWFFontGlyph& AddGlyph();

  // Copies every field, the glyphs as copies.
  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return TagCode == tag::DefineFont3 ? 8 : 3; }
  // Parses a body. Each glyph is read at its offset, the codes at the code
  // table offset; EFontError or EStreamError when one lies outside the body.
  void ReadBody(TBitsEngine& be) override;
  // Writes the body; EFontError for a name longer than 255 bytes, more than
  // 65535 glyphs, or a code that does not fit a byte without WideCodes.
  void WriteBody(TBitsEngine& be) override;
};

// ZONERECORD: alignment zones of one glyph. Values are 16-bit floats, kept
// as their bits.
struct TSWFZoneRecord {
  struct TZoneData {
    uint16_t Coordinate = 0;
    uint16_t Range = 0;
    bool operator==(const TZoneData&) const = default;
  };
  std::vector<TZoneData> Data;  // two as a rule: x, then y
  bool MaskX = false;
  bool MaskY = false;
  bool operator==(const TSWFZoneRecord&) const = default;
};

// DefineFontAlignZones (73): one zone record per glyph of the font FontId,
// for the advanced anti-aliasing of small text.
class TSWFDefineFontAlignZones : public TSWFObject {
 public:
  TSWFDefineFontAlignZones() { TagCode = tag::DefineFontAlignZones; }

  std::vector<TSWFZoneRecord> Zones;
  uint16_t FontId = 0;
  uint8_t CSMTableHint = 0;  // 0 thin, 1 medium, 2 thick

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 8; }
  // Reads zone records to the end of the body.
  void ReadBody(TBitsEngine& be) override;
  // EFontError for a record with more than 255 values.
  void WriteBody(TBitsEngine& be) override;
};

// DefineFontName (88): the full name and the copyright text of the font
// FontId, both UTF-8.
class TSWFDefineFontName : public TSWFObject {
 public:
  TSWFDefineFontName() { TagCode = tag::DefineFontName; }

  std::string FontName;
  std::string Copyright;
  uint16_t FontId = 0;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 9; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};
