// Worker threads started together and joined together. Starting can fail
// (the system may refuse a thread): then the ones already running are told
// to stop and joined before the failure is thrown, so no thread is ever
// left running unjoined.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

class TThreadGroup {
 public:
  TThreadGroup() = default;
  // Joins what still runs: the owner must have told its threads to stop.
  ~TThreadGroup() { Join(); }
  TThreadGroup(const TThreadGroup&) = delete;
  TThreadGroup& operator=(const TThreadGroup&) = delete;

  // Starts count threads, each running work. When one cannot be started,
  // stop is called (it must make work return), the started threads are
  // joined and the failure (std::system_error) is thrown.
  void Start(std::size_t count, const std::function<void()>& work,
             const std::function<void()>& stop);
  // Waits for every thread to end.
  void Join();
  std::size_t Size() const { return threads_.size(); }

 private:
  std::vector<std::thread> threads_;
};
