/*
 * Tests the sound and video-frame tag classes in five ways: exact output bytes, the file version
 * each tag needs, copying by Assign and DeepAssign, reading bodies back, and errors on short or
 * cut bodies. Small factories build each tag with chosen fields and fill its data from a hex
 * string. Write cases pair a factory with a blank factory of the same kind and the expected hex of
 * the whole tag. A stream block's body layout depends on its compression, so its blank factory
 * captures that value instead of building a default tag.
 */
#include <functional>
#include <memory>

#include "DataTagsTestUtil.h"
#include "TestUtil.h"
#include "swf/SoundTags.h"

namespace {

using namespace datatags;

// Returns a default-built tag through the base pointer, so it fits the blank-factory slot of the
// case tables and loops.
template <typename T>
std::unique_ptr<TSWFObject> Blank() {
  return std::make_unique<T>();
}

// Builds a DefineSound with id 1 and the given header fields, then fills its data from hex, so
// each case states every field it relies on.
std::unique_ptr<TSWFDefineSound> Sound(uint8_t format, uint8_t rate, bool size, bool type,
                                       uint32_t count, int16_t seek, const std::string& data) {
  auto t = std::make_unique<TSWFDefineSound>();
  t->SoundId = 1;
  t->SoundFormat = format;
  t->SoundRate = rate;
  t->SoundSize = size;
  t->SoundType = type;
  t->SoundSampleCount = count;
  t->SeekSamples = seek;
  Fill(*t, data);
  return t;
}

// Defaults to SoundStreamHead2, and the shared field names let it build a SoundStreamHead too.
// Playback rate, size and type copy the stream values, so a case that needs them to differ must
// overwrite them afterwards.
template <typename T = TSWFSoundStreamHead2>
std::unique_ptr<T> Head(uint8_t compression, uint8_t rate, bool size, bool type, uint16_t count,
                        int32_t latency = 0) {
  auto t = std::make_unique<T>();
  t->StreamSoundCompression = compression;
  t->StreamSoundRate = t->PlaybackSoundRate = rate;
  t->StreamSoundSize = t->PlaybackSoundSize = size;
  t->StreamSoundType = t->PlaybackSoundType = type;
  t->StreamSoundSampleCount = count;
  t->LatencySeek = latency;
  return t;
}

// Compression is set here because the block's body depends on it: with MP3, the sample count and
// seek are written before the data.
std::unique_ptr<TSWFSoundStreamBlock> Block(uint8_t compression, uint16_t samples, int16_t seek,
                                            const std::string& data) {
  auto t = std::make_unique<TSWFSoundStreamBlock>();
  t->StreamSoundCompression = compression;
  t->SampleCount = samples;
  t->SeekSamples = seek;
  Fill(*t, data);
  return t;
}

// A default block cannot be a read or copy target for a compressed stream, because its compression
// would be wrong; this factory fixes the compression it was given.
std::function<std::unique_ptr<TSWFObject>()> BlankBlock(uint8_t compression) {
  return [compression] {
    auto t = std::make_unique<TSWFSoundStreamBlock>();
    t->StreamSoundCompression = compression;
    return std::unique_ptr<TSWFObject>(std::move(t));
  };
}

std::unique_ptr<TSWFVideoFrame> Video(uint16_t stream, uint16_t frame, const std::string& data) {
  auto t = std::make_unique<TSWFVideoFrame>();
  t->StreamID = stream;
  t->FrameNum = frame;
  Fill(*t, data);
  return t;
}

// Each case holds a name, a factory, a blank factory and the expected bytes of the whole tag,
// header included.
TEST(SoundTags, WriteRecordsAsTheFileFormatSays) {
  const TWriteCase cases[] = {
      // MP3: SeekSamples sits between the sample count and the data.
      {"DefineSound MP3 with seek", [] { return Sound(2, 3, true, true, 1152, -1, "FF FB 90 00"); },
       Blank<TSWFDefineSound>, "8D 03 01 00 2F 80 04 00 00 FF FF FF FB 90 00", true},
      {"DefineSound ADPCM without seek", [] { return Sound(1, 2, true, false, 4, 5, "01 02"); },
       Blank<TSWFDefineSound>, "89 03 01 00 1A 04 00 00 00 01 02", true},
      {"DefineSound without data", [] { return Sound(3, 3, true, false, 0, 0, ""); },
       Blank<TSWFDefineSound>, "87 03 01 00 3E 00 00 00 00", true},
      {"DefineSound fields cut to their bits", [] { return Sound(0x13, 5, false, true, 1, 0, ""); },
       Blank<TSWFDefineSound>, "87 03 01 00 35 01 00 00 00", true},
      {"DefineSound event ignores Data",
       [] {
         // OnDataWrite takes the place of Data on output, so the expected bytes end in AA BB and
         // not in 01 02 03.
         auto t = Sound(1, 0, false, false, 2, 0, "01 02 03");
         t->OnDataWrite = Writes(Hex("AA BB"));
         return t;
       },
       Blank<TSWFDefineSound>, "89 03 01 00 10 02 00 00 00 AA BB", true},
      // MP3, 44 kHz, 16-bit stereo, 1102 samples per frame, latency 0.
      {"SoundStreamHead2 MP3", [] { return Head(2, 3, true, true, 1102); },
       Blank<TSWFSoundStreamHead2>, "46 0B 0F 2F 4E 04 00 00", true},
      {"SoundStreamHead2 MP3 latency keeps its low 16 bits",
       [] { return Head(2, 3, true, true, 1102, 0x12345); }, Blank<TSWFSoundStreamHead2>,
       "46 0B 0F 2F 4E 04 45 23", true},
      {"SoundStreamHead2 MP3 negative latency", [] { return Head(2, 1, false, false, 576, -2); },
       Blank<TSWFSoundStreamHead2>, "46 0B 04 24 40 02 FE FF", true},
      {"SoundStreamHead2 ADPCM has a 4-byte body", [] { return Head(1, 2, true, false, 1102); },
       Blank<TSWFSoundStreamHead2>, "44 0B 0A 1A 4E 04", true},
      {"SoundStreamHead ADPCM", [] { return Head<TSWFSoundStreamHead>(1, 2, true, false, 1102); },
       Blank<TSWFSoundStreamHead>, "84 04 0A 1A 4E 04", true},
      {"SoundStreamHead playback differs from stream",
       [] {
         // Count 0xFFFF covers the whole 16-bit range. Playback rate and size are then changed so
         // they no longer match the stream values that Head copied into them.
         auto t = Head<TSWFSoundStreamHead>(0, 0, false, false, 0xFFFF);
         t->PlaybackSoundRate = 3;
         t->PlaybackSoundSize = true;
         return t;
       },
       Blank<TSWFSoundStreamHead>, "84 04 0E 00 FF FF", true},
      // Stream blocks always take the long header.
      {"SoundStreamBlock ADPCM writes only its data",
       [] { return Block(1, 9, 9, "00 01 02 03 04 05 06 07 08 09"); }, BlankBlock(1),
       "FF 04 0A 00 00 00 00 01 02 03 04 05 06 07 08 09", true},
      {"SoundStreamBlock MP3 writes sample count and seek first",
       [] { return Block(2, 1152, 63, "FF FB"); }, BlankBlock(2),
       "FF 04 06 00 00 00 80 04 3F 00 FF FB", true},
      {"empty MP3 stream block", [] { return Block(2, 0, 0, ""); }, BlankBlock(2),
       "FF 04 04 00 00 00 00 00 00 00", true},
      {"SoundStreamBlock event ignores Data",
       [] {
         // As with DefineSound, the event's bytes 80 7F replace the block's own data 01 02.
         auto t = Block(0, 0, 0, "01 02");
         t->OnDataWrite = Writes(Hex("80 7F"));
         return t;
       },
       BlankBlock(0), "FF 04 02 00 00 00 80 7F", true},
      {"VideoFrame", [] { return Video(3, 1, "12 34 56"); }, Blank<TSWFVideoFrame>,
       "47 0F 03 00 01 00 12 34 56", true},
      {"VideoFrame without data", [] { return Video(0x0102, 0xFFFF, ""); }, Blank<TSWFVideoFrame>,
       "44 0F 02 01 FF FF", true},
  };
  CheckWriteCases(std::begin(cases), std::end(cases));
}

// The required version follows the codec. MP3 needs 4 in each head and in DefineSound, while
// Nellymoser needs 6 in DefineSound and SoundStreamHead2 but only 1 in SoundStreamHead.
TEST(SoundTags, RequiredVersions) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSWFObject>()> make;
    uint8_t version;
  };
  // Each helper returns a factory bound to one codec code, with every other field zero, so only
  // the codec can change the version.
  auto sound = [](uint8_t f) {
    return [f] { return std::unique_ptr<TSWFObject>(Sound(f, 0, false, false, 0, 0, "")); };
  };
  auto head = [](uint8_t c) {
    return [c] {
      return std::unique_ptr<TSWFObject>(Head<TSWFSoundStreamHead>(c, 0, false, false, 0));
    };
  };
  auto head2 = [](uint8_t c) {
    return [c] { return std::unique_ptr<TSWFObject>(Head(c, 0, false, false, 0)); };
  };
  const Case cases[] = {
      {"DefineSound PCM", sound(0), 1},
      {"DefineSound ADPCM", sound(1), 1},
      {"DefineSound MP3", sound(2), 4},
      {"DefineSound PCM little-endian", sound(3), 4},
      {"DefineSound Nellymoser", sound(6), 6},
      {"SoundStreamHead ADPCM", head(1), 1},
      {"SoundStreamHead MP3", head(2), 4},
      {"SoundStreamHead Nellymoser", head(6), 1},
      {"SoundStreamHead2 PCM", head2(0), 3},
      {"SoundStreamHead2 ADPCM", head2(1), 3},
      {"SoundStreamHead2 MP3", head2(2), 4},
      {"SoundStreamHead2 Nellymoser", head2(6), 6},
      {"SoundStreamBlock MP3", [] { return std::unique_ptr<TSWFObject>(Block(2, 0, 0, "")); }, 1},
      {"VideoFrame", [] { return std::unique_ptr<TSWFObject>(Video(1, 1, "FF")); }, 6},
      {"empty VideoFrame", [] { return std::unique_ptr<TSWFObject>(Video(0, 0, "")); }, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.make()->RequiredVersion(), c.version);
  }
}

