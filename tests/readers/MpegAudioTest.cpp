// MPEG audio analysis: header validity, frame lengths, the first-frame search
// with its confirmation, VBR headers, ID3 tags and the frame walk.
#include "SoundFixtures.h"
#include "readers/MPEGaudio.h"

using namespace sound_fixtures;

namespace {

// ReadFromFile is expected to report success even when no frame is found; NothingFoundEndsReset
// relies on this.
TMPEGaudio Analyse(const Bytes& file) {
  TMPEGaudio m;
  TMemoryStream ms(file);
  EXPECT_TRUE(m.ReadFromFile(ms));
  return m;
}

TEST(MpegHeader, FrameLengthsFollowVersionLayerRatesAndPadding) {
  struct Case {
    const char* name;
    const char* header;
    uint16_t length;
    uint16_t kbits;
    uint32_t hz;
  };
  const Case cases[] = {
      {"MPEG 1 Layer III 128k 44100", "FF FB 90 40", 417, 128, 44100},
      {"same with padding", "FF FB 92 40", 418, 128, 44100},
      {"MPEG 2 Layer III 64k 22050", "FF F3 80 C0", 208, 64, 22050},
      {"MPEG 2.5 Layer III 8k 8000", "FF E3 18 C0", 72, 8, 8000},
      {"MPEG 1 Layer I 32k 32000 padded", "FF FF 1A 00", 52, 32, 32000},
      {"MPEG 1 Layer II 384k 32000 padded", "FF FD EA 00", 1729, 384, 32000},
      {"MPEG 2 Layer I 256k 16000", "FF F7 E8 00", 384, 256, 16000},
  };
  for (const Case& c : cases) {
    Bytes h = Hex(c.header);
    ASSERT_TRUE(IsFrameHeader(h.data())) << c.name;
    TFrameData f;
    f.Reset();
    DecodeHeader(h.data(), f);
    EXPECT_EQ(GetFrameLength(f), c.length) << c.name;
    EXPECT_EQ(GetBitRate(f), c.kbits) << c.name;
    EXPECT_EQ(GetSampleRate(f), c.hz) << c.name;
  }
}

TEST(MpegHeader, RejectsReservedAndFreeValues) {
  // Each case changes one field of the valid 128 kbit/s header FF FB 90 40.
  const std::pair<const char*, const char*> cases[] = {
      {"no sync byte", "FE FB 90 40"},
      {"sync bits of byte 1 missing", "FF DB 90 40"},
      {"reserved version", "FF EB 90 40"},
      {"reserved layer", "FF F9 90 40"},
      {"free bit rate (index 0)", "FF FB 00 40"},
      {"bad bit rate (index 15)", "FF FB F0 40"},
      {"reserved sample rate (index 3)", "FF FB 9C 40"},
      {"reserved emphasis (2)", "FF FB 90 42"},
  };
  for (auto& [name, hex] : cases) EXPECT_FALSE(IsFrameHeader(Hex(hex).data())) << name;
  EXPECT_TRUE(IsFrameHeader(Hex("FF FB 90 43").data())) << "emphasis 3 is valid";
}

TEST(MpegHeader, DecodesEveryField) {
  Bytes h = Hex("FF FA 93 7D");  // CRC, padding, private, joint stereo, ext 3, (c), emph 1
  TFrameData f;
  f.Reset();
  DecodeHeader(h.data(), f);
  EXPECT_EQ(f.VersionID, MPEG_VERSION_1);
  EXPECT_EQ(f.LayerID, MPEG_LAYER_III);
  EXPECT_TRUE(f.ProtectionBit);
  EXPECT_EQ(f.BitRateID, 9);
  EXPECT_EQ(f.SampleRateID, 0);
  EXPECT_TRUE(f.PaddingBit);
  EXPECT_TRUE(f.PrivateBit);
  EXPECT_EQ(f.ModeID, MPEG_CM_JOINT_STEREO);
  EXPECT_EQ(f.ModeExtensionID, 3);
  EXPECT_TRUE(f.CopyrightBit);
  EXPECT_TRUE(f.OriginalBit);
  EXPECT_EQ(f.EmphasisID, 1);
  // Reset sets fields to values a decoded header does not carry, such as version 1 and sample rate
  // index 3, both refused above, and mode 4, which does not fit the 2-bit field.
  TFrameData reset;
  reset.Reset();
  EXPECT_EQ(reset.VersionID, 1);
  EXPECT_EQ(reset.SampleRateID, 3);
  EXPECT_EQ(reset.ModeID, 4);
  EXPECT_EQ(reset.ModeExtensionID, 4);
  EXPECT_EQ(reset.EmphasisID, 2);
}

// A header counts only if another valid header lies at its position plus its computed length. The
// header at 0 points to 417, inside the real frame that starts at 7, so it is passed over. The
// frame at 7 is confirmed by the one at 424.
TEST(MpegSearch, NeedsASecondHeaderAtTheComputedLength) {
  // A lone sync pattern at 0 whose successor is garbage, then two frames.
  Bytes buf = CbrHeader();
  buf.resize(7, 0x11);
  Append(buf, Frames(CbrHeader(), 2));
  TFrameData f;
  TVBRData vbr;
  ASSERT_TRUE(FindFrame(buf.data(), buf.size(), f, vbr));
  EXPECT_EQ(f.Position, 7);
  EXPECT_EQ(f.Size, 417);
  EXPECT_FALSE(f.Empty);
  EXPECT_FALSE(vbr.Found);

  // A single frame cannot be confirmed.
  Bytes one = Frame(CbrHeader());
  EXPECT_FALSE(FindFrame(one.data(), one.size(), f, vbr));
}

TEST(MpegSearch, GivesUpAfterStartPosition1729) {
  // The buffer is padded to MPEG_SEARCH_BUFFER, so the first frame is found at start position 1729
  // and missed at 1730 because of the start limit, not the buffer's end.
  for (std::size_t junk : {std::size_t(1729), std::size_t(1730)}) {
    Bytes buf(junk, 0);
    Append(buf, Frames(CbrHeader(), 3));
    buf.resize(MPEG_SEARCH_BUFFER, 0);
    TFrameData f;
    TVBRData vbr;
    EXPECT_EQ(FindFrame(buf.data(), buf.size(), f, vbr), junk == 1729) << junk;
  }
}

// The Xing frame is listed and counted in FrameCount as Empty, but not in AudioFrameCount. The
// duration uses the header's 1000 frames of 1152 samples rather than the 20 frames the walk finds.
TEST(MpegFile, XingFrameGivesFrameCountFromTheWalkAndDurationFromTheHeader) {
  Bytes file = XingFrame(1000, 1000 * 417);
  Append(file, Frames(CbrHeader(), 20));
  TMPEGaudio m = Analyse(file);
  ASSERT_TRUE(m.FirstFrame.Found);
  EXPECT_TRUE(m.FirstFrame.Empty);
  EXPECT_TRUE(m.VBR.Found);
  EXPECT_EQ(m.VBR.ID, "Xing");
  EXPECT_EQ(m.VBR.Frames, 1000);
  EXPECT_EQ(m.VBR.Bytes, 417000);
  EXPECT_EQ(m.VBR.Scale, 57);
  EXPECT_EQ(m.VBR.VendorID, "LAME3.10");
  EXPECT_EQ(m.FrameCount(), 21);
  EXPECT_EQ(m.AudioFrameCount, 20);
  EXPECT_FALSE(m.Frame(0).IsAudio);
  EXPECT_TRUE(m.Frame(1).IsAudio);
  EXPECT_DOUBLE_EQ(m.Duration(), 1152.0 * 1000 / 44100);
  // round((417000 / 1000 - 0) * 44100 / 144 / 1000) = round(127.7)
  EXPECT_EQ(m.BitRate(), 128);
  EXPECT_EQ(m.SampleRate(), 44100u);
}

TEST(MpegFile, InfoAndVbriHeaders) {
  {
    // Info with only the frame count flag: bytes and quality stay 0.
    Bytes file = XingFrame(50, 12345, "Info", 0x01);
    Append(file, Frames(CbrHeader(), 3));
    TMPEGaudio m = Analyse(file);
    EXPECT_EQ(m.VBR.ID, "Info");
    EXPECT_EQ(m.VBR.Frames, 50);
    EXPECT_EQ(m.VBR.Bytes, 0);
    EXPECT_EQ(m.VBR.Scale, 0);
    EXPECT_EQ(m.AudioFrameCount, 3);
  }
  {
    // VBRI sits 32 bytes after the header: version, delay, quality, bytes, frames.
    Bytes file = Frame(CbrHeader(), 0);
    // All values are big-endian: version 0001, delay 0FA0, quality 004B, bytes 00010000 = 65536
    // and frames 000003E8 = 1000. Offset 36 is the 4 header bytes plus the 32.
    Bytes vbri = Hex("56 42 52 49 00 01 0F A0 00 4B 00 01 00 00 00 00 03 E8");
    std::copy(vbri.begin(), vbri.end(), file.begin() + 36);
    Append(file, Frames(CbrHeader(), 3));
    TMPEGaudio m = Analyse(file);
    EXPECT_EQ(m.VBR.ID, "VBRI");
    EXPECT_EQ(m.VBR.Scale, 0x4B);
    EXPECT_EQ(m.VBR.Bytes, 65536);
    EXPECT_EQ(m.VBR.Frames, 1000);
    EXPECT_EQ(m.AudioFrameCount, 3);
  }
}

TEST(MpegFile, CbrDurationAndTagsAtBothEnds) {
  Bytes id3v2 = ID3v2Tag(TextFrame("TIT2", "Song"), 20);
  Bytes file = id3v2;
  Append(file, Frames(CbrHeader(), 10));
  Append(file, ID3v1Tag("Old title", "Artist", "Comment", 0, 17));
  TMPEGaudio m = Analyse(file);
  EXPECT_EQ(m.ID3v2->Size, id3v2.size());
  EXPECT_EQ(m.ID3v2->Title, "Song");
  EXPECT_EQ(m.ID3v1->Size, 128u);
  // FirstFrame.Position counts from the end of the ID3v2 tag, while Frame(i).Position counts from
  // the file start.
  EXPECT_EQ(m.FirstFrame.Position, 0);
  // The walk stops before the ID3v1 tag.
  EXPECT_EQ(m.FrameCount(), 10);
  EXPECT_EQ(m.Frame(9).Position, int32_t(id3v2.size() + 9 * 417));
  // CBR: (file length - ID3v2 size - position) * 8 / 128 / 1000.
  EXPECT_DOUBLE_EQ(m.Duration(), (417.0 * 10 + 128) * 8 / 128 / 1000);
  EXPECT_EQ(m.BitRate(), 128);
}

// Each frame's size comes from its own header. The padded frame is 418 bytes, and the 320 kbit/s
// frame is 144 x 320000 / 44100 = 1044. Positions add up: 834 + 418 = 1252, then 1252 + 1044 =
// 2296. The garbage after the fifth frame ends the walk, and Frame(5) is out of range and throws.
TEST(MpegFile, WalkFollowsEachHeaderAndStopsAtTheFirstInvalidOne) {
  Bytes file = Frames(CbrHeader(), 2);
  Append(file, Frame(CbrHeader(true)));         // 418 bytes
  Append(file, Frame(Header(3, 1, 14, 0), 9));  // 320 kbit/s: 1044 bytes
  Append(file, Frame(CbrHeader()));
  Append(file, Bytes(500, 0x20));  // trailing garbage
  TMPEGaudio m = Analyse(file);
  ASSERT_EQ(m.FrameCount(), 5);
  const int32_t positions[] = {0, 417, 834, 1252, 2296};
  const uint16_t sizes[] = {417, 417, 418, 1044, 417};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(m.Frame(i).Position, positions[i]) << i;
    EXPECT_EQ(m.Frame(i).Size, sizes[i]) << i;
  }
  EXPECT_EQ(ToHex(Bytes(m.Frame(3).Header, m.Frame(3).Header + 4)), "FF FB E0 40");
  EXPECT_THROW(m.Frame(5), EFlashError);
}

