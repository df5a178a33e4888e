/*
 * Implements the shape characters: movie units for visual objects, dash patterns, and TFlashShape.
 * TFlashShape's style setters write indices into a style-change record of its Records. WriteTo
 * builds a fresh DefineShape2, 3 or 4 tag from the shape's styles and records and leaves the shape
 * unchanged. AddImageFill computes a bitmap matrix and reorders the movie's object list so that
 * the image precedes the shape. The movie helpers give each new shape the next character ID and
 * list it in Shapes().
 */
#include "composer/Shape.h"

#include <algorithm>
#include <string>

#include "composer/Image.h"
#include "composer/Movie.h"
#include "swf/SWFConst.h"

// ---------------------------------------------------------------- TFlashVisualObject

void TFlashVisualObject::Assign(const TBasedSWFObject& source) {
  TFlashIDObject::Assign(source);
  // IgnoreMovieUnits is copied only when the source is itself a visual object.
  if (auto* s = dynamic_cast<const TFlashVisualObject*>(&source))
    IgnoreMovieUnits = s->IgnoreMovieUnits;
}

int32_t TFlashVisualObject::UnitFactor() const {
  // Without an owner there is no movie factor, so coordinates pass through unchanged.
  if (IgnoreMovieUnits || !Owner) return 1;
  return Owner->UnitFactor;
}

// ---------------------------------------------------------------- TFlashLineStyle

TFlashLineStyle::TFlashLineStyle(std::initializer_list<uint8_t> entries) {
  for (uint8_t e : entries) Add(e);
}

void TFlashLineStyle::Add(uint8_t length) {
  // Count() returns uint8_t, so the pattern is capped at 255 entries to keep that count exact.
  if (entries_.size() >= 255) throw EFlashError("A dash pattern holds at most 255 entries");
  entries_.push_back(length);
}

bool TFlashLineStyle::CanDash() const {
  // An empty pattern, or one made only of zeros, gives false.
  return std::any_of(entries_.begin(), entries_.end(), [](uint8_t e) { return e != 0; });
}

// ---------------------------------------------------------------- TFlashShape

TFlashShape::TFlashShape(TFlashMovie* movie) : TFlashVisualObject(movie) {
  // The edge builder is handed this shape's Records and movie to draw into.
  Edges = std::make_unique<TFlashEdges>(Records, movie);
}

TFlashShape::~TFlashShape() = default;

void TFlashShape::Assign(const TBasedSWFObject& source) {
  TFlashVisualObject::Assign(source);
  auto* s = dynamic_cast<const TFlashShape*>(&source);
  if (!s) return;
  // The indices go through the setters, so they land in this shape's own style-change record; when
  // there is no such record, they become 0.
  SetFillStyle0(s->FillStyle0Index);
  SetFillStyle1(s->FillStyle1Index);
  SetLineStyle(s->LineStyleIndex);
  HasAlpha = s->HasAlpha;
}

uint8_t TFlashShape::RequiredVersion() const {
  if (UseShape4) return 8;
  return HasAlpha ? 3 : 2;
}

void TFlashShape::MovieChanged() {
  Edges->Movie = Owner;
}

// Coordinates are multiplied in 64 bits. At factor 20, (1, 2, 30, 40) becomes (20, 40, 600, 800)
// twips, and then Normalize is applied.
void TFlashShape::SetShapeBounds(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  int64_t f = UnitFactor();
  Bounds.Xmin = static_cast<int32_t>(x1 * f);
  Bounds.Ymin = static_cast<int32_t>(y1 * f);
  Bounds.Xmax = static_cast<int32_t>(x2 * f);
  Bounds.Ymax = static_cast<int32_t>(y2 * f);
  Bounds.Normalize(3);
}

