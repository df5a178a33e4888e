// Font outlines through FreeType and fontconfig, with the DejaVu fonts
// scripts/install-deps installs, and the cubic-to-quadratic splitting of
// CFF outlines.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/FontOutlines.h"

namespace {

const char* const DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(FontOutlines, ReadsMetricsAndOutlinesOfATrueTypeFont) {
  auto font = TFontOutlines::FromFile(DejaVuSans);
  EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
  EXPECT_EQ(font->UnitsPerEm(), 2048);
  EXPECT_GT(font->Ascent(), 1500);
  EXPECT_GT(font->Descent(), 300);
  EXPECT_TRUE(font->HasGlyph(U'A'));
  EXPECT_TRUE(font->HasGlyph(U'\u0416'));  // Cyrillic Zhe
  EXPECT_FALSE(font->HasGlyph(U'\u4E2D'));
  EXPECT_GT(font->Advance(U'W'), font->Advance(U'i'));
  EXPECT_NE(font->Kerning(U'A', U'V'), 0) << "the font's kerning table has the pair";

  // 'o': two closed contours of quadratic curves, outer one clockwise (y up).
  TGlyphOutline o = font->Outline(U'o', 1.0);
  EXPECT_FALSE(o.Missing);
  ASSERT_EQ(o.Contours.size(), 2u);
  for (const auto& contour : o.Contours) {
    EXPECT_EQ(contour.front(), contour.back());
    EXPECT_TRUE(contour.front().OnCurve);
    for (std::size_t i = 1; i < contour.size(); ++i)
      EXPECT_FALSE(!contour[i].OnCurve && !contour[i - 1].OnCurve) << "no implied points";
  }
  auto signedArea = [](const std::vector<TOutlinePoint>& c) {
    double a = 0;
    for (std::size_t i = 1; i < c.size(); ++i) a += c[i - 1].X * c[i].Y - c[i].X * c[i - 1].Y;
    return a / 2;
  };
  double outer = signedArea(o.Contours[0]), inner = signedArea(o.Contours[1]);
  if (std::abs(inner) > std::abs(outer)) std::swap(outer, inner);
  EXPECT_LT(outer, 0) << "filled area to the right: clockwise";
  EXPECT_GT(inner, 0);

  // A character the font lacks gives its .notdef glyph, which has an outline.
  TGlyphOutline missing = font->Outline(U'\u4E2D', 1.0);
  EXPECT_TRUE(missing.Missing);
  EXPECT_FALSE(missing.Contours.empty());
  EXPECT_EQ(missing.Advance, font->Advance(U'\u4E2D'));
}

TEST(FontOutlines, FindsFamiliesThroughFontconfig) {
  EXPECT_EQ(TFontOutlines::FromFamily("DejaVu Serif")->FamilyName(), "DejaVu Serif");
  // The desktop's default family resolves to some installed outline font.
  auto sans = TFontOutlines::FromFamily();
  EXPECT_FALSE(sans->FamilyName().empty());
  EXPECT_TRUE(sans->HasGlyph(U'a'));
}

TEST(FontOutlines, FilesThatAreNoFontsEndInAnErrorNamingThem) {
  const std::string dir = testing::TempDir() + "font_outlines/";
  std::filesystem::create_directories(dir);
  const std::string text = dir + "notes.ttf";
  std::ofstream(text) << "not a font at all";
  const std::string fifo = dir + "pipe.ttf";
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& file : {text, fifo, dir + "none.ttf", dir}) {
    try {
      TFontOutlines::FromFile(file);
      ADD_FAILURE() << file << " was read as a font";
    } catch (const EFontFileError& e) {
      EXPECT_EQ(e.FileName, file);
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
}

// The largest distance between the cubic and its quadratics at the same
// parameter: the quadratics split the cubic's parameter range evenly, and
// the distance of points of equal parameter bounds the distance of the
// curves.
double CubicError(const TOutlinePoint& p0, const TOutlinePoint& c1, const TOutlinePoint& c2,
                  const TOutlinePoint& p3, const std::vector<TOutlinePoint>& quads) {
  const std::size_t n = quads.size() / 2;
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const TOutlinePoint &a = quads[2 * i], &c = quads[2 * i + 1], &b = quads[2 * i + 2];
    for (int k = 0; k <= 200; ++k) {
      double s = k / 200.0, v = 1 - s;
      double t = (i + s) / n, u = 1 - t;
      double x = u * u * u * p0.X + 3 * u * u * t * c1.X + 3 * u * t * t * c2.X + t * t * t * p3.X;
      double y = u * u * u * p0.Y + 3 * u * u * t * c1.Y + 3 * u * t * t * c2.Y + t * t * t * p3.Y;
      double qx = v * v * a.X + 2 * v * s * c.X + s * s * b.X;
      double qy = v * v * a.Y + 2 * v * s * c.Y + s * s * b.Y;
      worst = std::max(worst, std::hypot(qx - x, qy - y));
    }
  }
  return worst;
}

TEST(FontOutlines, CubicCurvesBecomeQuadraticsWithinTheTolerance) {
  struct {
    TOutlinePoint p0, c1, c2, p3;
    double tolerance;
  } const cases[] = {
      {{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}, 0.1},  // a quarter circle
      {{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}, 0.5},   // a loop-like S
      {{0, 0}, {10, 0}, {20, 0}, {30, 0}, 0.1},            // a straight line
  };
  for (const auto& c : cases) {
    std::vector<TOutlinePoint> contour{c.p0};
    AppendCubic(contour, c.c1, c.c2, c.p3, c.tolerance);
    ASSERT_EQ(contour.size() % 2, 1u);
    EXPECT_EQ(contour.back(), c.p3);
    for (std::size_t i = 1; i < contour.size(); ++i) EXPECT_EQ(contour[i].OnCurve, i % 2 == 0);
    EXPECT_LE(CubicError(c.p0, c.c1, c.c2, c.p3, contour), c.tolerance);
  }
  // A coarser tolerance takes fewer curves.
  std::vector<TOutlinePoint> fine{{0, 0}}, coarse{{0, 0}};
  AppendCubic(fine, {0, 552}, {448, 1000}, {1000, 1000}, 0.05);
  AppendCubic(coarse, {0, 552}, {448, 1000}, {1000, 1000}, 5);
  EXPECT_LT(coarse.size(), fine.size());
}

}  // namespace
