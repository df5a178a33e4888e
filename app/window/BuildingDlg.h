// The borderless "Building ..." window shown while a movie is built, with a
// progress bar fed by the build.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

class TFormBuilding : public QWidget {
  Q_OBJECT

 public:
  explicit TFormBuilding(QWidget* parent = nullptr);

  void CentreOn(const QWidget* owner);
  void SetProgress(int percent);

  QFrame* Panel;
  QLabel* Label_Building;
  QProgressBar* ProgressBar;
};
