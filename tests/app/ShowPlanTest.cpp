// The plan of a show's timeline: upright pictures, fit, centring, scaled-down
// bitmaps, fades and motion, frame by frame.
#include <gtest/gtest.h>

#include <cmath>

#include "PlanFixtures.h"
#include "app/build/MovieWriter.h"
#include "app/show/Plan.h"

namespace {

PlanOptions Stage(int32_t w, int32_t h) {
  PlanOptions o;
  o.StageWidth = w;
  o.StageHeight = h;
  return o;
}

// Where a stored pixel position lands on the stage.
std::pair<double, double> Map(const PlanMatrix& m, double x, double y) {
  return {m.MapX(x, y), m.MapY(x, y)};
}

TEST(ShowPlan, EveryOrientationStandsUprightInTheStagesTopLeft) {
  // A 40 x 20 stored picture on a 200 x 200 stage. Upright it is 40 x 20
  // (1-4) or 20 x 40 (5-8); the fit scale is 5 either way.
  struct Case {
    int orientation;
    double scale;
    // Where the stored picture's first pixel corner (0, 0) and the end of
    // its first row (40, 0) land.
    std::pair<double, double> origin, rowEnd;
  } cases[] = {
      {1, 5, {0, 0}, {200, 0}},     {2, 5, {200, 0}, {0, 0}}, {3, 5, {200, 100}, {0, 100}},
      {4, 5, {0, 100}, {200, 100}}, {5, 5, {0, 0}, {0, 200}}, {6, 5, {100, 0}, {100, 200}},
      {7, 5, {100, 200}, {100, 0}}, {8, 5, {0, 200}, {0, 0}},
  };
  for (const Case& c : cases) {
    const ShowPlan plan = MakeShowPlan(Stage(200, 200), {TestImage(40, 20, c.orientation)}, {10});
    const PlanSlide& s = plan.Slides[0];
    EXPECT_FLOAT_EQ(s.Scale, c.scale) << c.orientation;
    EXPECT_EQ(Map(s.Place, 0, 0), c.origin) << c.orientation;
    EXPECT_EQ(Map(s.Place, 40, 0), c.rowEnd) << c.orientation;
    // The whole picture covers the upright rectangle from the top-left.
    const double w = OrientationSwapsSides(c.orientation) ? 100 : 200;
    const double h = OrientationSwapsSides(c.orientation) ? 200 : 100;
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    for (auto [x, y] : {std::pair{0, 0}, {40, 0}, {0, 20}, {40, 20}}) {
      auto [sx, sy] = Map(s.Place, x, y);
      minX = std::min(minX, sx), maxX = std::max(maxX, sx);
      minY = std::min(minY, sy), maxY = std::max(maxY, sy);
    }
    EXPECT_EQ(minX, 0) << c.orientation;
    EXPECT_EQ(minY, 0) << c.orientation;
    EXPECT_EQ(maxX, w) << c.orientation;
    EXPECT_EQ(maxY, h) << c.orientation;
  }
}

TEST(ShowPlan, PlacementMatricesInTwipsForFitCentreAndNoEnlarge) {
  struct Case {
    const char* name;
    bool center, noEnlarge;
    int32_t w, h;
    int orientation;
    // The SWF matrix: 16.16 scale and rotate, translation in twips.
    int32_t scaleX, scaleY, rotate0, rotate1, tx, ty;
  } cases[] = {
      // 800 x 600 on 1024 x 768: 1.28 both ways, top-left.
      {"fit", false, false, 800, 600, 1, 83886, 83886, 0, 0, 0, 0},
      // 1000 x 500: width decides (1.024), 512 high, centred 128 px down.
      {"centred wide", true, false, 1000, 500, 1, 67108, 67108, 0, 0, 0, 2560},
      // 300 x 600: height decides (1.28), 384 wide, centred 320 px right.
      {"centred tall", true, false, 300, 600, 1, 83886, 83886, 0, 0, 6400, 0},
      // A 16 x 16 icon keeps its size and sits in the middle.
      {"not enlarged, centred", true, true, 16, 16, 1, 65536, 65536, 0, 0, 10080, 7520},
      {"not enlarged, top-left", false, true, 16, 16, 1, 65536, 65536, 0, 0, 0, 0},
      // 101 x 100 not enlarged: (1024 - 101) / 2 = 461.5 px = 9230 twips.
      {"half-pixel centre", true, true, 101, 100, 1, 65536, 65536, 0, 0, 9230, 6680},
      // A portrait photo stored on its side: 600 x 800 stored, upright 600 high... as
      // stored 800 x 600 turned a quarter: upright 600 x 800, scale 0.96, 576 wide,
      // centred 224 px right; the stored height lands on the x axis.
      {"orientation 6 centred", true, false, 800, 600, 6, 0, 0, 62914, -62914, 4480 + 11520, 0},
  };
  for (const Case& c : cases) {
    PlanOptions o = Stage(1024, 768);
    o.Center = c.center;
    o.NoEnlarge = c.noEnlarge;
    const ShowPlan plan = MakeShowPlan(o, {TestImage(c.w, c.h, c.orientation)}, {20});
    const TPlacementLook look = SlideLook(plan, 0, 0);
    EXPECT_EQ(look.Matrix.ScaleX, c.scaleX) << c.name;
    EXPECT_EQ(look.Matrix.ScaleY, c.scaleY) << c.name;
    EXPECT_EQ(look.Matrix.RotateSkew0, c.rotate0) << c.name;
    EXPECT_EQ(look.Matrix.RotateSkew1, c.rotate1) << c.name;
    EXPECT_EQ(look.Matrix.TranslateX, c.tx) << c.name;
    EXPECT_EQ(look.Matrix.TranslateY, c.ty) << c.name;
    EXPECT_EQ(look.Alpha, 256) << c.name;
    // A matrix without its scale field scales by 1: turned pictures need
    // their scale of 0 written.
    EXPECT_TRUE(look.Matrix.HasScale) << c.name;
    EXPECT_EQ(look.Matrix.HasRotate, c.rotate0 != 0) << c.name;
  }
}

TEST(ShowPlan, ResizeKeepsThePixelsTheStageShows) {
  struct Case {
    const char* name;
    int resize;
    bool motion, noEnlarge;
    int32_t w, h, bw, bh;
  } cases[] = {
      {"off", 0, false, false, 4000, 3000, 4000, 3000},
      {"larger, width and height fit", 1, false, false, 4000, 3000, 1024, 768},
      {"larger, width decides", 1, false, false, 4000, 2000, 1024, 512},
      {"larger, height decides", 1, false, false, 1000, 3000, 256, 768},
      {"twice for dense screens", 2, false, false, 4000, 3000, 2048, 1536},
      {"twice but the image is smaller", 2, false, false, 1600, 1200, 1600, 1200},
      {"smaller image is enlarged, not resized", 1, false, false, 640, 480, 640, 480},
      {"smaller image, not enlarged", 1, false, true, 640, 480, 640, 480},
      {"motion keeps pixels for the zoom", 1, true, false, 4000, 3000, 1126, 845},
  };
  for (const Case& c : cases) {
    PlanOptions o = Stage(1024, 768);
    o.Resize = c.resize;
    o.Motion = c.motion;
    o.NoEnlarge = c.noEnlarge;
    const ShowPlan plan = MakeShowPlan(o, {TestImage(c.w, c.h)}, {20});
    EXPECT_EQ(plan.Slides[0].BitmapWidth, c.bw) << c.name;
    EXPECT_EQ(plan.Slides[0].BitmapHeight, c.bh) << c.name;
    // The slide covers the same stage area either way.
    const TPlacementLook look = SlideLook(plan, 0, 0);
    const double shownW = look.Matrix.ScaleX / 65536.0 * c.bw;
    EXPECT_NEAR(shownW, c.w * plan.Slides[0].Scale, 1.0) << c.name;
  }
}

TEST(ShowPlan, FadesRiseOverTheLastFramesOfTheSlideBefore) {
  PlanOptions o = Stage(100, 100);
  o.FadeSeconds = 0.2;  // 4 frames at 20 a second
  const ShowPlan plan = MakeShowPlan(o, {TestImage(10, 10), TestImage(10, 10)}, {20, 20});
  ASSERT_EQ(plan.FrameCount, 41);
  EXPECT_EQ(plan.Slides[0].FadeOut, 4);
  EXPECT_EQ(plan.Slides[1].FadeIn, 4);
  EXPECT_EQ(plan.Slides[1].FirstShown(), 16);
  // Frames 16..19: the second slide over the first at 1/5 .. 4/5.
  const uint16_t alphas[] = {51, 102, 154, 205};
  for (int k = 0; k < 4; ++k) {
    const auto layers = plan.LayersAt(16 + k);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].Slide, 0);
    EXPECT_EQ(layers[0].Alpha, 256);
    EXPECT_EQ(layers[1].Slide, 1);
    EXPECT_EQ(layers[1].Alpha, alphas[k]) << k;
  }
  EXPECT_EQ(plan.LayersAt(15).size(), 1u);
  EXPECT_EQ(plan.LayersAt(20).size(), 1u);
  EXPECT_EQ(plan.LayersAt(20)[0].Slide, 1);
  // Looping: the last slide fades into the first at the very end.
  EXPECT_EQ(plan.Slides[1].FadeOut, 4);
  const auto end = plan.LayersAt(40);
  ASSERT_EQ(end.size(), 2u);
  EXPECT_EQ(end[1].Slide, 0);
  EXPECT_EQ(end[1].Alpha, 205);
  EXPECT_EQ(plan.LayersAt(0).size(), 1u);
  EXPECT_EQ(plan.LayersAt(0)[0].Alpha, 256);
}

