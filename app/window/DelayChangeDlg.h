// The delay dialog: one whole-number field (1..10000 seconds) for the
// selected rows, "Apply" and "Cancel"; Escape cancels.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

class TFormChangeDelay : public QDialog {
  Q_OBJECT

 public:
  explicit TFormChangeDelay(QWidget* parent = nullptr);

  // Places the dialog over the window it serves.
  void CentreOn(const QWidget* owner);
  // Says how many rows the delay is for.
  void SetRowCount(int rows);

  QLabel* Label_Delay;
  QSpinBox* Edit_Delay;
  QPushButton* Button_Apply;
  QPushButton* Button_Cancel;
};
