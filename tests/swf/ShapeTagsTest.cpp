// Shape tags: DefineShape, DefineShape2 (DefineShape3 class with code 22),
// DefineShape3 and DefineShape4.
#include <climits>
#include <functional>
#include <memory>

#include "TestUtil.h"
#include "swf/ShapeTags.h"

namespace {

// Returns the new style-change record so the caller can set it up after it has joined the shape;
// the record itself stays owned by s.Records.
TSWFStyleChangeRecord* AddStyleChange(TSWFDefineShape& s) {
  return s.Records.Add(std::make_unique<TSWFStyleChangeRecord>());
}

// Deltas too large for the edge format are accepted here and rejected only when the shape is
// written, as the 70000 case at the end shows.
void AddEdge(TSWFDefineShape& s, int32_t dx, int32_t dy) {
  s.Records.Add(std::make_unique<TSWFStraightEdgeRecord>(dx, dy));
}

// Writing drops an end record that is not last and appends one after a final edge, so an explicit
// end record only matters where it is placed.
void AddEnd(TSWFDefineShape& s) {
  s.Records.Add(std::make_unique<TSWFEndShapeRecord>());
}

// DefineShape2 has no class of its own: it is a TSWFDefineShape3 given the DefineShape2 code with
// alpha off, which makes its colours be written as RGB while RequiredVersion still reports 3.
std::unique_ptr<TSWFDefineShape3> MakeShape2() {
  auto s = std::make_unique<TSWFDefineShape3>();
  s->TagCode = tag::DefineShape2;
  s->HasAlpha = false;
  return s;
}

// Checks the default tag code, alpha form and minimum version of each class; the DefineShape2
// variant keeps the version of the class it is built from.
TEST(ShapeTags, ClassesCodesAndVersions) {
  TSWFDefineShape s1;
  TSWFDefineShape3 s3;
  TSWFDefineShape4 s4;
  EXPECT_EQ(s1.TagCode, 2);
  EXPECT_FALSE(s1.HasAlpha);
  EXPECT_EQ(s1.RequiredVersion(), 1);
  EXPECT_EQ(s3.TagCode, 32);
  EXPECT_TRUE(s3.HasAlpha);
  EXPECT_EQ(s3.RequiredVersion(), 3);
  EXPECT_EQ(MakeShape2()->RequiredVersion(), 3);
  EXPECT_EQ(s4.TagCode, 83);
  EXPECT_TRUE(s4.HasAlpha);
  EXPECT_EQ(s4.RequiredVersion(), 8);
}

// One expected-output row: a label for failure messages, a factory that builds a new shape for
// each run, and the whole tag record, header included, as spaced hex.
struct TagCase {
  const char* name;
  std::function<std::unique_ptr<TSWFDefineShape>()> make;
  const char* hex;  // the whole tag record
};

// Each case compares hex strings, so a mismatch shows the differing bytes and not just a size.
TEST(ShapeTags, Bodies) {
  const TagCase cases[] = {
      {"no records: a single end record after the style arrays",
       [] {
         auto s = std::make_unique<TSWFDefineShape>();
         s->CharacterId = 1;
         return s;
       },
       "87 00 01 00 00 00 00 00 00"},
      {"DefineShape2 bitmap rectangle, as the slide show writes it",
       [] {
         std::unique_ptr<TSWFDefineShape> s = MakeShape2();
         s->CharacterId = 1;
         s->ShapeBounds.Xmax = 200;
         s->ShapeBounds.Ymax = 100;
         auto fill = std::make_unique<TSWFImageFill>();
         fill->BitmapId = 1;
         fill->BitmapMatrix.SetScale(20.0, 20.0);
         s->FillStyles.Add(std::move(fill));
         // Fill indices count from 1, so 1 selects the single image fill added above and 0 means
         // no fill.
         AddStyleChange(*s)->SetFillStyle1(1);
         // The four edges trace the 200 by 100 rectangle of ShapeBounds and return to the start.
         AddEdge(*s, 200, 0);
         AddEdge(*s, 0, 100);
         AddEdge(*s, -200, 0);
         AddEdge(*s, 0, -100);
         AddEnd(*s);
         return s;
       },
       "9F 05 01 00 48 01 90 00 32 00 01 41 01 00 D9 40 00 05 00 00 00 00 10 13 B8 C8 D9 64 DC "
       "9C 6C CE 00"},
      {"last record an edge: an end record is appended; inner end records are dropped",
       [] {
         auto s = std::make_unique<TSWFDefineShape>();
         s->CharacterId = 1;
         // The end record between the two edges is dropped and a new one follows the last edge, so
         // the output holds a single end record.
         AddEdge(*s, 10, 0);
         AddEnd(*s);
         AddEdge(*s, 0, 10);
         return s;
       },
       "8A 00 01 00 00 00 00 00 CC 56 6A 80"},
      {"no fill styles: the fill selection is dropped and a move takes its place",
       [] {
         auto s = std::make_unique<TSWFDefineShape>();
         s->CharacterId = 1;
         // No fill styles exist, so writing drops this selection and emits the record as a move
         // instead.
         AddStyleChange(*s)->SetFillStyle1(0);
         AddEdge(*s, 10, 0);
         return s;
       },
       "8A 00 01 00 00 00 00 00 04 19 8A 00"},
      {"one fill style: the selection of fill style 0 (none) is kept",
       [] {
         auto s = std::make_unique<TSWFDefineShape>();
         s->CharacterId = 1;
         // With one fill style present, selecting 0 is a real change and is written.
         s->FillStyles.Add(std::make_unique<TSWFColorFill>());
         AddStyleChange(*s)->SetFillStyle1(0);
         AddEdge(*s, 10, 0);
         return s;
       },
       "8E 00 01 00 00 01 00 00 00 00 00 10 11 98 A0 00"},
      {"new styles in a record widen the indices of later records",
       [] {
         std::unique_ptr<TSWFDefineShape> s = std::make_unique<TSWFDefineShape3>();
         s->CharacterId = 1;
         // The first record brings three new fill styles, so the second may select index 3
         // although the tag's own fill array is empty; its index field must be wide enough to hold
         // 3.
         auto* first = AddStyleChange(*s);
         for (int i = 0; i < 3; ++i)
           first->GetNewFillStyles().Add(std::make_unique<TSWFColorFill>());
         AddStyleChange(*s)->SetFillStyle1(3);
         AddEdge(*s, 10, 0);
         return s;
       },
       "1E 08 01 00 00 00 00 00 44 00 03 00 00 00 00 FF 00 00 00 00 FF 00 00 00 00 FF 00 20 13 CC "
       "50 00"},
  };
  for (const auto& c : cases) {
    // c.make() builds a new shape per case, so records changed by one case's writes never reach
    // the next.
    auto s = c.make();
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(Hex(c.hex))) << c.name;
    // Writing changes the records only once: a second write is the same.
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(Hex(c.hex))) << c.name;
  }
}

