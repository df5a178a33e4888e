// The slides' bitmaps, prepared (read, decoded, scaled, converted and
// compressed) ahead of the movie writer on a pool of worker threads. The
// writer takes them in the movie's order; only a bounded number wait
// prepared at any time, so memory stays bounded whatever the show's size.
#pragma once

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/pixels/Pixels.h"
#include "app/show/Plan.h"
#include "platform/Streams.h"
#include "platform/ThreadGroup.h"

class TFlashImage;
class TFlashMovie;

// Refuses an image whose data a movie or video could not show, the check
// every picture the build keeps as it is goes through: a JPEG's data must
// decode whole (CheckJpegData). Other formats are decoded whole as they are
// prepared. Throws ESlideImageError naming the file. The window's list
// check calls it too, so that it marks exactly what the build refuses.
void CheckSlideImageData(const std::string& path);

// The bitmap character of one slide, ready to be written: a JPEG kept as it
// is stays in its file until it is written; every other image holds only its
// compressed data. owner is the movie it will go into (read, not changed).
// quality is that of a JPEG scaled down. Failures are ESlideImageError.
std::unique_ptr<TFlashImage> PrepareSlideImage(TFlashMovie* owner, const PlanSlide& slide,
                                               int quality);

class SlideImagePool {
 public:
  // jobs threads (0: one per core) prepare the plan's slides in order, at
  // most `ahead` of them waiting to be taken. cancel, when given, stops them.
  // Only the slides that first show a picture get a bitmap; one shown again
  // uses that one.
  SlideImagePool(const ShowPlan& plan, TFlashMovie* owner, int quality, int jobs,
                 const std::atomic<bool>* cancel = nullptr);
  ~SlideImagePool();
  SlideImagePool(const SlideImagePool&) = delete;
  SlideImagePool& operator=(const SlideImagePool&) = delete;

  // The prepared bitmap of slide index (taken in rising order, only slides
  // that first show their picture); waits for it.
  // A failure preparing it is thrown here, in the movie's order.
  std::unique_ptr<TFlashImage> Take(std::size_t index);
  int Jobs() const { return static_cast<int>(threads_.Size()); }

  // The number of worker threads for a requested count (0: one per core).
  static int ThreadCount(int requested);

 private:
  struct Slot {
    std::unique_ptr<TFlashImage> Image;
    std::exception_ptr Failure;
    bool Done = false;
  };
  void Work();
  void Stop();

  const ShowPlan& plan_;
  TFlashMovie* owner_;
  int quality_;
  const std::atomic<bool>* cancel_;
  std::size_t ahead_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> slides_;  // the slides that get a bitmap, in order
  std::vector<Slot> slots_;          // one for each of those
  std::size_t next_ = 0;             // next slot to start
  std::size_t taken_ = 0;            // slots taken by the writer
  bool stopping_ = false;
  TThreadGroup threads_;
};
