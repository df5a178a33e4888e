#include "app/show/Plan.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/Streams.h"

PlanMatrix PlanMatrix::operator*(const PlanMatrix& m) const {
  PlanMatrix r;
  r.A = A * m.A + C * m.B;
  r.B = B * m.A + D * m.B;
  r.C = A * m.C + C * m.D;
  r.D = B * m.C + D * m.D;
  r.Tx = A * m.Tx + C * m.Ty + Tx;
  r.Ty = B * m.Tx + D * m.Ty + Ty;
  return r;
}

bool OrientationSwapsSides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

PlanMatrix OrientationMatrix(int orientation, double w, double h) {
  // Where the stored picture's first row and first column end up: the
  // first row at the top (1-4) or on a side (5-8), mirrored or turned.
  switch (orientation) {
    case 2:  // mirrored left to right
      return {-1, 0, 0, 1, w, 0};
    case 3:  // turned half round
      return {-1, 0, 0, -1, w, h};
    case 4:  // mirrored top to bottom
      return {1, 0, 0, -1, 0, h};
    case 5:  // mirrored along the main diagonal
      return {0, 1, 1, 0, 0, 0};
    case 6:  // turned a quarter clockwise to stand upright
      return {0, 1, -1, 0, h, 0};
    case 7:  // mirrored along the other diagonal
      return {0, -1, -1, 0, h, w};
    case 8:  // turned a quarter anticlockwise to stand upright
      return {0, -1, 1, 0, 0, w};
    default:
      return {};
  }
}

float FitScale(const PlanOptions& options, int32_t uprightWidth, int32_t uprightHeight) {
  const long double rW = static_cast<long double>(options.StageWidth) / uprightWidth;
  const long double rH = static_cast<long double>(options.StageHeight) / uprightHeight;
  long double s = rW >= rH ? rH : rW;
  if (options.NoEnlarge && s > 1) s = 1;
  return static_cast<float>(s);
}