// 4000 bytes of junk are beyond the 1729 start limit, so the second search starts at the middle,
// (4000 + 20 x 417) / 2 = 6170. The first confirmed frame after it is number 6, at 6502, leaving
// 20 - 6 = 14 frames.
TEST(MpegFile, SecondSearchInTheMiddleKeepsPositionsRelativeToTheTagEnd) {
  Bytes file(4000, 0x20);  // junk longer than the first search reaches
  Append(file, Frames(CbrHeader(), 20));
  TMPEGaudio m = Analyse(file);
  ASSERT_TRUE(m.FirstFrame.Found);
  // The middle is 6170; the first frame from there starts at 4000 + 6 * 417.
  EXPECT_EQ(m.FirstFrame.Position, 4000 + 6 * 417);
  EXPECT_EQ(m.FrameCount(), 14);
  EXPECT_EQ(m.Frame(0).Position, 4000 + 6 * 417);
}

TEST(MpegFile, NothingFoundEndsReset) {
  // The inputs are empty data, too few bytes, sync bytes with the bit rate index 15 everywhere, an
  // unconfirmed single frame, and a tag larger than the stream. Each must leave the object fully
  // reset, including the ID3v2 size.
  const Bytes inputs[] = {
      Bytes(),
      Bytes(5, 0xFF),
      Bytes(10000, 0xFF),
      Frame(CbrHeader()),                       // one frame, no confirmation
      Hex("49 44 33 03 00 00 7F 7F 7F 7F 00"),  // ID3v2 claiming 256 MiB
  };
  for (const Bytes& in : inputs) {
    TMPEGaudio m = Analyse(in);
    EXPECT_FALSE(m.FirstFrame.Found);
    EXPECT_EQ(m.Duration(), 0);
    EXPECT_EQ(m.FrameCount(), 0);
    EXPECT_EQ(m.FileLength, 0);
    EXPECT_EQ(m.ID3v2->Size, 0u);
  }
}