TEST(SoundTags, AssignCopiesEveryField) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSWFObject>()> make;
    std::function<std::unique_ptr<TSWFObject>()> blank;
  };
  const Case cases[] = {
      {"DefineSound", [] { return Sound(2, 3, true, true, 1152, -7, "FF FB"); },
       Blank<TSWFDefineSound>},
      {"SoundStreamHead2", [] { return Head(2, 1, false, true, 576, 300); },
       Blank<TSWFSoundStreamHead2>},
      {"SoundStreamBlock", [] { return Block(2, 1152, -3, "FF FB"); }, BlankBlock(0)},
      {"VideoFrame", [] { return Video(4, 5, "01"); }, Blank<TSWFVideoFrame>},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The blank block starts with compression 0 while the source is MP3. Assign therefore has to
    // carry the compression over, or the two bodies would be laid out differently.
    auto src = c.make();
    auto dst = c.blank();
    dst->Assign(*src);
    // Comparing the written bodies checks every field at once. Comparing versions checks that the
    // codec came across too.
    EXPECT_EQ(ToHex(BodyOf(*dst)), ToHex(BodyOf(*src)));
    EXPECT_EQ(dst->RequiredVersion(), src->RequiredVersion());
  }
}

TEST(SoundTags, DeepAssignGivesADataTagItsOwnBytes) {
  auto src = Sound(1, 2, true, false, 4, 0, "01 02 03 04");
  TSWFDefineSound dst;
  dst.DeepAssign(*src);
  EXPECT_TRUE(dst.OwnsData());
  EXPECT_NE(dst.Data(), src->Data());
  // Freeing the source releases its bytes, so the full body below can only come back if DeepAssign
  // made a separate copy.
  src.reset();
  EXPECT_EQ(ToHex(BodyOf(dst)), "01 00 1A 04 00 00 00 01 02 03 04");
}

