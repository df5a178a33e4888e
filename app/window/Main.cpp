#include "app/window/Main.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>
#include <utility>
#include <vector>

#include "app/SlideShowBuild.h"
#include "app/window/FormFont.h"
#include "app/window/ResultDlg.h"

namespace {

QString FromLocal(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToLocal(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

QLabel* NewLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

// A section heading drawn over its line, the way the line is interrupted by it.
QLabel* NewSectionLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
  QLabel* label = NewLabel(parent, name, caption, left, top);
  label->setFont(FormFont(QStringLiteral("MS Sans Serif"), true));
  label->setAutoFillBackground(true);
  label->adjustSize();
  return label;
}

QFrame* NewBevel(QWidget* parent, const char* name, int left, int top) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(QString::fromLatin1(name));
  bevel->setFrameShape(QFrame::HLine);
  bevel->setFrameShadow(QFrame::Sunken);
  bevel->setGeometry(left, top, 383, 2);
  return bevel;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(left, top, 75, 25);
  return button;
}

QToolButton* NewPictureButton(QWidget* parent, const char* name, int left, int top, int width,
                              int height) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setGeometry(left, top, width, height);
  return button;
}

QSpinBox* NewStageSizeField(QWidget* parent, const char* name, int left, int value) {
  auto* field = new QSpinBox(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setRange(TFormMain::MinStageSize, TFormMain::MaxStageSize);
  field->setValue(value);
  // Text out of range is pulled to the nearest bound when the field is left.
  field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  field->setGeometry(left, 430, 70, 22);
  return field;
}

}  // namespace

TFormMain::TFormMain(FormMainDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FDialogs(dialogs) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Pelmora SlideShow Maker"));
  setFont(FormFont(QStringLiteral("Tahoma")));
  setFixedSize(403, 551);

  Bevel_Images = NewBevel(this, "Bevel_Images", 10, 17);
  Label_Images = NewSectionLabel(this, "Label_Images", "Images ", 10, 10);

  ListView_Images = new QTreeWidget(this);
  ListView_Images->setObjectName(QStringLiteral("ListView_Images"));
  ListView_Images->setGeometry(10, 31, 300, 340);
  ListView_Images->setColumnCount(2);
  ListView_Images->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Delay")});
  ListView_Images->setColumnWidth(0, 226);
  ListView_Images->setColumnWidth(1, 70);
  ListView_Images->header()->setStretchLastSection(false);
  ListView_Images->header()->setSectionsMovable(false);
  ListView_Images->setRootIsDecorated(false);
  ListView_Images->setUniformRowHeights(true);
  ListView_Images->setItemsExpandable(false);
  ListView_Images->setSortingEnabled(false);
  ListView_Images->setAllColumnsShowFocus(true);
  ListView_Images->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView_Images->setSelectionMode(QAbstractItemView::SingleSelection);
  ListView_Images->setSelectionBehavior(QAbstractItemView::SelectRows);

  Button_Add = NewButton(this, "Button_Add", "Add Files", 318, 31);
  Button_AddFolder = NewButton(this, "Button_AddFolder", "Add Folder", 318, 64);
  Button_Change = NewButton(this, "Button_Change", "Change", 318, 105);
  Button_Delete = NewButton(this, "Button_Delete", "Delete", 318, 146);
  Button_Up = NewPictureButton(this, "Button_Up", 256, 379, 23, 22);
  Button_Up->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  Button_Up->setToolTip(QStringLiteral("Up"));
  Button_Down = NewPictureButton(this, "Button_Down", 287, 379, 23, 22);
  Button_Down->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  Button_Down->setToolTip(QStringLiteral("Down"));

  Bevel_SlideShow = NewBevel(this, "Bevel_SlideShow", 10, 416);
  Label_SlideShow = NewSectionLabel(this, "Label_SlideShow", "Slide Show ", 10, 409);
  Label_DimensionsW = NewLabel(this, "Label_DimensionsW", "Dimensions W", 10, 435);
  Edit_Width = NewStageSizeField(this, "Edit_Width", 82, 1024);
  Label_xH = NewLabel(this, "Label_xH", "x H", 156, 435);
  Edit_Height = NewStageSizeField(this, "Edit_Height", 176, 768);
  Label_ResultFile = NewLabel(this, "Label_ResultFile", "Result File:", 10, 460);
  Edit_ResultFile = new QLineEdit(QStringLiteral("SlideShow.swf"), this);
  Edit_ResultFile->setObjectName(QStringLiteral("Edit_ResultFile"));
  Edit_ResultFile->setReadOnly(true);
  Edit_ResultFile->setGeometry(10, 477, 352, 21);
  Button_ResultFile = NewPictureButton(this, "Button_ResultFile", 370, 476, 23, 23);
  Button_ResultFile->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  Button_ResultFile->setToolTip(QStringLiteral("Result File"));
  Bevel_Bottom = NewBevel(this, "Bevel_Bottom", 10, 507);
  Button_Create = NewButton(this, "Button_Create", "Create", 318, 516);

  connect(Button_Add, &QPushButton::clicked, this, &TFormMain::Button_AddClick);
  connect(Button_AddFolder, &QPushButton::clicked, this, &TFormMain::Button_AddFolderClick);
  connect(Button_Change, &QPushButton::clicked, this, &TFormMain::Button_ChangeClick);
  connect(Button_Delete, &QPushButton::clicked, this, &TFormMain::Button_DeleteClick);
  connect(Button_Up, &QToolButton::clicked, this, &TFormMain::Button_UpClick);
  connect(Button_Down, &QToolButton::clicked, this, &TFormMain::Button_DownClick);
  connect(Button_ResultFile, &QToolButton::clicked, this, &TFormMain::Button_ResultFileClick);
  connect(Button_Create, &QPushButton::clicked, this, &TFormMain::Button_CreateClick);
  connect(ListView_Images, &QTreeWidget::itemSelectionChanged, this,
          &TFormMain::ListSelectionChanged);
  connect(&FBuildWatcher, &QFutureWatcher<BuildOutcome>::finished, this, &TFormMain::BuildDone);

  if (QScreen* screen = this->screen())
    move(screen->availableGeometry().center() - rect().center());
  FormCreate();
}

