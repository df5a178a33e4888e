/*
 * Gathers what is known about a freshly written movie and shows it in a modal, fixed-size dialog.
 * DescribeSavedMovie reads the file's size from the file system and its running time from its
 * header. FileSizeText and RunningTimeText turn these into label text. TFormResult keeps its own
 * copy of the SavedMovie and passes that copy's path to the MovieDesktop when Play or Show in
 * Folder is clicked.
 */
#include "app/window/ResultDlg.h"

#include <sys/stat.h>

#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstdio>

#include "app/player/Page.h"
#include "app/window/LocalNames.h"
#include "platform/FileNames.h"
#include "platform/Streams.h"

namespace {

// Value labels can be selected with the mouse, so the folder can be copied. The object name lets
// the label be found with findChild.
QLabel* NewValue(QWidget* parent, const char* name, const QString& text) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// With autoDefault off, a focused button does not take over Enter, so Enter goes only to the
// button made default (Play).
QPushButton* NewButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  return button;
}

}  // namespace

SavedMovie DescribeSavedMovie(const std::string& path, int images) {
  SavedMovie movie;
  movie.Path = path;
  movie.Images = images;
  // Bytes stays 0 when stat fails or the file is empty.
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && st.st_size > 0)
    movie.Bytes = static_cast<uint64_t>(st.st_size);
  // Only EFlashError is turned into 0 seconds; any other exception leaves this function.
  try {
    movie.Seconds = ReadSwfStage(path).Seconds();
  } catch (const EFlashError&) {
    movie.Seconds = 0;
  }
  return movie;
}

std::string FileSizeText(uint64_t bytes) {
  // Below 1000 the exact count is shown, with "byte" only for exactly 1.
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  const char* const units[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1000;
  int unit = 0;
  // 999.95 kB would print as "1000.0 kB": such values take the next unit.
  while (value >= 999.95 && unit < 3) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::string RunningTimeText(double seconds) {
  // Non-finite, zero or negative times show as 0:00. Rounding is to the nearest second, so 59.6
  // becomes 60 and prints "1:00".
  const long long total =
      std::isfinite(seconds) && seconds > 0 ? static_cast<long long>(std::llround(seconds)) : 0;
  char text[48];
  // From one hour on, hours are added and minutes are zero-padded: 3723 seconds gives "1:02:03".
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60,
                  total % 60);
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", total / 60, total % 60);
  return text;
}

// These flags give a title bar and a close button only, with no minimise or maximise button.
TFormResult::TFormResult(const SavedMovie& movie, MovieDesktop& desktop, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      FMovie(movie),
      FDesktop(desktop) {
  setObjectName(QStringLiteral("ResultDialog"));
  setWindowTitle(QStringLiteral("Slide Show Saved"));
  setModal(true);

  Label_Saved = new QLabel(this);
  Label_Saved->setObjectName(QStringLiteral("Label_Saved"));
  // Plain text keeps a file name containing markup characters from being read as rich text.
  Label_Saved->setTextFormat(Qt::PlainText);
  Label_Saved->setText(QStringLiteral("Saved %1").arg(FromLocal(ExtractFileName(movie.Path))));
  QFont heading = Label_Saved->font();
  heading.setBold(true);
  // The heading is the label's own font, made bold and 1.2 times as large.
  heading.setPointSizeF(heading.pointSizeF() * 1.2);
  Label_Saved->setFont(heading);

  Label_Folder = NewValue(this, "Label_Folder", FromLocal(FolderOf(movie.Path)));
  Label_Folder->setTextFormat(Qt::PlainText);
  Label_Folder->setWordWrap(true);
  Label_Size = NewValue(this, "Label_Size", QString::fromStdString(FileSizeText(movie.Bytes)));
  Label_Images = NewValue(this, "Label_Images", QString::number(movie.Images));
  Label_RunningTime =
      NewValue(this, "Label_RunningTime", QString::fromStdString(RunningTimeText(movie.Seconds)));

  auto* facts = new QFormLayout;
  facts->addRow(QStringLiteral("Folder:"), Label_Folder);
  facts->addRow(QStringLiteral("Size:"), Label_Size);
  facts->addRow(QStringLiteral("Images:"), Label_Images);
  facts->addRow(QStringLiteral("Running time:"), Label_RunningTime);

  Button_Play = NewButton(this, "Button_Play", "Play");
  Button_Play->setDefault(true);
  Button_ShowInFolder = NewButton(this, "Button_ShowInFolder", "Show in Folder");
  Button_Close = NewButton(this, "Button_Close", "Close");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Button_Play);
  buttons->addWidget(Button_ShowInFolder);
  buttons->addWidget(Button_Close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label_Saved);
  layout->addLayout(facts);
  layout->addSpacing(6);
  layout->addLayout(buttons);
  // SetFixedSize fixes the dialog at its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(360);

  connect(Button_Play, &QPushButton::clicked, this, &TFormResult::Button_PlayClick);
  connect(Button_ShowInFolder, &QPushButton::clicked, this, &TFormResult::Button_ShowInFolderClick);
  // Only Close ends the dialog. Play and Show in Folder leave it open so both can be used.
  connect(Button_Close, &QPushButton::clicked, this, &QDialog::accept);
}

void TFormResult::Button_PlayClick() {
  // The path comes from the dialog's copy of the movie, not from the caller's SavedMovie.
  FDesktop.PlayMovie(this, FMovie.Path);
}

void TFormResult::Button_ShowInFolderClick() {
  FDesktop.ShowInFolder(this, FMovie.Path);
}
