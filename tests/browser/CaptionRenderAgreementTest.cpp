// The renderer (video, preview) and the web player draw a caption alike:
// inside the glyphs' strokes and on the band between them, the colours of
// Ruffle's picture are those of the renderer's, within anti-aliasing.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "BrowserSampling.h"
#include "app/build/Build.h"
#include "app/pixels/Renderer.h"

namespace {

// Large enough for strokes of five pixels and more: their middles are
// away from the edges two rasterisers may draw a little apart.
constexpr int W = 1536, H = 1152;

struct Pixel {
  int X, Y;
  uint8_t R, G, B;
};

// Points of the rendered frame whose neighbourhood (radius r) is even: text
// strokes (bright) or band (dark), away from any edge.
std::vector<Pixel> EvenPoints(const std::vector<uint8_t>& rgb, int top, int bottom, bool bright,
                              int r, std::size_t wanted) {
  std::vector<Pixel> found;
  auto at = [&rgb](int x, int y, int c) {
    return rgb[(static_cast<std::size_t>(y) * W + x) * 3 + c];
  };
  for (int y = top + r; y < bottom - r; ++y)
    for (int x = r; x < W - r; ++x) {
      if (bright != (at(x, y, 0) > 240 && at(x, y, 1) > 240 && at(x, y, 2) > 240)) continue;
      bool even = true;
      for (int dy = -r; dy <= r && even; ++dy)
        for (int dx = -r; dx <= r && even; ++dx)
          for (int c = 0; c < 3 && even; ++c)
            even = std::abs(at(x + dx, y + dy, c) - at(x, y, c)) <= (bright ? 10 : 6);
      if (even && (found.empty() || std::abs(found.back().X - x) > 25 || found.back().Y != y))
        found.push_back({x, y, at(x, y, 0), at(x, y, 1), at(x, y, 2)});
    }
  // Spread over the line.
  std::vector<Pixel> picked;
  for (std::size_t i = 0; i < wanted && !found.empty(); ++i)
    picked.push_back(found[i * found.size() / wanted]);
  return picked;
}

TEST(CaptionAgreement, RendererAndWebPlayerShowTheSameCaption) {
  ScratchFolder dir;
  WriteBmp(dir / "ramp.bmp", 400, 300);
  ImageRow row = ImageRow::FromPath(dir / "ramp.bmp");
  row.Caption = "\xC3\x85lesund, the harbour at dawn";
  SlideShowSettings settings;
  settings.WidthText = std::to_string(W);
  settings.HeightText = std::to_string(H);
  settings.Loop = false;
  settings.Font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  settings.ResultFile = dir / "caption.swf";
  const ShowPlan plan = PlanSlideShow({row}, settings);
  ASSERT_EQ(plan.Slides.size(), 1u);
  const PlanBand& band = plan.Slides[0].Band;
  ShowRenderer renderer(plan, W, H);
  const std::vector<uint8_t> rgb = renderer.Render(0);
  BuildSlideShow({row}, settings);

  std::vector<Pixel> points = EvenPoints(rgb, band.Top, band.Bottom, true, 2, 6);
  const std::vector<Pixel> dark = EvenPoints(rgb, band.Top, band.Bottom, false, 3, 4);
  ASSERT_GE(points.size(), 4u);
  ASSERT_EQ(dark.size(), 4u);
  points.insert(points.end(), dark.begin(), dark.end());
  std::vector<ColourSample> samples;
  for (const Pixel& p : points) {
    ColourSample s;
    s.AtMs = 300;
    s.UntilMs = 5000;
    s.X = (p.X + 0.5) / W;
    s.Y = (p.Y + 0.5) / H;
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", p.R, p.G, p.B);
    s.Expect = hex;
    s.Tolerance = 40;
    samples.push_back(s);
  }

  BackgroundProgram play(
      {std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", settings.ResultFile},
      dir.Path());
  const std::string address = play.ReadLine(30000);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(address, m, std::regex("(http://127\\.0\\.0\\.1:\\d+/)")))
      << address;
  SamplingReport report;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    report = SampleColours(m[1], samples, dir.Path(),
                           "--viewport " + std::to_string(W) + "x" + std::to_string(H));
    if (report.Status == 0) break;
  }
  ASSERT_EQ(report.Samples.size(), samples.size()) << report.Json << report.Errors;
  for (std::size_t i = 0; i < samples.size(); ++i)
    EXPECT_TRUE(report.Samples[i].Matched)
        << "at " << points[i].X << "," << points[i].Y << ": web player " << report.Samples[i].Hex
        << ", renderer " << samples[i].Expect;
  EXPECT_EQ(play.Stop(SIGTERM), 0);
}

}  // namespace