TFormMain::~TFormMain() {
  WaitForBuild();
}

void TFormMain::FormCreate() {
  FramesPerSecond = 20;
  FOpenFolder = ToLocal(QDir::currentPath());
}

void TFormMain::UseWindows(TFormChangeDelay* changeDelay, TFormBuilding* building) {
  FChangeDelay = changeDelay;
  FBuilding = building;
}

void TFormMain::WaitForBuild() {
  FBuild.waitForFinished();
}

void TFormMain::ShowRows() {
  // The list view is rebuilt from the model; its own selection signal would
  // only echo the model's selection back.
  const QSignalBlocker quiet(ListView_Images);
  ListView_Images->setUpdatesEnabled(false);
  ListView_Images->clear();
  QList<QTreeWidgetItem*> items;
  for (const ImageRow& row : FImages.Rows())
    items.append(
        new QTreeWidgetItem({FromLocal(row.FileName), QString::fromStdString(row.DelayText)}));
  ListView_Images->addTopLevelItems(items);
  if (FImages.Selected() >= 0) {
    QTreeWidgetItem* current = ListView_Images->topLevelItem(FImages.Selected());
    ListView_Images->setCurrentItem(current);
    ListView_Images->scrollToItem(current);
  } else {
    ListView_Images->setCurrentItem(nullptr);
    ListView_Images->clearSelection();
  }
  ListView_Images->setUpdatesEnabled(true);
}

void TFormMain::ListSelectionChanged() {
  const QList<QTreeWidgetItem*> selected = ListView_Images->selectedItems();
  FImages.Select(selected.isEmpty() ? -1 : ListView_Images->indexOfTopLevelItem(selected.first()));
}

void TFormMain::Button_AddClick() {
  std::optional<std::vector<std::string>> paths = FDialogs.OpenImages(this, FOpenFolder);
  if (!paths) return;
  FImages.AddFiles(*paths);
  ShowRows();
}

void TFormMain::Button_AddFolderClick() {
  std::optional<std::string> folder = FDialogs.BrowseFolder(this);
  if (!folder) return;
  try {
    FImages.AddFolder(*folder);
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, error.what());
  }
  ShowRows();
}

