// Surface filters of a PlaceObject3 record (its FILTERLIST): one class per
// filter kind of the SWF file format, and the owning list that makes filters
// from their id bytes and reads and writes the whole list.
//
// Values the file holds as FIXED (16.16) or FIXED8 (8.8) are kept as doubles
// and converted when written and read; a double holds every FIXED value
// exactly, so a list read from a file writes back the same bytes. Values the
// file holds as FLOAT (the 4-byte IEEE single) are kept as floats. Colours are
// always written and read as four bytes R, G, B, A.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "output/BasicRecords.h"
#include "output/BitsEngine.h"

// Filter ids as the FILTER record stores them.
namespace filter {
constexpr uint8_t DropShadow = 0;
constexpr uint8_t Blur = 1;
constexpr uint8_t Glow = 2;
constexpr uint8_t Bevel = 3;
constexpr uint8_t GradientGlow = 4;
constexpr uint8_t Convolution = 5;
constexpr uint8_t ColorMatrix = 6;
constexpr uint8_t GradientBevel = 7;
}  // namespace filter

class TSWFFilter {
 public:
  explicit TSWFFilter(uint8_t filterId) : FilterId(filterId) {}
  virtual ~TSWFFilter() = default;

  // Which kind of filter this is; set by the class and never changed.
  uint8_t FilterId;

  // Copies every field from a filter of the same class (a source of another
  // class leaves the filter unchanged).
  virtual void Assign(const TSWFFilter& source) = 0;
  // Reads the filter body; the id byte has already been read by the list.
  virtual void ReadBody(TBitsEngine& be) = 0;
  // Writes the filter body, everything after the id byte.
  virtual void WriteBody(TBitsEngine& be) = 0;
  // Writes the complete FILTER record: the id byte, then the body.
  virtual void WriteTo(TBitsEngine& be);
};

// Id 6: a 4 x 5 colour matrix, 20 FLOAT values.
class TSWFColorMatrixFilter : public TSWFFilter {
 public:
  TSWFColorMatrixFilter() : TSWFFilter(filter::ColorMatrix) {}

  std::array<float, 20> Matrix{};

  // index 0 to 19; any other index throws EFlashError.
  float GetValue(int index) const;
  void SetValue(int index, float value);

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// Id 5: a MatrixX x MatrixY convolution kernel.
class TSWFConvolutionFilter : public TSWFFilter {
 public:
  // The most values a kernel can have (both sizes are bytes).
  static constexpr int MaxValues = 255 * 255;

  TSWFConvolutionFilter() : TSWFFilter(filter::Convolution) {}

  float Bias = 0;
  bool Clamp = false;
  TSWFRGBA DefaultColor{true};
  float Divisor = 0;
  // The kernel values row by row; may hold fewer values than
  // MatrixX * MatrixY (missing ones count as 0).
  std::vector<float> Matrix;
  uint8_t MatrixX = 0;
  uint8_t MatrixY = 0;
  bool PreserveAlpha = false;

  // Both grow Matrix with zeros until it holds index + 1 values, so reading
  // beyond the stored values gives 0. index 0 to MaxValues - 1; any other
  // index throws EFlashError.
  float GetValue(int index);
  void SetValue(int index, float value);

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;

 private:
  float ValueOrZero(int index) const;
};

// Id 1: a box blur. The shadow-like filters derive from it for BlurX, BlurY
// and Passes.
class TSWFBlurFilter : public TSWFFilter {
 public:
  TSWFBlurFilter() : TSWFFilter(filter::Blur) { Passes = 1; }

  double BlurX = 0;
  double BlurY = 0;
  // Blur passes; the blur filter keeps 5 bits of it, the drop shadow and
  // glow 5, the bevels 4.
  uint8_t Passes = 0;

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;

 protected:
  // For the shadow-like filters: their Passes starts at 0.
  explicit TSWFBlurFilter(uint8_t filterId) : TSWFFilter(filterId) {}
};

// Id 2.
class TSWFGlowFilter : public TSWFBlurFilter {
 public:
  TSWFGlowFilter() : TSWFBlurFilter(filter::Glow) {}

