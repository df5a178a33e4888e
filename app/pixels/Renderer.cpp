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
  const std::vector<uint8_t>& px = picture.Pixels.Pixels;
  picture.Opaque = true;
  for (std::size_t i = 3; i < px.size() && picture.Opaque; i += 4) picture.Opaque = px[i] == 255;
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
  if (ib == 0 && ic == 0) {
    // Scaled and moved: what the picture covers is a rectangle. The mix
    // below is the one of the general case with a = 256 * alpha, in 32 bits.
    const uint32_t la = std::min<uint32_t>(alpha, 256);
    std::vector<uint8_t> covered(static_cast<std::size_t>(width_));
    for (int32_t x = 0; x < width_; ++x) {
      const double px = ia * (x + 0.5) + itx;
      covered[static_cast<std::size_t>(x)] = det != 0 && px >= 0 && px < w;
    }
    const uint32_t keep = 256 - la;
    const uint32_t add[3] = {static_cast<uint32_t>(colour[0]) * la + 128,
                             static_cast<uint32_t>(colour[1]) * la + 128,
                             static_cast<uint32_t>(colour[2]) * la + 128};
    for (int32_t y = 0; y < height_; ++y) {
      uint8_t* out = frame_.data() + static_cast<std::size_t>(y) * width_ * 3;
      const double py = id * (y + 0.5) + ity;
      const bool rowCovered = det != 0 && py >= 0 && py < h;
      for (int32_t x = 0; x < width_; ++x, out += 3) {
        if (rowCovered && covered[static_cast<std::size_t>(x)]) continue;
        for (int c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>((out[c] * keep + add[c]) >> 8);
      }
    }
    return;
  }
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
    // The columns inside make one run (the map is monotonic); an opaque
    // picture takes the split passes over it.
    const auto first = std::find(inside.begin(), inside.end(), 1);
    const auto last = std::find(first, inside.end(), 0);
    if (picture.Opaque && first != last && std::find(last, inside.end(), 1) == inside.end()) {
      const auto k0 = static_cast<std::size_t>(first - inside.begin());
      const auto k1 = static_cast<std::size_t>(last - inside.begin());
      std::vector<int32_t> lo, hi;
      std::vector<uint16_t> weight;
      for (std::size_t k = k0; k < k1; ++k) {
        lo.push_back(columns[k].Lo);
        hi.push_back(columns[k].Hi);
        weight.push_back(static_cast<uint16_t>(columns[k].Weight));
      }
      DrawOpaqueRows(picture, lo, hi, weight, x0 + static_cast<int32_t>(k0), id, ity, y0, y1,
                     alpha);
      return;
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

void ShowRenderer::DrawOpaqueRows(const Picture& picture, const std::vector<int32_t>& lo,
                                  const std::vector<int32_t>& hi,
                                  const std::vector<uint16_t>& weight, int32_t x0, double id,
                                  double ity, int32_t y0, int32_t y1, uint16_t alpha) {
  const RgbaImage& src = picture.Pixels;
  const int32_t h = src.Height;
  const std::size_t n = lo.size();
  // The bilinear value of a channel, sum of p * (256 - fx) * (256 - fy) and
  // the like, is (256 - fy) * H(row lo) + fy * H(row hi) with H a row's
  // values mixed along it: (256 - fx) * p(lo) + fx * p(hi), below 65536.
  // Two such rows are kept, by source row.
  std::vector<uint16_t> mixed[2] = {std::vector<uint16_t>(n * 3), std::vector<uint16_t>(n * 3)};
  int32_t mixedRow[2] = {-1, -1};
  const auto rowMix = [&](int32_t r) -> const uint16_t* {
    for (int k = 0; k < 2; ++k)
      if (mixedRow[k] == r) return mixed[k].data();
    // Replace the one that is not the other row wanted now (rows only grow
    // or only shrink, so the older one).
    const int k = mixedRow[0] == -1                         ? 0
                  : mixedRow[1] == -1                       ? 1
                  : (mixedRow[0] < mixedRow[1]) == (id > 0) ? 0
                                                            : 1;
    mixedRow[k] = r;
    uint16_t* out = mixed[k].data();
    const uint8_t* p = src.Row(r);
    for (std::size_t i = 0; i < n; ++i, out += 3) {
      const uint8_t* a = p + static_cast<std::size_t>(lo[i]) * 4;
      const uint8_t* b = p + static_cast<std::size_t>(hi[i]) * 4;
      const uint32_t fx = weight[i], gx = 256 - fx;
      out[0] = static_cast<uint16_t>(a[0] * gx + b[0] * fx);
      out[1] = static_cast<uint16_t>(a[1] * gx + b[1] * fx);
      out[2] = static_cast<uint16_t>(a[2] * gx + b[2] * fx);
    }
    return mixed[k].data();
  };
  const uint32_t la = std::min<uint32_t>(alpha, 256);
  for (int32_t y = y0; y < y1; ++y) {
    const double py = id * (y + 0.5) + ity;
    if (py < 0 || py >= h) continue;
    const double s = py - 0.5;
    const auto i = static_cast<int32_t>(std::floor(s));
    const int32_t rlo = std::clamp(i, 0, h - 1), rhi = std::clamp(i + 1, 0, h - 1);
    const auto fy = static_cast<uint32_t>((s - i) * 256 + 0.5), gy = 256 - fy;
    const uint16_t* a = rowMix(rlo);
    const uint16_t* b = rowMix(rhi);
    uint8_t* out = frame_.data() + (static_cast<std::size_t>(y) * width_ + x0) * 3;
    if (la == 256) {
      for (std::size_t j = 0; j < n * 3; ++j)
        out[j] = static_cast<uint8_t>((a[j] * gy + b[j] * fy + 32768) >> 16);
    } else {
      // The general mix with a = 256 * alpha, in 32 bits: it never passes
      // 255 * 65536 * 256 + 2^23.
      const uint32_t keep = (256 - la) * 65536;
      for (std::size_t j = 0; j < n * 3; ++j)
        out[j] =
            static_cast<uint8_t>((out[j] * keep + (a[j] * gy + b[j] * fy) * la + (1u << 23)) >> 24);
    }
  }
}
