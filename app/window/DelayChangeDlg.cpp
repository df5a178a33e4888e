#include "app/window/DelayChangeDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include "app/ImageListModel.h"
#include "app/window/FormFont.h"

TFormChangeDelay::TFormChangeDelay(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
  setObjectName(QStringLiteral("FormChangeDelay"));
  setWindowTitle(QStringLiteral("Change"));
  setFont(FormFont(QStringLiteral("Tahoma")));
  setFixedSize(260, 69);
  setModal(true);

  Label_Delay = new QLabel(QStringLiteral("Delay"), this);
  Label_Delay->setObjectName(QStringLiteral("Label_Delay"));
  Label_Delay->move(10, 10);
  Label_Delay->adjustSize();

  Edit_Delay = new QSpinBox(this);
  Edit_Delay->setObjectName(QStringLiteral("Edit_Delay"));
  Edit_Delay->setRange(ImageListModel::MinDelay, ImageListModel::MaxDelay);
  Edit_Delay->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  Edit_Delay->setGeometry(10, 27, 70, 22);
  Label_Delay->setBuddy(Edit_Delay);

  Button_Apply = new QPushButton(QStringLiteral("Apply"), this);
  Button_Apply->setObjectName(QStringLiteral("Button_Apply"));
  Button_Apply->setGeometry(90, 24, 75, 25);
  Button_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  Button_Cancel->setGeometry(173, 24, 75, 25);

  // Escape ends a QDialog with the "Cancel" result by itself.
  connect(Button_Apply, &QPushButton::clicked, this, &QDialog::accept);
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormChangeDelay::CentreOn(const QWidget* owner) {
  if (!owner) return;
  move(owner->frameGeometry().center() - rect().center());
}
