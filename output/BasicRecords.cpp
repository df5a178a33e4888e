/*
 * Implements the basic records: converting each class to and from its plain record, and the rules
 * that keep flags and ranges consistent. Rectangles sort each axis when set, RGBA colours tie
 * HasAlpha to the alpha value, and colour-transform setters clamp each channel and raise its
 * group's flag. Matrices store raw fixed values with their flags. Record setters go through the
 * same clamping setters, so a value read from a record ends up in range.
 */
#include "output/BasicRecords.h"

#include <algorithm>
#include <utility>

// ---------------------------------------------------------------- TSWFRect

void TSWFRect::Assign(const TSWFRect& source) {
  *this = source;
}

void TSWFRect::Normalize(int which) {
  if ((which & 1) && Xmin > Xmax) std::swap(Xmin, Xmax);
  if ((which & 2) && Ymin > Ymax) std::swap(Ymin, Ymax);
}

TSWFRectRec TSWFRect::GetRec() const {
  return TSWFRectRec{Xmin, Xmax, Ymin, Ymax};
}

TRect TSWFRect::GetRect() const {
  return TRect{Xmin, Ymin, Xmax, Ymax};
}

void TSWFRect::SetRec(const TSWFRectRec& rec) {
  Xmin = rec.Xmin;
  Xmax = rec.Xmax;
  Ymin = rec.Ymin;
  Ymax = rec.Ymax;
  // Both axes are sorted, so after a set Xmin <= Xmax and Ymin <= Ymax; for example Xmin 100, Xmax
  // 20 is stored as Xmin 20, Xmax 100. GetRec and GetRect do not sort, so fields assigned directly
  // come back unchanged.
  Normalize(3);
}

void TSWFRect::SetRect(const TRect& rect) {
  // Left and Right fill the X pair, Top and Bottom the Y pair.
  Xmin = rect.Left;
  Xmax = rect.Right;
  Ymin = rect.Top;
  Ymax = rect.Bottom;
  Normalize(3);
}

// ---------------------------------------------------------------- colours

void TSWFRGB::SetRGB(const TSWFRGBRec& rec) {
  R = rec.R;
  G = rec.G;
  B = rec.B;
}

void TSWFRGB::Assign(const TSWFRGB& source) {
  SetRGB(source.GetRGB());
}

void TSWFRGBA::SetRGB(const TSWFRGBRec& rec) {
  TSWFRGB::SetRGB(rec);
  // A plain RGB record makes the colour opaque; SetAlpha(255) leaves HasAlpha as it was.
  SetAlpha(255);
}

void TSWFRGBA::Assign(const TSWFRGB& source) {
  // An RGBA source brings its alpha; any other source is taken as opaque. HasAlpha is not copied:
  // it only turns on when the copied alpha is below 255.
  if (auto* rgba = dynamic_cast<const TSWFRGBA*>(&source))
    SetRGBA(rgba->GetRGBA());
  else
    SetRGB(source.GetRGB());
}

void TSWFRGBA::SetAlpha(uint8_t a) {
  A = a;
  if (a < 255) HasAlpha = true;
}

void TSWFRGBA::SetHasAlpha(bool flag) {
  HasAlpha = flag;
  if (!flag) A = 255;
}

void TSWFRGBA::SetRGBA(uint32_t color) {
  // R is the lowest byte and A the highest, so 0x800000FF gives R 255, G 0, B 0, A 128 and turns
  // HasAlpha on.
  R = uint8_t(color);
  G = uint8_t(color >> 8);
  B = uint8_t(color >> 16);
  SetAlpha(uint8_t(color >> 24));
}

// ---------------------------------------------------------------- colour transform

static int32_t ClampAdd(int32_t v) {
  // For example 300 becomes 255 and -400 becomes -255.
  return std::clamp(v, -255, 255);
}
static int32_t ClampMult(int32_t v) {
  // For example -5 becomes 0 and 1000 becomes 256.
  return std::clamp(v, 0, 256);
}

