/*
 * Checks a TBasedSWFStream through a subclass whose frame hooks do nothing and whose body the test
 * writes directly, so a save produces only the header plus that body. The tests cover the header
 * encoding (stage, frame rate, version and signature) and compare a zlib save, once inflated, with
 * the plain save. They also check the progress reports that fire after each full 64 KiB piece of
 * compressed output, and that a destination error reaches the caller. A temporary folder per test
 * is used to check that SaveToFile replaces files, writes the same bytes every time, and leaves
 * nothing behind when it fails.
 */
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <random>

#include "TestUtil.h"
#include "output/SWFStreams.h"

namespace {

namespace fs = std::filesystem;

// The smallest concrete stream: the body is whatever the test puts in.
class TTestMovie : public TBasedSWFStream {
 public:
  using TBasedSWFStream::TBasedSWFStream;
  // Counts calls of the Changed hook, so a test can compare it with the number of setter calls and
  // see which changes notify and which do not.
  int changedCalls = 0;
  void Changed() override { ++changedCalls; }
  // These overrides return 0 or do nothing, so nothing is added between the header and what
  // SetBody wrote.
  int FrameToIndex(uint16_t) override { return 0; }
  void BuildBody() override {}
  void MoveResourcesToFrame(int32_t, int32_t, int32_t) override {}

  // Clears before writing, so a second call replaces the body instead of appending to it.
  void SetBody(const Bytes& bytes) {
    BodyStream().Clear();
    BodyStream().Write(bytes.data(), bytes.size());
  }
};

// Saves the whole movie to memory; tests read FileLength after this, because the save sets it.
Bytes SaveBytes(TBasedSWFStream& movie) {
  TMemoryStream out;
  movie.SaveToStream(out);
  return out.Bytes();
}

// Part 0 is the whole header, part 1 its first 8 bytes and part 2 the rest, as
// HeaderFormsAndWholeFile pins; any other part throws.
Bytes HeaderPart(TBasedSWFStream& movie, int part) {
  TMemoryStream out;
  movie.WriteHeader(out, part);
  return out.Bytes();
}

// Bytes from a fixed generator: incompressible, the same on every run.
Bytes RandomBytes(std::size_t n, uint32_t seed) {
  // The seed is fixed, so the compressed sizes the piece-counting tests depend on come out the
  // same on every run; each byte is the top 8 bits of a 32-bit draw.
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen() >> 24);
  return b;
}

Bytes Inflate(const uint8_t* data, std::size_t size, std::size_t expected) {
  // One byte of spare room, so output longer than expected either fails uncompress or gives a size
  // mismatch, and is never cut to fit.
  Bytes out(expected + 1);
  uLongf outLen = static_cast<uLongf>(out.size());
  EXPECT_EQ(uncompress(out.data(), &outLen, data, static_cast<uLong>(size)), Z_OK);
  // uncompress leaves the number of bytes it produced in outLen.
  out.resize(outLen);
  return out;
}

Bytes ReadFile(const std::string& name) {
  TMemoryStream ms;
  ms.LoadFromFile(name);
  return ms.Bytes();
}

// A fresh, empty folder per test.
class SWFStreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent processes and different tests apart;
    // remove_all first clears anything an earlier aborted run left.
    dir = fs::path(::testing::TempDir()) /
          ("swfstreams_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Sorted, so a comparison with an expected list does not depend on directory order; the tests
  // use it to show a save leaves no extra files.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path dir;
};

// With no stage, body or frames, the header is the whole file, and the save stores its 13-byte
// length in FileLength.
TEST(SWFStream, NewObjectSavesAsThirteenByteFile) {
  TTestMovie movie;
  EXPECT_EQ(movie.HeaderSize(), 13u);
  EXPECT_EQ(ToHex(SaveBytes(movie)), "46 57 53 05 0D 00 00 00 00 00 00 00 00");
  EXPECT_EQ(movie.FileLength, 13u);
  EXPECT_EQ(movie.Signature(), "FWS");
  EXPECT_EQ(movie.Version(), 5);
}