// Writing recomputes the state flags, alpha form and index widths stored on each style-change
// record, which is why these fields are read after WriteToBytes.
TEST(ShapeTags, WritingUpdatesTheStyleChangeRecords) {
  TSWFDefineShape s;
  auto* sc = AddStyleChange(s);
  // With no styles in the tag, selecting 0 for each style counts as no change, so all three state
  // flags end up cleared.
  sc->SetFillStyle0(0);
  sc->SetFillStyle1(0);
  sc->SetLineStyle(0);
  WriteToBytes(s);
  EXPECT_FALSE(sc->StateFillStyle0);
  EXPECT_FALSE(sc->StateFillStyle1);
  EXPECT_FALSE(sc->StateLineStyle);

  TSWFDefineShape3 s3;
  s3.FillStyles.Add(std::make_unique<TSWFColorFill>());
  s3.FillStyles.Add(std::make_unique<TSWFColorFill>());
  s3.LineStyles.Add(std::make_unique<TSWFLineStyle>());
  auto* sc3 = AddStyleChange(s3);
  // Two fill styles give indices 0..2, which need two bits; one line style gives 0..1, which needs
  // one bit; the record takes HasAlpha from the DefineShape3 tag.
  sc3->SetFillStyle0(2);
  WriteToBytes(s3);
  EXPECT_TRUE(sc3->HasAlpha);
  EXPECT_EQ(sc3->NumFillBits, 2);
  EXPECT_EQ(sc3->NumLineBits, 1);
  EXPECT_TRUE(sc3->StateFillStyle0);
}

