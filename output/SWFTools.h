// Small helpers shared by every SWF writer: bit counting, fixed-point
// conversion, colour packing and rectangle ordering, plus the plain records
// that carry values to and from the bit engine.
#pragma once

#include <cstdint>
#include <initializer_list>

// A rectangle as the platform keeps it (edges, not an SWF RECT).
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

inline TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}

// RECT values in file order.
struct TSWFRectRec {
  int32_t Xmin = 0;
  int32_t Xmax = 0;
  int32_t Ymin = 0;
  int32_t Ymax = 0;
  bool operator==(const TSWFRectRec&) const = default;
};

// MATRIX values; scale and rotation in 16.16, translation in twips.
struct TSWFMatrixRec {
  bool HasScale = false;
  bool HasRotate = false;
  int32_t ScaleX = 0;
  int32_t ScaleY = 0;
  int32_t RotateSkew1 = 0;
  int32_t RotateSkew0 = 0;
  int32_t TranslateX = 0;
  int32_t TranslateY = 0;
  bool operator==(const TSWFMatrixRec&) const = default;
};

// CXFORM / CXFORMWITHALPHA values; multiply terms in 8.8 (256 = 1.0).
struct TSWFCXFormRec {
  int16_t AddR = 0, AddG = 0, AddB = 0, AddA = 0;
  int16_t MultR = 0, MultG = 0, MultB = 0, MultA = 0;
  bool HasAdd = false;
  bool HasMult = false;
  bool HasAlpha = false;
  bool operator==(const TSWFCXFormRec&) const = default;
};

struct TSWFRGBRec {
  uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TSWFRGBRec&) const = default;
};

// 0 for 0; 32 for u >= 2^31; else the smallest c with u < 2^c.
uint8_t BitLength(uint32_t u);
// Bits for a signed group whose largest magnitude is v: 0 for 0, else
// BitLength(|v|) + extra.
uint8_t BitsNeeded(int32_t v, uint8_t extra);
int32_t MaxAbs(int32_t a, int32_t b);
int32_t MaxAbs(int32_t a, int32_t b, int32_t c, int32_t d);
// True when bit n-1 of value is set (bit 1 is the least significant).
bool BitIsSet(uint16_t value, int n);

// 16.16 fixed, truncated toward zero.
int32_t FloatToFixed(double x);
float FixedToFloat(int32_t value);
// 8.8 fixed: Trunc(x) * 256 + Round(Frac(x) * 256), modulo 2^16, halves to even.
uint16_t FloatToFixed8(double x);
float Fixed8ToFloat(uint16_t value);

TSWFRGBRec MakeRGBRec(uint8_t r, uint8_t g, uint8_t b);
uint32_t PackRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
TSWFRGBRec ColorToRGBRec(uint32_t color);
// Orders the edges (min/max); multiplies by 20 when toTwips.
TSWFRectRec NormalizeRect(const TRect& rect, bool toTwips);
TSWFMatrixRec MakeMatrixRec(bool hasScale, bool hasRotate, int32_t scaleX, int32_t scaleY,
                            int32_t rotateSkew1, int32_t rotateSkew0, int32_t translateX,
                            int32_t translateY);

// Round to nearest, halves to even (the rounding the file format rules use).
int64_t RoundHalfEven(double x);
