/*
 * Reads and writes the fill and line style records of shape tags through a TBitsEngine, and copies
 * styles between objects. Each style's Read reads only what follows its type byte, while its Write
 * emits the type byte itself. CreateFillStyle maps a type byte to a class, so the array reader and
 * CopyFillStyle pick the class first and then call Read or Assign. Alpha is not stored per tag
 * here: the array readers and writers push the caller's flag into each style's HasAlpha or Color
 * before each record, and LINESTYLE2 always uses RGBA. Counts, gradient sizes and bit-field widths
 * are checked, and any failure throws EShapeError.
 */
#include "swf/ShapeStyles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Formats a type byte for error messages, e.g. 19 gives "0x13".
std::string TypeText(uint8_t type) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", type);
  return buf;
}

void CheckFillType(bool fits, uint8_t type) {
  if (!fits)
    throw EShapeError("Fill style type " + TypeText(type) + " does not match its style class");
}

// The four bitmap types form one contiguous range, so a single range test covers all of them.
bool IsBitmapType(uint8_t type) {
  return type >= filltype::RepeatingBitmap && type <= filltype::NonSmoothedClippedBitmap;
}

void CheckGradientIndex(int i) {
  // Record indexes are 1-based, so 0 and 16 both throw.
  if (i < 1 || i > TSWFBaseGradientFill::MaxGradientRecords)
    throw EShapeError("Gradient record " + std::to_string(i) + " is outside 1..15");
}

// A group of signed values written with a UB[5] bit count.
void CheckFieldBits(int32_t maxAbs, const char* what) {
  // A UB[5] bit count holds at most 31, so any group that needs more bits is rejected before
  // anything is written.
  if (BitsNeeded(maxAbs, 1) > 31)
    throw EShapeError(std::string(what) + " value too large for its record");
}

// Smallest encodings: a fill style takes at least 3 bytes (gradient: type,
// empty matrix, count byte), a line style at least 5 (width and RGB).
constexpr std::size_t MinFillStyleBytes = 3;
constexpr std::size_t MinLineStyleBytes = 5;

}  // namespace

void WriteShapeRect(TBitsEngine& be, const TSWFRect& rect) {
  CheckFieldBits(MaxAbs(rect.Xmin, rect.Xmax, rect.Ymin, rect.Ymax), "Shape bounds");
  // The check runs before WriteRect, so a failure leaves no partial RECT in the stream.
  be.WriteRect(rect.GetRec());
}

void WriteShapeMatrix(TBitsEngine& be, const TSWFMatrix& matrix) {
  TSWFMatrixRec m = matrix.GetRec();
  // Scale and rotate groups are only present when flagged, but the translate group is always
  // written, so it is always checked.
  if (m.HasScale) CheckFieldBits(MaxAbs(m.ScaleX, m.ScaleY), "Fill matrix");
  if (m.HasRotate) CheckFieldBits(MaxAbs(m.RotateSkew0, m.RotateSkew1), "Fill matrix");
  CheckFieldBits(MaxAbs(m.TranslateX, m.TranslateY), "Fill matrix");
  be.WriteMatrix(m);
}

// ---------------------------------------------------------------- fill styles

void TSWFFillStyle::Assign(const TSWFFillStyle& source) {
  HasAlpha = source.HasAlpha;
  FillStyleType = source.FillStyleType;
}

void TSWFColorFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  // The colour is copied only from another TSWFColorFill; a source of any other class passes on
  // just the base fields.
  if (auto* s = dynamic_cast<const TSWFColorFill*>(&source)) Color.Assign(s->Color);
}

void TSWFColorFill::Read(TBitsEngine& be) {
  ReadShapeColor(be, Color, HasAlpha);
}

void TSWFColorFill::Write(TBitsEngine& be) {
  // The type is checked before the type byte, so a mismatch writes nothing.
  CheckFillType(FillStyleType == filltype::Solid, FillStyleType);
  be.WriteUI8(FillStyleType);
  WriteShapeColor(be, Color, HasAlpha);
}

void TSWFImageFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  if (auto* s = dynamic_cast<const TSWFImageFill*>(&source)) {
    BitmapId = s->BitmapId;
    BitmapMatrix.Assign(s->BitmapMatrix);
  }
}

// The array reader has already consumed the type byte; this reads the character ID and then the
// matrix.
void TSWFImageFill::Read(TBitsEngine& be) {
  BitmapId = be.ReadUI16();
  BitmapMatrix.SetRec(be.ReadMatrix());
}

