// The delay dialog: one field for the selected rows' delay in seconds, to
// a tenth of a second in the locale's own notation ("2.5", "2,5"), within
// the show's limits; "Apply" and "Cancel"; Escape cancels. A value out of
// the limits is explained beside the field and cannot be applied: it is
// never pulled into range behind the user's back.
#pragma once

#include <QDialog>

class QDoubleSpinBox;
class QLabel;
class QPushButton;

class TFormChangeDelay : public QDialog {
  Q_OBJECT

 public:
  explicit TFormChangeDelay(QWidget* parent = nullptr);

  // Places the dialog over the window it serves.
  void CentreOn(const QWidget* owner);
  // Says how many rows the delay is for.
  void SetRowCount(int rows);
  // The delay shown (seconds), and whether it is within the limits.
  void SetDelay(double seconds);
  double Delay() const;
  bool DelayAllowed() const;

  QLabel* Label_Delay;
  QDoubleSpinBox* Edit_Delay;
  QLabel* Label_DelayProblem;
  QPushButton* Button_Apply;
  QPushButton* Button_Cancel;

 private:
  void CheckDelay();
};
