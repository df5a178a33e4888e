#include "app/window/StatusLine.h"

#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <vector>

#include "app/build/Build.h"
#include "app/show/Plan.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageTable.h"
#include "app/window/OptionsPanel.h"

namespace {

// Seconds of a show of these rows, as its plan will have them.
double ShowSeconds(const std::vector<ImageRow>& rows, int framesPerSecond) {
  std::vector<double> delays;
  delays.reserve(rows.size());
  for (const ImageRow& row : rows) delays.push_back(row.Delay);
  return RunningSeconds(delays, framesPerSecond);
}

QString Plural(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

TStatusLine::TStatusLine(QLabel& label, QPushButton& create, TImageTable& table, TImageFacts& facts,
                         TOptionsPanel& options)
    : FLabel(label), FCreate(create), FTable(table), FFacts(facts), FOptions(options) {
  connect(&FTable, &TImageTable::ListEdited, this, &TStatusLine::Update);
  connect(&FFacts, &TImageFacts::Arrived, this, &TStatusLine::Update);
  connect(&FOptions, &TOptionsPanel::Changed, this, &TStatusLine::Update);
  Update();
}

void TStatusLine::FilesAdded(int added, int duplicates, int ignored) {
  QStringList notes;
  if (added > 0) notes << QStringLiteral("%1 added").arg(added);
  if (duplicates > 0)
    notes << Plural(duplicates, "duplicate", "duplicates") + QStringLiteral(" skipped");
  if (ignored > 0)
    notes << Plural(ignored, "file", "files") + QStringLiteral(" skipped (not images)");
  SetNote(notes.join(QStringLiteral(", ")));
}

void TStatusLine::SetNote(const QString& note) {
  FNote = note;
  Update();
}

void TStatusLine::Update() {
  const int count = FTable.Count();
  // A show needs images: Create waits for the first.
  FCreate.setEnabled(count > 0);
  QString text;
  if (count == 0) {
    text = QStringLiteral("No images");
  } else {
    text = Plural(count, "image", "images") + QStringLiteral(", ") +
           QString::fromStdString(
               DurationText(ShowSeconds(FTable.Rows(), FOptions.Settings().FramesPerSecond)));
    int unreadable = 0;
    for (int i = 0; i < count; ++i)
      if (FTable.IsUnreadable(i)) ++unreadable;
    if (unreadable > 0) text += QStringLiteral(", %1 cannot be read").arg(unreadable);
    if (FFacts.Checking()) text += QStringLiteral(", checking the files\u2026");
  }
  if (!FNote.isEmpty()) text += QStringLiteral(" \u2014 ") + FNote;
  FLabel.setText(text);
  FLabel.setToolTip(text);
}
