/*
 * Numeric helpers for SWF writing: bit widths for signed bit fields, largest magnitudes, 16.16 and
 * 8.8 fixed-point conversion that wraps instead of casting out of range, little-endian colour
 * packing and rectangle ordering.
 */
#include "output/SWFTools.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

uint8_t BitLength(uint32_t u) {
  if (u == 0) return 0;
  // This case is handled apart because the loop below would need 1u << 32, an undefined shift.
  if (u >= 0x80000000u) return 32;
  // Example: u = 5 passes 2 and 4 and stops at 8, giving 3.
  uint8_t c = 1;
  while (u >= (1u << c)) ++c;
  return c;
}

uint8_t BitsNeeded(int32_t v, uint8_t extra) {
  if (v == 0) return 0;
  // The negation is done in unsigned arithmetic so INT32_MIN does not overflow.
  uint32_t mag = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  return static_cast<uint8_t>(BitLength(mag) + extra);
}

static int32_t Abs32(int32_t v) {
  // |INT32_MIN| does not fit; it keeps its value, as the two's-complement abs does.
  return v == INT32_MIN ? v : std::abs(v);
}

int32_t MaxAbs(int32_t a, int32_t b) {
  int32_t x = Abs32(a), y = Abs32(b);
  // INT32_MIN stands for a magnitude that does not fit, and it wins over any other value.
  return x == INT32_MIN || y == INT32_MIN ? INT32_MIN : std::max(x, y);
}

int32_t MaxAbs(int32_t a, int32_t b, int32_t c, int32_t d) {
  int32_t m1 = MaxAbs(a, b), m2 = MaxAbs(c, d);
  return m1 == INT32_MIN || m2 == INT32_MIN ? INT32_MIN : std::max(m1, m2);
}

bool BitIsSet(uint16_t value, int n) {
  return n >= 1 && n <= 16 && ((value >> (n - 1)) & 1) != 0;
}

// The integer part of x modulo 2^bits, without the undefined conversion of
// values beyond the integer range (NaN gives 0).
static uint64_t TruncWrapped(double x, int bits) {
  if (!std::isfinite(x)) return 0;
  // fmod keeps the sign, so a negative value turns, through the int64 cast, into its
  // two's-complement pattern modulo 2^bits.
  double t = std::fmod(std::trunc(x), std::ldexp(1.0, bits));
  return static_cast<uint64_t>(static_cast<int64_t>(t));
}

int32_t FloatToFixed(double x) {
  return static_cast<int32_t>(TruncWrapped(x * 65536.0, 32));
}

float FixedToFloat(int32_t value) {
  return static_cast<float>(value / 65536.0);
}

int64_t RoundHalfEven(double x) {
  // nearbyint follows the current rounding mode, which is round-to-nearest-even unless it has been
  // changed.
  return static_cast<int64_t>(std::nearbyint(x));
}

uint16_t FloatToFixed8(double x) {
  if (!std::isfinite(x)) return 0;
  double t = std::trunc(x);
  double frac = x - t;
  // Example: 12.5 gives 12 * 256 + 128 = 0x0C80; -1.5 gives -256 - 128 = -384, which is masked to
  // 0xFE80.
  uint64_t v = TruncWrapped(t, 16) * 256 + static_cast<uint64_t>(RoundHalfEven(frac * 256.0));
  return static_cast<uint16_t>(v & 0xFFFF);
}

float Fixed8ToFloat(uint16_t value) {
  // The high byte is the integer part, read unsigned, and the low byte the fraction: 0x0C80 gives
  // 12.5 and 0xFE80 gives 254.5.
  return static_cast<float>((value >> 8) + (value & 0xFF) / 256.0);
}

TSWFRGBRec MakeRGBRec(uint8_t r, uint8_t g, uint8_t b) {
  return TSWFRGBRec{r, g, b};
}

uint32_t PackRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  // Red goes in the lowest byte and alpha in the highest; ColorToRGBRec reads the low three bytes
  // the same way.
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}

TSWFRGBRec ColorToRGBRec(uint32_t color) {
  return TSWFRGBRec{uint8_t(color & 0xFF), uint8_t((color >> 8) & 0xFF),
                    uint8_t((color >> 16) & 0xFF)};
}

TSWFRectRec NormalizeRect(const TRect& rect, bool toTwips) {
  int32_t f = toTwips ? 20 : 1;
  TSWFRectRec r;
  r.Xmin = std::min(rect.Left, rect.Right) * f;
  r.Xmax = std::max(rect.Left, rect.Right) * f;
  r.Ymin = std::min(rect.Top, rect.Bottom) * f;
  r.Ymax = std::max(rect.Top, rect.Bottom) * f;
  return r;
}

TSWFMatrixRec MakeMatrixRec(bool hasScale, bool hasRotate, int32_t scaleX, int32_t scaleY,
                            int32_t rotateSkew1, int32_t rotateSkew0, int32_t translateX,
                            int32_t translateY) {
  TSWFMatrixRec m;
  m.HasScale = hasScale;
  m.HasRotate = hasRotate;
  m.ScaleX = scaleX;
  m.ScaleY = scaleY;
  m.RotateSkew1 = rotateSkew1;
  m.RotateSkew0 = rotateSkew0;
  m.TranslateX = translateX;
  m.TranslateY = translateY;
  return m;
}
