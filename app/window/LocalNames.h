// File names as the core keeps them (std::string in the system's own
// encoding) to Qt's strings and back, the way QFile reads and writes them.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string>

inline QString FromLocal(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

inline std::string ToLocal(const QString& text) {
  return QFile::encodeName(text).toStdString();
}
