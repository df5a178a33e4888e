// Shape characters: the visual-object base with its coordinate units, the
// dash pattern of an outline, and the shape that owns its records, styles and
// bounds and writes itself as one DefineShape2, DefineShape3 or DefineShape4.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "composer/FlashObject.h"
#include "composer/ShapeEdges.h"
#include "output/BasicRecords.h"
#include "swf/ShapeRecords.h"
#include "swf/ShapeStyles.h"
#include "swf/ShapeTags.h"

class TFlashImage;

// Base of the visual characters. Coordinates handed to them are in the
// movie's units (pixels or twips) unless IgnoreMovieUnits is set.
class TFlashVisualObject : public TFlashIDObject {
 public:
  using TFlashIDObject::TFlashIDObject;

  bool IgnoreMovieUnits = false;

  // The character's assignment, then IgnoreMovieUnits.
  void Assign(const TBasedSWFObject& source) override;
  // 1 with IgnoreMovieUnits or without a movie, else the movie's factor.
  int32_t UnitFactor() const;
};

// A dash pattern: alternating dash and gap lengths in pixels, at most 255
// entries of 0..255.
class TFlashLineStyle {
 public:
  TFlashLineStyle() = default;
  TFlashLineStyle(std::initializer_list<uint8_t> entries);

  // Appends an entry; EFlashError when the pattern already holds 255.
  void Add(uint8_t length);
  void Clear() { entries_.clear(); }
  uint8_t Count() const { return static_cast<uint8_t>(entries_.size()); }
  uint8_t Items(uint8_t i) const { return entries_.at(i); }
  // True when the pattern can cut a line: at least one entry is not 0.
  bool CanDash() const;

 private:
  std::vector<uint8_t> entries_;
};

// Image fill modes of AddImageFill.
constexpr uint8_t ImageFillScaled = 0;
constexpr uint8_t ImageFillFit = 1;
constexpr uint8_t ImageFillTiled = 2;

class TFlashShape : public TFlashVisualObject {
 public:
  explicit TFlashShape(TFlashMovie* movie = nullptr);
  ~TFlashShape() override;
  TFlashShape(const TFlashShape&) = delete;
  TFlashShape& operator=(const TFlashShape&) = delete;

  // Shape records in drawing order; the first is always a style-change record.
  TSWFShapeRecordList Records;
  // Bounds in twips.
  TSWFRect Bounds;
  std::unique_ptr<TFlashEdges> Edges;
  // Gaps of a dashed outline are pen moves; false once GapColor was requested.
  bool GapAsMove = true;
  uint16_t FillStyle0Index = 0;
  uint16_t FillStyle1Index = 0;
  // Set by the first request of DashPattern.
  bool Dashed = false;
  TSWFFillStyleList FillStyles;
  uint16_t LineStyleIndex = 0;
  // False: the style setters change the first record; true: the last
  // style-change record.
  bool StyleTargetLast = false;
  // Colours are written as RGBA (DefineShape3).
  bool HasAlpha = false;
  // Written as DefineShape4.
  bool UseShape4 = false;
  TSWFLineStyleList LineStyles;

  // ---- roles
  // The visual object's assignment; then the three style indices are
  // selected and HasAlpha copied. Records, styles and bounds are not copied.
  void Assign(const TBasedSWFObject& source) override;
  // 8 for DefineShape4, 3 with alpha, else 2.
  uint8_t RequiredVersion() const override;
  // Writes one DefineShape2, DefineShape3 or DefineShape4 tag; a dashed
  // shape has its lines cut on the way. The shape itself is left as it was.
  void WriteTo(TBitsEngine& be) override;
  // Keeps the pen's movie in step with the shape's.
  void MovieChanged() override;

  // ---- bounds, in the shape's units
  void SetShapeBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
  int32_t Xmin() const;
  int32_t Xmax() const;
  int32_t Ymin() const;
  int32_t Ymax() const;
  int32_t Width(bool inTwips = false) const;
  int32_t Height(bool inTwips = false) const;

  // ---- styles
  // Appends the style (the shape owns it) and selects it as FillStyle1.
  template <typename T>
  T* AddFillStyle(std::unique_ptr<T> fill) {
    T* raw = FillStyles.Add(std::move(fill));
    SetFillStyle1(static_cast<uint16_t>(FillStyles.Count()));
    return raw;
  }
  // Selects a style the shape already holds as FillStyle1 again;
  // EFlashError for a style of another owner.
  TSWFFillStyle* AddFillStyle(TSWFFillStyle* fill);
  // A new line style of width 0 and an opaque black colour, selected.
  TSWFLineStyle* AddLineStyle();
  template <typename T>
  T* AddLineStyle(std::unique_ptr<T> line) {
    T* raw = LineStyles.Add(std::move(line));
    SetLineStyle(static_cast<uint16_t>(LineStyles.Count()));
    return raw;
  }
  // Selects a line style the shape already holds again; EFlashError for a
  // style of another owner.
  TSWFLineStyle* AddLineStyle(TSWFLineStyle* line);
  void SetFillStyle0(uint16_t index);
  void SetFillStyle1(uint16_t index);
  void SetLineStyle(uint16_t index);
  // The last style-change record, or none.
  TSWFStyleChangeRecord* LastStyleChange() const;

  // ---- dashing
  // Created on first use; every call switches the shape to dashed lines.
  TFlashLineStyle& DashPattern();
  bool HasDashPattern() const { return dashPattern_ != nullptr; }
  // Colour of the gaps, black with alpha 0 when created; the first request
  // makes gaps coloured lines instead of moves.
  TSWFRGBA& GapColor();

  // ---- bitmap fills
  // A bitmap fill of the image selected as FillStyle1 (mode 0 scaled, 1 fit
  // to the bounds, 2 tiled). Moves the image ahead of the shape in the
  // movie's object list when it stands after it.
  TSWFImageFill* AddImageFill(TFlashImage& image, uint8_t mode, float scaleX = 1.0f,
                              float scaleY = 1.0f);

 private:
  // The record the style setters change, or none.
  TSWFStyleChangeRecord* StyleTarget() const;
  // Fills the tag's records with the dashed outline; gapStyle is the index
  // of the gap-coloured line style (unused when gaps are moves).
  void DashRecords(TSWFDefineShape& tag, uint16_t gapStyle) const;

  std::unique_ptr<TFlashLineStyle> dashPattern_;
  std::unique_ptr<TSWFRGBA> gapColor_;
};