// ---------------------------------------------------------------- reading

TEST(SoundTagsRead, DefineSoundReadsSeekOnlyForMP3) {
  TSWFDefineSound mp3;
  ReadHexBody(mp3, "05 00 2F 80 04 00 00 FE FF FF FB");
  EXPECT_EQ(mp3.SoundId, 5);
  EXPECT_EQ(mp3.SoundFormat, 2);
  EXPECT_EQ(mp3.SoundRate, 3);
  EXPECT_TRUE(mp3.SoundSize);
  EXPECT_TRUE(mp3.SoundType);
  EXPECT_EQ(mp3.SoundSampleCount, 1152u);
  EXPECT_EQ(mp3.SeekSamples, -2);
  EXPECT_EQ(ToHex(DataBytes(mp3)), "FF FB");
  // After reading, the data stream's position is expected to be back at 0, not left at its end.
  EXPECT_EQ(mp3.Data()->Position(), 0);

  TSWFDefineSound adpcm;
  // These are the same bytes with format 1. No seek field is read, so FE FF stays at the front of
  // the data and SeekSamples keeps 0.
  ReadHexBody(adpcm, "05 00 1A 04 00 00 00 FE FF FF FB");
  EXPECT_EQ(adpcm.SeekSamples, 0);
  EXPECT_EQ(ToHex(DataBytes(adpcm)), "FE FF FF FB");
}

