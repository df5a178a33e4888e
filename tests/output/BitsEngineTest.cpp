/*
 * Checks the bit engine's field encodings byte for byte against hex strings. It also checks that
 * reads mirror the writes, that reads past the end of a short stream throw EStreamError, and the
 * numeric helpers and record classes the engine uses. Write cases share one shape: a named lambda
 * that is given an engine, and the expected bytes. Bits go out most significant first; UI16 and
 * UI32 pad a pending bit run first, while UI8 and strings continue it. A last test writes random
 * field mixes through two stream classes and compares both with a plain bit-string reference.
 */
#include <climits>
#include <cmath>
#include <functional>
#include <random>

#include "TestUtil.h"
#include "output/BasicRecords.h"
#include "output/BitsEngine.h"

namespace {

// One write case: a name for the failure message, the writes to make, and the expected bytes as
// spaced hex.
struct WriteCase {
  const char* name;
  std::function<void(TBitsEngine&)> write;
  const char* hex;
};

TEST(BitsEngine, WritesFieldTypesAsTheFileFormatSays) {
  const WriteCase cases[] = {
      {"3 bits then pad", [](TBitsEngine& be) { be.WriteBits(5, 3); }, "A0"},
      {"empty RECT",
       [](TBitsEngine& be) {
         // All edges zero give a bit count of 0, so only the five count bits are written, padded
         // to one byte.
         be.WriteRect({0, 0, 0, 0});
       },
       "00"},
      {"1024x768 RECT",
       [](TBitsEngine& be) {
         // 20480 needs 15 bits plus a sign bit, so the count is 16: 5 + 4 × 16 = 69 bits, padded
         // to nine bytes.
         be.WriteRect({0, 20480, 0, 15360});
       },
       "80 00 02 80 00 00 01 E0 00"},
      {"550x400 RECT",
       [](TBitsEngine& be) {
         // 11000 needs 14 bits plus sign, so the count is 15 (01111); the first byte 0111 1000 is
         // 78, and 5 + 60 = 65 bits round up to nine bytes.
         be.WriteRect({0, 11000, 0, 8000});
       },
       "78 00 05 5F 00 00 0F A0 00"},
      {"identity MATRIX", [](TBitsEngine& be) { be.WriteMatrix({}); }, "00"},
      {"translate MATRIX",
       [](TBitsEngine& be) { be.WriteMatrix(MakeMatrixRec(false, false, 0, 0, 0, 0, 20, -20)); },
       "0C A5 80"},
      {"scale MATRIX",
       [](TBitsEngine& be) {
         // 2 << 16 is 2.0 in 16.16 fixed point and needs 18 bits plus sign, so the count is 19.
         // The flag 1, the count 10011 and ScaleX's top bits 01 give CD, and 1 + 5 + 38 + 1 + 5 =
         // 50 bits fill seven bytes.
         be.WriteMatrix(MakeMatrixRec(true, false, 2 << 16, 1 << 16, 0, 0, 0, 0));
       },
       "CD 00 00 10 00 00 00"},
      {"UI8 continues bit run",
       [](TBitsEngine& be) {
         be.WriteBits(5, 3);
         // The byte joins the pending 101 without padding: 1011 1111 is BF, and the last 111 is
         // padded to E0.
         be.WriteUI8(0xFF);
       },
       "BF E0"},
      {"UI16 pads first",
       [](TBitsEngine& be) {
         be.WriteBits(5, 3);
         // The pending 101 is padded to A0 first, then the value goes low byte first.
         be.WriteUI16(0x1234);
       },
       "A0 34 12"},
      {"FIXED8 20.0", [](TBitsEngine& be) { be.WriteFixed8(20.0); }, "00 14"},
      {"FIXED8 -1.5", [](TBitsEngine& be) { be.WriteFixed8(-1.5); }, "80 FE"},
      {"RGBA", [](TBitsEngine& be) { be.WriteRGBA(0x80112233); }, "33 22 11 80"},
      {"STRING utf8", [](TBitsEngine& be) { be.WriteString("\xE9", true, true); }, "C3 A9 00"},
      {"STRING ansi", [](TBitsEngine& be) { be.WriteString("\xE9", true, false); }, "E9 00"},
      {"CXFORM without alpha ignores alpha terms",
       [](TBitsEngine& be) {
         TSWFCXFormRec c;
         c.HasAdd = true;
         c.AddR = 1;
         c.AddA = 200;
         // Only the colour terms set the count. AddR 1 needs two bits, so the flags 1 0, the count
         // 0010 and R, G, B as 01 00 00 give 89 00; AddA 200 would need nine bits if it were
         // written.
         be.WriteColorTransform(c);
       },
       "89 00"},
  };
  for (const auto& c : cases) {
    // Both sides go through ToHex, so spacing in the expected string does not matter and a
    // mismatch prints as hex.
    EXPECT_EQ(ToHex(WriteWith(c.write)), ToHex(Hex(c.hex))) << c.name;
  }
}

TEST(SWFTools, BitCountsAndFixedPoint) {
  const int32_t values[] = {0, 1, -1, 2, -2, 3, -4, -5, 20480, 65536};
  const int expected[] = {0, 2, 2, 3, 3, 3, 4, 4, 16, 18};
  // The tested counts equal the bit length of the magnitude plus the extra: 20480 has 15 bits,
  // giving 16; -5 has magnitude 5, three bits, giving 4.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BitsNeeded(values[i], 1), expected[i]) << values[i];
  // -0.00001 × 65536 is about -0.66, which truncates to 0.
  EXPECT_EQ(FloatToFixed(-0.00001), 0);
  EXPECT_EQ(FloatToFixed8(20.0), 0x1400);
  EXPECT_EQ(FloatToFixed8(-1.5), 0xFE80);
  EXPECT_EQ(FloatToFixed8(12.5), 0x0C80);
  // 29.97 × 256 = 7672.32, which becomes 7672, that is 0x1DF8.
  EXPECT_EQ(FloatToFixed8(29.97), 0x1DF8);
}

TEST(BitsEngine, ReadsBackWhatItWrites) {
  // Scale and rotation both carry negative values, so every matrix field goes through the round
  // trip.
  auto rec = MakeMatrixRec(true, true, -3 << 16, 70000, 12, -9, 20, -20);
  TSWFCXFormRec cx;
  cx.HasAlpha = cx.HasAdd = cx.HasMult = true;
  cx.AddR = -255, cx.AddA = 7, cx.MultG = 256, cx.MultA = 3;
  Bytes b = WriteWith([&](TBitsEngine& be) {
    be.WriteRect({-5, 100, 3, 7});
    be.WriteMatrix(rec);
    be.WriteColorTransform(cx);
    be.WriteString("hello");
    be.WriteBits(0x5, 3);
  });
  TMemoryStream ms(b);
  TBitsEngine be(ms);
  TRect r = be.ReadRect();
  // The record was written as Xmin, Xmax, Ymin, Ymax, while Rect takes left, top, right, bottom;
  // hence the different argument order.
  EXPECT_EQ(r, Rect(-5, 3, 100, 7));
  EXPECT_EQ(be.ReadMatrix(), rec);
  // true reads the form with alpha terms, which matches the flags set on cx.
  EXPECT_EQ(be.ReadColorTransform(true), cx);
  EXPECT_EQ(be.ReadString(), "hello");
  EXPECT_EQ(be.ReadBits(3), 5u);
  // Only the padding of the last byte is left, so a byte read runs off the stream.
  EXPECT_THROW(be.ReadUI8(), EStreamError);
}

TEST(BasicRecords, SettersClampAndFlag) {
  TSWFRGBA c(true);
  c.SetAlpha(255);
  // Setting an alpha value turns the alpha flag on.
  EXPECT_TRUE(c.HasAlpha);
  c.SetHasAlpha(false);
  // Clearing the flag leaves the stored alpha as it was.
  EXPECT_EQ(c.A, 255);
  TSWFColorTransform t;
  t.SetAddR(300);
  t.SetMultG(-5);
  t.SetMultB(1000);
  // Add terms clamp to 255, multiply terms to the range 0 to 256.
  EXPECT_EQ(t.AddR, 255);
  EXPECT_EQ(t.MultG, 0);
  EXPECT_EQ(t.MultB, 256);
  TSWFRect rect;
  rect.SetRect(Rect(100, 0, 10, 0));
  // SetRect puts the smaller X first.
  EXPECT_EQ(rect.Xmin, 10);
  EXPECT_EQ(rect.Xmax, 100);
}

}  // namespace