// The last frame's header is present but its data runs 300 bytes past the end; it is still listed
// and counted as audio.
TEST(MpegFile, TruncatedLastFrameIsStillListed) {
  Bytes file = Frames(CbrHeader(), 4);
  file.resize(file.size() - 300);
  TMPEGaudio m = Analyse(file);
  EXPECT_EQ(m.FrameCount(), 4);
  EXPECT_EQ(m.AudioFrameCount, 4);
}

TEST(MpegFile, MonoXingFrameIsNotAudio) {
  // MPEG 1 mono puts the Xing header 21 bytes in.
  Bytes h = Header(3, 1, 9, 0, false, 3);
  Bytes xing = h;
  xing.resize(21, 0);
  Append(xing, "Xing");
  PutBE32(xing, 1);
  PutBE32(xing, 7);
  xing.resize(417, 0);
  Append(xing, Frames(h, 3));
  TMPEGaudio m = Analyse(xing);
  EXPECT_EQ(m.VBR.ID, "Xing");
  EXPECT_EQ(m.VBR.Frames, 7);
  EXPECT_EQ(m.FrameCount(), 4);
  EXPECT_EQ(m.AudioFrameCount, 3);
}

TEST(MpegFile, AncillaryBytesAtByte36DoNotMarkAFrame) {
  // LAME pads frames with "UUUU..." and may write its name there; the bit
  // reservoir makes that show up at byte 36 of real audio frames.
  Bytes file = Frame(CbrHeader(), 'U');
  // "LAME" is placed at byte 36, where a stereo MPEG 1 frame carries an Xing or Info tag, yet the
  // frame still counts as audio.
  Bytes lame = Frame(CbrHeader(), 0);
  std::copy_n("LAME", 4, lame.begin() + 36);
  Append(file, lame);
  Append(file, Frame(CbrHeader(), 'U'));
  TMPEGaudio m = Analyse(file);
  EXPECT_EQ(m.FrameCount(), 3);
  EXPECT_EQ(m.AudioFrameCount, 3);
}