TEST(SoundTagsRead, StreamHeadFields) {
  struct Case {
    const char* name;
    const char* body;
    uint8_t playbackRate, compression;
    uint16_t count;
    int32_t latency;
  };
  const Case cases[] = {
      {"MP3 with latency", "0F 2F 4E 04 FE FF", 3, 2, 1102, -2},
      // An MP3 head without the latency field keeps LatencySeek.
      {"MP3 without latency", "0F 2F 4E 04", 3, 2, 1102, 99},
      // An odd byte after the count is no latency field: nothing past the
      // body is read for it.
      {"MP3 with a stray byte", "0F 2F 4E 04 01", 3, 2, 1102, 99},
      // The reserved upper bits of the playback byte are not part of the rate.
      {"reserved bits set", "F7 1A 4E 04", 1, 1, 1102, 99},
      {"ADPCM ignores a trailing field", "0A 1A 4E 04 01 02", 2, 1, 1102, 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TSWFSoundStreamHead2 t;
    // Preset to 99 so that cases without a latency field can show it is left untouched.
    t.LatencySeek = 99;
    ReadHexBody(t, c.body);
    EXPECT_EQ(t.PlaybackSoundRate, c.playbackRate);
    EXPECT_EQ(t.StreamSoundCompression, c.compression);
    EXPECT_EQ(t.StreamSoundSampleCount, c.count);
    EXPECT_EQ(t.LatencySeek, c.latency);
  }
  // Byte F7 has bits set above the playback rate, yet playback size and type still read as true.
  // The second byte 1A gives stream rate 2, 16-bit, mono.
  TSWFSoundStreamHead2 t;
  ReadHexBody(t, "F7 1A 4E 04");
  EXPECT_TRUE(t.PlaybackSoundSize);
  EXPECT_TRUE(t.PlaybackSoundType);
  EXPECT_EQ(t.StreamSoundRate, 2);
  EXPECT_TRUE(t.StreamSoundSize);
  EXPECT_FALSE(t.StreamSoundType);
}

// The same body gives two results. With compression 2, the bytes 80 04 become SampleCount 0x0480 =
// 1152 and 3F 00 becomes seek 63. With compression 0, all six bytes are data.
TEST(SoundTagsRead, StreamBlockNeedsItsCompressionFirst) {
  auto mp3 = Block(2, 0, 0, "");
  ReadHexBody(*mp3, "80 04 3F 00 FF FB");
  EXPECT_EQ(mp3->SampleCount, 1152);
  EXPECT_EQ(mp3->SeekSamples, 63);
  EXPECT_EQ(ToHex(DataBytes(*mp3)), "FF FB");

  auto pcm = Block(0, 0, 0, "");
  ReadHexBody(*pcm, "80 04 3F 00 FF FB");
  EXPECT_EQ(pcm->SampleCount, 0);
  EXPECT_EQ(pcm->DataSize, 6);
  EXPECT_EQ(ToHex(DataBytes(*pcm)), "80 04 3F 00 FF FB");
}

TEST(SoundTagsRead, VideoFrameFields) {
  TSWFVideoFrame t;
  // The first two bytes 02 01 are read little-endian, giving StreamID 0x0102.
  ReadHexBody(t, "02 01 03 00 AA");
  EXPECT_EQ(t.StreamID, 0x0102);
  EXPECT_EQ(t.FrameNum, 3);
  EXPECT_EQ(ToHex(DataBytes(t)), "AA");
}

TEST(SoundTagsRead, ShortBodiesFailWithAnEngineError) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<TSWFObject>()> make;
    const char* body;
  };
  const Case cases[] = {
      {"DefineSound without sample count", Blank<TSWFDefineSound>, "01 00 2F 80 04 00"},
      {"DefineSound MP3 without seek", Blank<TSWFDefineSound>, "01 00 2F 80 04 00 00 FF"},
      {"SoundStreamHead of 3 bytes", Blank<TSWFSoundStreamHead>, "0F 2F 4E"},
      {"SoundStreamHead2 empty", Blank<TSWFSoundStreamHead2>, ""},
      {"MP3 block of 3 bytes", BlankBlock(2), "80 04 3F"},
      {"VideoFrame of 3 bytes", Blank<TSWFVideoFrame>, "01 00 02"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = c.make();
    // Each body ends inside a fixed field, and reading must then throw EFlashError instead of
    // running past the body.
    EXPECT_THROW(ReadHexBody(*t, c.body), EFlashError);
  }
}

