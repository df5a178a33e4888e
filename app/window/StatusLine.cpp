/*
 * Keeps a rich-text status label and the Create button in step with the list, the files' facts and
 * the options. The label shows the count, the running time, unreadable files and checking
 * progress. When a movie's frame count would exceed its limit and the result is not a video, it
 * adds a warning with links. The last add or remove note is appended, with an Undo link after
 * multi-row removals. Clicked links come back through LinkActivated and leave as signals. The fit
 * delay is stored in FFitDelay at each update, so the link always acts on the value just shown.
 */
#include "app/window/StatusLine.h"

#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <cmath>
#include <vector>

#include "app/build/Build.h"
#include "app/build/Video.h"
#include "app/show/Plan.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageTable.h"
#include "app/window/OptionsPanel.h"

namespace {

// The number is locale-formatted, so in English 1 gives "1 image" and 1200 gives "1,200 images".
QString Plural(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(QLocale().toString(n),
                                     QString::fromLatin1(n == 1 ? one : many));
}

QString Link(const char* target, const QString& text) {
  // Only the visible text is escaped; the target is always one of the fixed link names.
  return QStringLiteral("<a href=\"%1\">%2</a>")
      .arg(QString::fromLatin1(target), text.toHtmlEscaped());
}

std::vector<double> DelaysOf(const std::vector<ImageRow>& rows) {
  std::vector<double> delays;
  delays.reserve(rows.size());
  for (const ImageRow& row : rows) delays.push_back(row.Delay);
  return delays;
}

}  // namespace

// Finds the longest delay, in tenths of a second, at which every row at that delay fits a movie,
// counting one extra frame as Update does. It starts from the estimate rows × rate × delay ≤
// MaxMovieFrames − 1 and caps that at MaxDelaySeconds. It then steps down 0.1 s while
// FramesForDelay's frame count is still too many. It returns 0 for no rows, a zero rate, or when
// even MinDelaySeconds is too long.
double LongestFittingDelay(int rows, int framesPerSecond) {
  if (rows <= 0 || framesPerSecond <= 0) return 0;
  const auto fits = [&](double delay) {
    // The product is taken in 64 bits so a long list cannot overflow the frame count.
    return 1 + static_cast<int64_t>(rows) * FramesForDelay(delay, framesPerSecond) <=
           MaxMovieFrames;
  };
  double tenths = std::floor(static_cast<double>(MaxMovieFrames - 1) * 10 / rows / framesPerSecond);
  tenths = std::min(tenths, MaxDelaySeconds * 10);
  while (tenths >= MinDelaySeconds * 10 && !fits(tenths / 10)) tenths -= 1;
  return tenths >= MinDelaySeconds * 10 ? tenths / 10 : 0;
}

TStatusLine::TStatusLine(QLabel& label, QPushButton& create, TImageTable& table, TImageFacts& facts,
                         TOptionsPanel& options)
    : FLabel(label), FCreate(create), FTable(table), FFacts(facts), FOptions(options) {
  FLabel.setTextFormat(Qt::RichText);
  FLabel.setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  connect(&FLabel, &QLabel::linkActivated, this, &TStatusLine::LinkActivated);
  connect(&FTable, &TImageTable::ListEdited, this, &TStatusLine::Update);
  connect(&FFacts, &TImageFacts::Arrived, this, &TStatusLine::Update);
  connect(&FOptions, &TOptionsPanel::Changed, this, &TStatusLine::Update);
  Update();
}

void TStatusLine::FilesAdded(int added, int duplicates, int ignored) {
  QStringList notes;
  if (added > 0) notes << QStringLiteral("%1 added").arg(QLocale().toString(added));
  if (duplicates > 0)
    notes << Plural(duplicates, "duplicate", "duplicates") + QStringLiteral(" skipped");
  if (ignored > 0)
    notes << Plural(ignored, "file", "files") + QStringLiteral(" skipped (not images)");
  // A new add note replaces any earlier note and withdraws the Undo offer.
  SetNote(notes.join(QStringLiteral(", ")));
}

void TStatusLine::RowsRemoved(int removed) {
  // Removing zero or one row leaves the current note and Undo offer unchanged.
  if (removed <= 1) return;
  FNote = QStringLiteral("%1 removed").arg(QLocale().toString(removed));
  FUndoOffered = true;
  Update();
}

void TStatusLine::SetNote(const QString& note) {
  FNote = note;
  FUndoOffered = false;
  Update();
}

void TStatusLine::LinkActivated(const QString& link) {
  // The fit link acts only while the last update offered a delay.
  if (link == QLatin1String(UndoLink))
    emit UndoAsked();
  else if (link == QLatin1String(FitLink) && FFitDelay > 0)
    emit FitDelaysAsked(FFitDelay);
  else if (link == QLatin1String(VideoLink))
    emit VideoAsked();
}

void TStatusLine::Update() {
  const int count = FTable.Count();
  // A show needs images: Create waits for the first.
  FCreate.setEnabled(count > 0);
  QString text;
  QString plain;
  // Both values are recomputed from scratch on every update.
  FTooLong = false;
  FFitDelay = 0;
  if (count == 0) {
    text = QStringLiteral("No images");
  } else {
    const SlideShowSettings settings = FOptions.Settings();
    const int rate = settings.FramesPerSecond;
    const std::vector<double> delays = DelaysOf(FTable.Rows());
    QStringList parts;
    parts << Plural(count, "image", "images")
          << QString::fromStdString(DurationText(RunningSeconds(delays, rate)));
    int unreadable = 0;
    for (int i = 0; i < count; ++i)
      if (FTable.IsUnreadable(i)) ++unreadable;
    if (unreadable > 0) parts << QStringLiteral("%1 cannot be read").arg(unreadable);
    if (FFacts.Checking()) parts << QStringLiteral("checking the files\u2026");
    // Escaped because the label shows rich text and file counts are joined with plain text.
    text = parts.join(QStringLiteral(", ")).toHtmlEscaped();

    // A movie's frame count is 16 bits (the plan's count, the last frame
    // included); a video has no such limit.
    const int64_t frames = MovieFrames(SlideFrames(delays, rate));
    // The limit applies only when the result file is not a video.
    if (frames > MaxMovieFrames && !IsVideoFile(settings.ResultFile)) {
      FTooLong = true;
      FFitDelay = LongestFittingDelay(count, rate);
      QString warning =
          QStringLiteral("Too long for a movie: %1 frames, at most %2 (%3):")
              .arg(
                  QLocale().toString(static_cast<qlonglong>(frames)),
                  QLocale().toString(static_cast<qlonglong>(MaxMovieFrames)),
                  QString::fromStdString(DurationText(static_cast<double>(MaxMovieFrames) / rate)));
      text += QStringLiteral(" \u2014 <b>") + warning.toHtmlEscaped() + QStringLiteral("</b> ");
      if (FFitDelay > 0)
        text += Link(FitLink, QStringLiteral("%1 s a slide").arg(QLocale().toString(FFitDelay))) +
                QStringLiteral(" or ");
      text += Link(VideoLink, QStringLiteral("make a video"));
    }
  }
  if (!FNote.isEmpty()) {
    text += QStringLiteral(" \u2014 ") + FNote.toHtmlEscaped();
    // The Undo link is shown only after a multi-row removal.
    if (FUndoOffered) text += QStringLiteral(" \u2014 ") + Link(UndoLink, QStringLiteral("Undo"));
  }
  FLabel.setText(text);
  // The tooltip repeats the whole text, so a line cut off by the label's width can still be read.
  FLabel.setToolTip(text);
}
