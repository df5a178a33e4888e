// Bitmap fills of shapes: the fill modes, the edge correction, the image
// rectangle of NewImageShape, and a whole movie checked by an outside reader.
#include <filesystem>
#include <memory>

#include "ExternalReaders.h"
#include "ImageFixtures.h"
#include "ShapeTestUtil.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "composer/Image.h"

namespace {

// A pixel movie whose images are "loaded" by the handler with the size
// given in the file name's place: no image files needed.
std::unique_ptr<TFlashMovie> PixelMovie(uint16_t width, uint16_t height) {
  auto movie = std::make_unique<TFlashMovie>(0, 0, 320, 240, 20.0f, true);
  movie->SetVersion(6);
  // The handler ignores the file name and gives every image the captured size, then sets proceed
  // to false, so tests can name files that do not exist.
  movie->OnImageLoad = [width, height](TFlashImage& image, const std::string&, bool& proceed) {
    image.Width = width;
    image.Height = height;
    proceed = false;
  };
  return movie;
}

TSWFImageFill* FillOf(TFlashShape& s) {
  // The first fill style is taken to be the image fill; the cast is unchecked.
  return static_cast<TSWFImageFill*>(s.FillStyles[0]);
}

// A 10 x 5 pixel image becomes a 200 x 100 twip shape. For version 6 the scale 20.0 (1310720 in
// 16.16) grows by 240 to 1310960, and both axes are translated by -5. Version 8 keeps 1310720 and
// no translation.
TEST(ShapeImage, NewImageShapeFitsTheImageIntoItsRectangle) {
  struct Case {
    const char* name;
    uint8_t version;
    int32_t scale, translate;
    const char* hex;
  };
  // Bounds 0..200 x 0..100; fill 41 of bitmap 1; records: select fill 1,
  // edges (200, 0), (0, 100), (-200, 0), (0, -100), end.
  const Case cases[] = {
      // Matrix: scale 1310960 (20.003662109375) in 22 bits, translate -5 in 4.
      {"with the edge correction", 6, 1310960, -5,
       "A0 05 02 00 48 01 90 00 32 00 01 41 01 00 D9 40 0F 05 00 3C 04 BB 00 10 13 B8 C8 D9 64 "
       "DC 9C 6C CE 00"},
      // Matrix: scale 20.0 in 22 bits, no translation.
      {"version 8: no correction", 8, 1310720, 0,
       "9F 05 02 00 48 01 90 00 32 00 01 41 01 00 D9 40 00 05 00 00 00 00 10 13 B8 C8 D9 64 DC "
       "9C 6C CE 00"},
  };
  for (const auto& c : cases) {
    auto movie = PixelMovie(10, 5);
    // This overrides the version 6 that PixelMovie sets, so each case picks its own correction.
    movie->SetVersion(c.version);
    TFlashShape* s = movie->NewImageShape("virtual.bmp");
    TFlashImage* image = movie->Images().Item(0);
    // The image takes character id 1 before the shape gets 2.
    EXPECT_EQ(image->CharacterId, 1) << c.name;
    EXPECT_EQ(s->CharacterId, 2) << c.name;
    EXPECT_EQ(Describe(s->Records), "S f1=1 | E 200,0 | E 0,100 | E -200,0 | E 0,-100 | End")
        << c.name;
    EXPECT_EQ(s->Bounds.Xmax, 200);
    EXPECT_EQ(s->Bounds.Ymax, 100);
    TSWFImageFill* fill = FillOf(*s);
    EXPECT_EQ(fill->FillStyleType, 0x41) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.ScaleX, c.scale) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.ScaleY, c.scale) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.TranslateX, c.translate) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.TranslateY, c.translate) << c.name;
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(Hex(c.hex))) << c.name;
    // ReadBack also checks that the written tag reads and writes back to the same bytes.
    ReadBack(*s);
  }
}

