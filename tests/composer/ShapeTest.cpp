// The shape character: style selection, bounds, and writing as DefineShape2,
// DefineShape3 or DefineShape4 with line-widened bounds.
#include <functional>
#include <memory>

#include "ShapeTestUtil.h"
#include "TestUtil.h"
#include "composer/FlashObjects.h"
#include "swf/SWFConst.h"

namespace {

// A 10 x 5 pixel rectangle in a pixel movie with a half-transparent solid
// fill (11 22 33 80) and a 40-twip line (44 55 66 80).
TFlashShape* FilledRectangle(TFlashMovie& movie) {
  TFlashShape* s = movie.NewRectangleShape(0, 0, 10, 5);
  auto fill = std::make_unique<TSWFColorFill>();
  fill->Color.SetRGBA(0x80332211);
  s->AddFillStyle(std::move(fill));
  TSWFLineStyle* line = s->AddLineStyle();
  line->Width = 40;
  line->Color.SetRGBA(0x80665544);
  return s;
}

TEST(Shape, TagKindAndColourFormFollowTheFlags) {
  struct Case {
    const char* name;
    bool alpha, shape4;
    uint8_t version;
    const char* hex;
  };
  // Bounds 0..200 x 0..100 widened by 20 on each side: RECT 9 bits
  // (-20, 220, -20, 120). Records: select fill 1 and line 1, edges
  // (200, 0), (0, 100), (-200, 0), (0, -100), end.
  const Case cases[] = {
      {"DefineShape2: RGB colours", false, false, 2,
       "9E 05 01 00 4F B1 B9 EC 3C 00 01 00 11 22 33 01 28 00 44 55 66 11 33 DC 64 6C B2 6E 4E "
       "36 67 00"},
      {"DefineShape3: RGBA colours", true, false, 3,
       "20 08 01 00 4F B1 B9 EC 3C 00 01 00 11 22 33 80 01 28 00 44 55 66 80 11 33 DC 64 6C B2 "
       "6E 4E 36 67 00"},
      // Edge bounds 0..200 x 0..100 unwidened, flags 01 (scaling strokes),
      // LINESTYLE2 with flag bytes 00 00.
      {"DefineShape4: RGBA, edge bounds, LINESTYLE2", false, true, 8,
       "E9 14 01 00 4F B1 B9 EC 3C 00 48 01 90 00 32 00 01 01 00 11 22 33 80 01 28 00 00 00 44 "
       "55 66 80 11 33 DC 64 6C B2 6E 4E 36 67 00"},
  };
  for (const auto& c : cases) {
    TFlashMovie movie(0, 0, 100, 100, 12.0f, true);
    TFlashShape* s = FilledRectangle(movie);
    s->HasAlpha = c.alpha;
    s->UseShape4 = c.shape4;
    EXPECT_EQ(s->RequiredVersion(), c.version) << c.name;
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(Hex(c.hex))) << c.name;
    // The shape keeps its records and styles: a second write is the same.
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(Hex(c.hex))) << c.name;
    ReadBack(*s);
  }
}

TEST(Shape, EdgeEncodings) {
  TFlashShape s;
  s.CharacterId = 1;
  s.Edges->LineDelta(100000, 0);
  s.Edges->LineDelta(3, -4);
  // A curved edge with all deltas 0 writes nothing.
  s.Records.Add(std::make_unique<TSWFCurvedEdgeRecord>());
  s.Edges->CurveDelta(10, 0, 0, -10);
  // No styles: index bits 00 and a first record that selects nothing, so it
  // is written as a move to (0, 0) (000001 00000). Two horizontal edges of
  // 50000 in 17 bits (11 1111 0 0 ...), a general edge (3, -4) in 4 bits
  // (11 0010 1 0011 1100), the curve (10, 0) (0, -10) in 5 bits, end.
  EXPECT_EQ(ToHex(WriteToBytes(s)), ToHex(Hex("94 05 01 00 00 00 00 00 04 1F 8C 35 0F C6 1A 86 53 "
                                              "C8 D4 00 58 00")));
  ReadBack(s);
}

