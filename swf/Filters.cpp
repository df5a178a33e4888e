/*
 * Implements the filter records of a filter list. Each filter writes its id byte and then its
 * body, but reads only its body, because the list reads the id to choose the class. Each Assign
 * copies fields only from a source of the same class. Blur, glow, drop shadow, bevel and the
 * gradient filters share BlurX, BlurY and Passes through TSWFBlurFilter, whose Assign each
 * subclass calls first. Flag bytes are built with Flag and split with masks at the same bit
 * positions. TSWFFilterList makes filters by id through MakeFilter, then reads or writes the count
 * byte and the records.
 */
#include "swf/Filters.h"

#include <string>

#include "platform/Streams.h"

namespace {

// FIXED read into a double: every 16.16 value is exact there, so writing it
// back with WriteFixed gives the same four bytes.
double ReadFixedValue(TBitsEngine& be) {
  // The four bytes are a signed 16.16 value: 0x00018000 gives 1.5 and 0xFFFF0000 gives -1.0.
  return static_cast<int32_t>(be.ReadUI32()) / 65536.0;
}

void WriteColor(TBitsEngine& be, const TSWFRGBA& c) {
  be.WriteRGBA(c.GetRGBA());
}

void ReadColor(TBitsEngine& be, TSWFRGBA& c) {
  uint32_t v = be.ReadRGBA();
  // The packed value holds red in bits 0-7, green in 8-15, blue in 16-23 and alpha in 24-31. For
  // example, 0x80FF0000 gives blue 255 with alpha 128.
  c.R = uint8_t(v);
  c.G = uint8_t(v >> 8);
  c.B = uint8_t(v >> 16);
  c.SetAlpha(uint8_t(v >> 24));
}

uint8_t Flag(bool on, uint8_t weight) {
  return on ? weight : 0;
}

// Being noreturn, it serves as the failing branch of every range check here; the message carries
// the kind of index and its value.
[[noreturn]] void IndexError(const char* what, int index) {
  throw EFlashError(std::string(what) + " index out of range: " + std::to_string(index));
}

}  // namespace

// The id byte comes first because ReadFilterList reads it to pick the class before ReadBody starts
// after it.
void TSWFFilter::WriteTo(TBitsEngine& be) {
  be.WriteUI8(FilterId);
  WriteBody(be);
}

// ---------------------------------------------------------------- colour matrix

float TSWFColorMatrixFilter::GetValue(int index) const {
  // An index outside 0 to Matrix.size()-1 throws EFlashError through IndexError.
  if (index < 0 || index >= static_cast<int>(Matrix.size())) IndexError("Colour matrix", index);
  return Matrix[static_cast<std::size_t>(index)];
}

void TSWFColorMatrixFilter::SetValue(int index, float value) {
  if (index < 0 || index >= static_cast<int>(Matrix.size())) IndexError("Colour matrix", index);
  Matrix[static_cast<std::size_t>(index)] = value;
}

void TSWFColorMatrixFilter::Assign(const TSWFFilter& source) {
  if (auto* s = dynamic_cast<const TSWFColorMatrixFilter*>(&source)) Matrix = s->Matrix;
}

void TSWFColorMatrixFilter::ReadBody(TBitsEngine& be) {
  // The body is exactly Matrix.size() floats on both read and write, so its length follows the
  // matrix size alone.
  for (float& v : Matrix) v = be.ReadFloat();
}

void TSWFColorMatrixFilter::WriteBody(TBitsEngine& be) {
  for (float v : Matrix) be.WriteFloat(v);
}

// ---------------------------------------------------------------- convolution

float TSWFConvolutionFilter::GetValue(int index) {
  // Reading grows Matrix with zeros up to the index, so GetValue(8) on an empty matrix leaves nine
  // entries. Indices from MaxValues up, and negative ones, throw.
  if (index < 0 || index >= MaxValues) IndexError("Convolution matrix", index);
  if (static_cast<std::size_t>(index) >= Matrix.size())
    Matrix.resize(static_cast<std::size_t>(index) + 1, 0.0f);
  return Matrix[static_cast<std::size_t>(index)];
}

void TSWFConvolutionFilter::SetValue(int index, float value) {
  // GetValue checks the range and grows Matrix, so the store below always has a slot.
  GetValue(index);
  Matrix[static_cast<std::size_t>(index)] = value;
}

