// The plan of a show's timeline: every slide's image, how it is turned
// upright, where it stands on the stage, and how it fades and moves frame by
// frame. The SWF writer, the video writer and the window's preview all read
// the plan; none of them computes layout of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A 2-D affine map from a picture's pixel coordinates to stage pixels:
// x' = A x + C y + Tx, y' = B x + D y + Ty (the SWF matrix's order: A and D
// scale, B and C rotate and skew).
struct PlanMatrix {
  double A = 1, B = 0, C = 0, D = 1, Tx = 0, Ty = 0;

  // this after m: first m, then this.
  PlanMatrix operator*(const PlanMatrix& m) const;
  bool operator==(const PlanMatrix&) const = default;
  double MapX(double x, double y) const { return A * x + C * y + Tx; }
  double MapY(double x, double y) const { return B * x + D * y + Ty; }
  static PlanMatrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static PlanMatrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
};

// The map from a stored picture of w x h pixels to its upright form, for an
// EXIF orientation 1..8 (anything else counts as 1).
PlanMatrix OrientationMatrix(int orientation, double w, double h);
// True when the orientation turns the picture by a quarter (5..8): the
// upright width is the stored height.
bool OrientationSwapsSides(int orientation);

// The limits of a show, each said once: the options, the show files, the
// command line and the window all check against these.
constexpr int MinStageSize = 32;  // pixels, either side
constexpr int MaxStageSize = 10000;
constexpr double MinDelaySeconds = 1;
constexpr double MaxDelaySeconds = 10000;
constexpr double DefaultDelaySeconds = 6;
constexpr double MaxFadeSeconds = 60;
constexpr int MinFramesPerSecond = 1;
constexpr int MaxFramesPerSecond = 120;
constexpr int DefaultFramesPerSecond = 20;

// Number of frames for a delay in seconds: rate x delay rounded to nearest
// (ties to even) in single precision, at least 1.
int32_t FramesForDelay(double delay, int framesPerSecond = DefaultFramesPerSecond);
// The frames of each slide for display times in seconds.
std::vector<int32_t> SlideFrames(const std::vector<double>& delays, int framesPerSecond);
// Frames of a movie whose slides are held for these frames: their sum and one
// more at the end, in which the last slide stays.
int64_t MovieFrames(const std::vector<int32_t>& slideFrames);
// The running time of a show of these display times, in seconds: what the
// plan of those slides says, without having to read the images.
double RunningSeconds(const std::vector<double>& delays, int framesPerSecond);

// What the plan needs to know of an image: its file and its stored pixel
// size and orientation.
struct PlanImage {
  std::string Path;
  int32_t Width = 0;  // pixels as stored in the file
  int32_t Height = 0;
  int Orientation = 1;  // EXIF orientation, 1..8
  // The file's device and inode when known (Inode 0: not known). Rows
  // naming one file by different paths (links, "x/../x/a.jpg") show one
  // picture; without them the paths are compared as they are.
  uint64_t Device = 0;
  uint64_t Inode = 0;
  // A title slide's card instead of a file: a rectangle of the stage's
  // colour and size (Width and Height are taken from the stage) that fades
  // and moves like a picture, with the title's texts on it.
  bool TitleCard = false;
};

// Everything of a show besides its images that decides its timeline.
struct PlanOptions {
  int32_t StageWidth = 1024;  // pixels
  int32_t StageHeight = 768;
  int FramesPerSecond = DefaultFramesPerSecond;
  uint32_t Background = 0x000000;  // 0xRRGGBB
  bool Center = false;
  bool NoEnlarge = false;
  // 0: images go into the movie as they are; 1: larger ones are scaled down
  // to the size they are shown at; 2: to twice that (high-density screens).
  int Resize = 0;
  bool Loop = true;
  double FadeSeconds = 0;
  bool Motion = false;
  // The font file every text of the show is drawn with ("" when the show
  // has no text).
  std::string FontFile;
};

// A text of a slide: a caption, or a title slide's title or second line,
// laid out (TTextLayout) in its box with the show's font, centred.
struct PlanText {
  std::string Text;  // UTF-8
  double Size = 20;  // pixels to the em
  // 0xRRGGBBAA.
  uint32_t Color = 0xFFFFFFFF;
  // The box in stage pixels; the lines are centred in its width.
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int MaxLines = 0;  // 0: no limit
};

// The translucent band a caption stands on, so it reads on any photo.
struct PlanBand {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // stage pixels
  uint32_t Color = 0;                                // 0xRRGGBBAA
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool operator==(const PlanBand&) const = default;
};

// One slide of the plan.
struct PlanSlide {
  PlanImage Image;
  // The bitmap that goes into the movie, in the stored orientation: the
  // image's own size, or smaller when it is scaled down.
  int32_t BitmapWidth = 0;
  int32_t BitmapHeight = 0;
  bool Resized() const { return BitmapWidth != Image.Width || BitmapHeight != Image.Height; }
  // The first slide that shows the same picture: the same file, turned the
  // same way and stored at the same bitmap size (-1 or its own index when
  // none before does). A movie stores a picture once, at that slide, and
  // places it again for the later ones; the video writer decodes it once.
  int32_t SameAs = -1;

