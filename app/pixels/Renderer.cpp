#include "app/pixels/Renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/pixels/TextPainter.h"

ShowRenderer::ShowRenderer(const ShowPlan& plan, int32_t width, int32_t height,
                           PictureSource source)
    : plan_(plan),
      width_(std::max<int32_t>(1, width)),
      height_(std::max<int32_t>(1, height)),
      source_(std::move(source)) {
  frame_.resize(static_cast<std::size_t>(width_) * height_ * 3);
  const auto n = static_cast<int32_t>(plan_.Slides.size());
  lastShown_.resize(plan_.Slides.size());
  for (int32_t i = 0; i < n; ++i) lastShown_[static_cast<std::size_t>(plan_.PictureSlide(i))] = i;
  // A looping movie's last slide fades into the first.
  if (n > 1 && plan_.Slides.back().FadeOut > 0)
    lastShown_[static_cast<std::size_t>(plan_.PictureSlide(0))] = n - 1;
  if (plan_.HasText()) texts_ = std::make_unique<ShowTextPainter>(plan_);
}

ShowRenderer::~ShowRenderer() = default;

namespace {

// One opaque pixel of a colour, stretched over a title card.
RgbaImage CardPixels(uint32_t rgb) {
  RgbaImage card;
  card.Width = card.Height = 1;
  card.Pixels = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                 static_cast<uint8_t>(rgb), 255};
  return card;
}

}  // namespace

const ShowRenderer::Picture& ShowRenderer::PictureOf(int32_t slide) {
  // Every slide showing one picture draws it from the same pixels: one
  // file, turned the same way and drawn at the same largest scale.
  slide = plan_.PictureSlide(slide);
  auto it = pictures_.find(slide);
  if (it != pictures_.end()) return it->second;
  const PlanSlide& s = plan_.Slides[static_cast<std::size_t>(slide)];
  // Scaled down once with a good filter to the largest size it is drawn at
  // (zoomed in, at the end of its motion); the frames then only resample
  // it near one to one.
  const double kx = static_cast<double>(width_) / plan_.Options.StageWidth;
  const double ky = static_cast<double>(height_) / plan_.Options.StageHeight;
  const double f = s.LargestScale * std::max(kx, ky);
  const auto wanted = [f](int32_t n) {
    return std::max<int32_t>(1, static_cast<int32_t>(std::ceil(n * f)));
  };
  RgbaImage decoded;
  try {
    // A title card is the stage's colour.
    decoded = s.Image.TitleCard ? CardPixels(plan_.Options.Background)
              : source_
                  ? source_(s)
                  : DecodeImagePixels(s.Image.Path, wanted(s.Image.Width), wanted(s.Image.Height));
  } catch (...) {
    RethrowAsSlideImageError(s.Image.Path);
  }
  Picture picture;
  if (decoded.Width <= 0 || decoded.Height <= 0) {
    decoded.Width = decoded.Height = 1;
    decoded.Pixels.assign(4, 0);
  }
  // The decoded picture (decoded smaller, or of another size than the
  // header said) stands for the whole image.
  const int32_t pw = std::clamp<int32_t>(wanted(s.Image.Width), 1, decoded.Width);
  const int32_t ph = std::clamp<int32_t>(wanted(s.Image.Height), 1, decoded.Height);
  picture.ToImageX = static_cast<double>(s.Image.Width) / pw;
  picture.ToImageY = static_cast<double>(s.Image.Height) / ph;
  if (pw < decoded.Width || ph < decoded.Height)
    picture.Pixels = ScalePixels(decoded, pw, ph);
  else
    picture.Pixels = std::move(decoded);
  return pictures_.emplace(slide, std::move(picture)).first->second;
}

void ShowRenderer::Forget(int32_t beforeSlide) {
  for (auto it = pictures_.begin(); it != pictures_.end() && it->first < beforeSlide;) {
    if (lastShown_[static_cast<std::size_t>(it->first)] < beforeSlide)
      it = pictures_.erase(it);
    else
      ++it;
  }
}