// One solid fill and one line style of the same half-transparent colour,
// selected by the first record, in each tag kind.
TEST(ShapeTags, ColourFormFollowsTheTag) {
  // A factory, because Add takes ownership of a unique_ptr and each case needs its own fill.
  auto fill = [] {
    auto f = std::make_unique<TSWFColorFill>();
    f->Color.SetRGBA(0x80332211);
    return f;
  };
  // The line style comes in as a parameter so each case picks LINESTYLE or LINESTYLE2, while the
  // tag kind decides how it is written; fill and line share one colour so both colour fields show
  // the tag's form.
  auto populate = [&](TSWFDefineShape& s, std::unique_ptr<TSWFLineStyle> line) {
    s.CharacterId = 1;
    s.FillStyles.Add(fill());
    line->Width = 20;
    line->Color.SetRGBA(0x80332211);
    s.LineStyles.Add(std::move(line));
    auto* sc = AddStyleChange(s);
    sc->SetFillStyle1(1);
    sc->SetLineStyle(1);
  };
  const TagCase cases[] = {
      {"DefineShape: RGB",
       [&] {
         auto s = std::make_unique<TSWFDefineShape>();
         populate(*s, std::make_unique<TSWFLineStyle>());
         return s;
       },
       "91 00 01 00 00 01 00 11 22 33 01 14 00 11 22 33 11 33 00"},
      {"DefineShape2: RGB",
       [&] {
         std::unique_ptr<TSWFDefineShape> s = MakeShape2();
         populate(*s, std::make_unique<TSWFLineStyle>());
         return s;
       },
       "91 05 01 00 00 01 00 11 22 33 01 14 00 11 22 33 11 33 00"},
      {"DefineShape3: RGBA",
       [&] {
         std::unique_ptr<TSWFDefineShape> s = std::make_unique<TSWFDefineShape3>();
         populate(*s, std::make_unique<TSWFLineStyle>());
         return s;
       },
       "13 08 01 00 00 01 00 11 22 33 80 01 14 00 11 22 33 80 11 33 00"},
      {"DefineShape4: RGBA, LINESTYLE2, edge bounds and flags",
       [&] {
         // DefineShape4 adds EdgeBounds and a flag byte after ShapeBounds and writes its lines as
         // LINESTYLE2.
         std::unique_ptr<TSWFDefineShape> s = std::make_unique<TSWFDefineShape4>();
         populate(*s, std::make_unique<TSWFLineStyle2>());
         return s;
       },
       "D7 14 01 00 00 00 01 01 00 11 22 33 80 01 14 00 00 00 11 22 33 80 11 33 00"},
      {"DefineShape4 with a plain line style writes it as LINESTYLE2",
       [&] {
         // The bytes equal those of the LINESTYLE2 row above: the tag kind, not the style's class,
         // picks the written form.
         std::unique_ptr<TSWFDefineShape> s = std::make_unique<TSWFDefineShape4>();
         populate(*s, std::make_unique<TSWFLineStyle>());
         return s;
       },
       "D7 14 01 00 00 00 01 01 00 11 22 33 80 01 14 00 00 00 11 22 33 80 11 33 00"},
      {"DefineShape3 with a LINESTYLE2 writes it as LINESTYLE",
       [&] {
         std::unique_ptr<TSWFDefineShape> s = std::make_unique<TSWFDefineShape3>();
         auto line = std::make_unique<TSWFLineStyle2>();
         // The miter join and limit have no place in the DefineShape3 form, so the output equals
         // the plain DefineShape3 row.
         line->JoinStyle = linejoin::Miter;
         line->MiterLimitFactor = 3.0f;
         populate(*s, std::move(line));
         return s;
       },
       "13 08 01 00 00 01 00 11 22 33 80 01 14 00 11 22 33 80 11 33 00"},
      {"DefineShape2 with a LINESTYLE2: RGB",
       [&] {
         // LINESTYLE2 falls back to LINESTYLE here, and HasAlpha off gives RGB colours, matching
         // the plain DefineShape2 row.
         std::unique_ptr<TSWFDefineShape> s = MakeShape2();
         populate(*s, std::make_unique<TSWFLineStyle2>());
         return s;
       },
       "91 05 01 00 00 01 00 11 22 33 01 14 00 11 22 33 11 33 00"},
  };
  for (const auto& c : cases) {
    auto s = c.make();
    EXPECT_EQ(ToHex(WriteToBytes(*s)), ToHex(Hex(c.hex))) << c.name;
  }
}

