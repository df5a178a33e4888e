/*
 * Draws a one-slide preview off the GUI thread and shows it scaled into the widget. ShowSlide and
 * resizes raise the wanted generation. Start sends a copy of the wanted job to a one-thread pool
 * unless a job is already running, and Finished keeps the outcome only if it is newer than what is
 * shown, then starts again while a newer request waits. FWanted, FRunning and FShown are touched
 * only on the GUI thread. The worker receives a copy of the job and a shared pointer to a
 * one-entry cache of decoded pixels, so option changes for the same file skip decoding.
 */
#include "app/window/SlidePreview.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

#include "app/build/Build.h"
#include "app/build/ShowTexts.h"
#include "app/pixels/Pixels.h"
#include "app/pixels/Renderer.h"
#include "app/show/Plan.h"
#include "platform/ImageMeta.h"
#include "platform/ImageSize.h"

namespace {

// Decoded pictures are kept at most this large (either side), which is
// more than a preview ever shows.
constexpr int32_t KeptPictureSide = 2048;
// Larger pictures are not decoded for a preview: the memory is not worth it.
constexpr int64_t MaxPreviewPixels = int64_t{100} * 1000 * 1000;

// Reads the image's size and orientation first, builds a plan of this one image with the default
// delay, renders frame 0 at the given size, and copies the result into a QImage.
QImage Render(const std::string& path, const SlideShowSettings& settings, QSize size,
              const ShowRenderer::PictureSource& source) {
  const PlanOptions options = PlanOptionsOf(settings);
  PlanImage image;
  image.Path = path;
  const auto [w, h] = ReadImageSize(path);
  // The product is taken in 64 bits: 12000 × 9000 = 108,000,000 pixels exceeds the limit and
  // throws before anything is decoded.
  if (int64_t{w} * h > MaxPreviewPixels)
    throw EFlashError("The image is too large to preview (" + std::to_string(w) + " x " +
                      std::to_string(h) + " pixels)");
  image.Width = w;
  image.Height = h;
  const ImageMeta meta = ReadImageMeta(path);
  image.Orientation = meta.Orientation;
  // Frame 0 of a show of this one slide, with the caption the show's
  // caption source gives it.
  ShowPlan plan = MakeShowPlan(options, {image},
                               {FramesForDelay(DefaultDelaySeconds, options.FramesPerSecond)});
  AddShowTexts(plan, {SlideWordsOf(ImageRow::FromPath(path), meta, settings)}, settings, {});
  // The size is clamped to at least 1 × 1, so an empty or collapsed widget still gives a valid
  // renderer.
  ShowRenderer renderer(plan, std::max(1, size.width()), std::max(1, size.height()), source);
  const std::vector<uint8_t>& rgb = renderer.Render(0);
  QImage picture(renderer.Width(), renderer.Height(), QImage::Format_RGB888);
  // The copy goes row by row because QImage scanlines are padded to 4-byte multiples, while the
  // rendered buffer is read as rows of exactly Width × 3 bytes. A width of 301 gives 903 bytes of
  // pixels in a 904-byte scanline.
  for (int32_t y = 0; y < renderer.Height(); ++y)
    std::copy_n(rgb.data() + static_cast<std::size_t>(y) * renderer.Width() * 3,
                static_cast<std::size_t>(renderer.Width()) * 3, picture.scanLine(y));
  return picture;
}

}  // namespace

QImage RenderSlidePicture(const std::string& path, const SlideShowSettings& settings, QSize size) {
  // Passes an empty picture source instead of the widget's cache.
  return Render(path, settings, size, {});
}

// The last picture decoded, so that a change of the options draws again
// without decoding the file again.
struct TSlidePreview::PictureCache {
  std::mutex Mutex;
  std::string Path;
  std::shared_ptr<const RgbaImage> Picture;

  // The lock covers only the lookup and the store. Decoding and scaling happen unlocked, and the
  // caller gets its own copy of the pixels.
  RgbaImage Get(const std::string& path) {
    {
      const std::lock_guard<std::mutex> lock(Mutex);
      if (Path == path && Picture) return *Picture;
    }
    RgbaImage decoded = DecodeImagePixels(path);
    const int32_t side = std::max(decoded.Width, decoded.Height);
    // For example, 4000 × 3000 gives f = 0.512 and is kept at 2048 × 1536.
    if (side > KeptPictureSide) {
      const double f = static_cast<double>(KeptPictureSide) / side;
      decoded = ScalePixels(decoded, std::max(1, static_cast<int32_t>(decoded.Width * f)),
                            std::max(1, static_cast<int32_t>(decoded.Height * f)));
    }
    auto kept = std::make_shared<const RgbaImage>(std::move(decoded));
    const std::lock_guard<std::mutex> lock(Mutex);
    Path = path;
    Picture = kept;
    return *kept;
  }
};