TEST(ShowPlan, FadeIsAtMostHalfTheShorterDelayAndNoneAfterTheLastWithoutLoop) {
  PlanOptions o = Stage(100, 100);
  o.FadeSeconds = 5;
  o.Loop = false;
  const ShowPlan plan =
      MakeShowPlan(o, {TestImage(10, 10), TestImage(10, 10), TestImage(10, 10)}, {40, 10, 100});
  EXPECT_EQ(plan.Slides[0].FadeOut, 5);  // half of the 10-frame slide
  EXPECT_EQ(plan.Slides[1].FadeOut, 5);
  EXPECT_EQ(plan.Slides[2].FadeOut, 0);  // the movie stops on it
  EXPECT_EQ(plan.FrameCount, 151);       // the running time does not change
}

TEST(ShowPlan, MotionZoomsTenPercentAndAlwaysCoversTheFirstFramesArea) {
  PlanOptions o = Stage(400, 300);
  o.Motion = true;
  o.Center = true;
  std::vector<PlanImage> images;
  for (int i = 0; i < 5; ++i) images.push_back(TestImage(200, 200));
  const ShowPlan plan = MakeShowPlan(o, images, std::vector<int32_t>(5, 21));
  for (int32_t i = 0; i < 5; ++i) {
    const PlanSlide& s = plan.Slides[static_cast<std::size_t>(i)];
    const PlanMatrix first = plan.MatrixAt(i, s.FirstShown());
    const PlanMatrix last = plan.MatrixAt(i, s.LastShown);
    EXPECT_DOUBLE_EQ(last.A / first.A, 1.1) << i;
    for (int32_t f = s.FirstShown(); f <= s.LastShown; ++f) {
      const PlanMatrix m = plan.MatrixAt(i, f);
      // The first frame's rectangle (50..350 x 0..300) stays covered.
      EXPECT_LE(m.MapX(0, 0), first.MapX(0, 0) + 1e-9) << i << " " << f;
      EXPECT_LE(m.MapY(0, 0), first.MapY(0, 0) + 1e-9) << i << " " << f;
      EXPECT_GE(m.MapX(200, 200), first.MapX(200, 200) - 1e-9) << i << " " << f;
      EXPECT_GE(m.MapY(200, 200), first.MapY(200, 200) - 1e-9) << i << " " << f;
    }
  }
  // The zoom centres differ from slide to slide.
  EXPECT_NE(plan.Slides[0].AnchorX, plan.Slides[1].AnchorX);
  EXPECT_FALSE(plan.SameAsPrevious(5));
}