const std::vector<uint8_t>& ShowRenderer::Render(int32_t frame) {
  const uint32_t bg = plan_.Options.Background;
  const uint8_t r = static_cast<uint8_t>(bg >> 16), g = static_cast<uint8_t>(bg >> 8),
                b = static_cast<uint8_t>(bg);
  for (std::size_t i = 0; i < frame_.size(); i += 3) {
    frame_[i] = r;
    frame_[i + 1] = g;
    frame_[i + 2] = b;
  }
  const PlanMatrix toOutput =
      PlanMatrix::Scale(static_cast<double>(width_) / plan_.Options.StageWidth,
                        static_cast<double>(height_) / plan_.Options.StageHeight);
  for (const PlanLayer& layer : plan_.LayersAt(frame)) {
    const Picture& picture = PictureOf(layer.Slide);
    const PlanMatrix m =
        toOutput * layer.Matrix * PlanMatrix::Scale(picture.ToImageX, picture.ToImageY);
    if (layer.Backed) DrawBacking(picture, m, layer.Alpha);
    Draw(picture, m, layer.Alpha);
  }
  if (texts_) texts_->Paint(frame, toOutput, frame_, width_, height_);
  return frame_;
}

void ShowRenderer::DrawBacking(const Picture& picture, const PlanMatrix& m, uint16_t alpha) {
  const double det = m.A * m.D - m.B * m.C;
  if (alpha == 0) return;
  const uint32_t bg = plan_.Options.Background;
  const uint64_t colour[3] = {(bg >> 16) & 0xff, (bg >> 8) & 0xff, bg & 0xff};
  // The same opacity, in 1/65536ths, and the same rounding as an opaque
  // pixel of the picture gets in Draw.
  const uint64_t a = std::min<uint64_t>(65536, uint64_t{alpha} * 256);
  const double ia = det != 0 ? m.D / det : 0, ib = det != 0 ? -m.B / det : 0;
  const double ic = det != 0 ? -m.C / det : 0, id = det != 0 ? m.A / det : 0;
  const double itx = -(ia * m.Tx + ic * m.Ty), ity = -(ib * m.Tx + id * m.Ty);
  const int32_t w = picture.Pixels.Width, h = picture.Pixels.Height;
  for (int32_t y = 0; y < height_; ++y) {
    uint8_t* out = frame_.data() + static_cast<std::size_t>(y) * width_ * 3;
    const double oy = y + 0.5;
    for (int32_t x = 0; x < width_; ++x, out += 3) {
      const double ox = x + 0.5;
      const double px = ia * ox + ic * oy + itx, py = ib * ox + id * oy + ity;
      // Draw's own test of what the picture covers.
      if (det != 0 && px >= 0 && py >= 0 && px < w && py < h) continue;
      for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>((uint64_t{out[c]} * (65536 - a) * 65536 +
                                       (colour[c] << 16) * a + (uint64_t{1} << 31)) >>
                                      32);
    }
  }
}

