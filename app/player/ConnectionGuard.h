// The limits the player's server puts on its connections beyond what its
// HTTP library does: a request's head must come whole within a time
// counted from the connection (the library's timeout counts from the last
// byte, which a client sending a byte a second never reaches), and a new
// connection over a client's or the server's cap closes the oldest one
// still waiting for its request (the library would refuse the new one, so
// that idle sockets could lock out the page itself).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>

// Keeps the state of every open connection, by an identity the server
// gives (its library's connection), and ends a connection by shutting its
// socket down: the server's library then sees the end and closes it. The
// server reports each connection's end (Closed) before its socket is
// closed, so a socket shut down here is never one that has been reused.
// Thread-safe; a thread of its own ends the connections whose time is up.
class ConnectionGuard {
 public:
  using Clock = std::chrono::steady_clock;

  ConnectionGuard(std::chrono::milliseconds headTime, std::size_t perClient, std::size_t total);
  ~ConnectionGuard();
  ConnectionGuard(const ConnectionGuard&) = delete;
  ConnectionGuard& operator=(const ConnectionGuard&) = delete;

  // A new connection of client (its address) on socket: its request's
  // head is awaited from now on. Makes room first when the client or the
  // server is at its cap, ending the connection that has waited longest for
  // a request's head (of that client when the client is at its cap); when
  // every one is answering, the new connection is ended.
  void Opened(const void* id, int socket, uint32_t client);
  // Its request's head has come: answering it takes the time it takes.
  void Answering(const void* id);
  // Its answer is out: the next request's head is awaited from now on.
  void Answered(const void* id);
  // Gone; called before its socket is closed.
  void Closed(const void* id);

  // Ends the watching thread; afterwards nothing is ended for its time.
  void Stop();

 private:
  struct Entry {
    int Socket = -1;
    uint32_t Client = 0;
    bool Waiting = true;  // for a request's head, until Deadline
    bool Ended = false;   // shut down here, not yet closed
    Clock::time_point Deadline;
  };

  void End(Entry& entry);
  // Ends the waiting connection with the earliest deadline, of client when
  // onlyClient; false when there is none.
  bool EndOldestWaiting(bool onlyClient, uint32_t client);
  void Watch();

  const std::chrono::milliseconds headTime_;
  const std::size_t perClient_;
  const std::size_t total_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unordered_map<const void*, Entry> entries_;
  bool stopping_ = false;
  std::thread watcher_;
};
