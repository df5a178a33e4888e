/*
 * Starts threads into one vector and joins them all; a failed start calls stop, joins the threads
 * already started and rethrows.
 */
#include "platform/ThreadGroup.h"

void TThreadGroup::Start(std::size_t count, const std::function<void()>& work,
                         const std::function<void()>& stop) {
  threads_.reserve(threads_.size() + count);
  try {
    for (std::size_t i = 0; i < count; ++i) threads_.emplace_back(work);
  } catch (...) {
    if (stop) stop();
    Join();
    throw;
  }
}

void TThreadGroup::Join() {
  for (std::thread& t : threads_)
    if (t.joinable()) t.join();
  threads_.clear();
}
