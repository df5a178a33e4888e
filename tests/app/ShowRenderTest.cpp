// Frames of a show's plan drawn as pixels: background, placement, upright
// pictures and fades.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "PlanFixtures.h"
#include "app/pixels/Renderer.h"

namespace {

// A picture of w x h pixels; colour(x, y) gives each pixel as 0xRRGGBB.
RgbaImage Picture(int32_t w, int32_t h, uint32_t (*colour)(int32_t, int32_t)) {
  RgbaImage p;
  p.Width = w;
  p.Height = h;
  p.Pixels.resize(static_cast<std::size_t>(w) * h * 4);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t c = colour(x, y);
      uint8_t* px = p.Row(y) + x * 4;
      px[0] = static_cast<uint8_t>(c >> 16);
      px[1] = static_cast<uint8_t>(c >> 8);
      px[2] = static_cast<uint8_t>(c);
      px[3] = 255;
    }
  return p;
}

uint32_t PixelAt(const ShowRenderer& r, const std::vector<uint8_t>& frame, int32_t x, int32_t y) {
  const uint8_t* p = frame.data() + (static_cast<std::size_t>(y) * r.Width() + x) * 3;
  return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}

RgbaImage Source(const PlanSlide& s) {
  if (s.Image.Path == "red") return Picture(40, 20, [](int32_t, int32_t) { return 0xFF0000u; });
  if (s.Image.Path == "blue") return Picture(40, 20, [](int32_t, int32_t) { return 0x0000FFu; });
  // Left half red, right half blue.
  return Picture(40, 20, [](int32_t x, int32_t) { return x < 20 ? 0xFF0000u : 0x0000FFu; });
}

TEST(ShowRender, CentredSlideOnTheBackground) {
  PlanOptions o;
  o.StageWidth = 100;
  o.StageHeight = 100;
  o.Center = true;
  o.Background = 0x202020;
  const ShowPlan plan = MakeShowPlan(o, {TestImage(40, 20, 1, "red")}, {10});
  ShowRenderer r(plan, 100, 100, Source);
  const auto& f = r.Render(0);
  // 40 x 20 fits as 100 x 50, centred: rows 25..74.
  EXPECT_EQ(PixelAt(r, f, 50, 10), 0x202020u);
  EXPECT_EQ(PixelAt(r, f, 50, 24), 0x202020u);
  EXPECT_EQ(PixelAt(r, f, 50, 25), 0xFF0000u);
  EXPECT_EQ(PixelAt(r, f, 0, 50), 0xFF0000u);
  EXPECT_EQ(PixelAt(r, f, 99, 74), 0xFF0000u);
  EXPECT_EQ(PixelAt(r, f, 50, 75), 0x202020u);
}

TEST(ShowRender, UprightPicturesAndAScaledOutput) {
  // The half red, half blue picture stored on its side (orientation 6):
  // upright, its left half (red) is on top.
  PlanOptions o;
  o.StageWidth = 200;
  o.StageHeight = 200;
  const ShowPlan plan = MakeShowPlan(o, {TestImage(40, 20, 6, "halves")}, {10});
  ShowRenderer r(plan, 100, 100, Source);  // drawn at half size
  const auto& f = r.Render(0);
  // Upright 20 x 40 fits as 100 x 200 on the stage: 50 x 100 in the output.
  EXPECT_EQ(PixelAt(r, f, 25, 10), 0xFF0000u);
  EXPECT_EQ(PixelAt(r, f, 25, 90), 0x0000FFu);
  EXPECT_EQ(PixelAt(r, f, 75, 50), 0x000000u);
}

TEST(ShowRender, FadeMixesTheTwoSlides) {
  PlanOptions o;
  o.StageWidth = 40;
  o.StageHeight = 20;
  o.FadeSeconds = 0.15;  // 3 frames
  const ShowPlan plan =
      MakeShowPlan(o, {TestImage(40, 20, 1, "red"), TestImage(40, 20, 1, "blue")}, {10, 10});
  ShowRenderer r(plan, 40, 20, Source);
  EXPECT_EQ(PixelAt(r, r.Render(6), 20, 10), 0xFF0000u);
  // Frame 8 is the middle of the fade (7, 8, 9): blue at 128/256.
  const uint32_t mid = PixelAt(r, r.Render(8), 20, 10);
  EXPECT_NEAR(static_cast<int>(mid >> 16), 127, 1);
  EXPECT_EQ(static_cast<int>((mid >> 8) & 0xFF), 0);
  EXPECT_NEAR(static_cast<int>(mid & 0xFF), 128, 1);
  EXPECT_EQ(PixelAt(r, r.Render(10), 20, 10), 0x0000FFu);
}

TEST(ShowRender, APictureShownAgainIsDecodedOnce) {
  // red, blue, red, blue, 2 frames each, with a 1-frame fade, drawn frame
  // by frame as the video writer does: passed slides are forgotten.
  PlanOptions o;
  o.StageWidth = 40;
  o.StageHeight = 20;
  o.FadeSeconds = 0.05;
  const PlanImage red = TestImage(40, 20, 1, "red"), blue = TestImage(40, 20, 1, "blue");
  const ShowPlan plan = MakeShowPlan(o, {red, blue, red, blue}, {2, 2, 2, 2});
  std::map<std::string, int> decoded;
  ShowRenderer r(plan, 40, 20, [&decoded](const PlanSlide& s) {
    ++decoded[s.Image.Path];
    return Source(s);
  });
  std::vector<uint32_t> colours;
  int32_t slide = -1;
  for (int32_t f = 0; f < plan.FrameCount; ++f) {
    if (plan.SlideAt(f) != slide) r.Forget(slide = plan.SlideAt(f));
    colours.push_back(PixelAt(r, r.Render(f), 20, 10));
  }
  EXPECT_EQ(decoded, (std::map<std::string, int>{{"red", 1}, {"blue", 1}}));
  // Half and half in the fades; in the extra frame at the end the first
  // slide fades in over the last, as the movie loops.
  const uint32_t R = 0xFF0000u, B = 0x0000FFu, mix = 0x800080u;
  EXPECT_EQ(colours, (std::vector<uint32_t>{R, mix, B, mix, R, mix, B, B, mix}));
}

}  // namespace
