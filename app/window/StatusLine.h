// The status line under the options: how many images, the show's running
// time, how many cannot be read and whether files are still being checked,
// then what the last addition or build came to ("3 added, 1 duplicate
// skipped", "Wrote trip.swf"). "Create" waits for the first image.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QPushButton;
class TImageFacts;
class TImageTable;
class TOptionsPanel;

class TStatusLine : public QObject {
  Q_OBJECT

 public:
  // Everything given must outlive the status line.
  TStatusLine(QLabel& label, QPushButton& create, TImageTable& table, TImageFacts& facts,
              TOptionsPanel& options);

  // What an addition did.
  void FilesAdded(int added, int duplicates, int ignored);
  // The note after the counts; empty for none.
  void SetNote(const QString& note);
  void Update();

 private:
  QLabel& FLabel;
  QPushButton& FCreate;
  TImageTable& FTable;
  TImageFacts& FFacts;
  TOptionsPanel& FOptions;
  QString FNote;
};
