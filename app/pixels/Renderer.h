// Draws frames of a show's plan: what the movie shows at a frame (the
// stage's background, each slide upright at its place, faded and moved as
// the plan says) as RGB pixels. The video writer renders every frame with
// it, the window's preview the first frame of a slide.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/pixels/Pixels.h"
#include "app/show/Plan.h"

class ShowTextPainter;

class ShowRenderer {
 public:
  // Gives the decoded picture of a slide's image (in its stored
  // orientation). The default decodes the file.
  using PictureSource = std::function<RgbaImage(const PlanSlide& slide)>;

  // The pictures are width x height pixels: the stage scaled to that size.
  ShowRenderer(const ShowPlan& plan, int32_t width, int32_t height, PictureSource source = {});
  ~ShowRenderer();

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // The picture of a frame (0-based): 8-bit red, green, blue, rows top-down,
  // Width() * 3 bytes a row. Valid until the next call.
  const std::vector<uint8_t>& Render(int32_t frame);

  // The slides before this one are not drawn again: their pictures go,
  // unless this slide or a later one shows them again. A picture that more
  // than one slide shows is decoded once, at the first of them.
  void Forget(int32_t beforeSlide);

 private:
  // A slide's picture scaled (with a good filter) to about the size it is
  // drawn at, and the map from its pixels to the output's.
  struct Picture {
    RgbaImage Pixels;
    double ToImageX = 1, ToImageY = 1;  // picture pixel to stored image pixel
    bool Opaque = false;                // every pixel's alpha is 255
  };
  const Picture& PictureOf(int32_t slide);
  void Draw(const Picture& picture, const PlanMatrix& toOutput, uint16_t alpha);
  // Lays the stage's background at alpha over every output pixel the
  // picture drawn with toOutput does not cover.
  void DrawBacking(const Picture& picture, const PlanMatrix& toOutput, uint16_t alpha);
  // Draw for an opaque picture scaled and moved, not turned: the same
  // results, the bilinear weights split into a pass along the rows and one
  // across them.
  void DrawOpaqueRows(const Picture& picture, const std::vector<int32_t>& lo,
                      const std::vector<int32_t>& hi, const std::vector<uint16_t>& weight,
                      int32_t x0, double id, double ity, int32_t y0, int32_t y1, uint16_t alpha);

  const ShowPlan& plan_;
  int32_t width_, height_;
  PictureSource source_;
  // Decoded pictures by the first slide showing them (ShowPlan::PictureSlide),
  // and per such slide, the last slide showing its picture.
  std::map<int32_t, Picture> pictures_;
  std::vector<int32_t> lastShown_;
  std::vector<uint8_t> frame_;
  // The captions and titles, drawn over the pictures (none without text).
  std::unique_ptr<ShowTextPainter> texts_;
};