TSlidePreview::TSlidePreview(QWidget* parent)
    : QWidget(parent), FCache(std::make_shared<PictureCache>()) {
  setObjectName(QStringLiteral("Preview_Slide"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // With one thread, jobs for the pool run strictly one after another.
  FPool.setMaxThreadCount(1);
  FResizeTimer.setSingleShot(true);
  FResizeTimer.setInterval(80);
  connect(&FResizeTimer, &QTimer::timeout, this, &TSlidePreview::Start);
  connect(&FWatcher, &QFutureWatcher<Outcome>::finished, this, &TSlidePreview::Finished);
}

// Waits for a running job before the members go, so no outcome is delivered to a destroyed widget.
TSlidePreview::~TSlidePreview() {
  FWatcher.waitForFinished();
  FPool.waitForDone();
}

void TSlidePreview::ShowSlide(const std::string& path, const SlideShowSettings& settings,
                              const QString& note) {
  // Raising the generation makes any job now running count as older than the wanted one.
  FWanted.Generation += 1;
  FWanted.Path = path;
  FWanted.Settings = settings;
  FWanted.Note = note;
  Start();
}

bool TSlidePreview::Rendering() const {
  // True while a job runs, while a resize waits on the timer, or while the wanted generation has
  // not been shown.
  return FRunning != 0 || FResizeTimer.isActive() || FShown < FWanted.Generation;
}

QSize TSlidePreview::sizeHint() const {
  return QSize(320, 240);
}

QSize TSlidePreview::minimumSizeHint() const {
  return QSize(120, 90);
}

QSize TSlidePreview::TargetSize() const {
  // The stage's shape fitted into the widget, in device pixels.
  double stageW = 4, stageH = 3;
  try {
    const PlanOptions o = PlanOptionsOf(FWanted.Settings);
    stageW = o.StageWidth;
    stageH = o.StageHeight;
  } catch (const std::exception&) {
  }
  const double ratio = devicePixelRatioF();
  const QRect area = contentsRect().adjusted(2, 2, -2, -2);
  const double w = std::max(16, area.width()) * ratio;
  const double h = std::max(12, area.height()) * ratio;
  // With a 400 × 300 content area at ratio 2, the size is 800 × 600. A 640 × 480 stage gives f =
  // 1.25 and 800 × 600.
  const double f = std::min(w / stageW, h / stageH);
  return QSize(std::max(1, static_cast<int>(stageW * f)),
               std::max(1, static_cast<int>(stageH * f)));
}

void TSlidePreview::Start() {
  // Does nothing while a job runs, because Finished calls Start again, and does nothing when the
  // wanted generation is already shown.
  if (FRunning != 0 || FShown >= FWanted.Generation) return;
  // The job is a copy taken now, so later ShowSlide calls cannot change what the worker reads. The
  // size is also fixed at this moment.
  Job job = FWanted;
  job.Size = TargetSize();
  FRunning = job.Generation;
  std::shared_ptr<PictureCache> cache = FCache;
  FWatcher.setFuture(QtConcurrent::run(&FPool, [job = std::move(job), cache]() -> Outcome {
    Outcome outcome;
    outcome.Generation = job.Generation;
    outcome.Message = job.Note;
    if (job.Path.empty()) {
      // The bare stage.
      QImage stage(job.Size, QImage::Format_RGB888);
      const uint32_t bg = job.Settings.Background;
      stage.fill(QColor((bg >> 16) & 0xFF, (bg >> 8) & 0xFF, bg & 0xFF));
      outcome.Picture = stage;
      return outcome;
    }
    try {
      // The picture source reads through the lambda's own shared pointer, so the cache lives as
      // long as the job needs it.
      outcome.Picture = Render(job.Path, job.Settings, job.Size, [&cache](const PlanSlide& slide) {
        return cache->Get(slide.Image.Path);
      });
    } catch (const std::exception& error) {
      // A failure leaves Picture null, so Finished replaces the previous picture with nothing and
      // only the error text is painted.
      outcome.Message = QString::fromStdString(error.what());
    }
    return outcome;
  }));
}

void TSlidePreview::Finished() {
  // Runs on the GUI thread through the watcher's finished signal.
  const Outcome outcome = FWatcher.result();
  FRunning = 0;
  if (outcome.Generation > FShown) {
    FShown = outcome.Generation;
    FPicture = outcome.Picture;
    // The picture is in device pixels, and the ratio makes it paint at its logical size.
    FPicture.setDevicePixelRatio(devicePixelRatioF());
    FMessage = outcome.Message;
    update();
  }
  // A newer request waited for this one.
  if (FShown < FWanted.Generation)
    Start();
  else
    emit Rendered();
}

void TSlidePreview::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Drawn again at the new size once the resizing stops.
  FWanted.Generation += 1;
  FResizeTimer.start();
}

void TSlidePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Mid));
  if (!FPicture.isNull()) {
    const QSizeF shown = QSizeF(FPicture.size()) / FPicture.devicePixelRatio();
    // The picture is scaled down to fit the widget but never enlarged past its logical size, then
    // centred.
    QSizeF fitted = shown.scaled(QSizeF(rect().size()), Qt::KeepAspectRatio);
    if (fitted.width() > shown.width()) fitted = shown;
    const QRectF place((width() - fitted.width()) / 2, (height() - fitted.height()) / 2,
                       fitted.width(), fitted.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(place, FPicture);
  }
  if (!FMessage.isEmpty()) {
    const QRect box = rect().adjusted(8, 8, -8, -8);
    const QRect bounds = painter.boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, FMessage);
    // A translucent dark box, padded 6 px across and 4 px down, sits behind the white text so it
    // stays readable on any picture.
    painter.fillRect(bounds.adjusted(-6, -4, 6, 4), QColor(0, 0, 0, 160));
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, FMessage);
  }
}
