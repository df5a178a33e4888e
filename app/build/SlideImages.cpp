/*
 * Prepares slide bitmaps on worker threads ahead of the movie writer. PrepareSlideImage keeps an
 * unscaled image in its own encoding; a resized one is decoded, scaled and encoded again, a JPEG
 * as JPEG and anything else as a lossless bitmap. SlideImagePool gives a slot to each slide that
 * first shows a picture that is not a title card. Workers claim slots in order under one mutex,
 * and Take hands them out. A worker waits while ahead_ slots past the last taken one are already
 * started, which bounds how many bitmaps are held. A failure stops new starts and reaches the
 * writer when it takes that slot.
 */
#include "app/build/SlideImages.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "app/build/Build.h"
#include "app/pixels/Pixels.h"
#include "composer/FlashObjects.h"
#include "platform/ImageDecoders.h"
#include "readers/BMPReader.h"

namespace {

// A scaled-down picture as a lossless bitmap: the bitmap reader takes over
// the pixels, as it does a decoder's.
void LoadScaledLossless(TFlashImage& image, const RgbaImage& pixels, const std::string& path) {
  TDecodedImage decoded;
  // An alpha channel keeps four bytes per pixel, else three.
  const int bits = pixels.HasAlpha ? 32 : 24;
  decoded.Allocate(static_cast<uint32_t>(pixels.Width), static_cast<uint32_t>(pixels.Height), bits,
                   path, IMAGE_MAX_BYTES);
  for (int32_t y = 0; y < pixels.Height; ++y) {
    const uint8_t* src = pixels.Row(y);
    uint8_t* dst = decoded.Row(static_cast<uint32_t>(y));
    // Each source pixel is four bytes; its first three are written in reverse order, and the
    // fourth only for a 32-bit bitmap.
    for (int32_t x = 0; x < pixels.Width; ++x, src += 4) {
      *dst++ = src[2];
      *dst++ = src[1];
      *dst++ = src[0];
      if (bits == 32) *dst++ = src[3];
    }
  }
  image.SetData(nullptr);
  image.Reader().Adopt(std::move(decoded));
  image.PrepareLossless();
  image.IsJpeg = false;
}

}  // namespace

void CheckSlideImageData(const std::string& path) {
  try {
    // Only JPEG data is checked here; any exception is rethrown as the slide-image error naming
    // path.
    if (IsJpegFile(path)) CheckJpegData(path);
  } catch (...) {
    RethrowAsSlideImageError(path);
  }
}

std::unique_ptr<TFlashImage> PrepareSlideImage(TFlashMovie* owner, const PlanSlide& slide,
                                               int quality) {
  const std::string& path = slide.Image.Path;
  auto image = std::make_unique<TFlashImage>(owner);
  try {
    // An image that needs no resize keeps its own encoding.
    if (!slide.Resized()) {
      image->LoadFromFile(path);
      // Lossless data is compressed here, on the worker; a JPEG kept as it
      // is goes from its file into the movie when it is written, once its
      // data is known to decode whole (players show a damaged one black).
      if (!image->IsJpeg)
        image->BuildLosslessData();
      else
        CheckSlideImageData(path);
      return image;
    }
    image->FileName = path;
    RgbaImage small;
    {
      const RgbaImage pixels = DecodeImagePixels(path, slide.BitmapWidth, slide.BitmapHeight);
      small = ScalePixels(pixels, slide.BitmapWidth, slide.BitmapHeight);
    }
    // A JPEG source scaled down is encoded again as JPEG at quality; any other source becomes a
    // lossless bitmap.
    if (IsJpegFile(path)) {
      auto data = std::make_unique<TMemoryStream>(EncodeJpeg(small, quality));
      image->IsJpeg = true;
      image->Width = static_cast<uint16_t>(small.Width);
      image->Height = static_cast<uint16_t>(small.Height);
      image->SetData(std::move(data));
      image->DataState = TFlashImage::StateJpegEncoded;
    } else {
      LoadScaledLossless(*image, small, path);
      // The scaled pixels are replaced by an empty image before the lossless data is compressed.
      small = RgbaImage();
      image->BuildLosslessData();
    }
  } catch (...) {
    RethrowAsSlideImageError(path);
  }
  return image;
}

