/*
 * Builds the frameless, always-on-top "Building ..." tool window and keeps it up to date during a
 * build. Before each build a caller runs Reset, CentreOn and show, then feeds SetProgress and
 * listens for CancelClicked. ShowCancelling disables Cancel, and the disabled button is also what
 * freezes the stage text, so any later progress moves only the bar.
 */
#include "app/window/BuildingDlg.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TFormBuilding::TFormBuilding(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("FormBuilding"));
  setWindowTitle(QStringLiteral("Building"));

  Panel = new QFrame(this);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

  Label_Building = new QLabel(QStringLiteral("Building ..."), Panel);
  Label_Building->setObjectName(QStringLiteral("Label_Building"));
  QFont bold = Label_Building->font();
  bold.setBold(true);
  Label_Building->setFont(bold);
  Label_Building->setAlignment(Qt::AlignCenter);

  Label_Stage = new QLabel(Panel);
  Label_Stage->setObjectName(QStringLiteral("Label_Stage"));
  Label_Stage->setAlignment(Qt::AlignCenter);

  ProgressBar = new QProgressBar(Panel);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(true);
  ProgressBar->setMinimumWidth(240);

  Button_Cancel = new QPushButton(QStringLiteral("Cancel"), Panel);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  Button_Cancel->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button_Cancel);
  auto* inside = new QVBoxLayout(Panel);
  inside->setContentsMargins(16, 12, 16, 12);
  inside->addWidget(Label_Building);
  inside->addWidget(Label_Stage);
  inside->addWidget(ProgressBar);
  inside->addLayout(buttons);
  auto* outside = new QVBoxLayout(this);
  outside->setContentsMargins(0, 0, 0, 0);
  outside->addWidget(Panel);
  // The window takes exactly its contents' size and cannot be resized.
  outside->setSizeConstraint(QLayout::SetFixedSize);

  // The window switches to "Cancelling" at once, before anything connected to CancelClicked acts.
  connect(Button_Cancel, &QPushButton::clicked, this, [this] {
    ShowCancelling();
    emit CancelClicked();
  });
  Reset();
}

void TFormBuilding::CentreOn(const QWidget* owner) {
  if (!owner) return;
  adjustSize();
  // With an owner centred at (600, 400) and a window 260 by 120, rect().center() is (129, 59),
  // which puts the top-left at (471, 341); adjustSize runs first so that the size is current.
  move(owner->frameGeometry().center() - rect().center());
}

void TFormBuilding::Reset() {
  Label_Building->setText(QStringLiteral("Building ..."));
  // Enabling Cancel before SetProgress matters: otherwise the stage label would keep "Nothing is
  // written".
  Button_Cancel->setEnabled(true);
  SetProgress(0);
}

void TFormBuilding::SetProgress(int percent) {
  percent = qBound(0, percent, 100);
  ProgressBar->setValue(percent);
  // Once cancelling, the stage text is left alone.
  if (!Button_Cancel->isEnabled()) return;
  // The build measures the images first, then writes the slides.
  Label_Stage->setText(percent < 5     ? QStringLiteral("Reading the images")
                       : percent < 100 ? QStringLiteral("Writing the slides")
                                       : QStringLiteral("Saved"));
}

void TFormBuilding::ShowCancelling() {
  Label_Building->setText(QStringLiteral("Cancelling ..."));
  Label_Stage->setText(QStringLiteral("Nothing is written"));
  Button_Cancel->setEnabled(false);
}
