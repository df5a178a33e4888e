/*
 * Keeps one entry per connection the server reports, keyed by the identity it passes, and ends a
 * connection by shutting its socket down. Opened admits a connection and makes room when its
 * client or the server is at its cap. Answering and Answered move an entry between answering and
 * waiting for a head, and Answered starts a new deadline. Closed forgets the entry. The thread
 * started in the constructor runs Watch, which ends waiting entries whose deadline has passed;
 * every member touching entries_ holds mutex_, and End and EndOldestWaiting expect it held.
 */
#include "app/player/ConnectionGuard.h"

#include <sys/socket.h>

ConnectionGuard::ConnectionGuard(std::chrono::milliseconds headTime, std::size_t perClient,
                                 std::size_t total)
    : headTime_(headTime), perClient_(perClient), total_(total) {
  watcher_ = std::thread([this] { Watch(); });
}

ConnectionGuard::~ConnectionGuard() {
  // Stop joins only a joinable thread, so a Stop before destruction leaves nothing to join here.
  Stop();
}

void ConnectionGuard::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (watcher_.joinable()) watcher_.join();
}

void ConnectionGuard::End(Entry& entry) {
  if (entry.Ended) return;
  entry.Ended = true;
  // Only shut down, not closed: the library still owns the descriptor, and the entry stays, marked
  // Ended, until Closed erases it.
  shutdown(entry.Socket, SHUT_RDWR);
}

bool ConnectionGuard::EndOldestWaiting(bool onlyClient, uint32_t client) {
  Entry* oldest = nullptr;
  for (auto& [id, entry] : entries_) {
    if (entry.Ended || !entry.Waiting || (onlyClient && entry.Client != client)) continue;
    if (!oldest || entry.Deadline < oldest->Deadline) oldest = &entry;
  }
  if (!oldest) return false;
  End(*oldest);
  return true;
}

void ConnectionGuard::Opened(const void* id, int socket, uint32_t client) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t live = 0, ofClient = 0;
  for (const auto& [other, entry] : entries_) {
    if (entry.Ended) continue;
    ++live;
    ofClient += entry.Client == client;
  }
  Entry& entry = entries_[id];
  // The new entry is already in entries_ as waiting, with the latest deadline, so EndOldestWaiting
  // can pick it; it does so when no other waiting connection has an earlier deadline.
  entry = Entry{socket, client, true, false, Clock::now() + headTime_};
  // With perClient 2 and a client already at 2, one of its own waiting connections is ended; that
  // also frees a place in the total, so the second test is skipped once ofClient >= perClient_.
  const bool room = (ofClient < perClient_ || EndOldestWaiting(true, client)) &&
                    (live < total_ || ofClient >= perClient_ || EndOldestWaiting(false, client));
  if (!room) End(entry);
  changed_.notify_all();
}

void ConnectionGuard::Answering(const void* id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(id);
  if (it != entries_.end()) it->second.Waiting = false;
}

void ConnectionGuard::Answered(const void* id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = entries_.find(id);
  if (it == entries_.end()) return;
  it->second.Waiting = true;
  it->second.Deadline = Clock::now() + headTime_;
  changed_.notify_all();
}

void ConnectionGuard::Closed(const void* id) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(id);
}

void ConnectionGuard::Watch() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    const Clock::time_point now = Clock::now();
    Clock::time_point next = now + std::chrono::seconds(1);
    for (auto& [id, entry] : entries_) {
      if (entry.Ended || !entry.Waiting) continue;
      if (entry.Deadline <= now)
        End(entry);
      else if (entry.Deadline < next)
        next = entry.Deadline;
    }
    // Waits for the nearest deadline, or at most one second; Opened, Answered and Stop notify, so
    // a new, earlier deadline is seen at once.
    changed_.wait_until(lock, next);
  }
}
