// The "Building ..." window shown while a movie is built: what the build is
// doing, a progress bar fed by the build, and Cancel, which stops it.
#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

class TFormBuilding : public QWidget {
  Q_OBJECT

 public:
  explicit TFormBuilding(QWidget* parent = nullptr);

  void CentreOn(const QWidget* owner);
  // Back to the start: no progress, Cancel enabled.
  void Reset();
  void SetProgress(int percent);
  // Cancel was pressed (or the window is closing): the build is stopping.
  void ShowCancelling();

  QFrame* Panel;
  QLabel* Label_Building;
  QLabel* Label_Stage;
  QProgressBar* ProgressBar;
  QPushButton* Button_Cancel;

 signals:
  void CancelClicked();
};
