// The status line under the options: how many images, the show's running
// time, how many cannot be read and whether files are still being checked,
// then what the last edit, addition or build came to ("3 added, 1
// duplicate skipped", "12 removed — Undo", "Wrote trip.swf"). As soon as a
// movie would pass the frames an SWF file holds it says so and offers the
// ways out: delays short enough to fit, or a video result. Offers are links
// in the line. "Create" waits for the first image.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class TImageFacts;
class TImageTable;
class TOptionsPanel;

// The longest delay (whole tenths of a second, within the show's limits)
// with which `rows` slides fit in one movie at this frame rate; 0 when even
// the shortest delay does not.
double LongestFittingDelay(int rows, int framesPerSecond);

class TStatusLine : public QObject {
  Q_OBJECT

 public:
  // The links' targets, as linkActivated gives them.
  static constexpr const char* UndoLink = "undo";
  static constexpr const char* FitLink = "fit";
  static constexpr const char* VideoLink = "video";

  // Everything given must outlive the status line.
  TStatusLine(QLabel& label, QPushButton& create, TImageTable& table, TImageFacts& facts,
              TOptionsPanel& options);

  // What an addition did.
  void FilesAdded(int added, int duplicates, int ignored);
  // Rows were removed: many of them get an offer to take that back.
  void RowsRemoved(int removed);
  // The note after the counts; empty for none.
  void SetNote(const QString& note);
  void Update();
  // True while the show is too long for a movie.
  bool TooLong() const { return FTooLong; }

 signals:
  // The user took an offer: undo the removal, every delay to `seconds`, a
  // video result.
  void UndoAsked();
  void FitDelaysAsked(double seconds);
  void VideoAsked();

 private:
  void LinkActivated(const QString& link);

  QLabel& FLabel;
  QPushButton& FCreate;
  TImageTable& FTable;
  TImageFacts& FFacts;
  TOptionsPanel& FOptions;
  QString FNote;
  bool FUndoOffered = false;
  bool FTooLong = false;
  double FFitDelay = 0;
};
