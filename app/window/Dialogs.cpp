/*
 * Implements the desktop side of FormMainDialogs with Qt file choosers, message boxes, the colour
 * chooser and the desktop services. Filters are written as "Name|patterns|Name|patterns" and
 * turned into Qt's "Name (patterns);;..." form by QtFilterFromDialogFilter, with every letter
 * spelt in both cases. The choosers give std::nullopt on cancel and return paths through ToLocal.
 * PlayMovie keeps one PlayerServer per movie path in FServers, so playing a movie again reuses its
 * server, and the servers live as long as this object.
 */
#include "app/window/Dialogs.h"

#include <QColorDialog>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cctype>
#include <exception>
#ifdef SLIDESHOW_HAVE_QTDBUS
#include <QDBusConnection>
#include <QDBusMessage>
#endif

#include "app/player/Server.h"
#include "app/window/DelayChangeDlg.h"
#include "app/window/LocalNames.h"
#include "platform/ImageKinds.h"

// With kinds "JPEG" {jpg, jpeg} and "PNG" {png}, this gives "Graphic Files
// |*.jpg;*.jpeg;*.png|JPEG |*.jpg;*.jpeg|PNG |*.png"; the space before each bar is trimmed later.
std::string ImageOpenFilter() {
  // Every kind together, then each kind alone.
  std::string all, each;
  for (const TImageKindInfo& kind : ImageKinds()) {
    std::string patterns;
    for (const char* e : kind.Extensions)
      patterns += (patterns.empty() ? "*." : ";*.") + std::string(e);
    all += (all.empty() ? "" : ";") + patterns;
    each += "|" + std::string(kind.Description) + " |" + patterns;
  }
  return "Graphic Files |" + all + each;
}
const char* const ResultFileFilter = "SWF movie|*.swf|MP4 video|*.mp4|WebM video|*.webm";
const char* const MusicFileFilter =
    "Audio files|*.mp3;*.wav;*.flac;*.ogg;*.oga;*.opus;*.m4a;*.aac;*.aif;*.aiff;*.wma"
    "|All files|*";
const char* const ShowFileFilter = "Slide shows|*.show|All files|*";

namespace {

// Only spaces are trimmed; text made only of spaces gives "".
std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Only bytes that isalpha accepts change: "*.Gif" becomes "*.[gG][iI][fF]", while "*", "." and
// digits stay as they are.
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

}  // namespace