void TFormMain::Button_ChangeClick() {
  if (!FChangeDelay) return;
  FImages.ChangeDelay([this](int current) -> std::optional<int> {
    FChangeDelay->Edit_Delay->setValue(current);
    FChangeDelay->CentreOn(this);
    if (!FDialogs.RunDelayDialog(*FChangeDelay)) return std::nullopt;
    FChangeDelay->Edit_Delay->interpretText();
    return FChangeDelay->Edit_Delay->value();
  });
  ShowRows();
}

void TFormMain::Button_DeleteClick() {
  FImages.DeleteSelected();
  ShowRows();
}

void TFormMain::Button_UpClick() {
  FImages.MoveUp();
  ShowRows();
}

void TFormMain::Button_DownClick() {
  FImages.MoveDown();
  ShowRows();
}

void TFormMain::Button_ResultFileClick() {
  std::optional<std::string> path = FDialogs.SaveResultFile(this);
  if (path) Edit_ResultFile->setText(FromLocal(*path));
}

void TFormMain::Button_CreateClick() {
  if (IsBuilding() || !FBuilding) return;
  FBuildActive = true;
  FBuilding->SetProgress(0);
  FBuilding->CentreOn(this);
  FBuilding->show();
  FBuilding->raise();
  FBuilding->activateWindow();
  setEnabled(false);

  // The spin fields always hold a number in range; take what was typed last.
  Edit_Width->interpretText();
  Edit_Height->interpretText();
  SlideShowSettings settings;
  settings.WidthText = std::to_string(Edit_Width->value());
  settings.HeightText = std::to_string(Edit_Height->value());
  settings.ResultFile = ToLocal(Edit_ResultFile->text());
  settings.FramesPerSecond = FramesPerSecond;
  FBuildResultFile = ToLocal(QFileInfo(Edit_ResultFile->text()).absoluteFilePath());

  // The build runs on a worker thread so the windows keep painting; the
  // worker has its own copy of the rows and reaches the window only through
  // queued calls. The window waits for the worker before it goes away.
  BuildProgress progress = [this](int percent) {
    QMetaObject::invokeMethod(
        this,
        [this, percent] {
          if (FBuilding) FBuilding->SetProgress(percent);
        },
        Qt::QueuedConnection);
  };
  FBuild = QtConcurrent::run([rows = FImages.Rows(), settings, progress]() -> BuildOutcome {
    try {
      BuildSlideShow(rows, settings, {}, progress);
      return {true, {}};
    } catch (const std::exception& error) {
      return {false, error.what()};
    } catch (...) {
      return {false, "The slide show could not be built: unknown error."};
    }
  });
  FBuildWatcher.setFuture(FBuild);
}

void TFormMain::BuildDone() {
  const BuildOutcome outcome = FBuild.result();
  FBuildActive = false;
  if (FBuilding) FBuilding->hide();
  setEnabled(true);
  activateWindow();
  setFocus();
  if (outcome.Succeeded) {
    // The result dialog tells what was saved and offers to play it; it goes
    // away when closed. The list cannot change during a build, so its rows
    // are the movie's images.
    auto* result = new TFormResult(
        DescribeSavedMovie(FBuildResultFile, static_cast<int>(FImages.Rows().size())), FDialogs,
        this);
    result->setAttribute(Qt::WA_DeleteOnClose);
    result->open();
  } else {
    FDialogs.ShowError(this, outcome.Message);
  }
  emit BuildFinished(outcome.Succeeded, QString::fromStdString(outcome.Message));
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // A build in progress ends before the window may close.
  if (IsBuilding()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

SlideShowWindows::SlideShowWindows(FormMainDialogs& dialogs)
    : FormMain(std::make_unique<TFormMain>(dialogs)),
      FormChangeDelay(std::make_unique<TFormChangeDelay>()),
      FormBuilding(std::make_unique<TFormBuilding>()) {
  FormMain->UseWindows(FormChangeDelay.get(), FormBuilding.get());
}

SlideShowWindows::~SlideShowWindows() {
  // The worker may still post progress to the building window.
  FormMain->WaitForBuild();
  FormMain->UseWindows(nullptr, nullptr);
}