float TSWFConvolutionFilter::ValueOrZero(int index) const {
  // A negative index becomes a huge size_t and so also returns 0. Matrix is never grown here,
  // which is why const copies and writing use this method.
  return static_cast<std::size_t>(index) < Matrix.size() ? Matrix[static_cast<std::size_t>(index)]
                                                         : 0.0f;
}

void TSWFConvolutionFilter::Assign(const TSWFFilter& source) {
  auto* s = dynamic_cast<const TSWFConvolutionFilter*>(&source);
  if (!s) return;
  Bias = s->Bias;
  Clamp = s->Clamp;
  Divisor = s->Divisor;
  PreserveAlpha = s->PreserveAlpha;
  DefaultColor.Assign(s->DefaultColor);
  MatrixX = s->MatrixX;
  MatrixY = s->MatrixY;
  // Only the first MatrixX*MatrixY values are copied through SetValue, and entries the source
  // lacks arrive as zeros. A product above MaxValues throws once i reaches MaxValues.
  int n = MatrixX * MatrixY;
  for (int i = 0; i < n; ++i) SetValue(i, s->ValueOrZero(i));
}

void TSWFConvolutionFilter::ReadBody(TBitsEngine& be) {
  MatrixX = be.ReadUI8();
  MatrixY = be.ReadUI8();
  Divisor = be.ReadFloat();
  Bias = be.ReadFloat();
  // Values are appended as they are read, so a short input ends in an error
  // before any memory is taken for values that are not there.
  Matrix.clear();
  // For example, MatrixX 3 and MatrixY 3 mean nine floats follow the divisor and bias.
  int n = MatrixX * MatrixY;
  for (int i = 0; i < n; ++i) Matrix.push_back(be.ReadFloat());
  ReadColor(be, DefaultColor);
  uint8_t flags = be.ReadUI8();
  // Bit 1 is clamp and bit 0 is preserve-alpha, the same weights WriteBody passes to Flag.
  Clamp = (flags & 0x02) != 0;
  PreserveAlpha = (flags & 0x01) != 0;
}

void TSWFConvolutionFilter::WriteBody(TBitsEngine& be) {
  be.WriteUI8(MatrixX);
  be.WriteUI8(MatrixY);
  be.WriteFloat(Divisor);
  be.WriteFloat(Bias);
  int n = MatrixX * MatrixY;
  // ValueOrZero fills any entry Matrix lacks with zero, so exactly MatrixX*MatrixY values are
  // written, as ReadBody expects.
  for (int i = 0; i < n; ++i) be.WriteFloat(ValueOrZero(i));
  WriteColor(be, DefaultColor);
  be.WriteUI8(Flag(Clamp, 2) | Flag(PreserveAlpha, 1));
}

// ---------------------------------------------------------------- blur

void TSWFBlurFilter::Assign(const TSWFFilter& source) {
  auto* s = dynamic_cast<const TSWFBlurFilter*>(&source);
  if (!s) return;
  BlurX = s->BlurX;
  BlurY = s->BlurY;
  Passes = s->Passes;
}

void TSWFBlurFilter::ReadBody(TBitsEngine& be) {
  BlurX = ReadFixedValue(be);
  BlurY = ReadFixedValue(be);
  // Passes sits in the top five bits: a byte 0x18 gives 3 passes, and the low three reserved bits
  // are dropped.
  Passes = static_cast<uint8_t>(be.ReadUI8() >> 3);
}

void TSWFBlurFilter::WriteBody(TBitsEngine& be) {
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  // UB[5] passes, UB[3] reserved.
  be.WriteUI8(static_cast<uint8_t>((Passes & 31) << 3));
}

// ---------------------------------------------------------------- glow

void TSWFGlowFilter::Assign(const TSWFFilter& source) {
  // TSWFBlurFilter::Assign accepts any blur-derived source, so BlurX, BlurY and Passes are copied
  // even from a filter of another subclass, before the cast below rejects it.
  TSWFBlurFilter::Assign(source);
  auto* s = dynamic_cast<const TSWFGlowFilter*>(&source);
  if (!s) return;
  Strength = s->Strength;
  GlowColor.Assign(s->GlowColor);
  InnerGlow = s->InnerGlow;
  Knockout = s->Knockout;
  CompositeSource = s->CompositeSource;
}

