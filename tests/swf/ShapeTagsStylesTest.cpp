// Fill styles, line styles and style arrays of shape tags.
#include <functional>
#include <memory>

#include "TestUtil.h"
#include "swf/ShapeStyles.h"

namespace {

template <typename Fn>
void ReadWith(const Bytes& bytes, Fn fn) {
  // The stream and engine live only during the callback, so the callback must keep whatever it
  // reads.
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  fn(be);
}

// Reads a fill style the way a style array does (type byte, class by type,
// Read) and checks the whole input was used.
std::unique_ptr<TSWFFillStyle> ReadFill(const Bytes& bytes, bool hasAlpha) {
  std::unique_ptr<TSWFFillStyle> style;
  ReadWith(bytes, [&](TBitsEngine& be) {
    // The type byte consumed here picks the class; Read then reads only what follows it.
    style = CreateFillStyle(be.ReadUI8());
    style->HasAlpha = hasAlpha;
    style->Read(be);
    // No bytes left means Read took exactly the written length.
    EXPECT_EQ(be.Stream.Remaining(), 0);
  });
  return style;
}

struct FillCase {
  const char* name;
  std::function<std::unique_ptr<TSWFFillStyle>()> make;
  bool hasAlpha;
  const char* hex;
};

// SetRGBA takes alpha in the top byte and red in the lowest: 0x80332211 writes 11 22 33 80.
std::unique_ptr<TSWFFillStyle> Solid(uint32_t rgba) {
  auto f = std::make_unique<TSWFColorFill>();
  f->Color.SetRGBA(rgba);
  return f;
}

// Gradient records are numbered from 1, since index 0 throws in GradientRecords. Ratios 0x00 and
// 0xFF put the two colours at the two ends.
std::unique_ptr<TSWFGradientFill> TwoStopGradient(uint8_t type) {
  auto g = std::make_unique<TSWFGradientFill>();
  g->FillStyleType = type;
  g->GradientCount = 2;
  g->SetRatio(1, 0x00);
  g->GetGradientColor(1).SetRGBA(0xFF0000FF);  // red
  g->SetRatio(2, 0xFF);
  g->GetGradientColor(2).SetRGBA(0x80FF0000);  // blue, half transparent
  return g;
}

TEST(ShapeFillStyles, WriteEachKindAndReadBack) {
  const FillCase cases[] = {
      {"solid RGB", [] { return Solid(0xFF332211); }, false, "00 11 22 33"},
      {"solid RGBA", [] { return Solid(0x80332211); }, true, "00 11 22 33 80"},
      {"solid opaque colour with alpha form", [] { return Solid(0xFF332211); }, true,
       "00 11 22 33 FF"},
      {"clipped bitmap, identity matrix",
       [] {
         // After the two-byte id, an identity matrix is the single byte 00.
         auto f = std::make_unique<TSWFImageFill>();
         f->BitmapId = 5;
         return f;
       },
       false, "41 05 00 00"},
      {"repeating bitmap, fit scale and edge correction",
       [] {
         auto f = std::make_unique<TSWFImageFill>();
         f->FillStyleType = filltype::RepeatingBitmap;
         f->BitmapId = 0x0102;
         // 1310960 is below 2^21, so each scale takes 22 bits with its sign: D9 is scale present
         // and width 10110 = 22. The translate of -5 takes 4 bits each.
         f->BitmapMatrix.ScaleX = f->BitmapMatrix.ScaleY = 1310960;  // 20.003662109375
         f->BitmapMatrix.HasScale = true;
         f->BitmapMatrix.SetTranslate(-5, -5);
         return f;
       },
       false, "40 02 01 D9 40 0F 05 00 3C 04 BB"},
      {"non-smoothed clipped bitmap",
       [] {
         auto f = std::make_unique<TSWFImageFill>();
         // The alpha form changes nothing for a bitmap fill: only type, id and matrix are written.
         f->FillStyleType = filltype::NonSmoothedClippedBitmap;
         return f;
       },
       true, "43 00 00 00"},
      {"linear gradient RGB (alpha dropped)", [] { return TwoStopGradient(0x10); }, false,
       "10 00 02 00 FF 00 00 FF 00 00 FF"},
      {"radial gradient RGBA", [] { return TwoStopGradient(0x12); }, true,
       "12 00 02 00 FF 00 00 FF FF 00 00 FF 80"},
      {"gradient spread and interpolation modes",
       [] {
         auto g = TwoStopGradient(0x10);
         // 0x51 is spread 1 in the top two bits (0x40), interpolation 1 in the next two (0x10) and
         // count 1 in the low four.
         g->SpreadMode = 1;         // reflect
         g->InterpolationMode = 1;  // linear RGB
         g->GradientCount = 1;
         return g;
       },
       false, "10 00 51 00 FF 00 00"},
      {"empty gradient",
       [] {
         auto g = std::make_unique<TSWFGradientFill>();
         // A default gradient still writes type 10, an identity matrix and count 0.
         return g;
       },
       false, "10 00 00"},
      {"focal gradient, focal point 1.0 stores 255",
       [] {
         auto g = std::make_unique<TSWFFocalGradientFill>();
         g->GradientCount = 1;
         g->GetGradientColor(1).SetRGBA(0xFF000000);
         // The focal point follows the records as a little-endian 8.8 value, so 255 is FF 00.
         g->SetFocalPoint(1.0f);
         return g;
       },
       true, "13 00 01 00 00 00 00 FF FF 00"},
      {"focal gradient, focal point -2.0 stores -255",
       [] {
         auto g = std::make_unique<TSWFFocalGradientFill>();
         // -2.0 is held to -255, written 01 FF.
         g->SetFocalPoint(-2.0f);
         return g;
       },
       false, "13 00 00 01 FF"},
  };
  for (const auto& c : cases) {
    auto style = c.make();
    style->HasAlpha = c.hasAlpha;
    Bytes first = WriteWith([&](TBitsEngine& be) { style->Write(be); });
    EXPECT_EQ(ToHex(first), ToHex(Hex(c.hex))) << c.name;
    // The read-back fill must keep the type byte; the second write then checks every other field.
    auto back = ReadFill(first, c.hasAlpha);
    EXPECT_EQ(back->FillStyleType, style->FillStyleType) << c.name;
    Bytes second = WriteWith([&](TBitsEngine& be) { back->Write(be); });
    EXPECT_EQ(ToHex(second), ToHex(first)) << c.name;
  }
}

TEST(ShapeFillStyles, TypeByteSelectsTheClass) {
  struct {
    uint8_t type;
    const char* kind;
  } const table[] = {
      {0x00, "solid"},  {0x10, "gradient"}, {0x12, "gradient"}, {0x13, "focal"},
      {0x40, "bitmap"}, {0x41, "bitmap"},   {0x42, "bitmap"},   {0x43, "bitmap"},
  };
  for (const auto& t : table) {
    auto s = CreateFillStyle(t.type);
    EXPECT_EQ(s->FillStyleType, t.type);
    // The casts run from the most specific kind down, so a focal fill is named before the gradient
    // test is tried.
    std::string kind = dynamic_cast<TSWFFocalGradientFill*>(s.get()) ? "focal"
                       : dynamic_cast<TSWFGradientFill*>(s.get())    ? "gradient"
                       : dynamic_cast<TSWFImageFill*>(s.get())       ? "bitmap"
                       : dynamic_cast<TSWFColorFill*>(s.get())       ? "solid"
                                                                     : "?";
    EXPECT_EQ(kind, t.kind) << int(t.type);
  }
  // The defaults are solid 00, clipped bitmap 41, linear gradient 10 and focal 13.
  EXPECT_EQ(TSWFColorFill().FillStyleType, 0x00);
  EXPECT_EQ(TSWFImageFill().FillStyleType, 0x41);
  EXPECT_EQ(TSWFGradientFill().FillStyleType, 0x10);
  EXPECT_EQ(TSWFFocalGradientFill().FillStyleType, 0x13);
}

TEST(ShapeFillStyles, UnknownOrMismatchedTypesAreRejected) {
  // These values lie between and beyond the known types; CopyFillStyle checks the stored type byte
  // the same way.
  for (uint8_t type : {0x01, 0x11, 0x14, 0x3F, 0x44, 0xFF}) {
    EXPECT_THROW(CreateFillStyle(type), EShapeError) << int(type);
    TSWFColorFill solid;
    solid.FillStyleType = type;
    EXPECT_THROW(CopyFillStyle(solid), EShapeError) << int(type);
  }
  // Reading: a type byte outside the table ends with a clear error.
  try {
    ReadFill(Hex("07 00 00 00"), false);
    FAIL() << "no error";
  } catch (const EFlashError& e) {
    EXPECT_STREQ(e.what(), "Unknown fill style type 0x07");
  }
  // Writing: the type byte must belong to the class, or the bytes after it
  // would not match.
  TSWFColorFill solid;
  solid.FillStyleType = 0x41;
  TSWFGradientFill gradient;
  gradient.FillStyleType = 0x13;
  TSWFFocalGradientFill focal;
  focal.FillStyleType = 0x10;
  TSWFImageFill image;
  image.FillStyleType = 0x00;
  // Each object's type byte belongs to another class, so Write refuses every one.
  TSWFFillStyle* bad[] = {&solid, &gradient, &focal, &image};
  for (TSWFFillStyle* s : bad)
    EXPECT_THROW(WriteWith([&](TBitsEngine& be) { s->Write(be); }), EShapeError);
}

TEST(ShapeFillStyles, GradientRecords) {
  TSWFGradientFill g;
  // The first two colours exist from construction; later ones are created on demand.
  EXPECT_NE(g.Colors[0], nullptr);
  EXPECT_NE(g.Colors[1], nullptr);
  EXPECT_EQ(g.Colors[2], nullptr);
  // A colour created on demand starts in RGB form with alpha 255.
  TSWFRGBA& c15 = g.GetGradientColor(15);
  EXPECT_EQ(&c15, g.Colors[14].get());
  EXPECT_FALSE(c15.HasAlpha);
  EXPECT_EQ(c15.A, 255);
  g.SetRatio(15, 200);
  EXPECT_EQ(g.Ratios[14], 200);
  EXPECT_THROW(g.GetGradientColor(0), EShapeError);
  EXPECT_THROW(g.GetGradientColor(16), EShapeError);
  EXPECT_THROW(g.SetRatio(16, 1), EShapeError);

  // 15 records are the most a GRADIENT can count; more would spill into the
  // mode bits.
  g.GradientCount = 15;
  Bytes full = WriteWith([&](TBitsEngine& be) { g.Write(be); });
  EXPECT_EQ(full.size(), 3u + 15 * 4);
  // Byte 0 is the type and byte 1 the identity matrix, so the count is at offset 2; each RGB
  // record takes 4 bytes.
  EXPECT_EQ(full[2], 0x0F);
  // 16 needs a fifth bit, which the count field lacks.
  g.GradientCount = 16;
  EXPECT_THROW(WriteWith([&](TBitsEngine& be) { g.Write(be); }), EShapeError);
}

TEST(ShapeFillStyles, FocalPointIsRoundedAndLimited) {
  struct {
    float f;
    int16_t stored;
    float back;
  } const table[] = {
      {1.0f, 255, 1.0f},
      {-2.0f, -255, -1.0f},
      {0.0f, 0, 0.0f},
      {0.5f, 128, 128 / 255.0f},  // 127.5 rounds half to even
      {-0.5f, -128, -128 / 255.0f},
      {7.0f / 255.0f, 7, 7 / 255.0f},
  };
  // The stored value is the point times 255, rounded and held within -255..255; GetFocalPoint
  // divides by 255 again.
  for (const auto& t : table) {
    TSWFFocalGradientFill g;
    g.SetFocalPoint(t.f);
    EXPECT_EQ(g.FocalPoint, t.stored) << t.f;
    EXPECT_FLOAT_EQ(g.GetFocalPoint(), t.back) << t.f;
  }
  TSWFFocalGradientFill g;
  // The getter clamps a stored 300 to 1.0 too.
  g.FocalPoint = 300;  // as read from a file
  EXPECT_FLOAT_EQ(g.GetFocalPoint(), 1.0f);
}

TEST(ShapeFillStyles, AssignCopiesEveryField) {
  TSWFFocalGradientFill src;
  src.HasAlpha = true;
  src.GradientCount = 3;
  src.SpreadMode = 2;
  src.InterpolationMode = 1;
  for (int i = 1; i <= 3; ++i) {
    src.SetRatio(i, static_cast<uint8_t>(i * 40));
    src.GetGradientColor(i).SetRGBA(0x10203040u * static_cast<uint32_t>(i));
  }
  src.GradientMatrix.SetScale(2.0, 0.5);
  src.GradientMatrix.SetTranslate(100, -100);
  src.SetFocalPoint(-0.25f);
  // The copy keeps the focal class, and its bytes cover the matrix, modes, ratios, colours and
  // focal point.
  auto copy = CopyFillStyle(src);
  ASSERT_NE(dynamic_cast<TSWFFocalGradientFill*>(copy.get()), nullptr);
  auto bytes = [](TSWFFillStyle& s) { return WriteWith([&](TBitsEngine& be) { s.Write(be); }); };
  EXPECT_EQ(ToHex(bytes(*copy)), ToHex(bytes(src)));

  TSWFImageFill image;
  image.FillStyleType = filltype::NonSmoothedRepeatingBitmap;
  image.BitmapId = 77;
  image.BitmapMatrix.SetScale(20.0, 20.0);
  auto imageCopy = CopyFillStyle(image);
  EXPECT_EQ(ToHex(bytes(*imageCopy)), ToHex(bytes(image)));
  // The non-smoothed repeating type 0x42 survives the copy.
  EXPECT_EQ(ToHex(bytes(*imageCopy)).substr(0, 2), "42");

  auto solidCopy = CopyFillStyle(*Solid(0x40112233));
  // The copy keeps the whole RGBA value, alpha 0x40 included.
  EXPECT_EQ(static_cast<TSWFColorFill&>(*solidCopy).Color.GetRGBA(), 0x40112233u);
}

// ---------------------------------------------------------------- line styles

struct LineCase {
  const char* name;
  std::function<std::unique_ptr<TSWFLineStyle>()> make;
  bool hasAlpha;
  const char* hex;
};

std::unique_ptr<TSWFLineStyle2> Line2() {
  auto l = std::make_unique<TSWFLineStyle2>();
  l->Width = 20;
  l->Color.SetRGBA(0xFF332211);
  return l;
}

TEST(ShapeLineStyles, WriteEachKindAndReadBack) {
  const LineCase cases[] = {
      {"LINESTYLE RGB",
       [] {
         auto l = std::make_unique<TSWFLineStyle>();
         l->Width = 20;
         l->Color.SetRGBA(0xFF332211);
         return l;
       },
       false, "14 00 11 22 33"},
      {"LINESTYLE RGBA",
       [] {
         auto l = std::make_unique<TSWFLineStyle>();
         // The width 0x1234 is written little-endian, as 34 12.
         l->Width = 0x1234;
         l->Color.SetRGBA(0x80332211);
         return l;
       },
       true, "34 12 11 22 33 80"},
      {"LINESTYLE2 defaults, colour always RGBA", [] { return Line2(); }, false,
       "14 00 00 00 11 22 33 FF"},
      {"LINESTYLE2 miter join 3.0",
       [] {
         auto l = Line2();
         l->JoinStyle = linejoin::Miter;
         // The miter limit is 8.8 fixed, so 3.0 is 00 03 and 1.5 is 80 01.
         l->MiterLimitFactor = 3.0f;
         return l;
       },
       true, "14 00 20 00 00 03 11 22 33 FF"},
      {"LINESTYLE2 miter join 1.5",
       [] {
         auto l = Line2();
         l->JoinStyle = linejoin::Miter;
         l->MiterLimitFactor = 1.5f;
         return l;
       },
       true, "14 00 20 00 80 01 11 22 33 FF"},
      {"LINESTYLE2 caps, bevel and every flag",
       [] {
         auto l = Line2();
         l->StartCapStyle = linecap::None;
         l->JoinStyle = linejoin::Bevel;
         l->NoHScaleFlag = true;
         l->PixelHintingFlag = true;
         l->NoClose = true;
         l->EndCapStyle = linecap::Square;
         // 0x55 is start cap 1, join 1, no horizontal scale and pixel hinting; 0x06 is no close
         // and end cap 2.
         return l;
       },
       true, "14 00 55 06 11 22 33 FF"},
      {"LINESTYLE2 square start cap, no vertical scaling",
       [] {
         auto l = Line2();
         l->StartCapStyle = linecap::Square;
         // 0x82 is start cap 2 with no vertical scale.
         l->NoVScaleFlag = true;
         return l;
       },
       true, "14 00 82 00 11 22 33 FF"},
      {"LINESTYLE2 with a solid fill (RGBA)",
       [] {
         auto l = Line2();
         l->HasFillFlag = true;
         // The fill takes the colour's place and goes out in alpha form although the line colour
         // is RGB: 00, then FF 00 00 FF.
         static_cast<TSWFColorFill*>(l->GetFillType(filltype::Solid))->Color.SetRGBA(0xFF0000FF);
         return l;
       },
       false, "14 00 08 00 00 FF 00 00 FF"},
      {"LINESTYLE2 with a bitmap fill",
       [] {
         auto l = Line2();
         l->HasFillFlag = true;
         static_cast<TSWFImageFill*>(l->GetFillType(filltype::ClippedBitmap))->BitmapId = 3;
         return l;
       },
       true, "14 00 08 00 41 03 00 00"},
  };
  for (const auto& c : cases) {
    auto style = c.make();
    // For LINESTYLE2 rows this flag makes no difference to the bytes.
    style->Color.SetHasAlpha(c.hasAlpha);
    Bytes first = WriteWith([&](TBitsEngine& be) { style->Write(be); });
    EXPECT_EQ(ToHex(first), ToHex(Hex(c.hex))) << c.name;
    auto back = CopyLineStyle(*style);  // fresh object of the same class
    back->Color.SetHasAlpha(c.hasAlpha);
    ReadWith(first, [&](TBitsEngine& be) {
      back->Read(be);
      EXPECT_EQ(be.Stream.Remaining(), 0) << c.name;
    });
    Bytes second = WriteWith([&](TBitsEngine& be) { back->Write(be); });
    EXPECT_EQ(ToHex(second), ToHex(first)) << c.name;
  }
}

TEST(ShapeLineStyles, LineStyle2StartsWithAlphaButOpaque) {
  TSWFLineStyle plain;
  // A plain LINESTYLE starts in RGB form, alpha 255.
  EXPECT_FALSE(plain.Color.HasAlpha);
  EXPECT_EQ(plain.Color.A, 255);
  TSWFLineStyle2 l;
  EXPECT_TRUE(l.Color.HasAlpha);
  EXPECT_EQ(l.Color.A, 255);
}

TEST(ShapeLineStyles, FillFlagWithoutFillIsRejected) {
  TSWFLineStyle2 l;
  // The flag is set, but no fill was ever created.
  l.HasFillFlag = true;
  try {
    WriteWith([&](TBitsEngine& be) { l.Write(be); });
    FAIL() << "no error";
  } catch (const EFlashError& e) {
    EXPECT_STREQ(e.what(), "A line style with a fill has no fill style");
  }
  // Reading a fill of unknown type inside a LINESTYLE2 fails too.
  TSWFLineStyle2 r;
  // Fill type 0x20 follows the flags 08 00.
  EXPECT_THROW(ReadWith(Hex("14 00 08 00 20 00 00 00"), [&](TBitsEngine& be) { r.Read(be); }),
               EShapeError);
}

TEST(ShapeLineStyles, GetFillType) {
  TSWFLineStyle2 l;
  // No fill exists until one is asked for.
  EXPECT_EQ(l.GetFillType(), nullptr);
  TSWFFillStyle* a = l.GetFillType(filltype::RepeatingBitmap);
  ASSERT_NE(dynamic_cast<TSWFImageFill*>(a), nullptr);
  // A fill made here starts in alpha form.
  EXPECT_TRUE(a->HasAlpha);
  EXPECT_EQ(a->FillStyleType, 0x40);
  EXPECT_FALSE(l.HasFillFlag);  // the flag is the caller's
  a->HasAlpha = false;
  // Asking for the same type keeps the object but turns HasAlpha back on.
  EXPECT_EQ(l.GetFillType(filltype::RepeatingBitmap), a);  // same type: kept
  EXPECT_TRUE(a->HasAlpha);
  // -1 returns whatever fill is there without making one.
  EXPECT_EQ(l.GetFillType(-1), a);
  TSWFFillStyle* b = l.GetFillType(filltype::ClippedBitmap);  // another type: replaced
  EXPECT_EQ(b->FillStyleType, 0x41);
  EXPECT_EQ(l.GetFillType(), b);
  ASSERT_NE(dynamic_cast<TSWFFocalGradientFill*>(l.GetFillType(filltype::FocalGradient)), nullptr);
  // 0x30 names no fill type.
  EXPECT_THROW(l.GetFillType(0x30), EShapeError);
}

TEST(ShapeLineStyles, AssignAndCopy) {
  TSWFLineStyle2 src;
  src.Width = 60;
  src.Color.SetRGBA(0x40302010);
  src.StartCapStyle = 2;
  src.JoinStyle = 2;
  src.MiterLimitFactor = 4.25f;
  src.NoClose = src.NoHScaleFlag = src.NoVScaleFlag = src.PixelHintingFlag = true;
  src.EndCapStyle = 1;
  src.HasFillFlag = true;
  // Changing the count and colour 2 gives the copy a fill that differs from a fresh one.
  auto* fill = static_cast<TSWFGradientFill*>(src.GetFillType(filltype::RadialGradient));
  fill->GradientCount = 2;
  fill->GetGradientColor(2).SetRGBA(0x80FFFFFF);
  auto copy = CopyLineStyle(src);
  auto* copy2 = dynamic_cast<TSWFLineStyle2*>(copy.get());
  ASSERT_NE(copy2, nullptr);
  ASSERT_NE(copy2->FillType, nullptr);
  // The fill is copied into a new object.
  EXPECT_NE(copy2->FillType.get(), src.FillType.get());
  auto bytes = [](TSWFLineStyle& s) { return WriteWith([&](TBitsEngine& be) { s.Write(be); }); };
  EXPECT_EQ(ToHex(bytes(*copy)), ToHex(bytes(src)));

  TSWFLineStyle plain;
  plain.Width = 7;
  plain.Color.SetRGBA(0xFF010203);
  auto plainCopy = CopyLineStyle(plain);
  EXPECT_EQ(dynamic_cast<TSWFLineStyle2*>(plainCopy.get()), nullptr);
  // A plain copy stays LINESTYLE: width 07 00, then 0xFF010203 as RGB 03 02 01.
  EXPECT_EQ(ToHex(bytes(*plainCopy)), "07 00 03 02 01");
}

// ---------------------------------------------------------------- style arrays

TEST(ShapeStyleArrays, CountForms) {
  struct {
    std::size_t count;
    const char* prefix;
  } const table[] = {
      {0, "00"}, {1, "01"}, {254, "FE"}, {255, "FF FF 00"}, {256, "FF 00 01"}, {32767, "FF FF 7F"},
  };
  TSWFColorFill fill;  // written as 00 00 00 00 (type, RGB)
  TSWFLineStyle line;  // written as 00 00 00 00 00 (width, RGB)
  // Counts below 255 take one byte; 255 and above take FF and a little-endian UI16, so 256 is FF
  // 00 01.
  for (const auto& t : table) {
    TSWFFillStyleList fills;
    TSWFLineStyleList lines;
    for (std::size_t i = 0; i < t.count; ++i) {
      // AddRef lets one style fill every slot without copies.
      fills.AddRef(&fill);
      lines.AddRef(&line);
    }
    Bytes f = WriteWith([&](TBitsEngine& be) { WriteFillStyleArray(be, fills, false); });
    Bytes l = WriteWith([&](TBitsEngine& be) { WriteLineStyleArray(be, lines, false, false); });
    Bytes prefix = Hex(t.prefix);
    EXPECT_EQ(ToHex(Bytes(f.begin(), f.begin() + prefix.size())), t.prefix) << t.count;
    // Each solid fill adds 4 bytes and each line style 5.
    EXPECT_EQ(f.size(), prefix.size() + 4 * t.count);
    EXPECT_EQ(ToHex(Bytes(l.begin(), l.begin() + prefix.size())), t.prefix) << t.count;
    EXPECT_EQ(l.size(), prefix.size() + 5 * t.count);
    // Read back into a fresh list.
    TSWFFillStyleList readFills;
    ReadWith(f, [&](TBitsEngine& be) { ReadFillStyleArray(be, readFills, false); });
    EXPECT_EQ(readFills.Count(), t.count);
    TSWFLineStyleList readLines;
    ReadWith(l, [&](TBitsEngine& be) { ReadLineStyleArray(be, readLines, false, false); });
    EXPECT_EQ(readLines.Count(), t.count);
  }
  // 32768 styles would need a 16-bit index width, which a shape cannot hold.
  TSWFFillStyleList tooMany;
  for (int i = 0; i < 32768; ++i) tooMany.AddRef(&fill);
  EXPECT_THROW(WriteWith([&](TBitsEngine& be) { WriteFillStyleArray(be, tooMany, false); }),
               EShapeError);
}

TEST(ShapeStyleArrays, ArrayWritingGivesEveryStyleTheAlphaForm) {
  TSWFColorFill fill;
  fill.Color.SetRGBA(0x80332211);
  TSWFLineStyle line;
  line.Width = 1;
  line.Color.SetRGBA(0x80332211);
  TSWFFillStyleList fills;
  fills.AddRef(&fill);
  TSWFLineStyleList lines;
  lines.AddRef(&line);
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { WriteFillStyleArray(be, fills, true); })),
            "01 00 11 22 33 80");
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { WriteLineStyleArray(be, lines, true, false); })),
            "01 01 00 11 22 33 80");
  // Without alpha the colours go out as RGB; the line colour becomes opaque.
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { WriteFillStyleArray(be, fills, false); })),
            "01 00 11 22 33");
  // Writing the array changed the style itself: the fill is left in RGB form.
  EXPECT_FALSE(fill.HasAlpha);
  EXPECT_EQ(
      ToHex(WriteWith([&](TBitsEngine& be) { WriteLineStyleArray(be, lines, false, false); })),
      "01 01 00 11 22 33");
  EXPECT_EQ(line.Color.A, 255);
}

