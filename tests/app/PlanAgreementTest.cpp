// The plan owns a show's time and look: the movie written from it, the
// renderer's frames (the video and the preview) and the running time the
// status line shows all say, frame by frame, what the plan says.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/build/Build.h"
#include "app/pixels/Renderer.h"
#include "output/BitsEngine.h"
#include "swf/ControlTags.h"
#include "swf/PlaceTags.h"
#include "swf/SWFConst.h"
#include "swf/SWFObject.h"

namespace {

// What stands at one depth of the player's display list.
struct Shown {
  uint16_t Character = 0;
  TSWFMatrixRec Matrix;
  int32_t Alpha = 256;  // 8.8 multiply of the colour transform
};

// The display list after every ShowFrame of a plain movie, as a player
// keeps it, and the bounds of every shape, by character.
struct PlayedMovie {
  std::vector<std::map<uint16_t, Shown>> Frames;
  std::map<uint16_t, TRect> ShapeBounds;
  std::vector<uint16_t> ShapeOrder;  // picture shapes in the order they are defined
  // Shapes of one colour: the background beneath a picture fading in.
  std::set<uint16_t> Backings;
};

PlayedMovie PlayMovie(const Bytes& file) {
  PlayedMovie out;
  TMemoryStream ms(file);
  // FWS, version, length, then the stage RECT, rate and count.
  ms.SetPosition(8);
  TBitsEngine be(ms);
  be.ReadRect();
  ms.SetPosition(ms.Position() + 4);
  std::map<uint16_t, Shown> list;
  while (ms.Position() < ms.Size()) {
    const TSWFTagHeader h = ReadTagHeader(be);
    const uint8_t* body = file.data() + ms.Position();
    if (h.Code == tag::DefineShape2) {
      TMemoryStream bs(Bytes(body, body + h.Length));
      TBitsEngine bb(bs);
      const uint16_t id = static_cast<uint16_t>(bs.ReadByte() | bs.ReadByte() << 8);
      out.ShapeBounds[id] = bb.ReadRect();
      // The first fill style's type: 00 solid, 41 a clipped bitmap.
      bs.ReadByte();
      if (bs.ReadByte() == 0x00)
        out.Backings.insert(id);
      else
        out.ShapeOrder.push_back(id);
    } else if (h.Code == tag::PlaceObject2) {
      TSWFPlaceObject2 place;
      ReadTagBody(place, body, h.Length);
      Shown& at = list[place.Depth];
      if (place.HasCharacter && !place.Move) at = Shown{};
      if (place.HasCharacter) at.Character = place.CharacterId;
      if (place.HasMatrix) at.Matrix = place.Matrix->GetRec();
      if (place.HasColorTransform)
        at.Alpha = place.ColorTransform->HasMult ? place.ColorTransform->MultA : 256;
    } else if (h.Code == tag::RemoveObject2) {
      TSWFRemoveObject2 remove;
      ReadTagBody(remove, body, h.Length);
      list.erase(remove.Depth);
    } else if (h.Code == tag::ShowFrame) {
      out.Frames.push_back(list);
    }
    ms.Seek(h.Length, TSeekOrigin::Current);
  }
  return out;
}

// Where the movie's matrix puts a point of a shape (twips).
std::pair<double, double> MapTwips(const TSWFMatrixRec& m, double x, double y) {
  const double a = m.HasScale ? m.ScaleX / 65536.0 : 1;
  const double d = m.HasScale ? m.ScaleY / 65536.0 : 1;
  const double b = m.HasRotate ? m.RotateSkew0 / 65536.0 : 0;
  const double c = m.HasRotate ? m.RotateSkew1 / 65536.0 : 0;
  return {a * x + c * y + m.TranslateX, b * x + d * y + m.TranslateY};
}

struct Rgb {
  double R, G, B;
};

// The colour each slide's picture is given in the renderer's test.
Rgb ColourOf(const std::string& path) {
  if (path.find("a.bmp") != std::string::npos) return {230, 20, 20};
  if (path.find("b.bmp") != std::string::npos) return {20, 200, 40};
  return {30, 40, 220};
}

ImageRow Row(const std::string& path, double delay) {
  ImageRow row = ImageRow::FromPath(path);
  row.Delay = delay;
  return row;
}

class PlanAgreement : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three pictures of other shapes than the stage (one taller, one
    // wider), the first shown three times (it comes back after each of the
    // others), at other times, with fades and motion: every frame differs.
    WriteBmp(folder_.Path() + "/a.bmp", 80, 60);
    WriteBmp(folder_.Path() + "/b.bmp", 40, 60);
    WriteBmp(folder_.Path() + "/c.bmp", 90, 40);
    rows_ = {Row(folder_.Path() + "/a.bmp", 1), Row(folder_.Path() + "/b.bmp", 2),
             Row(folder_.Path() + "/a.bmp", 1), Row(folder_.Path() + "/c.bmp", 1.5),
             Row(folder_.Path() + "/a.bmp", 1)};
    settings_.WidthText = "80";
    settings_.HeightText = "60";
    settings_.Center = true;
    settings_.FadeSeconds = 0.25;
    settings_.Motion = true;
    settings_.Background = 0x102030;
    settings_.ResultFile = folder_.Path() + "/show.swf";
    settings_.Keys = false;  // the slides' display list alone
    plan_ = PlanSlideShow(rows_, settings_);
  }