// The flag byte comes from the tag's own line styles: a style with NoHScaleFlag or NoVScaleFlag
// sets 0x02, a style with neither sets 0x01, so one of each gives 0x03 and no styles give 0x00.
TEST(ShapeTags, DefineShape4StrokeFlags) {
  struct LineFlags {
    bool noH, noV;
  };
  struct {
    std::vector<LineFlags> lines;
    uint8_t flags;
  } const table[] = {
      {{}, 0x00},
      {{{true, false}, {true, false}}, 0x02},
      {{{false, true}}, 0x02},
      {{{true, true}}, 0x02},
      {{{false, false}}, 0x01},
      {{{true, false}, {false, false}}, 0x03},
  };
  for (const auto& t : table) {
    TSWFDefineShape4 s;
    s.UsesNonScalingStrokes = s.UsesScalingStrokes = true;  // recomputed on writing
    for (auto f : t.lines) {
      auto l = std::make_unique<TSWFLineStyle2>();
      l->NoHScaleFlag = f.noH;
      l->NoVScaleFlag = f.noV;
      s.LineStyles.Add(std::move(l));
    }
    // The new styles of a record are not looked at.
    auto* sc = AddStyleChange(s);
    // If counted, this non-scaling style would set 0x02; the empty row still expecting 0x00 shows
    // it is ignored.
    auto extra = std::make_unique<TSWFLineStyle2>();
    extra->NoHScaleFlag = true;
    sc->GetNewLineStyles().Add(std::move(extra));
    Bytes body = BodyOf(s);
    // CharacterId, empty ShapeBounds, empty EdgeBounds, then the flag byte.
    ASSERT_GE(body.size(), 5u);
    EXPECT_EQ(body[4], t.flags) << t.lines.size();
    // Writing also stores the recomputed flags back into the tag's fields.
    EXPECT_EQ(s.UsesNonScalingStrokes, (t.flags & 2) != 0);
    EXPECT_EQ(s.UsesScalingStrokes, (t.flags & 1) != 0);
  }
  // The edge bounds come right after the shape bounds.
  TSWFDefineShape4 s;
  s.CharacterId = 7;
  s.ShapeBounds.Xmax = 20480;
  s.ShapeBounds.Ymax = 15360;
  // The edge bounds lie 10 inside the 20480 by 15360 shape bounds on each side.
  s.EdgeBounds.Xmin = 10;
  s.EdgeBounds.Xmax = 20470;
  s.EdgeBounds.Ymin = 10;
  s.EdgeBounds.Ymax = 15350;
  EXPECT_EQ(ToHex(BodyOf(s)),
            "07 00 80 00 02 80 00 00 01 E0 00 80 00 52 7F B0 00 51 DF B0 00 00 00 00 00");
}

// ---------------------------------------------------------------- round trips

