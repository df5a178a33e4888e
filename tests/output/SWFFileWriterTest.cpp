// The file writer: a body written in pieces (bit-engine bytes, block writes,
// file copies) gives the bytes SaveToStream gives for the same body, plain
// or compressed, into memory or into an output file; the frame count is
// checked, and no file grows past what an SWF header can give.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "TestUtil.h"
#include "output/BitsEngine.h"
#include "output/SWFFileWriter.h"
#include "platform/OutputFile.h"

namespace {

namespace fs = std::filesystem;

class TTestMovie : public TBasedSWFStream {
 public:
  using TBasedSWFStream::TBasedSWFStream;
  int FrameToIndex(uint16_t) override { return 0; }
  void BuildBody() override {}
  void MoveResourcesToFrame(int32_t, int32_t, int32_t) override {}
};

Bytes RandomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  // Runs of repeated bytes among the noise, so that zlib has matches to find.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>((i / 64) % 3 ? gen() : i / 64);
  return b;
}

class SWFFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("swfwriter_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SWFFileWriterTest, WritesTheBytesOfSaveToStream) {
  const Bytes body = RandomBytes(700000, 1);
  const std::string source = (dir / "source.bin").string();
  TMemoryStream(body).SaveToFile(source);
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const Bytes prefix = StringBytes("prefix");

  struct Case {
    bool compressed;
    uint8_t version;
    bool toFile;
  };
  const Case cases[] = {
      {false, 5, false}, {false, 8, true}, {true, 5, false}, {true, 8, false}, {true, 5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.compressed ? "CWS" : "FWS") + " version " +
                 std::to_string(c.version) + (c.toFile ? " to a file" : " to memory"));
    auto make = [&] {
      auto m = std::make_unique<TTestMovie>(0, 0, 550, 400, 24, true);
      m->SetVersion(c.version);
      m->Compressed = c.compressed;  // after the version: the save raises 5 to 6
      return m;
    };
    auto whole = make();
    whole->BodyStream().Write(body.data(), body.size());
    whole->FrameCount = 7;
    TMemoryStream expected;
    expected.Write(prefix.data(), prefix.size());
    whole->SaveToStream(expected);

    auto pieces = make();
    auto write = [&](TStream& out) {
      out.Write(prefix.data(), prefix.size());
      TSWFFileWriter writer(*pieces, out, 7);
      EXPECT_EQ(pieces->Version(), c.version);
      TBitsEngine be(writer.Body());
      // Bytes one by one, a copy from the file, block writes.
      for (std::size_t i = 0; i < 5000; ++i) be.WriteUI8(body[i]);
      writer.Body().CopyFromFile(fd, 5000, 400000);
      for (std::size_t at = 405000; at < body.size(); at += 70000)
        be.WriteBytes(body.data() + at, std::min<std::size_t>(70000, body.size() - at));
      EXPECT_EQ(writer.Length(), pieces->HeaderSize() + body.size());
      EXPECT_EQ(writer.Body().Position(), static_cast<int64_t>(writer.Length()));
      pieces->FrameCount = 7;
      writer.Finish();
      EXPECT_EQ(out.Position(), out.Size());
    };
    Bytes got;
    if (c.toFile) {
      const std::string name = (dir / "movie.swf").string();
      TOutputFile file(name);
      write(file.Stream());
      file.Commit();
      TMemoryStream back;
      back.LoadFromFile(name);
      got = back.Bytes();
    } else {
      TMemoryStream out;
      write(out);
      got = out.Bytes();
    }
    ASSERT_EQ(got.size(), expected.Bytes().size());
    EXPECT_TRUE(got == expected.Bytes());
    EXPECT_EQ(pieces->FileLength, whole->FileLength);
    EXPECT_EQ(pieces->Signature(), whole->Signature());
    EXPECT_EQ(pieces->Version(), whole->Version());
  }
  close(fd);
}

TEST_F(SWFFileWriterTest, FinishChecksTheFrameCount) {
  TTestMovie movie(0, 0, 100, 100, 12, true);
  TMemoryStream out;
  TSWFFileWriter writer(movie, out, 3);
  movie.FrameCount = 2;
  try {
    writer.Finish();
    ADD_FAILURE() << "finished";
  } catch (const EFlashError& e) {
    EXPECT_STREQ(e.what(), "The movie has 2 frames, but its file header was written for 3");
  }
  movie.FrameCount = 3;
  writer.Finish();
  EXPECT_THROW(writer.Finish(), EFlashError);
  // The header holds 3 frames, version 5 and the length.
  EXPECT_EQ(ToHex(out.Bytes()), "46 57 53 05 13 00 00 00 60 00 3E 80 00 3E 80 00 0C 03 00");
}

// A destination that only counts what it is given.
class TCountingSink : public TStream {
 public:
  uint64_t count = 0;
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void*, std::size_t n) override { count += n; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    if (origin == TSeekOrigin::Beginning) count = static_cast<uint64_t>(offset);
    return static_cast<int64_t>(count);
  }
  int64_t Size() override { return static_cast<int64_t>(count); }
  void SetSize(int64_t) override {}
};

TEST_F(SWFFileWriterTest, NoFileGrowsPastFourGiB) {
  const std::string message =
      "The movie would be larger than 4 GiB (4,294,967,295 bytes), the most an SWF file can hold";
  const std::string source = (dir / "source.bin").string();
  TMemoryStream(Bytes(10, 7)).SaveToFile(source);
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct Case {
    const char* name;
    std::function<void(TSWFFileWriter&, TBitsEngine&)> last;  // with the file full
  };
  const Case cases[] = {
      {"a byte", [](TSWFFileWriter&, TBitsEngine& be) { be.WriteUI8(1); }},
      {"a field", [](TSWFFileWriter&, TBitsEngine& be) { be.WriteUI16(1); }},
      {"a block", [](TSWFFileWriter& w, TBitsEngine&) { w.Body().Write("abc", 3); }},
      {"a file copy", [fd](TSWFFileWriter& w, TBitsEngine&) { w.Body().CopyFromFile(fd, 0, 2); }},
  };
  const Bytes block(std::size_t{1} << 26, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTestMovie movie(0, 0, 100, 100, 12, true);
    TCountingSink out;
    TSWFFileWriter writer(movie, out, 0);
    TBitsEngine be(writer.Body());
    // Up to one byte short of the most a file can hold.
    const uint64_t limit = TSWFFileWriter::MaxLength;
    while (limit - 1 - writer.Length() >= block.size())
      writer.Body().Write(block.data(), block.size());
    writer.Body().Write(block.data(), static_cast<std::size_t>(limit - 1 - writer.Length()));
    // A field is taken whole or not at all.
    EXPECT_THROW(be.WriteUI16(1), EFlashError);
    EXPECT_EQ(writer.Length(), limit - 1);
    // The last byte still fits; nothing more does.
    be.WriteUI8(2);
    EXPECT_EQ(writer.Length(), limit);
    try {
      c.last(writer, be);
      ADD_FAILURE() << "no error";
    } catch (const EFlashError& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    EXPECT_EQ(writer.Length(), limit);
    writer.Finish();
    EXPECT_EQ(out.count, limit);
    EXPECT_EQ(movie.FileLength, 0xFFFFFFFFu);
  }
  close(fd);
}

}  // namespace
