/*
 * Reads and writes the window's saved show options and the per-show written results in a QSettings
 * store, under keys beginning "show/" and "written/". Every read checks its value: numbers must
 * parse and, where a range is given, lie in it, or the default is used. Paths pass between QString
 * and local file-name bytes through QFile::encodeName and decodeName. ReadShowSettings always
 * leaves the result file empty, and WriteShowSettings deletes "show/result", so only
 * KeepWrittenResult stores results, one per show path.
 */
#include "app/window/WindowSettings.h"

#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <algorithm>

namespace {

// A missing key, text that is not a whole number, or a number outside [lo, hi] all give fallback.
// For example, "abc" gives fallback.
int WholeIn(const QSettings& store, const char* key, int lo, int hi, int fallback) {
  bool ok = false;
  const int v = store.value(QString::fromLatin1(key)).toInt(&ok);
  return ok && v >= lo && v <= hi ? v : fallback;
}

bool Switch(const QSettings& store, const char* key, bool fallback) {
  return store.value(QString::fromLatin1(key), fallback).toBool();
}

// A missing key gives fallback, but a stored empty string reads as "", so a music file that was
// cleared stays cleared.
std::string Path(const QSettings& store, const char* key, const std::string& fallback) {
  const QVariant v = store.value(QString::fromLatin1(key));
  if (!v.isValid()) return fallback;
  return QFile::encodeName(v.toString()).toStdString();
}

}  // namespace

std::unique_ptr<QSettings> OpenWindowSettings() {
  return std::make_unique<QSettings>(QStringLiteral("Pelmora"), QStringLiteral("slideshow-maker"));
}

SlideShowSettings ReadShowSettings(const QSettings& store) {
  SlideShowSettings s;
  s.WidthText = std::to_string(WholeIn(store, "show/width", MinStageSize, MaxStageSize, 1024));
  s.HeightText = std::to_string(WholeIn(store, "show/height", MinStageSize, MaxStageSize, 768));
  bool ok = false;
  const uint background = store.value(QStringLiteral("show/background")).toUInt(&ok);
  // Only the low 24 bits are kept, so a stored 0xFF336699 reads as 0x336699. A value that does not
  // parse reads as 0.
  s.Background = ok ? (background & 0xFFFFFFu) : 0;
  // New shows centre their slides: a photo of another shape than the stage
  // sits in the middle, not at the top over a band. (Show files and the
  // command line keep their own default.)
  s.Center = Switch(store, "show/center", true);
  s.NoEnlarge = Switch(store, "show/noEnlarge", false);
  s.Resize = WholeIn(store, "show/resize", 0, 2, 0);
  s.Loop = Switch(store, "show/loop", true);
  const double fade = store.value(QStringLiteral("show/fade")).toDouble(&ok);
  // A fade that does not parse, is negative or is above MaxFadeSeconds reads as 0.
  s.FadeSeconds = ok && fade >= 0 && fade <= MaxFadeSeconds ? fade : 0;
  s.Motion = Switch(store, "show/motion", false);
  s.MusicFile = Path(store, "show/music", "");
  // Each show has a result of its own: a new one starts without.
  s.ResultFile.clear();
  return s;
}

void WriteShowSettings(QSettings& store, const SlideShowSettings& s) {
  // Width text that is not a number is stored as 0. The next ReadShowSettings accepts that only if
  // it lies within MinStageSize..MaxStageSize, and otherwise uses 1024.
  store.setValue(QStringLiteral("show/width"), QString::fromStdString(s.WidthText).toInt());
  store.setValue(QStringLiteral("show/height"), QString::fromStdString(s.HeightText).toInt());
  store.setValue(QStringLiteral("show/background"), static_cast<uint>(s.Background & 0xFFFFFFu));
  store.setValue(QStringLiteral("show/center"), s.Center);
  store.setValue(QStringLiteral("show/noEnlarge"), s.NoEnlarge);
  // The value is clamped so that it always falls in the 0..2 range ReadShowSettings accepts.
  store.setValue(QStringLiteral("show/resize"), std::clamp(s.Resize, 0, 2));
  store.setValue(QStringLiteral("show/loop"), s.Loop);
  store.setValue(QStringLiteral("show/fade"), s.FadeSeconds);
  store.setValue(QStringLiteral("show/motion"), s.Motion);
  store.setValue(QStringLiteral("show/music"),
                 QFile::decodeName(QByteArray::fromStdString(s.MusicFile)));
  store.remove(QStringLiteral("show/result"));
}

namespace {

// A show file's key under "written/": the path's hash, as QSettings keys
// take no slashes.
QString WrittenKey(const std::string& showFile) {
  // The key is "written/" followed by the 40 hex digits of the path's SHA-1, so the same path
  // always maps to the same key.
  return QStringLiteral("written/") +
         QString::fromLatin1(
             QCryptographicHash::hash(QByteArray::fromStdString(showFile), QCryptographicHash::Sha1)
                 .toHex());
}

}  // namespace

std::string WrittenResultOf(const QSettings& store, const std::string& showFile) {
  // An empty show path has no key, so it reads as "".
  if (showFile.empty()) return {};
  return QFile::encodeName(store.value(WrittenKey(showFile)).toString()).toStdString();
}

void KeepWrittenResult(QSettings& store, const std::string& showFile, const std::string& result) {
  // Nothing is stored for an empty show path or an empty result, and any entry already kept for
  // that show stays unchanged.
  if (showFile.empty() || result.empty()) return;
  store.setValue(WrittenKey(showFile), QFile::decodeName(QByteArray::fromStdString(result)));
}