int32_t TFlashShape::Xmin() const {
  // Integer division back to shape units truncates toward zero.
  return Bounds.Xmin / UnitFactor();
}
int32_t TFlashShape::Xmax() const {
  return Bounds.Xmax / UnitFactor();
}
int32_t TFlashShape::Ymin() const {
  return Bounds.Ymin / UnitFactor();
}
int32_t TFlashShape::Ymax() const {
  return Bounds.Ymax / UnitFactor();
}

int32_t TFlashShape::Width(bool inTwips) const {
  // With inTwips the unit width is multiplied back, so whatever the division dropped is lost. For
  // example, bounds of 0..30 twips at factor 20 give 1 unit, which is 20 twips.
  return (Xmax() - Xmin()) * (inTwips ? UnitFactor() : 1);
}

int32_t TFlashShape::Height(bool inTwips) const {
  return (Ymax() - Ymin()) * (inTwips ? UnitFactor() : 1);
}

TSWFFillStyle* TFlashShape::AddFillStyle(TSWFFillStyle* fill) {
  // Style indices in the record are 1-based, so the first style is 1.
  int i = FillStyles.IndexOf(fill);
  if (i < 0) throw EFlashError("The fill style does not belong to this shape");
  SetFillStyle1(static_cast<uint16_t>(i + 1));
  return fill;
}

TSWFLineStyle* TFlashShape::AddLineStyle() {
  return AddLineStyle(std::make_unique<TSWFLineStyle>());
}

TSWFLineStyle* TFlashShape::AddLineStyle(TSWFLineStyle* line) {
  int i = LineStyles.IndexOf(line);
  if (i < 0) throw EFlashError("The line style does not belong to this shape");
  SetLineStyle(static_cast<uint16_t>(i + 1));
  return line;
}

TSWFStyleChangeRecord* TFlashShape::LastStyleChange() const {
  // The loop scans from the end; the i-- > 0 form also handles an empty list.
  for (std::size_t i = Records.Count(); i-- > 0;)
    if (Records[i]->RecordKind == shaperecord::StyleChange)
      return static_cast<TSWFStyleChangeRecord*>(Records[i]);
  return nullptr;
}

TSWFStyleChangeRecord* TFlashShape::StyleTarget() const {
  // Otherwise only a style-change record at position 0 qualifies.
  if (StyleTargetLast) return LastStyleChange();
  if (!Records.Empty() && Records[0]->RecordKind == shaperecord::StyleChange)
    return static_cast<TSWFStyleChangeRecord*>(Records[0]);
  return nullptr;
}

void TFlashShape::SetFillStyle0(uint16_t index) {
  TSWFStyleChangeRecord* r = StyleTarget();
  // Without a target record the stored index becomes 0, so the field never names a style that no
  // record selects.
  FillStyle0Index = r ? index : 0;
  if (r) r->SetFillStyle0(index);
}

void TFlashShape::SetFillStyle1(uint16_t index) {
  TSWFStyleChangeRecord* r = StyleTarget();
  FillStyle1Index = r ? index : 0;
  if (r) r->SetFillStyle1(index);
}

void TFlashShape::SetLineStyle(uint16_t index) {
  TSWFStyleChangeRecord* r = StyleTarget();
  LineStyleIndex = r ? index : 0;
  if (r) r->SetLineStyle(index);
}

TFlashLineStyle& TFlashShape::DashPattern() {
  if (!dashPattern_) dashPattern_ = std::make_unique<TFlashLineStyle>();
  // Dashed is set on every call, not just the first.
  Dashed = true;
  return *dashPattern_;
}

TSWFRGBA& TFlashShape::GapColor() {
  if (!gapColor_) {
    gapColor_ = std::make_unique<TSWFRGBA>(true);
    GapAsMove = false;
  }
  return *gapColor_;
}