void TSWFColorTransform::SetAddR(int32_t v) {
  AddR = ClampAdd(v), HasAdd = true;
}
void TSWFColorTransform::SetAddG(int32_t v) {
  AddG = ClampAdd(v), HasAdd = true;
}
void TSWFColorTransform::SetAddB(int32_t v) {
  AddB = ClampAdd(v), HasAdd = true;
}
void TSWFColorTransform::SetAddA(int32_t v) {
  AddA = ClampAdd(v), HasAdd = true, HasAlpha = true;
}
void TSWFColorTransform::SetMultR(int32_t v) {
  MultR = ClampMult(v), HasMult = true;
}
void TSWFColorTransform::SetMultG(int32_t v) {
  MultG = ClampMult(v), HasMult = true;
}
void TSWFColorTransform::SetMultB(int32_t v) {
  MultB = ClampMult(v), HasMult = true;
}
void TSWFColorTransform::SetMultA(int32_t v) {
  MultA = ClampMult(v), HasMult = true, HasAlpha = true;
}

TSWFCXFormRec TSWFColorTransform::GetRec() const {
  // Channels are copied only when their group flag is set, the alpha channels only when HasAlpha
  // is set as well; other fields keep the record's defaults.
  TSWFCXFormRec r;
  r.HasAlpha = HasAlpha;
  r.HasAdd = HasAdd;
  if (HasAdd) {
    r.AddR = static_cast<int16_t>(AddR);
    r.AddG = static_cast<int16_t>(AddG);
    r.AddB = static_cast<int16_t>(AddB);
    if (HasAlpha) r.AddA = static_cast<int16_t>(AddA);
  }
  r.HasMult = HasMult;
  if (HasMult) {
    r.MultR = static_cast<int16_t>(MultR);
    r.MultG = static_cast<int16_t>(MultG);
    r.MultB = static_cast<int16_t>(MultB);
    if (HasAlpha) r.MultA = static_cast<int16_t>(MultA);
  }
  return r;
}

void TSWFColorTransform::SetRec(const TSWFCXFormRec& rec) {
  // HasAlpha is set first because the alpha branches test it; a record AddR of 400 is stored as
  // 255.
  HasAlpha = rec.HasAlpha;
  if (rec.HasAdd) {
    SetAddR(rec.AddR);
    SetAddG(rec.AddG);
    SetAddB(rec.AddB);
    if (HasAlpha) SetAddA(rec.AddA);
  } else {
    // The stored add values stay, but GetRec skips them.
    HasAdd = false;
  }
  if (rec.HasMult) {
    SetMultR(rec.MultR);
    SetMultG(rec.MultG);
    SetMultB(rec.MultB);
    if (HasAlpha) SetMultA(rec.MultA);
  } else {
    HasMult = false;
  }
}

// ---------------------------------------------------------------- matrix

TSWFMatrixRec TSWFMatrix::GetRec() const {
  return MakeMatrixRec(HasScale, HasRotate, ScaleX, ScaleY, RotateSkew1, RotateSkew0, TranslateX,
                       TranslateY);
}

void TSWFMatrix::SetRec(const TSWFMatrixRec& rec) {
  HasScale = rec.HasScale;
  HasRotate = rec.HasRotate;
  ScaleX = rec.ScaleX;
  ScaleY = rec.ScaleY;
  RotateSkew1 = rec.RotateSkew1;
  RotateSkew0 = rec.RotateSkew0;
  TranslateX = rec.TranslateX;
  TranslateY = rec.TranslateY;
}

void TSWFMatrix::SetScale(double sx, double sy) {
  ScaleX = FloatToFixed(sx);
  ScaleY = FloatToFixed(sy);
  HasScale = true;
}

void TSWFMatrix::SetRotate(double r0, double r1) {
  RotateSkew0 = FloatToFixed(r0);
  RotateSkew1 = FloatToFixed(r1);
  HasRotate = true;
}
