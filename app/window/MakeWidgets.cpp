/*
 * Makes each control with its object name set through Named, gives it its caption, icon or tip,
 * and returns it with the given parent as owner; Heading sets the label bold and returns a row of
 * it beside a sunken line.
 */
#include "app/window/MakeWidgets.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QLabel(caption, parent), name);
}

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = Named(new QPushButton(caption, parent), name);
  // Without this, a button in a dialog becomes the default when it takes focus, and Enter would
  // click it.
  button->setAutoDefault(false);
  return button;
}

QToolButton* NewToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                           const QString& tip) {
  auto* button = Named(new QToolButton(parent), name);
  // The icon comes from the parent's style, so the parent must not be null here.
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(tip);
  return button;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* check = Named(new QCheckBox(caption, parent), name);
  check->setToolTip(tip);
  return check;
}

QLayout* Heading(QLabel* label, QFrame* line) {
  QFont bold = label->font();
  bold.setBold(true);
  label->setFont(bold);
  line->setFrameShape(QFrame::HLine);
  line->setFrameShadow(QFrame::Sunken);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(line, 1);
  return row;
}