TEST(Shape, BoundsGrowByHalfTheWidestLine) {
  struct Case {
    std::vector<uint16_t> widths;
    int32_t grow;
  };
  const Case cases[] = {{{}, 0}, {{40}, 20}, {{41}, 20}, {{1}, 0}, {{10, 61, 20}, 30}};
  for (const auto& c : cases) {
    TFlashShape s;
    s.SetShapeBounds(100, 50, -10, 0);
    for (uint16_t w : c.widths) s.AddLineStyle()->Width = w;
    auto tag = ReadBack(s);
    EXPECT_EQ(tag->ShapeBounds.Xmin, -10 - c.grow);
    EXPECT_EQ(tag->ShapeBounds.Xmax, 100 + c.grow);
    EXPECT_EQ(tag->ShapeBounds.Ymin, 0 - c.grow);
    EXPECT_EQ(tag->ShapeBounds.Ymax, 50 + c.grow);
  }
}

TEST(Shape, BoundsInTheShapesUnits) {
  TFlashMovie movie(0, 0, 100, 100, 12.0f, true);
  TFlashShape* s = movie.NewShape();
  s->SetShapeBounds(7, 9, 2, 3);
  EXPECT_EQ(s->Bounds.Xmin, 40);
  EXPECT_EQ(s->Bounds.Xmax, 140);
  EXPECT_EQ(s->Bounds.Ymin, 60);
  EXPECT_EQ(s->Bounds.Ymax, 180);
  EXPECT_EQ(s->Xmin(), 2);
  EXPECT_EQ(s->Ymax(), 9);
  EXPECT_EQ(s->Width(), 5);
  EXPECT_EQ(s->Width(true), 100);
  EXPECT_EQ(s->Height(true), 120);
  s->IgnoreMovieUnits = true;
  EXPECT_EQ(s->Xmax(), 140);
  EXPECT_EQ(s->Height(), 120);
}

TEST(Shape, StyleSelection) {
  TFlashShape s;
  auto* a = s.AddFillStyle(std::make_unique<TSWFColorFill>());
  auto* b = s.AddFillStyle(std::make_unique<TSWFColorFill>());
  EXPECT_EQ(s.FillStyle1Index, 2);
  // The same style again: still two styles, the first selected again.
  s.AddFillStyle(a);
  EXPECT_EQ(s.FillStyles.Count(), 2u);
  EXPECT_EQ(s.FillStyle1Index, 1);
  TSWFColorFill stranger;
  EXPECT_THROW(s.AddFillStyle(&stranger), EFlashError);
  (void)b;

  s.Edges->LineDelta(10, 0);
  s.Edges->MoveTo(0, 10);
  s.SetFillStyle0(2);
  auto* first = static_cast<TSWFStyleChangeRecord*>(s.Records[0]);
  EXPECT_TRUE(first->StateFillStyle0);
  EXPECT_EQ(first->FillStyle0, 2);
  // With StyleTargetLast the setters change the last style-change record.
  s.StyleTargetLast = true;
  s.AddLineStyle();
  EXPECT_EQ(s.LastStyleChange(), s.Records[2]);
  EXPECT_TRUE(s.LastStyleChange()->StateLineStyle);
  EXPECT_EQ(s.LastStyleChange()->LineStyle, 1);
  EXPECT_FALSE(first->StateLineStyle);

  // Without any style-change record the index falls back to 0.
  TFlashShape bare;
  bare.Records.Clear();
  bare.SetLineStyle(3);
  EXPECT_EQ(bare.LineStyleIndex, 0);
  EXPECT_EQ(bare.LastStyleChange(), nullptr);
}

TEST(Shape, AssignTakesTheSelectionButNotTheOutline) {
  TFlashMovie movie(0, 0, 100, 100, 12.0f, true);
  TFlashShape* src = FilledRectangle(movie);
  src->SetFillStyle0(1);
  src->HasAlpha = true;
  src->IgnoreMovieUnits = true;
  TFlashShape copy;
  copy.Assign(*src);
  EXPECT_EQ(copy.Owner, &movie);
  EXPECT_EQ(copy.Edges->Movie, &movie);
  EXPECT_EQ(copy.CharacterId, src->CharacterId);
  EXPECT_TRUE(copy.IgnoreMovieUnits);
  EXPECT_TRUE(copy.HasAlpha);
  EXPECT_EQ(copy.FillStyle0Index, 1);
  EXPECT_EQ(copy.FillStyle1Index, 1);
  EXPECT_EQ(copy.LineStyleIndex, 1);
  EXPECT_EQ(copy.Records.Count(), 1u);
  EXPECT_TRUE(copy.FillStyles.Empty());
}