// Both cases store the same stage: 1024 pixels × factor 20 = 20480, while coordinates given
// without pixels are kept as they are, with factor 1. The 21-byte header is the 8 fixed bytes plus
// the 13 bytes of part 2.
TEST(SWFStream, ConstructorScalesTheStageByTheUnitFactor) {
  struct Case {
    int32_t right, bottom;
    bool pixels;
    uint8_t unitFactor;
  } cases[] = {{1024, 768, true, 20}, {20480, 15360, false, 1}};
  for (const auto& c : cases) {
    TTestMovie movie(0, 0, c.right, c.bottom, 20, c.pixels);
    EXPECT_EQ(movie.FrameSize, Rect(0, 0, 20480, 15360));
    EXPECT_EQ(movie.UnitFactor, c.unitFactor);
    EXPECT_EQ(movie.UnitsInPixels(), c.pixels);
    EXPECT_EQ(movie.Version(), 5);
    EXPECT_EQ(movie.HeaderSize(), 21u);
    EXPECT_EQ(ToHex(HeaderPart(movie, 2)), "80 00 02 80 00 00 01 E0 00 00 14 00 00");
  }
  // Switching units later leaves the stored stage alone.
  TTestMovie movie(0, 0, 100, 100, 20, false);
  // The unit switch only changes the factor; FrameSize keeps the 100 it was given and is not
  // rescaled to 2000.
  movie.SetUnitsInPixels(true);
  EXPECT_EQ(movie.UnitFactor, 20);
  EXPECT_EQ(movie.FrameSize, Rect(0, 0, 100, 100));
}

// The fixed value is rate × 256, rounded: 12.5 gives 3200 = 0x0C80. 29.97 gives 7672.32, rounded
// to 7672 = 0x1DF8, which reads back as 7672 / 256 = 29.96875. 0.999 gives 255.744, rounded to 256
// = 0x0100, which is 1.0. The hex column shows the low byte first.
TEST(SWFStream, FrameRateEncodings) {
  struct Case {
    float rate;
    uint16_t fixed;
    const char* hex;  // the two bytes in the file
    float readBack;
  } cases[] = {
      {20.0f, 0x1400, "00 14", 20.0f},
      {12.5f, 0x0C80, "80 0C", 12.5f},
      {29.97f, 0x1DF8, "F8 1D", 29.96875f},
      {0.999f, 0x0100, "00 01", 1.0f},  // the fraction rounds up into the integer part
      {0.0f, 0x0000, "00 00", 0.0f},
  };
  for (const auto& c : cases) {
    TTestMovie movie;
    movie.SetFrameRate(c.rate);
    EXPECT_EQ(movie.FrameRateFixed(), c.fixed) << c.rate;
    EXPECT_EQ(movie.FrameRate(), c.readBack) << c.rate;
    // A single SetFrameRate fires Changed exactly once.
    EXPECT_EQ(movie.changedCalls, 1);
    Bytes part2 = HeaderPart(movie, 2);
    // With an empty stage the rectangle takes one byte (13 − 8 − 4), so bytes 1 and 2 of part 2
    // are the rate.
    EXPECT_EQ(ToHex(Bytes(part2.begin() + 1, part2.begin() + 3)), c.hex) << c.rate;
  }
}

// The 25-byte file is the 21-byte header plus the 4-byte body; the frame count 3 is the last two
// header bytes, low byte first.
TEST(SWFStream, HeaderFormsAndWholeFile) {
  TTestMovie movie(0, 0, 1024, 768, 20, true);
  movie.SetVersion(6);
  movie.FrameCount = 3;
  movie.SetBody(Hex("40 00 00 00"));  // ShowFrame, End
  const char* whole = "46 57 53 06 19 00 00 00 80 00 02 80 00 00 01 E0 00 00 14 03 00 40 00 00 00";
  EXPECT_EQ(ToHex(SaveBytes(movie)), whole);
  EXPECT_EQ(movie.FileLength, 25u);
  struct Case {
    int part;
    const char* hex;
  } cases[] = {
      {0, "46 57 53 06 19 00 00 00 80 00 02 80 00 00 01 E0 00 00 14 03 00"},
      {1, "46 57 53 06 19 00 00 00"},
      {2, "80 00 02 80 00 00 01 E0 00 00 14 03 00"},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHex(HeaderPart(movie, c.part)), c.hex) << c.part;
  EXPECT_THROW(HeaderPart(movie, 3), EFlashError);
}