TEST(MpegFile, ReadingTwiceDoesNotAddFrames) {
  TMPEGaudio m;
  TMemoryStream ms(Frames(CbrHeader(), 5));
  // The second read is not preceded by rewinding the stream, yet the count stays 5. A new read
  // replaces the frame list rather than appending to it.
  m.ReadFromFile(ms);
  m.ReadFromFile(ms);
  EXPECT_EQ(m.FrameCount(), 5);
  EXPECT_EQ(m.AudioFrameCount, 5);
}

// ---------------------------------------------------------------- ID3

TEST(ID3v1, TrackByteMakesVersion11) {
  struct Case {
    const char* name;
    Bytes tag;
    uint8_t version;
    uint8_t track;
    const char* comment;
  };
  // The comment is padded with blanks, so byte 125 is a space. Writing '9' at byte 126 must still
  // be read as a track, and the trailing blanks are trimmed from the comment.
  Bytes spaced = ID3v1Tag("T", "A", "Comment with a blank end     ", 0, 3);
  spaced[126] = '9';
  // A zero at byte 125 followed by a track gives version 2. A 30-character comment fills byte 125
  // and leaves version 1 with no track.
  const Case cases[] = {
      {"zero then 7", ID3v1Tag("Title", "Artist", "Comment", 7, 12), 2, 7, "Comment"},
      {"no track", ID3v1Tag("Title", "Artist", "A thirty character comment!!!", 0, 12), 1, 0,
       "A thirty character comment!!!"},
      {"blank then non-blank", spaced, 2, '9', "Comment with a blank end"},
  };
  for (const Case& c : cases) {
    Bytes file = Frames(CbrHeader(), 2);
    Append(file, c.tag);
    TMemoryStream ms(file);
    TID3v1 t;
    ASSERT_TRUE(t.ReadFromFile(ms));
    EXPECT_TRUE(t.Exists) << c.name;
    EXPECT_EQ(t.Size, 128u) << c.name;
    EXPECT_EQ(t.VersionID, c.version) << c.name;
    EXPECT_EQ(t.Track, c.track) << c.name;
    EXPECT_EQ(t.Comment, c.comment) << c.name;
  }
  // Trailing blanks and the control byte are trimmed from the fields, and genre 200 is kept as it
  // stands even though it is out of the usual list.
  TMemoryStream ms(ID3v1Tag("Title  ", "Artist\x01", "c", 1, 200));
  TID3v1 t;
  t.ReadFromFile(ms);
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "Artist");
  EXPECT_EQ(t.Album, "Album");
  EXPECT_EQ(t.Year, "2004");
  EXPECT_EQ(t.GenreID, 200);
}

