// The player server's connection limits: over a client's or the server's
// cap, the connection that has waited longest for its request makes room,
// one being answered never does, and a new one that finds no room is ended.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <map>
#include <string>

#include "app/player/ConnectionGuard.h"

namespace {

// Connections as socket pairs: the guard holds one end, the test looks at
// the other to see whether the guard has shut it down.
class Connections {
 public:
  ~Connections() {
    for (auto& [name, fds] : pairs_) {
      close(fds[0]);
      close(fds[1]);
    }
  }
  int Open(const std::string& name) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds);
    pairs_[name] = {fds[0], fds[1]};
    return fds[0];
  }
  const void* Id(const std::string& name) const { return &pairs_.at(name); }
  // "ended" or "open" for each connection, in name order.
  std::string States() const {
    std::string states;
    for (const auto& [name, fds] : pairs_) {
      char byte;
      const bool ended = recv(fds[1], &byte, 1, MSG_DONTWAIT) == 0;
      states += name + (ended ? ":ended " : ":open ");
    }
    return states;
  }

 private:
  std::map<std::string, std::array<int, 2>> pairs_;
};

TEST(ConnectionGuard, TheOldestWaitingConnectionMakesRoom) {
  Connections c;
  ConnectionGuard guard(std::chrono::seconds(60), 2, 3);
  const auto open = [&](const std::string& name, uint32_t client) {
    guard.Opened(c.Id(name), c.Open(name), client);
  };
  open("a1", 1);
  open("a2", 1);
  guard.Answering(c.Id("a1"));
  // Client 1 at its cap: its oldest waiting one (a2, since a1 is answered)
  // goes.
  open("a3", 1);
  EXPECT_EQ(c.States(), "a1:open a2:ended a3:open ");
  // The server at its cap: the oldest waiting of anyone goes.
  open("b1", 2);
  open("b2", 2);
  EXPECT_EQ(c.States(), "a1:open a2:ended a3:ended b1:open b2:open ");
  // Every one of client 2 answering and the server full: the new one ends.
  guard.Answering(c.Id("b1"));
  guard.Answering(c.Id("b2"));
  open("b3", 2);
  EXPECT_EQ(c.States(), "a1:open a2:ended a3:ended b1:open b2:open b3:ended ");
  // An answered connection waits again, and can make room again.
  guard.Closed(c.Id("a2"));
  guard.Closed(c.Id("a3"));
  guard.Closed(c.Id("b3"));
  guard.Answered(c.Id("b1"));
  open("b4", 2);
  EXPECT_EQ(c.States(), "a1:open a2:ended a3:ended b1:ended b2:open b3:ended b4:open ");
}

TEST(ConnectionGuard, AHeadNotWholeInTimeEndsItsConnection) {
  Connections c;
  ConnectionGuard guard(std::chrono::milliseconds(100), 8, 8);
  guard.Opened(c.Id("a"), c.Open("a"), 1);
  guard.Opened(c.Id("b"), c.Open("b"), 1);
  guard.Answering(c.Id("b"));
  for (int i = 0; i < 200 && c.States() != "a:ended b:open "; ++i) usleep(10000);
  EXPECT_EQ(c.States(), "a:ended b:open ");
  guard.Stop();
}

}  // namespace
