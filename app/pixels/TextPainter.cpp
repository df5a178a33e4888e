/*
 * Paints captions and title bands over a rendered frame. Paint asks the plan for the frame's text
 * layers. For each layer, Draw maps the band rectangle and the glyph outlines through the layer's
 * matrix into output pixels as PathBuilder line segments, and a Coverage turns them into 0..255
 * opacities. Each slide's coverages are kept with the matrix they were drawn with and reused while
 * that matrix stays the same; a slide the frame no longer shows drops them. Glyph outlines are
 * cached by code point and layouts by slide, and the font is loaded at the first frame with text,
 * before any Draw needs it.
 */
#include "app/pixels/TextPainter.h"

#include <algorithm>
#include <cmath>

#include "app/show/SlideTexts.h"

// ---------------------------------------------------------------- coverage

// The coverage of filled outlines on a grid of pixels: every edge adds the
// signed area it encloses towards the right to the cells it crosses, and a
// running sum along each row gives how much of each pixel lies inside
// (non-zero winding; overlapping contours count once).
struct ShowTextPainter::Coverage {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;  // output pixels
  // Two spare columns: an edge at x = Width writes into cells Width and Width + 1, which the
  // running sum in Finish never reads.
  std::vector<float> Cells;                          // (Width + 2) a row
  std::vector<uint8_t> Alpha;                        // Width a row, 0..255

  Coverage(int32_t left, int32_t top, int32_t width, int32_t height)
      : Left(left), Top(top), Width(width), Height(height) {
    Cells.assign(static_cast<std::size_t>(width + 2) * height, 0.0f);
  }

  // Adds one edge in output pixels. The edge is turned to run downwards and dir keeps the sign of
  // its first direction, so a contour and its reverse cancel; horizontal edges enclose nothing.
  // Rows above the box are skipped by moving x to where the edge meets the top, rows below are cut
  // off, and x is clamped to 0..Width so that area left of the box lands in column 0.
  void Line(double x0, double y0, double x1, double y1) {
    x0 -= Left, x1 -= Left, y0 -= Top, y1 -= Top;
    if (y0 == y1) return;
    double dir = 1;
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      dir = -1;
    }
    const double dxdy = (x1 - x0) / (y1 - y0);
    double x = x0;
    int32_t yStart = static_cast<int32_t>(std::floor(y0));
    if (yStart < 0) {
      x -= y0 * dxdy;
      yStart = 0;
    } else {
      x += 0;  // x starts at y0
    }
    const int32_t yEnd = std::min<int32_t>(Height, static_cast<int32_t>(std::ceil(y1)));
    const std::size_t stride = static_cast<std::size_t>(Width) + 2;
    for (int32_t y = yStart; y < yEnd; ++y) {
      float* row = Cells.data() + static_cast<std::size_t>(y) * stride;
      // dy is the part of the edge's height inside this row; its signed share d is split over the
      // cells the edge crosses, each getting the area to the right of the edge within it, less
      // what earlier cells already carry.
      const double dy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
      const double xNext = x + dxdy * dy;
      const double d = dy * dir;
      const double a = std::clamp(std::min(x, xNext), 0.0, double(Width));
      const double b = std::clamp(std::max(x, xNext), 0.0, double(Width));
      const double aFloor = std::floor(a);
      const int32_t ai = static_cast<int32_t>(aFloor);
      const int32_t bi = static_cast<int32_t>(std::ceil(b));
      // Within one cell the split follows the edge's mean position: with a = 2.25 and b = 2.75,
      // mid = 0.5, so cells 2 and 3 get d/2 each, pixel 2 sums to half coverage and every pixel
      // from 3 on to d.
      if (bi <= ai + 1) {
        const double mid = 0.5 * (a + b) - aFloor;
        row[ai] += static_cast<float>(d - d * mid);
        row[ai + 1] += static_cast<float>(d * mid);
      } else {
        const double s = 1.0 / (b - a);
        const double af = a - aFloor;
        const double a0 = 0.5 * s * (1 - af) * (1 - af);
        const double bf = b - bi + 1;
        const double am = 0.5 * s * bf * bf;
        row[ai] += static_cast<float>(d * a0);
        if (bi == ai + 2) {
          row[ai + 1] += static_cast<float>(d * (1 - a0 - am));
        } else {
          const double a1 = s * (1.5 - af);
          row[ai + 1] += static_cast<float>(d * (a1 - a0));
          for (int32_t k = ai + 2; k < bi - 1; ++k) row[k] += static_cast<float>(d * s);
          const double a2 = a1 + (bi - ai - 3) * s;
          row[bi - 1] += static_cast<float>(d * (1 - a2 - am));
        }
        row[bi] += static_cast<float>(d * am);
      }
      x = xNext;
    }
  }

  // The running sums as opacities.
  void Finish() {
    // The sum's sign is dropped and it is capped at 1, so contours of either winding direction
    // fill.
    Alpha.assign(static_cast<std::size_t>(Width) * Height, 0);
    const std::size_t stride = static_cast<std::size_t>(Width) + 2;
    for (int32_t y = 0; y < Height; ++y) {
      const float* row = Cells.data() + y * stride;
      uint8_t* out = Alpha.data() + static_cast<std::size_t>(y) * Width;
      double sum = 0;
      for (int32_t x = 0; x < Width; ++x) {
        sum += row[x];
        out[x] = static_cast<uint8_t>(std::lround(std::min(1.0, std::fabs(sum)) * 255));
      }
    }
    // Only Alpha is read after this, so the cells are freed.
    Cells.clear();
    Cells.shrink_to_fit();
  }
};

