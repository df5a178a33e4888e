// The basic records tag classes hold as fields: rectangle, colours, colour
// transform and matrix.
#pragma once

#include <cstdint>

#include "output/SWFTools.h"

class TSWFRect {
 public:
  int32_t Xmax = 0;
  int32_t Xmin = 0;
  int32_t Ymax = 0;
  int32_t Ymin = 0;

  void Assign(const TSWFRect& source);
  // Swaps the X pair when bit 0 of which is set and Xmin > Xmax, the Y pair
  // when bit 1 is set and Ymin > Ymax.
  void Normalize(int which);
  TSWFRectRec GetRec() const;
  TRect GetRect() const;
  void SetRec(const TSWFRectRec& rec);
  void SetRect(const TRect& rect);
};

class TSWFRGB {
 public:
  virtual ~TSWFRGB() = default;
  uint8_t B = 0;
  uint8_t G = 0;
  uint8_t R = 0;

  virtual void SetRGB(const TSWFRGBRec& rec);
  virtual void Assign(const TSWFRGB& source);
  TSWFRGBRec GetRGB() const { return TSWFRGBRec{R, G, B}; }
  // R in bits 0-7, G in 8-15, B in 16-23.
  uint32_t AsColor() const { return uint32_t(R) | (uint32_t(G) << 8) | (uint32_t(B) << 16); }
};

class TSWFRGBA : public TSWFRGB {
 public:
  explicit TSWFRGBA(bool hasAlpha = false) { SetHasAlpha(hasAlpha); }
  uint8_t A = 0;
  bool HasAlpha = false;

  void SetRGB(const TSWFRGBRec& rec) override;
  void Assign(const TSWFRGB& source) override;
  // Stores a and sets HasAlpha when a < 255 (255 leaves the flag as it was).
  void SetAlpha(uint8_t a);
  // Stores the flag; false forces A to 255.
  void SetHasAlpha(bool flag);
  void SetRGBA(uint32_t color);
  uint32_t GetRGBA() const { return PackRGBA(R, G, B, A); }
};

class TSWFColorTransform {
 public:
  int32_t AddA = 0, AddB = 0, AddG = 0, AddR = 0;
  bool HasAdd = false;
  bool HasAlpha = false;
  bool HasMult = false;
  int32_t MultA = 0, MultB = 0, MultG = 0, MultR = 0;

  // Add setters clamp to -255..255 and set HasAdd; multiply setters clamp to
  // 0..256 and set HasMult; the alpha setters also set HasAlpha.
  void SetAddR(int32_t v);
  void SetAddG(int32_t v);
  void SetAddB(int32_t v);
  void SetAddA(int32_t v);
  void SetMultR(int32_t v);
  void SetMultG(int32_t v);
  void SetMultB(int32_t v);
  void SetMultA(int32_t v);
  void Assign(const TSWFColorTransform& source) { *this = source; }
  TSWFCXFormRec GetRec() const;
  void SetRec(const TSWFCXFormRec& rec);
};

class TSWFMatrix {
 public:
  bool HasScale = false;
  bool HasRotate = false;
  int32_t ScaleX = 0, ScaleY = 0;
  int32_t RotateSkew1 = 0, RotateSkew0 = 0;
  int32_t TranslateX = 0, TranslateY = 0;

  void Assign(const TSWFMatrix& source) { *this = source; }
  TSWFMatrixRec GetRec() const;
  void SetRec(const TSWFMatrixRec& rec);
  // Scale in 16.16 from floats (truncated); sets HasScale.
  void SetScale(double sx, double sy);
  void SetRotate(double r0, double r1);
  void SetTranslate(int32_t x, int32_t y) {
    TranslateX = x;
    TranslateY = y;
  }
};
