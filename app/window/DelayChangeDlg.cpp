/*
 * Builds the modal delay dialog and keeps its Apply button in step with the value in the field.
 * CheckDelay runs on every value or text change: it writes the reason beside the field and enables
 * Apply only between MinDelaySeconds and MaxDelaySeconds inclusive. Apply first commits any
 * half-typed text and accepts only an allowed delay. A caller sets the row count and the delay,
 * centres the dialog, runs it and then reads Delay.
 */
#include "app/window/DelayChangeDlg.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/show/Plan.h"

namespace {

QString Seconds(double seconds) {
  // Whole numbers show no decimals and others show one, in the user's locale: 2.0 gives "2 s" and
  // 2.5 gives "2.5 s" or "2,5 s".
  return QLocale().toString(seconds, 'f', seconds == static_cast<long long>(seconds) ? 0 : 1) +
         QStringLiteral(" s");
}

}  // namespace

TFormChangeDelay::TFormChangeDelay(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormChangeDelay"));
  setWindowTitle(QStringLiteral("Change Delay"));
  setModal(true);

  Label_Delay = new QLabel(QStringLiteral("&Delay in seconds"), this);
  Label_Delay->setObjectName(QStringLiteral("Label_Delay"));

  // The field takes more than the limits, so that a value out of them can
  // be told about rather than silently corrected.
  Edit_Delay = new QDoubleSpinBox(this);
  Edit_Delay->setObjectName(QStringLiteral("Edit_Delay"));
  Edit_Delay->setDecimals(1);
  // With a lower bound of 0, values under MinDelaySeconds can be typed and then explained.
  Edit_Delay->setRange(0, MaxDelaySeconds * 10);
  Edit_Delay->setSingleStep(0.5);
  Edit_Delay->setSuffix(QStringLiteral(" s"));
  Edit_Delay->setToolTip(QStringLiteral("From %1 to %2, in tenths of a second")
                             .arg(Seconds(MinDelaySeconds), Seconds(MaxDelaySeconds)));
  Label_Delay->setBuddy(Edit_Delay);
  Label_DelayProblem = new QLabel(this);
  Label_DelayProblem->setObjectName(QStringLiteral("Label_DelayProblem"));
  Label_DelayProblem->setTextFormat(Qt::PlainText);
  Label_DelayProblem->setWordWrap(true);

  auto* buttons = new QDialogButtonBox(this);
  Button_Apply = buttons->addButton(QStringLiteral("&Apply"), QDialogButtonBox::AcceptRole);
  Button_Apply->setObjectName(QStringLiteral("Button_Apply"));
  Button_Apply->setDefault(true);
  Button_Cancel = buttons->addButton(QDialogButtonBox::Cancel);
  Button_Cancel->setObjectName(QStringLiteral("Button_Cancel"));
  Button_Cancel->setText(QStringLiteral("Cancel"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label_Delay);
  auto* field = new QHBoxLayout;
  field->addWidget(Edit_Delay);
  field->addWidget(Label_DelayProblem, 1);
  layout->addLayout(field);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(320);

  // Escape ends a QDialog with the "Cancel" result by itself.
  connect(Button_Apply, &QPushButton::clicked, this, [this] {
    // This commits text still being edited, so Apply judges what is shown rather than the last
    // committed value.
    Edit_Delay->interpretText();
    if (DelayAllowed()) accept();
  });
  connect(Button_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // A check runs on changes to the text as well as to the value.
  connect(Edit_Delay, &QDoubleSpinBox::valueChanged, this, &TFormChangeDelay::CheckDelay);
  connect(Edit_Delay, &QDoubleSpinBox::textChanged, this, &TFormChangeDelay::CheckDelay);
  // This also runs CheckDelay, so the hint and Apply start out matching the default.
  SetDelay(DefaultDelaySeconds);
}

void TFormChangeDelay::SetDelay(double seconds) {
  Edit_Delay->setValue(seconds);
  // setValue emits nothing when the value is unchanged, so the check is run directly.
  CheckDelay();
}

double TFormChangeDelay::Delay() const {
  // Edit_Delay is a pointer, so this const method can still commit pending text before reading.
  Edit_Delay->interpretText();
  return Edit_Delay->value();
}

bool TFormChangeDelay::DelayAllowed() const {
  const double delay = Delay();
  // Both limits are allowed: a delay of exactly MinDelaySeconds can be applied.
  return delay >= MinDelaySeconds && delay <= MaxDelaySeconds;
}

void TFormChangeDelay::CheckDelay() {
  const double delay = Edit_Delay->value();
  QString problem;
  // The show's limits are the command line's: a slide stays at least a
  // second.
  if (delay < MinDelaySeconds)
    problem = QStringLiteral("At least %1: a show's shortest delay").arg(Seconds(MinDelaySeconds));
  else if (delay > MaxDelaySeconds)
    problem = QStringLiteral("At most %1: a show's longest delay").arg(Seconds(MaxDelaySeconds));
  Label_DelayProblem->setText(problem);
  // Apply is enabled exactly when no problem was found.
  Button_Apply->setEnabled(problem.isEmpty());
}

void TFormChangeDelay::CentreOn(const QWidget* owner) {
  if (!owner) return;
  adjustSize();
  move(owner->frameGeometry().center() - rect().center());
}

void TFormChangeDelay::SetRowCount(int rows) {
  // Three rows give "Delay of the 3 selected images in seconds", with the count in locale digits;
  // both labels keep the Alt+D mnemonic.
  Label_Delay->setText(rows > 1 ? QStringLiteral("&Delay of the %1 selected images in seconds")
                                      .arg(QLocale().toString(rows))
                                : QStringLiteral("&Delay in seconds"));
}