void TSWFImageFill::Write(TBitsEngine& be) {
  CheckFillType(IsBitmapType(FillStyleType), FillStyleType);
  be.WriteUI8(FillStyleType);
  be.WriteUI16(BitmapId);
  WriteShapeMatrix(be, BitmapMatrix);
}

TSWFBaseGradientFill::TSWFBaseGradientFill() {
  // Colours exist only for records 1 and 2; GetGradientColor creates the others on demand.
  FillStyleType = filltype::LinearGradient;
  Colors[0] = std::make_unique<TSWFRGBA>(false);
  Colors[1] = std::make_unique<TSWFRGBA>(false);
}

TSWFRGBA& TSWFBaseGradientFill::GetGradientColor(int i) {
  CheckGradientIndex(i);
  auto& c = Colors[static_cast<std::size_t>(i - 1)];
  // Creates a missing colour lazily, so callers always get a usable reference for any valid index.
  if (!c) c = std::make_unique<TSWFRGBA>(false);
  return *c;
}

void TSWFBaseGradientFill::SetRatio(int i, uint8_t ratio) {
  CheckGradientIndex(i);
  Ratios[static_cast<std::size_t>(i - 1)] = ratio;
}

uint8_t TSWFBaseGradientFill::Ratio(int i) const {
  CheckGradientIndex(i);
  return Ratios[static_cast<std::size_t>(i - 1)];
}

void TSWFBaseGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFFillStyle::Assign(source);
  auto* s = dynamic_cast<const TSWFBaseGradientFill*>(&source);
  if (!s) return;
  GradientCount = s->GradientCount;
  SpreadMode = s->SpreadMode;
  InterpolationMode = s->InterpolationMode;
  // GradientCount is copied as it stands, but at most 15 records are copied; records past n keep
  // whatever this object held before.
  int n = std::min<int>(GradientCount, MaxGradientRecords);
  for (int i = 1; i <= n; ++i) {
    SetRatio(i, s->Ratio(i));
    // A missing source colour still leaves this record with a fresh colour without alpha, so later
    // writes always find one.
    if (const auto& c = s->Colors[static_cast<std::size_t>(i - 1)])
      GetGradientColor(i).Assign(*c);
    else
      GetGradientColor(i);
  }
}

void TSWFBaseGradientFill::ReadGradient(TBitsEngine& be) {
  uint8_t b = be.ReadUI8();
  // Byte layout: spread mode in bits 7-6, interpolation in bits 5-4, count in bits 3-0. For
  // example, 0x42 gives spread 1, interpolation 0 and two records. The 4-bit mask keeps the count
  // at 15 or less, so SetRatio cannot throw here.
  SpreadMode = static_cast<uint8_t>(b >> 6);
  InterpolationMode = static_cast<uint8_t>((b >> 4) & 3);
  GradientCount = static_cast<uint8_t>(b & 15);
  for (int i = 1; i <= GradientCount; ++i) {
    SetRatio(i, be.ReadUI8());
    // The colour form follows HasAlpha, which the array reader sets before calling Read.
    ReadShapeColor(be, GetGradientColor(i), HasAlpha);
  }
}

void TSWFBaseGradientFill::WriteGradient(TBitsEngine& be) {
  // The count is checked before any byte, so an oversized gradient writes nothing.
  if (GradientCount > MaxGradientRecords)
    throw EShapeError("A gradient holds at most 15 records, not " + std::to_string(GradientCount));
  // Spread and interpolation are masked to two bits each; GradientCount needs no mask after the
  // check above.
  be.WriteUI8(static_cast<uint8_t>(((SpreadMode & 3) << 6) | ((InterpolationMode & 3) << 4) |
                                   GradientCount));
  for (int i = 1; i <= GradientCount; ++i) {
    be.WriteUI8(Ratio(i));
    // GetGradientColor creates a colour for any record that has none, so every counted record
    // writes a colour.
    WriteShapeColor(be, GetGradientColor(i), HasAlpha);
  }
}

void TSWFGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFBaseGradientFill::Assign(source);
  if (auto* s = dynamic_cast<const TSWFGradientFill*>(&source))
    GradientMatrix.Assign(s->GradientMatrix);
}

void TSWFGradientFill::Read(TBitsEngine& be) {
  // In the record the gradient matrix comes before the GRADIENT part.
  GradientMatrix.SetRec(be.ReadMatrix());
  ReadGradient(be);
}

