// Fill and line styles of shapes (FILLSTYLE, GRADIENT, LINESTYLE, LINESTYLE2)
// and the lists shape tags and style-change records keep them in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/BasicRecords.h"
#include "output/BitsEngine.h"
#include "platform/Streams.h"

// A shape part that cannot be read or written as it stands (an unknown fill
// style type, a value too large for its bit field, ...).
class EShapeError : public EFlashError {
 public:
  using EFlashError::EFlashError;
};

// A list of shape parts. Each item is either owned by the list (Add) or only
// referred to (AddRef): the shape composer lets a tag's lists refer to the
// styles and records it keeps itself, while a tag read from a file owns what
// it parsed.
template <typename T>
class TSWFShapeList {
 public:
  TSWFShapeList() = default;
  TSWFShapeList(const TSWFShapeList&) = delete;
  TSWFShapeList& operator=(const TSWFShapeList&) = delete;

  // Appends an item the list owns and returns it.
  template <typename U>
  U* Add(std::unique_ptr<U> item) {
    U* p = item.get();
    items_.push_back(p);
    owned_.push_back(std::move(item));
    return p;
  }
  // Appends an item the caller keeps alive for as long as the list uses it.
  T* AddRef(T* item) {
    items_.push_back(item);
    return item;
  }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  T* operator[](std::size_t i) const { return items_.at(i); }
  T* Last() const { return items_.empty() ? nullptr : items_.back(); }
  // Position of item, or -1 when it is not in the list.
  int IndexOf(const T* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == item) return static_cast<int>(i);
    return -1;
  }
  // True when the list owns item.
  bool Owns(const T* item) const {
    for (const auto& p : owned_)
      if (p.get() == item) return true;
    return false;
  }
  // Removes every item; owned items are freed.
  void Clear() {
    items_.clear();
    owned_.clear();
  }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<T*> items_;
  std::vector<std::unique_ptr<T>> owned_;
};

// Fill style type bytes.
namespace filltype {
constexpr uint8_t Solid = 0x00;
constexpr uint8_t LinearGradient = 0x10;
constexpr uint8_t RadialGradient = 0x12;
constexpr uint8_t FocalGradient = 0x13;
constexpr uint8_t RepeatingBitmap = 0x40;
constexpr uint8_t ClippedBitmap = 0x41;
constexpr uint8_t NonSmoothedRepeatingBitmap = 0x42;
constexpr uint8_t NonSmoothedClippedBitmap = 0x43;
}  // namespace filltype

// Base of the fill styles. HasAlpha selects RGBA rather than RGB for every
// colour of the style; the shape tag sets it from its own flag before writing.
class TSWFFillStyle {
 public:
  virtual ~TSWFFillStyle() = default;
  bool HasAlpha = false;
  uint8_t FillStyleType = 0;

  // Copies HasAlpha and FillStyleType (subclasses also their own fields).
  virtual void Assign(const TSWFFillStyle& source);
  // Reads what Write writes after the type byte.
  virtual void Read(TBitsEngine& be) = 0;
  // Writes the FILLSTYLE record, type byte first. Throws EShapeError when
  // FillStyleType does not belong to the style's class.
  virtual void Write(TBitsEngine& be) = 0;
};

// Solid fill (type 00).
class TSWFColorFill : public TSWFFillStyle {
 public:
  TSWFColorFill() { FillStyleType = filltype::Solid; }
  TSWFRGBA Color{false};

  void Assign(const TSWFFillStyle& source) override;
  void Read(TBitsEngine& be) override;
  void Write(TBitsEngine& be) override;
};

// Bitmap fill (types 40..43): the bitmap character and the matrix that maps
// bitmap pixels to shape twips.
class TSWFImageFill : public TSWFFillStyle {
 public:
  TSWFImageFill() { FillStyleType = filltype::ClippedBitmap; }
  uint16_t BitmapId = 0;
  TSWFMatrix BitmapMatrix;

  void Assign(const TSWFFillStyle& source) override;
  void Read(TBitsEngine& be) override;
  void Write(TBitsEngine& be) override;
};

// The GRADIENT part shared by the gradient fills: up to 15 records of ratio
// and colour. Record i (1..15) is Ratios[i - 1] and Colors[i - 1].
class TSWFBaseGradientFill : public TSWFFillStyle {
 public:
  static constexpr int MaxGradientRecords = 15;

  TSWFBaseGradientFill();
  // Colours of records 1 and 2 exist from the start, the others come with
  // GetGradientColor.
  std::array<std::unique_ptr<TSWFRGBA>, MaxGradientRecords> Colors;
  uint8_t GradientCount = 0;
  uint8_t InterpolationMode = 0;
  std::array<uint8_t, MaxGradientRecords> Ratios{};
  uint8_t SpreadMode = 0;

  // Colour of record i (1..15), created without alpha when missing. Throws
  // EShapeError for other i.
  TSWFRGBA& GetGradientColor(int i);
  void SetRatio(int i, uint8_t ratio);
  uint8_t Ratio(int i) const;

  void Assign(const TSWFFillStyle& source) override;

 protected:
  void ReadGradient(TBitsEngine& be);
  // Throws EShapeError when GradientCount is above 15.
  void WriteGradient(TBitsEngine& be);
};

// Linear (10) or radial (12) gradient fill.
class TSWFGradientFill : public TSWFBaseGradientFill {
 public:
  TSWFGradientFill() = default;
  TSWFMatrix GradientMatrix;

  void Assign(const TSWFFillStyle& source) override;
  void Read(TBitsEngine& be) override;
  void Write(TBitsEngine& be) override;
};

