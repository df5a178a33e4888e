#include "app/window/ImageFacts.h"

#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <exception>

#include "app/build/SlideImages.h"
#include "app/show/ImageList.h"
#include "app/show/Plan.h"
#include "app/window/LocalNames.h"
#include "platform/FileHandle.h"
#include "platform/ImageMeta.h"
#include "platform/ImageSize.h"

namespace {

// Thumbnails kept, in kilobytes.
constexpr int ThumbnailCacheKB = 48 * 1024;
// Files a check task reads before the next task starts.
constexpr std::size_t CheckChunk = 32;

}  // namespace

ImageFacts ReadImageFacts(const std::string& path) {
  ImageFacts facts = ReadImageHeaderFacts(path);
  if (facts.Readable) CheckImageData(path, facts);
  return facts;
}

void CheckImageData(const std::string& path, ImageFacts& facts) {
  // What the build refuses is found here, by the build's own check: a
  // half-copied JPEG whose header reads well is marked before Create.
  try {
    CheckSlideImageData(path);
  } catch (const std::exception& error) {
    facts.Readable = false;
    facts.Problem = QString::fromStdString(error.what());
  }
}

ImageFacts ReadImageHeaderFacts(const std::string& path) {
  ImageFacts facts;
  try {
    const auto [w, h] = ReadImageSize(path);
    const ImageMeta meta = ReadImageMeta(path);
    facts.Orientation = meta.Orientation;
    const bool swap = OrientationSwapsSides(meta.Orientation);
    facts.Width = swap ? h : w;
    facts.Height = swap ? w : h;
    facts.DateTaken = meta.DateTaken.empty() ? DateTakenOrModified(path) : meta.DateTaken;
    facts.Readable = true;
  } catch (const std::exception& error) {
    facts.Readable = false;
    facts.Problem = QString::fromStdString(error.what());
  }
  return facts;
}