TEST(ShapeStyleArrays, LineStyleFormFollowsTheTagKind) {
  TSWFLineStyle plain;
  plain.Width = 20;
  plain.Color.SetRGBA(0x80332211);
  // In LINESTYLE2 form the width 40 is 28 00, the flags 20 00 and the limit 2.0 is 00 02.
  TSWFLineStyle2 full;
  full.Width = 40;
  full.JoinStyle = linejoin::Miter;
  full.MiterLimitFactor = 2.0f;
  full.Color.SetRGBA(0x80665544);
  TSWFLineStyleList lines;
  lines.AddRef(&plain);
  lines.AddRef(&full);
  // LINESTYLE2 array: the plain style gets default flags.
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { WriteLineStyleArray(be, lines, true, true); })),
            "02 14 00 00 00 11 22 33 80 28 00 20 00 00 02 44 55 66 80");
  // LINESTYLE array: the LINESTYLE2 keeps only width and colour.
  EXPECT_EQ(ToHex(WriteWith([&](TBitsEngine& be) { WriteLineStyleArray(be, lines, true, false); })),
            "02 14 00 11 22 33 80 28 00 44 55 66 80");
}

TEST(ShapeStyleArrays, CountsBeyondTheDataAreRejected) {
  const char* inputs[] = {
      "FF FF 7F 00 00 00 00",  // 32767 fills announced, one present
      "05 00 00 00 00",        // 5 fills in 4 bytes
      "FF",                    // the UI16 is missing
  };
  // A failed read leaves the list empty, so no partly read styles remain.
  for (const char* in : inputs) {
    TSWFFillStyleList fills;
    EXPECT_THROW(ReadWith(Hex(in), [&](TBitsEngine& be) { ReadFillStyleArray(be, fills, false); }),
                 EFlashError)
        << in;
    EXPECT_EQ(fills.Count(), 0u) << in;
  }
  TSWFLineStyleList lines;
  // Count 2 and one full RGB line style (width 1) are followed by only two bytes for the second
  // style.
  EXPECT_THROW(ReadWith(Hex("02 01 00 00 00 00 00 00"),
                        [&](TBitsEngine& be) { ReadLineStyleArray(be, lines, false, false); }),
               EShapeError);
  // The long count form of a small count is read as well.
  TSWFFillStyleList fills;
  // FF and UI16 2, then two RGB fills; the second, 04 05 06, reads back opaque as 0xFF060504.
  ReadWith(Hex("FF 02 00 00 01 02 03 00 04 05 06"),
           [&](TBitsEngine& be) { ReadFillStyleArray(be, fills, false); });
  ASSERT_EQ(fills.Count(), 2u);
  EXPECT_EQ(static_cast<TSWFColorFill*>(fills[1])->Color.GetRGBA(), 0xFF060504u);
}

TEST(ShapeStyleArrays, ListOwnership) {
  TSWFColorFill kept;
  TSWFFillStyleList list;
  // AddRef keeps a pointer the list does not own; Add takes ownership and returns the raw pointer.
  list.AddRef(&kept);
  auto* owned = list.Add(std::make_unique<TSWFImageFill>());
  EXPECT_EQ(list.Count(), 2u);
  EXPECT_FALSE(list.Owns(&kept));
  EXPECT_TRUE(list.Owns(owned));
  EXPECT_EQ(list.IndexOf(owned), 1);
  // IndexOf gives -1 for anything not in the list.
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  EXPECT_EQ(list.Last(), owned);
  // Clear deletes only what the list owns.
  list.Clear();
  EXPECT_TRUE(list.Empty());
  EXPECT_EQ(kept.FillStyleType, 0);  // still alive: the list only referred to it
}

}  // namespace