  double Strength = 0;  // FIXED8
  TSWFRGBA GlowColor{true};
  bool InnerGlow = false;
  bool Knockout = false;
  bool CompositeSource = true;

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// Id 0. A new one casts an opaque black shadow.
class TSWFDropShadowFilter : public TSWFBlurFilter {
 public:
  TSWFDropShadowFilter();

  double Angle = 0;  // radians
  bool CompositeSource = true;
  double Distance = 0;
  bool InnerShadow = false;
  bool Knockout = false;
  double Strength = 0;  // FIXED8
  TSWFRGBA DropShadowColor{true};

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// Id 3.
class TSWFBevelFilter : public TSWFBlurFilter {
 public:
  TSWFBevelFilter() : TSWFBlurFilter(filter::Bevel) {}

  double Angle = 0;
  bool CompositeSource = true;
  double Distance = 0;
  bool InnerShadow = false;
  bool Knockout = false;
  double Strength = 0;  // FIXED8
  TSWFRGBA ShadowColor{true};
  TSWFRGBA HighlightColor{true};
  bool OnTop = false;

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;
};

// Id 4, and the base of the gradient bevel (id 7), which has the same fields
// and layout. Colours and ratios are numbered 1 to 15.
class TSWFGradientGlowFilter : public TSWFBlurFilter {
 public:
  static constexpr int MaxColors = 15;

  TSWFGradientGlowFilter() : TSWFGradientGlowFilter(filter::GradientGlow) {}

  double Angle = 0;
  bool CompositeSource = true;
  double Distance = 0;
  bool InnerShadow = false;
  bool Knockout = false;
  // The colours written; 0 to 15 (SetNumColors accepts more, but writing
  // such a filter throws EFlashError).
  uint8_t NumColors = 2;
  double Strength = 0;  // FIXED8
  bool OnTop = false;

  // Colour index (1 to 15), made when absent: a new colour without alpha
  // flag (A = 255). Any other index throws EFlashError.
  TSWFRGBA& GetColor(int index);
  // The colour if it has been made, else null.
  const TSWFRGBA* FindColor(int index) const;
  uint8_t GetRatio(int index) const;
  void SetRatio(int index, uint8_t value);
  // Sets NumColors; when count is 1 to 15 the ratio at position count
  // becomes 255.
  void SetNumColors(uint8_t count);

  void Assign(const TSWFFilter& source) override;
  void ReadBody(TBitsEngine& be) override;
  void WriteBody(TBitsEngine& be) override;

 protected:
  explicit TSWFGradientGlowFilter(uint8_t filterId);

 private:
  std::array<std::unique_ptr<TSWFRGBA>, MaxColors> GradientColors;
  std::array<uint8_t, MaxColors> GradientRatios{};
};

// Id 7.
class TSWFGradientBevelFilter : public TSWFGradientGlowFilter {
 public:
  TSWFGradientBevelFilter() : TSWFGradientGlowFilter(filter::GradientBevel) {}
};

// The owning list of a FILTERLIST.
class TSWFFilterList {
 public:
  // Makes the filter class for id (0 to 7), appends it and returns it. Any
  // other id throws EFlashError: the filter's length is unknown, so nothing
  // after it could be read.
  TSWFFilter& AddFilter(uint8_t id);
  TSWFFilter& GetFilter(int index);
  const TSWFFilter& GetFilter(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  void Clear() { items_.clear(); }

  // UI8 count, then for each filter its id and body. The filters are added
  // to those already in the list.
  void ReadFilterList(TBitsEngine& be);
  // UI8 count, then every filter's WriteTo in list order. More than 255
  // filters throw EFlashError (the count is a byte).
  void WriteFilterList(TBitsEngine& be);

 private:
  std::vector<std::unique_ptr<TSWFFilter>> items_;
};

// A new filter of the class for id, or null for an id outside 0 to 7.
std::unique_ptr<TSWFFilter> MakeFilter(uint8_t id);