void TSWFGradientFill::Write(TBitsEngine& be) {
  CheckFillType(
      FillStyleType == filltype::LinearGradient || FillStyleType == filltype::RadialGradient,
      FillStyleType);
  be.WriteUI8(FillStyleType);
  WriteShapeMatrix(be, GradientMatrix);
  WriteGradient(be);
}

float TSWFFocalGradientFill::GetFocalPoint() const {
  // For example, FocalPoint 128 gives about 0.502; stored values beyond ±255 come back as ±1.
  return std::clamp(static_cast<float>(FocalPoint) / 255.0f, -1.0f, 1.0f);
}

void TSWFFocalGradientFill::SetFocalPoint(float f) {
  // NaN is turned into 0 first, since clamping a NaN would not bring it into range. Example: 0.5
  // gives 127.5, which rounds to 128 with halves to even.
  if (std::isnan(f)) f = 0.0f;
  // Limiting before rounding gives the same result and keeps the rounding
  // inside the integer range.
  double v = std::clamp(static_cast<double>(f) * 255.0, -255.0, 255.0);
  FocalPoint = static_cast<int16_t>(RoundHalfEven(v));
}

void TSWFFocalGradientFill::Assign(const TSWFFillStyle& source) {
  TSWFGradientFill::Assign(source);
  // The round trip through Get and Set normalises the value, e.g. a stored 300 becomes 255.
  if (auto* s = dynamic_cast<const TSWFFocalGradientFill*>(&source))
    SetFocalPoint(s->GetFocalPoint());
}

void TSWFFocalGradientFill::Read(TBitsEngine& be) {
  TSWFGradientFill::Read(be);
  // The UI16 is reinterpreted as signed, so 0xFF01 becomes -255.
  FocalPoint = static_cast<int16_t>(be.ReadUI16());
}

void TSWFFocalGradientFill::Write(TBitsEngine& be) {
  CheckFillType(FillStyleType == filltype::FocalGradient, FillStyleType);
  be.WriteUI8(FillStyleType);
  WriteShapeMatrix(be, GradientMatrix);
  WriteGradient(be);
  // Write stores the signed value back as its 16-bit two's-complement pattern, mirroring Read.
  be.WriteUI16(static_cast<uint16_t>(FocalPoint));
}

std::unique_ptr<TSWFFillStyle> CreateFillStyle(uint8_t type) {
  std::unique_ptr<TSWFFillStyle> style;
  switch (type) {
    case filltype::Solid:
      style = std::make_unique<TSWFColorFill>();
      break;
    case filltype::LinearGradient:
    case filltype::RadialGradient:
      style = std::make_unique<TSWFGradientFill>();
      break;
    case filltype::FocalGradient:
      style = std::make_unique<TSWFFocalGradientFill>();
      break;
    case filltype::RepeatingBitmap:
    case filltype::ClippedBitmap:
    case filltype::NonSmoothedRepeatingBitmap:
    case filltype::NonSmoothedClippedBitmap:
      style = std::make_unique<TSWFImageFill>();
      break;
    default:
      throw EShapeError("Unknown fill style type " + TypeText(type));
  }
  // The type is set after construction, which tells linear from radial and separates the four
  // bitmap variants that share one class.
  style->FillStyleType = type;
  return style;
}

std::unique_ptr<TSWFFillStyle> CopyFillStyle(const TSWFFillStyle& source) {
  // The class follows the type byte, not the source's own class. If they differ, the subclass
  // casts in Assign fail and only the base fields are copied.
  auto style = CreateFillStyle(source.FillStyleType);
  style->Assign(source);
  return style;
}

// ---------------------------------------------------------------- line styles

void TSWFLineStyle::Assign(const TSWFLineStyle& source) {
  Width = source.Width;
  Color.Assign(source.Color);
}

void TSWFLineStyle::Read(TBitsEngine& be) {
  Width = be.ReadUI16();
  // The colour form comes from Color.HasAlpha, which the array reader or writer sets beforehand.
  ReadShapeColor(be, Color, Color.HasAlpha);
}

void TSWFLineStyle::Write(TBitsEngine& be) {
  be.WriteUI16(Width);
  WriteShapeColor(be, Color, Color.HasAlpha);
}