TEST(ShowPlan, StillFramesAreKnownAsStills) {
  const ShowPlan plan =
      MakeShowPlan(Stage(100, 100), {TestImage(10, 10), TestImage(20, 10)}, {3, 3});
  const bool expected[] = {false, true, true, false, true, true, true};
  for (int32_t f = 0; f < plan.FrameCount; ++f) EXPECT_EQ(plan.SameAsPrevious(f), expected[f]) << f;
}

TEST(ShowPlan, SlidesShowingOneFileAgainShareTheFirstOnesPicture) {
  // Slide 1 against slide 0 ("a.jpg", 40 x 20, upright, no file identity).
  PlanImage linked = TestImage(40, 20, 1, "link-to-a.jpg");
  linked.Device = 8, linked.Inode = 77;
  PlanImage original = TestImage(40, 20, 1, "a.jpg");
  original.Device = 8, original.Inode = 77;
  PlanImage otherDevice = linked;
  otherDevice.Device = 9;
  struct Case {
    const char* name;
    PlanImage first, second;
    int32_t sameAs;
  } cases[] = {
      {"same path", TestImage(40, 20), TestImage(40, 20), 0},
      {"other path", TestImage(40, 20), TestImage(40, 20, 1, "b.jpg"), 1},
      {"same path, turned", TestImage(40, 20), TestImage(40, 20, 6), 1},
      {"same path, other size", TestImage(40, 20), TestImage(40, 21), 1},
      {"same file by another path", original, linked, 0},
      {"same inode on another device", original, otherDevice, 1},
  };
  for (const Case& c : cases) {
    const ShowPlan plan = MakeShowPlan(Stage(100, 100), {c.first, c.second}, {3, 3});
    EXPECT_EQ(plan.Slides[0].SameAs, 0) << c.name;
    EXPECT_EQ(plan.Slides[1].SameAs, c.sameAs) << c.name;
    EXPECT_EQ(plan.PictureCount(), c.sameAs == 0 ? 1u : 2u) << c.name;
  }

  // A picture returning after others points at its first slide; each
  // shows at its own time, and the bitmap scaled down once serves all.
  PlanOptions small = Stage(100, 100);
  small.Resize = 1;
  const ShowPlan plan =
      MakeShowPlan(small,
                   {TestImage(400, 200), TestImage(40, 20, 1, "b.jpg"), TestImage(400, 200),
                    TestImage(40, 20, 1, "c.jpg"), TestImage(400, 200)},
                   {3, 3, 3, 3, 3});
  std::vector<int32_t> sameAs, pictureSlide;
  for (int32_t i = 0; i < 5; ++i) {
    sameAs.push_back(plan.Slides[static_cast<std::size_t>(i)].SameAs);
    pictureSlide.push_back(plan.PictureSlide(i));
  }
  EXPECT_EQ(sameAs, (std::vector<int32_t>{0, 1, 0, 3, 0}));
  EXPECT_EQ(pictureSlide, sameAs);
  EXPECT_EQ(plan.PictureCount(), 3u);
  EXPECT_EQ(plan.Slides[4].BitmapWidth, 100);
  EXPECT_EQ(plan.Slides[4].Start, 12);
  EXPECT_EQ(plan.Slides[4].Place, plan.Slides[0].Place);
}

}  // namespace
