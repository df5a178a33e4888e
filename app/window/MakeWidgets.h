// Small helpers that make the windows' controls: named (the object names
// tests and style sheets find them by), with their captions and tips.
#pragma once

#include <QString>
#include <QStyle>

class QCheckBox;
class QFrame;
class QLabel;
class QLayout;
class QPushButton;
class QToolButton;
class QWidget;

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption);
QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption);
QToolButton* NewToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                           const QString& tip);
QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, const QString& tip);
// A section heading (label in bold) followed by its line.
QLayout* Heading(QLabel* label, QFrame* line);