int SlideImagePool::ThreadCount(int requested) {
  // A request is capped at 64. With no request, the core count is used, and 1 when
  // hardware_concurrency reports 0.
  if (requested > 0) return std::min(requested, 64);
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

SlideImagePool::SlideImagePool(const ShowPlan& plan, TFlashMovie* owner, int quality, int jobs,
                               const std::atomic<bool>* cancel)
    : plan_(plan), owner_(owner), quality_(quality), cancel_(cancel) {
  // slides_ is built in rising order, which Take's binary search relies on.
  for (std::size_t i = 0; i < plan.Slides.size(); ++i)
    if (plan.PictureSlide(static_cast<int32_t>(i)) == static_cast<int32_t>(i) &&
        !plan.Slides[i].Image.TitleCard)
      slides_.push_back(i);
  slots_.resize(slides_.size());
  const int n = ThreadCount(jobs);
  // Two waiting per worker keep every worker busy while the writer copies.
  ahead_ = static_cast<std::size_t>(2 * n);
  // No more threads start than there are slots: a show with 3 bitmaps and 8 threads starts 3.
  const std::size_t needed = std::min<std::size_t>(static_cast<std::size_t>(n), slots_.size());
  threads_.Start(
      needed, [this] { Work(); }, [this] { Stop(); });
}

SlideImagePool::~SlideImagePool() {
  Stop();
  threads_.Join();
}

void SlideImagePool::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
}

void SlideImagePool::Work() {
  for (;;) {
    std::size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A worker sleeps until the pool stops, every slot is started, or the next slot lies within
      // ahead_ of taken_. For example, with ahead_ 8 and 2 taken, slots up to index 9 may start.
      changed_.wait(
          lock, [this] { return stopping_ || next_ >= slots_.size() || next_ < taken_ + ahead_; });
      if (stopping_ || next_ >= slots_.size()) return;
      index = next_++;
    }
    std::unique_ptr<TFlashImage> image;
    std::exception_ptr failure;
    try {
      // A cancellation is caught like any other failure, so it reaches the writer through Take for
      // this slot.
      CheckCancel(cancel_);
      image = PrepareSlideImage(owner_, plan_.Slides[slides_[index]], quality_);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      Slot& slot = slots_[index];
      slot.Image = std::move(image);
      slot.Failure = failure;
      slot.Done = true;
      // After a failure nothing more is started: the writer stops there.
      if (failure) stopping_ = true;
    }
    changed_.notify_all();
  }
}

std::unique_ptr<TFlashImage> SlideImagePool::Take(std::size_t index) {
  // Maps the slide index to its slot. A slide that shows an earlier picture, or is a title card,
  // has no slot.
  const auto it = std::lower_bound(slides_.begin(), slides_.end(), index);
  if (it == slides_.end() || *it != index)
    throw EFlashError("Slide " + std::to_string(index + 1) + " has no bitmap of its own");
  const auto at = static_cast<std::size_t>(it - slides_.begin());
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = slots_[at];
  // The wait is in 50 ms steps, so cancellation is checked even when no worker signals.
  while (!slot.Done) {
    CheckCancel(cancel_);
    changed_.wait_for(lock, std::chrono::milliseconds(50));
  }
  // Moving taken_ forward lets waiting workers start further slots.
  taken_ = at + 1;
  std::unique_ptr<TFlashImage> image = std::move(slot.Image);
  std::exception_ptr failure = slot.Failure;
  lock.unlock();
  changed_.notify_all();
  // The failure is thrown only after the lock is released and the workers are notified.
  if (failure) std::rethrow_exception(failure);
  return image;
}