// A shape using every kind of style and record.
void Populate(TSWFDefineShape& s, bool lineStyle2) {
  s.CharacterId = 0x1234;
  // Negative Xmin and Ymin make the RECT fields signed.
  s.ShapeBounds.Xmin = -1000;
  s.ShapeBounds.Xmax = 5000;
  s.ShapeBounds.Ymin = -20;
  s.ShapeBounds.Ymax = 3000;

  auto solid = std::make_unique<TSWFColorFill>();
  solid->Color.SetRGBA(0xC0102030);
  s.FillStyles.Add(std::move(solid));
  auto image = std::make_unique<TSWFImageFill>();
  image->BitmapId = 3;
  // 20.003662109375 is 20 + 240/65536 and so exact in 16.16 fixed point; it reads back as ScaleX
  // 1310960 (20 × 65536 + 240).
  image->BitmapMatrix.SetScale(20.003662109375, 20.003662109375);
  image->BitmapMatrix.SetTranslate(-5, -5);
  s.FillStyles.Add(std::move(image));
  auto linear = std::make_unique<TSWFGradientFill>();
  linear->GradientCount = 3;
  // Entries count from 1; ratios are 60, 120 and 180, colours 0x01020304 times 17, 34 and 51, that
  // is 0x11223344, 0x22446688 and 0x336699CC, with no byte carrying into the next.
  for (int i = 1; i <= 3; ++i) {
    linear->SetRatio(i, static_cast<uint8_t>(i * 60));
    linear->GetGradientColor(i).SetRGBA(0x01020304u * static_cast<uint32_t>(i * 17));
  }
  linear->GradientMatrix.SetRotate(0.5, -0.5);
  linear->GradientMatrix.SetTranslate(100, 200);
  s.FillStyles.Add(std::move(linear));
  auto radial = std::make_unique<TSWFGradientFill>();
  radial->FillStyleType = filltype::RadialGradient;
  radial->SpreadMode = 2;
  radial->InterpolationMode = 1;
  // Fifteen entries with no values set: only the count and the two modes are exercised.
  radial->GradientCount = 15;
  s.FillStyles.Add(std::move(radial));
  auto focal = std::make_unique<TSWFFocalGradientFill>();
  focal->GradientCount = 2;
  focal->SetFocalPoint(-0.75f);
  s.FillStyles.Add(std::move(focal));

  // LINESTYLE2 features are used only for DefineShape4, the one tag kind that writes them as such.
  if (lineStyle2) {
    auto a = std::make_unique<TSWFLineStyle2>();
    a->Width = 40;
    a->Color.SetRGBA(0x80FFEEDD);
    a->JoinStyle = linejoin::Miter;
    a->MiterLimitFactor = 2.5f;
    a->NoHScaleFlag = true;
    s.LineStyles.Add(std::move(a));
    auto b = std::make_unique<TSWFLineStyle2>();
    b->Width = 1;
    b->HasFillFlag = true;
    b->StartCapStyle = linecap::Square;
    b->EndCapStyle = linecap::None;
    b->NoClose = true;
    // The static_cast relies on GetFillType returning an object of the requested type, which the
    // dynamic_cast after the DefineShape4 round trip confirms.
    auto* g = static_cast<TSWFFocalGradientFill*>(b->GetFillType(filltype::FocalGradient));
    g->GradientCount = 2;
    // 0.5 becomes 128 in 8.8 fixed point, the value checked after reading.
    g->SetFocalPoint(0.5f);
    s.LineStyles.Add(std::move(b));
  } else {
    auto a = std::make_unique<TSWFLineStyle>();
    a->Width = 40;
    a->Color.SetRGBA(0x80FFEEDD);
    s.LineStyles.Add(std::move(a));
  }

  auto* first = AddStyleChange(s);
  first->StateMoveTo = true;
  first->DeltaX = -1000;
  first->DeltaY = 3000;
  first->SetFillStyle0(5);
  first->SetFillStyle1(2);
  first->SetLineStyle(1);
  // From the move to (-1000, 3000) the edges reach x 5000 (-1000 + 6000), then y -20 (3000 -
  // 3020).
  AddEdge(s, 6000, 0);
  AddEdge(s, 0, -3020);
  auto curve = std::make_unique<TSWFCurvedEdgeRecord>();
  curve->ControlDeltaX = -3000;
  // 65535 is the largest value of a 17-bit signed edge delta (-65536..65535); it must round trip
  // unwrapped.
  curve->ControlDeltaY = 65535;
  curve->AnchorDeltaX = -3000;
  curve->AnchorDeltaY = -1;
  s.Records.Add(std::move(curve));
  auto* second = AddStyleChange(s);
  // The tag still has fill styles, so unlike the empty-tag case this cleared selection is kept.
  second->SetFillStyle1(0);
  auto* more = AddStyleChange(s);
  auto extraFill = std::make_unique<TSWFColorFill>();
  extraFill->Color.SetRGBA(0x7F00FF00);
  // Later records index into these new arrays, so the select record's index 1 names them.
  more->GetNewFillStyles().Add(std::move(extraFill));
  // The new line style matches the class used for the tag's other line styles.
  if (lineStyle2)
    more->GetNewLineStyles().Add(std::make_unique<TSWFLineStyle2>());
  else
    more->GetNewLineStyles().Add(std::make_unique<TSWFLineStyle>());
  auto* select = AddStyleChange(s);
  select->SetFillStyle1(1);
  select->SetLineStyle(1);
  AddEdge(s, 30, 40);
  AddEdge(s, -30, -40);
  AddEnd(s);
}

