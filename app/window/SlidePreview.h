// The preview of the selected row: its slide as the movie's first frame of
// it shows it on the stage (stage shape, background, fit, centring and the
// no-enlarge choice), drawn by the show's own renderer from a one-slide plan
// on a worker thread.
#pragma once

#include <QFutureWatcher>
#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>

#include "app/show/Options.h"

// The slide of the image at path as the movie shows it first, size pixels
// large (the stage scaled to that size). Throws EFlashError when the image
// cannot be read or the settings are out of range. Runs on any thread.
QImage RenderSlidePicture(const std::string& path, const SlideShowSettings& settings, QSize size);

class TSlidePreview : public QWidget {
  Q_OBJECT

 public:
  explicit TSlidePreview(QWidget* parent = nullptr);
  ~TSlidePreview() override;

  // Shows the slide of the image at path (empty: the bare stage, with the
  // note) with the show's settings.
  void ShowSlide(const std::string& path, const SlideShowSettings& settings,
                 const QString& note = QString());

  // The last picture drawn (stage-shaped; null before the first), and the
  // text shown instead of or over it.
  const QImage& Picture() const { return FPicture; }
  const QString& Message() const { return FMessage; }
  // True until the picture of the last request is in.
  bool Rendering() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void Rendered();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Job {
    quint64 Generation = 0;
    std::string Path;
    SlideShowSettings Settings;
    QString Note;
    QSize Size;
  };
  struct Outcome {
    quint64 Generation = 0;
    QImage Picture;
    QString Message;
  };
  struct PictureCache;

  QSize TargetSize() const;
  void Start();
  void Finished();

  Job FWanted;
  quint64 FRunning = 0;  // generation of the job being drawn, 0 for none
  quint64 FShown = 0;
  QImage FPicture;
  QString FMessage;
  QTimer FResizeTimer;
  std::shared_ptr<PictureCache> FCache;
  QFutureWatcher<Outcome> FWatcher;
  QThreadPool FPool;  // last: waits for its job first
};