void TSWFGlowFilter::ReadBody(TBitsEngine& be) {
  ReadColor(be, GlowColor);
  BlurX = ReadFixedValue(be);
  BlurY = ReadFixedValue(be);
  Strength = be.ReadFixed8();
  uint8_t flags = be.ReadUI8();
  InnerGlow = (flags & 0x80) != 0;
  Knockout = (flags & 0x40) != 0;
  CompositeSource = (flags & 0x20) != 0;
  // Here Passes is the low five bits, not the top ones as in the blur body. A flags byte 0xA3
  // gives inner glow, composite source and 3 passes.
  Passes = flags & 31;
}

void TSWFGlowFilter::WriteBody(TBitsEngine& be) {
  WriteColor(be, GlowColor);
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  be.WriteFixed8(Strength);
  be.WriteUI8(Flag(InnerGlow, 128) | Flag(Knockout, 64) | Flag(CompositeSource, 32) |
              (Passes & 31));
}

// ---------------------------------------------------------------- drop shadow

TSWFDropShadowFilter::TSWFDropShadowFilter() : TSWFBlurFilter(filter::DropShadow) {
  // The shadow colour starts fully opaque.
  DropShadowColor.A = 255;
}

void TSWFDropShadowFilter::Assign(const TSWFFilter& source) {
  TSWFBlurFilter::Assign(source);
  auto* s = dynamic_cast<const TSWFDropShadowFilter*>(&source);
  if (!s) return;
  Angle = s->Angle;
  CompositeSource = s->CompositeSource;
  Distance = s->Distance;
  InnerShadow = s->InnerShadow;
  Knockout = s->Knockout;
  Strength = s->Strength;
  DropShadowColor.Assign(s->DropShadowColor);
}

void TSWFDropShadowFilter::ReadBody(TBitsEngine& be) {
  ReadColor(be, DropShadowColor);
  BlurX = ReadFixedValue(be);
  BlurY = ReadFixedValue(be);
  Angle = ReadFixedValue(be);
  Distance = ReadFixedValue(be);
  Strength = be.ReadFixed8();
  uint8_t flags = be.ReadUI8();
  InnerShadow = (flags & 0x80) != 0;
  Knockout = (flags & 0x40) != 0;
  CompositeSource = (flags & 0x20) != 0;
  Passes = flags & 31;
}

void TSWFDropShadowFilter::WriteBody(TBitsEngine& be) {
  WriteColor(be, DropShadowColor);
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  be.WriteFixed(Angle);
  be.WriteFixed(Distance);
  be.WriteFixed8(Strength);
  be.WriteUI8(Flag(InnerShadow, 128) | Flag(Knockout, 64) | Flag(CompositeSource, 32) |
              (Passes & 31));
}

// ---------------------------------------------------------------- bevel

void TSWFBevelFilter::Assign(const TSWFFilter& source) {
  TSWFBlurFilter::Assign(source);
  auto* s = dynamic_cast<const TSWFBevelFilter*>(&source);
  if (!s) return;
  Angle = s->Angle;
  CompositeSource = s->CompositeSource;
  Distance = s->Distance;
  InnerShadow = s->InnerShadow;
  Knockout = s->Knockout;
  Strength = s->Strength;
  ShadowColor.Assign(s->ShadowColor);
  HighlightColor.Assign(s->HighlightColor);
  OnTop = s->OnTop;
}

void TSWFBevelFilter::ReadBody(TBitsEngine& be) {
  ReadColor(be, ShadowColor);
  ReadColor(be, HighlightColor);
  BlurX = ReadFixedValue(be);
  BlurY = ReadFixedValue(be);
  Angle = ReadFixedValue(be);
  Distance = ReadFixedValue(be);
  Strength = be.ReadFixed8();
  uint8_t flags = be.ReadUI8();
  InnerShadow = (flags & 0x80) != 0;
  Knockout = (flags & 0x40) != 0;
  CompositeSource = (flags & 0x20) != 0;
  OnTop = (flags & 0x10) != 0;
  // OnTop takes bit 4, which leaves Passes only the low four bits. A flags byte 0x9F gives inner
  // shadow, OnTop and 15 passes.
  Passes = flags & 15;
}

