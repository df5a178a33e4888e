// What the window tests share: a fresh set of windows over FakeDialogs with
// a scratch folder and empty remembered settings, small images made in the
// test, and the list as the user sees it.
#pragma once

#include <QAbstractItemView>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QObject>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "FakeDialogs.h"
#include "app/show/Options.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageListView.h"
#include "app/window/ImageTable.h"
#include "app/window/Main.h"
#include "app/window/WindowSettings.h"

// Everything of the settings, one line per field that differs from the
// defaults, in the show file's words.
inline QStringList SettingLines(const SlideShowSettings& settings) {
  QStringList lines;
  for (const std::string& line : ShowOptionLines(settings, ""))
    lines << QString::fromStdString(line);
  return lines;
}

inline std::string Local(const QString& path) {
  return QFile::encodeName(path).toStdString();
}

inline void ClearWindowSettings() {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  store->clear();
  store->sync();
}

// A picture of one colour, or with a colour ramp (colour invalid) so that
// every pixel counts.
inline bool WriteImage(const QString& path, int width, int height, const char* format,
                       QColor colour = QColor()) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y,
                     colour.isValid() ? colour.rgb() : qRgb(x * 255 / width, y * 255 / height, 96));
  return image.save(path, format);
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A short sound the build takes as music: 16-bit mono PCM at 22050 Hz,
// a fifth of a second of a 440 Hz tone.
inline bool WriteWave(const QString& path) {
  const int rate = 22050, samples = rate / 5;
  QByteArray data;
  for (int i = 0; i < samples; ++i) {
    const auto value = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
    data.append(static_cast<char>(value & 0xFF)).append(static_cast<char>((value >> 8) & 0xFF));
  }
  auto le = [](uint32_t v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
  };
  const QByteArray wave = "RIFF" + le(36 + data.size(), 4) + "WAVEfmt " + le(16, 4) + le(1, 2) +
                          le(1, 2) + le(rate, 4) + le(rate * 2, 4) + le(2, 2) + le(16, 2) + "data" +
                          le(data.size(), 4) + data;
  return WriteBytes(path, wave);
}

// "name delay" per row as the list shows it, "*" after the selected ones.
inline QStringList Shown(const TFormMain& form) {
  QStringList rows;
  const QAbstractItemModel* model = form.ListView_Images->model();
  const QItemSelectionModel* selection = form.ListView_Images->selectionModel();
  for (int i = 0; i < model->rowCount(); ++i) {
    QString delay = model->index(i, TImageTable::DelayColumn).data().toString();
    delay.remove(QStringLiteral(" s"));
    rows << model->index(i, TImageTable::FileColumn).data().toString() + QLatin1Char(' ') + delay +
                (selection->isRowSelected(i, QModelIndex()) ? "*" : "");
  }
  return rows;
}

// The window's title as its title bar shows it: Qt's "[*]" becomes "*"
// while the show has unsaved changes.
inline QString ShownTitle(const QWidget& window) {
  return window.windowHandle() ? window.windowHandle()->title() : window.windowTitle();
}

// Selects rows in the view as Ctrl-clicks would.
inline void SelectRows(TFormMain& form, const std::vector<int>& rows) {
  QItemSelectionModel* selection = form.ListView_Images->selectionModel();
  selection->clearSelection();
  for (int row : rows)
    selection->select(form.ListView_Images->model()->index(row, 0),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A test class with a fresh main window (shown) for each test function.
class WindowTest : public QObject {
 protected:
  FakeDialogs dialogs;
  std::unique_ptr<SlideShowWindows> windows;
  TFormMain* form = nullptr;
  std::unique_ptr<QTemporaryDir> dir;

  void StartWindow() {
    dialogs = FakeDialogs();
    ClearWindowSettings();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    windows = std::make_unique<SlideShowWindows>(dialogs);
    form = windows->FormMain.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }
  void StopWindow() {
    windows.reset();
    form = nullptr;
    dir.reset();
  }

  QString InDir(const QString& name) const { return dir->filePath(name); }
  QString InDir(const char* name) const { return InDir(QString::fromUtf8(name)); }

  void AddImages(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(Local(path));
    dialogs.Images = files;
    form->Button_Add->click();
  }
  // The files' facts are in and the list shows them.
  void WaitForChecks() { form->Facts().WaitForChecks(); }
  std::vector<std::string> Paths() const {
    std::vector<std::string> paths;
    for (const ImageRow& row : form->Images().Rows()) paths.push_back(row.FullPath());
    return paths;
  }
};
