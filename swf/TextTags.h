// The text tags: DefineText and DefineText2 (static text drawn with the
// glyphs of font tags) with their text records, and DefineEditText.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "output/BasicRecords.h"
#include "output/BitsEngine.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"

// A text tag that cannot be written as it stands (too many glyphs in one
// record, a glyph index too large, ...).
class ETextError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// GLYPHENTRY: a glyph of the current font and the advance to the next one,
// in twips.
struct TSWFGlyphEntry {
  uint32_t Index = 0;
  int32_t Advance = 0;
  bool operator==(const TSWFGlyphEntry&) const = default;
};

// TEXTRECORD: an optional change of font and height, colour and pen
// position (twips, in the text's own space), then up to 255 glyphs.
class TSWFTextRecord {
 public:
  std::vector<TSWFGlyphEntry> Glyphs;
  TSWFRGBA Color{true};
  uint16_t FontId = 0;
  uint16_t TextHeight = 0;  // twips, with the font
  int16_t XOffset = 0;
  int16_t YOffset = 0;
  bool HasFont = false;
  bool HasColor = false;
  bool HasXOffset = false;
  bool HasYOffset = false;

  void Assign(const TSWFTextRecord& source);
  // Reads the record after its first byte (flags), which the caller read.
  void Read(TBitsEngine& be, uint8_t flags, bool hasAlpha, uint8_t glyphBits, uint8_t advanceBits);
  // Writes the record, padded to a byte. ETextError for more than 255
  // glyphs or an entry that does not fit the given widths.
  void Write(TBitsEngine& be, bool hasAlpha, uint8_t glyphBits, uint8_t advanceBits) const;
};

// DefineText (11): the character ID, the bounds, the matrix and the text
// records; colours are RGB. GlyphBits and AdvanceBits are recomputed on
// writing as the smallest widths the records' entries fit.
class TSWFDefineText : public TSWFObject {
 public:
  TSWFDefineText() : TSWFDefineText(tag::DefineText, false) {}

  std::vector<TSWFTextRecord> Records;
  TSWFMatrix TextMatrix;
  TSWFRect TextBounds;
  uint16_t CharacterId = 0;
  uint8_t GlyphBits = 0;
  uint8_t AdvanceBits = 0;
  bool HasAlpha = false;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return HasAlpha ? 3 : 1; }
  // Reads records up to the end flag; the colour form follows the tag code.
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;

 protected:
  TSWFDefineText(uint16_t code, bool hasAlpha) : HasAlpha(hasAlpha) { TagCode = code; }
};

// DefineText2 (33): DefineText with RGBA colours.
class TSWFDefineText2 : public TSWFDefineText {
 public:
  TSWFDefineText2() : TSWFDefineText(tag::DefineText2, true) {}
};

// Align values of DefineEditText.
namespace textalign {
constexpr uint8_t Left = 0;
constexpr uint8_t Right = 1;
constexpr uint8_t Center = 2;
constexpr uint8_t Justify = 3;
}  // namespace textalign

// DefineEditText (37): a text field. Each optional part is written when its
// Has flag is set; strings are UTF-8.
class TSWFDefineEditText : public TSWFObject {
 public:
  TSWFDefineEditText() { TagCode = tag::DefineEditText; }

  TSWFRect Bounds;
  TSWFRGBA TextColor{true};
  std::string FontClass;
  std::string VariableName;
  std::string InitialText;
  uint16_t CharacterId = 0;
  uint16_t FontId = 0;
  uint16_t FontHeight = 0;
  uint16_t MaxLength = 0;
  uint16_t LeftMargin = 0;
  uint16_t RightMargin = 0;
  uint16_t Indent = 0;
  int16_t Leading = 0;
  uint8_t Align = textalign::Left;
  bool HasText = false;
  bool WordWrap = false;
  bool Multiline = false;
  bool Password = false;
  bool ReadOnly = false;
  bool HasTextColor = false;
  bool HasMaxLength = false;
  bool HasFont = false;
  bool HasFontClass = false;
  bool AutoSize = false;
  bool HasLayout = false;
  bool NoSelect = false;
  bool Border = false;
  bool WasStatic = false;
  bool HTML = false;
  bool UseOutlines = false;

  void Assign(const TBasedSWFObject& source) override;
  uint8_t RequiredVersion() const override { return 4; }
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};
