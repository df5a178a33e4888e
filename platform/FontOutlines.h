// Glyph outlines and metrics of a real font: a font file read by FreeType,
// found by family name through fontconfig or given by path. Both libraries
// are loaded on first use, so programs that never draw text do not pay for
// loading them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Streams.h"

// A font that cannot be found, loaded or read; carries the file when there
// is one.
class EFontFileError : public EFlashError {
 public:
  EFontFileError(const std::string& message, const std::string& fileName)
      : EFlashError(message), FileName(fileName) {}
  std::string FileName;
};

// What text layout needs of a font, in font units (UnitsPerEm to the em).
class TFontMetrics {
 public:
  virtual ~TFontMetrics() = default;
  virtual int32_t UnitsPerEm() const = 0;
  // Above the baseline (positive), below it (positive) and the extra gap
  // between lines.
  virtual int32_t Ascent() const = 0;
  virtual int32_t Descent() const = 0;
  virtual int32_t LineGap() const = 0;
  // True when the font has a glyph for the code point.
  virtual bool HasGlyph(char32_t codePoint) const = 0;
  // The advance of the code point's glyph (of .notdef when it has none).
  virtual int32_t Advance(char32_t codePoint) const = 0;
  // The kerning adjustment between two code points (0 without one).
  virtual int32_t Kerning(char32_t left, char32_t right) const = 0;
};

// A point of an outline in font units, y growing upwards. Points off the
// curve are control points of quadratic curves; every curve ends at a point
// on the curve, so no on-curve points are implied.
struct TOutlinePoint {
  double X = 0;
  double Y = 0;
  bool OnCurve = true;
  bool operator==(const TOutlinePoint&) const = default;
};

// A glyph's outline: closed contours, each starting at a point on the curve
// and ending where it started. Filled areas lie to the right of the
// direction of travel (the TrueType convention); outlines of fonts drawn the
// other way round are reversed.
struct TGlyphOutline {
  std::vector<std::vector<TOutlinePoint>> Contours;
  int32_t Advance = 0;
  // The font has no glyph for the code point: this is its .notdef glyph.
  bool Missing = false;
};

// Appends to contour the quadratic curves (a control point, then a point on
// the curve, for each) that follow the cubic curve from the contour's last
// point through the control points c1 and c2 to `to`, staying within
// tolerance of it (at most 64 curves).
void AppendCubic(std::vector<TOutlinePoint>& contour, const TOutlinePoint& c1,
                 const TOutlinePoint& c2, const TOutlinePoint& to, double tolerance);

class TFontOutlines : public TFontMetrics {
 public:
  // The first face of a font file. EFontFileError when FreeType is missing
  // or cannot read the file.
  static std::unique_ptr<TFontOutlines> FromFile(const std::string& fileName);
  // The font fontconfig picks for a family name ("sans-serif" when empty),
  // the way the desktop does: a family that is not installed gives its
  // nearest match (FamilyName tells which). EFontFileError when fontconfig
  // finds nothing.
  static std::unique_ptr<TFontOutlines> FromFamily(const std::string& family = "");

  ~TFontOutlines() override;
  TFontOutlines(const TFontOutlines&) = delete;
  TFontOutlines& operator=(const TFontOutlines&) = delete;

  const std::string& FileName() const { return fileName_; }
  const std::string& FamilyName() const { return familyName_; }
  bool Bold() const { return bold_; }
  bool Italic() const { return italic_; }

  int32_t UnitsPerEm() const override { return unitsPerEm_; }
  int32_t Ascent() const override { return ascent_; }
  int32_t Descent() const override { return descent_; }
  int32_t LineGap() const override { return lineGap_; }
  bool HasGlyph(char32_t codePoint) const override;
  int32_t Advance(char32_t codePoint) const override;
  int32_t Kerning(char32_t left, char32_t right) const override;

  // The outline of the code point's glyph (.notdef when it has none). Cubic
  // curves (CFF fonts) become quadratic ones that stay within tolerance
  // font units of them.
  TGlyphOutline Outline(char32_t codePoint, double tolerance) const;

 private:
  struct TFace;
  TFontOutlines(std::unique_ptr<TFace> face, const std::string& fileName);
  uint32_t GlyphIndex(char32_t codePoint) const;

  std::unique_ptr<TFace> face_;
  std::string fileName_;
  std::string familyName_;
  int32_t unitsPerEm_ = 1000;
  int32_t ascent_ = 0;
  int32_t descent_ = 0;
  int32_t lineGap_ = 0;
  bool bold_ = false;
  bool italic_ = false;
  bool hasKerning_ = false;
  mutable std::unordered_map<char32_t, uint32_t> indexes_;
  mutable std::unordered_map<uint32_t, int32_t> advances_;
};