  int32_t Start = 0;   // first frame of the slide's own time
  int32_t Frames = 0;  // frames of its own time (the movie's last extra frame not counted)
  // Frames before Start in which the slide fades in over the one before.
  int32_t FadeIn = 0;
  // Frames at the end of the slide's own time in which the next slide (or,
  // when the movie loops, the first) fades in over it.
  int32_t FadeOut = 0;
  // The first and the last frame the slide is seen in.
  int32_t FirstShown() const { return Start - FadeIn; }
  int32_t LastShown = 0;
  // The first frame of the fade in over the slide before (the slide's first
  // shown frame); the first frame of the fade out into the next slide (past
  // LastShown when there is none).
  int32_t FadeInStart() const { return Start - FadeIn; }
  int32_t FadeOutStart() const { return LastShown + 1 - FadeOut; }

  // The fit scale of the upright image.
  float Scale = 1;
  // Stored image pixels to stage pixels at the slide's first shown frame.
  PlanMatrix Place;
  // Zoom centre of the slow motion, in stage pixels.
  double AnchorX = 0, AnchorY = 0;
  // The largest scale from stored image pixels to stage pixels the slide is
  // drawn at: its fit scale, zoomed in at the end of its motion.
  double LargestScale = 1;

  // The slide's texts, drawn over its picture in this order on its band.
  // A caption stays where it is on the stage while the picture zooms; a
  // title slide's texts move with the card they stand on (TextMoves).
  std::vector<PlanText> Texts;
  PlanBand Band;
  bool TextMoves = false;
  bool HasText() const { return !Texts.empty(); }
};

// One picture seen in a frame, bottom first.
struct PlanLayer {
  int32_t Slide = 0;
  PlanMatrix Matrix;     // stored image pixels to stage pixels
  uint16_t Alpha = 256;  // opacity in 1/256 (256 opaque)
  // The stage's background, at the same opacity, covers the rest of the
  // stage beneath the picture: a slide fading in hides what it fades in
  // over as much as it shows itself, also where that is larger than it.
  bool Backed = false;
};

// A slide's texts (and band) seen in a frame, drawn over every picture of
// the frame, bottom first.
struct PlanTextLayer {
  int32_t Slide = 0;
  PlanMatrix Matrix;     // the texts' stage pixels to stage pixels
  uint16_t Alpha = 256;  // opacity in 1/256
};

// A rectangle in a picture's stored image pixels.
struct PlanRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

class ShowPlan {
 public:
  PlanOptions Options;
  std::vector<PlanSlide> Slides;
  // Frames of the whole movie: the slides' frames and one more at the end,
  // in which the last slide stays.
  int32_t FrameCount = 1;
  // Zoom at the end of a slide's time when motion is on (1.1: 10 %).
  static constexpr double MotionZoom = 1.1;

  // The pictures seen in a frame (0-based), bottom first: at most two.
  std::vector<PlanLayer> LayersAt(int32_t frame) const;
  // The map of a slide in a frame it is seen in (motion applied).
  PlanMatrix MatrixAt(int32_t slide, int32_t frame) const;
  // The opacity of a slide in a frame it is seen in.
  uint16_t AlphaAt(int32_t slide, int32_t frame) const;
  // The texts seen in a frame: those of the slides LayersAt gives, in the
  // same order. They stand above both pictures of a cross-fade (a movie
  // keeps its texts on depths above the slides'), so the texts of the slide
  // fading out fade out as the next one's fade in.
  std::vector<PlanTextLayer> TextLayersAt(int32_t frame) const;
  // The map of a slide's texts in a frame (the identity for a caption) and
  // their opacity.
  PlanMatrix TextMatrixAt(int32_t slide, int32_t frame) const;
  uint16_t TextAlphaAt(int32_t slide, int32_t frame) const;
  bool HasText() const;
  // What the background beneath a slide fading in (PlanLayer::Backed) must
  // cover, in the slide's stored image pixels: the whole stage in every
  // frame of its fade in, and the picture itself. Empty when the slide
  // never fades in.
  PlanRect FadeInCover(int32_t slide) const;
  // The slide whose own time holds the frame.
  int32_t SlideAt(int32_t frame) const;
  // True when frame shows exactly what the frame before shows (no slide
  // change, fade or motion): a still.
  bool SameAsPrevious(int32_t frame) const;
  // The first slide showing the picture of slide (see PlanSlide::SameAs).
  int32_t PictureSlide(int32_t slide) const;
  // The number of different pictures the slides show (each counted once).
  std::size_t PictureCount() const;
  double Seconds() const { return static_cast<double>(FrameCount) / Options.FramesPerSecond; }
};

// Lays out the slides: images in order, each held for its frames
// (frames[i] for images[i]). Throws EFlashError for an image without pixels.
ShowPlan MakeShowPlan(const PlanOptions& options, const std::vector<PlanImage>& images,
                      const std::vector<int32_t>& frames);

// The fit scale of an upright picture of w x h on the stage: the largest
// that shows it whole, never above 1 with noEnlarge.
float FitScale(const PlanOptions& options, int32_t uprightWidth, int32_t uprightHeight);