// The rectangle starts at (40, 60) twips and is 200 x 100 twips, and the image is 4 x 2 pixels.
TEST(ShapeImage, FillModes) {
  struct Case {
    const char* name;
    uint8_t mode;
    float sx, sy;
    uint8_t type;
    bool hasScale;
    int32_t scaleX, scaleY, translate;
  };
  // A rectangle from (2, 3) to (12, 8) pixels, an image of 4 x 2 pixels.
  const Case cases[] = {
      {"scaled: the given scale per pixel", ImageFillScaled, 1.5f, 0.25f, 0x41, true, 30 * 65536,
       5 * 65536, -5},
      {"fit: the bounds over the image size", ImageFillFit, 9.0f, 9.0f, 0x41, true,
       50 * 65536 + 240, 50 * 65536 + 240, -5},
      {"tiled: repeating", ImageFillTiled, 1.0f, 2.0f, 0x40, true, 20 * 65536, 40 * 65536, -5},
      {"another mode: clipped with no matrix", 7, 3.0f, 3.0f, 0x41, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto movie = PixelMovie(4, 2);
    TFlashImage* image = movie->NewImage("virtual.bmp");
    TFlashShape* s = movie->NewRectangleShape(2, 3, 12, 8);
    TSWFImageFill* fill = s->AddImageFill(*image, c.mode, c.sx, c.sy);
    EXPECT_EQ(fill->FillStyleType, c.type) << c.name;
    EXPECT_EQ(fill->BitmapId, 1) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.HasScale, c.hasScale) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.ScaleX, c.scaleX) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.ScaleY, c.scaleY) << c.name;
    // With a scale, the translation is the rectangle origin in twips plus the -5 correction.
    // Without a scale it is 0.
    int32_t tx = c.hasScale ? 40 + c.translate : 0, ty = c.hasScale ? 60 + c.translate : 0;
    EXPECT_EQ(fill->BitmapMatrix.TranslateX, tx) << c.name;
    EXPECT_EQ(fill->BitmapMatrix.TranslateY, ty) << c.name;
    // Adding the fill also selects it as fill 1.
    EXPECT_EQ(s->FillStyle1Index, 1) << c.name;
    ReadBack(*s);
  }
}

// Fitting 20000 pixels of width onto a 1-pixel image would need 400000. The X scale stops at
// 16383, while Y is 3 * 20 / 3 = 20. Version 8 adds no 240.
TEST(ShapeImage, FitScaleIsLimitedTo16383) {
  auto movie = PixelMovie(1, 3);
  movie->SetVersion(8);
  TFlashImage* image = movie->NewImage("virtual.bmp");
  TFlashShape* s = movie->NewRectangleShape(0, 0, 20000, 3);
  s->AddImageFill(*image, ImageFillFit);
  EXPECT_EQ(FillOf(*s)->BitmapMatrix.ScaleX, 16383 * 65536);
  EXPECT_EQ(FillOf(*s)->BitmapMatrix.ScaleY, 20 * 65536);
  ReadBack(*s);
}

// An image of width 0 gives nothing to divide the bounds by, so fitting throws EFlashError.
TEST(ShapeImage, AnImageWithoutPixelsCannotBeFitted) {
  auto movie = PixelMovie(0, 4);
  TFlashImage* image = movie->NewImage("empty.bmp");
  TFlashShape* s = movie->NewRectangleShape(0, 0, 10, 10);
  EXPECT_THROW(s->AddImageFill(*image, ImageFillFit), EFlashError);
}

// The objects start as first, s, image, before. The image must come ahead of a shape that fills
// with it.
TEST(ShapeImage, TheImageMovesAheadOfTheShape) {
  auto movie = PixelMovie(4, 4);
  TFlashShape* first = movie->NewShape();
  TFlashShape* s = movie->NewRectangleShape(0, 0, 4, 4);
  TFlashImage* image = movie->NewImage("virtual.bmp");
  TFlashImage* before = movie->NewImage("virtual.bmp");
  // The image moves in front of s, and the order becomes first, image, s, before.
  s->AddImageFill(*image, ImageFillFit);
  auto& objects = movie->Objects();
  ASSERT_EQ(objects.size(), 4u);
  EXPECT_EQ(objects[0].get(), first);
  EXPECT_EQ(objects[1].get(), image);
  EXPECT_EQ(objects[2].get(), s);
  EXPECT_EQ(objects[3].get(), before);
  // An image already in front stays where it is.
  s->AddImageFill(*image, ImageFillScaled);
  EXPECT_EQ(objects[1].get(), image);
  EXPECT_EQ(objects[2].get(), s);
  // A shape in front of its image has the image moved ahead of it.
  first->AddImageFill(*image, ImageFillScaled);
  EXPECT_EQ(objects[0].get(), image);
  EXPECT_EQ(objects[1].get(), first);
}