void TSWFBevelFilter::WriteBody(TBitsEngine& be) {
  WriteColor(be, ShadowColor);
  WriteColor(be, HighlightColor);
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  be.WriteFixed(Angle);
  be.WriteFixed(Distance);
  be.WriteFixed8(Strength);
  be.WriteUI8(Flag(InnerShadow, 128) | Flag(Knockout, 64) | Flag(CompositeSource, 32) |
              Flag(OnTop, 16) | (Passes & 15));
}

// ---------------------------------------------------------------- gradient glow / bevel

TSWFGradientGlowFilter::TSWFGradientGlowFilter(uint8_t filterId) : TSWFBlurFilter(filterId) {
  // Slots 1 and 2 start filled, with ratios 0 and 255. The other colour slots stay null until
  // GetColor makes them.
  GradientColors[0] = std::make_unique<TSWFRGBA>(true);
  GradientColors[1] = std::make_unique<TSWFRGBA>(true);
  GradientRatios[0] = 0;
  GradientRatios[1] = 255;
}

TSWFRGBA& TSWFGradientGlowFilter::GetColor(int index) {
  if (index < 1 || index > MaxColors) IndexError("Gradient filter colour", index);
  auto& slot = GradientColors[static_cast<std::size_t>(index - 1)];
  // An empty slot is filled on demand with TSWFRGBA(false), so GetColor always returns a colour.
  // FindColor below only looks, and returns null for a slot never made.
  if (!slot) slot = std::make_unique<TSWFRGBA>(false);
  return *slot;
}

const TSWFRGBA* TSWFGradientGlowFilter::FindColor(int index) const {
  if (index < 1 || index > MaxColors) IndexError("Gradient filter colour", index);
  return GradientColors[static_cast<std::size_t>(index - 1)].get();
}

uint8_t TSWFGradientGlowFilter::GetRatio(int index) const {
  if (index < 1 || index > MaxColors) IndexError("Gradient filter ratio", index);
  return GradientRatios[static_cast<std::size_t>(index - 1)];
}

void TSWFGradientGlowFilter::SetRatio(int index, uint8_t value) {
  if (index < 1 || index > MaxColors) IndexError("Gradient filter ratio", index);
  GradientRatios[static_cast<std::size_t>(index - 1)] = value;
}

void TSWFGradientGlowFilter::SetNumColors(uint8_t count) {
  NumColors = count;
  // The last colour's ratio is set to 255, so count 3 sets ratio 3. A count of 0 or above
  // MaxColors only stores NumColors.
  if (count >= 1 && count <= MaxColors) SetRatio(count, 255);
}

void TSWFGradientGlowFilter::Assign(const TSWFFilter& source) {
  TSWFBlurFilter::Assign(source);
  auto* s = dynamic_cast<const TSWFGradientGlowFilter*>(&source);
  if (!s) return;
  Angle = s->Angle;
  CompositeSource = s->CompositeSource;
  Distance = s->Distance;
  InnerShadow = s->InnerShadow;
  Knockout = s->Knockout;
  Strength = s->Strength;
  OnTop = s->OnTop;
  SetNumColors(s->NumColors);
  // n is capped at MaxColors, so GetRatio, FindColor and GetColor never throw, even when the
  // source's NumColors is larger.
  int n = NumColors < MaxColors ? NumColors : MaxColors;
  for (int i = 1; i <= n; ++i) {
    SetRatio(i, s->GetRatio(i));
    // A colour the source never made is what GetColor would make for it.
    const TSWFRGBA* c = s->FindColor(i);
    GetColor(i).Assign(c ? *c : TSWFRGBA(false));
  }
}

