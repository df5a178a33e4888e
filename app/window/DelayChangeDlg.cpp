#include "app/window/DelayChangeDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/show/ImageList.h"

TFormChangeDelay::TFormChangeDelay(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormChangeDelay"));
  setWindowTitle(QStringLiteral("Change"));
  setModal(true);

  Label_Delay = new QLabel(QStringLiteral("Delay in seconds"), this);
  Label_Delay->setObjectName(QStringLiteral("Label_Delay"));

  Edit_Delay = new QSpinBox(this);
  Edit_Delay->setObjectName(QStringLiteral("Edit_Delay"));
  Edit_Delay->setRange(static_cast<int>(MinDelaySeconds), static_cast<int>(MaxDelaySeconds));
  Edit_Delay->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  Label_Delay->setBuddy(Edit_Delay);

  auto* buttons = new QDialogButtonBox(this);
  Button_Apply = buttons->addButton(QStringLiteral("Apply"), QDialogButtonBox::AcceptRole);
  Button_Apply->setObjectName(QStringLiteral("Button_Apply"));
  Button_Apply->setDefault(true);
  Button_Cancel = buttons->addButton(QDialogButtonBox::Cancel);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  Button_Cancel->setText(QStringLiteral("Cancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label_Delay);
  layout->addWidget(Edit_Delay);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(260);

  // Escape ends a QDialog with the "Cancel" result by itself.
  connect(Button_Apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormChangeDelay::CentreOn(const QWidget* owner) {
  if (!owner) return;
  adjustSize();
  move(owner->frameGeometry().center() - rect().center());
}

void TFormChangeDelay::SetRowCount(int rows) {
  Label_Delay->setText(rows > 1
                           ? QStringLiteral("Delay of the %1 selected images in seconds").arg(rows)
                           : QStringLiteral("Delay in seconds"));
}