namespace {

struct Point {
  double X, Y;
};

// Outlines as line segments in output pixels, and their bounds.
class PathBuilder {
 public:
  // Starting a contour closes the one before it.
  void Move(Point p) {
    Close();
    start_ = last_ = p;
    open_ = true;
    Grow(p);
  }
  void Line(Point p) {
    lines_.push_back({last_, p});
    last_ = p;
    Grow(p);
  }
  // A quadratic curve, in pieces within a twentieth of a pixel of it.
  void Quad(Point c, Point p) {
    // dd is the size of the curve's second difference and sets the piece count: dd = 40 gives
    // ceil(sqrt(100)) = 10 pieces, and any curve gets between 1 and 100.
    const double dx = last_.X - 2 * c.X + p.X, dy = last_.Y - 2 * c.Y + p.Y;
    const double dd = std::sqrt(dx * dx + dy * dy);
    const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(dd * 2.5))), 1, 100);
    const Point from = last_;
    for (int k = 1; k <= n; ++k) {
      const double t = double(k) / n, u = 1 - t;
      Line({u * u * from.X + 2 * u * t * c.X + t * t * p.X,
            u * u * from.Y + 2 * u * t * c.Y + t * t * p.Y});
    }
    // The control point widens the bounds as well; the curve lies inside its triangle, so the box
    // holds it, at times with room to spare.
    Grow(c);
  }
  void Close() {
    // A closing edge is added only when the contour does not end where it began.
    if (open_ && (last_.X != start_.X || last_.Y != start_.Y)) Line(start_);
    open_ = false;
  }
  bool Empty() const { return lines_.empty(); }
  // These extremes survive only on an empty path, which fill returns on before reading them.
  double MinX = 1e300, MinY = 1e300, MaxX = -1e300, MaxY = -1e300;
  std::vector<std::pair<Point, Point>> lines_;

 private:
  void Grow(Point p) {
    MinX = std::min(MinX, p.X), MaxX = std::max(MaxX, p.X);
    MinY = std::min(MinY, p.Y), MaxY = std::max(MaxY, p.Y);
  }
  Point start_{0, 0}, last_{0, 0};
  bool open_ = false;
};

}  // namespace

// ---------------------------------------------------------------- painter

ShowTextPainter::ShowTextPainter(const ShowPlan& plan) : plan_(plan) {}

ShowTextPainter::~ShowTextPainter() = default;

// Outlines are kept by code point alone, flattened with the tolerance of the size first asked for.
// font_ must be loaded, as Paint does before any Draw. With 1000 units per em and size 50, the
// tolerance is 1000 / (20 * 60), about 0.83 font units.
const TGlyphOutline& ShowTextPainter::Outline(char32_t code, double size) {
  auto it = outlines_.find(code);
  if (it != outlines_.end()) return it->second;
  // Cubic curves within a twentieth of a pixel at the largest size drawn.
  const double tolerance = font_->UnitsPerEm() / (20.0 * std::max(1.0, size * 1.2));
  return outlines_.emplace(code, font_->Outline(code, tolerance)).first->second;
}