void TSWFGradientGlowFilter::ReadBody(TBitsEngine& be) {
  uint8_t count = be.ReadUI8();
  // Counts above MaxColors are refused before any colour is read, because there are only MaxColors
  // slots.
  if (count > MaxColors)
    throw EFlashError("Gradient filter with " + std::to_string(count) +
                      " colours (at most 15 are supported)");
  SetNumColors(count);
  // All colours come first, then all ratios, each in index order from 1.
  for (int i = 1; i <= count; ++i) ReadColor(be, GetColor(i));
  for (int i = 1; i <= count; ++i) SetRatio(i, be.ReadUI8());
  BlurX = ReadFixedValue(be);
  BlurY = ReadFixedValue(be);
  Angle = ReadFixedValue(be);
  Distance = ReadFixedValue(be);
  Strength = be.ReadFixed8();
  uint8_t flags = be.ReadUI8();
  InnerShadow = (flags & 0x80) != 0;
  Knockout = (flags & 0x40) != 0;
  CompositeSource = (flags & 0x20) != 0;
  OnTop = (flags & 0x10) != 0;
  Passes = flags & 15;
}

void TSWFGradientGlowFilter::WriteBody(TBitsEngine& be) {
  // The same limit holds on write, since GetColor and GetRatio would throw at the first index past
  // MaxColors after the count byte was already written.
  if (NumColors > MaxColors)
    throw EFlashError("Gradient filter with " + std::to_string(NumColors) +
                      " colours (at most 15 are supported)");
  be.WriteUI8(NumColors);
  // GetColor makes any missing slot, so a colour never set is written as a fresh TSWFRGBA(false).
  for (int i = 1; i <= NumColors; ++i) WriteColor(be, GetColor(i));
  for (int i = 1; i <= NumColors; ++i) be.WriteUI8(GetRatio(i));
  be.WriteFixed(BlurX);
  be.WriteFixed(BlurY);
  be.WriteFixed(Angle);
  be.WriteFixed(Distance);
  be.WriteFixed8(Strength);
  be.WriteUI8(Flag(InnerShadow, 128) | Flag(Knockout, 64) | Flag(CompositeSource, 32) |
              Flag(OnTop, 16) | (Passes & 15));
}

// ---------------------------------------------------------------- list

std::unique_ptr<TSWFFilter> MakeFilter(uint8_t id) {
  // An unknown id gives null, and the caller decides whether to throw.
  switch (id) {
    case filter::DropShadow:
      return std::make_unique<TSWFDropShadowFilter>();
    case filter::Blur:
      return std::make_unique<TSWFBlurFilter>();
    case filter::Glow:
      return std::make_unique<TSWFGlowFilter>();
    case filter::Bevel:
      return std::make_unique<TSWFBevelFilter>();
    case filter::GradientGlow:
      return std::make_unique<TSWFGradientGlowFilter>();
    case filter::Convolution:
      return std::make_unique<TSWFConvolutionFilter>();
    case filter::ColorMatrix:
      return std::make_unique<TSWFColorMatrixFilter>();
    case filter::GradientBevel:
      return std::make_unique<TSWFGradientBevelFilter>();
    default:
      return nullptr;
  }
}

TSWFFilter& TSWFFilterList::AddFilter(uint8_t id) {
  std::unique_ptr<TSWFFilter> f = MakeFilter(id);
  // An unknown id throws EFlashError. The filter body has no length field, so without the class
  // the rest of the list could not be found.
  if (!f) throw EFlashError("Unknown filter id " + std::to_string(id));
  items_.push_back(std::move(f));
  return *items_.back();
}

TSWFFilter& TSWFFilterList::GetFilter(int index) {
  if (index < 0 || index >= Count()) IndexError("Filter list", index);
  return *items_[static_cast<std::size_t>(index)];
}

const TSWFFilter& TSWFFilterList::GetFilter(int index) const {
  if (index < 0 || index >= Count()) IndexError("Filter list", index);
  return *items_[static_cast<std::size_t>(index)];
}

void TSWFFilterList::ReadFilterList(TBitsEngine& be) {
  // One count byte, then each filter's id byte and body. Filters read this way are appended after
  // any already in the list.
  uint8_t count = be.ReadUI8();
  for (int i = 0; i < count; ++i) {
    uint8_t id = be.ReadUI8();
    AddFilter(id).ReadBody(be);
  }
}

void TSWFFilterList::WriteFilterList(TBitsEngine& be) {
  // The count is a single byte, so a list above 255 filters is refused before anything is written.
  if (items_.size() > 255)
    throw EFlashError("Too many filters in one filter list: " + std::to_string(items_.size()) +
                      " (at most 255)");
  be.WriteUI8(static_cast<uint8_t>(items_.size()));
  for (auto& f : items_) f->WriteTo(be);
}