TEST(ID3v1, NoTagOrShortStream) {
  // A 200-byte stream without "TAG" and a 3-byte stream both succeed with no tag, leaving GenreID
  // 255 and VersionID 1 as defaults.
  for (const Bytes& in : {Bytes(200, 'x'), Bytes(3, 'T')}) {
    TMemoryStream ms(in);
    TID3v1 t;
    EXPECT_TRUE(t.ReadFromFile(ms));
    EXPECT_FALSE(t.Exists);
    EXPECT_EQ(t.Size, 0u);
    EXPECT_EQ(t.GenreID, 255);
    EXPECT_EQ(t.VersionID, 1);
  }
}

TEST(ID3v2, SynchsafeSizePlusHeader) {
  // The synchsafe size 00 00 02 01 is 2 x 128 + 1 = 257, plus the 10-byte header, giving 267.
  Bytes tag = Hex("49 44 33 03 00 00 00 00 02 01");
  tag.resize(267, 0);
  Append(tag, Bytes(100, 0x20));
  TMemoryStream ms(tag);
  TID3v2 t;
  ASSERT_TRUE(t.ReadFromFile(ms));
  EXPECT_TRUE(t.Exists);
  EXPECT_EQ(t.VersionID, 3);
  EXPECT_EQ(t.Size, 267u);

  // A size beyond the stream becomes 0.
  TMemoryStream shortMs(Hex("49 44 33 03 00 00 00 00 02 01 00 00"));
  EXPECT_TRUE(t.ReadFromFile(shortMs));
  EXPECT_TRUE(t.Exists);
  EXPECT_EQ(t.Size, 0u);
}