// Focal radial gradient (13). FocalPoint holds round(f x 255) for a focal
// point f in -1..1.
class TSWFFocalGradientFill : public TSWFGradientFill {
 public:
  TSWFFocalGradientFill() { FillStyleType = filltype::FocalGradient; }
  int16_t FocalPoint = 0;

  float GetFocalPoint() const;
  // Stores round(f x 255) (halves to even) limited to -255..255.
  void SetFocalPoint(float f);

  void Assign(const TSWFFillStyle& source) override;
  void Read(TBitsEngine& be) override;
  void Write(TBitsEngine& be) override;
};

// RECT and MATRIX as the bit engine writes them, after checking that every
// group fits the 5-bit bit count of its field (magnitudes below 2^30);
// EShapeError otherwise, instead of a record that would read back wrong.
void WriteShapeRect(TBitsEngine& be, const TSWFRect& rect);
void WriteShapeMatrix(TBitsEngine& be, const TSWFMatrix& matrix);
// Reads a RECT into rect.
void ReadShapeRect(TBitsEngine& be, TSWFRect& rect);
// A colour as RGBA (alpha) or RGB.
void ReadShapeColor(TBitsEngine& be, TSWFRGBA& color, bool alpha);
void WriteShapeColor(TBitsEngine& be, const TSWFRGBA& color, bool alpha);

// A new fill style of the class the type byte selects, with that type.
// Throws EShapeError for a type outside the table.
std::unique_ptr<TSWFFillStyle> CreateFillStyle(uint8_t type);
// A copy of source made through its type byte.
std::unique_ptr<TSWFFillStyle> CopyFillStyle(const TSWFFillStyle& source);

// LINESTYLE: width in twips and colour (RGB or RGBA by Color.HasAlpha, which
// the shape tag sets from its own flag before writing).
class TSWFLineStyle {
 public:
  TSWFLineStyle() = default;
  virtual ~TSWFLineStyle() = default;
  TSWFRGBA Color{false};
  uint16_t Width = 0;

  // Copies Width and the colour.
  virtual void Assign(const TSWFLineStyle& source);
  virtual void Read(TBitsEngine& be);
  virtual void Write(TBitsEngine& be);
};

// Cap and join values of LINESTYLE2.
namespace linecap {
constexpr uint8_t Round = 0;
constexpr uint8_t None = 1;
constexpr uint8_t Square = 2;
}  // namespace linecap
namespace linejoin {
constexpr uint8_t Round = 0;
constexpr uint8_t Bevel = 1;
constexpr uint8_t Miter = 2;
}  // namespace linejoin

// LINESTYLE2 (DefineShape4): caps, join, scaling flags and either a colour
// (always RGBA) or a fill style.
class TSWFLineStyle2 : public TSWFLineStyle {
 public:
  TSWFLineStyle2() { Color.SetHasAlpha(true); }
  bool HasFillFlag = false;
  uint8_t StartCapStyle = 0;
  uint8_t JoinStyle = 0;
  bool NoClose = false;
  bool NoHScaleFlag = false;
  bool NoVScaleFlag = false;
  bool PixelHintingFlag = false;
  uint8_t EndCapStyle = 0;
  std::unique_ptr<TSWFFillStyle> FillType;
  float MiterLimitFactor = 0.0f;

  // With type -1: the present FillType (may be none). Otherwise keeps the
  // present fill when its type equals type, else replaces it with a new one
  // of the class the type selects (EShapeError for an unknown type); the
  // result gets HasAlpha true and FillStyleType = type. HasFillFlag is left
  // as it is.
  TSWFFillStyle* GetFillType(int type = -1);

  void Assign(const TSWFLineStyle& source) override;
  void Read(TBitsEngine& be) override;
  // Throws EShapeError when HasFillFlag is set without a FillType.
  void Write(TBitsEngine& be) override;
};

// A copy of source of the same class (TSWFLineStyle2 or TSWFLineStyle).
std::unique_ptr<TSWFLineStyle> CopyLineStyle(const TSWFLineStyle& source);

using TSWFFillStyleList = TSWFShapeList<TSWFFillStyle>;
using TSWFLineStyleList = TSWFShapeList<TSWFLineStyle>;

// The most styles one array may hold: the index width (BitLength of the count)
// has to fit in 4 bits.
constexpr std::size_t MaxShapeStyles = 32767;

// Style-array count: UI8 up to 254, else FF then UI16 (255 gives FF FF 00).
// Throws EShapeError above MaxShapeStyles.
void WriteStyleCount(TBitsEngine& be, std::size_t count);
// Reads a count and checks that the stream still holds at least minBytes for
// each style (EShapeError otherwise), so no count runs past the data.
uint16_t ReadStyleCount(TBitsEngine& be, std::size_t minBytes);

// FILLSTYLEARRAY: the count, then each style with its HasAlpha set to hasAlpha.
void WriteFillStyleArray(TBitsEngine& be, const TSWFFillStyleList& styles, bool hasAlpha);
// LINESTYLEARRAY: the count, then each style with its Color given hasAlpha.
// lineStyle2 (DefineShape4) writes LINESTYLE2 records, a plain TSWFLineStyle
// as one with default flags; otherwise LINESTYLE records, a TSWFLineStyle2 by
// its width and colour only.
void WriteLineStyleArray(TBitsEngine& be, const TSWFLineStyleList& styles, bool hasAlpha,
                         bool lineStyle2);
// Reads a FILLSTYLEARRAY and appends the styles (owned) to styles.
void ReadFillStyleArray(TBitsEngine& be, TSWFFillStyleList& styles, bool hasAlpha);
// Reads a LINESTYLEARRAY (LINESTYLE2 records when lineStyle2) into styles.
void ReadLineStyleArray(TBitsEngine& be, TSWFLineStyleList& styles, bool hasAlpha, bool lineStyle2);