TSWFFillStyle* TSWFLineStyle2::GetFillType(int type) {
  // With -1 the call creates nothing and may return null.
  if (type == -1) return FillType.get();
  auto t = static_cast<uint8_t>(type);
  // With the same type the existing fill and its fields are kept; any other type discards the old
  // fill.
  if (!FillType || FillType->FillStyleType != t) FillType = CreateFillStyle(t);
  FillType->HasAlpha = true;
  FillType->FillStyleType = t;
  return FillType.get();
}

void TSWFLineStyle2::Assign(const TSWFLineStyle& source) {
  TSWFLineStyle::Assign(source);
  auto* s = dynamic_cast<const TSWFLineStyle2*>(&source);
  if (!s) return;
  HasFillFlag = s->HasFillFlag;
  StartCapStyle = s->StartCapStyle;
  JoinStyle = s->JoinStyle;
  NoClose = s->NoClose;
  NoHScaleFlag = s->NoHScaleFlag;
  NoVScaleFlag = s->NoVScaleFlag;
  PixelHintingFlag = s->PixelHintingFlag;
  EndCapStyle = s->EndCapStyle;
  MiterLimitFactor = s->MiterLimitFactor;
  if (s->HasFillFlag && s->FillType) GetFillType(s->FillType->FillStyleType)->Assign(*s->FillType);
}

void TSWFLineStyle2::Read(TBitsEngine& be) {
  Width = be.ReadUI16();
  uint8_t b1 = be.ReadUI8();
  uint8_t b2 = be.ReadUI8();
  StartCapStyle = static_cast<uint8_t>(b1 >> 6);
  JoinStyle = static_cast<uint8_t>((b1 >> 4) & 3);
  // Bit 3 of the first flag byte selects a fill style instead of a plain colour.
  HasFillFlag = (b1 & 0x08) != 0;
  NoHScaleFlag = (b1 & 0x04) != 0;
  NoVScaleFlag = (b1 & 0x02) != 0;
  PixelHintingFlag = (b1 & 0x01) != 0;
  NoClose = (b2 & 0x04) != 0;
  EndCapStyle = static_cast<uint8_t>(b2 & 3);
  // The miter factor is present only for a miter join and is stored as 8.8 fixed point.
  if (JoinStyle == linejoin::Miter) MiterLimitFactor = Fixed8ToFloat(be.ReadUI16());
  if (HasFillFlag) {
    uint8_t type = be.ReadUI8();
    // GetFillType creates the class for the type byte with HasAlpha true, so the fill's colours
    // are read as RGBA.
    GetFillType(type)->Read(be);
  } else {
    // This colour is always RGBA, whatever alpha flag the array reader set.
    Color.SetRGBA(be.ReadRGBA());
  }
}

void TSWFLineStyle2::Write(TBitsEngine& be) {
  // The check runs before any byte, so a failing style writes nothing.
  if (HasFillFlag && !FillType) throw EShapeError("A line style with a fill has no fill style");
  be.WriteUI16(Width);
  be.WriteBits(StartCapStyle, 2);
  be.WriteBits(JoinStyle, 2);
  be.WriteBit(HasFillFlag);
  be.WriteBit(NoHScaleFlag);
  be.WriteBit(NoVScaleFlag);
  be.WriteBit(PixelHintingFlag);
  // Five reserved zero bits come before NoClose in the second flag byte.
  be.WriteBits(0, 5);
  be.WriteBit(NoClose);
  be.WriteBits(EndCapStyle, 2);
  // The join written is the low two bits; the miter factor follows it.
  if ((JoinStyle & 3) == linejoin::Miter) be.WriteUI16(FloatToFixed8(MiterLimitFactor));
  if (HasFillFlag) {
    // Colours inside LINESTYLE2 are always RGBA.
    FillType->HasAlpha = true;
    FillType->Write(be);
  } else {
    be.WriteRGBA(Color.GetRGBA());
  }
}

std::unique_ptr<TSWFLineStyle> CopyLineStyle(const TSWFLineStyle& source) {
  std::unique_ptr<TSWFLineStyle> style;
  if (dynamic_cast<const TSWFLineStyle2*>(&source))
    style = std::make_unique<TSWFLineStyle2>();
  else
    style = std::make_unique<TSWFLineStyle>();
  style->Assign(source);
  return style;
}

// ---------------------------------------------------------------- style arrays