// LINESTYLE2 with a miter join and a focal gradient fill in DefineShape4.
TEST(Shape, DefineShape4WithMiterJoinAndFocalGradient) {
  TFlashShape s;
  s.CharacterId = 3;
  s.UseShape4 = true;
  s.SetShapeBounds(0, 0, 100, 100);
  s.Edges->LineDelta(100, 0);
  auto g = std::make_unique<TSWFFocalGradientFill>();
  g->GradientCount = 2;
  g->GetGradientColor(1).SetRGBA(0xFF0000FF);
  g->SetRatio(1, 0);
  g->GetGradientColor(2).SetRGBA(0x80FF0000);
  g->SetRatio(2, 255);
  g->SetFocalPoint(-0.5f);
  s.AddFillStyle(std::move(g));
  auto line = std::make_unique<TSWFLineStyle2>();
  line->Width = 20;
  line->JoinStyle = linejoin::Miter;
  line->MiterLimitFactor = 2.5f;
  line->NoHScaleFlag = true;
  line->Color.SetRGBA(0x40302010);
  s.AddLineStyle(std::move(line));
  // Bounds -10..110 and edge bounds 0..100 (RECTs of 8-bit values), flags
  // 02 (non-scaling strokes only). Focal fill 13: identity matrix 00, count 2, FF 00 00 FF at
  // 0, 00 00 FF 80 at 255, focal point round(-0.5 x 255) = -128 = 80 FF.
  // LINESTYLE2: width 14 00, cap 00 join 10 fill 0 NoHScale 1: 24 00, miter 8.8
  // 2.5 = 80 02, colour 10 20 30 40.
  EXPECT_EQ(ToHex(WriteToBytes(s)),
            ToHex(Hex("ED 14 03 00 47 B3 77 B3 70 40 03 20 03 20 02 01 13 00 02 00 FF 00 00 FF "
                      "FF 00 00 FF 80 80 FF 01 14 00 24 00 80 02 10 20 30 40 11 33 D8 64 00")));
  auto tag = ReadBack(s);
  auto* back = dynamic_cast<TSWFDefineShape4*>(tag.get());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->UsesNonScalingStrokes);
  EXPECT_FALSE(back->UsesScalingStrokes);
}

TEST(Shape, MovieHandsOutIdsAndKeepsTheShapes) {
  TFlashMovie movie(0, 0, 100, 100, 12.0f, true);
  TFlashShape* a = movie.NewShape();
  auto own = std::make_unique<TFlashShape>();
  TFlashShape* b = movie.NewShape(std::move(own));
  TFlashShape* c = movie.NewRectangleShape(1, 2, 4, 6);
  EXPECT_EQ(a->CharacterId, 1);
  EXPECT_EQ(b->CharacterId, 2);
  EXPECT_EQ(c->CharacterId, 3);
  EXPECT_EQ(b->Owner, &movie);
  EXPECT_EQ(b->Edges->UnitFactor(), 20);
  EXPECT_EQ(movie.NextCharacterId, 4);
  ASSERT_EQ(movie.Shapes().Count(), 3);
  EXPECT_EQ(movie.Shapes().Item(1), b);
  EXPECT_EQ(movie.Objects().size(), 3u);
  EXPECT_EQ(c->Bounds.Xmin, 20);
  EXPECT_EQ(c->Bounds.Ymax, 120);
  EXPECT_EQ(c->Records.Count(), 6u);
  auto* move = static_cast<TSWFStyleChangeRecord*>(c->Records[0]);
  EXPECT_TRUE(move->StateMoveTo);
  EXPECT_EQ(move->DeltaX, 20);
  EXPECT_EQ(move->DeltaY, 40);
  EXPECT_EQ(static_cast<TSWFStraightEdgeRecord*>(c->Records[2])->DeltaY, 80);
}

}  // namespace
