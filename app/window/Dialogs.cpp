#include "app/window/Dialogs.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QUrl>
#include <cctype>
#include <exception>
#ifdef SLIDESHOW_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

#include "app/PlayerServer.h"
#include "app/window/DelayChangeDlg.h"

const char* const ImageOpenFilter =
    "Graphic Files |*.gif;*.jpg;*.jpeg;*.jpe;*.jif;*.png;*.bmp"
    "|CompuServe Bitmap |*.gif"
    "|JPEG Bitmap |*.jpg;*.jpeg;*.jpe;*.jif"
    "| Portable Network Graphics |*.png"
    "|Windows Bitmap |*.bmp";
const char* const ResultFileFilter = "Flash|*.swf";

namespace {

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

std::string AnyCasePattern(const std::string& pattern) {
  std::string out;
  for (char c : pattern) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalpha(u)) {
      out += '[';
      out += static_cast<char>(std::tolower(u));
      out += static_cast<char>(std::toupper(u));
      out += ']';
    } else {
      out += c;
    }
  }
  return out;
}

QString FromLocal(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToLocal(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

}  // namespace

std::string QtFilterFromDialogFilter(const std::string& filter, bool anyCase) {
  // "Name|*.a;*.b|Name|*.c": names and pattern lists take turns.
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    size_t from = 0;
    const std::string& list = parts[i + 1];
    while (from <= list.size()) {
      size_t semicolon = list.find(';', from);
      std::string pattern = Trimmed(
          list.substr(from, semicolon == std::string::npos ? std::string::npos : semicolon - from));
      if (!pattern.empty()) {
        if (!patterns.empty()) patterns += ' ';
        patterns += anyCase ? AnyCasePattern(pattern) : pattern;
      }
      if (semicolon == std::string::npos) break;
      from = semicolon + 1;
    }
    if (!out.empty()) out += ";;";
    out += Trimmed(parts[i]) + " (" + patterns + ")";
  }
  return out;
}

DesktopDialogs::DesktopDialogs() = default;
DesktopDialogs::~DesktopDialogs() = default;

std::optional<std::vector<std::string>> DesktopDialogs::OpenImages(
    QWidget* parent, const std::string& initialFolder) {
  QFileDialog dialog(parent, QString(), FromLocal(initialFolder),
                     QString::fromStdString(QtFilterFromDialogFilter(ImageOpenFilter, true)));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The patterns are spelt for any letter case; the names say enough.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(ToLocal(file));
  if (paths.empty()) return std::nullopt;
  return paths;
}

std::optional<std::string> DesktopDialogs::BrowseFolder(QWidget* parent) {
  QString folder = QFileDialog::getExistingDirectory(parent, QStringLiteral("Select a folder:"),
                                                     QString(), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return ToLocal(folder);
}

std::optional<std::string> DesktopDialogs::SaveResultFile(QWidget* parent) {
  QFileDialog dialog(parent, QString(), QString(),
                     QString::fromStdString(QtFilterFromDialogFilter(ResultFileFilter, false)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(QStringLiteral("swf"));
  dialog.selectFile(QStringLiteral("SlideShow.swf"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(dialog.selectedFiles().first());
}

bool DesktopDialogs::RunDelayDialog(TFormChangeDelay& dialog) {
  return dialog.exec() == QDialog::Accepted;
}

void DesktopDialogs::ShowError(QWidget* parent, const std::string& message) {
  QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(),
                        QString::fromStdString(message));
}

void DesktopDialogs::OpenDocument(const std::string& path) {
  // The outcome is not reported: the movie is written either way.
  QDesktopServices::openUrl(QUrl::fromLocalFile(FromLocal(path)));
}

void DesktopDialogs::PlayMovie(QWidget* parent, const std::string& path) {
  if (!DesktopSwfApplication().empty()) {
    OpenDocument(path);
    return;
  }
  try {
    std::unique_ptr<PlayerServer>& server = FServers[path];
    if (!server) server = std::make_unique<PlayerServer>(path);
    const QString url = QString::fromStdString(server->Url());
    if (!QDesktopServices::openUrl(QUrl(url)))
      ShowError(parent, "The browser could not be opened. The slide show plays at " +
                            server->Url() + " until the program ends.");
  } catch (const std::exception& error) {
    FServers.erase(path);
    ShowError(parent, error.what());
  }
}

void DesktopDialogs::ShowInFolder(QWidget* parent, const std::string& path) {
  const QString file = QFileInfo(FromLocal(path)).absoluteFilePath();
#ifdef SLIDESHOW_HAVE_QTDBUS
  // The file manager's own call opens the folder with the file selected.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{QUrl::fromLocalFile(file).toString()} << QString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected() && bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
    return;
#endif
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath())))
    ShowError(parent,
              "The folder " + ToLocal(QFileInfo(file).absolutePath()) + " could not be opened.");
}