TEST(ShapeTags, RoundTrips) {
  {
    TSWFDefineShape s, fresh;
    Populate(s, false);
    // Each block writes a fully populated shape and reads it into a fresh object of the same kind.
    RoundTrip(s, fresh);
  }
  {
    auto s = MakeShape2();
    auto fresh = MakeShape2();
    Populate(*s, false);
    Bytes bytes = RoundTrip(*s, *fresh);
    // The record header keeps the tag code in its upper ten bits: bytes[0] >> 6 gives the low two
    // bits and bytes[1] << 2 the high eight, which must make 22.
    EXPECT_EQ(bytes[0] >> 6 | (bytes[1] << 2), 22);
  }
  {
    TSWFDefineShape3 s, fresh;
    Populate(s, false);
    RoundTrip(s, fresh);
  }
  {
    TSWFDefineShape4 s, fresh;
    Populate(s, true);
    // Only DefineShape4 carries edge bounds, so only here are they set and read back.
    s.EdgeBounds.Xmin = -980;
    s.EdgeBounds.Xmax = 4980;
    RoundTrip(s, fresh);
    EXPECT_EQ(fresh.EdgeBounds.Xmin, -980);
    // Line a is non-scaling and line b scales, so both flags are set after reading.
    EXPECT_TRUE(fresh.UsesNonScalingStrokes);
    EXPECT_TRUE(fresh.UsesScalingStrokes);
    ASSERT_EQ(fresh.LineStyles.Count(), 2u);
    auto* l = dynamic_cast<TSWFLineStyle2*>(fresh.LineStyles[1]);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(dynamic_cast<TSWFFocalGradientFill*>(l->FillType.get()), nullptr);
    EXPECT_EQ(static_cast<TSWFFocalGradientFill*>(l->FillType.get())->FocalPoint, 128);
  }
}

TEST(ShapeTags, ReadBodyFillsTheModel) {
  TSWFDefineShape3 s, fresh;
  Populate(s, false);
  RoundTrip(s, fresh);
  EXPECT_EQ(fresh.CharacterId, 0x1234);
  EXPECT_EQ(fresh.ShapeBounds.Xmin, -1000);
  EXPECT_EQ(fresh.ShapeBounds.Ymax, 3000);
  ASSERT_EQ(fresh.FillStyles.Count(), 5u);
  EXPECT_EQ(static_cast<TSWFColorFill*>(fresh.FillStyles[0])->Color.GetRGBA(), 0xC0102030u);
  // The 16.16 form of the scale set in Populate.
  EXPECT_EQ(static_cast<TSWFImageFill*>(fresh.FillStyles[1])->BitmapMatrix.ScaleX, 1310960);
  // 0x12 is the SWF radial gradient fill type.
  EXPECT_EQ(fresh.FillStyles[3]->FillStyleType, 0x12);
  EXPECT_EQ(static_cast<TSWFGradientFill*>(fresh.FillStyles[3])->GradientCount, 15);
  EXPECT_EQ(static_cast<TSWFFocalGradientFill*>(fresh.FillStyles[4])->FocalPoint, -191);
  ASSERT_EQ(fresh.LineStyles.Count(), 1u);
  EXPECT_EQ(fresh.LineStyles[0]->Width, 40);
  EXPECT_EQ(fresh.LineStyles[0]->Color.GetRGBA(), 0x80FFEEDDu);
  // Records: 3 style changes with the move and indices, edges, a curve, the
  // record that lost nothing, new styles, the selection and the end.
  ASSERT_EQ(fresh.Records.Count(), s.Records.Count());
  for (std::size_t i = 0; i < s.Records.Count(); ++i)
    EXPECT_EQ(fresh.Records[i]->RecordKind, s.Records[i]->RecordKind) << i;
  auto* first = static_cast<TSWFStyleChangeRecord*>(fresh.Records[0]);
  EXPECT_EQ(first->DeltaX, -1000);
  EXPECT_EQ(first->FillStyle0, 5);
  EXPECT_EQ(first->FillStyle1, 2);
  EXPECT_EQ(first->LineStyle, 1);
  auto* curve = static_cast<TSWFCurvedEdgeRecord*>(fresh.Records[3]);
  EXPECT_EQ(curve->ControlDeltaY, 65535);
  EXPECT_EQ(curve->AnchorDeltaY, -1);
  // Records built while reading belong to the record list.
  for (TSWFShapeRecord* r : fresh.Records) EXPECT_TRUE(fresh.Records.Owns(r));
}

