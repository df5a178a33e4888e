#include "app/build/MovieWriter.h"

#include <algorithm>
#include <cmath>

#include "app/build/Steering.h"
#include "app/build/TextWriter.h"
#include "composer/FlashObjects.h"

int CharactersPerPicture(const ShowPlan& plan) {
  for (const PlanSlide& s : plan.Slides)
    if (s.FadeOut > 0) return 3;
  return 2;
}

TPlacementLook SlideLook(const ShowPlan& plan, int32_t slide, int32_t frame) {
  const PlanSlide& s = plan.Slides[static_cast<std::size_t>(slide)];
  const PlanMatrix m = plan.MatrixAt(slide, frame);
  // The shape is the bitmap's size; a bitmap scaled down stands for the
  // whole image.
  const double rx = static_cast<double>(s.Image.Width) / s.BitmapWidth;
  const double ry = static_cast<double>(s.Image.Height) / s.BitmapHeight;
  const double a = m.A * rx, b = m.B * rx, c = m.C * ry, d = m.D * ry;
  TPlacementLook look;
  // The scale is always written: a matrix without it scales by 1, which a
  // picture turned by a quarter (scale 0) must not get.
  look.Matrix.SetScale(a, d);
  if (b != 0 || c != 0) look.Matrix.SetRotate(b, c);
  look.Matrix.SetTranslate(static_cast<int32_t>(std::lround(m.Tx * 20)),
                           static_cast<int32_t>(std::lround(m.Ty * 20)));
  look.Alpha = plan.AlphaAt(slide, frame);
  return look;
}

ShowSwfWriter::ShowSwfWriter(const ShowPlan& plan, TFlashMovie& movie, ImageSource images)
    : plan_(plan),
      movie_(movie),
      images_(std::move(images)),
      picture_(plan.Slides.size()),
      firstId_(movie.NextCharacterId),
      perPicture_(CharactersPerPicture(plan)) {
  std::size_t pictures = 0;
  for (std::size_t i = 0; i < picture_.size(); ++i) {
    const auto first = static_cast<std::size_t>(plan.PictureSlide(static_cast<int32_t>(i)));
    picture_[i] = first == i ? pictures++ : picture_[first];
  }
  defined_.assign(pictures, false);
  cover_.assign(pictures, PlanRect{});
  if (perPicture_ < 3) return;
  for (std::size_t i = 0; i < picture_.size(); ++i) {
    const PlanRect r = plan.FadeInCover(static_cast<int32_t>(i));
    if (r.Empty()) continue;
    PlanRect& c = cover_[picture_[i]];
    if (c.Empty()) {
      c = r;
      continue;
    }
    c.Left = std::min(c.Left, r.Left), c.Top = std::min(c.Top, r.Top);
    c.Right = std::max(c.Right, r.Right), c.Bottom = std::max(c.Bottom, r.Bottom);
  }
}

uint16_t ShowSwfWriter::ShapeId(std::size_t slide) const {
  // Each picture takes its IDs (bitmap, shape, the background beneath it)
  // in the order pictures are first shown.
  return static_cast<uint16_t>(firstId_ + perPicture_ * picture_[slide] + 1);
}

void ShowSwfWriter::Define(std::size_t slide) {
  const std::size_t picture = picture_[slide];
  if (plan_.Slides[slide].Image.TitleCard) {
    DefineTitleCard(slide);
    return;
  }
  std::unique_ptr<TFlashImage> image = images_(slide);
  image->SetCharacterId(static_cast<uint16_t>(firstId_ + perPicture_ * picture));
  movie_.NextCharacterId = static_cast<uint16_t>(firstId_ + perPicture_ * picture + 1);
  TFlashImage* raw = movie_.Add(std::move(image));
  movie_.Images().Add(raw);
  TFlashShape* shape = movie_.NewRectangleShape(0, 0, raw->Width, raw->Height);
  shape->AddImageFill(*raw, ImageFillFit, 1.0f, 1.0f);
  if (!cover_[picture].Empty()) DefineBacking(picture, raw->Width, raw->Height);
  defined_[picture] = true;
}

namespace {

// Gives the shape a fill of one colour (0xRRGGBB).
void FillWithColour(TFlashShape& shape, uint32_t rgb) {
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.R = static_cast<uint8_t>(rgb >> 16);
  fill->Color.G = static_cast<uint8_t>(rgb >> 8);
  fill->Color.B = static_cast<uint8_t>(rgb);
  shape.AddFillStyle(std::move(fill));
}

}  // namespace

void ShowSwfWriter::DefineTitleCard(std::size_t slide) {
  // The card: a rectangle of the stage's colour and size in place of a
  // bitmap (whose ID stays unused), and the background beneath it.
  const std::size_t picture = picture_[slide];
  const PlanSlide& s = plan_.Slides[slide];
  movie_.NextCharacterId = ShapeId(slide);
  TFlashShape* shape = movie_.NewRectangleShape(0, 0, s.BitmapWidth, s.BitmapHeight);
  FillWithColour(*shape, plan_.Options.Background);
  if (!cover_[picture].Empty()) DefineBacking(picture, s.BitmapWidth, s.BitmapHeight);
  defined_[picture] = true;
}