void WriteStyleCount(TBitsEngine& be, std::size_t count) {
  if (count > MaxShapeStyles)
    throw EShapeError("A shape style array holds at most 32767 styles, not " +
                      std::to_string(count));
  // Counts below 255 take one byte. 255 and above use the escape byte, e.g. 300 becomes FF
  // followed by 300 as UI16.
  if (count < 255) {
    be.WriteUI8(static_cast<uint8_t>(count));
  } else {
    be.WriteUI8(255);
    be.WriteUI16(static_cast<uint16_t>(count));
  }
}

uint16_t ReadStyleCount(TBitsEngine& be, std::size_t minBytes) {
  uint16_t count = be.ReadUI8();
  if (count == 255) count = be.ReadUI16();
  // Each style needs at least minBytes. For example, 1000 fill styles with 2000 bytes left are
  // rejected before any style is created. A negative Remaining is treated as no data left.
  int64_t left = be.Stream.Remaining();
  if (left < 0 || static_cast<uint64_t>(count) * minBytes > static_cast<uint64_t>(left))
    throw EShapeError("Shape style count " + std::to_string(count) +
                      " runs past the end of the data");
  return count;
}

void WriteFillStyleArray(TBitsEngine& be, const TSWFFillStyleList& styles, bool hasAlpha) {
  WriteStyleCount(be, styles.Count());
  for (TSWFFillStyle* s : styles) {
    // This sets the flag on the listed style objects themselves, so the new value remains after
    // the array is written.
    s->HasAlpha = hasAlpha;
    s->Write(be);
  }
}

void WriteLineStyleArray(TBitsEngine& be, const TSWFLineStyleList& styles, bool hasAlpha,
                         bool lineStyle2) {
  WriteStyleCount(be, styles.Count());
  for (TSWFLineStyle* s : styles) {
    // As with fill styles, the alpha flag stays set on each listed style after writing.
    s->Color.SetHasAlpha(hasAlpha);
    bool is2 = dynamic_cast<TSWFLineStyle2*>(s) != nullptr;
    if (lineStyle2 && !is2) {
      // A temporary LINESTYLE2 with default flags and no fill. Its round join means no miter
      // factor is written, and its colour is written as RGBA.
      TSWFLineStyle2 full;
      full.Width = s->Width;
      full.Color.Assign(s->Color);
      full.Write(be);
    } else if (!lineStyle2 && is2) {
      // The qualified call skips virtual dispatch, so only the width and colour go out as a
      // LINESTYLE record.
      s->TSWFLineStyle::Write(be);
    } else {
      s->Write(be);
    }
  }
}

void ReadFillStyleArray(TBitsEngine& be, TSWFFillStyleList& styles, bool hasAlpha) {
  uint16_t count = ReadStyleCount(be, MinFillStyleBytes);
  for (uint16_t i = 0; i < count; ++i) {
    // An unknown type byte throws here, and any styles already read stay in the list.
    auto style = CreateFillStyle(be.ReadUI8());
    style->HasAlpha = hasAlpha;
    style->Read(be);
    styles.Add(std::move(style));
  }
}

void ReadLineStyleArray(TBitsEngine& be, TSWFLineStyleList& styles, bool hasAlpha,
                        bool lineStyle2) {
  uint16_t count = ReadStyleCount(be, MinLineStyleBytes);
  for (uint16_t i = 0; i < count; ++i) {
    std::unique_ptr<TSWFLineStyle> style;
    if (lineStyle2)
      style = std::make_unique<TSWFLineStyle2>();
    else
      style = std::make_unique<TSWFLineStyle>();
    // TSWFLineStyle2::Read ignores this flag and always reads RGBA.
    style->Color.SetHasAlpha(hasAlpha);
    style->Read(be);
    styles.Add(std::move(style));
  }
}

void ReadShapeColor(TBitsEngine& be, TSWFRGBA& color, bool alpha) {
  if (alpha)
    color.SetRGBA(be.ReadRGBA());
  else
    color.SetRGB(be.ReadRGB());
}

void WriteShapeColor(TBitsEngine& be, const TSWFRGBA& color, bool alpha) {
  if (alpha)
    be.WriteRGBA(color.GetRGBA());
  else
    be.WriteRGB(color.AsColor());
}

void ReadShapeRect(TBitsEngine& be, TSWFRect& rect) {
  // Top and Bottom of the engine's rect become Ymin and Ymax.
  const TRect r = be.ReadRect();
  rect.Xmin = r.Left;
  rect.Xmax = r.Right;
  rect.Ymin = r.Top;
  rect.Ymax = r.Bottom;
}