// The rectangle's length varies with its values, which changes the header size. With an empty
// body, file bytes 8 to end − 4 hold only the rectangle, because the last 4 bytes are the rate and
// frame count: 17 = 8 + 5 + 4.
TEST(SWFStream, StageWithEdgesSwappedIsWrittenInOrder) {
  struct Case {
    TRect stage;
    const char* rect;
    uint32_t headerSize;
  } cases[] = {
      {Rect(100, 50, 0, 0), "40 03 20 01 90", 17},
      {Rect(200, 100, -200, -100), "4C E1 91 9C 32 00", 18},
  };
  for (const auto& c : cases) {
    TTestMovie movie;
    movie.FrameSize = c.stage;
    EXPECT_EQ(movie.HeaderSize(), c.headerSize);
    Bytes file = SaveBytes(movie);
    EXPECT_EQ(file.size(), c.headerSize);
    EXPECT_EQ(ToHex(Bytes(file.begin() + 8, file.end() - 4)), c.rect);
    EXPECT_EQ(movie.FrameSize, c.stage);  // the stored fields are not reordered
  }
}

TEST(SWFStream, VersionRules) {
  TTestMovie movie;
  movie.SetVersion(4);
  EXPECT_EQ(movie.Version(), 4);
  SaveBytes(movie);  // a plain save never changes the version
  EXPECT_EQ(movie.Version(), 4);

  movie.Compressed = true;
  // While Compressed is set, a version below 6 is raised to 6 and 9 is kept; the three SetVersion
  // calls give three Changed calls.
  movie.SetVersion(5);
  EXPECT_EQ(movie.Version(), 6);
  movie.SetVersion(9);
  EXPECT_EQ(movie.Version(), 9);
  EXPECT_EQ(movie.changedCalls, 3);

  TTestMovie fresh;  // version 5
  fresh.Compressed = true;
  Bytes file = SaveBytes(fresh);
  // The first 8 bytes of a compressed file are written uncompressed, and the length there is still
  // 13, the plain size.
  EXPECT_EQ(ToHex(Bytes(file.begin(), file.begin() + 8)), "43 57 53 06 0D 00 00 00");
  EXPECT_EQ(fresh.Version(), 6);
  EXPECT_EQ(fresh.Signature(), "CWS");
  EXPECT_EQ(fresh.changedCalls, 0);  // the save raises the version without the hook
}

TEST(SWFStream, CompressedFileInflatesToThePlainOne) {
  // The bodies are empty, tiny, 70000 incompressible bytes (more than one 64 KiB piece) and 200000
  // equal bytes that shrink to far less.
  const Bytes bodies[] = {Bytes{}, Hex("40 00 00 00"), RandomBytes(70000, 7), Bytes(200000, 0x41)};
  for (const auto& body : bodies) {
    TTestMovie movie(0, 0, 550, 400, 12.5f, true);
    movie.SetVersion(7);
    movie.FrameCount = 2;
    movie.SetBody(body);
    Bytes plain = SaveBytes(movie);
    movie.Compressed = true;
    Bytes packed = SaveBytes(movie);
    ASSERT_GE(packed.size(), 8u);
    // Only the signature differs from the plain header; version 7 is already at least 6, and the
    // length field holds the plain size.
    EXPECT_EQ(ToHex(Bytes(packed.begin(), packed.begin() + 8)),
              "43 57 53 07 " + ToHex(Bytes(plain.begin() + 4, plain.begin() + 8)));
    EXPECT_EQ(movie.FileLength, plain.size());
    // Everything after byte 8 is one zlib stream that inflates to the plain file from byte 8 on.
    Bytes tail = Inflate(packed.data() + 8, packed.size() - 8, plain.size());
    EXPECT_TRUE(tail == Bytes(plain.begin() + 8, plain.end())) << body.size();
    // The body is kept for the next save.
    EXPECT_EQ(static_cast<std::size_t>(movie.BodyStream().Size()), body.size());
  }
}

