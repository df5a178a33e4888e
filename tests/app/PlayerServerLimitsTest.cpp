// The movie's web server under clients that misbehave: slow and idle
// connections never keep a normal request waiting, a request's head has a
// time limit from the connection on, stopping ends every connection, other
// host names get 421, and byte ranges follow RFC 9110.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "PlayerTestUtil.h"
#include "app/player/Server.h"

namespace {

using Clock = std::chrono::steady_clock;

// A connection to 127.0.0.1:port, closed at the end.
class Client {
 public:
  explicit Client(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = fd_ >= 0 && connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  bool Connected() const { return connected_; }
  bool Send(const std::string& bytes) {
    return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // True when the server has closed the connection (read to its end, or
  // reset) within timeoutMs; what came before is appended to received.
  bool ClosedWithin(int timeoutMs, std::string* received = nullptr) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return true;
      if (received) received->append(buf, static_cast<std::size_t>(n));
    }
    return false;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

std::string Get(const std::string& target, const std::string& headers = "Host: 127.0.0.1\r\n") {
  return "GET " + target + " HTTP/1.1\r\n" + headers + "Connection: close\r\n\r\n";
}

// Eight clients that each send the start of a request and then one header
// line at a time: what an attacker does to tie up a server's workers.
class SlowClients {
 public:
  explicit SlowClients(int port, int count = 8) {
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<Client>(port));
      clients_.back()->Send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
    }
  }
  // One more header line each.
  void Trickle() {
    for (auto& c : clients_) c->Send("X-Slow: " + std::to_string(lines_) + "\r\n");
    ++lines_;
  }
  std::vector<std::unique_ptr<Client>>& All() { return clients_; }

 private:
  std::vector<std::unique_ptr<Client>> clients_;
  int lines_ = 0;
};

class PlayerServerLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveStageMovie(dir / "show.swf", 64, 48, false, 20, 400);
    mkdir((dir / "player").c_str(), 0755);
    WriteFileText(dir / "player/ruffle.js", "// the player\n");
    server = std::make_unique<PlayerServer>(dir / "show.swf", 0, dir / "player");
    movie = ReadText(dir / "show.swf");
  }
  int Port() const { return server->Port(); }

  ScratchFolder dir;
  std::unique_ptr<PlayerServer> server;
  std::string movie;
};

TEST_F(PlayerServerLimits, SlowAndIdleClientsNeverHoldUpANormalRequest) {
  SlowClients slow(Port());
  // More idle connections than one client may hold: the oldest unfinished
  // ones make room.
  std::vector<std::unique_ptr<Client>> idle;
  for (int i = 0; i < PlayerServer::ConnectionsPerClient + 20; ++i)
    idle.push_back(std::make_unique<Client>(Port()));
  slow.Trickle();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const auto start = Clock::now();
    const std::string reply = HttpGet(Port(), "/show.swf");
    const auto took = Clock::now() - start;
    EXPECT_EQ(HttpStatus(reply), 200);
    EXPECT_EQ(HttpBody(reply), movie);
    EXPECT_LT(took, std::chrono::seconds(1));
    slow.Trickle();
  }
}

TEST_F(PlayerServerLimits, ARequestHeadMustComeWholeInTimeHoweverSlowlyItTrickles) {
  SlowClients slow(Port(), 2);
  const auto start = Clock::now();
  // A line every half second keeps every single read quick; the head as a
  // whole still runs out of time and the connection ends without an answer.
  bool closed = false;
  std::string received;
  while (!closed && Clock::now() - start < std::chrono::seconds(PlayerServer::RequestSeconds + 5)) {
    slow.Trickle();
    closed = slow.All()[0]->ClosedWithin(500, &received);
  }
  EXPECT_TRUE(closed);
  EXPECT_GE(Clock::now() - start, std::chrono::seconds(PlayerServer::RequestSeconds - 1));
  EXPECT_EQ(received, "");
}

TEST_F(PlayerServerLimits, StopEndsEveryConnectionAtOnce) {
  SlowClients slow(Port());
  Client reading(Port());  // asks for the movie and reads none of it
  reading.Send(Get("/show.swf"));
  const auto start = Clock::now();
  server->Stop();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(1));
  for (auto& c : slow.All()) EXPECT_TRUE(c->ClosedWithin(1000));
}

TEST_F(PlayerServerLimits, SigtermEndsPlayUnderSlowClients) {
  BackgroundProgram play(
      {std::string(BINARY_DIR) + "/slideshow", "play", "--no-browser", "show.swf"}, dir.Path());
  const std::string line = play.ReadLine(30000);
  const std::size_t colon = line.rfind(':');
  ASSERT_NE(colon, std::string::npos) << line;
  const int port = std::atoi(line.c_str() + colon + 1);
  ASSERT_GT(port, 0) << line;
  SlowClients slow(port);
  slow.Trickle();
  EXPECT_EQ(HttpStatus(HttpGet(port, "/show.swf")), 200);
  EXPECT_EQ(play.Stop(SIGTERM, 2000), 0);
}

