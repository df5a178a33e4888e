// slideshow inspect: the summary and the tag listing of movies written by the
// engine and of hand-made files, runs of frames on one line, and the errors
// for files that are not whole SWFs, read in bounded memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include "AppTestUtil.h"
#include "TestUtil.h"
#include "app/inspect/Inspect.h"
#include "composer/FlashObjects.h"

namespace {

// The 30-byte movie of an empty slide show: background, one frame, End.
void SaveEmptyMovie(const std::string& file, bool compressed) {
  // The stage is given in twips, 20 to a pixel, so 1024*20 by 768*20 is listed as 1024 x 768
  // pixels; the last argument is the frame rate, 20. The background's three components are listed
  // as #123456. Compressed chooses between the FWS and CWS forms that SaveToFile writes.
  TFlashMovie movie(0, 0, 1024 * 20, 768 * 20, 20);
  movie.SetVersion(6);
  movie.BackgroundColor().R = 0x12;
  movie.BackgroundColor().G = 0x34;
  movie.BackgroundColor().B = 0x56;
  movie.Compressed = compressed;
  movie.AddFrames(1);
  movie.BuildBody();
  movie.SaveToFile(file);
}

// The offsets add up from a 21-byte header. SetBackgroundColor takes 2 header bytes plus 3, and
// ShowFrame and End take 2 each, so 21 + 5 + 2 + 2 = 30 bytes. One frame at 20 per second runs for
// 0.05 seconds.
const char* const kEmptyListing =
    "  version      6\n"
    "  file length  30 bytes\n"
    "  stage        1024 x 768 pixels, (0,0)-(20480,15360) twips\n"
    "  frame rate   20 frames per second\n"
    "  frames       1\n"
    "  running time 0.05 seconds\n"
    "  images       none\n"
    "  sound        none\n"
    "  offset  code  name                   length  fields\n"
    "      21     9  SetBackgroundColor          3  color #123456\n"
    "      26     1  ShowFrame                   0  frame 1\n"
    "      28     0  End                         0\n";

TEST(Inspect, PlainAndCompressedMoviesListTheSameTags) {
  ScratchFolder dir;
  SaveEmptyMovie(dir / "plain.swf", false);
  SaveEmptyMovie(dir / "packed.swf", true);
  ASSERT_EQ(ReadFileBytes(dir / "plain.swf").size(), 30u);

  // One frame: the listing of every tag is the listing.
  for (const char* tags : {"--tags", ""}) {
    SCOPED_TRACE(tags);
    std::vector<std::string> args = {"inspect", "plain.swf"};
    // The option is placed before the file name.
    if (*tags) args.insert(args.begin() + 1, tags);
    RunResult plain = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(plain.Status, 0) << plain.Err;
    EXPECT_EQ(plain.Out, std::string("plain.swf\n  signature    FWS\n") + kEmptyListing);
    EXPECT_EQ(plain.Err, "");

    args.back() = "packed.swf";
    RunResult packed = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(packed.Status, 0) << packed.Err;
    // The compressed movie lists the same 30-byte length because the header's length counts the
    // movie inflated; only the signature line differs.
    EXPECT_EQ(packed.Out, std::string("packed.swf\n  signature    CWS\n") + kEmptyListing);
  }
}

// A plain movie of version 6 with a 1x1-pixel stage around the given tags;
// the header gives frames and rate (8.8 fixed point).
Bytes MovieAround(const std::string& tagsHex, uint16_t frames = 1, uint16_t rate = 0x1400) {
  // The header holds a zero length until the tags are in. Rate and frame count are appended
  // little-endian, so the tags start at offset 16, where the cases expect the first tag. The
  // default rate of 0x1400 is 20.0 in 8.8 fixed point.
  Bytes tags = Hex(tagsHex);
  Bytes file = Hex("46 57 53 06 00 00 00 00  30 0A 00 A0");
  PutLE16(file, rate);
  PutLE16(file, frames);
  file.insert(file.end(), tags.begin(), tags.end());
  const uint32_t n = static_cast<uint32_t>(file.size());
  // The size of the whole file, header included, goes little-endian into bytes 4 to 7.
  for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(n >> (8 * i));
  return file;
}

// The listing's lines, read in this process from bytes in memory.
std::vector<std::string> Listing(const Bytes& file, bool allTags, std::size_t holdBytes = 1 << 20,
                                 int* opens = nullptr) {
  // The factory makes a new stream over the same bytes on each call. Counting those calls in opens
  // shows whether the listing read the movie once or a second time. holdBytes is passed through
  // unchanged.
  std::vector<std::string> lines;
  WriteSwfListing(
      [&] {
        if (opens) ++*opens;
        return std::make_unique<TMemoryStream>(file);
      },
      "movie.swf", allTags, [&](const std::string& line) { lines.push_back(line); }, holdBytes);
  return lines;
}

// The lines from the table's head (left out) to the End tag.
std::vector<std::string> TableOf(const std::vector<std::string>& lines) {
  // EXPECT_NE records a failure when the head is missing, and the empty result then also fails the
  // caller's comparison. The End row is found by the code 0 in its column and kept, so the table
  // ends with it; when there is none, everything after the head is kept.
  auto head = std::find(lines.begin(), lines.end(),
                        "  offset  code  name                   length  fields");
  EXPECT_NE(head, lines.end());
  if (head == lines.end()) return {};
  auto end = std::find_if(head, lines.end(),
                          [](const std::string& l) { return l.find("     0  End ") != l.npos; });
  return std::vector<std::string>(head + 1, end == lines.end() ? end : end + 1);
}

// The summary line that begins with label.
std::string SummaryLine(const std::vector<std::string>& lines, const std::string& label) {
  // rfind from position 0 tests whether the line starts with the label. substr(15) drops the
  // two-space indent and the 13-character label column, as in "  version      6". A missing line
  // gives a text naming the label, so the failing comparison shows which line was absent.
  for (const std::string& l : lines)
    if (l.rfind("  " + label, 0) == 0) return l.substr(15);
  return "(no " + label + " line)";
}

TEST(Inspect, TagsWithoutAReaderAreListedByCodeAndLength) {
  ScratchFolder dir;
  // JPEGTables (8, 2 bytes), code 1000 (3 bytes), ShowFrame, End.
  WriteFileBytes(dir / "odd.swf", MovieAround("02 02 FF D8  03 FA 01 02 03  40 00  00 00"));
  RunResult r = RunSlideshow(dir.Path(), {"inspect", "--tags", "odd.swf"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_NE(r.Out.find("      16     8  Unknown                     2  (JPEGTables, not read)\n"),
            std::string::npos)
      << r.Out;
  EXPECT_NE(r.Out.find("      20  1000  Unknown                     3\n"), std::string::npos)
      << r.Out;
}

// The movie compressed as "CWS" (zlib after the first eight bytes), its
// header giving length as the uncompressed size.
Bytes Compressed(const Bytes& movie, uint32_t length) {
  // The length is written as given, not measured, so a case can claim sizes the data does not
  // hold. Only the bytes after the first eight are compressed, and out keeps just size bytes of
  // the compressBound-sized buffer.
  Bytes out(movie.begin(), movie.begin() + 8);
  out[0] = 'C';
  for (int i = 0; i < 4; ++i) out[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  uLongf size = compressBound(static_cast<uLong>(movie.size() - 8));
  Bytes packed(size);
  EXPECT_EQ(compress(packed.data(), &size, movie.data() + 8, static_cast<uLong>(movie.size() - 8)),
            Z_OK);
  out.insert(out.end(), packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(size));
  return out;
}

// Image and sound tags of every kind, then three frames with a stream
// block each and two bare frames.
const char* const kMediaTags =
    "86 01  02 00 FF D8 FF D9 "                                      // DefineBits
    "46 05  01 00 FF D8 FF D9 "                                      // DefineBitsJPEG2
    "D2 08  04 00 04 00 00 00 FF D8 FF D9 78 9C 03 00 00 00 00 01 "  // DefineBitsJPEG3
    "10 05  03 00 05 01 00 01 00 78 9C 63 00 00 00 01 00 01 "        // DefineBitsLossless
    "8B 03  05 00 2F 80 04 00 00 00 00 FF FB "                       // DefineSound, MP3
    "46 0B  0F 2F 80 04 00 00 "               // SoundStreamHead2: MP3, 44100 Hz, 16-bit, stereo
    "C8 04  80 04 00 00 FF FB 90 00  40 00 "  // SoundStreamBlock, ShowFrame
    "C8 04  80 04 00 00 FF FB 90 00  40 00 "
    "C8 04  80 04 00 00 FF FB 90 00  40 00 "
    "40 00  40 00  00 00";

// Counting the bytes of kMediaTags from offset 16: definitions and a stream head of 8 + 8 + 20 +
// 18 + 13 + 8 bytes put the first stream block at 91. Three block-and-frame pairs of 12 bytes end
// at 127, the two bare frames end at 131, and End's 2 bytes make 133. Five frames at 20 per second
// run 0.25 seconds, and the three blocks carry 8 data bytes each, 24 in all.
TEST(Inspect, SummaryGivesStageTimeImagesAndSound) {
  ScratchFolder dir;
  WriteFileBytes(dir / "media.swf", MovieAround(kMediaTags, 5));
  RunResult r = RunSlideshow(dir.Path(), {"inspect", "media.swf"});
  EXPECT_EQ(r.Status, 0) << r.Err;
  EXPECT_EQ(r.Out.substr(0, r.Out.find("  offset")),
            "media.swf\n"
            "  signature    FWS\n"
            "  version      6\n"
            "  file length  133 bytes\n"
            "  stage        1 x 1 pixels, (0,0)-(20,20) twips\n"
            "  frame rate   20 frames per second\n"
            "  frames       5\n"
            "  running time 0.25 seconds\n"
            "  images       4 (3 JPEG, 1 lossless)\n"
            "  sound        stream, MP3, 44100 Hz, stereo; 1 event sound\n")
      << r.Out;
  // The frames with a stream block each, then the bare ones, one line per run.
  EXPECT_NE(r.Out.find("      91    19  SoundStreamBlock + ShowFrame \u00d7 3, frames 1\u20133, "
                       "sound blocks of 24 bytes in all\n"
                       "     127     1  ShowFrame \u00d7 2, frames 4\u20135\n"
                       "     131     0  End                         0\n"),
            std::string::npos)
      << r.Out;
  // --tags: the same summary, then every tag.
  RunResult all = RunSlideshow(dir.Path(), {"inspect", "--tags", "media.swf"});
  EXPECT_EQ(all.Status, 0) << all.Err;
  EXPECT_EQ(all.Out.substr(0, all.Out.find("  offset")), r.Out.substr(0, r.Out.find("  offset")));
  // There are ten summary lines from the file name to sound, then the table head, then one line
  // per tag: six media tags, three blocks with their three frames, two bare frames and End.
  EXPECT_EQ(std::count(all.Out.begin(), all.Out.end(), '\n'), 10 + 1 + 6 + 6 + 2 + 1);
  EXPECT_NE(all.Out.find("     127     1  ShowFrame                   0  frame 4\n"),
            std::string::npos)
      << all.Out;
}

TEST(Inspect, SummaryLinesForEachKindOfMovie) {
  // Running time is shown with two decimals, so 1 frame at 12 per second, 0.083 seconds, is shown
  // as 0.08. 0x0080 is 0.5 in 8.8 fixed point, so 65535 frames take 131070 seconds, or 36:24:30,
  // and 0x0C80 is 12.5. In the last case the frames line gives the header's 3, although the tags
  // show one frame.
  const struct {
    const char* what;
    Bytes movie;
    const char* label;
    const char* text;
  } cases[] = {
      {"one frame at 12 per second", MovieAround("00 00", 1, 0x0C00), "running time",
       "0.08 seconds"},
      {"20 frames at 20 per second", MovieAround("00 00", 20), "running time", "1 second"},
      {"no frames", MovieAround("00 00", 0), "running time", "0 seconds"},
      {"a minute", MovieAround("00 00", 1200), "running time", "60 seconds (1:00)"},
      {"hours at half a frame per second", MovieAround("00 00", 65535, 0x0080), "running time",
       "131070 seconds (36:24:30)"},
      {"frame rate 0", MovieAround("00 00", 10, 0), "running time",
       "unknown (the frame rate is 0)"},
      {"frame rate 12.5", MovieAround("00 00", 1, 0x0C80), "frame rate", "12.5 frames per second"},
      {"lossless images only",
       MovieAround("10 05  03 00 05 01 00 01 00 78 9C 63 00 00 00 01 00 01 00 00"), "images",
       "1 lossless"},
      {"JPEG images only", MovieAround("46 05  01 00 FF D8 FF D9  46 05  02 00 FF D8 FF D9  00 00"),
       "images", "2 JPEG"},
      {"ADPCM stream", MovieAround("44 0B  00 1A 52 04  00 00"), "sound",
       "stream, ADPCM, 22050 Hz, mono"},
      {"two event sounds",
       MovieAround(
           "8B 03  05 00 2F 80 04 00 00 00 00 FF FB  8B 03  06 00 2F 80 04 00 00 00 00 FF FB "
           " 00 00"),
       "sound", "2 event sounds"},
      {"the header's frames against the tags", MovieAround("40 00 00 00", 3), "frames", "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each listing is made in this process, from memory and without --tags, and only the named
    // summary line is compared.
    EXPECT_EQ(SummaryLine(Listing(c.movie, false), c.label), c.text);
  }
  // What does not add up comes last.
  Bytes odd = MovieAround("40 00 00 00 AB CD", 3);
  const std::vector<std::string> lines = Listing(odd, false);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "2 bytes after the End tag");
  EXPECT_EQ(lines.back(), "note: the header gives 3 frames, the tags show 1");
}

std::string Plain(int offset, int code, const char* name, int length, const std::string& fields) {
  char buf[128];
  // Formats one table row: the offset right-aligned in 8 columns, the code in 5, the name
  // left-aligned in 20 and the length in 8. The fields follow after two more spaces, but only when
  // there are any, so End's row has none.
  std::snprintf(buf, sizeof buf, "%8d %5d  %-20s %8d", offset, code, name, length);
  return fields.empty() ? buf : std::string(buf) + "  " + fields;
}
std::string Frame(int offset, int number) {
  return Plain(offset, 1, "ShowFrame", 0, "frame " + std::to_string(number));
}
// The 4-byte body matches the SoundStreamBlock that SB below carries.
std::string Block(int offset) {
  return Plain(offset, 19, "SoundStreamBlock", 4, "4 data bytes");
}
std::string End(int offset) {
  return Plain(offset, 0, "End", 0, "");
}

TEST(Inspect, RunsOfFramesTakeOneLine) {
  // SF: ShowFrame (2 bytes), SB: SoundStreamBlock of 4 bytes (6 bytes).
  const std::string SF = "40 00 ", SB = "C4 04 AA BB CC DD ", BG = "43 02 11 22 33 ", END = "00 00";
  // P1, P2: PlaceObject2 (8 bytes) moving depth 1 to translate 1 2, 3 4.
  const std::string P1 = "86 06 05 01 00 0A 11 00 ", P2 = "86 06 05 01 00 0A 32 00 ";
  // Frames that repeat the same tags fold into one row, which takes the offset and code of the
  // run's first tag. A lone frame, two blocks in one frame, a ShowFrame with a body, or a
  // different tag between frames breaks a run. In "frames with a block each", SB and SF take 6 + 2
  // bytes per frame, so End lands at 16 + 16 = 32.
  const struct {
    const char* what;
    std::string tags;
    std::vector<std::string> table;
  } cases[] = {
      {"one frame", SF + END, {Frame(16, 1), End(18)}},
      {"three frames",
       SF + SF + SF + END,
       {"      16     1  ShowFrame \u00d7 3, frames 1\u20133", End(22)}},
      {"frames with a block each",
       SB + SF + SB + SF + END,
       {"      16    19  SoundStreamBlock + ShowFrame \u00d7 2, frames 1\u20132, sound blocks of 8 "
        "bytes in all",
        End(32)}},
      {"bare frames, frames with blocks, one bare frame",
       SF + SF + SB + SF + SB + SF + SF + END,
       {"      16     1  ShowFrame \u00d7 2, frames 1\u20132",
        "      20    19  SoundStreamBlock + ShowFrame \u00d7 2, frames 3\u20134, sound blocks of 8 "
        "bytes in all",
        Frame(36, 5), End(38)}},
      {"two blocks in a frame", SB + SB + SF + END, {Block(16), Block(22), Frame(28, 1), End(30)}},
      {"another tag ends a run",
       SB + SF + BG + SF + SF + END,
       {Block(16), Frame(22, 1), Plain(24, 9, "SetBackgroundColor", 3, "color #112233"),
        "      29     1  ShowFrame \u00d7 2, frames 2\u20133", End(33)}},
      {"a block without its frame", SB + END, {Block(16), End(22)}},
      {"a ShowFrame with a body",
       SF + "41 00 00 " + SF + END,
       {Frame(16, 1), Plain(18, 1, "ShowFrame", 1, "frame 2"), Frame(21, 3), End(23)}},
      {"a moving placement in one frame",
       P1 + SF + END,
       {Plain(16, 26, "PlaceObject2", 6, "depth 1, modify, translate 1 2"), Frame(24, 1), End(26)}},
      {"frames that move a depth",
       P1 + SF + P2 + SF + END,
       {"      16    26  PlaceObject2 + ShowFrame \u00d7 2, frames 1\u20132, depth 1, modify, "
        "moving from translate 1 2 to translate 3 4",
        End(36)}},
      {"frames that move a depth, with sound",
       SB + P1 + SF + SB + P2 + SF + SF + END,
       {"      16    19  SoundStreamBlock + PlaceObject2 + ShowFrame \u00d7 2, frames 1\u20132, "
        "depth 1, modify, moving from translate 1 2 to translate 3 4, sound blocks of 8 bytes "
        "in all",
        Frame(48, 3), End(50)}},
      {"bare frames, then one with a block",
       SF + SF + SB + SF + END,
       {"      16     1  ShowFrame \u00d7 2, frames 1\u20132", Block(20), Frame(26, 3), End(28)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes movie = MovieAround(c.tags);
    EXPECT_EQ(TableOf(Listing(movie, false)), c.table);
    // Every tag keeps its own line with --tags.
    EXPECT_EQ(TableOf(Listing(movie, true)).size(), InspectSwf(movie, "movie.swf").Tags.size());
  }
}

TEST(Inspect, ListingTooLongToHoldIsReadAgain) {
  // Each of the 50 repeats is a 5-byte SetBackgroundColor and two ShowFrames, which makes 150 tags
  // plus End and 100 frames. Listed in runs, that is 50 colour rows and 50 two-frame rows plus
  // End, 101 rows; listed tag by tag, it is 151.
  std::string tags;
  for (int i = 0; i < 50; ++i) tags += "43 02 11 22 33  40 00  40 00 ";
  const Bytes cws = [&] {
    Bytes plain = MovieAround(tags + "00 00", 100);
    return Compressed(plain, static_cast<uint32_t>(plain.size()));
  }();
  for (bool allTags : {false, true}) {
    SCOPED_TRACE(allTags ? "every tag" : "runs");
    int heldOpens = 0, rereadOpens = 0;
    const std::vector<std::string> held = Listing(cws, allTags, 1 << 20, &heldOpens);
    // With only 200 bytes allowed, the listing is not held: the movie is opened a second time, and
    // the lines must match those of the held pass, which opens it once. Adding 0u makes the
    // expected count unsigned, like size().
    const std::vector<std::string> reread = Listing(cws, allTags, 200, &rereadOpens);
    EXPECT_EQ(held.size(), 10 + 1 + (allTags ? 151 : 101) + 0u);
    EXPECT_EQ(reread, held);
    EXPECT_EQ(heldOpens, 1);
    EXPECT_EQ(rereadOpens, 2);
  }
}

TEST(Inspect, TagOverTheLimitIsRefused) {
  // A plain movie whose one unknown tag is 1 byte over the limit; the file is
  // sparse, so it takes no room on the disk.
  ScratchFolder dir;
  // The refusal message gives the limit as 256 MiB, 268435456 bytes, so this body is one byte over
  // it. length adds up the 16-byte header, the 6-byte long tag header, the body and a 2-byte End.
  const uint32_t body = MaxInspectTagBytes + 1;
  Bytes head = MovieAround("");
  const uint32_t length = static_cast<uint32_t>(head.size()) + 6 + body + 2;
  for (int i = 0; i < 4; ++i) head[4 + i] = static_cast<uint8_t>(length >> (8 * i));
  head.push_back(0x3F);  // code 1000, long form
  head.push_back(0xFA);
  PutLE32(head, body);
  WriteFileBytes(dir / "huge.swf", head);
  // truncate extends the file to length with zero bytes, which form the body and an End tag of
  // code 0 and length 0.
  ASSERT_EQ(truncate((dir / "huge.swf").c_str(), length), 0);  // the body and End: zeros

  RunResult r = RunSlideshow(dir.Path(), {"inspect", "huge.swf"});
  // The movie is refused with status 1 and nothing on standard output.
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err,
            "slideshow: huge.swf: the tag at offset 16 (code 1000, Unknown) is too large: "
            "268435457 bytes (a listing reads tags of up to 256 MiB)\n");
  EXPECT_EQ(r.Out, "");
}

// The peak memory of `slideshow inspect file` in its own process, in KiB.
long InspectPeakKiB(const std::string& file, int* status) {
  // The child sends its output to /dev/null and replaces itself with the built program. If execl
  // fails, _exit(127) ends the child before it can run the rest of the test. wait4 returns the
  // child's resource use, and Linux reports ru_maxrss in KiB. A failed fork or wait returns -1 and
  // leaves status untouched; a child ended by a signal gets status -1.
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    const std::string program = std::string(BINARY_DIR) + "/slideshow";
    execl(program.c_str(), program.c_str(), "inspect", file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &wstatus, 0, &usage) != pid) return -1;
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return usage.ru_maxrss;
}

// Deflates what a writer gives piece by piece into a "CWS" movie, so no
// test holds the whole movie uncompressed.
class CwsWriter {
 public:
  // Z_BEST_SPEED keeps the compression of many megabytes of zeros quick.
  CwsWriter() { EXPECT_EQ(deflateInit(&z_, Z_BEST_SPEED), Z_OK); }
  ~CwsWriter() { deflateEnd(&z_); }
  void Add(const Bytes& b) { Deflate(b.data(), b.size(), Z_NO_FLUSH); }
  void Zeros(uint64_t n) {
    // Zeros are fed from one 1 MiB buffer, so a movie of any length is compressed without being
    // held whole.
    const Bytes zeros(1 << 20, 0);
    for (; n > 0; n -= std::min<uint64_t>(n, zeros.size()))
      Deflate(zeros.data(), std::min<uint64_t>(n, zeros.size()), Z_NO_FLUSH);
  }
  // The file: the header giving the length of everything added.
  Bytes Finish() {
    // Z_FINISH flushes whatever deflate still holds. The header's length adds the 8 uncompressed
    // header bytes to everything that was added.
    Deflate(nullptr, 0, Z_FINISH);
    Bytes file = Hex("43 57 53 06");
    PutLE32(file, static_cast<uint32_t>(length_ + 8));
    file.insert(file.end(), out_.begin(), out_.end());
    return file;
  }

 private:
  // length_ counts every input byte, which is the inflated size the header will give. Output is
  // drained in 64 KiB pieces: a full piece means deflate may have more to give, and under Z_FINISH
  // the loop also keeps going while input remains.
  void Deflate(const uint8_t* p, std::size_t n, int flush) {
    z_.next_in = const_cast<uint8_t*>(p);
    z_.avail_in = static_cast<uInt>(n);
    length_ += n;
    uint8_t piece[65536];
    do {
      z_.next_out = piece;
      z_.avail_out = sizeof piece;
      deflate(&z_, flush);
      out_.insert(out_.end(), piece, piece + (sizeof piece - z_.avail_out));
    } while (z_.avail_out == 0 || (flush == Z_FINISH && z_.avail_in > 0));
  }
  z_stream z_{};
  Bytes out_;
  uint64_t length_ = 0;
};

// A compressed movie of three tags no reader keeps, of skipped bytes each,
// and an image of imageBytes.
Bytes LongMovie(uint32_t skipped, uint32_t imageBytes) {
  // These bytes complete the header: the stage rectangle, a rate of 20.0 stored little-endian, and
  // one frame. Each skipped tag uses the long form, with a 4-byte length after the code.
  CwsWriter w;
  w.Add(Hex("30 0A 00 A0  00 14  01 00"));
  for (int i = 0; i < 3; ++i) {
    Bytes tag = Hex("3F FA");  // code 1000, long form
    PutLE32(tag, skipped);
    w.Add(tag);
    w.Zeros(skipped);
  }
  Bytes image = Hex("7F 05");  // DefineBitsJPEG2
  // The image tag's length covers its 2-byte character id (1, little-endian) as well as the image
  // bytes.
  PutLE32(image, imageBytes + 2);
  image.push_back(1);
  image.push_back(0);
  w.Add(image);
  w.Zeros(imageBytes);
  w.Add(Hex("40 00  00 00"));
  return w.Finish();
}

TEST(Inspect, LongCompressedMoviesAreReadInBoundedMemory) {
  ScratchFolder dir;
  WriteFileBytes(dir / "short.swf", LongMovie(1024, 1024));
  // 3 × 32 MiB of skipped tags, the 2 MiB image and a few header bytes make about 98 MiB inflated.
  WriteFileBytes(dir / "long.swf", LongMovie(32u << 20, 2u << 20));  // 98 MiB inflated
  int status = -1;
  const long base = InspectPeakKiB(dir / "short.swf", &status);
  EXPECT_EQ(status, 0);
  const long peak = InspectPeakKiB(dir / "long.swf", &status);
  EXPECT_EQ(status, 0);
  // Holding the inflated movie would take 98 MiB more at least; the tags
  // are passed over and the image alone is kept (with the reader's copies).
  ASSERT_GT(base, 0);
  // The short movie's peak measures the program itself. The long movie may add less than 32 MiB
  // (32 * 1024 KiB), well under the 98 MiB that holding it inflated would take.
  EXPECT_LT(peak - base, 32 * 1024) << base << " KiB, then " << peak << " KiB";
}

TEST(Inspect, SpecialFilesAreRefusedWithoutWaiting) {
  ScratchFolder dir;
  ASSERT_EQ(mkfifo((dir / "pipe.swf").c_str(), 0644), 0);  // opening it for reading would wait
  // Both a FIFO and a folder are refused with status 1, and the run returns instead of waiting for
  // a writer.
  RunResult r = RunSlideshow(dir.Path(), {"inspect", "pipe.swf"});
  EXPECT_EQ(r.Status, 1);
  EXPECT_EQ(r.Err, "slideshow: Cannot open file \"pipe.swf\": not a regular file\n");
  RunResult folder = RunSlideshow(dir.Path(), {"inspect", "."});
  EXPECT_EQ(folder.Status, 1);
  EXPECT_EQ(folder.Err, "slideshow: Cannot open file \".\": not a regular file\n");
}

struct BadFile {
  const char* what;
  Bytes bytes;
  const char* message;
};

TEST(Inspect, DamagedFilesFailWithAClearError) {
  // In the compressed cases, the count held includes the 8 uncompressed header bytes. A 20-byte
  // movie inflates whole yet falls short of 4294967295, and data cut after the zlib header holds
  // those 8 alone. The plain 2 GiB tag's long-form length, 0x80000000, is weighed against the 4
  // bytes left.
  const BadFile cases[] = {
      {"not an SWF", StringBytes("GIF89a is a picture\n"),
       "slideshow: bad.swf: not an SWF file (it does not begin with FWS or CWS)\n"},
      {"too short", Hex("46 57 53"), "slideshow: bad.swf: not an SWF file (too short)\n"},
      {"tag running past the end", MovieAround("43 02 00 00"),
       "slideshow: bad.swf: the tag at offset 16 (code 9, SetBackgroundColor) claims 3 bytes, "
       "but only 2 remain\n"},
      {"long tag header cut", MovieAround("7F 02 05 00"),
       "slideshow: bad.swf: the tag header at offset 16 runs past the end\n"},
      {"no End tag", MovieAround("40 00"), "slideshow: bad.swf: the tags end without an End tag\n"},
      {"header length beyond the file",
       [] {
         Bytes b = MovieAround("40 00 00 00");
         // Byte 4 is the low byte of the header's length, so the header now claims 200 bytes while
         // the file holds 20: 16 header bytes and 4 of tags.
         b[4] = 200;
         return b;
       }(),
       "slideshow: bad.swf: the file ends early: its header gives 200 bytes, it holds 20\n"},
      {"damaged compressed data", Hex("43 57 53 06 30 00 00 00 12 34 56 78"),
       "slideshow: bad.swf: damaged compressed data (incorrect header check) after 8 bytes\n"},
      {"body a reader refuses", MovieAround("42 02 00 00  00 00"),
       "slideshow: bad.swf: the tag at offset 16 (code 9, SetBackgroundColor) cannot be read: "
       "its fields run past its body\n"},
      // Lengths far beyond what the file holds: errors, and no memory taken for them.
      {"compressed movie claiming 4 GiB", Compressed(MovieAround("40 00 00 00"), 0xFFFFFFFFu),
       "slideshow: bad.swf: the file ends early: its header gives 4294967295 bytes, the "
       "compressed data holds 20\n"},
      {"tag claiming 2 GiB in a compressed movie claiming 4 GiB",
       Compressed(MovieAround("7F 05 00 00 00 80  01 00 FF D8"), 0xFFFFFFFFu),
       "slideshow: bad.swf: the file ends early: its header gives 4294967295 bytes, the "
       "compressed data holds 26\n"},
      {"image tag claiming 200 MB in a compressed movie claiming 4 GiB",
       Compressed(MovieAround("7F 05 00 C2 EB 0B  01 00 FF D8"), 0xFFFFFFFFu),
       "slideshow: bad.swf: the file ends early: its header gives 4294967295 bytes, the "
       "compressed data holds 26\n"},
      {"tag claiming 2 GiB", MovieAround("7F 05 00 00 00 80  01 00 FF D8"),
       "slideshow: bad.swf: the tag at offset 16 (code 21, DefineBitsJPEG2) claims 2147483648 "
       "bytes, but only 4 remain\n"},
      {"compressed data cut short",
       [] {
         Bytes b = Compressed(MovieAround("43 02 11 22 33  40 00 00 00"), 25);
         b.resize(10);  // the zlib header only
         return b;
       }(),
       "slideshow: bad.swf: the file ends early: its header gives 25 bytes, the compressed data "
       "holds 8\n"},
  };
  for (const BadFile& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder dir;
    WriteFileBytes(dir / "bad.swf", c.bytes);
    RunResult r = RunSlideshow(dir.Path(), {"inspect", "bad.swf"});
    // Each case runs in a folder of its own and must fail with status 1 and an empty standard
    // output.
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Err, c.message);
    EXPECT_EQ(r.Out, "");  // nothing of a movie that fails
  }
}

TEST(Inspect, UsageErrorsExitWithTwo) {
  ScratchFolder dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"inspect"}, {"inspect", "a.swf", "b.swf"}, {"frobnicate"}, {}}) {
    // No file, two files, an unknown command and no arguments at all each exit with status 2 and
    // point to --help.
    RunResult r = RunSlideshow(dir.Path(), args);
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find("Try 'slideshow --help'"), std::string::npos) << r.Err;
  }
  RunResult unknown = RunSlideshow(dir.Path(), {"inspect", "--frames", "a.swf"});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_NE(unknown.Err.find("inspect: unknown option '--frames'"), std::string::npos)
      << unknown.Err;
  // --help is not an error: it gives status 0 and prints the usage on standard output.
  RunResult help = RunSlideshow(dir.Path(), {"inspect", "--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("Usage: slideshow inspect [--all] FILE.swf"), std::string::npos)
      << help.Out;
  // A missing file is an error of the run rather than of usage: status 1, with a message that
  // names the file.
  RunResult missing = RunSlideshow(dir.Path(), {"inspect", "missing.swf"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Err.find("missing.swf"), std::string::npos) << missing.Err;
}

TEST(Cli, HelpAndVersion) {
  ScratchFolder dir;
  RunResult help = RunSlideshow(dir.Path(), {"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Out.find("build [-o FILE] [-s WxH] [-d SECONDS]"), std::string::npos);
  RunResult version = RunSlideshow(dir.Path(), {"--version"});
  EXPECT_EQ(version.Status, 0);
  // SLIDESHOW_VERSION is defined by the build, so the expected line follows whatever version is
  // built.
  EXPECT_EQ(version.Out,
            std::string("slideshow (Pelmora SlideShow Maker) ") + SLIDESHOW_VERSION + "\n");
}

}  // namespace
