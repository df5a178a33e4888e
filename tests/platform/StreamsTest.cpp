// Streams: inputs open regular files only (never blocking on a FIFO), the
// copy of a file range into each kind of stream, and the buffered write
// stream with its ceiling.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>

#include "TestUtil.h"
#include "platform/Streams.h"

namespace {

namespace fs = std::filesystem;

Bytes RandomBytes(std::size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

class StreamFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("streams_" + std::to_string(getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }
  std::string WriteFile(const std::string& name, const Bytes& bytes) const {
    TMemoryStream(bytes).SaveToFile(Path(name));
    return Path(name);
  }
  fs::path dir;
};

// A bound Unix socket (closed again; the name stays).
void MakeSocket(const std::string& path) {
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof addr.sun_path);
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(s);
}

// ---------------------------------------------------------------- inputs

TEST_F(StreamFiles, InputsOpenOnlyRegularFiles) {
  // A FIFO with no writer would block an ordinary open for reading; the
  // alarm ends the program instead of hanging if it ever does.
  ASSERT_EQ(mkfifo(Path("pipe.png").c_str(), 0644), 0);
  fs::create_directories(dir / "folder.jpg");
  fs::create_symlink(dir / "pipe.png", dir / "link.png");
  const std::string sock =
      (fs::path(::testing::TempDir()) / ("s" + std::to_string(getpid()) + ".sock")).string();
  MakeSocket(sock);
  const std::string names[] = {Path("pipe.png"), Path("folder.jpg"), Path("link.png"), "/dev/null",
                               sock};
  using Open = std::function<void(const std::string&)>;
  const std::pair<const char*, Open> ways[] = {
      {"read", [](const std::string& n) { TFileStream f(n, TFileMode::OpenRead); }},
      {"read-write", [](const std::string& n) { TFileStream f(n, TFileMode::OpenReadWrite); }},
      {"load", [](const std::string& n) { TMemoryStream().LoadFromFile(n); }},
  };
  alarm(60);
  for (const std::string& name : names) {
    EXPECT_FALSE(IsRegularFile(name)) << name;
    for (const auto& [what, open] : ways) {
      SCOPED_TRACE(std::string(what) + " " + name);
      try {
        open(name);
        ADD_FAILURE() << "opened";
      } catch (const EFileError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + name + "\": not a regular file");
      }
    }
  }
  alarm(0);
  unlink(sock.c_str());
}

