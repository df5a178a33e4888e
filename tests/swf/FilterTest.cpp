/*
 * Checks the filter records of the swf filter classes byte for byte. Each write case builds a
 * filter through Make and writes it with FilterBytes. It then reads the record back as a one-entry
 * list with ReadList and writes it again, and copies it with MakeFilter and Assign and writes once
 * more, expecting the same hex every time. Further tests pin constructor defaults, the bit packing
 * of pass counts and flags, and how convolution and gradient accessors grow or reject indexes. The
 * rest cover whole lists with one filter of each id, and the malformed or oversized lists that
 * make reading or writing throw EFlashError.
 */
#include <functional>

#include "TestUtil.h"
#include "swf/Filters.h"

namespace {

// Serializes a single filter record through its own WriteTo, with no count byte in front; the
// bytes come back from WriteWith.
Bytes FilterBytes(TSWFFilter& f) {
  return WriteWith([&](TBitsEngine& be) { f.WriteTo(be); });
}

// Unlike FilterBytes, this goes through WriteFilterList, so the output starts with the list's
// count byte; an empty list writes just 00.
Bytes ListBytes(TSWFFilterList& list) {
  return WriteWith([&](TBitsEngine& be) { list.WriteFilterList(be); });
}

// Reads bytes as a FILTERLIST into list; checks every byte was used.
void ReadList(const Bytes& bytes, TSWFFilterList& list) {
  TMemoryStream ms(bytes);
  TBitsEngine be(ms);
  list.ReadFilterList(be);
  // Comparing the position with the size catches a reader that stops short of the record's end,
  // which a read that merely returns would not show.
  EXPECT_EQ(ms.Position(), ms.Size());
}

// Takes a by value so the caller's bytes stay untouched and the joined copy is returned.
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// n zero bytes as hex text.
std::string Zeros(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += " 00";
  return s;
}

// One write case: make builds a fresh filter on every call, so each use gets its own object, and
// hex is the exact record expected.
struct WriteCase {
  const char* name;
  std::function<std::unique_ptr<TSWFFilter>()> make;
  std::string hex;
};

// Returns a factory for a default-constructed F. When setup is given, it runs on the new filter
// before the filter is handed out as a TSWFFilter; an empty setup keeps the constructor's
// defaults.
template <typename F>
std::function<std::unique_ptr<TSWFFilter>()> Make(std::function<void(F&)> setup = {}) {
  return [setup] {
    auto f = std::make_unique<F>();
    if (setup) setup(*f);
    return std::unique_ptr<TSWFFilter>(std::move(f));
  };
}

TEST(Filters, WriteTheirRecordsAsTheFileFormatSays) {
  const WriteCase cases[] = {
      {"new drop shadow: opaque black, only CompositeSource", Make<TSWFDropShadowFilter>(),
       "00 00 00 00 FF  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00  20"},
      {"drop shadow with every flag, blur 4.5, angle -1, strength 1.5, passes 33 keeps 5 bits",
       Make<TSWFDropShadowFilter>([](TSWFDropShadowFilter& f) {
         // Colours are written low byte of the RGBA value first: 0x80332211 comes out as 11 22 33
         // 80.
         f.DropShadowColor.SetRGBA(0x80332211);
         // BlurX, BlurY and Distance are 16.16 fixed point: 4.5 * 65536 = 0x48000, written 00 80
         // 04 00.
         f.BlurX = 4.5;
         f.BlurY = 4;
         // Angle -1 in 16.16 is 0xFFFF0000, written 00 00 FF FF.
         f.Angle = -1;
         f.Distance = 0.1;  // 6553.6 truncated
         // Strength is 8.8 fixed point: 1.5 * 256 = 0x180, written 80 01.
         f.Strength = 1.5;
         f.InnerShadow = f.Knockout = true;
         // Only the low five bits of Passes are kept: 33 & 31 = 1. With the inner, knockout and
         // composite flags (0xE0) added, the last byte is E1.
         f.Passes = 33;
       }),
       "00 11 22 33 80  00 80 04 00  00 00 04 00  00 00 FF FF  99 19 00 00  80 01  E1"},
      {"new blur: one pass", Make<TSWFBlurFilter>(), "01  00 00 00 00  00 00 00 00  08"},
      {"blur with 3 passes ends in 0x18", Make<TSWFBlurFilter>([](TSWFBlurFilter& f) {
         f.BlurX = 5;
         f.BlurY = 0.5;
         // Blur passes sit in the top five bits of the last byte: 3 << 3 = 0x18. The default
         // single pass gives 0x08, and 31 passes give 0xF8.
         f.Passes = 3;
       }),
       "01  00 00 05 00  00 80 00 00  18"},
      {"blur with 31 passes", Make<TSWFBlurFilter>([](TSWFBlurFilter& f) { f.Passes = 31; }),
       "01  00 00 00 00  00 00 00 00  F8"},
      {"new glow: transparent colour, zero passes", Make<TSWFGlowFilter>(),
       "02 00 00 00 00  00 00 00 00  00 00 00 00  00 00  20"},
      {"glow inner, knockout, no composite, 2 passes", Make<TSWFGlowFilter>([](TSWFGlowFilter& f) {
         f.GlowColor.SetRGBA(0xFF0000FF);
         f.Strength = 2;
         f.InnerGlow = f.Knockout = true;
         f.CompositeSource = false;
         // Without CompositeSource the 0x20 bit is clear, so InnerGlow and Knockout (0xC0) plus 2
         // passes give C2.
         f.Passes = 2;
       }),
       "02 FF 00 00 FF  00 00 00 00  00 00 00 00  00 02  C2"},
      {"new bevel", Make<TSWFBevelFilter>(),
       "03 00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 "
       "20"},
      {"bevel on top, passes 17 keeps 4 bits", Make<TSWFBevelFilter>([](TSWFBevelFilter& f) {
         f.ShadowColor.SetRGBA(0x11000000);
         f.HighlightColor.SetRGBA(0x22FFFFFF);
         f.OnTop = true;
         // Bevel keeps four bits of Passes: 17 & 15 = 1. CompositeSource 0x20 plus OnTop 0x10 plus
         // 1 gives 0x31.
         f.Passes = 17;
       }),
       "03 00 00 00 11  FF FF FF 22  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 "
       "31"},
      {"new gradient glow: two transparent colours, ratios 0 and 255",
       Make<TSWFGradientGlowFilter>(),
       "04 02  00 00 00 00  00 00 00 00  00 FF  00 00 00 00  00 00 00 00  00 00 00 00  "
       "00 00 00 00  00 00  20"},
      {"gradient glow with no colours keeps its OnTop flag",
       Make<TSWFGradientGlowFilter>([](TSWFGradientGlowFilter& f) {
         // With zero colours no colour or ratio bytes follow the 00 count, yet the flag byte still
         // carries OnTop as 0x30.
         f.SetNumColors(0);
         f.OnTop = true;
       }),
       "04 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00  30"},
      {"gradient bevel with a third colour made on demand (opaque, ratio 255)",
       Make<TSWFGradientBevelFilter>([](TSWFGradientBevelFilter& f) {
         // Ratio 2 is set while only two stops exist. Growing to three appends a stop whose ratio
         // defaults to 255, so the ratios read 00 80 FF and colour 3 is 01 02 03 FF.
         f.SetRatio(2, 128);
         f.SetNumColors(3);
         f.GetColor(3).SetRGB(MakeRGBRec(1, 2, 3));
         f.Passes = 1;
       }),
       "07 03  00 00 00 00  00 00 00 00  01 02 03 FF  00 80 FF  00 00 00 00  00 00 00 00  "
       "00 00 00 00  00 00 00 00  00 00  21"},
      {"convolution 3 x 3 writes nine values (missing ones as 0)",
       Make<TSWFConvolutionFilter>([](TSWFConvolutionFilter& f) {
         // MatrixX * MatrixY = 9 decides how many 32-bit floats are written. Matrix holds only
         // indexes 0 to 4 here, so indexes 5 to 8 go out as 0, and the value 2 lands fifth as 00
         // 00 00 40.
         f.MatrixX = 3;
         f.MatrixY = 3;
         f.Divisor = 1;
         f.Bias = -0.5f;
         f.SetValue(4, 2);
         f.DefaultColor.SetRGBA(0x0A0B0C0D);
         // The last byte packs Clamp as 0x02 and PreserveAlpha as 0x01, hence 03 here and 02 in
         // the next case.
         f.Clamp = true;
         f.PreserveAlpha = true;
       }),
       "05 03 03  00 00 80 3F  00 00 00 BF  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  "
       "00 00 00 40  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  0D 0C 0B 0A  03"},
      {"convolution 0 x 0 writes no values",
       Make<TSWFConvolutionFilter>([](TSWFConvolutionFilter& f) {
         // Value 0 is stored, but a 0 x 0 kernel writes none of it, so only divisor, bias, colour
         // and flags follow the two zero sizes.
         f.SetValue(0, 7);
         f.Clamp = true;
       }),
       "05 00 00  00 00 00 00  00 00 00 00  00 00 00 00  02"},
      {"colour matrix: 20 floats in index order",
       Make<TSWFColorMatrixFilter>([](TSWFColorMatrixFilter& f) {
         f.SetValue(0, 1);
         // As little-endian floats, 1.0f is 00 00 80 3F and -2.0f is 00 00 00 C0, with 18 zero
         // floats between them.
         f.SetValue(19, -2);
       }),
       "06  00 00 80 3F" + Zeros(18 * 4) + " 00 00 00 C0"},
  };
  for (const auto& c : cases) {
    auto f = c.make();
    Bytes expected = Hex(c.hex);
    EXPECT_EQ(ToHex(FilterBytes(*f)), ToHex(expected)) << c.name;

    // Read back into a fresh filter of the same id, then write again.
    TSWFFilterList list;
    // Prefixing the count byte 01 turns the single record into a one-filter list, so
    // ReadFilterList has to pick the class from the record's id byte.
    ReadList(Concat(Hex("01"), FilterBytes(*f)), list);
    ASSERT_EQ(list.Count(), 1) << c.name;
    EXPECT_EQ(list.GetFilter(0).FilterId, f->FilterId) << c.name;
    EXPECT_EQ(ToHex(FilterBytes(list.GetFilter(0))), ToHex(expected)) << c.name;

    // Assign into a fresh filter of the same class gives the same record.
    auto copy = MakeFilter(f->FilterId);
    copy->Assign(*f);
    EXPECT_EQ(ToHex(FilterBytes(*copy)), ToHex(expected)) << c.name;
  }
}

TEST(Filters, StartWithTheirDefaults) {
  TSWFDropShadowFilter shadow;
  // Opaque black has alpha FF, which the record writes last, as 00 00 00 FF.
  EXPECT_EQ(shadow.DropShadowColor.GetRGBA(), 0xFF000000u);
  EXPECT_TRUE(shadow.DropShadowColor.HasAlpha);
  EXPECT_EQ(shadow.Passes, 0);
  EXPECT_EQ(TSWFBlurFilter().Passes, 1);
  EXPECT_EQ(TSWFGlowFilter().Passes, 0);
  EXPECT_EQ(TSWFBevelFilter().Passes, 0);

  TSWFGradientBevelFilter grad;
  EXPECT_EQ(grad.FilterId, 7);
  EXPECT_EQ(grad.NumColors, 2);
  // Gradient ratios and colours are numbered from 1; the two starting stops run from 0 to 255.
  EXPECT_EQ(grad.GetRatio(1), 0);
  EXPECT_EQ(grad.GetRatio(2), 255);
  ASSERT_NE(grad.FindColor(2), nullptr);
  EXPECT_TRUE(grad.FindColor(2)->HasAlpha);
  // FindColor reports only colours that exist, while GetColor creates a missing one.
  EXPECT_EQ(grad.FindColor(3), nullptr);
  // A colour made on demand has no alpha flag and is opaque.
  EXPECT_FALSE(grad.GetColor(3).HasAlpha);
  EXPECT_EQ(grad.GetColor(3).A, 255);
  grad.SetNumColors(5);
  // Raising the count past the existing stops fills the new ratios with 255.
  EXPECT_EQ(grad.GetRatio(5), 255);
}

TEST(Filters, BlurReadsPassesFromTheTopFiveBits) {
  TSWFFilterList list;
  // Count 01, id 01, then BlurX 00 00 01 00 = 1.0 and BlurY 00 00 02 00 = 2.0 in 16.16. The last
  // byte 0x1F shifted right by three gives 3 passes, and its low three bits are dropped.
  ReadList(Hex("01 01  00 00 01 00  00 00 02 00  1F"), list);
  auto& blur = dynamic_cast<TSWFBlurFilter&>(list.GetFilter(0));
  EXPECT_EQ(blur.Passes, 3);
  EXPECT_EQ(blur.BlurX, 1.0);
  EXPECT_EQ(blur.BlurY, 2.0);
}

TEST(Filters, ConvolutionValuesBeyondTheStoredOnesAreZeroAndGrowTheList) {
  TSWFConvolutionFilter f;
  // SetValue grows Matrix to index + 1, so index 1 gives two entries.
  f.SetValue(1, 3);
  EXPECT_EQ(f.Matrix.size(), 2u);
  // Reading past the end also grows the list, here to ten entries for index 9, and yields 0.
  EXPECT_EQ(f.GetValue(9), 0.0f);
  EXPECT_EQ(f.Matrix.size(), 10u);
  EXPECT_EQ(f.GetValue(1), 3.0f);
  EXPECT_THROW(f.GetValue(-1), EFlashError);
  // MaxValues itself is one past the last allowed index.
  EXPECT_THROW(f.SetValue(TSWFConvolutionFilter::MaxValues, 1), EFlashError);

  // A 0 x 0 kernel reads no values.
  TSWFFilterList list;
  // Count 1, id 5, sizes 0 and 0, divisor 1.0f, bias 0, colour bytes 01 02 03 04, and flags 01,
  // which is PreserveAlpha alone.
  ReadList(Hex("01 05 00 00  00 00 80 3F  00 00 00 00  01 02 03 04  01"), list);
  auto& read = dynamic_cast<TSWFConvolutionFilter&>(list.GetFilter(0));
  EXPECT_TRUE(read.Matrix.empty());
  EXPECT_EQ(read.Divisor, 1.0f);
  EXPECT_TRUE(read.PreserveAlpha);
  EXPECT_FALSE(read.Clamp);
  EXPECT_EQ(read.DefaultColor.GetRGBA(), 0x04030201u);
}

TEST(Filters, IndexOutsideTheStoredRangeThrows) {
  TSWFColorMatrixFilter cm;
  EXPECT_THROW(cm.GetValue(20), EFlashError);
  EXPECT_THROW(cm.SetValue(-1, 0), EFlashError);
  TSWFGradientGlowFilter g;
  EXPECT_THROW(g.GetColor(0), EFlashError);
  EXPECT_THROW(g.GetColor(16), EFlashError);
  // Gradient indexes run from 1 to 15; 0 and 16 throw.
  EXPECT_THROW(g.SetRatio(16, 1), EFlashError);
  // A count above 15 is stored but cannot be written.
  g.SetNumColors(16);
  // The range check on the count is made only when the record is written.
  EXPECT_THROW(FilterBytes(g), EFlashError);
}

TEST(Filters, GradientAssignCopiesCountRatiosAndColours) {
  TSWFGradientGlowFilter src;
  src.SetNumColors(3);
  src.GetColor(1).SetRGBA(0x80102030);
  src.SetRatio(2, 100);
  src.Angle = 0.5;
  src.Strength = 3;
  src.InnerShadow = true;
  src.Passes = 2;
  TSWFGradientGlowFilter dst;
  dst.GetColor(3).SetRGBA(0x12345678);  // overwritten by the source's (never made) colour 3
  dst.Assign(src);
  EXPECT_EQ(dst.NumColors, 3);
  EXPECT_EQ(dst.GetColor(1).GetRGBA(), 0x80102030u);
  EXPECT_EQ(dst.GetRatio(2), 100);
  // Ratio 3 comes from src, whose third stop got the default 255.
  EXPECT_EQ(dst.GetRatio(3), 255);
  EXPECT_EQ(ToHex(FilterBytes(dst)), ToHex(FilterBytes(src)));
}

TEST(Filters, ListOfEveryKindRoundTrips) {
  TSWFFilterList list;
  // Adds one filter of each id from 0 to 7 in order, so a filter's position equals its id.
  for (uint8_t id = 0; id <= 7; ++id) list.AddFilter(id);
  dynamic_cast<TSWFBlurFilter&>(list.GetFilter(1)).BlurX =
      12345.678;  // needs more bits than a float has
  // A 2 x 1 kernel makes the convolution write two values, the second being 0.25.
  dynamic_cast<TSWFConvolutionFilter&>(list.GetFilter(5)).MatrixX = 2;
  dynamic_cast<TSWFConvolutionFilter&>(list.GetFilter(5)).MatrixY = 1;
  dynamic_cast<TSWFConvolutionFilter&>(list.GetFilter(5)).SetValue(1, 0.25f);
  Bytes first = ListBytes(list);
  // The list's first byte is its count, 8.
  EXPECT_EQ(first[0], 8);

  TSWFFilterList read;
  ReadList(first, read);
  ASSERT_EQ(read.Count(), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(read.GetFilter(i).FilterId, i);
  // Writing the read list again must reproduce every byte of the first write, which exercises
  // every filter kind's reader.
  EXPECT_EQ(ToHex(ListBytes(read)), ToHex(first));
}

TEST(Filters, EmptyListWritesOneZeroByte) {
  TSWFFilterList list;
  EXPECT_EQ(ToHex(ListBytes(list)), "00");
}

TEST(Filters, UnknownIdFailsInsteadOfLosingTheRestOfTheList) {
  TSWFFilterList list;
  // Adding id 8 throws before anything is appended, so the count stays 0.
  EXPECT_THROW(list.AddFilter(8), EFlashError);
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(MakeFilter(255), nullptr);

  // Each input must end in EFlashError from ReadFilterList rather than a partial list. FF FF in
  // the convolution case promises 255 * 255 = 65025 values.
  const char* bad[] = {
      "02 01 00 00 00 00 00 00 00 00 08  09",  // second filter has id 9
      "01 01 00 00 00 00 00 00 00",            // blur cut short
      "02 01 00 00 00 00 00 00 00 00 08",      // second filter missing
      "01 04 10",                              // gradient with 16 colours
      "01 04 03 00 00 00 00",                  // gradient colours cut short
      "01 05 FF FF 00 00 00 00 00 00 00 00",   // 65025 values promised, none there
      "01 06 00 00 00 00",                     // colour matrix cut short
      "",                                      // no count
  };
  for (const char* hex : bad) {
    TSWFFilterList read;
    TMemoryStream ms(Hex(hex));
    TBitsEngine be(ms);
    EXPECT_THROW(read.ReadFilterList(be), EFlashError) << hex;
  }
}

TEST(Filters, MoreThan255FiltersCannotBeWritten) {
  TSWFFilterList list;
  // 255 is the largest count the single count byte holds, so this list still writes. AddFilter
  // accepts a 256th filter, and only the write throws.
  for (int i = 0; i < 255; ++i) list.AddFilter(filter::Blur);
  EXPECT_EQ(ListBytes(list)[0], 255);
  list.AddFilter(filter::Blur);
  EXPECT_THROW(ListBytes(list), EFlashError);
}

}  // namespace