QImage MakeThumbnail(const std::string& path, QSize box) {
  if (box.isEmpty()) return {};
  // A pipe or device is refused without waiting for a writer.
  std::string reason;
  TFileHandle handle = OpenRegularFile(path, reason);
  QFile file;
  if (!handle || !file.open(handle.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
    return {};
  handle.Release();
  QImageReader reader(&file);
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (stored.isValid()) {
    // The scaled size is given in the stored orientation; the turn comes
    // after it.
    const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
    const QSize upright = turned ? stored.transposed() : stored;
    if (upright.width() > box.width() || upright.height() > box.height()) {
      QSize fit = upright.scaled(box, Qt::KeepAspectRatio);
      fit = fit.expandedTo(QSize(1, 1));
      reader.setScaledSize(turned ? fit.transposed() : fit);
    }
  }
  QImage picture = reader.read();
  if (picture.isNull()) return {};
  if (picture.width() > box.width() || picture.height() > box.height())
    picture = picture.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QImage framed(box, QImage::Format_ARGB32_Premultiplied);
  framed.fill(Qt::transparent);
  QPainter painter(&framed);
  painter.drawImage((box.width() - picture.width()) / 2, (box.height() - picture.height()) / 2,
                    picture);
  painter.end();
  return framed;
}

TImageFacts::TImageFacts(QObject* parent) : QObject(parent) {
  FThumbnails.setMaxCost(ThumbnailCacheKB);
  // The check decodes each JPEG's data (at an eighth of its size) as the
  // build does: work for every core, at least two for the disk's waits.
  FCheckPool.setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
  FThumbnailPool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

TImageFacts::~TImageFacts() {
  {
    const std::lock_guard<std::mutex> lock(FMutex);
    FThumbnailQueue.clear();
  }
  FCheckPool.waitForDone();
  FThumbnailPool.waitForDone();
}

const ImageFacts* TImageFacts::Find(const std::string& path) const {
  auto it = FFacts.constFind(FromLocal(path));
  return it == FFacts.constEnd() ? nullptr : &it.value();
}

void TImageFacts::Check(const std::vector<std::string>& paths) {
  std::vector<std::string> wanted;
  for (const std::string& path : paths) {
    const QString key = FromLocal(path);
    if (FFacts.contains(key) || FPending.contains(key)) continue;
    FPending.insert(key);
    FDataPending.insert(key);
    wanted.push_back(path);
  }
  // The headers first, so that every row soon shows its size; the data
  // checks, which decode, after them.
  for (const bool data : {false, true}) {
    for (std::size_t at = 0; at < wanted.size(); at += CheckChunk) {
      std::vector<std::string> chunk(
          wanted.begin() + static_cast<std::ptrdiff_t>(at),
          wanted.begin() + static_cast<std::ptrdiff_t>(std::min(wanted.size(), at + CheckChunk)));
      FCheckPool.start([this, chunk = std::move(chunk), data] {
        for (const std::string& path : chunk) {
          Finding found{path, {}, data};
          if (!data) {
            found.Facts = ReadImageHeaderFacts(path);
          } else {
            // Only a regular file is opened (the header check refuses the
            // others, without waiting on them).
            found.Facts.Readable = true;
            if (QFileInfo(FromLocal(path)).isFile()) CheckImageData(path, found.Facts);
          }
          bool first = false;
          {
            const std::lock_guard<std::mutex> lock(FMutex);
            first = FFactsDone.empty();
            FFactsDone.push_back(std::move(found));
          }
          // One delivery takes everything done by then.
          if (first)
            QMetaObject::invokeMethod(this, &TImageFacts::DeliverFacts, Qt::QueuedConnection);
        }
      });
    }
  }
}

void TImageFacts::Recheck(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const QString key = FromLocal(path);
    FFacts.insert(key, ReadImageFacts(path));
    FPending.remove(key);
    FDataPending.remove(key);
    FEarlyData.remove(key);
    FThumbnails.remove(key);
  }
  if (!paths.empty()) emit Arrived();
}

void TImageFacts::WaitForChecks() {
  FCheckPool.waitForDone();
  DeliverFacts();
}

void TImageFacts::DeliverFacts() {
  std::vector<Finding> done;
  {
    const std::lock_guard<std::mutex> lock(FMutex);
    done.swap(FFactsDone);
  }
  if (done.empty()) return;
  // A file's data check may finish before its header is read: headers
  // first, and a data finding that comes early waits for its header.
  std::stable_partition(done.begin(), done.end(), [](const Finding& f) { return !f.Data; });
  auto markData = [this](const QString& key, const ImageFacts& data) {
    auto it = FFacts.find(key);
    if (it == FFacts.end() || !it->Readable || data.Readable) return;
    it->Readable = false;
    it->Problem = data.Problem;
    FThumbnails.remove(key);
  };
  for (Finding& found : done) {
    const QString key = FromLocal(found.Path);
    // A file asked again (Recheck) keeps its newer facts.
    if (!found.Data) {
      if (!FPending.remove(key)) continue;
      FFacts.insert(key, std::move(found.Facts));
      if (FEarlyData.contains(key)) markData(key, FEarlyData.take(key));
      continue;
    }
    if (!FDataPending.remove(key)) continue;
    if (FPending.contains(key))
      FEarlyData.insert(key, std::move(found.Facts));
    else
      markData(key, found.Facts);
  }
  emit Arrived();
}

QPixmap TImageFacts::Thumbnail(const std::string& path, qreal devicePixelRatio) {
  if (devicePixelRatio != FThumbnailRatio) {
    FThumbnailRatio = devicePixelRatio;
    FThumbnails.clear();
  }
  const QString key = FromLocal(path);
  if (const QPixmap* cached = FThumbnails.object(key)) return *cached;
  const ImageFacts* facts = Find(path);
  if (!facts || !facts->Readable || FThumbnailsAsked.contains(key)) return {};
  FThumbnailsAsked.insert(key);
  const QSize box(qRound(ThumbnailWidth * devicePixelRatio),
                  qRound(ThumbnailHeight * devicePixelRatio));
  bool start = false;
  {
    const std::lock_guard<std::mutex> lock(FMutex);
    FThumbnailQueue.push_back({path, box});
    if (FThumbnailRunners < FThumbnailPool.maxThreadCount()) {
      ++FThumbnailRunners;
      start = true;
    }
  }
  if (start) FThumbnailPool.start([this] { RunThumbnails(); });
  return {};
}

void TImageFacts::RunThumbnails() {
  for (;;) {
    Request request;
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      if (FThumbnailQueue.empty()) {
        --FThumbnailRunners;
        return;
      }
      // The newest request first: the rows the user looks at now.
      request = std::move(FThumbnailQueue.back());
      FThumbnailQueue.pop_back();
    }
    QImage thumbnail = MakeThumbnail(request.Path, request.Box);
    bool first = false;
    {
      const std::lock_guard<std::mutex> lock(FMutex);
      first = FThumbnailsDone.empty();
      FThumbnailsDone.emplace_back(request.Path, std::move(thumbnail));
    }
    if (first)
      QMetaObject::invokeMethod(this, &TImageFacts::DeliverThumbnails, Qt::QueuedConnection);
  }
}

void TImageFacts::WaitForThumbnails() {
  FThumbnailPool.waitForDone();
  DeliverThumbnails();
}

void TImageFacts::DeliverThumbnails() {
  std::vector<std::pair<std::string, QImage>> done;
  {
    const std::lock_guard<std::mutex> lock(FMutex);
    done.swap(FThumbnailsDone);
  }
  if (done.empty()) return;
  for (auto& [path, image] : done) {
    const QString key = FromLocal(path);
    FThumbnailsAsked.remove(key);
    // A thumbnail made for another screen scale is made again when asked.
    if (!image.isNull() && image.width() != qRound(ThumbnailWidth * FThumbnailRatio)) continue;
    auto* pixmap = new QPixmap(QPixmap::fromImage(image));
    pixmap->setDevicePixelRatio(FThumbnailRatio);
    // A file that cannot be decoded keeps an empty entry, so that it is not
    // tried again and again.
    const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    FThumbnails.insert(key, pixmap, cost);
  }
  emit ThumbnailsArrived();
}