TEST_F(StreamFiles, RegularFilesStillOpen) {
  const Bytes data = RandomBytes(1000, 1);
  const std::string file = WriteFile("a.bin", data);
  fs::create_symlink(dir / "a.bin", dir / "link.bin");
  EXPECT_TRUE(IsRegularFile(file));
  EXPECT_TRUE(IsRegularFile(Path("link.bin")));
  EXPECT_FALSE(IsRegularFile(Path("missing.bin")));

  TMemoryStream loaded;
  loaded.LoadFromFile(Path("link.bin"));
  EXPECT_TRUE(loaded.Bytes() == data);
  {
    TFileStream f(file, TFileMode::OpenReadWrite);
    f.SetPosition(10);
    f.WriteByte(0xAB);
    // The descriptor blocks as usual once open.
    EXPECT_EQ(fcntl(f.Descriptor(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(fcntl(f.Descriptor(), F_GETFD) & FD_CLOEXEC, 0);
  }
  TFileStream f(file, TFileMode::OpenRead);
  EXPECT_EQ(f.Size(), 1000);
  f.SetPosition(10);
  EXPECT_EQ(f.ReadByte(), 0xAB);

  try {
    TFileStream missing(Path("missing.bin"), TFileMode::OpenRead);
    ADD_FAILURE() << "opened";
  } catch (const EFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot open file \"" + Path("missing.bin") + "\". No such file or directory");
  }
}

// ---------------------------------------------------------------- copy from a file

// A stream that keeps only the base class's copy (through Write).
class TPlainSink : public TStream {
 public:
  Bytes bytes;
  std::size_t Read(void*, std::size_t) override { return 0; }
  void Write(const void* buffer, std::size_t count) override {
    auto* p = static_cast<const uint8_t*>(buffer);
    bytes.insert(bytes.end(), p, p + count);
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return static_cast<int64_t>(bytes.size()); }
  int64_t Size() override { return static_cast<int64_t>(bytes.size()); }
  void SetSize(int64_t) override {}
};

// A buffered stream that collects what it drains.
class TCollector : public TWriteBufferStream {
 public:
  explicit TCollector(std::size_t bufferSize = 4096) : TWriteBufferStream(bufferSize) {}
  using TWriteBufferStream::SetCeiling;
  Bytes bytes;
  int drains = 0;

 protected:
  void Drain(const uint8_t* data, std::size_t count) override {
    bytes.insert(bytes.end(), data, data + count);
    ++drains;
  }
};

TEST_F(StreamFiles, CopyFromFileIntoEveryKindOfStream) {
  const Bytes data = RandomBytes(300000, 2);
  const std::string source = WriteFile("source.bin", data);
  struct Case {
    const char* name;
    // Writes "ab", the copy, then "yz", and returns what the stream holds.
    std::function<Bytes(const std::function<void(TStream&)>&)> run;
  };
  const Case cases[] = {
      {"memory",
       [](const auto& fill) {
         TMemoryStream s;
         fill(s);
         return s.Bytes();
       }},
      {"file",
       [this](const auto& fill) {
         {
           TFileStream s(Path("out.bin"), TFileMode::Create);
           fill(s);
           s.Close();
         }
         TMemoryStream back;
         back.LoadFromFile(Path("out.bin"));
         return back.Bytes();
       }},
      {"plain stream",
       [](const auto& fill) {
         TPlainSink s;
         fill(s);
         return s.bytes;
       }},
      {"buffered stream",
       [](const auto& fill) {
         TCollector s;
         fill(s);
         s.Flush();
         return s.bytes;
       }},
  };
  struct Range {
    int64_t offset, count;
  };
  const Range ranges[] = {{0, 300000}, {3, 70001}, {299999, 1}, {5, 0}};
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  for (const Case& c : cases) {
    for (const Range& r : ranges) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(r.offset) + " count " +
                   std::to_string(r.count));
      Bytes got = c.run([&](TStream& s) {
        s.Write("ab", 2);
        s.CopyFromFile(fd, r.offset, r.count);
        EXPECT_EQ(s.Position(), 2 + r.count);
        s.Write("yz", 2);
      });
      Bytes want = StringBytes("ab");
      want.insert(want.end(), data.begin() + r.offset, data.begin() + r.offset + r.count);
      want.push_back('y');
      want.push_back('z');
      ASSERT_EQ(got.size(), want.size());
      EXPECT_TRUE(got == want);
      // The source's own offset is not used.
      EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 0);
    }
  }
  // A range past the end of the file is an error of the source, not of the
  // destination (which would name its own file).
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool threw = false;
    c.run([&](TStream& s) {
      try {
        s.CopyFromFile(fd, 299000, 1001);
      } catch (const EFileError&) {
        ADD_FAILURE() << "a destination error";
      } catch (const EStreamError& e) {
        threw = true;
        EXPECT_STREQ(e.what(), "The file is shorter than expected");
      }
    });
    EXPECT_TRUE(threw);
  }
  TMemoryStream m;
  EXPECT_THROW(m.CopyFromFile(fd, -1, 5), EStreamError);
  EXPECT_THROW(m.CopyFromFile(fd, 0, -5), EStreamError);
  EXPECT_THROW(m.CopyFromFile(fd, INT64_MAX, 2), EStreamError);
  EXPECT_EQ(m.Size(), 0);
  close(fd);
}