// Rasterizes a slide's band and texts through m into layers in painting order: the band first,
// then one coverage for each text.
ShowTextPainter::Drawn ShowTextPainter::Draw(int32_t slide, const PlanMatrix& m) {
  const PlanSlide& s = plan_.Slides[static_cast<std::size_t>(slide)];
  Drawn drawn;
  drawn.Matrix = m;
  auto fill = [&drawn](PathBuilder& path, uint32_t rgba) {
    path.Close();
    if (path.Empty()) return;
    // A whole-pixel box around the path, at least one pixel each way, so that a path lying on a
    // pixel boundary still gets a grid.
    const int32_t left = static_cast<int32_t>(std::floor(path.MinX));
    const int32_t top = static_cast<int32_t>(std::floor(path.MinY));
    const int32_t right = static_cast<int32_t>(std::ceil(path.MaxX));
    const int32_t bottom = static_cast<int32_t>(std::ceil(path.MaxY));
    auto coverage =
        std::make_unique<Coverage>(left, top, std::max(1, right - left), std::max(1, bottom - top));
    for (const auto& [a, b] : path.lines_) coverage->Line(a.X, a.Y, b.X, b.Y);
    coverage->Finish();
    drawn.Layers.emplace_back(std::move(coverage), rgba);
  };
  if (!s.Band.Empty()) {
    PathBuilder band;
    const PlanBand& b = s.Band;
    auto at = [&m](double x, double y) { return Point{m.MapX(x, y), m.MapY(x, y)}; };
    band.Move(at(b.Left, b.Top));
    band.Line(at(b.Right, b.Top));
    band.Line(at(b.Right, b.Bottom));
    band.Line(at(b.Left, b.Bottom));
    fill(band, b.Color);
  }
  std::vector<TTextLayout>& layouts = layouts_[slide];
  // Layouts are made at a slide's first Draw and reused for every later matrix.
  if (layouts.empty())
    for (const PlanText& t : s.Texts) layouts.push_back(LayOutPlanText(t, *font_));
  for (std::size_t k = 0; k < s.Texts.size(); ++k) {
    const PlanText& t = s.Texts[k];
    const double unit = t.Size / font_->UnitsPerEm();  // stage pixels per font unit
    PathBuilder path;
    for (const TLaidLine& line : layouts[k].Lines) {
      // Layout positions are in twentieths of a stage pixel; font units go up while stage y goes
      // down, hence the baseline minus p.Y.
      const double baseline = t.Top + line.Baseline / 20.0;
      for (const TLaidGlyph& g : line.Glyphs) {
        if (g.CodePoint == U' ') continue;
        const double originX = t.Left + g.X / 20.0;
        auto at = [&](const TOutlinePoint& p) {
          const double x = originX + p.X * unit, y = baseline - p.Y * unit;
          return Point{m.MapX(x, y), m.MapY(x, y)};
        };
        for (const auto& contour : Outline(g.CodePoint, t.Size).Contours) {
          if (contour.empty()) continue;
          path.Move(at(contour.front()));
          for (std::size_t i = 1; i < contour.size(); ++i) {
            // An off-curve point is the control of a quadratic ending at the next point, whatever
            // that point's flag; an off-curve last point is joined by a line.
            if (contour[i].OnCurve || i + 1 == contour.size()) {
              path.Line(at(contour[i]));
            } else {
              path.Quad(at(contour[i]), at(contour[i + 1]));
              ++i;
            }
          }
          path.Close();
        }
      }
    }
    // All glyphs of one text share one path, so overlapping glyphs are not painted twice.
    fill(path, t.Color);
  }
  return drawn;
}

void ShowTextPainter::Paint(int32_t frame, const PlanMatrix& toOutput, std::vector<uint8_t>& rgb,
                            int32_t width, int32_t height) {
  // The cache is pruned before the early return, so a frame without text still frees the coverages
  // of slides gone.
  const std::vector<PlanTextLayer> layers = plan_.TextLayersAt(frame);
  // Slides no longer seen are dropped from the cache.
  for (auto it = drawn_.begin(); it != drawn_.end();) {
    const bool seen = std::any_of(layers.begin(), layers.end(),
                                  [&it](const PlanTextLayer& l) { return l.Slide == it->first; });
    it = seen ? std::next(it) : drawn_.erase(it);
  }
  if (layers.empty()) return;
  // The font is loaded only once some frame shows text.
  if (!font_) font_ = TFontOutlines::FromFile(plan_.Options.FontFile);
  for (const PlanTextLayer& layer : layers) {
    const PlanMatrix m = toOutput * layer.Matrix;
    auto it = drawn_.find(layer.Slide);
    // A slide drawn with another matrix, moving or zooming, is rasterized anew; a still slide
    // reuses its coverage.
    if (it == drawn_.end() || !(it->second.Matrix == m))
      it = drawn_.insert_or_assign(layer.Slide, Draw(layer.Slide, m)).first;
    for (const auto& [coverage, rgba] : it->second.Layers) {
      // Colours are packed red, green, blue, alpha from the top byte down.
      const uint32_t colour[3] = {rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF};
      // The colour's own opacity times the layer's, in 1/65536ths.
      const uint64_t strength = uint64_t(rgba & 0xFF) * layer.Alpha * 65536 / (255 * 256);
      // Only the part of the coverage inside the frame is painted.
      const int32_t x0 = std::max(0, coverage->Left),
                    x1 = std::min(width, coverage->Left + coverage->Width);
      const int32_t y0 = std::max(0, coverage->Top),
                    y1 = std::min(height, coverage->Top + coverage->Height);
      for (int32_t y = y0; y < y1; ++y) {
        // Offset by -Left so that cover[x] is indexed by the output column.
        const uint8_t* cover = coverage->Alpha.data() +
                               static_cast<std::size_t>(y - coverage->Top) * coverage->Width -
                               coverage->Left;
        uint8_t* out = rgb.data() + (static_cast<std::size_t>(y) * width) * 3;
        for (int32_t x = x0; x < x1; ++x) {
          if (!cover[x]) continue;
          // With the colour's alpha 255 and a layer alpha of 128, strength is 32768; a pixel with
          // cover 128 then gets a = 16448, about a quarter.
          const uint64_t a = strength * cover[x] / 255;  // 1/65536ths
          uint8_t* p = out + static_cast<std::size_t>(x) * 3;
          // Rounded to nearest: a = 65536 gives the colour exactly, and a = 0 leaves the pixel as
          // it was.
          for (int c = 0; c < 3; ++c)
            p[c] =
                static_cast<uint8_t>((uint64_t{p[c]} * (65536 - a) + colour[c] * a + 32768) >> 16);
        }
      }
    }
  }
}