// Reading must follow BodySize: bytes left inside the body are skipped and the next tag's byte
// stays unread.
TEST(ShapeTags, ReadBodyEndsAtTheEndOfTheBody) {
  TSWFDefineShape s;
  s.CharacterId = 1;
  AddEdge(s, 10, 0);
  Bytes body = BodyOf(s);
  Bytes stream = body;
  for (uint8_t b : {0xAA, 0xBB, 0xCC}) stream.push_back(b);  // unused body bytes
  stream.push_back(0x40);                                    // the next tag
  TMemoryStream ms(stream);
  TBitsEngine be(ms);
  TSWFDefineShape fresh;
  // BodySize covers the three padding bytes but not the next tag's byte.
  fresh.BodySize = static_cast<uint32_t>(body.size() + 3);
  fresh.ReadBody(be);
  EXPECT_EQ(ms.Position(), static_cast<int64_t>(body.size() + 3));
  // The padding is not kept: writing again gives the unpadded body.
  EXPECT_EQ(ToHex(BodyOf(fresh)), ToHex(body));
}

TEST(ShapeTags, ReadBodyReplacesWhatWasThere) {
  TSWFDefineShape3 s, target;
  Populate(s, false);
  Bytes body = BodyOf(s);
  // Reading twice into one target replaces its lists, so the fill count stays 5 instead of
  // doubling.
  ReadTagBody(target, body.data(), static_cast<uint32_t>(body.size()));
  ReadTagBody(target, body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_EQ(target.FillStyles.Count(), 5u);
  EXPECT_EQ(ToHex(BodyOf(target)), ToHex(body));
}

// ---------------------------------------------------------------- Assign

TEST(ShapeTags, AssignCopiesEverything) {
  TSWFDefineShape4 s;
  Populate(s, true);
  s.EdgeBounds.Ymax = 99;
  s.BodySize = 5;
  TSWFDefineShape4 copy;
  // Assign makes deep copies: styles and records are new objects, and BodySize and EdgeBounds come
  // along.
  copy.Assign(s);
  copy.Assign(s);  // assigning again replaces, it does not add
  EXPECT_EQ(copy.BodySize, 5u);
  EXPECT_EQ(copy.FillStyles.Count(), s.FillStyles.Count());
  EXPECT_NE(copy.FillStyles[0], s.FillStyles[0]);
  EXPECT_NE(copy.Records[0], s.Records[0]);
  EXPECT_EQ(copy.EdgeBounds.Ymax, 99);
  EXPECT_EQ(ToHex(WriteToBytes(copy)), ToHex(WriteToBytes(s)));

  // The tag code stays that of the target.
  auto shape2 = MakeShape2();
  TSWFDefineShape3 s3;
  Populate(s3, false);
  // Assign keeps the target's TagCode but copies HasAlpha, so the DefineShape2 variant ends up
  // with alpha on.
  shape2->Assign(s3);
  EXPECT_EQ(shape2->TagCode, 22);
  EXPECT_TRUE(shape2->HasAlpha);
}

// ---------------------------------------------------------------- hostile input

TEST(ShapeTags, BadBodiesEndWithAnError) {
  // Bodies laid out for DefineShape and DefineShape3 (shape4 false) or for
  // DefineShape4, whose edge bounds and flag byte follow the shape bounds.
  struct {
    const char* name;
    bool shape4;
    const char* body;
  } const table[] = {
      {"empty", false, ""},
      {"empty", true, ""},
      {"unknown fill type", false, "01 00 00 01 05 00 00 00 00 00 00"},
      {"unknown fill type", true, "01 00 00 00 00 01 05 00 00 00 00 00 00"},
      {"fill count beyond the body", false, "01 00 00 FF 00 10 00 00 00"},
      {"fill count beyond the body", true, "01 00 00 00 00 FF 00 10 00 00 00"},
      {"line count beyond the body", false, "01 00 00 00 09 14 00 00 00 00 00"},
      {"line count beyond the body", true, "01 00 00 00 00 00 02 14 00 00 00 00 00"},
      {"no end record", false, "01 00 00 00 00 00 FF FF"},
      {"no end record", true, "01 00 00 00 00 00 00 00 FF FF"},
      {"rectangle cut short", false, "01 00 F8 00"},
      {"edge rectangle cut short", true, "01 00 00 F8 00"},
      {"unknown fill type inside new styles", false, "01 00 00 00 00 00 44 00 01 77 00 00 00 00"},
      {"unknown fill type inside new styles", true,
       "01 00 00 00 00 00 00 00 44 00 01 77 00 00 00 00"},
      {"unknown fill type inside a LINESTYLE2", true, "01 00 00 00 00 00 01 14 00 08 00 31 00 00"},
  };
  for (const auto& t : table) {
    Bytes body = Hex(t.body);
    // Bodies without edge bounds share one layout for DefineShape, DefineShape3 and the
    // DefineShape2 variant, so each is tried with all three readers.
    std::vector<std::unique_ptr<TSWFDefineShape>> readers;
    if (t.shape4) {
      readers.push_back(std::make_unique<TSWFDefineShape4>());
    } else {
      readers.push_back(std::make_unique<TSWFDefineShape>());
      readers.push_back(std::make_unique<TSWFDefineShape3>());
      readers.push_back(MakeShape2());
    }
    // Each malformed body must end in EFlashError instead of reading past the end or accepting an
    // unknown type.
    for (auto& s : readers)
      EXPECT_THROW(ReadTagBody(*s, body.data(), static_cast<uint32_t>(body.size())), EFlashError)
          << t.name << " code " << s->TagCode;
  }
}

TEST(ShapeTags, EveryCutOfAGoodBodyEndsWithAnError) {
  TSWFDefineShape4 s;
  Populate(s, true);
  Bytes body = BodyOf(s);
  // Each prefix shorter than the body, from zero bytes up, must throw; the full length then reads,
  // so the errors come from the cut alone.
  for (std::size_t n = 0; n < body.size(); ++n) {
    TSWFDefineShape4 fresh;
    EXPECT_THROW(ReadTagBody(fresh, body.data(), static_cast<uint32_t>(n)), EFlashError) << n;
  }
  TSWFDefineShape4 fresh;
  ReadTagBody(fresh, body.data(), static_cast<uint32_t>(body.size()));
}

// Values the writer cannot encode raise EShapeError instead of producing a tag.
TEST(ShapeTags, WritingRejectsWhatTheFormatCannotHold) {
  {
    TSWFDefineShape s;  // index 2 with a single fill style (1-bit indices)
    s.FillStyles.Add(std::make_unique<TSWFColorFill>());
    AddStyleChange(s)->SetFillStyle1(2);
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
  {
    TSWFDefineShape4 s;
    auto line = std::make_unique<TSWFLineStyle2>();
    // HasFillFlag is set without a fill obtained through GetFillType, and writing refuses it.
    line->HasFillFlag = true;
    s.LineStyles.Add(std::move(line));
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
  {
    TSWFDefineShape s;
    // 70000 needs more than the 17 signed bits an edge delta can use.
    AddEdge(s, 70000, 0);
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
  {
    // A RECT or MATRIX group needs its magnitude plus a sign bit in at most 31
    // bits: -2^30 (which SB[31] can hold when read) cannot be written.
    TSWFDefineShape s;
    // -(1 << 30) + 1 is the lowest value that fits: 30 magnitude bits plus a sign bit.
    s.ShapeBounds.Xmin = -(1 << 30) + 1;
    EXPECT_NO_THROW(WriteToBytes(s));
    s.ShapeBounds.Xmin = -(1 << 30);
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
  {
    TSWFDefineShape4 s;
    // +2^30 needs 31 magnitude bits plus a sign, one bit too many.
    s.EdgeBounds.Ymax = 1 << 30;
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
  {
    TSWFDefineShape s;
    auto fill = std::make_unique<TSWFImageFill>();
    // MATRIX translate fields keep the same 31-bit limit.
    fill->BitmapMatrix.SetTranslate(1 << 30, 0);
    s.FillStyles.Add(std::move(fill));
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
  {
    TSWFDefineShape s;
    auto fill = std::make_unique<TSWFGradientFill>();
    fill->GradientMatrix.HasRotate = true;
    // INT32_MIN likewise exceeds what the rotate fields of a MATRIX can be written with.
    fill->GradientMatrix.RotateSkew1 = INT32_MIN;
    s.FillStyles.Add(std::move(fill));
    EXPECT_THROW(WriteToBytes(s), EShapeError);
  }
}

}  // namespace