void ShowRenderer::Draw(const Picture& picture, const PlanMatrix& m, uint16_t alpha) {
  const RgbaImage& src = picture.Pixels;
  const double det = m.A * m.D - m.B * m.C;
  if (det == 0 || alpha == 0) return;
  // The inverse map, output pixel to picture pixel.
  const double ia = m.D / det, ib = -m.B / det, ic = -m.C / det, id = m.A / det;
  const double itx = -(ia * m.Tx + ic * m.Ty), ity = -(ib * m.Tx + id * m.Ty);

  double minX = 1e18, minY = 1e18, maxX = -1e18, maxY = -1e18;
  const double cx[4] = {0, static_cast<double>(src.Width), 0, static_cast<double>(src.Width)};
  const double cy[4] = {0, 0, static_cast<double>(src.Height), static_cast<double>(src.Height)};
  for (int k = 0; k < 4; ++k) {
    const double x = m.MapX(cx[k], cy[k]), y = m.MapY(cx[k], cy[k]);
    minX = std::min(minX, x), maxX = std::max(maxX, x);
    minY = std::min(minY, y), maxY = std::max(maxY, y);
  }
  const int32_t x0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(minX)));
  const int32_t x1 = std::min<int32_t>(width_, static_cast<int32_t>(std::ceil(maxX)));
  const int32_t y0 = std::max<int32_t>(0, static_cast<int32_t>(std::floor(minY)));
  const int32_t y1 = std::min<int32_t>(height_, static_cast<int32_t>(std::ceil(maxY)));
  const int32_t w = src.Width, h = src.Height;
  const uint64_t layerAlpha = alpha;  // 256 is full strength

  // A picture position (in picture pixels) as the nearest pixel centres
  // below and above it and the weight of the upper one in 1/256ths.
  struct Tap {
    int32_t Lo, Hi;
    uint32_t Weight;
  };
  const auto tap = [](double p, int32_t n) {
    const double s = p - 0.5;
    const int32_t i = static_cast<int32_t>(std::floor(s));
    return Tap{std::clamp(i, 0, n - 1), std::clamp(i + 1, 0, n - 1),
               static_cast<uint32_t>((s - i) * 256 + 0.5)};
  };
  // Bilinear between the four nearest pixel centres, over what is there.
  // The four weights add up to 65536, so a picture drawn one to one, or a
  // plain colour, keeps its values exactly.
  const auto blend = [&src, layerAlpha](uint8_t* out, const Tap& tx, const Tap& ty) {
    const uint8_t* p00 = src.Row(ty.Lo) + tx.Lo * 4;
    const uint8_t* p10 = src.Row(ty.Lo) + tx.Hi * 4;
    const uint8_t* p01 = src.Row(ty.Hi) + tx.Lo * 4;
    const uint8_t* p11 = src.Row(ty.Hi) + tx.Hi * 4;
    const uint32_t fx = tx.Weight, fy = ty.Weight;
    const uint32_t w00 = (256 - fx) * (256 - fy), w10 = fx * (256 - fy), w01 = (256 - fx) * fy,
                   w11 = fx * fy;
    const uint32_t alphaSum = p00[3] * w00 + p10[3] * w10 + p01[3] * w01 + p11[3] * w11;
    // The pixel's opacity in 1/65536ths.
    const auto a = static_cast<uint32_t>((alphaSum * layerAlpha + 255 * 128) / (255 * 256));
    if (a == 0) return;
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
      out[c] = a >= 65536 ? static_cast<uint8_t>((v + 32768) >> 16)
                          : static_cast<uint8_t>((uint64_t{out[c]} * (65536 - a) * 65536 +
                                                  uint64_t{v} * a + (uint64_t{1} << 31)) >>
                                                 32);
    }
  };

  if (ib == 0 && ic == 0) {
    // Scaled and moved, not turned: every row reads the same columns.
    std::vector<Tap> columns(static_cast<std::size_t>(std::max(0, x1 - x0)));
    std::vector<uint8_t> inside(columns.size());
    for (int32_t x = x0; x < x1; ++x) {
      const double px = ia * (x + 0.5) + itx;
      inside[static_cast<std::size_t>(x - x0)] = px >= 0 && px < w;
      if (px >= 0 && px < w) columns[static_cast<std::size_t>(x - x0)] = tap(px, w);
    }
    for (int32_t y = y0; y < y1; ++y) {
      const double py = id * (y + 0.5) + ity;
      if (py < 0 || py >= h) continue;
      const Tap row = tap(py, h);
      uint8_t* out = frame_.data() + (static_cast<std::size_t>(y) * width_ + x0) * 3;
      for (std::size_t k = 0; k < columns.size(); ++k, out += 3)
        if (inside[k]) blend(out, columns[k], row);
    }
    return;
  }

  for (int32_t y = y0; y < y1; ++y) {
    uint8_t* out = frame_.data() + (static_cast<std::size_t>(y) * width_ + x0) * 3;
    const double oy = y + 0.5;
    for (int32_t x = x0; x < x1; ++x, out += 3) {
      const double ox = x + 0.5;
      const double px = ia * ox + ic * oy + itx;
      const double py = ib * ox + id * oy + ity;
      if (px < 0 || py < 0 || px >= w || py >= h) continue;
      blend(out, tap(px, w), tap(py, h));
    }
  }
}