  ScratchFolder folder_;
  std::vector<ImageRow> rows_;
  SlideShowSettings settings_;
  ShowPlan plan_;
};

TEST_F(PlanAgreement, TheMoviesDisplayListIsThePlansLayersFrameByFrame) {
  const BuildReport report = BuildSlideShow(rows_, settings_);
  const PlayedMovie movie = PlayMovie(ReadFileBytes(settings_.ResultFile));
  ASSERT_EQ(static_cast<int32_t>(movie.Frames.size()), plan_.FrameCount);
  // One shape a picture, defined in the order the pictures are first shown.
  ASSERT_EQ(movie.ShapeOrder.size(), 3u);
  ASSERT_EQ(plan_.PictureCount(), 3u);
  std::map<uint16_t, int32_t> slideOf;
  std::size_t shape = 0;
  for (int32_t i = 0; i < static_cast<int32_t>(plan_.Slides.size()); ++i)
    if (plan_.PictureSlide(i) == i) slideOf[movie.ShapeOrder[shape++]] = i;

  int fading = 0;
  for (int32_t f = 0; f < plan_.FrameCount; ++f) {
    const std::vector<PlanLayer> layers = plan_.LayersAt(f);
    const auto& list = movie.Frames[static_cast<std::size_t>(f)];
    std::size_t backed = 0;
    for (const PlanLayer& layer : layers) backed += layer.Backed;
    ASSERT_EQ(list.size(), layers.size() + backed) << "frame " << f;
    fading += layers.size() > 1;
    std::size_t k = 0;
    const Shown* backing = nullptr;
    for (const auto& [depth, shown] : list) {  // bottom first, as the layers
      if (movie.Backings.count(shown.Character)) {
        backing = &shown;
        continue;
      }
      const PlanLayer& layer = layers[k++];
      // A backed layer stands on its background shape, placed the same
      // way, which covers the whole stage.
      ASSERT_EQ(backing != nullptr, layer.Backed) << "frame " << f << " depth " << depth;
      if (backing) {
        EXPECT_EQ(backing->Alpha, shown.Alpha) << "frame " << f;
        const TRect& b = movie.ShapeBounds.at(backing->Character);
        const auto [left, top] = MapTwips(backing->Matrix, b.Left, b.Top);
        const auto [right, bottom] = MapTwips(backing->Matrix, b.Right, b.Bottom);
        EXPECT_LE(left, 0) << "frame " << f;
        EXPECT_LE(top, 0) << "frame " << f;
        EXPECT_GE(right, 80 * 20) << "frame " << f;
        EXPECT_GE(bottom, 60 * 20) << "frame " << f;
        backing = nullptr;
      }
      ASSERT_EQ(slideOf.at(shown.Character), plan_.PictureSlide(layer.Slide))
          << "frame " << f << " depth " << depth;
      EXPECT_EQ(shown.Alpha, layer.Alpha) << "frame " << f << " depth " << depth;
      // The shape's corners land where the plan puts the image's corners.
      const PlanSlide& s = plan_.Slides[static_cast<std::size_t>(layer.Slide)];
      const TRect& r = movie.ShapeBounds.at(shown.Character);
      for (const auto& [u, v] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
        const auto [x, y] = MapTwips(shown.Matrix, u ? r.Right : r.Left, v ? r.Bottom : r.Top);
        const double ix = u * s.Image.Width, iy = v * s.Image.Height;
        EXPECT_NEAR(x, 20 * layer.Matrix.MapX(ix, iy), 2.0) << "frame " << f;
        EXPECT_NEAR(y, 20 * layer.Matrix.MapY(ix, iy), 2.0) << "frame " << f;
      }
    }
  }
  // Five fades of five frames: four between the slides, one back to the
  // first at the end of the looping movie.
  EXPECT_EQ(fading, 5 * 5);
  EXPECT_DOUBLE_EQ(report.Seconds, plan_.Seconds());
}