TEST_F(StreamFiles, FileStreamCopiesAcrossFileSystems) {
  // /dev/shm is a tmpfs on Linux: the in-kernel copy may refuse the pair and
  // the copy must still come out whole.
  if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
  const std::string source = "/dev/shm/streams_" + std::to_string(getpid()) + ".bin";
  const Bytes data = RandomBytes(200000, 3);
  TMemoryStream(data).SaveToFile(source);
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  unlink(source.c_str());
  ASSERT_GE(fd, 0);
  {
    TFileStream out(Path("out.bin"), TFileMode::Create);
    out.Write("x", 1);
    out.CopyFromFile(fd, 0, 200000);
    out.Close();
  }
  close(fd);
  TMemoryStream back;
  back.LoadFromFile(Path("out.bin"));
  ASSERT_EQ(back.Size(), 200001);
  EXPECT_TRUE(Bytes(back.Bytes().begin() + 1, back.Bytes().end()) == data);
}

// ---------------------------------------------------------------- buffered writes

TEST(WriteBufferStream, KeepsTheOrderOfEveryKindOfWrite) {
  // Small writes, bytes, writes that fill the buffer exactly and writes
  // larger than it, in a random mix.
  std::mt19937 gen(7);
  TCollector s(4096);
  Bytes want;
  for (int i = 0; i < 2000; ++i) {
    const int kind = static_cast<int>(gen() % 4);
    if (kind == 0) {
      const uint8_t b = static_cast<uint8_t>(gen());
      s.PutByte(b);
      want.push_back(b);
    } else {
      const std::size_t n = kind == 1 ? gen() % 50 : kind == 2 ? 4096 : 4097 + gen() % 9000;
      Bytes piece = RandomBytes(n, static_cast<uint32_t>(i));
      s.Write(piece.data(), piece.size());
      want.insert(want.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(s.Count(), want.size());
    ASSERT_EQ(s.Position(), static_cast<int64_t>(want.size()));
  }
  s.Flush();
  EXPECT_TRUE(s.bytes == want);
  // Pieces were handed on in large blocks, not byte by byte.
  EXPECT_LT(s.drains, 2000);
  uint8_t b;
  EXPECT_THROW(s.Read(&b, 1), EStreamError);
  EXPECT_THROW(s.SetPosition(0), EStreamError);
  EXPECT_THROW(s.SetSize(0), EStreamError);
}

TEST(WriteBufferStream, NothingPassesTheCeiling) {
  const Bytes data = RandomBytes(64, 4);
  // Counting starts at 8; 20 bytes in all.
  struct Case {
    const char* name;
    std::function<void(TCollector&)> last;  // the write that does not fit
  };
  const Case cases[] = {
      {"byte", [](TCollector& s) { s.PutByte(1); }},
      {"write", [](TCollector& s) { s.Write("xy", 2); }},
      {"large write", [&](TCollector& s) { s.Write(data.data(), data.size()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCollector s(4096);
    s.SetCeiling(8, 20);
    EXPECT_EQ(s.Count(), 8u);
    s.Write(data.data(), 10);
    EXPECT_THROW(s.Write(data.data(), 3), EStreamError);
    EXPECT_EQ(s.Count(), 18u);  // nothing of the refused write was taken
    s.PutByte(0xAA);
    s.PutByte(0xBB);
    EXPECT_EQ(s.Count(), 20u);
    EXPECT_THROW(c.last(s), EStreamError);
    EXPECT_EQ(s.Count(), 20u);
    s.Write("", 0);
    s.Flush();
    Bytes want(data.begin(), data.begin() + 10);
    want.push_back(0xAA);
    want.push_back(0xBB);
    EXPECT_TRUE(s.bytes == want);
  }
}

TEST_F(StreamFiles, CopyFromFileRespectsTheCeiling) {
  const std::string source = WriteFile("source.bin", RandomBytes(100, 5));
  const int fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  TCollector s;
  s.SetCeiling(0, 50);
  s.PutByte(1);
  EXPECT_THROW(s.CopyFromFile(fd, 0, 50), EStreamError);
  EXPECT_EQ(s.Count(), 1u);
  s.CopyFromFile(fd, 0, 49);
  EXPECT_EQ(s.Count(), 50u);
  s.Flush();
  EXPECT_EQ(s.bytes.size(), 50u);
  close(fd);
}

}  // namespace