void TFlashShape::WriteTo(TBitsEngine& be) {
  uint16_t widest = 0;
  // The widest line decides how far the tag's bounds grow beyond Bounds.
  for (TSWFLineStyle* l : LineStyles) widest = std::max(widest, l->Width);
  // A pattern without any length cannot cut a line: such a shape is written
  // with whole lines.
  bool dash = Dashed && dashPattern_ && dashPattern_->CanDash() && !LineStyles.Empty();

  std::unique_ptr<TSWFDefineShape> tag;
  // DefineShape4 needs LineStyle2 entries. LineStyle2 sources are copied whole, plain ones give
  // only their width and colour, and every colour is made to carry alpha.
  if (UseShape4) {
    auto t4 = std::make_unique<TSWFDefineShape4>();
    for (TSWFLineStyle* l : LineStyles) {
      auto l2 = std::make_unique<TSWFLineStyle2>();
      if (auto* src2 = dynamic_cast<TSWFLineStyle2*>(l)) {
        l2->Assign(*src2);
      } else {
        l2->Width = l->Width;
        l2->Color.Assign(l->Color);
      }
      l2->Color.SetHasAlpha(true);
      t4->LineStyles.Add(std::move(l2));
    }
    t4->EdgeBounds.Assign(Bounds);
    tag = std::move(t4);
  } else {
    tag = std::make_unique<TSWFDefineShape3>();
    // The same tag object serves both codes; HasAlpha chooses DefineShape3 over DefineShape2.
    tag->TagCode = HasAlpha ? tag::DefineShape3 : tag::DefineShape2;
    // Copies: the tag gives each colour its own alpha form when it writes,
    // which would drop the alpha of the shape's colours for good.
    for (TSWFLineStyle* l : LineStyles) tag->LineStyles.Add(CopyLineStyle(*l));
  }
  tag->CharacterId = CharacterId;
  tag->HasAlpha = HasAlpha || UseShape4;
  // Fill styles, and below the plain records, go in with AddRef; the line styles above were added
  // as new objects.
  for (TSWFFillStyle* f : FillStyles) tag->FillStyles.AddRef(f);

  // Coloured gaps are lines of their own style, as wide as the first line
  // style. It lives in the tag only, so the shape writes the same each time.
  uint16_t gapStyle = 0;
  if (dash && !GapAsMove) {
    std::unique_ptr<TSWFLineStyle> gap;
    if (UseShape4)
      gap = std::make_unique<TSWFLineStyle2>();
    else
      gap = std::make_unique<TSWFLineStyle>();
    // LineStyles[0] exists because dash requires at least one line style. The gap style's 1-based
    // index follows the shape's own styles, so with two line styles it is 3.
    gap->Width = LineStyles[0]->Width;
    gap->Color.Assign(GapColor());
    tag->LineStyles.Add(std::move(gap));
    gapStyle = static_cast<uint16_t>(tag->LineStyles.Count());
  }

  // Half the widest line is added on every side. For example, a widest width of 40 grows each edge
  // by 20.
  int32_t h = widest / 2;
  tag->ShapeBounds.Xmin = Bounds.Xmin - h;
  tag->ShapeBounds.Ymin = Bounds.Ymin - h;
  tag->ShapeBounds.Xmax = Bounds.Xmax + h;
  tag->ShapeBounds.Ymax = Bounds.Ymax + h;

  if (dash)
    DashRecords(*tag, gapStyle);
  else
    for (TSWFShapeRecord* r : Records) tag->Records.AddRef(r);
  tag->WriteTo(be);
}

// ---------------------------------------------------------------- bitmap fills