std::string QtFilterFromDialogFilter(const std::string& filter, bool anyCase) {
  // "Name|*.a;*.b|Name|*.c": names and pattern lists take turns.
  std::vector<std::string> parts;
  // Splits at every bar: "" gives one empty part, and "A|B|" gives three parts, the last one
  // empty.
  size_t start = 0;
  while (true) {
    size_t bar = filter.find('|', start);
    parts.push_back(
        filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  // Parts are taken in name-and-pattern pairs, and a final name without patterns is dropped. For
  // example, "SWF movie|*.swf|MP4 video|*.mp4" with anyCase becomes "SWF movie
  // (*.[sS][wW][fF]);;MP4 video (*.[mM][pP]4)".
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string patterns;
    size_t from = 0;
    const std::string& list = parts[i + 1];
    // A trailing ";" or an empty piece between two semicolons yields an empty pattern, which is
    // skipped.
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
  QFileDialog dialog(parent, QStringLiteral("Add Files"), FromLocal(initialFolder),
                     QString::fromStdString(QtFilterFromDialogFilter(ImageOpenFilter(), true)));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The patterns are spelt for any letter case; the names say enough.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<std::string> paths;
  for (const QString& file : dialog.selectedFiles()) paths.push_back(ToLocal(file));
  // An accepted dialog with no file chosen counts as a cancel.
  if (paths.empty()) return std::nullopt;
  return paths;
}

std::optional<std::string> DesktopDialogs::BrowseFolder(QWidget* parent,
                                                        const std::string& initialFolder) {
  QString folder =
      QFileDialog::getExistingDirectory(parent, QStringLiteral("Select a folder:"),
                                        FromLocal(initialFolder), QFileDialog::ShowDirsOnly);
  if (folder.isEmpty()) return std::nullopt;
  return ToLocal(folder);
}

std::optional<std::string> DesktopDialogs::SaveResultFile(QWidget* parent,
                                                          const std::string& initialFile) {
  QFileDialog dialog(parent, QStringLiteral("Result File"), QString(),
                     QString::fromStdString(QtFilterFromDialogFilter(ResultFileFilter, true)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // A name typed without an extension takes the chosen kind's.
  const QStringList suffixes = {QStringLiteral("swf"), QStringLiteral("mp4"),
                                QStringLiteral("webm")};
  // The name filters follow ResultFileFilter's order, which matches suffixes: 0 is swf, 1 is mp4
  // and 2 is webm. The lambda may capture locals by reference because it only runs during exec
  // below.
  const QStringList filters = dialog.nameFilters();
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog, &filters, &suffixes](const QString& filter) {
                     const qsizetype i = filters.indexOf(filter);
                     if (i >= 0 && i < suffixes.size()) dialog.setDefaultSuffix(suffixes[i]);
                   });
  const QString initial =
      initialFile.empty() ? QStringLiteral("SlideShow.swf") : FromLocal(initialFile);
  // "clip.MP4" gives suffix "mp4", which is kind 1, so the MP4 filter is selected and mp4 becomes
  // the default suffix; "clip.avi" gives -1, so no filter is selected and the default suffix is
  // swf.
  const qsizetype kind = suffixes.indexOf(QFileInfo(initial).suffix().toLower());
  if (kind >= 0 && kind < filters.size()) dialog.selectNameFilter(filters[kind]);
  dialog.setDefaultSuffix(suffixes[kind >= 0 ? kind : 0]);
  dialog.selectFile(initial);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(dialog.selectedFiles().first());
}

std::optional<std::string> DesktopDialogs::OpenMusic(QWidget* parent,
                                                     const std::string& initialFolder) {
  const QString file = QFileDialog::getOpenFileName(
      parent, QStringLiteral("Music"), FromLocal(initialFolder),
      QString::fromStdString(QtFilterFromDialogFilter(MusicFileFilter, true)), nullptr,
      QFileDialog::HideNameFilterDetails);
  if (file.isEmpty()) return std::nullopt;
  return ToLocal(file);
}

std::optional<std::string> DesktopDialogs::OpenShow(QWidget* parent,
                                                    const std::string& initialFolder) {
  const QString file = QFileDialog::getOpenFileName(
      parent, QStringLiteral("Open Show"), FromLocal(initialFolder),
      QString::fromStdString(QtFilterFromDialogFilter(ShowFileFilter, true)), nullptr,
      QFileDialog::HideNameFilterDetails);
  if (file.isEmpty()) return std::nullopt;
  return ToLocal(file);
}

std::optional<std::string> DesktopDialogs::SaveShow(QWidget* parent,
                                                    const std::string& initialFile) {
  QFileDialog dialog(parent, QStringLiteral("Save Show"), QString(),
                     QString::fromStdString(QtFilterFromDialogFilter(ShowFileFilter, true)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  // A name typed without an extension gets ".show".
  dialog.setDefaultSuffix(QStringLiteral("show"));
  dialog.selectFile(initialFile.empty() ? QStringLiteral("SlideShow.show")
                                        : FromLocal(initialFile));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return ToLocal(dialog.selectedFiles().first());
}

std::optional<uint32_t> DesktopDialogs::ChooseColour(QWidget* parent, uint32_t current) {
  // QColor::fromRgb ignores the alpha byte, so the 0xRRGGBB value is read as an opaque colour.
  const QColor colour = QColorDialog::getColor(QColor::fromRgb(static_cast<QRgb>(current)), parent,
                                               QStringLiteral("Background Colour"));
  if (!colour.isValid()) return std::nullopt;
  // An invalid colour means the chooser was cancelled; the mask drops the alpha byte, so pure red
  // gives 0xFF0000.
  return static_cast<uint32_t>(colour.rgb() & 0xFFFFFFu);
}

bool DesktopDialogs::RunDelayDialog(TFormChangeDelay& dialog) {
  return dialog.exec() == QDialog::Accepted;
}

SaveChangesAnswer DesktopDialogs::AskSaveChanges(QWidget* parent, const std::string& showName) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  QStringLiteral("Save the changes to \u201c%1\u201d?").arg(FromLocal(showName)),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.setInformativeText(QStringLiteral("Your changes are lost if you don't save them."));
  box.setDefaultButton(QMessageBox::Save);
  // Any other result, such as closing the box, counts as Cancel.
  switch (box.exec()) {
    case QMessageBox::Save:
      return SaveChangesAnswer::Save;
    case QMessageBox::Discard:
      return SaveChangesAnswer::Discard;
    default:
      return SaveChangesAnswer::Cancel;
  }
}

bool DesktopDialogs::AskLeaveOutUnreadable(QWidget* parent, int count, const std::string& details) {
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  count == 1 ? QStringLiteral("One image cannot be read.")
                             : QStringLiteral("%1 images cannot be read.").arg(count),
                  QMessageBox::NoButton, parent);
  // One image is "it", more are "them", all through the question.
  box.setInformativeText(
      count == 1
          ? QStringLiteral("Build the slide show without it? It stays in the list, marked.")
          : QStringLiteral("Build the slide show without them? They stay in the list, marked."));
  box.setDetailedText(QString::fromStdString(details));
  QPushButton* leaveOut = box.addButton(
      count == 1 ? QStringLiteral("&Build Without It") : QStringLiteral("&Build Without Them"),
      QMessageBox::AcceptRole);
  box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(leaveOut);
  box.exec();
  // The answer comes from the button clicked, not from exec's return value, so Cancel, Escape or
  // closing the box all give false.
  return box.clickedButton() == leaveOut;
}

bool DesktopDialogs::AskReplaceResult(QWidget* parent, const std::string& path) {
  const QFileInfo file(FromLocal(path));
  QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                  QStringLiteral("\u201c%1\u201d already exists in %2.")
                      .arg(file.fileName(), file.absolutePath()),
                  QMessageBox::NoButton, parent);
  box.setInformativeText(
      QStringLiteral("This show did not write it. Replace it with the new slide show?"));
  QPushButton* replace = box.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
  box.addButton(QMessageBox::Cancel);
  // Cancel is the default, so pressing Enter never replaces the file.
  box.setDefaultButton(QMessageBox::Cancel);
  box.exec();
  return box.clickedButton() == replace;
}

bool DesktopDialogs::AskCancelBuild(QWidget* parent) {
  // No is the default answer, so Enter keeps the build running.
  return QMessageBox::question(
             parent, QGuiApplication::applicationDisplayName(),
             QStringLiteral("A slide show is being built. Stop the build and close?"),
             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void DesktopDialogs::ShowError(QWidget* parent, const std::string& message) {
  QMessageBox::critical(parent, QGuiApplication::applicationDisplayName(),
                        QString::fromStdString(message));
}

void DesktopDialogs::ShowHelp(QWidget* parent, const std::string& title, const std::string& html) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(title), QString::fromStdString(html),
                  QMessageBox::Close, parent);
  box.setTextFormat(Qt::RichText);
  // The help is rich text whose links can be followed.
  box.setTextInteractionFlags(Qt::TextBrowserInteraction);
  box.exec();
}

void DesktopDialogs::OpenDocument(const std::string& path) {
  // The outcome is not reported: the movie is written either way.
  QDesktopServices::openUrl(QUrl::fromLocalFile(FromLocal(path)));
}

void DesktopDialogs::PlayMovie(QWidget* parent, const std::string& path) {
  // When the desktop has an application for SWF files, the movie is opened as a file rather than
  // served.
  if (!DesktopSwfApplication().empty()) {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(FromLocal(path))))
      ShowError(parent, "The movie player could not be started for " + path + ".");
    return;
  }
  try {
    // operator[] adds an empty slot for a new path; a server is made only then and is kept for
    // later plays of the same path.
    std::unique_ptr<PlayerServer>& server = FServers[path];
    if (!server) server = std::make_unique<PlayerServer>(path);
    const QString url = QString::fromStdString(server->Url());
    if (!QDesktopServices::openUrl(QUrl(url)))
      ShowError(parent, "The browser could not be opened. The slide show plays at " +
                            server->Url() + " until the program ends.");
  } catch (const std::exception& error) {
    // The slot is dropped so the next attempt for this path starts a new server.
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
  // Waits up to 5000 ms for a reply. With no session bus or any other kind of reply, it falls back
  // to opening the folder without a selection.
  if (bus.isConnected() && bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
    return;
#endif
  // Opens the folder that holds the file.
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath())))
    ShowError(parent,
              "The folder " + ToLocal(QFileInfo(file).absolutePath()) + " could not be opened.");
}