void ShowSwfWriter::DefineBacking(std::size_t picture, int32_t width, int32_t height) {
  // In the shape's units (bitmap pixels, like the picture's shape), a
  // pixel wider on every side than the plan asks.
  const std::size_t slide = static_cast<std::size_t>(
      std::find(picture_.begin(), picture_.end(), picture) - picture_.begin());
  const PlanSlide& s = plan_.Slides[slide];
  const double rx = static_cast<double>(width) / s.Image.Width;
  const double ry = static_cast<double>(height) / s.Image.Height;
  const PlanRect& c = cover_[picture];
  const int32_t left = std::min(0, static_cast<int32_t>(std::floor(c.Left * rx)) - 1);
  const int32_t top = std::min(0, static_cast<int32_t>(std::floor(c.Top * ry)) - 1);
  const int32_t right = std::max(width, static_cast<int32_t>(std::ceil(c.Right * rx)) + 1);
  const int32_t bottom = std::max(height, static_cast<int32_t>(std::ceil(c.Bottom * ry)) + 1);
  TFlashShape* shape = movie_.NewShape();
  shape->SetShapeBounds(left, top, right, bottom);
  // The outer rectangle clockwise, the picture's counter-clockwise: the
  // fill lies between them.
  shape->Edges->MoveTo(left, top);
  shape->Edges->RectangleDelta(right - left, bottom - top);
  // (From the top right corner: a move to 0, 0 would be written with no
  // bits, which some readers get wrong.)
  shape->Edges->MoveTo(width, 0);
  shape->Edges->LineDelta(-width, 0);
  shape->Edges->LineDelta(0, height);
  shape->Edges->LineDelta(width, 0);
  shape->Edges->LineDelta(0, -height);
  shape->Edges->EndEdges();
  FillWithColour(*shape, plan_.Options.Background);
}

void ShowSwfWriter::AddEmptyShow() {
  movie_.AddFrames(1);
}

void ShowSwfWriter::AddSlide(std::size_t i) {
  const std::size_t n = plan_.Slides.size();
  const PlanSlide& s = plan_.Slides[i];
  const int32_t spanStart = s.Start;
  const int32_t spanEnd = s.LastShown + 1;
  const uint16_t length = static_cast<uint16_t>(spanEnd - spanStart);
  const int32_t slide = static_cast<int32_t>(i);

  DefineSlide(i);
  TFlashPlacementRun run(length);
  // A still slide has one look; a moving one a look a frame.
  std::vector<TPlacementLook> looks;
  const int32_t lookEnd = plan_.Options.Motion ? spanEnd : spanStart + 1;
  looks.reserve(static_cast<std::size_t>(lookEnd - spanStart));
  for (int32_t f = spanStart; f < lookEnd; ++f) looks.push_back(SlideLook(plan_, slide, f));
  // Every slide after the first replaces the one before at depth 1; one
  // that faded in at depth 2 leaves it.
  run.Place(ShapeId(i), 1, i > 0, 0, std::move(looks));
  if (s.FadeIn > 0) {
    run.Remove(2, 0);
    run.Remove(3, 0);
  }

  const std::size_t next = i + 1 < n ? i + 1 : 0;
  uint16_t fadeFrom = length;
  if (s.FadeOut > 0 && next != i) {
    fadeFrom = static_cast<uint16_t>(s.FadeOutStart() - spanStart);
    std::vector<TPlacementLook> fading;
    for (int32_t f = spanStart + fadeFrom; f < spanEnd; ++f)
      fading.push_back(SlideLook(plan_, static_cast<int32_t>(next), f));
    // The background beneath it, placed the same way.
    run.Place(BackingId(next), 2, false, fadeFrom, fading);
    run.Place(ShapeId(next), 3, false, fadeFrom, std::move(fading));
  }
  if (texts_) PlaceTexts(run, i, next, fadeFrom);

  // Points where the run is split: the next slide's definitions go before
  // its first frame, the stop script into the frame the slide stops in.
  const bool defineNext = fadeFrom < length && Undefined(next);
  const int32_t stopFrame = SlideStopFrame(plan_, i, manual_);
  const bool stops = stopFrame >= spanStart && stopFrame < spanEnd;
  const auto stopAt = static_cast<uint16_t>(stops ? stopFrame - spanStart : 0);
  uint16_t at = 0;
  auto runTo = [&](uint16_t frame) {
    if (frame > at) run.AddFrames(movie_, at, static_cast<uint16_t>(frame - at));
    at = std::max(at, frame);
  };
  auto stopScript = [&] {
    runTo(stopAt);
    auto script = std::make_unique<TFlashActionScript>(&movie_);
    script->Actions().Add(std::make_unique<TSWFActionStop>());
    movie_.PendingObject = std::move(script);
  };
  if (stops && (!defineNext || stopAt < fadeFrom)) stopScript();
  if (defineNext) {
    runTo(fadeFrom);
    DefineSlide(next);
  }
  if (stops && defineNext && stopAt >= fadeFrom) stopScript();
  run.AddFrames(movie_, at, static_cast<uint16_t>(length - at));
}

bool ShowSwfWriter::Undefined(std::size_t slide) const {
  return !defined_[picture_[slide]] || (texts_ && !texts_->Defined(slide));
}

void ShowSwfWriter::DefineSlide(std::size_t slide) {
  if (!defined_[picture_[slide]]) Define(slide);
  if (texts_) texts_->Define(slide);
}

void ShowSwfWriter::PlaceTexts(TFlashPlacementRun& run, std::size_t i, std::size_t next,
                               uint16_t fadeFrom) {
  const PlanSlide& s = plan_.Slides[i];
  // The slide before, faded out, leaves; this slide's texts go on from its
  // fade in or enter now.
  if (i > 0) texts_->Remove(run, i - 1, 0);
  texts_->Place(run, i, s.Start, 0, s.FadeIn > 0);
  if (fadeFrom < run.Frames() && next != i) texts_->Place(run, next, s.Start, fadeFrom, false);
}