TEST_F(PlanAgreement, TheRenderersFramesMixThePlansLayers) {
  ShowRenderer renderer(plan_, 80, 60, [](const PlanSlide& slide) {
    // A picture of one colour per slide, its size the image's.
    RgbaImage picture;
    picture.Width = slide.Image.Width;
    picture.Height = slide.Image.Height;
    const Rgb c = ColourOf(slide.Image.Path);
    for (int32_t i = 0; i < picture.Width * picture.Height; ++i)
      for (uint8_t v : {static_cast<uint8_t>(c.R), static_cast<uint8_t>(c.G),
                        static_cast<uint8_t>(c.B), uint8_t{255}})
        picture.Pixels.push_back(v);
    return picture;
  });
  // Points well inside or well outside each picture: the stage's middle and
  // points near its sides.
  const std::pair<double, double> points[] = {{40, 30}, {6, 30}, {74, 30}, {40, 6}, {40, 54}};
  int checked = 0;
  for (int32_t f = 0; f < plan_.FrameCount; ++f) {
    const std::vector<uint8_t>& frame = renderer.Render(f);
    for (const auto& [px, py] : points) {
      Rgb want{0x10, 0x20, 0x30};
      bool nearEdge = false;
      for (const PlanLayer& layer : plan_.LayersAt(f)) {
        const PlanSlide& s = plan_.Slides[static_cast<std::size_t>(layer.Slide)];
        // The point in the image's pixels, through the inverse of the map.
        const PlanMatrix& m = layer.Matrix;
        const double det = m.A * m.D - m.B * m.C;
        const double dx = px + 0.5 - m.Tx, dy = py + 0.5 - m.Ty;
        const double ix = (m.D * dx - m.C * dy) / det, iy = (-m.B * dx + m.A * dy) / det;
        const double margin = 2 / std::abs(m.A + m.C);
        if (std::abs(ix) < margin || std::abs(ix - s.Image.Width) < margin ||
            std::abs(iy) < margin || std::abs(iy - s.Image.Height) < margin)
          nearEdge = true;
        const bool outside = ix < 0 || iy < 0 || ix > s.Image.Width || iy > s.Image.Height;
        // Outside its picture a fading-in slide lays the background.
        if (outside && !layer.Backed) continue;
        const double a = layer.Alpha / 256.0;
        const Rgb c = outside ? Rgb{0x10, 0x20, 0x30} : ColourOf(s.Image.Path);
        want = {want.R * (1 - a) + c.R * a, want.G * (1 - a) + c.G * a, want.B * (1 - a) + c.B * a};
      }
      if (nearEdge) continue;
      ++checked;
      const std::size_t at = (static_cast<std::size_t>(py) * 80 + static_cast<std::size_t>(px)) * 3;
      EXPECT_NEAR(frame[at], want.R, 3) << "frame " << f << " at " << px << "," << py;
      EXPECT_NEAR(frame[at + 1], want.G, 3) << "frame " << f << " at " << px << "," << py;
      EXPECT_NEAR(frame[at + 2], want.B, 3) << "frame " << f << " at " << px << "," << py;
    }
  }
  // Most points of most frames are clear of the pictures' edges.
  EXPECT_GT(checked, plan_.FrameCount * 3);
}

TEST_F(PlanAgreement, TheStatusLinesRunningTimeIsThePlans) {
  std::vector<double> delays;
  for (const ImageRow& row : rows_) delays.push_back(row.Delay);
  EXPECT_DOUBLE_EQ(RunningSeconds(delays, plan_.Options.FramesPerSecond), plan_.Seconds());
  // Other rates and delays of tenths: the same count the plan makes.
  for (int fps : {1, 12, 20, 25, 30, 120}) {
    const std::vector<double> d = {0.1, 2.5, 7, 1.05};
    const std::vector<int32_t> frames = SlideFrames(d, fps);
    std::vector<PlanImage> images(d.size());
    for (PlanImage& i : images) i.Width = i.Height = 10;
    PlanOptions o;
    o.FramesPerSecond = fps;
    const ShowPlan plan = MakeShowPlan(o, images, frames);
    EXPECT_DOUBLE_EQ(RunningSeconds(d, fps), plan.Seconds()) << fps;
    EXPECT_EQ(MovieFrames(frames), plan.FrameCount) << fps;
  }
}

}  // namespace
