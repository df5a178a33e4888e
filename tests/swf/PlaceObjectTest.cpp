/*
 * Checks that PlaceObject2 and PlaceObject3 tags write bodies that follow their flags byte for
 * byte, read those bodies back to the same bytes, and keep their flags, versions and copies
 * consistent. Most write cases go through BodyRoundTrip. It writes a tag, reads that body into a
 * fresh tag of the same class, SWF version, tag code and PlaceObject2 form, and requires the fresh
 * tag to write identical bytes. Read tests feed hex bodies to ReadTagBody, or to ReadBody on a bit
 * engine over a memory stream. They check the fields, the stream position, and EFlashError on
 * short or oversized input.
 */
#include <functional>
#include <memory>

#include "TestUtil.h"
#include "swf/PlaceTags.h"
#include "swf/SWFConst.h"

namespace {

// A fresh tag set up to read what tag wrote: same class, version and form.
std::unique_ptr<TSWFPlaceObject2> FreshLike(const TSWFPlaceObject2& tag) {
  std::unique_ptr<TSWFPlaceObject2> fresh;
  // A PlaceObject3 must be read by a PlaceObject3 with the same SaveAsPlaceObject2 value. That
  // flag decides whether the second flag byte, class name, filters and blend mode are in the body
  // at all, so a mismatched reader would split the bytes differently.
  if (auto* po3 = dynamic_cast<const TSWFPlaceObject3*>(&tag)) {
    auto f = std::make_unique<TSWFPlaceObject3>();
    f->SaveAsPlaceObject2 = po3->SaveAsPlaceObject2;
    fresh = std::move(f);
  } else {
    fresh = std::make_unique<TSWFPlaceObject2>();
  }
  // Reading depends on the version: the class name is read only from version 9 on, as
  // ClassNameIsReadFromVersion9On shows. So the reader takes the writer's version.
  fresh->SWFVersion = tag.SWFVersion;
  fresh->TagCode = tag.TagCode;
  return fresh;
}

// Writes tag, reads the body into a fresh tag, writes that again; both
// writes must be equal. Returns the body of the first write.
Bytes BodyRoundTrip(TSWFPlaceObject2& tag) {
  Bytes first = BodyOf(tag);
  auto fresh = FreshLike(tag);
  ReadTagBody(*fresh, first.data(), static_cast<uint32_t>(first.size()));
  // A field lost or misread on the way back shows up here as differing bytes, even when the first
  // write matches the expected hex.
  EXPECT_EQ(ToHex(BodyOf(*fresh)), ToHex(first));
  return first;
}

// One table row holds a label printed on failure, a factory for the tag, and the expected body as
// hex bytes, where extra spaces are allowed.
struct Case {
  const char* name;
  std::function<std::unique_ptr<TSWFPlaceObject2>()> make;
  const char* body;
};

// The row lambdas take auto&, so the same form of setup code serves both PO2 and PO3.
std::unique_ptr<TSWFPlaceObject2> PO2(std::function<void(TSWFPlaceObject2&)> setup) {
  auto t = std::make_unique<TSWFPlaceObject2>();
  setup(*t);
  return t;
}

std::unique_ptr<TSWFPlaceObject2> PO3(std::function<void(TSWFPlaceObject3&)> setup) {
  auto t = std::make_unique<TSWFPlaceObject3>();
  setup(*t);
  return t;
}

// In the first flag byte, bit 0 is Move, bit 1 character, bit 2 matrix, bit 3 colour transform,
// bit 4 ratio, bit 5 name, bit 6 clip depth and bit 7 clip actions. So character plus matrix is
// 0x06, and every bit but clip actions is 0x7F.
TEST(PlaceObject, BodiesFollowTheFlags) {
  const Case cases[] = {
      {"move only: 3-byte body",
       [] {
         return PO2([](auto& t) {
           t.Move = true;
           t.Depth = 1;
         });
       },
       "01 01 00"},
      {"character and scale: flags 06",
       [] {
         // C9 47 AE 51 EB 80 breaks down as: scale present, a 5-bit width of 18 (83886 is below
         // 2^17, plus a sign bit), two 18-bit scales, no rotation and a translate width of 0. That
         // is 48 bits in all.
         return PO2([](auto& t) {
           t.Depth = 1;
           t.SetCharacterId(1);
           t.GetMatrix().SetScale(1.28, 1.28);  // 83886 = 0x147AE in both fields
         });
       },
       "06 01 00 01 00 C9 47 AE 51 EB 80"},
      {"replacing: flags 07",
       [] {
         return PO2([](auto& t) {
           t.Depth = 1;
           t.SetCharacterId(1);
           t.GetMatrix().SetScale(1.28, 1.28);
           // Move together with a character adds bit 0 to 0x06, giving 0x07.
           t.Move = true;
         });
       },
       "07 01 00 01 00 C9 47 AE 51 EB 80"},
      {"every PlaceObject2 field in order",
       [] {
         return PO2([](auto& t) {
           t.Move = true;
           t.Depth = 2;
           t.SetCharacterId(3);
           // GetMatrix alone turns the matrix flag on, so an identity matrix goes out as the
           // single byte 00: no scale, no rotation, translate width 0.
           t.GetMatrix();
           // 95 40 00 00 is add terms only, width 5 (10 needs 4 bits plus sign), then R = 10 and
           // G, B, A = 0 in 5 bits each, padded to four bytes.
           t.GetColorTransform().SetAddR(10);
           t.SetRatio(0x1234);
           t.SetName("ab");
           t.SetClipDepth(5);
         });
       },
       "7F 02 00 03 00 00 95 40 00 00 34 12 61 62 00 05 00"},
      {"colour transform without alpha is written with neutral alpha terms",
       [] {
         return PO2([](auto& t) {
           t.Depth = 1;
           t.GetColorTransform().SetMultR(128);
           // 68 80 00 00 04 00 decodes as multiply terms only, width 10, R = 128, G = B = 0 and an
           // alpha multiplier of 256. The 256 is what needs 10 signed bits; 128 alone would fit in
           // 9.
           t.ColorTransform->HasAlpha = false;
         });
       },
       "08 01 00 68 80 00 00 04 00"},
      {"name bytes unconverted",
       [] {
         return PO2([](auto& t) {
           t.Depth = 1;
           t.SetName("\xE9");
         });
       },
       "20 01 00 E9 00"},
      {"clip actions without a record are not written",
       [] {
         return PO2([](auto& t) {
           t.Depth = 1;
           // Clip actions exist but hold no record, so bit 7 stays clear and nothing follows the
           // depth.
           t.GetClipActions();
         });
       },
       "00 01 00"},
      {"PlaceObject3 with only bitmap caching",
       [] {
         return PO3([](auto& t) {
           t.Depth = 1;
           // PlaceObject3 bodies start with two flag bytes. In the second, 0x01 is filters, 0x02
           // blend mode, 0x04 bitmap caching, 0x08 class name and 0x10 image, as the rows below
           // produce.
           t.HasCacheAsBitmap = true;
         });
       },
       "00 04 01 00"},
      {"PlaceObject3 blend mode",
       [] {
         return PO3([](auto& t) {
           t.Depth = 1;
           t.HasBlendMode = true;
           t.BlendMode = 2;
         });
       },
       "00 02 01 00 02"},
      {"PlaceObject3 filter list of one blur",
       [] {
         return PO3([](auto& t) {
           t.Depth = 1;
           // The filter list is count 1, filter id 01, two four-byte fixed blur values of 0, then
           // 08: one pass in the top five bits.
           t.GetFilterList().AddFilter(filter::Blur);
         });
       },
       "00 01 01 00  01  01 00 00 00 00 00 00 00 00 08"},
      {"PlaceObject3 empty filter list is not written",
       [] {
         return PO3([](auto& t) {
           t.Depth = 1;
           t.GetFilterList();
         });
       },
       "00 00 01 00"},
      {"PlaceObject3 class name right after depth",
       [] {
         return PO3([](auto& t) {
           t.SWFVersion = 9;
           t.Depth = 1;
           t.SetCharacterId(7);
           // The class name sits between the depth and the character id: "Ab", its 00, then 07 00.
           t.SetClassName("Ab");
         });
       },
       "02 08 01 00 41 62 00 07 00"},
      {"PlaceObject3 image with character writes an empty class name",
       [] {
         return PO3([](auto& t) {
           t.SWFVersion = 9;
           t.Depth = 1;
           t.SetCharacterId(7);
           // An image with a character sets 0x10 and writes an empty class name, the lone 00
           // before the character id.
           t.HasImage = true;
         });
       },
       "02 10 01 00 00 07 00"},
      {"PlaceObject3 fields in order: flags, depth, name, character, ..., filters, blend",
       [] {
         return PO3([](auto& t) {
           t.SWFVersion = 9;
           t.Depth = 3;
           t.SetClassName("C");
           t.SetCharacterId(2);
           t.SetName("n");
           t.HasCacheAsBitmap = true;
           t.HasBlendMode = true;
           t.BlendMode = 14;
           // 0x22 is character plus name, and 0x0F is filters, blend mode, caching and class name.
           // Caching adds no byte here: the blend mode 0E is last.
           t.GetFilterList().AddFilter(filter::Blur);
         });
       },
       "22 0F 03 00 43 00 02 00 6E 00  01 01 00 00 00 00 00 00 00 00 08  0E"},
      {"saved as PlaceObject2: no second flag byte, class name, filters or blend mode",
       [] {
         return PO3([](auto& t) {
           t.SWFVersion = 9;
           // The PlaceObject2 form drops everything from the second flag byte on. Only the
           // character flag 0x02 and its id remain, and the image, class name, caching, blend and
           // filters leave no trace.
           t.SaveAsPlaceObject2 = true;
           t.Depth = 1;
           t.SetCharacterId(7);
           t.SetClassName("Ab");
           t.HasImage = true;
           t.HasCacheAsBitmap = true;
           t.HasBlendMode = true;
           t.BlendMode = 3;
           t.GetFilterList().AddFilter(filter::Blur);
         });
       },
       "02 01 00 07 00"},
  };
  for (const auto& c : cases) {
    auto tag = c.make();
    // Each row is written, read and rewritten before the first write is compared with the table,
    // so both directions are checked.
    EXPECT_EQ(ToHex(BodyRoundTrip(*tag)), ToHex(Hex(c.body))) << c.name;
  }
}

TEST(PlaceObject, RecordHeaderAndDefaults) {
  TSWFPlaceObject2 po2;
  EXPECT_EQ(po2.TagCode, tag::PlaceObject2);
  po2.Move = true;
  po2.Depth = 1;
  // The short record header is a little-endian UI16 of code * 64 + length: 26 * 64 + 3 = 0x0683,
  // written 83 06.
  EXPECT_EQ(ToHex(WriteToBytes(po2)), "83 06 01 01 00");

  TSWFPlaceObject3 po3;
  EXPECT_EQ(po3.TagCode, tag::PlaceObject3);
  EXPECT_EQ(po3.SWFVersion, 8);
  EXPECT_EQ(po3.RequiredVersion(), 8);
  po3.HasCacheAsBitmap = true;
  po3.Depth = 1;
  // 70 * 64 + 4 = 0x1184, one byte longer for the second flag byte.
  EXPECT_EQ(ToHex(WriteToBytes(po3)), "84 11 00 04 01 00");
  TSWFPlaceObject3 fresh;
  // RoundTrip covers the whole record, header included.
  RoundTrip(po3, fresh);
}

TEST(PlaceObject, RequiredVersion) {
  TSWFPlaceObject2 po2;
  EXPECT_EQ(po2.RequiredVersion(), 3);
  // For the version, clip actions count as soon as the object exists, although the body writes
  // nothing for them.
  po2.GetClipActions();  // no record: still counts
  po2.SWFVersion = 4;
  // With clip actions the result is 5 at SWFVersion 4 and follows SWFVersion at 7.
  EXPECT_EQ(po2.RequiredVersion(), 5);
  po2.SWFVersion = 7;
  EXPECT_EQ(po2.RequiredVersion(), 7);

  TSWFPlaceObject3 po3;
  po3.GetClipActions();
  EXPECT_EQ(po3.RequiredVersion(), 8);
  po3.SetClassName("X");
  EXPECT_EQ(po3.RequiredVersion(), 9);
  // Clearing the class name leaves HasImage alone to keep version 9.
  po3.SetClassName("");
  po3.HasImage = true;
  EXPECT_EQ(po3.RequiredVersion(), 9);
}

TEST(PlaceObject, SettersAndGetters) {
  TSWFPlaceObject3 t;
  t.SetName("x");
  EXPECT_TRUE(t.HasName);
  t.SetName("");
  // An empty name counts as no name.
  EXPECT_FALSE(t.HasName);
  t.GetMatrix();
  t.HasMatrix = false;
  t.GetMatrix();  // every call sets the flag
  EXPECT_TRUE(t.HasMatrix);
  // A fresh colour transform starts with alpha terms on.
  EXPECT_TRUE(t.GetColorTransform().HasAlpha);
  t.GetClipActions();
  t.HasClipActions = false;
  t.GetClipActions();  // only making it sets the flag
  EXPECT_FALSE(t.HasClipActions);
  t.GetFilterList();
  t.HasFilterList = false;
  // The filter list acts like clip actions: only creating it sets the flag.
  t.GetFilterList();
  EXPECT_FALSE(t.HasFilterList);
}

// Reads body (as the tag body of BodySize bytes) with a PlaceObject3 at the
// given version.
void ReadPO3(TSWFPlaceObject3& t, uint8_t version, const char* body) {
  Bytes b = Hex(body);
  t.SWFVersion = version;
  ReadTagBody(t, b.data(), static_cast<uint32_t>(b.size()));
}

TEST(PlaceObject, ClassNameIsReadFromVersion9On) {
  TSWFPlaceObject3 v8;
  // At version 8 the 0x18 bits (class name and image) are not kept: no class name is read, both
  // flags come out clear, and the two bytes after the depth are the character id.
  ReadPO3(v8, 8, "02 18 01 00 07 00");
  EXPECT_FALSE(v8.HasClassName);
  EXPECT_FALSE(v8.HasImage);
  EXPECT_EQ(v8.CharacterId, 7);

  TSWFPlaceObject3 v9;
  ReadPO3(v9, 9, "02 08 01 00 41 00 07 00");
  EXPECT_TRUE(v9.HasClassName);
  EXPECT_EQ(v9.ClassName, "A");
  EXPECT_EQ(v9.CharacterId, 7);

  TSWFPlaceObject3 v10;
  // Versions above 9 read the class name the same way.
  ReadPO3(v10, 10, "02 08 01 00 41 00 07 00");
  EXPECT_EQ(v10.ClassName, "A");
  EXPECT_EQ(v10.CharacterId, 7);
}

TEST(PlaceObject, ReadsFieldsBack) {
  TSWFPlaceObject3 t;
  // The layout is: flags FF and 07, depth 5, character 9, matrix 00, colour transform, ratio, name
  // "ab", clip depth 5, filter count 0, blend mode 3. Then come the clip actions: reserved 00 00,
  // four bytes of event flags, and four zero bytes of end flags.
  ReadPO3(t, 8,
          "FF 07 05 00  09 00  00  95 40 00 00  34 12  61 62 00  05 00  00  03  "
          "00 00  00 00 00 00  00 00 00 00");
  EXPECT_TRUE(t.Move);
  EXPECT_EQ(t.Depth, 5);
  EXPECT_EQ(t.CharacterId, 9);
  ASSERT_TRUE(t.Matrix);
  EXPECT_FALSE(t.Matrix->HasScale);
  ASSERT_TRUE(t.ColorTransform);
  EXPECT_EQ(t.ColorTransform->AddR, 10);
  EXPECT_EQ(t.Ratio, 0x1234);
  EXPECT_EQ(t.Name, "ab");
  EXPECT_EQ(t.ClipDepth, 5);
  EXPECT_TRUE(t.HasCacheAsBitmap);
  EXPECT_TRUE(t.HasBlendMode);
  EXPECT_TRUE(t.HasFilterList);
  ASSERT_TRUE(t.Filters);
  // A read list with count 0 is kept as an empty object, although writing an empty list leaves it
  // out.
  EXPECT_EQ(t.Filters->Count(), 0);
  EXPECT_EQ(t.BlendMode, 3);
  // Clip actions flagged, but the 0 flags close the list at once.
  EXPECT_FALSE(t.HasClipActions);
}

TEST(PlaceObject, BodyLongerThanItsFieldsIsSkippedToItsEnd) {
  // Body of 5 bytes (move, depth 1, two spare bytes), then the next tag.
  TMemoryStream ms(Hex("01 01 00 AA BB  40 00"));
  TBitsEngine be(ms);
  TSWFPlaceObject2 t;
  // BodySize is set by hand because ReadBody runs without a record header.
  t.BodySize = 5;
  t.ReadBody(be);
  EXPECT_EQ(t.Depth, 1);
  // The two spare bytes are skipped, leaving the stream at the next tag's header 40 00.
  EXPECT_EQ(ms.Position(), 5);
}

TEST(PlaceObject, BodyShorterThanItsFieldsFails) {
  // Depth cut short; a body size beyond the data left.
  TSWFPlaceObject2 a;
  Bytes b = Hex("01 01");
  // After flags 01 there is only one byte of the two-byte depth.
  EXPECT_THROW(ReadTagBody(a, b.data(), 2), EFlashError);
  TMemoryStream ms(Hex("01 01 00"));
  TBitsEngine be(ms);
  TSWFPlaceObject2 c;
  // The fields would fit in the three bytes, yet a size far beyond the stream must still fail.
  c.BodySize = 0xFFFFFFF0;
  EXPECT_THROW(c.ReadBody(be), EFlashError);
}

TEST(PlaceObject, MatrixTheWriterCannotEncodeIsRefused) {
  // Scale X = -2^30 in a 31-bit field: valid to read, but 32 bits by the bit
  // count rule when written.
  TSWFPlaceObject2 t;
  // 0xFE is scale present, width 31, then the first two scale bits 1 and 0. With the zeros that
  // follow, ScaleX is a 1 followed by thirty zeros, which is -2^30.
  Bytes body = Hex("04 01 00  FE 00 00 00 00 00 00 00 00 00");
  EXPECT_THROW(ReadTagBody(t, body.data(), static_cast<uint32_t>(body.size())), EFlashError);
  // One less in magnitude is fine.
  Bytes ok = Hex("04 01 00  FE 00 00 00 08 00 00 00 00 00");
  // The 08 puts a 1 in the last of the 31 bits, giving -2^30 + 1.
  ReadTagBody(t, ok.data(), static_cast<uint32_t>(ok.size()));
  EXPECT_EQ(t.Matrix->ScaleX, -(1 << 30) + 1);
}

TEST(PlaceObject, EveryCutOfAFullBodyFailsCleanly) {
  // Every version 9 field is set, and filter ids 0 through 7 add one filter of each kind, so the
  // cuts fall inside every kind of field.
  TSWFPlaceObject3 t;
  t.SWFVersion = 9;
  t.Depth = 3;
  t.SetClassName("Cls");
  t.SetCharacterId(2);
  t.GetMatrix().SetScale(2, 3);
  t.GetMatrix().SetRotate(0.5, -0.5);
  t.GetMatrix().SetTranslate(-100, 2000);
  t.GetColorTransform().SetMultA(100);
  t.GetColorTransform().SetAddG(-20);
  t.SetRatio(9);
  t.SetName("name");
  t.SetClipDepth(4);
  t.HasBlendMode = true;
  t.BlendMode = 5;
  auto& list = t.GetFilterList();
  for (uint8_t id = 0; id <= 7; ++id) list.AddFilter(id);
  Bytes body = BodyRoundTrip(t);
  // Every prefix shorter than the body, down to zero bytes, must end in EFlashError; n is printed
  // to locate a failing cut.
  for (std::size_t n = 0; n < body.size(); ++n) {
    TSWFPlaceObject3 cut;
    cut.SWFVersion = 9;
    EXPECT_THROW(ReadTagBody(cut, body.data(), static_cast<uint32_t>(n)), EFlashError) << n;
  }
}

TEST(PlaceObject, AssignCopiesEveryField) {
  TSWFPlaceObject3 src;
  src.SWFVersion = 9;
  src.Move = true;
  src.Depth = 3;
  src.SetClassName("Cls");
  src.SetCharacterId(2);
  src.GetMatrix().SetScale(2, 3);
  src.GetColorTransform().SetAddG(-20);
  src.SetRatio(9);
  src.SetName("name");
  src.SetClipDepth(4);
  src.HasCacheAsBitmap = true;
  src.HasBlendMode = true;
  src.BlendMode = 5;
  src.HasImage = true;
  src.GetFilterList().AddFilter(filter::Glow);
  dynamic_cast<TSWFGlowFilter&>(src.Filters->GetFilter(0)).Strength = 2.5;
  src.GetFilterList().AddFilter(filter::GradientBevel);
  src.SaveAsPlaceObject2 = false;

  TSWFPlaceObject3 dst;
  dst.GetFilterList().AddFilter(filter::Blur);  // replaced
  dst.SaveAsPlaceObject2 = true;                // not copied
  dst.Assign(src);
  // SaveAsPlaceObject2 is switched off again so that both tags write the PlaceObject3 form before
  // their bodies are compared.
  EXPECT_TRUE(dst.SaveAsPlaceObject2);
  dst.SaveAsPlaceObject2 = false;
  EXPECT_EQ(dst.Filters->Count(), 2);
  // Equal bodies show the glow strength and the gradient bevel filter came across.
  EXPECT_EQ(ToHex(BodyOf(dst)), ToHex(BodyOf(src)));
  EXPECT_EQ(dst.SWFVersion, 9);

  // Flags the source has clear are cleared; a matrix the source holds but
  // does not write stays off.
  TSWFPlaceObject2 plain;
  plain.Depth = 8;
  plain.GetMatrix().SetScale(1, 1);
  // The matrix is held but flagged off.
  plain.HasMatrix = false;
  dst.Assign(plain);
  EXPECT_FALSE(dst.HasCharacter);
  EXPECT_FALSE(dst.HasName);
  EXPECT_FALSE(dst.HasRatio);
  EXPECT_FALSE(dst.HasClipDepth);
  EXPECT_FALSE(dst.HasColorTransform);
  EXPECT_FALSE(dst.HasMatrix);
  // Only the PlaceObject2 part of a PlaceObject2 source is copied.
  EXPECT_TRUE(dst.HasBlendMode);
  EXPECT_EQ(dst.Depth, 8);
}

}  // namespace