// A real 10 x 6 BMP through NewImageShape.
TEST(ShapeImage, RealBitmapFile) {
  // A 24-bit BMP of 10 x 6 pixels is written to a temporary file and read for real, giving 200 x
  // 120 twip bounds and the version 6 correction.
  const std::string path = fixtures::TempFile("card.bmp");
  fixtures::SaveBytes(path, fixtures::MakeBmp(fixtures::TestCard(10, 6), fixtures::BmpLayout(24)));
  TFlashMovie movie(0, 0, 320, 240, 20.0f, true);
  movie.SetVersion(6);
  TFlashShape* s = movie.NewImageShape(path);
  TFlashImage* image = movie.Images().Item(0);
  EXPECT_EQ(image->Width, 10);
  EXPECT_EQ(image->Height, 6);
  EXPECT_EQ(s->Bounds.Xmax, 200);
  EXPECT_EQ(s->Bounds.Ymax, 120);
  EXPECT_EQ(FillOf(*s)->BitmapMatrix.ScaleX, 1310960);
  EXPECT_EQ(FillOf(*s)->BitmapMatrix.TranslateY, -5);
}

// A gradient-filled shape with a dashed outline in colour and a curve, a
// dashed outline with gaps as moves, and an image rectangle, placed and saved.
TEST(ShapeImage, MovieOpensInAnOutsideReader) {
  const std::string bmp = fixtures::TempFile("card.bmp");
  fixtures::SaveBytes(bmp, fixtures::MakeBmp(fixtures::TestCard(16, 12), fixtures::BmpLayout(24)));
  TFlashMovie movie(0, 0, 320, 240, 20.0f, true);
  movie.SetVersion(6);
  // The background is white, so the half-transparent fill and gap colours have something to show
  // over.
  movie.BackgroundColor().SetRGB(TSWFRGBRec{255, 255, 255});

  TFlashShape* pic = movie.NewImageShape(bmp);

  TFlashShape* blob = movie.NewShape();
  blob->HasAlpha = true;
  blob->SetShapeBounds(10, 10, 210, 160);
  auto g = std::make_unique<TSWFGradientFill>();
  g->FillStyleType = filltype::LinearGradient;
  g->GradientCount = 2;
  // As the hex in the other tests shows, the low byte of an RGBA value is red and the top byte is
  // alpha.
  g->GetGradientColor(1).SetRGBA(0xFF2040C0);
  g->SetRatio(1, 0);
  g->GetGradientColor(2).SetRGBA(0x8040C020);
  g->SetRatio(2, 255);
  g->GradientMatrix.SetScale(0.2, 0.2);
  g->GradientMatrix.SetTranslate(2200, 1700);
  blob->AddFillStyle(std::move(g));
  TSWFLineStyle* line = blob->AddLineStyle();
  line->Width = 60;
  line->Color.SetRGBA(0xFF000080);
  // The outline closes on itself. It runs from (10, 10) right 200, curves down to (110, 160), then
  // goes left 100 and up 150 back to the start.
  blob->Edges->MoveTo(10, 10);
  blob->Edges->LineDelta(200, 0);
  blob->Edges->CurveDelta(0, 150, -100, 0);
  blob->Edges->LineDelta(-100, 0);
  blob->Edges->LineDelta(0, -150);
  blob->Edges->EndEdges();
  // The blob's dashes get a separate gap colour. The frame's dashes have no gap colour and leave
  // their gaps as moves.
  blob->DashPattern() = TFlashLineStyle{6, 3, 2, 3};
  blob->GapColor().SetRGBA(0x80FFFF00);

  TFlashShape* frame = movie.NewRectangleShape(5, 5, 315, 235);
  frame->AddLineStyle()->Width = 40;
  frame->DashPattern() = TFlashLineStyle{4, 4};

  movie.NewPlacement(pic, 1);
  movie.NewPlacement(blob, 2);
  movie.NewPlacement(frame, 3);
  // The body is built over a single frame, and the version must still be 6 after the build.
  movie.AddFrames(1);
  movie.BuildBody();
  EXPECT_EQ(movie.Version(), 6);
  const std::string out = fixtures::TempFile("shapes.swf");
  movie.SaveToFile(out);
  // An empty string from the outside reader means it found nothing to complain about.
  EXPECT_EQ(ExternalReaderComplaints(out, true), "");
}

}  // namespace