TSWFImageFill* TFlashShape::AddImageFill(TFlashImage& image, uint8_t mode, float scaleX,
                                         float scaleY) {
  auto fill = std::make_unique<TSWFImageFill>();
  fill->BitmapId = image.GetCharacterId();
  // Older players draw a bitmap fill half a pixel off and one pixel short;
  // the correction widens and shifts the bitmap to cover the bounds.
  int32_t d = 0;
  float k = 0.0f;
  // With no owner, or with the correction off, the matrix gets no offset and no extra scale.
  if (Owner && Owner->BitmapFillCorrection()) {
    d = 5;
    k = 0.003662109375f;  // 240 in 16.16
  }
  TSWFMatrix& m = fill->BitmapMatrix;
  switch (mode) {
    case ImageFillScaled:
    case ImageFillTiled:
      fill->FillStyleType =
          mode == ImageFillTiled ? filltype::RepeatingBitmap : filltype::ClippedBitmap;
      m.SetTranslate(Bounds.Xmin - d, Bounds.Ymin - d);
      // At scale 1, one bitmap pixel spans 20 twips.
      m.SetScale(scaleX * 20.0f, scaleY * 20.0f);
      break;
    case ImageFillFit: {
      if (image.Width == 0 || image.Height == 0)
        throw EFlashError("Cannot fit the image \"" + image.FileName +
                          "\" into a shape: it has no pixels");
      fill->FillStyleType = filltype::ClippedBitmap;
      // The bitmap is scaled to the bounds in twips: a 200-twip-wide shape and a 10-pixel-wide
      // image give sx = 20, plus k when the correction is on.
      float sx = static_cast<float>(Width(true)) / static_cast<float>(image.Width) + k;
      float sy = static_cast<float>(Height(true)) / static_cast<float>(image.Height) + k;
      m.SetTranslate(Bounds.Xmin - d, Bounds.Ymin - d);
      // Each axis's scale is capped at 16383.
      m.SetScale(std::min(sx, 16383.0f), std::min(sy, 16383.0f));
      break;
    }
    default:
      fill->FillStyleType = filltype::ClippedBitmap;
      break;
  }
  // The template overload takes ownership of the fill and selects it as FillStyle1.
  TSWFImageFill* result = AddFillStyle(std::move(fill));
  // The bitmap tag has to come before the shape that uses it.
  if (Owner) {
    auto& objects = Owner->Objects();
    auto find = [&](const TBasedSWFObject* o) {
      for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == o) return static_cast<std::ptrdiff_t>(i);
      return std::ptrdiff_t{-1};
    };
    std::ptrdiff_t img = find(&image), self = find(this);
    // The image moves only when it stands after the shape. Erasing at img > self leaves self's
    // index valid, so the image lands just before the shape.
    if (img >= 0 && self >= 0 && img > self) {
      auto item = std::move(objects[static_cast<std::size_t>(img)]);
      objects.erase(objects.begin() + img);
      objects.insert(objects.begin() + self, std::move(item));
    }
  }
  return result;
}

// ---------------------------------------------------------------- movie hooks

TFlashShape* TFlashMovie::NewShape(std::unique_ptr<TFlashShape> shape) {
  if (!shape) shape = std::make_unique<TFlashShape>(this);
  // The movie owns the shape from now on, so its units are the movie's.
  if (shape->Owner != this) shape->SetOwner(this);
  shape->SetCharacterId(NextCharacterId);
  TFlashShape* raw = Add(std::move(shape));
  // The shape also goes into the Shapes() side list, by pointer.
  Shapes().Add(raw);
  ++NextCharacterId;
  return raw;
}

TFlashShape* TFlashMovie::NewRectangleShape(int32_t left, int32_t top, int32_t right,
                                            int32_t bottom) {
  TFlashShape* shape = NewShape();
  shape->SetShapeBounds(left, top, right, bottom);
  // The rectangle is drawn from its top-left corner, with its width and height given as deltas.
  shape->Edges->MoveTo(left, top);
  shape->Edges->RectangleDelta(right - left, bottom - top);
  shape->Edges->EndEdges();
  return shape;
}

TFlashShape* TFlashMovie::NewImageShape(const std::string& fileName) {
  TFlashImage* image = NewImage(fileName);
  // The rectangle matches the image's size in pixels, and Fit then scales the bitmap to exactly
  // that rectangle.
  TFlashShape* shape = NewRectangleShape(0, 0, image->Width, image->Height);
  shape->AddImageFill(*image, ImageFillFit, 1.0f, 1.0f);
  return shape;
}
