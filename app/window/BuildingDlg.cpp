#include "app/window/BuildingDlg.h"

#include <QFrame>
#include <QLabel>
#include <QProgressBar>

#include "app/window/FormFont.h"

TFormBuilding::TFormBuilding(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormBuilding"));
  setWindowTitle(QStringLiteral("Building"));
  setFixedSize(210, 70);

  Panel = new QFrame(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  Panel->setGeometry(0, 0, 210, 70);

  const QFont bold = FormFont(QStringLiteral("Tahoma"), true);
  Label_Building = new QLabel(QStringLiteral("Building ..."), Panel);
  Label_Building->setObjectName(QStringLiteral("Label_Building"));
  Label_Building->setFont(bold);
  Label_Building->setAlignment(Qt::AlignCenter);
  Label_Building->setGeometry(2, 8, 206, 28);

  ProgressBar = new QProgressBar(Panel);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setGeometry(15, 42, 180, 14);
}

void TFormBuilding::CentreOn(const QWidget* owner) {
  if (!owner) return;
  move(owner->frameGeometry().center() - rect().center());
}

void TFormBuilding::SetProgress(int percent) {
  ProgressBar->setValue(qBound(0, percent, 100));
}
