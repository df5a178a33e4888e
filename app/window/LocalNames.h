// File names as the core keeps them (std::string in the system's own
// encoding) to Qt's strings and back, the way QFile reads and writes them;
// and a name made absolute against the current folder, as Qt does it.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <string>

inline QString FromLocal(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

inline std::string ToLocal(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

// The absolute name of a file, and the absolute name of its folder.
inline std::string AbsolutePath(const std::string& path) {
  return ToLocal(QFileInfo(FromLocal(path)).absoluteFilePath());
}

inline std::string AbsoluteFolderOf(const std::string& path) {
  return ToLocal(QFileInfo(FromLocal(path)).absolutePath());
}
