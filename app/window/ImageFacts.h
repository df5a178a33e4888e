// What the window knows of each image file in its list, learnt off the
// window thread: whether the file can be read, its upright pixel size (from
// the header), its EXIF orientation and date taken, and a small thumbnail.
// Everything is kept by full path, so rows can move, be sorted or appear
// twice without asking the files again.
#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QSet>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

struct ImageFacts {
  bool Readable = false;
  QString Problem;  // why the file cannot be read (the reader's message)
  int Width = 0;    // upright pixels
  int Height = 0;
  int Orientation = 1;
  std::string DateTaken;  // DateTakenOrModified
};

// Reads the facts of one file: its header, and its data as the build checks
// it (CheckSlideImageData), so that what the build would refuse is marked
// as unreadable. Never blocks on a special file; runs on any thread.
ImageFacts ReadImageFacts(const std::string& path);
// The two halves of it: the header's facts, and the data check that marks
// facts as unreadable when the build would refuse the file.
ImageFacts ReadImageHeaderFacts(const std::string& path);
void CheckImageData(const std::string& path, ImageFacts& facts);

// A thumbnail of the image, upright (EXIF orientation applied), fitted into
// box (device pixels) and centred in it on a transparent ground; a null
// image when the file cannot be decoded. Runs on any thread; a special file
// is never opened.
QImage MakeThumbnail(const std::string& path, QSize box);

class TImageFacts : public QObject {
  Q_OBJECT

 public:
  // The thumbnails' box in the window's units (device pixels: times the
  // screen's scale).
  static constexpr int ThumbnailWidth = 64;
  static constexpr int ThumbnailHeight = 48;

  explicit TImageFacts(QObject* parent = nullptr);
  ~TImageFacts() override;

  // The facts of a file, or null while they are being read (or were never
  // asked for).
  const ImageFacts* Find(const std::string& path) const;
  // Reads the facts of the files not known yet, on worker threads; Arrived
  // tells when they are in: the headers of all of them first, then the
  // data checks (a file whose data fails becomes unreadable then).
  void Check(const std::vector<std::string>& paths);
  // Reads these files' facts again now, on the calling thread.
  void Recheck(const std::vector<std::string>& paths);
  // True while facts are being read.
  bool Checking() const { return !FPending.isEmpty() || !FDataPending.isEmpty(); }
  // Waits until every file asked for has its facts.
  void WaitForChecks();

  // The thumbnail of a readable file, made on a worker thread the first time
  // it is asked for (ThumbnailsArrived tells when); null until then.
  QPixmap Thumbnail(const std::string& path, qreal devicePixelRatio);
  // Waits until the thumbnails asked for are made.
  void WaitForThumbnails();

 signals:
  // Facts of some files came in.
  void Arrived();
  // Some thumbnails came in.
  void ThumbnailsArrived();

 private:
  struct Request {
    std::string Path;
    QSize Box;
  };
  void DeliverFacts();
  void DeliverThumbnails();
  void RunThumbnails();

  QHash<QString, ImageFacts> FFacts;
  QSet<QString> FPending;                 // headers being read
  QSet<QString> FDataPending;             // data being checked
  QHash<QString, ImageFacts> FEarlyData;  // data checked before the header came
  QCache<QString, QPixmap> FThumbnails;
  QSet<QString> FThumbnailsAsked;
  qreal FThumbnailRatio = 1;

  // Shared with the workers, under FMutex.
  std::mutex FMutex;
  // What a check task found: a file's header facts, or (Data) whether its
  // data passed the build's check.
  struct Finding {
    std::string Path;
    ImageFacts Facts;
    bool Data = false;
  };
  std::vector<Finding> FFactsDone;
  std::vector<Request> FThumbnailQueue;  // taken from the back: newest first
  std::vector<std::pair<std::string, QImage>> FThumbnailsDone;
  int FThumbnailRunners = 0;

  // Last members: they wait for their workers first when the object goes.
  QThreadPool FCheckPool;
  QThreadPool FThumbnailPool;
};