TEST(ID3v2, TextFramesTrackGenreAndComment) {
  Bytes frames;
  Append(frames, TextFrame("TIT2", " Title "));
  Append(frames, TextFrame("TPE1", "Artist"));
  Append(frames, TextFrame("TALB", "Album"));
  Append(frames, TextFrame("TRCK", "5/12"));
  Append(frames, TextFrame("TYER", "1999"));
  Append(frames, TextFrame("TCON", "(17)Rock"));
  Append(frames, TextFrame("TXXX", "ignored"));
  // The COMM data is the encoding byte, the language "eng" and an empty description ended by 0,
  // followed by the text.
  Bytes comm{0, 'e', 'n', 'g', 0};
  Append(comm, "Nice");
  Append(frames, ID3v2Frame("COMM", comm));
  Bytes file = ID3v2Tag(frames, 64);
  Append(file, Frames(CbrHeader(), 2));
  TMemoryStream ms(file);
  TID3v2 t;
  ASSERT_TRUE(t.ReadFromFile(ms));
  EXPECT_EQ(t.Title, "Title");
  EXPECT_EQ(t.Artist, "Artist");
  EXPECT_EQ(t.Album, "Album");
  EXPECT_EQ(t.Track, 5);
  EXPECT_EQ(t.Year, "1999");
  // Only the text after the parenthesised genre number is kept, and the TXXX frame sets none of
  // the fields checked here.
  EXPECT_EQ(t.Genre, "Rock");
  EXPECT_EQ(t.Comment, "Nice");
}

TEST(ID3v2, FrameTextIsCappedAt250Bytes) {
  Bytes comm{0, 'e', 'n', 'g'};
  for (int i = 0; i < 296; ++i) comm.push_back(uint8_t('a' + i % 26));
  ASSERT_EQ(comm.size(), 300u);
  Bytes frames = ID3v2Frame("COMM", comm);
  Append(frames, TextFrame("TIT2", "After"));
  TMemoryStream ms(ID3v2Tag(frames));
  TID3v2 t;
  t.ReadFromFile(ms);
  // The 250-byte cap covers the 4 bytes of encoding and language, so the comment holds bytes 4 to
  // 249, 246 characters.
  EXPECT_EQ(t.Comment, std::string(comm.begin() + 4, comm.begin() + 250));
  EXPECT_EQ(t.Title, "After");  // the next frame starts after all 300 bytes
}

TEST(ID3v2, DamagedFramesStayInsideTheTag) {
  struct Case {
    const char* name;
    Bytes tag;
    const char* title;
  };
  Bytes audio = Frames(CbrHeader(), 2);
  // Each frame is read only as far as the tag reaches. A frame claiming 16 MiB still yields "A"
  // from the bytes left in the tag, and a 6-byte frame header yields nothing. A track that does
  // not start with a digit stays 0.
  const Case cases[] = {
      {"frame claims 16 MiB", ID3v2Tag(Hex("54 49 54 32 00 FF FF FF 00 00 00 41")), "A"},
      {"header cut by the tag end", ID3v2Tag(Hex("54 49 54 32 00 00")), ""},
      {"version 4 frames are not read", ID3v2Tag(TextFrame("TIT2", "x"), 0, 4), ""},
      {"track not a number", ID3v2Tag(TextFrame("TRCK", "x5")), ""},
  };
  for (const Case& c : cases) {
    Bytes file = c.tag;
    Append(file, audio);  // frame data must not be taken from the audio
    TMemoryStream ms(file);
    TID3v2 t;
    EXPECT_TRUE(t.ReadFromFile(ms)) << c.name;
    // The tag size must stay exactly the tag's own length, however its frames are damaged.
    EXPECT_EQ(t.Size, c.tag.size()) << c.name;
    EXPECT_EQ(t.Title, c.title) << c.name;
    EXPECT_EQ(t.Track, 0) << c.name;
  }
}

}  // namespace
