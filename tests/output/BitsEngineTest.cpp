#include <functional>

#include "TestUtil.h"
#include "output/BasicRecords.h"
#include "output/BitsEngine.h"

namespace {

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
         be.WriteRect({0, 0, 0, 0});
       },
       "00"},
      {"1024x768 RECT",
       [](TBitsEngine& be) {
         be.WriteRect({0, 20480, 0, 15360});
       },
       "80 00 02 80 00 00 01 E0 00"},
      {"550x400 RECT",
       [](TBitsEngine& be) {
         be.WriteRect({0, 11000, 0, 8000});
       },
       "78 00 05 5F 00 00 0F A0 00"},
      {"identity MATRIX", [](TBitsEngine& be) { be.WriteMatrix({}); }, "00"},
      {"translate MATRIX",
       [](TBitsEngine& be) { be.WriteMatrix(MakeMatrixRec(false, false, 0, 0, 0, 0, 20, -20)); },
       "0C A5 80"},
      {"scale MATRIX",
       [](TBitsEngine& be) {
         be.WriteMatrix(MakeMatrixRec(true, false, 2 << 16, 1 << 16, 0, 0, 0, 0));
       },
       "CD 00 00 10 00 00 00"},
      {"UI8 continues bit run",
       [](TBitsEngine& be) {
         be.WriteBits(5, 3);
         be.WriteUI8(0xFF);
       },
       "BF E0"},
      {"UI16 pads first",
       [](TBitsEngine& be) {
         be.WriteBits(5, 3);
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
         be.WriteColorTransform(c);
       },
       "89 00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(WriteWith(c.write)), ToHex(Hex(c.hex))) << c.name;
  }
}

TEST(SWFTools, BitCountsAndFixedPoint) {
  const int32_t values[] = {0, 1, -1, 2, -2, 3, -4, -5, 20480, 65536};
  const int expected[] = {0, 2, 2, 3, 3, 3, 4, 4, 16, 18};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(BitsNeeded(values[i], 1), expected[i]) << values[i];
  EXPECT_EQ(FloatToFixed(-0.00001), 0);
  EXPECT_EQ(FloatToFixed8(20.0), 0x1400);
  EXPECT_EQ(FloatToFixed8(-1.5), 0xFE80);
  EXPECT_EQ(FloatToFixed8(12.5), 0x0C80);
  EXPECT_EQ(FloatToFixed8(29.97), 0x1DF8);
}

TEST(BitsEngine, ReadsBackWhatItWrites) {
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
  EXPECT_EQ(r, Rect(-5, 3, 100, 7));
  EXPECT_EQ(be.ReadMatrix(), rec);
  EXPECT_EQ(be.ReadColorTransform(true), cx);
  EXPECT_EQ(be.ReadString(), "hello");
  EXPECT_EQ(be.ReadBits(3), 5u);
  EXPECT_THROW(be.ReadUI8(), EStreamError);
}

TEST(BasicRecords, SettersClampAndFlag) {
  TSWFRGBA c(true);
  c.SetAlpha(255);
  EXPECT_TRUE(c.HasAlpha);
  c.SetHasAlpha(false);
  EXPECT_EQ(c.A, 255);
  TSWFColorTransform t;
  t.SetAddR(300);
  t.SetMultG(-5);
  t.SetMultB(1000);
  EXPECT_EQ(t.AddR, 255);
  EXPECT_EQ(t.MultG, 0);
  EXPECT_EQ(t.MultB, 256);
  TSWFRect rect;
  rect.SetRect(Rect(100, 0, 10, 0));
  EXPECT_EQ(rect.Xmin, 10);
  EXPECT_EQ(rect.Xmax, 100);
}

}  // namespace