namespace {

// Field encodings beyond the headline cases: bit counts at their limits,
// signed groups, rotation, colour transforms with every flag, strings inside
// a bit run and the byte fields.
TEST(BitsEngine, WritesEveryFieldShape) {
  const WriteCase cases[] = {
      {"count 0 writes nothing",
       [](TBitsEngine& be) {
         be.WriteBits(0xFFFF, 0);
         // A zero count writes nothing, so this single set bit starts the byte: 80.
         be.WriteBit(true);
       },
       "80"},
      {"only the low bits count", [](TBitsEngine& be) { be.WriteBits(0xFFFFFFF5u, 4); }, "50"},
      {"SB[4] of -3", [](TBitsEngine& be) { be.WriteBits(static_cast<uint32_t>(-3), 4); }, "D0"},
      {"32 bits after 3 pending",
       [](TBitsEngine& be) {
         be.WriteBits(5, 3);
         // 3 + 32 = 35 bits: the pending 101 shifts the value three places, and five bytes hold
         // the result.
         be.WriteBits(0x89ABCDEF, 32);
       },
       "B1 35 79 BD E0"},
      {"RECT of -1 takes two bits",
       [](TBitsEngine& be) {
         // -1 needs one bit plus sign, so the count is 2: 00010 followed by 11 four times is 13
         // bits, 17 F8.
         be.WriteRect({-1, -1, -1, -1});
       },
       "17 F8"},
      {"RECT with negative edges",
       [](TBitsEngine& be) {
         // 200 needs eight bits plus sign, so the count is 9 (01001); 5 + 36 = 41 bits fill six
         // bytes.
         be.WriteRect({-200, 200, -100, 100});
       },
       "4C E1 91 9C 32 00"},
      {"bounds put the edges in order",
       [](TBitsEngine& be) { be.WriteBounds(Rect(100, 50, 0, 0)); }, "40 03 20 01 90"},
      {"rotation writes RotateSkew0 first",
       [](TBitsEngine& be) {
         // 65536 needs 17 bits plus sign, so the count is 18; 2 flag bits + 5 + 36 + 5
         // translate-count bits = 48 bits, six bytes.
         be.WriteMatrix(MakeMatrixRec(false, true, 0, 0, 1 << 16, -(1 << 16), 0, 0));
       },
       "65 80 00 20 00 00"},
      {"CXFORMWITHALPHA multiply only",
       [](TBitsEngine& be) {
         TSWFCXFormRec c;
         c.HasMult = c.HasAlpha = true;
         c.MultR = 256, c.MultB = 128, c.MultA = 7;
         // 256 needs nine bits plus sign, so the count is 10; flags 0 1, count 1010, then four
         // 10-bit terms make 46 bits in six bytes.
         be.WriteColorTransform(c);
       },
       "69 00 00 08 00 1C"},
      {"CXFORM multiply then add",
       [](TBitsEngine& be) {
         TSWFCXFormRec c;
         c.HasMult = c.HasAdd = true;
         c.MultR = 256, c.MultG = 128, c.AddR = -255, c.AddG = 1, c.AddB = 3;
         // One count covers both groups: 256 needs 10 bits, more than -255's 9. The multiply terms
         // R, G, B come before the add terms, 66 bits in nine bytes.
         be.WriteColorTransform(c);
       },
       "E9 00 20 00 0C 04 01 00 C0"},
      {"CXFORM with no flags", [](TBitsEngine& be) { be.WriteColorTransform({}); }, "00"},
      {"STRING without terminator", [](TBitsEngine& be) { be.WriteString("ab", false); }, "61 62"},
      {"STRING continues a bit run",
       [](TBitsEngine& be) {
         be.WriteBit(true);
         // The string is not aligned: 1, then 0x41, then the 0 terminator, 17 bits in three bytes.
         be.WriteString("A");
       },
       "A0 80 00"},
      {"UI32 pads first",
       [](TBitsEngine& be) {
         be.WriteBit(true);
         // The pending bit is padded to 80 before the four bytes, which go low byte first.
         be.WriteUI32(0x01020304);
       },
       "80 04 03 02 01"},
      {"FIXED 1.5", [](TBitsEngine& be) { be.WriteFixed(1.5); }, "00 80 01 00"},
      {"FIXED truncates toward zero", [](TBitsEngine& be) { be.WriteFixed(-0.00001); },
       "00 00 00 00"},
      {"FLOAT 1.0", [](TBitsEngine& be) { be.WriteFloat(1.0f); }, "00 00 80 3F"},
      {"RGB", [](TBitsEngine& be) { be.WriteRGB(0xFF563412); }, "12 34 56"},
      {"empty matrix record", [](TBitsEngine& be) { be.WriteMatrix(TSWFMatrix().GetRec()); }, "00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(WriteWith(c.write)), ToHex(Hex(c.hex))) << c.name;
  }
}

TEST(BitsEngine, AlignWithoutPadDropsPendingBits) {
  Bytes b = WriteWith([](TBitsEngine& be) {
    be.WriteBits(7, 3);
    // AlignBits(false) discards the pending 111 instead of writing a padded byte, and clears the
    // buffer, so only 42 reaches the stream.
    be.AlignBits(false);
    EXPECT_EQ(be.BitCount, 0);
    EXPECT_EQ(be.BitBuffer, 0);
    be.WriteUI8(0x42);
  });
  EXPECT_EQ(ToHex(b), "42");
}

TEST(BitsEngine, ReadingMirrorsWriting) {
  TMemoryStream ms(Hex("F0 12 34 D0 00 80 01 00 00 00 80 3F 80 01 41 42 00 43 44 01"));
  TBitsEngine be(ms);
  // A zero or negative count reads nothing and leaves the stream where it was.
  EXPECT_EQ(be.ReadBits(0), 0u);
  EXPECT_EQ(be.ReadBits(-1), 0u);
  EXPECT_EQ(ms.Position(), 0);
  EXPECT_EQ(be.ReadBits(4), 0xFu);
  // Byte fields come straight from the stream; the pending bits wait.
  EXPECT_EQ(be.ReadUI8(), 0x12);
  // These are the four low bits of F0, held since the first bit read.
  EXPECT_EQ(be.ReadBits(4), 0u);
  EXPECT_EQ(be.ReadBits(8), 0x34u);
  // D0's high four bits, 1101, are -3 as a 4-bit signed field.
  EXPECT_EQ(be.ReadSignedBits(4), -3);
  // Drops the low four bits of D0 so that the next field starts on a byte.
  be.AlignBits(false);
  // 00 80 01 00 is 0x00018000 read low byte first, 1.5 in 16.16.
  EXPECT_EQ(be.ReadFixed(), 1.5f);
  EXPECT_EQ(be.ReadFloat(), 1.0f);
  // 80 01 is 0x0180, 1.5 in 8.8.
  EXPECT_EQ(be.ReadFixed8(), 1.5f);
  EXPECT_EQ(be.ReadFixedString(5), "AB");  // cut at the first 0 byte
  // The fixed string consumed all five bytes despite the 0 inside, so 19 bytes have been read.
  EXPECT_EQ(ms.Position(), 19);
  EXPECT_EQ(be.ReadUI8(), 1);
}

TEST(BitsEngine, ReadsAreBoundedByTheStream) {
  struct Case {
    const char* name;
    const char* bytes;
    std::function<void(TBitsEngine&)> read;
  } cases[] = {
      {"fixed string longer than the stream", "41 42",
       [](TBitsEngine& be) { be.ReadFixedString(0x7FFFFFFF); }},
      {"string without terminator", "41 42", [](TBitsEngine& be) { be.ReadString(); }},
      {"UI32 of three bytes", "01 02 03", [](TBitsEngine& be) { be.ReadUI32(); }},
      {"RECT cut short", "80 00", [](TBitsEngine& be) { be.ReadRect(); }},
      {"MATRIX cut short", "CD 00", [](TBitsEngine& be) { be.ReadMatrix(); }},
      {"CXFORM cut short", "E9", [](TBitsEngine& be) { be.ReadColorTransform(true); }},
      {"RGB of two bytes", "01 02", [](TBitsEngine& be) { be.ReadRGB(); }},
  };
  for (const auto& c : cases) {
    TMemoryStream ms(Hex(c.bytes));
    TBitsEngine be(ms);
    // Each input is too short for its read, and the test expects an EStreamError.
    EXPECT_THROW(c.read(be), EStreamError) << c.name;
  }
}

TEST(BitsEngine, RecordsReadBackWithoutAlpha) {
  TSWFCXFormRec c;
  c.HasAdd = c.HasMult = true;
  c.MultR = 256, c.MultG = 128, c.AddR = -255, c.AddG = 1, c.AddB = 3;
  Bytes b = WriteWith([&](TBitsEngine& be) {
    be.WriteColorTransform(c);
    be.WriteUI8(0x5A);
  });
  TMemoryStream ms(b);
  TBitsEngine be(ms);
  // 66 bits: the ninth byte holds two bits of AddB and six bits of padding.
  EXPECT_EQ(be.ReadColorTransform(false), c);
  EXPECT_EQ(be.ReadUI8(), 0x5A);  // the partly read byte was dropped
}

TEST(SWFTools, BitHelpersAtTheirLimits) {
  struct Case {
    uint32_t u;
    int length;
  } lengths[] = {
      {0, 0},           {1, 1}, {2, 2}, {255, 8}, {256, 9}, {0x7FFFFFFF, 31}, {0x80000000u, 32},
      {0xFFFFFFFFu, 32}};
  // BitLength is the position of the highest set bit, and 0 for 0.
  for (const auto& c : lengths) EXPECT_EQ(BitLength(c.u), c.length) << c.u;
  EXPECT_EQ(BitsNeeded(0, 5), 0);  // the extra is not added to 0
  // -8 has magnitude 8, which takes four bits, and no extra is added.
  EXPECT_EQ(BitsNeeded(-8, 0), 4);
  EXPECT_EQ(MaxAbs(-7, 3), 7);
  EXPECT_EQ(MaxAbs(1, -9, 4, 2), 9);
  // Positions count from 1 at the lowest bit: 0x8001 has bits 1 and 16 set.
  EXPECT_TRUE(BitIsSet(0x8001, 1));
  EXPECT_TRUE(BitIsSet(0x8001, 16));
  EXPECT_FALSE(BitIsSet(0x8001, 2));
  // Red goes in the lowest byte, alpha in the highest.
  EXPECT_EQ(PackRGBA(1, 2, 3, 4), 0x04030201u);
  // The top byte is ignored, and the low byte is red.
  EXPECT_EQ(ColorToRGBRec(0xFF332211u), MakeRGBRec(0x11, 0x22, 0x33));
  // true sorts each pair and scales it by 20: X 1..10 becomes 20..200, Y 2..20 becomes 40..400.
  EXPECT_EQ(NormalizeRect(Rect(10, 20, 1, 2), true), (TSWFRectRec{20, 200, 40, 400}));
  EXPECT_EQ(NormalizeRect(Rect(10, 20, 1, 2), false), (TSWFRectRec{1, 10, 2, 20}));
}

TEST(SWFTools, FixedPointRoundingAndWrapping) {
  struct Case {
    double x;
    uint16_t fixed8;
  } cases[] = {
      {1.0 + 0.5 / 256, 0x0100},  // half rounds to even (down)
      {1.0 + 1.5 / 256, 0x0102},  // half rounds to even (up)
      {0.999, 0x0100},            // the fraction carries into the integer part
      {256.0, 0x0000},            // modulo 2^16
      {65536.0 + 20.0, 0x1400},
      {-0.5, 0xFF80},
      {1e30, 0x0000},  // far beyond the range: wraps, no undefined conversion
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToFixed8(c.x), c.fixed8) << c.x;
  // NaN converts to 0.
  EXPECT_EQ(FloatToFixed8(std::nan("")), 0);
  EXPECT_EQ(Fixed8ToFloat(0xFE80), 254.5f);  // both bytes unsigned
  EXPECT_EQ(FloatToFixed(1.5), 0x18000);
  EXPECT_EQ(FloatToFixed(-1.5), -0x18000);
  EXPECT_EQ(FloatToFixed(32768.0), INT32_MIN);  // low 32 bits of 2^31
  // 1e30 wraps to 0 in 16.16 too.
  EXPECT_EQ(FloatToFixed(1e30), 0);
  // 0x8000 / 65536 = 0.5.
  EXPECT_EQ(FixedToFloat(0x8000), 0.5f);
}

TEST(BasicRecords, ColoursFollowTheAlphaRules) {
  TSWFRGBA plain;
  EXPECT_FALSE(plain.HasAlpha);
  // A plain colour starts opaque.
  EXPECT_EQ(plain.A, 255);
  TSWFRGBA withAlpha(true);
  EXPECT_TRUE(withAlpha.HasAlpha);
  EXPECT_EQ(withAlpha.A, 0);  // until set

  TSWFRGBA c;
  // SetRGBA takes alpha from the top byte and red from the low byte, and turns the alpha flag on.
  c.SetRGBA(0x80112233);
  EXPECT_EQ(c.GetRGB(), MakeRGBRec(0x33, 0x22, 0x11));
  EXPECT_EQ(c.A, 0x80);
  EXPECT_TRUE(c.HasAlpha);
  EXPECT_EQ(c.GetRGBA(), 0x80112233u);
  c.SetRGB(MakeRGBRec(1, 2, 3));  // opaque again, flag kept
  EXPECT_EQ(c.A, 255);
  EXPECT_TRUE(c.HasAlpha);

  TSWFRGB rgb;
  rgb.SetRGB(MakeRGBRec(9, 8, 7));
  TSWFRGBA target(true);
  target.Assign(rgb);  // from a plain colour: alpha 255
  EXPECT_EQ(target.GetRGBA(), PackRGBA(9, 8, 7, 255));
  TSWFRGBA source;
  source.SetRGBA(PackRGBA(1, 2, 3, 4));
  target.Assign(source);
  EXPECT_EQ(target.GetRGBA(), PackRGBA(1, 2, 3, 4));
  TSWFRGB back;
  back.Assign(source);
  // AsColor gives the three colour bytes, red lowest, without alpha.
  EXPECT_EQ(back.AsColor(), 0x030201u);
}

TEST(BasicRecords, ColorTransformRecords) {
  TSWFColorTransform t;
  // -300 clamps to -255, and only the add flag turns on.
  t.SetAddR(-300);
  EXPECT_EQ(t.AddR, -255);
  EXPECT_TRUE(t.HasAdd);
  EXPECT_FALSE(t.HasMult);
  EXPECT_FALSE(t.HasAlpha);
  // Setting an alpha multiply term turns on both the multiply flag and the alpha flag.
  t.SetMultA(128);
  EXPECT_TRUE(t.HasMult);
  EXPECT_TRUE(t.HasAlpha);

  TSWFColorTransform noAlpha;
  noAlpha.SetAddG(5);
  noAlpha.AddA = 99;  // not part of the record without alpha
  // Without the alpha flag, GetRec leaves the alpha terms at 0.
  TSWFCXFormRec r = noAlpha.GetRec();
  EXPECT_TRUE(r.HasAdd);
  EXPECT_FALSE(r.HasMult);
  EXPECT_EQ(r.AddG, 5);
  EXPECT_EQ(r.AddA, 0);

  TSWFCXFormRec in;
  in.HasMult = true;
  in.MultR = 1000;
  TSWFColorTransform u;
  u.SetAddB(3);
  u.SetRec(in);  // clears HasAdd, clamps through the setters
  EXPECT_FALSE(u.HasAdd);
  EXPECT_TRUE(u.HasMult);
  EXPECT_EQ(u.MultR, 256);
}

TEST(BasicRecords, MatrixAndRect) {
  TSWFMatrix m;
  m.SetScale(2.0, 0.5);
  m.SetTranslate(20, -20);
  EXPECT_TRUE(m.HasScale);
  // 2.0 and 0.5 in 16.16 fixed point are 0x20000 and 0x8000.
  EXPECT_EQ(m.ScaleX, 0x20000);
  EXPECT_EQ(m.ScaleY, 0x8000);
  TSWFMatrix copy;
  copy.SetRec(m.GetRec());
  EXPECT_EQ(copy.GetRec(), m.GetRec());
  EXPECT_EQ(m.GetRec(), MakeMatrixRec(true, false, 0x20000, 0x8000, 0, 0, 20, -20));

  TSWFRect r;
  r.Xmin = 50, r.Xmax = 5, r.Ymin = 40, r.Ymax = 4;
  r.Normalize(1);  // X pair only
  EXPECT_EQ(r.GetRec(), (TSWFRectRec{5, 50, 40, 4}));
  r.Normalize(2);
  // Rect order is left, top, right, bottom.
  EXPECT_EQ(r.GetRect(), Rect(5, 4, 50, 40));
  TSWFRect s;
  // SetRec sorts both pairs of an inverted record.
  s.SetRec({9, 1, 8, 2});
  EXPECT_EQ(s.GetRec(), (TSWFRectRec{1, 9, 2, 8}));
}

}  // namespace

namespace {

// A plain bit list as the reference: every field appended most significant
// bit first, padding only where the field rules say.
struct TReferenceBits {
  // One '0' or '1' character per bit, in write order.
  std::string bits;
  void Put(uint32_t v, int n) {
    // A count of 0 appends nothing, as WriteBits does with a zero count.
    for (int i = n - 1; i >= 0; --i) bits += ((v >> i) & 1) ? '1' : '0';
  }
  void Pad() {
    while (bits.size() % 8) bits += '0';
  }
  Bytes ToBytes() {
    Pad();
    Bytes out;
    for (std::size_t i = 0; i < bits.size(); i += 8)
      out.push_back(static_cast<uint8_t>(std::stoi(bits.substr(i, 8), nullptr, 2)));
    return out;
  }
};

// A memory stream of another class, so the engine takes its general path.
class TCountingStream : public TMemoryStream {
 public:
  // Counts the calls to Write; the test checks it is above zero.
  int writes = 0;
  void Write(const void* buffer, std::size_t count) override {
    ++writes;
    TMemoryStream::Write(buffer, count);
  }
};

TEST(BitsEngine, RandomFieldMixMatchesAReferenceOnEveryStreamPath) {
  // The seed is fixed, so a failing round repeats on every run.
  std::mt19937 gen(2024);
  for (int round = 0; round < 50; ++round) {
    TMemoryStream fast;
    TCountingStream general;
    TBitsEngine a(fast), b(general);
    TReferenceBits ref;
    for (int op = 0; op < 400; ++op) {
      uint32_t v = gen();
      switch (gen() % 6) {
        case 0:
        case 1: {
          // Counts from 0 to 32, the full range WriteBits accepts.
          int n = static_cast<int>(gen() % 33);
          a.WriteBits(v, n);
          b.WriteBits(v, n);
          // The reference keeps only the low n bits, as WriteBits does; 1u << 32 is undefined in
          // C++, so a 32-bit field uses v whole.
          ref.Put(n < 32 ? v & ((1u << n) - 1u) : v, n);
          break;
        }
        case 2:
          // UI8 joins a pending bit run, so the reference appends eight bits without padding.
          a.WriteUI8(uint8_t(v));
          b.WriteUI8(uint8_t(v));
          ref.Put(v & 0xFF, 8);
          break;
        case 3:
          a.WriteUI16(uint16_t(v));
          b.WriteUI16(uint16_t(v));
          // UI16 and UI32 pad first and then go low byte first.
          ref.Pad();
          ref.Put(v & 0xFF, 8);
          ref.Put((v >> 8) & 0xFF, 8);
          break;
        case 4:
          a.WriteUI32(v);
          b.WriteUI32(v);
          ref.Pad();
          for (int k = 0; k < 4; ++k) ref.Put((v >> (8 * k)) & 0xFF, 8);
          break;
        default:
          // Both engines are aligned with padding before the RGB, so its bytes start on a byte
          // boundary, as the reference's Pad makes them.
          a.AlignBits(true);
          b.AlignBits(true);
          ref.Pad();
          a.WriteRGB(v);
          b.WriteRGB(v);
          for (int k = 0; k < 3; ++k) ref.Put((v >> (8 * k)) & 0xFF, 8);
          break;
      }
    }
    // Flushes the last partial byte with zero padding, as ToBytes does for the reference.
    a.AlignBits(true);
    b.AlignBits(true);
    Bytes expected = ref.ToBytes();
    ASSERT_EQ(ToHex(fast.Bytes()), ToHex(expected)) << round;
    ASSERT_EQ(ToHex(general.Bytes()), ToHex(expected)) << round;
    // At least one write reached the counting stream's Write override.
    EXPECT_GT(general.writes, 0);
  }
}

}  // namespace