// Records each progress report with the size of the destination at that
// moment, so each report can be tied to the output piece it follows.
struct Report {
  int percent, kind;
  int64_t written;
};

// The hook checks the sender and records out.Size() at each report. It captures by reference, so
// reports and out must outlive the save, and they do.
std::vector<Report> CompressWithReports(TTestMovie& movie, TMemoryStream& out) {
  std::vector<Report> reports;
  movie.Compressed = true;
  movie.OnProgress = [&](TBasedSWFStream& sender, int percent, int kind) {
    EXPECT_EQ(&sender, &movie);
    reports.push_back({percent, kind, out.Size()});
  };
  movie.SaveToStream(out);
  return reports;
}

// Report k comes just after the header (8 bytes) plus k + 1 full 65536-byte pieces have been
// written. 300000 random bytes compress to about 300000, which is 4 full pieces (262144) and a
// remainder; percent rises each time and stays at or below 101.
TEST(SWFStream, CompressionReportsAfterEachFullPiece) {
  TTestMovie movie;
  movie.SetBody(RandomBytes(300000, 11));
  TMemoryStream out;
  auto reports = CompressWithReports(movie, out);
  ASSERT_EQ(reports.size(), 4u);  // 300 KB of noise fills four 64 KB pieces
  int last = 0;
  for (std::size_t k = 0; k < reports.size(); ++k) {
    EXPECT_EQ(reports[k].kind, ProgressCompress);
    EXPECT_EQ(reports[k].written, 8 + static_cast<int64_t>(k + 1) * 65536);
    EXPECT_GT(reports[k].percent, last);
    EXPECT_LE(reports[k].percent, 101);
    last = reports[k].percent;
  }
  // The final flush writes the remainder without completing a fifth piece.
  EXPECT_LT(out.Size(), 8 + 5 * 65536);
}

TEST(SWFStream, NoReportDuringTheFinalFlushOrForASmallBody) {
  struct Case {
    std::size_t bodySize;
    std::size_t fullPieces;
    std::size_t reports;
  } cases[] = {
      // The second piece is completed only by the final flush: no report.
      {131200, 2, 1},
      // Less compressed data than one piece: no report at all.
      {60000, 0, 0},
  };
  for (const auto& c : cases) {
    TTestMovie movie;
    movie.SetBody(RandomBytes(c.bodySize, 3));
    TMemoryStream out;
    auto reports = CompressWithReports(movie, out);
    // The number of full pieces is taken from the final size after the 8-byte header.
    EXPECT_EQ(static_cast<std::size_t>(out.Size() - 8) / 65536, c.fullPieces) << c.bodySize;
    EXPECT_EQ(reports.size(), c.reports) << c.bodySize;
  }
}

TEST(SWFStream, DestinationWriteErrorsPassThrough) {
  class TFullStream : public TMemoryStream {
   public:
    void Write(const void* buffer, std::size_t count) override {
      // Any write that would take the stream past 100 bytes fails, so the 13-byte header gets
      // through and the 70000-byte body cannot.
      if (Size() + static_cast<int64_t>(count) > 100) throw EStreamError("disk full");
      TMemoryStream::Write(buffer, count);
    }
  };
  for (bool compressed : {false, true}) {
    TTestMovie movie;
    movie.Compressed = compressed;
    movie.SetBody(RandomBytes(70000, 5));
    TFullStream out;
    try {
      movie.SaveToStream(out);
      ADD_FAILURE() << "no error";
    } catch (const EStreamError& e) {
      EXPECT_STREQ(e.what(), "disk full");
    }
    // After the failed write the body is still complete, for the plain path and the compressed
    // path.
    EXPECT_EQ(movie.BodyStream().Size(), 70000);
  }
}