int32_t FramesForDelay(double delay, int framesPerSecond) {
  // In single precision, as display times always were; halves to even, as
  // the default rounding mode of the FPU does.
  const float seconds = static_cast<float>(delay);
  const double f = std::nearbyint(static_cast<double>(framesPerSecond) * seconds);
  // Counts beyond 32 bits saturate (a conversion would be undefined); the
  // movie writer refuses anything above the file's 16-bit frame count anyway.
  if (std::isnan(f)) return 1;
  if (f >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (f <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  const int32_t frames = static_cast<int32_t>(f);
  return frames == 0 ? 1 : frames;
}

std::vector<int32_t> SlideFrames(const std::vector<double>& delays, int framesPerSecond) {
  std::vector<int32_t> frames;
  frames.reserve(delays.size());
  for (double d : delays) frames.push_back(FramesForDelay(d, framesPerSecond));
  return frames;
}

int64_t MovieFrames(const std::vector<int32_t>& slideFrames) {
  int64_t total = 1;
  for (int32_t f : slideFrames) total += std::max<int32_t>(f, 1);
  return total;
}

double RunningSeconds(const std::vector<double>& delays, int framesPerSecond) {
  return static_cast<double>(MovieFrames(SlideFrames(delays, framesPerSecond))) /
         std::max(framesPerSecond, 1);
}

namespace {

// Frames of a fade of the given length between slides held for a and b
// frames: at most half of the shorter.
int32_t FadeFrames(const PlanOptions& options, int32_t a, int32_t b) {
  if (options.FadeSeconds <= 0) return 0;
  const double wanted = std::nearbyint(options.FadeSeconds * options.FramesPerSecond);
  const int32_t limit = std::min(a, b) / 2;
  return static_cast<int32_t>(std::min<double>(wanted, limit));
}

}  // namespace

ShowPlan MakeShowPlan(const PlanOptions& options, const std::vector<PlanImage>& images,
                      const std::vector<int32_t>& frames) {
  ShowPlan plan;
  plan.Options = options;
  const std::size_t n = images.size();
  plan.Slides.resize(n);
  int64_t at = 0;
  for (std::size_t i = 0; i < n; ++i) {
    PlanSlide& slide = plan.Slides[i];
    PlanImage image = images[i];
    if (image.TitleCard) {
      // The card is the stage: it fits at scale 1 and stands where the
      // stage does.
      image.Width = options.StageWidth;
      image.Height = options.StageHeight;
      image.Orientation = 1;
    }
    if (image.Width <= 0 || image.Height <= 0)
      throw EFlashError(image.Path + ": the image reports a size of " +
                        std::to_string(image.Width) + " x " + std::to_string(image.Height) +
                        " pixels");
    slide.Image = image;
    if (slide.Image.Orientation < 1 || slide.Image.Orientation > 8) slide.Image.Orientation = 1;
    slide.Start = static_cast<int32_t>(at);
    slide.Frames = std::max<int32_t>(frames[i], 1);
    at += slide.Frames;

    const bool swap = OrientationSwapsSides(slide.Image.Orientation);
    const int32_t uw = swap ? image.Height : image.Width;
    const int32_t uh = swap ? image.Width : image.Height;
    slide.Scale = FitScale(options, uw, uh);
    const double s = slide.Scale;
    double left = 0, top = 0;
    if (options.Center) {
      left = (options.StageWidth - uw * s) / 2;
      top = (options.StageHeight - uh * s) / 2;
    }
    slide.Place = PlanMatrix::Translate(left, top) * PlanMatrix::Scale(s, s) *
                  OrientationMatrix(slide.Image.Orientation, image.Width, image.Height);

    // The zoom centre: the middle of the picture, or one of its corners in
    // turn, so that the show does not repeat one movement.
    const double right = left + uw * s, bottom = top + uh * s;
    // A title card zooms from its middle, so its centred texts stay on the
    // stage.
    switch (image.TitleCard ? 0 : i % 5) {
      case 0:
        slide.AnchorX = (left + right) / 2;
        slide.AnchorY = (top + bottom) / 2;
        break;
      case 1:
        slide.AnchorX = left;
        slide.AnchorY = top;
        break;
      case 2:
        slide.AnchorX = right;
        slide.AnchorY = bottom;
        break;
      case 3:
        slide.AnchorX = right;
        slide.AnchorY = top;
        break;
      default:
        slide.AnchorX = left;
        slide.AnchorY = bottom;
        break;
    }

    slide.LargestScale = s * (options.Motion ? ShowPlan::MotionZoom : 1.0);
    slide.BitmapWidth = image.Width;
    slide.BitmapHeight = image.Height;
    if (options.Resize > 0 && !image.TitleCard) {
      const double r = slide.LargestScale * options.Resize;
      if (r < 1) {
        slide.BitmapWidth =
            std::max<int32_t>(1, static_cast<int32_t>(std::lround(image.Width * r)));
        slide.BitmapHeight =
            std::max<int32_t>(1, static_cast<int32_t>(std::lround(image.Height * r)));
      }
    }
  }
  plan.FrameCount = static_cast<int32_t>(std::min<int64_t>(at + 1, INT32_MAX));

  // Slides showing one picture: one file (by inode, or by path when that is
  // not known) in one orientation at one bitmap size. The upright size, and
  // so the fit scale and the shape, follow from these.
  using PictureKey =
      std::tuple<uint64_t, uint64_t, std::string, int, int32_t, int32_t, int32_t, int32_t>;
  std::map<PictureKey, int32_t> firstOf;
  for (std::size_t i = 0; i < n; ++i) {
    PlanSlide& slide = plan.Slides[i];
    const PlanImage& image = slide.Image;
    if (image.TitleCard) {
      // Each title card is a picture of its own: it has no file to share.
      slide.SameAs = static_cast<int32_t>(i);
      continue;
    }
    const bool known = image.Inode != 0;
    PictureKey key{known ? image.Device : 0,
                   known ? image.Inode : 0,
                   known ? std::string() : image.Path,
                   image.Orientation,
                   image.Width,
                   image.Height,
                   slide.BitmapWidth,
                   slide.BitmapHeight};
    slide.SameAs = firstOf.try_emplace(std::move(key), static_cast<int32_t>(i)).first->second;
  }

  // Fades: the next slide comes in over the last frames of a slide's own
  // time; the last slide (which also holds the extra frame) fades into the
  // first when the movie loops.
  for (std::size_t i = 0; i + 1 < n; ++i) {
    PlanSlide& a = plan.Slides[i];
    PlanSlide& b = plan.Slides[i + 1];
    const int32_t f = FadeFrames(options, a.Frames, b.Frames);
    a.FadeOut = f;
    b.FadeIn = f;
  }
  if (n > 1 && options.Loop) {
    PlanSlide& last = plan.Slides[n - 1];
    last.FadeOut = FadeFrames(options, last.Frames, plan.Slides[0].Frames);
  }
  for (std::size_t i = 0; i < n; ++i) {
    PlanSlide& slide = plan.Slides[i];
    slide.LastShown = slide.Start + slide.Frames - 1 + (i + 1 == n ? 1 : 0);
  }
  return plan;
}

int32_t ShowPlan::SlideAt(int32_t frame) const {
  if (Slides.empty()) return -1;
  auto it = std::upper_bound(Slides.begin(), Slides.end(), frame,
                             [](int32_t f, const PlanSlide& s) { return f < s.Start; });
  if (it == Slides.begin()) return 0;
  return static_cast<int32_t>(it - Slides.begin()) - 1;
}

PlanMatrix ShowPlan::MatrixAt(int32_t slide, int32_t frame) const {
  const PlanSlide& s = Slides[static_cast<std::size_t>(slide)];
  if (!Options.Motion) return s.Place;
  const int32_t first = s.FirstShown();
  const int32_t span = s.LastShown - first;
  double t = 0;
  // Frames after the slide's last (the first slide fading in at the end of a
  // looping movie) show it as it starts.
  if (span > 0 && frame >= first && frame <= s.LastShown)
    t = static_cast<double>(frame - first) / span;
  const double z = 1 + (MotionZoom - 1) * t;
  return PlanMatrix::Translate(s.AnchorX, s.AnchorY) * PlanMatrix::Scale(z, z) *
         PlanMatrix::Translate(-s.AnchorX, -s.AnchorY) * s.Place;
}

uint16_t ShowPlan::AlphaAt(int32_t slide, int32_t frame) const {
  const int32_t n = static_cast<int32_t>(Slides.size());
  // The slide before this one (the last, for the first slide of a looping
  // movie) holds the fade in its last frames.
  const int32_t prev = slide > 0 ? slide - 1 : n - 1;
  const PlanSlide& p = Slides[static_cast<std::size_t>(prev)];
  const int32_t fade = p.FadeOut;
  if (fade <= 0 || prev == slide) return 256;
  const int32_t fadeStart = p.FadeOutStart();
  if (frame < fadeStart || frame > p.LastShown) return 256;
  const int32_t k = frame - fadeStart + 1;
  return static_cast<uint16_t>(std::lround(256.0 * k / (fade + 1)));
}

PlanRect ShowPlan::FadeInCover(int32_t slide) const {
  const int32_t n = static_cast<int32_t>(Slides.size());
  const int32_t prev = slide > 0 ? slide - 1 : n - 1;
  const PlanSlide& p = Slides[static_cast<std::size_t>(prev)];
  const PlanSlide& s = Slides[static_cast<std::size_t>(slide)];
  if (p.FadeOut <= 0 || prev == slide) return {};
  PlanRect r{0, 0, static_cast<double>(s.Image.Width), static_cast<double>(s.Image.Height)};
  const double stageX[4] = {0, 0, static_cast<double>(Options.StageWidth),
                            static_cast<double>(Options.StageWidth)};
  const double stageY[4] = {0, static_cast<double>(Options.StageHeight), 0,
                            static_cast<double>(Options.StageHeight)};
  for (int32_t f = p.FadeOutStart(); f <= p.LastShown; ++f) {
    const PlanMatrix m = MatrixAt(slide, f);
    const double det = m.A * m.D - m.B * m.C;
    if (det == 0) continue;
    for (int k = 0; k < 4; ++k) {
      // The stage's corner through the inverse of the map.
      const double dx = stageX[k] - m.Tx, dy = stageY[k] - m.Ty;
      const double x = (m.D * dx - m.C * dy) / det, y = (-m.B * dx + m.A * dy) / det;
      r.Left = std::min(r.Left, x), r.Right = std::max(r.Right, x);
      r.Top = std::min(r.Top, y), r.Bottom = std::max(r.Bottom, y);
    }
    // Without motion every frame of the fade has the same map.
    if (!Options.Motion) break;
  }
  return r;
}

std::vector<PlanLayer> ShowPlan::LayersAt(int32_t frame) const {
  std::vector<PlanLayer> layers;
  if (Slides.empty() || frame < 0 || frame >= FrameCount) return layers;
  const int32_t i = SlideAt(frame);
  const PlanSlide& s = Slides[static_cast<std::size_t>(i)];
  layers.push_back({i, MatrixAt(i, frame), 256});
  if (s.FadeOut > 0 && frame >= s.FadeOutStart()) {
    const int32_t next = i + 1 < static_cast<int32_t>(Slides.size()) ? i + 1 : 0;
    layers.push_back({next, MatrixAt(next, frame), AlphaAt(next, frame), true});
  }
  return layers;
}

int32_t ShowPlan::PictureSlide(int32_t slide) const {
  const int32_t first = Slides[static_cast<std::size_t>(slide)].SameAs;
  return first >= 0 && first < slide ? first : slide;
}

std::size_t ShowPlan::PictureCount() const {
  std::size_t count = 0;
  for (std::size_t i = 0; i < Slides.size(); ++i)
    if (PictureSlide(static_cast<int32_t>(i)) == static_cast<int32_t>(i)) ++count;
  return count;
}

bool ShowPlan::SameAsPrevious(int32_t frame) const {
  if (frame <= 0) return false;
  const std::vector<PlanLayer> a = LayersAt(frame - 1), b = LayersAt(frame);
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (a[k].Slide != b[k].Slide || a[k].Alpha != b[k].Alpha || !(a[k].Matrix == b[k].Matrix))
      return false;
  return true;
}

bool ShowPlan::HasText() const {
  for (const PlanSlide& s : Slides)
    if (s.HasText()) return true;
  return false;
}

PlanMatrix ShowPlan::TextMatrixAt(int32_t slide, int32_t frame) const {
  const PlanSlide& s = Slides[static_cast<std::size_t>(slide)];
  if (!s.TextMoves || !Options.Motion) return {};
  // The card's motion relative to where it first stands.
  const PlanMatrix& p = s.Place;
  const double det = p.A * p.D - p.B * p.C;
  if (det == 0) return {};
  const PlanMatrix inverse{p.D / det,
                           -p.B / det,
                           -p.C / det,
                           p.A / det,
                           (p.C * p.Ty - p.D * p.Tx) / det,
                           (p.B * p.Tx - p.A * p.Ty) / det};
  return MatrixAt(slide, frame) * inverse;
}

uint16_t ShowPlan::TextAlphaAt(int32_t slide, int32_t frame) const {
  const int32_t n = static_cast<int32_t>(Slides.size());
  const PlanSlide& s = Slides[static_cast<std::size_t>(slide)];
  // Fading in over the slide before: as its picture does.
  const int32_t prev = slide > 0 ? slide - 1 : n - 1;
  const PlanSlide& p = Slides[static_cast<std::size_t>(prev)];
  if (prev != slide && p.FadeOut > 0 && frame >= p.FadeOutStart() && frame <= p.LastShown)
    return AlphaAt(slide, frame);
  // Fading out as the next slide fades in over it.
  const int32_t next = slide + 1 < n ? slide + 1 : 0;
  if (next != slide && s.FadeOut > 0 && frame >= s.FadeOutStart() && frame <= s.LastShown)
    return static_cast<uint16_t>(256 - AlphaAt(next, frame));
  return 256;
}

std::vector<PlanTextLayer> ShowPlan::TextLayersAt(int32_t frame) const {
  std::vector<PlanTextLayer> layers;
  for (const PlanLayer& picture : LayersAt(frame)) {
    if (!Slides[static_cast<std::size_t>(picture.Slide)].HasText()) continue;
    const uint16_t alpha = TextAlphaAt(picture.Slide, frame);
    if (alpha == 0) continue;
    layers.push_back({picture.Slide, TextMatrixAt(picture.Slide, frame), alpha});
  }
  return layers;
}
