/*
 * Checks the record header rules with a tag that writes fixed bytes. Then checks the control tags
 * (background colour, frame label, protect, file attributes, metadata, show frame, remove object)
 * against whole-record hex, required versions and read-back. Each table row's factory is called
 * once for the tag that is written and once for the object its body is read into. Further tests
 * cover text encoding, the Protect password hash, Assign, and bodies cut short or claiming more
 * bytes than they hold.
 */
#include <functional>
#include <memory>

#include "TestUtil.h"
#include "output/SWFmd5.h"
#include "swf/ControlTags.h"
#include "swf/SWFConst.h"

namespace {

// A tag whose body is given bytes, to test the record-header rule alone.
class TRawTag : public TSWFObject {
 public:
  // WriteBody writes the stored bytes for any code; whether they reach the record is up to the
  // header writer, as the End and ShowFrame rows show.
  TRawTag(uint16_t code, Bytes body) : body_(std::move(body)) { TagCode = code; }
  void WriteBody(TBitsEngine& be) override { be.WriteBytes(body_.data(), body_.size()); }

 private:
  Bytes body_;
};

std::string Repeat(const char* hex, int times) {
  std::string s;
  // Joins the copies with single spaces, the spacing of ToHex.
  for (int i = 0; i < times; ++i) s += std::string(i ? " " : "") + hex;
  return s;
}

TEST(TagHeader, ShortAndLongForms) {
  // The header is a UI16 of code shifted left six bits plus length. A length of 63 or more, or one
  // of the four codes marked always long, sets the low bits to 0x3F and adds a UI32 length. End
  // and ShowFrame records carry no body even when given bytes.
  struct Case {
    const char* name;
    uint16_t code;
    Bytes body;
    std::string hex;
  } cases[] = {
      {"End", tag::End, Hex("01 02"), "00 00"},
      {"ShowFrame", tag::ShowFrame, Hex("01 02"), "40 00"},
      {"62-byte body, short form", tag::DefineShape, Bytes(62, 0xAA), "BE 00 " + Repeat("AA", 62)},
      {"63-byte body, long form", tag::DefineShape, Bytes(63, 0xAA),
       "BF 00 3F 00 00 00 " + Repeat("AA", 63)},
      {"empty body", tag::Protect, Bytes{}, "00 06"},
      {"DefineBitsLossless always long", tag::DefineBitsLossless,
       Hex("00 01 02 03 04 05 06 07 08 09"), "3F 05 0A 00 00 00 00 01 02 03 04 05 06 07 08 09"},
      {"DefineBitsLossless2 always long", tag::DefineBitsLossless2, Hex("07"),
       "3F 09 01 00 00 00 07"},
      {"SoundStreamBlock always long", tag::SoundStreamBlock, Hex("07"), "FF 04 01 00 00 00 07"},
      {"DefineVideoStream always long", tag::DefineVideoStream, Bytes{}, "3F 0F 00 00 00 00"},
  };
  for (auto& c : cases) {
    TRawTag t(c.code, c.body);
    EXPECT_EQ(ToHex(WriteToBytes(t)), c.hex) << c.name;
  }
  // Code 0 is End, written as a bare two-byte header.
  TSWFObject plain;  // code 0
  EXPECT_EQ(ToHex(WriteToBytes(plain)), "00 00");
  TSWFShowFrame show;
  // ShowFrame writes no body whatever BodySize says, and the write does not reset BodySize.
  show.BodySize = 77;
  EXPECT_EQ(ToHex(WriteToBytes(show)), "40 00");
  EXPECT_EQ(show.BodySize, 77u);  // left as it was
}

// A row of the control-tag table, whose make is called again for the read-back target.
struct TagCase {
  const char* name;
  std::function<std::unique_ptr<TSWFObject>()> make;
  const char* hex;  // the whole record
  uint8_t version;  // RequiredVersion
};

TEST(ControlTags, WriteTheirBodiesAndReadThemBack) {
  // FrameLabel is code 43; with the 6-byte body "Intro" plus terminator, 43 << 6 + 6 = 0xAC6 gives
  // C6 0A.
  const TagCase cases[] = {
      {"black background", [] { return std::make_unique<TSWFSetBackgroundColor>(); },
       "43 02 00 00 00", 1},
      {"coloured background",
       [] {
         auto t = std::make_unique<TSWFSetBackgroundColor>();
         t->Color.SetRGB(MakeRGBRec(0x12, 0x34, 0x56));
         return t;
       },
       "43 02 12 34 56", 1},
      {"frame label", [] { return std::make_unique<TSWFFrameLabel>("Intro"); },
       "C6 0A 49 6E 74 72 6F 00", 3},
      {"named anchor",
       [] {
         auto t = std::make_unique<TSWFFrameLabel>("Intro");
         // The anchor flag adds a trailing 01 byte and raises the required version from 3 to 6.
         t->NamedAnchor = true;
         return t;
       },
       "C7 0A 49 6E 74 72 6F 00 01", 6},
      {"frame label keeps ANSI bytes", [] { return std::make_unique<TSWFFrameLabel>("\xE9t\xE9"); },
       "C4 0A E9 74 E9 00", 3},
      {"empty protect", [] { return std::make_unique<TSWFProtect>(); }, "00 06", 2},
      {"protect with a hash",
       [] {
         auto t = std::make_unique<TSWFProtect>();
         // The body is two zero bytes, the 28-character hash and a terminating zero, 31 bytes; a
         // hash raises the version from 2 to 5.
         t->Hash = "$1$ab$0STe/xEPwcETOjFbdnO4T/";
         return t;
       },
       "1F 06 00 00 24 31 24 61 62 24 30 53 54 65 2F 78 45 50 77 63 45 54 4F 6A 46 62 64 6E 4F 34 "
       "54 2F 00",
       5},
      {"file attributes, metadata",
       [] {
         auto t = std::make_unique<TSWFFileAttributes>();
         // HasMetadata sets 0x10 and UseNetwork 0x01 in the first flag byte; three zero bytes
         // follow.
         t->HasMetadata = true;
         return t;
       },
       "44 11 10 00 00 00", 8},
      {"file attributes, network",
       [] {
         auto t = std::make_unique<TSWFFileAttributes>();
         t->UseNetwork = true;
         return t;
       },
       "44 11 01 00 00 00", 8},
      {"file attributes, both",
       [] {
         auto t = std::make_unique<TSWFFileAttributes>();
         t->HasMetadata = t->UseNetwork = true;
         return t;
       },
       "44 11 11 00 00 00", 8},
      {"metadata in UTF-8",
       [] {
         auto t = std::make_unique<TSWFMetadata>();
         // Metadata is written as UTF-8, so E9 becomes C3 A9, while the frame label above writes
         // E9 unchanged.
         t->Metadata = "<x>\xE9</x>";
         return t;
       },
       "4A 13 3C 78 3E C3 A9 3C 2F 78 3E 00", 8},
      {"show frame", [] { return std::make_unique<TSWFShowFrame>(); }, "40 00", 1},
      {"remove depth 2", [] { return std::make_unique<TSWFRemoveObject2>(2); }, "02 07 02 00", 3},
      {"remove depth 0x1234", [] { return std::make_unique<TSWFRemoveObject2>(0x1234); },
       "02 07 34 12", 3},
  };
  for (const auto& c : cases) {
    auto tag = c.make();
    EXPECT_EQ(ToHex(WriteToBytes(*tag)), c.hex) << c.name;
    EXPECT_EQ(tag->RequiredVersion(), c.version) << c.name;
    // Round trip: the body read back into a fresh object writes the same bytes.
    Bytes first = WriteToBytes(*tag);
    TMemoryStream ms(first);
    TBitsEngine be(ms);
    // HeaderLength is 2 or 6, so the body starts that far into the record.
    TSWFTagHeader h = ReadTagHeader(be);
    EXPECT_EQ(h.Code, tag->TagCode) << c.name;
    // The read target comes from the same factory; writing it after the read must give the
    // original record.
    std::unique_ptr<TSWFObject> blank = c.make();
    ReadTagBody(*blank, first.data() + h.HeaderLength, h.Length);
    EXPECT_EQ(ToHex(WriteToBytes(*blank)), c.hex) << c.name << " (read back)";
  }
}

TEST(ControlTags, RoundTripsThroughTheirOwnReaders) {
  TSWFFrameLabel label("Scene \xC4");
  label.NamedAnchor = true;
  RoundTrip(label);
  TSWFMetadata meta;
  meta.Metadata = "<rdf>\x80 \xE9\xFC</rdf>";
  RoundTrip(meta);
  TSWFMetadata metaBack;
  RoundTrip(meta, metaBack);
  EXPECT_EQ(metaBack.Metadata, meta.Metadata);  // held as ANSI again
  // An overlong UTF-8 zero in a body read does not end the text early when it
  // is written again.
  Bytes overlong = Hex("C0 80 41 00");
  TSWFMetadata odd;
  // The overlong C0 80 is kept as the two bytes C0 80 rather than decoded to a zero, so the A
  // after it survives. Written again, C0 becomes C3 80 and 80 becomes E2 82 AC.
  ReadTagBody(odd, overlong.data(), static_cast<uint32_t>(overlong.size()));
  EXPECT_EQ(odd.Metadata,
            "\xC0\x80"
            "A");
  EXPECT_EQ(ToHex(BodyOf(odd)), "C3 80 E2 82 AC 41 00");
  // A hash longer than a byte can count.
  TSWFProtect longHash;
  // 300 characters is more than 255, so the hash length cannot be held in a single byte.
  longHash.Hash = std::string(300, 'h');
  TSWFProtect longBack;
  RoundTrip(longHash, longBack);
  EXPECT_EQ(longBack.Hash, longHash.Hash);
}

TEST(ControlTags, ProtectHashesThePasswordAtEveryWrite) {
  TSWFProtect p;
  p.Password = "secret";
  EXPECT_EQ(p.RequiredVersion(), 5);
  // The hash is made during the write and stored in Hash; the body is two zero bytes, 28 hash
  // characters and a zero.
  Bytes body = BodyOf(p);
  ASSERT_EQ(body.size(), 31u);
  EXPECT_EQ(ToHex(Bytes(body.begin(), body.begin() + 2)), "00 00");
  EXPECT_EQ(body.back(), 0);
  std::string hash(body.begin() + 2, body.end() - 1);
  EXPECT_EQ(hash, p.Hash);
  // The salt is the two characters after the three-character prefix, and MD5Crypt with it gives
  // the same hash.
  EXPECT_EQ(MD5Crypt("secret", hash.substr(3, 2)), hash);
  Bytes record = WriteToBytes(p);
  EXPECT_EQ(ToHex(Bytes(record.begin(), record.begin() + 4)), "1F 06 00 00");
  // WriteToBytes hashes again and updates Hash, which still checks against the password under its
  // own salt.
  EXPECT_EQ(MD5Crypt("secret", p.Hash.substr(3, 2)), p.Hash);

  TSWFProtect reader;
  // The header is the two-byte form since 31 is under 63, so the body starts at offset 2.
  ReadTagBody(reader, record.data() + 2, static_cast<uint32_t>(record.size() - 2));
  EXPECT_EQ(reader.Hash, p.Hash);
  // Only the hash is read; Password stays empty.
  EXPECT_TRUE(reader.Password.empty());
}

TEST(ControlTags, AssignCopiesFieldsAndKeepsTheTagCode) {
  TSWFFrameLabel a("one");
  a.NamedAnchor = true;
  a.BodySize = 9;
  TSWFFrameLabel b;
  b.TagCode = 99;
  b.Assign(a);
  EXPECT_EQ(b.Name, "one");
  EXPECT_TRUE(b.NamedAnchor);
  EXPECT_EQ(b.BodySize, 9u);
  // Assign copies BodySize along with the fields but leaves the destination's tag code at 99.
  EXPECT_EQ(b.TagCode, 99);

  TSWFSetBackgroundColor c1, c2;
  c1.Color.SetRGB(MakeRGBRec(1, 2, 3));
  c2.Assign(c1);
  EXPECT_EQ(c2.Color.GetRGB(), MakeRGBRec(1, 2, 3));

  TSWFProtect p1, p2;
  p1.Password = "pw";
  p1.Hash = "h";
  p2.Assign(p1);
  EXPECT_EQ(p2.Password, "pw");
  EXPECT_EQ(p2.Hash, "h");

  TSWFFileAttributes f1, f2;
  f1.UseNetwork = true;
  f2.Assign(f1);
  EXPECT_TRUE(f2.UseNetwork);
  EXPECT_FALSE(f2.HasMetadata);

  TSWFMetadata m1, m2;
  m1.Metadata = "<m/>";
  m2.Assign(m1);
  EXPECT_EQ(m2.Metadata, "<m/>");
}

// Bodies cut short or lying about their length end with a stream error and
// never read past what they hold.
TEST(ControlTags, HostileBodiesEndWithAnError) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSWFObject>()> make;
    const char* body;
  } cases[] = {
      {"background of two bytes", [] { return std::make_unique<TSWFSetBackgroundColor>(); },
       "00 00"},
      {"label without terminator", [] { return std::make_unique<TSWFFrameLabel>(); }, "41 42"},
      {"protect of one byte", [] { return std::make_unique<TSWFProtect>(); }, "00"},
      {"file attributes of one byte", [] { return std::make_unique<TSWFFileAttributes>(); }, "10"},
      {"metadata without terminator", [] { return std::make_unique<TSWFMetadata>(); }, "3C 78"},
  };
  for (const auto& c : cases) {
    auto tag = c.make();
    Bytes body = Hex(c.body);
    EXPECT_THROW(ReadTagBody(*tag, body.data(), static_cast<uint32_t>(body.size())), EStreamError)
        << c.name;
  }

  // A Protect body length beyond the stream is refused before anything is read.
  TMemoryStream ms(Hex("00 00 41 42 00"));
  TBitsEngine be(ms);
  TSWFProtect p;
  // A body length far beyond the five-byte stream throws before the stream position moves.
  p.BodySize = 0xFFFFFFF0u;
  EXPECT_THROW(p.ReadBody(be), EStreamError);
  EXPECT_EQ(ms.Position(), 0);

  // The hash stops at its terminator; the fixed count stays inside the body.
  Bytes body = Hex("00 00 41 42 00 43");
  TSWFProtect q;
  // After the two fixed bytes the hash runs to its zero; the trailing 43 is left unread.
  ReadTagBody(q, body.data(), static_cast<uint32_t>(body.size()));
  EXPECT_EQ(q.Hash, "AB");

  // A frame label followed by more than one byte has no anchor flag.
  Bytes label = Hex("41 00 01 01");
  TSWFFrameLabel l;
  // After the name come two bytes; only a single trailing byte is taken as the anchor flag.
  ReadTagBody(l, label.data(), static_cast<uint32_t>(label.size()));
  EXPECT_EQ(l.Name, "A");
  EXPECT_FALSE(l.NamedAnchor);
}

}  // namespace