// Two saves to files and one to a stream must give the same bytes. FileLength matches the file
// size only for plain saves, because a compressed save stores the uncompressed length there.
TEST_F(SWFStreamFiles, SavingTwiceWritesIdenticalFiles) {
  for (bool compressed : {false, true}) {
    TTestMovie movie(0, 0, 320, 240, 20, true);
    movie.Compressed = compressed;
    movie.SetBody(RandomBytes(150000, 9));
    const std::string a = (dir / "a.swf").string(), b = (dir / "b.swf").string();
    movie.SaveToFile(a);
    movie.SaveToFile(b);
    Bytes fa = ReadFile(a);
    if (!compressed) {
      EXPECT_EQ(fa.size(), movie.FileLength);
    }
    EXPECT_TRUE(fa == ReadFile(b));
    TMemoryStream direct;
    movie.SaveToStream(direct);
    EXPECT_TRUE(fa == direct.Bytes());
  }
  EXPECT_EQ(Entries(), (std::vector<std::string>{"a.swf", "b.swf"}));
}

// The old file is set to 0600 and the new one is expected at 0640 under umask 027; a rewrite in
// place would keep 0600. The umask is restored right after, so later tests see the old mask.
TEST_F(SWFStreamFiles, SaveReplacesAnOldFileByANewlyCreatedOne) {
  const std::string name = (dir / "movie.swf").string();
  TMemoryStream old(Hex("01 02 03"));
  old.SaveToFile(name);
  ASSERT_EQ(chmod(name.c_str(), 0600), 0);
  // Nothing of the old file is kept: the mode is that of any new file.
  const mode_t mask = umask(027);
  TTestMovie movie;
  movie.SaveToFile(name);
  umask(mask);
  EXPECT_EQ(ToHex(ReadFile(name)), "46 57 53 05 0D 00 00 00 00 00 00 00 00");
  struct stat st {};
  ASSERT_EQ(stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});
}

// The hook throws at the first report, and 200000 random bytes compress to more than one full
// piece, so a report is certain. The old content must survive, and a new name must not be created
// at all.
TEST_F(SWFStreamFiles, FailedSaveKeepsTheOldFileAndLeavesNoNewOne) {
  const std::string name = (dir / "movie.swf").string();
  TMemoryStream old(Hex("01 02 03"));
  old.SaveToFile(name);

  TTestMovie movie;
  movie.Compressed = true;
  movie.SetBody(RandomBytes(200000, 4));
  movie.OnProgress = [](TBasedSWFStream&, int, int) { throw EFlashError("cancelled"); };
  EXPECT_THROW(movie.SaveToFile(name), EFlashError);
  EXPECT_EQ(ToHex(ReadFile(name)), "01 02 03");
  EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});

  const std::string fresh = (dir / "fresh.swf").string();
  EXPECT_THROW(movie.SaveToFile(fresh), EFlashError);
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(Entries(), std::vector<std::string>{"movie.swf"});
}

// A missing parent folder gives the system's error text; the test folder itself is refused because
// it is not a regular file. No stray files may remain in either case.
TEST_F(SWFStreamFiles, UncreatableFileNamesTheFile) {
  struct Case {
    std::string name;
    std::string message;
  } cases[] = {
      {(dir / "missing" / "x.swf").string(), "Cannot create file \"" +
                                                 (dir / "missing" / "x.swf").string() +
                                                 "\". No such file or directory"},
      {dir.string(),
       "Cannot create file \"" + dir.string() + "\": it exists and is not a regular file"},
  };
  for (const auto& c : cases) {
    TTestMovie movie;
    try {
      movie.SaveToFile(c.name);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EFileError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