TEST(SoundTagsRead, ReadersStayInsideTheBody) {
  // In each part the stream holds more bytes than BodySize allows, so a reader that ignored the
  // body size would show it here.
  TMemoryStream ms(Hex("0F 2F 4E 04 FE FF 01 00 2F"));
  TBitsEngine be(ms);
  TSWFSoundStreamHead head;
  head.BodySize = 5;  // one byte short of the latency field
  head.ReadBody(be);
  // With 5 of the 6 bytes, the latency field is skipped entirely, and the stream stops at 4, just
  // past the fixed fields.
  EXPECT_EQ(head.LatencySeek, 0);
  EXPECT_EQ(ms.Position(), 4);

  TMemoryStream ms2(Hex("01 00 1A 04 00 00 00 AA BB CC"));
  TBitsEngine be2(ms2);
  TSWFDefineSound sound;
  // BodySize 8 leaves one byte after the seven fixed bytes, so only AA becomes data and BB CC stay
  // unread at position 8.
  sound.BodySize = 8;
  sound.ReadBody(be2);
  EXPECT_EQ(ToHex(DataBytes(sound)), "AA");
  EXPECT_EQ(ms2.Position(), 8);

  TMemoryStream cut(Hex("01 00 02 00 AA"));
  TBitsEngine be3(cut);
  TSWFVideoFrame video;
  // The body size is far larger than the five bytes present, so the failure comes from the stream
  // itself, as an EStreamError.
  video.BodySize = 0x7FFFFFFF;
  EXPECT_THROW(video.ReadBody(be3), EStreamError);
}

}  // namespace