TEST_F(PlayerServerLimits, OnlyTheLoopbackNamesAreAnswered) {
  const std::string port = std::to_string(Port());
  struct Case {
    std::string Headers;
    int Status;
  };
  const Case cases[] = {
      {"Host: 127.0.0.1\r\n", 200},
      {"Host: 127.0.0.1:" + port + "\r\n", 200},
      {"Host: localhost:" + port + "\r\n", 200},
      {"Host: LocalHost\r\n", 200},
      {"Host: [::1]:" + port + "\r\n", 200},
      {"Host:   127.0.0.1:" + port + "  \r\n", 200},
      {"Host: evil.example\r\n", 421},
      {"Host: evil.example:" + port + "\r\n", 421},
      {"Host: 127.0.0.1.evil.example\r\n", 421},
      {"Host: localhost.\r\n", 421},
      {"Host: 127.0.0.2:" + port + "\r\n", 421},
      {"Host: 127.0.0.1:1" + port + "\r\n", 421},
      {"Host: 127.0.0.1:\r\n", 421},
      {"Host: [::1]\r\nHost: evil.example\r\n", 400},
      {"", 400},  // HTTP/1.1 needs a Host
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Headers);
    for (const char* target : {"/", "/show.swf"}) {
      const std::string reply = RawHttp(Port(), Get(target, c.Headers));
      EXPECT_EQ(HttpStatus(reply), c.Status) << target;
      if (c.Status != 200) {
        EXPECT_EQ(reply.find("<html"), std::string::npos);
      }
    }
  }
}

TEST_F(PlayerServerLimits, RangesFollowTheRfc) {
  const uint64_t size = movie.size();
  const std::string total = "/" + std::to_string(size);
  ASSERT_GT(size, 200u);
  struct Case {
    std::string Range;
    int Status;
    std::string ContentRange;  // "" when there is none
    uint64_t First, Length;    // of the body sent
  };
  const Case cases[] = {
      {"bytes=0-9", 206, "bytes 0-9" + total, 0, 10},
      {"bytes=100-", 206, "bytes 100-" + std::to_string(size - 1) + total, 100, size - 100},
      {"bytes=-10", 206,
       "bytes " + std::to_string(size - 10) + "-" + std::to_string(size - 1) + total, size - 10,
       10},
      {"bytes=0-99999999", 206, "bytes 0-" + std::to_string(size - 1) + total, 0, size},
      {"bytes=-99999999", 206, "bytes 0-" + std::to_string(size - 1) + total, 0, size},
      {"bytes=99999-100000", 416, "bytes */" + std::to_string(size), 0, 0},
      {"bytes=" + std::to_string(size) + "-", 416, "bytes */" + std::to_string(size), 0, 0},
      {"bytes=-0", 416, "bytes */" + std::to_string(size), 0, 0},
      {"bytes=99999-100000, 5-6", 206, "bytes 5-6" + total, 5, 2},
      // Several ranges: the whole file.
      {"bytes=0-0, 5-6", 200, "", 0, size},
      // Not a valid range: ignored.
      {"bytes=9-2", 200, "", 0, size},
      {"bytes=x-2", 200, "", 0, size},
      {"items=0-1", 200, "", 0, size},
      {"bytes=18446744073709551615-", 200, "", 0, size},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Range);
    const std::string reply =
        RawHttp(Port(), Get("/show.swf", "Host: 127.0.0.1\r\nRange: " + c.Range + "\r\n"));
    EXPECT_EQ(HttpStatus(reply), c.Status);
    EXPECT_EQ(HttpHeader(reply, "Content-Range"), c.ContentRange);
    if (c.Status != 416) {
      EXPECT_EQ(HttpHeader(reply, "Content-Length"), std::to_string(c.Length));
      EXPECT_TRUE(HttpBody(reply) == movie.substr(c.First, c.Length));
    }
  }
  // A range that names a version (If-Range) is not taken: no version names
  // are given out.
  const std::string reply = RawHttp(
      Port(), Get("/show.swf", "Host: 127.0.0.1\r\nRange: bytes=0-9\r\nIf-Range: \"x\"\r\n"));
  EXPECT_EQ(HttpStatus(reply), 200);
  EXPECT_EQ(HttpHeader(reply, "Accept-Ranges"), "bytes");
}

TEST_F(PlayerServerLimits, RequestsInARowOnOneConnection) {
  Client c(Port());
  ASSERT_TRUE(c.Connected());
  c.Send("GET /ruffle/ruffle.js HTTP/1.1\r\nHost: localhost\r\n\r\n" +
         Get("/show.swf", "Host: localhost\r\n"));
  std::string received;
  EXPECT_TRUE(c.ClosedWithin(10000, &received));
  const std::string script = ReadText(dir / "player/ruffle.js");
  const std::size_t second = received.find("HTTP/1.1 200", 1);
  ASSERT_NE(second, std::string::npos) << received.substr(0, 300);
  EXPECT_EQ(HttpBody(received.substr(0, second)), script);
  EXPECT_EQ(HttpBody(received.substr(second)), movie);
}

}  // namespace
