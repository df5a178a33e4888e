#include "app/window/Main.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "app/show/ShowFile.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageListView.h"
#include "app/window/ImageTable.h"
#include "app/window/ResultDlg.h"
#include "app/window/SlidePreview.h"
#include "app/window/WindowSettings.h"

namespace {

QString FromLocal(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}
std::string ToLocal(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

std::string FolderOf(const std::string& path) {
  return ToLocal(QFileInfo(FromLocal(path)).absolutePath());
}

std::string Absolute(const std::string& path) {
  return ToLocal(QFileInfo(FromLocal(path)).absoluteFilePath());
}

template <typename T>
T* Named(T* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& caption) {
  return Named(new QLabel(caption, parent), name);
}

// A section heading followed by its line.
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

QPushButton* NewButton(QWidget* parent, const char* name, const QString& caption) {
  auto* button = Named(new QPushButton(caption, parent), name);
  button->setAutoDefault(false);
  return button;
}

QToolButton* NewToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                           const QString& tip) {
  auto* button = Named(new QToolButton(parent), name);
  button->setIcon(parent->style()->standardIcon(icon));
  button->setToolTip(tip);
  return button;
}

QSpinBox* NewStageSizeField(QWidget* parent, const char* name, int value) {
  auto* field = Named(new QSpinBox(parent), name);
  field->setRange(TFormMain::MinStageSize, TFormMain::MaxStageSize);
  field->setValue(value);
  // Text out of range is pulled to the nearest bound when the field is left.
  field->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
  field->setAccelerated(true);
  return field;
}

QCheckBox* NewCheck(QWidget* parent, const char* name, const QString& caption, const QString& tip) {
  auto* check = Named(new QCheckBox(caption, parent), name);
  check->setToolTip(tip);
  return check;
}

// The stage sizes offered, after "Custom".
struct StageChoice {
  const char* Caption;
  const char* Preset;  // the name in StagePresets()
};
const StageChoice StageChoices[] = {
    {"XGA 1024 \u00d7 768", "xga"},
    {"HD 1280 \u00d7 720", "hd"},
    {"Full HD 1920 \u00d7 1080", "fullhd"},
    {"4K 3840 \u00d7 2160", "4k"},
};

const StagePreset* FindPreset(const char* name) {
  for (const StagePreset& p : StagePresets())
    if (std::string(p.Name) == name) return &p;
  return nullptr;
}

QIcon ColourSwatch(uint32_t rgb, int side) {
  QPixmap swatch(side, side);
  swatch.fill(QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)));
  QPainter painter(&swatch);
  painter.setPen(Qt::gray);
  painter.drawRect(0, 0, side - 1, side - 1);
  return QIcon(swatch);
}

// Seconds of a show of these rows, as its plan will have them.
double ShowSeconds(const std::vector<ImageRow>& rows, int framesPerSecond) {
  std::vector<double> delays;
  delays.reserve(rows.size());
  for (const ImageRow& row : rows) delays.push_back(row.Delay);
  return RunningSeconds(delays, framesPerSecond);
}

QString Plural(int n, const char* one, const char* many) {
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromLatin1(n == 1 ? one : many));
}

}  // namespace

TFormMain::TFormMain(FormMainDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      FDialogs(dialogs),
      FFacts(std::make_unique<TImageFacts>()),
      FTable(std::make_unique<TImageTable>(FImages, *FFacts)) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Pelmora SlideShow Maker"));
  MakeMenus();
  MakeControls();
  MakeLayout();
  Connect();
  LoadSettings();
}

TFormMain::~TFormMain() {
  WaitForBuild();
}

void TFormMain::MakeMenus() {
  MenuBar = Named(new QMenuBar(this), "MenuBar");
  QMenu* file = MenuBar->addMenu(QStringLiteral("&File"));
  Action_New = file->addAction(QStringLiteral("&New"));
  Action_New->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
  Action_Open = file->addAction(QStringLiteral("&Open..."));
  Action_Open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
  Menu_Recent = file->addMenu(QStringLiteral("Open &Recent"));
  Menu_Recent->setObjectName(QStringLiteral("Menu_Recent"));
  file->addSeparator();
  Action_Save = file->addAction(QStringLiteral("&Save"));
  Action_Save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
  Action_SaveAs = file->addAction(QStringLiteral("Save &As..."));
  Action_SaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  file->addSeparator();
  Action_Quit = file->addAction(QStringLiteral("&Quit"));
  Action_Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  QMenu* images = MenuBar->addMenu(QStringLiteral("&Images"));
  images->addAction(QStringLiteral("Add &Files..."), this, &TFormMain::Button_AddClick);
  images->addAction(QStringLiteral("Add F&older..."), this, &TFormMain::Button_AddFolderClick);
  images->addAction(QStringLiteral("&Change Delay..."), this, &TFormMain::Button_ChangeClick);
  images->addAction(QStringLiteral("&Delete"), this, &TFormMain::Button_DeleteClick);
  images->addSeparator();
  Action_SortByName = images->addAction(QStringLiteral("Sort by &Name"));
  Action_SortByDate = images->addAction(QStringLiteral("Sort by &Date Taken"));
  Action_SortByDate->setToolTip(
      QStringLiteral("The date in the photo's EXIF data, else the file's modification time"));

  const std::pair<QAction*, const char*> names[] = {{Action_New, "Action_New"},
                                                    {Action_Open, "Action_Open"},
                                                    {Action_Save, "Action_Save"},
                                                    {Action_SaveAs, "Action_SaveAs"},
                                                    {Action_Quit, "Action_Quit"},
                                                    {Action_SortByName, "Action_SortByName"},
                                                    {Action_SortByDate, "Action_SortByDate"}};
  for (const auto& [action, name] : names) {
    action->setObjectName(QString::fromLatin1(name));
    // The shortcuts work wherever the focus is in the window.
    addAction(action);
  }
}

void TFormMain::MakeControls() {
  Label_Images = NewLabel(this, "Label_Images", QStringLiteral("Images "));
  Bevel_Images = Named(new QFrame(this), "Bevel_Images");

  ListView_Images = Named(new TImageListView(this), "ListView_Images");
  ListView_Images->setModel(FTable.get());
  ListView_Images->setIconSize(QSize(TImageFacts::ThumbnailWidth, TImageFacts::ThumbnailHeight));
  ListView_Images->setMinimumSize(240, 120);
  QHeaderView* header = ListView_Images->header();
  header->setSectionResizeMode(TImageTable::FileColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(TImageTable::SizeColumn, QHeaderView::Interactive);
  header->setSectionResizeMode(TImageTable::DelayColumn, QHeaderView::Interactive);
  header->resizeSection(TImageTable::SizeColumn,
                        fontMetrics().horizontalAdvance(QStringLiteral("00000 \u00d7 00000  ")));
  header->resizeSection(TImageTable::DelayColumn,
                        fontMetrics().horizontalAdvance(QStringLiteral("Delay 10000 s")));
  FTable->SetDevicePixelRatio(devicePixelRatioF());

  Button_Add = NewButton(this, "Button_Add", QStringLiteral("Add Files"));
  Button_Add->setToolTip(QStringLiteral("Add image files (or drop them on the list)"));
  Button_AddFolder = NewButton(this, "Button_AddFolder", QStringLiteral("Add Folder"));
  Button_AddFolder->setToolTip(QStringLiteral("Add the images of a folder and its subfolders"));
  Button_Change = NewButton(this, "Button_Change", QStringLiteral("Change"));
  Button_Change->setToolTip(QStringLiteral("Change the delay of the selected images (Enter)"));
  Button_Delete = NewButton(this, "Button_Delete", QStringLiteral("Delete"));
  Button_Delete->setToolTip(QStringLiteral("Remove the selected images from the list (Delete)"));
  Button_Up = NewToolButton(this, "Button_Up", QStyle::SP_ArrowUp, QStringLiteral("Up"));
  Button_Down = NewToolButton(this, "Button_Down", QStyle::SP_ArrowDown, QStringLiteral("Down"));

  Preview_Slide = new TSlidePreview(this);
  Preview_Slide->setToolTip(QStringLiteral("The selected image as its slide shows it"));
  Label_Preview = NewLabel(this, "Label_Preview", QString());
  Label_Preview->setTextFormat(Qt::PlainText);
  Label_Preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label_Preview->setWordWrap(true);

  Label_SlideShow = NewLabel(this, "Label_SlideShow", QStringLiteral("Slide Show "));
  Bevel_SlideShow = Named(new QFrame(this), "Bevel_SlideShow");
  Label_DimensionsW = NewLabel(this, "Label_DimensionsW", QStringLiteral("Dimensions W"));
  Edit_Width = NewStageSizeField(this, "Edit_Width", 1024);
  Label_xH = NewLabel(this, "Label_xH", QStringLiteral("x H"));
  Edit_Height = NewStageSizeField(this, "Edit_Height", 768);
  Label_DimensionsW->setBuddy(Edit_Width);
  Label_xH->setBuddy(Edit_Height);
  Combo_StageSize = Named(new QComboBox(this), "Combo_StageSize");
  Combo_StageSize->addItem(QStringLiteral("Custom"));
  for (const StageChoice& choice : StageChoices)
    Combo_StageSize->addItem(QString::fromUtf8(choice.Caption));
  Combo_StageSize->setToolTip(QStringLiteral("Common stage sizes"));

  Label_Background = NewLabel(this, "Label_Background", QStringLiteral("Background"));
  Button_Background = Named(new QToolButton(this), "Button_Background");
  Button_Background->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Button_Background->setToolTip(QStringLiteral("The stage colour around and behind the slides"));
  Label_Background->setBuddy(Button_Background);

  Check_Center = NewCheck(this, "Check_Center", QStringLiteral("Centre slides"),
                          QStringLiteral("Centre each slide on the stage"));
  Check_NoEnlarge = NewCheck(this, "Check_NoEnlarge", QStringLiteral("Don't enlarge small images"),
                             QStringLiteral("Images smaller than the stage keep their pixel size"));
  Check_Resize = NewCheck(
      this, "Check_Resize", QStringLiteral("Reduce large images"),
      QStringLiteral("Scale large images down to the size they are shown at: a much smaller file"));
  Check_NoLoop = NewCheck(this, "Check_NoLoop", QStringLiteral("Stop at the last slide"),
                          QStringLiteral("Stop on the last slide instead of starting again"));
  Check_Fade = NewCheck(this, "Check_Fade", QStringLiteral("Cross-fade"),
                        QStringLiteral("Fade from each slide into the next"));
  Edit_FadeSeconds = Named(new QDoubleSpinBox(this), "Edit_FadeSeconds");
  Edit_FadeSeconds->setRange(0.1, MaxFadeSeconds);
  Edit_FadeSeconds->setDecimals(1);
  Edit_FadeSeconds->setSingleStep(0.5);
  Edit_FadeSeconds->setValue(1.0);
  Edit_FadeSeconds->setSuffix(QStringLiteral(" s"));
  Edit_FadeSeconds->setEnabled(false);
  Edit_FadeSeconds->setToolTip(QStringLiteral("Length of the cross-fade"));
  Check_Motion = NewCheck(this, "Check_Motion", QStringLiteral("Slow zoom"),
                          QStringLiteral("A slow 10 % zoom on every slide"));

  Label_Music = NewLabel(this, "Label_Music", QStringLiteral("Music:"));
  Edit_Music = Named(new QLineEdit(this), "Edit_Music");
  Edit_Music->setReadOnly(true);
  Edit_Music->setPlaceholderText(QStringLiteral("None"));
  Edit_Music->setToolTip(QStringLiteral("Any audio file, played along and looping"));
  Button_Music = NewToolButton(this, "Button_Music", QStyle::SP_DirOpenIcon,
                               QStringLiteral("Choose the music"));
  Button_MusicClear = NewToolButton(this, "Button_MusicClear", QStyle::SP_LineEditClearButton,
                                    QStringLiteral("No music"));
  Label_Music->setBuddy(Button_Music);

  Label_ResultFile = NewLabel(this, "Label_ResultFile", QStringLiteral("Result File:"));
  Edit_ResultFile = Named(new QLineEdit(QStringLiteral("SlideShow.swf"), this), "Edit_ResultFile");
  Edit_ResultFile->setReadOnly(true);
  Edit_ResultFile->setToolTip(QStringLiteral("An SWF movie (.swf) or a video (.mp4, .webm)"));
  Button_ResultFile = NewToolButton(this, "Button_ResultFile", QStyle::SP_DirOpenIcon,
                                    QStringLiteral("Result File"));
  Label_ResultFile->setBuddy(Button_ResultFile);

  Bevel_Bottom = Named(new QFrame(this), "Bevel_Bottom");
  Bevel_Bottom->setFrameShape(QFrame::HLine);
  Bevel_Bottom->setFrameShadow(QFrame::Sunken);
  Label_Status = NewLabel(this, "Label_Status", QString());
  Label_Status->setTextFormat(Qt::PlainText);
  Label_Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  Button_Create = NewButton(this, "Button_Create", QStringLiteral("Create"));
  Button_Create->setDefault(true);
  Button_Create->setToolTip(QStringLiteral("Build the slide show into the result file"));
}

void TFormMain::MakeLayout() {
  auto* top = new QVBoxLayout(this);
  top->setMenuBar(MenuBar);
  top->addLayout(Heading(Label_Images, Bevel_Images));

  // The list takes the space; the buttons and the preview stand beside it.
  auto* left = new QWidget(this);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(ListView_Images, 1);
  auto* arrows = new QHBoxLayout;
  arrows->addStretch(1);
  arrows->addWidget(Button_Up);
  arrows->addWidget(Button_Down);
  leftLayout->addLayout(arrows);

  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QGridLayout;
  buttons->addWidget(Button_Add, 0, 0);
  buttons->addWidget(Button_AddFolder, 0, 1);
  buttons->addWidget(Button_Change, 1, 0);
  buttons->addWidget(Button_Delete, 1, 1);
  rightLayout->addLayout(buttons);
  rightLayout->addWidget(Preview_Slide, 1);
  rightLayout->addWidget(Label_Preview);

  Splitter_Images = Named(new QSplitter(Qt::Horizontal, this), "Splitter_Images");
  Splitter_Images->addWidget(left);
  Splitter_Images->addWidget(right);
  Splitter_Images->setChildrenCollapsible(false);
  Splitter_Images->setStretchFactor(0, 3);
  Splitter_Images->setStretchFactor(1, 2);
  top->addWidget(Splitter_Images, 1);

  top->addLayout(Heading(Label_SlideShow, Bevel_SlideShow));
  auto* stage = new QHBoxLayout;
  stage->addWidget(Label_DimensionsW);
  stage->addWidget(Edit_Width);
  stage->addWidget(Label_xH);
  stage->addWidget(Edit_Height);
  stage->addWidget(Combo_StageSize);
  stage->addSpacing(16);
  stage->addWidget(Label_Background);
  stage->addWidget(Button_Background);
  stage->addStretch(1);
  top->addLayout(stage);

  auto* checks = new QGridLayout;
  checks->addWidget(Check_Center, 0, 0);
  checks->addWidget(Check_NoEnlarge, 0, 1);
  checks->addWidget(Check_Resize, 0, 2);
  checks->addWidget(Check_NoLoop, 1, 0);
  auto* fade = new QHBoxLayout;
  fade->addWidget(Check_Fade);
  fade->addWidget(Edit_FadeSeconds);
  fade->addStretch(1);
  checks->addLayout(fade, 1, 1);
  checks->addWidget(Check_Motion, 1, 2);
  checks->setColumnStretch(3, 1);
  top->addLayout(checks);

  auto* files = new QGridLayout;
  files->addWidget(Label_Music, 0, 0);
  files->addWidget(Edit_Music, 0, 1);
  files->addWidget(Button_Music, 0, 2);
  files->addWidget(Button_MusicClear, 0, 3);
  files->addWidget(Label_ResultFile, 1, 0);
  files->addWidget(Edit_ResultFile, 1, 1);
  files->addWidget(Button_ResultFile, 1, 2);
  files->setColumnStretch(1, 1);
  top->addLayout(files);

  top->addWidget(Bevel_Bottom);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label_Status, 1);
  bottom->addWidget(Button_Create);
  top->addLayout(bottom);
}

void TFormMain::Connect() {
  connect(Button_Add, &QPushButton::clicked, this, &TFormMain::Button_AddClick);
  connect(Button_AddFolder, &QPushButton::clicked, this, &TFormMain::Button_AddFolderClick);
  connect(Button_Change, &QPushButton::clicked, this, &TFormMain::Button_ChangeClick);
  connect(Button_Delete, &QPushButton::clicked, this, &TFormMain::Button_DeleteClick);
  connect(Button_Up, &QToolButton::clicked, this, &TFormMain::Button_UpClick);
  connect(Button_Down, &QToolButton::clicked, this, &TFormMain::Button_DownClick);
  connect(Button_ResultFile, &QToolButton::clicked, this, &TFormMain::Button_ResultFileClick);
  connect(Button_Background, &QToolButton::clicked, this, &TFormMain::Button_BackgroundClick);
  connect(Button_Music, &QToolButton::clicked, this, &TFormMain::Button_MusicClick);
  connect(Button_MusicClear, &QToolButton::clicked, this, &TFormMain::Button_MusicClearClick);
  connect(Button_Create, &QPushButton::clicked, this, &TFormMain::Button_CreateClick);
  connect(Action_New, &QAction::triggered, this, &TFormMain::FileNew);
  connect(Action_Open, &QAction::triggered, this, &TFormMain::FileOpen);
  connect(Action_Save, &QAction::triggered, this, &TFormMain::FileSave);
  connect(Action_SaveAs, &QAction::triggered, this, &TFormMain::FileSaveAs);
  connect(Action_Quit, &QAction::triggered, this, &QWidget::close);
  connect(Action_SortByName, &QAction::triggered, this, &TFormMain::SortByName);
  connect(Action_SortByDate, &QAction::triggered, this, &TFormMain::SortByDate);

  connect(ListView_Images, &TImageListView::DeletePressed, this, &TFormMain::Button_DeleteClick);
  connect(ListView_Images, &TImageListView::ChangeRequested, this, &TFormMain::Button_ChangeClick);
  connect(ListView_Images->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TFormMain::ViewSelectionChanged);
  connect(FTable.get(), &TImageTable::ListEdited, this, &TFormMain::ListEdited);
  connect(FTable.get(), &TImageTable::FilesAdded, this, &TFormMain::FilesAdded);
  connect(FTable.get(), &QAbstractItemModel::modelAboutToBeReset, this,
          [this] { FScroll = ListView_Images->verticalScrollBar()->value(); });
  connect(FTable.get(), &QAbstractItemModel::modelReset, this, [this] { FReset = true; });
  connect(FFacts.get(), &TImageFacts::Arrived, this, [this] {
    UpdateStatus();
    UpdatePreview();
  });

  connect(Edit_Width, &QSpinBox::valueChanged, this, &TFormMain::StageSizeChanged);
  connect(Edit_Height, &QSpinBox::valueChanged, this, &TFormMain::StageSizeChanged);
  connect(Combo_StageSize, &QComboBox::currentIndexChanged, this, &TFormMain::StagePresetChosen);
  for (QCheckBox* check :
       {Check_Center, Check_NoEnlarge, Check_Resize, Check_NoLoop, Check_Fade, Check_Motion})
    connect(check, &QCheckBox::toggled, this, &TFormMain::OptionsChanged);
  connect(Check_Fade, &QCheckBox::toggled, Edit_FadeSeconds, &QWidget::setEnabled);
  connect(Edit_FadeSeconds, &QDoubleSpinBox::valueChanged, this, &TFormMain::OptionsChanged);
  connect(&FBuildWatcher, &QFutureWatcher<BuildOutcome>::finished, this, &TFormMain::BuildDone);
}

void TFormMain::LoadSettings() {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  const std::string here = ToLocal(QDir::currentPath());
  auto folder = [&store, &here](const char* key) {
    const QString value = store->value(QString::fromLatin1(key)).toString();
    return value.isEmpty() ? here : ToLocal(value);
  };
  FImagesFolder = folder("folders/images");
  FFolderFolder = folder("folders/folder");
  FShowFolder = folder("folders/shows");
  FMusicFolder = folder("folders/music");
  ShowSettings(ReadShowSettings(*store));

  FRecentShows.clear();
  for (const QString& path : store->value(QStringLiteral("recent/shows")).toStringList())
    if (!path.isEmpty() && !FRecentShows.contains(path) && FRecentShows.size() < MaxRecentShows)
      FRecentShows.append(path);
  MakeRecentMenu();

  const QByteArray splitter = store->value(QStringLiteral("window/splitter")).toByteArray();
  if (!splitter.isEmpty()) Splitter_Images->restoreState(splitter);
  const QByteArray geometry = store->value(QStringLiteral("window/geometry")).toByteArray();
  if (geometry.isEmpty() || !restoreGeometry(geometry)) {
    QSize size(960, 700);
    if (QScreen* screen = this->screen()) {
      const QRect free = screen->availableGeometry();
      size = size.boundedTo(free.size() * 9 / 10).expandedTo(minimumSizeHint());
      resize(size);
      move(free.center() - rect().center());
    } else {
      resize(size);
    }
  }
  SetModified(false);
  UpdateStatus();
  UpdatePreview();
}

void TFormMain::SaveSettings() const {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  store->setValue(QStringLiteral("folders/images"), FromLocal(FImagesFolder));
  store->setValue(QStringLiteral("folders/folder"), FromLocal(FFolderFolder));
  store->setValue(QStringLiteral("folders/shows"), FromLocal(FShowFolder));
  store->setValue(QStringLiteral("folders/music"), FromLocal(FMusicFolder));
  WriteShowSettings(*store, Settings());
  store->setValue(QStringLiteral("recent/shows"), FRecentShows);
  store->setValue(QStringLiteral("window/geometry"), saveGeometry());
  store->setValue(QStringLiteral("window/splitter"), Splitter_Images->saveState());
  store->sync();
}

void TFormMain::UseWindows(TFormChangeDelay* changeDelay, TFormBuilding* building) {
  if (FBuilding) disconnect(FBuilding, nullptr, this, nullptr);
  FChangeDelay = changeDelay;
  FBuilding = building;
  if (FBuilding) connect(FBuilding, &TFormBuilding::CancelClicked, this, &TFormMain::CancelBuild);
}

void TFormMain::WaitForBuild() {
  FBuild.waitForFinished();
}

SlideShowSettings TFormMain::Settings() const {
  // The spin fields always hold a number in range; take what was typed last.
  Edit_Width->interpretText();
  Edit_Height->interpretText();
  SlideShowSettings s = FShowBase;
  s.WidthText = std::to_string(Edit_Width->value());
  s.HeightText = std::to_string(Edit_Height->value());
  s.ResultFile = ToLocal(Edit_ResultFile->text());
  s.FramesPerSecond = FramesPerSecond;
  s.MusicFile = ToLocal(Edit_Music->text());
  s.Background = FBackground;
  s.Center = Check_Center->isChecked();
  s.NoEnlarge = Check_NoEnlarge->isChecked();
  s.Resize = Check_Resize->isChecked() ? (FShowBase.Resize == 2 ? 2 : 1) : 0;
  s.Loop = !Check_NoLoop->isChecked();
  s.FadeSeconds = Check_Fade->isChecked() ? Edit_FadeSeconds->value() : 0;
  s.Motion = Check_Motion->isChecked();
  return s;
}

void TFormMain::ShowSettings(const SlideShowSettings& s) {
  const bool wasLoading = FLoading;
  FLoading = true;
  FShowBase = s;
  FramesPerSecond = s.FramesPerSecond;
  Edit_Width->setValue(std::atoi(s.WidthText.c_str()));
  Edit_Height->setValue(std::atoi(s.HeightText.c_str()));
  Edit_ResultFile->setText(FromLocal(s.ResultFile));
  Edit_Music->setText(FromLocal(s.MusicFile));
  FBackground = s.Background & 0xFFFFFFu;
  Check_Center->setChecked(s.Center);
  Check_NoEnlarge->setChecked(s.NoEnlarge);
  Check_Resize->setChecked(s.Resize > 0);
  Check_NoLoop->setChecked(!s.Loop);
  Check_Fade->setChecked(s.FadeSeconds > 0);
  if (s.FadeSeconds > 0) Edit_FadeSeconds->setValue(s.FadeSeconds);
  Check_Motion->setChecked(s.Motion);
  FLoading = wasLoading;
  ShowBackground();
  StageSizeChanged();
  OptionsChanged();
}

void TFormMain::ShowBackground() {
  Button_Background->setIcon(ColourSwatch(FBackground, fontMetrics().height()));
  Button_Background->setText(QStringLiteral("#") + QString::fromStdString(ColourText(FBackground)));
}

void TFormMain::StageSizeChanged() {
  // The combo names the preset the fields hold, or "Custom".
  int choice = 0;
  for (std::size_t i = 0; i < std::size(StageChoices); ++i) {
    const StagePreset* preset = FindPreset(StageChoices[i].Preset);
    if (preset && preset->Width == Edit_Width->value() && preset->Height == Edit_Height->value())
      choice = static_cast<int>(i) + 1;
  }
  const QSignalBlocker quiet(Combo_StageSize);
  Combo_StageSize->setCurrentIndex(choice);
  OptionsChanged();
}

void TFormMain::StagePresetChosen(int index) {
  if (index < 1 || index > static_cast<int>(std::size(StageChoices))) return;
  const StagePreset* preset = FindPreset(StageChoices[index - 1].Preset);
  if (!preset) return;
  {
    const QSignalBlocker quietW(Edit_Width);
    const QSignalBlocker quietH(Edit_Height);
    Edit_Width->setValue(preset->Width);
    Edit_Height->setValue(preset->Height);
  }
  StageSizeChanged();
}

void TFormMain::OptionsChanged() {
  if (FLoading) return;
  SetModified(true);
  UpdateStatus();
  UpdatePreview();
}

void TFormMain::ListEdited() {
  ShowSelection();
  SetModified(true);
  UpdateStatus();
}

void TFormMain::FilesAdded(int added, int duplicates, int ignored) {
  QStringList notes;
  if (added > 0) notes << QStringLiteral("%1 added").arg(added);
  if (duplicates > 0)
    notes << Plural(duplicates, "duplicate", "duplicates") + QStringLiteral(" skipped");
  if (ignored > 0)
    notes << Plural(ignored, "file", "files") + QStringLiteral(" skipped (not images)");
  FNote = notes.join(QStringLiteral(", "));
  UpdateStatus();
}

void TFormMain::ViewSelectionChanged() {
  if (FSyncing) return;
  FTable->SetSelection(ListView_Images->SelectedRowNumbers());
  UpdatePreview();
}

void TFormMain::ShowSelection() {
  // The view's selection is set from the list's; its own signal would only
  // echo it back.
  FSyncing = true;
  // A reset list is laid out again at the place it was scrolled to.
  if (FReset) {
    ListView_Images->doItemsLayout();
    ListView_Images->verticalScrollBar()->setValue(FScroll);
    FReset = false;
  }
  QItemSelection selection;
  const std::vector<int>& rows = FImages.SelectedRows();
  for (std::size_t i = 0; i < rows.size();) {
    std::size_t j = i;
    while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) ++j;
    selection.select(FTable->index(rows[i], 0),
                     FTable->index(rows[j], TImageTable::ColumnCount - 1));
    i = j + 1;
  }
  QItemSelectionModel* model = ListView_Images->selectionModel();
  model->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  if (!rows.empty()) {
    const QModelIndex current = FTable->index(rows.front(), 0);
    model->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    ListView_Images->scrollTo(current);
  } else {
    model->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
  }
  FSyncing = false;
  UpdatePreview();
}

void TFormMain::UpdatePreview() {
  const SlideShowSettings settings = Settings();
  const int row = FImages.Selected();
  std::string path;
  QString note;
  QString caption;
  if (row < 0) {
    note = FImages.Count() == 0 ? QStringLiteral("Add images to see their slides here")
                                : QStringLiteral("Select an image to see its slide");
  } else {
    const ImageRow& image = FImages.Rows()[static_cast<std::size_t>(row)];
    caption = QStringLiteral("%1 of %2: %3")
                  .arg(row + 1)
                  .arg(FImages.Count())
                  .arg(FromLocal(image.FileName));
    const ImageFacts* facts = FTable->FactsOf(row);
    if (facts && !facts->Readable) {
      note = QStringLiteral("This image cannot be read:\n") + facts->Problem;
    } else {
      path = image.FullPath();
      if (facts) caption += QStringLiteral(", %1 \u00d7 %2").arg(facts->Width).arg(facts->Height);
    }
    caption += QStringLiteral(", ") + QString::fromStdString(DelayText(image.Delay)) +
               QStringLiteral(" s");
  }
  Label_Preview->setText(caption);
  // Drawn again only when something it shows has changed.
  const std::string key = path + '\n' + ToLocal(note) + '\n' + settings.WidthText + 'x' +
                          settings.HeightText + ' ' + ColourText(settings.Background) +
                          (settings.Center ? " c" : "") + (settings.NoEnlarge ? " n" : "");
  if (key == FPreviewKey) return;
  FPreviewKey = key;
  Preview_Slide->ShowSlide(path, settings, note);
}

void TFormMain::UpdateStatus() {
  const int count = FImages.Count();
  // A show needs images: Create waits for the first.
  Button_Create->setEnabled(count > 0);
  QString text;
  if (count == 0) {
    text = QStringLiteral("No images");
  } else {
    text = Plural(count, "image", "images") + QStringLiteral(", ") +
           QString::fromStdString(DurationText(ShowSeconds(FImages.Rows(), FramesPerSecond)));
    int unreadable = 0;
    for (int i = 0; i < count; ++i)
      if (FTable->IsUnreadable(i)) ++unreadable;
    if (unreadable > 0) text += QStringLiteral(", %1 cannot be read").arg(unreadable);
    if (FFacts->Checking()) text += QStringLiteral(", checking the files\u2026");
  }
  if (!FNote.isEmpty()) text += QStringLiteral(" \u2014 ") + FNote;
  Label_Status->setText(text);
  Label_Status->setToolTip(text);
}

void TFormMain::SetModified(bool modified) {
  if (FLoading && modified) return;
  FModified = modified;
  UpdateTitle();
}

std::string TFormMain::ShowName() const {
  return FShowFile.empty() ? std::string("Untitled")
                           : ToLocal(QFileInfo(FromLocal(FShowFile)).fileName());
}

void TFormMain::UpdateTitle() {
  const QString program = QStringLiteral("Pelmora SlideShow Maker");
  if (FShowFile.empty() && FImages.Count() == 0) {
    setWindowTitle(program);
    return;
  }
  setWindowTitle((FModified ? QStringLiteral("*") : QString()) + FromLocal(ShowName()) +
                 QStringLiteral(" \u2013 ") + program);
}

bool TFormMain::MayDiscardChanges() {
  if (!FModified || (FShowFile.empty() && FImages.Count() == 0)) return true;
  switch (FDialogs.AskSaveChanges(this, ShowName())) {
    case SaveChangesAnswer::Save:
      return FileSave();
    case SaveChangesAnswer::Discard:
      return true;
    case SaveChangesAnswer::Cancel:
    default:
      return false;
  }
}

void TFormMain::Button_AddClick() {
  std::optional<std::vector<std::string>> paths = FDialogs.OpenImages(this, FImagesFolder);
  if (!paths || paths->empty()) return;
  FImagesFolder = FolderOf(paths->front());
  FTable->AddFiles(*paths);
}

void TFormMain::Button_AddFolderClick() {
  std::optional<std::string> folder = FDialogs.BrowseFolder(this, FFolderFolder);
  if (!folder) return;
  FFolderFolder = *folder;
  try {
    FTable->AddFolder(*folder);
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, error.what());
  }
}

void TFormMain::Button_ChangeClick() {
  if (!FChangeDelay || FImages.SelectedRows().empty()) return;
  FTable->ChangeDelay([this](double current) -> std::optional<double> {
    FChangeDelay->Edit_Delay->setValue(static_cast<int>(current));
    FChangeDelay->SetRowCount(static_cast<int>(FImages.SelectedRows().size()));
    FChangeDelay->CentreOn(this);
    if (!FDialogs.RunDelayDialog(*FChangeDelay)) return std::nullopt;
    FChangeDelay->Edit_Delay->interpretText();
    return FChangeDelay->Edit_Delay->value();
  });
}

void TFormMain::Button_DeleteClick() {
  FTable->DeleteSelected();
}

void TFormMain::Button_UpClick() {
  FTable->MoveUp();
}

void TFormMain::Button_DownClick() {
  FTable->MoveDown();
}

void TFormMain::SortByName() {
  FTable->SortByName();
}

void TFormMain::SortByDate() {
  // The dates come with the files' facts; wait for the last of them.
  FFacts->WaitForChecks();
  FTable->SortByDate();
}

void TFormMain::Button_ResultFileClick() {
  std::optional<std::string> path =
      FDialogs.SaveResultFile(this, Absolute(ToLocal(Edit_ResultFile->text())));
  if (!path) return;
  Edit_ResultFile->setText(FromLocal(*path));
  OptionsChanged();
}

void TFormMain::Button_BackgroundClick() {
  std::optional<uint32_t> colour = FDialogs.ChooseColour(this, FBackground);
  if (!colour) return;
  FBackground = *colour & 0xFFFFFFu;
  ShowBackground();
  OptionsChanged();
}

void TFormMain::Button_MusicClick() {
  std::optional<std::string> path = FDialogs.OpenMusic(this, FMusicFolder);
  if (!path) return;
  FMusicFolder = FolderOf(*path);
  Edit_Music->setText(FromLocal(*path));
  OptionsChanged();
}

void TFormMain::Button_MusicClearClick() {
  if (Edit_Music->text().isEmpty()) return;
  Edit_Music->clear();
  OptionsChanged();
}

void TFormMain::FileNew() {
  if (!MayDiscardChanges()) return;
  // The options stay as they are; what has no control goes back to its
  // default.
  SlideShowSettings options = Settings();
  const SlideShowSettings defaults;
  options.Quality = defaults.Quality;
  options.FramesPerSecond = defaults.FramesPerSecond;
  options.SkipUnreadable = defaults.SkipUnreadable;
  options.Jobs = defaults.Jobs;
  if (options.Resize > 1) options.Resize = 1;
  FLoading = true;
  FShowFile.clear();
  FNote.clear();
  FTable->SetRows({});
  ShowSettings(options);
  FLoading = false;
  SetModified(false);
  UpdateStatus();
  UpdatePreview();
}

void TFormMain::FileOpen() {
  if (!MayDiscardChanges()) return;
  std::optional<std::string> path = FDialogs.OpenShow(this, FShowFolder);
  if (path) OpenShowFile(*path);
}

bool TFormMain::FileSave() {
  if (FShowFile.empty()) return FileSaveAs();
  return SaveShowTo(FShowFile);
}

bool TFormMain::FileSaveAs() {
  const std::string initial =
      FShowFile.empty() ? FShowFolder + "/" + ShowName() + ".show" : FShowFile;
  std::optional<std::string> path = FDialogs.SaveShow(this, initial);
  if (!path) return false;
  return SaveShowTo(*path);
}

bool TFormMain::OpenShowFile(const std::string& path) {
  const std::string file = Absolute(path);
  ShowDocument show;
  SlideShowSettings settings;
  try {
    show = ReadShowFile(file);
    ApplyDirectives(show, settings);
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, error.what());
    return false;
  }
  FLoading = true;
  FShowFile = file;
  FShowFolder = FolderOf(file);
  FNote.clear();
  ShowSettings(settings);
  FTable->SetRows(std::move(show.Rows));
  // The first slide shows in the preview.
  if (FImages.Count() > 0) {
    FTable->SetSelection({0});
    ShowSelection();
  }
  FLoading = false;
  AddRecentShow(file);
  SetModified(false);
  UpdateStatus();
  UpdatePreview();
  return true;
}

bool TFormMain::SaveShowTo(const std::string& path) {
  const std::string file = Absolute(path);
  try {
    SaveShowFile(file, Settings(), FImages.Rows());
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, error.what());
    return false;
  }
  FShowFile = file;
  FShowFolder = FolderOf(file);
  AddRecentShow(file);
  SetModified(false);
  return true;
}

void TFormMain::OpenArguments(const QStringList& arguments) {
  std::vector<std::string> images;
  for (const QString& argument : arguments) {
    const QFileInfo info(argument);
    if (info.isDir() || IsImageFileName(argument))
      images.push_back(ToLocal(info.absoluteFilePath()));
    else
      OpenShowFile(ToLocal(argument));
  }
  // The images join the show given with them, wherever they stood.
  if (images.empty()) return;
  const ImageAddResult added = FTable->AddPaths(images, -1, nullptr);
  if (FImages.Selected() < 0 && added.First >= 0) {
    FTable->SetSelection({added.First});
    ShowSelection();
  }
}

void TFormMain::AddRecentShow(const std::string& path) {
  const QString file = FromLocal(path);
  FRecentShows.removeAll(file);
  FRecentShows.prepend(file);
  while (FRecentShows.size() > MaxRecentShows) FRecentShows.removeLast();
  MakeRecentMenu();
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  store->setValue(QStringLiteral("recent/shows"), FRecentShows);
}

void TFormMain::MakeRecentMenu() {
  // The entries go once control is back in the event loop: this may run
  // from one of them.
  for (QAction* old : Menu_Recent->actions()) {
    Menu_Recent->removeAction(old);
    old->deleteLater();
  }
  int number = 0;
  for (const QString& path : FRecentShows) {
    ++number;
    QAction* action = Menu_Recent->addAction(
        QStringLiteral("&%1 %2").arg(number).arg(QFileInfo(path).fileName()));
    action->setToolTip(path);
    action->setData(path);
    connect(action, &QAction::triggered, this, [this, path] {
      if (!MayDiscardChanges()) return;
      if (!OpenShowFile(ToLocal(path)) && !QFileInfo::exists(path)) {
        FRecentShows.removeAll(path);
        MakeRecentMenu();
      }
    });
  }
  Menu_Recent->setEnabled(!FRecentShows.isEmpty());
  if (FRecentShows.isEmpty()) return;
  Menu_Recent->addSeparator();
  Menu_Recent->addAction(QStringLiteral("Clear the List"), this, [this] {
    FRecentShows.clear();
    MakeRecentMenu();
    std::unique_ptr<QSettings> store = OpenWindowSettings();
    store->setValue(QStringLiteral("recent/shows"), FRecentShows);
  });
}

void TFormMain::Button_CreateClick() {
  if (IsBuilding() || !FBuilding) return;
  // Every file is checked before the build; files marked as unreadable are
  // read again, as they may have been mended since.
  FFacts->WaitForChecks();
  std::vector<std::string> marked;
  for (int i = 0; i < FImages.Count(); ++i)
    if (FTable->IsUnreadable(i))
      marked.push_back(FImages.Rows()[static_cast<std::size_t>(i)].FullPath());
  FFacts->Recheck(marked);

  std::vector<ImageRow> rows;
  std::vector<int> unreadable;
  for (int i = 0; i < FImages.Count(); ++i) {
    if (FTable->IsUnreadable(i))
      unreadable.push_back(i);
    else
      rows.push_back(FImages.Rows()[static_cast<std::size_t>(i)]);
  }
  if (!unreadable.empty()) {
    std::string details;
    const std::size_t shown = std::min<std::size_t>(unreadable.size(), 10);
    for (std::size_t k = 0; k < shown; ++k)
      details += ToLocal(FTable->FactsOf(unreadable[k])->Problem) + "\n";
    if (unreadable.size() > shown)
      details += "and " + std::to_string(unreadable.size() - shown) + " more\n";
    if (rows.empty()) {
      FDialogs.ShowError(this, "None of the images can be read:\n" + details);
      return;
    }
    if (!FDialogs.AskLeaveOutUnreadable(this, static_cast<int>(unreadable.size()), details)) return;
  }

  const SlideShowSettings settings = Settings();
  FBuildResultFile = Absolute(settings.ResultFile);
  FBuildActive = true;
  FCancel = false;
  FBuilding->Reset();
  FBuilding->CentreOn(this);
  FBuilding->show();
  FBuilding->raise();
  FBuilding->activateWindow();
  setEnabled(false);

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
  FBuild = QtConcurrent::run(
      [rows = std::move(rows), settings, progress, cancel = &FCancel]() -> BuildOutcome {
        BuildOutcome outcome;
        BuildHooks hooks;
        hooks.Cancel = cancel;
        try {
          outcome.Report = BuildSlideShow(rows, settings, {}, progress, hooks);
          outcome.Succeeded = true;
        } catch (const EBuildCancelled& stopped) {
          outcome.Cancelled = true;
          outcome.Message = stopped.what();
        } catch (const std::exception& error) {
          outcome.Message = error.what();
        } catch (...) {
          outcome.Message = "The slide show could not be built: unknown error.";
        }
        return outcome;
      });
  FBuildWatcher.setFuture(FBuild);
}

void TFormMain::CancelBuild() {
  if (!IsBuilding()) return;
  FCancel = true;
  if (FBuilding) FBuilding->ShowCancelling();
}

void TFormMain::BuildDone() {
  const BuildOutcome outcome = FBuild.result();
  FBuildActive = false;
  if (FBuilding) FBuilding->hide();
  setEnabled(true);
  activateWindow();
  if (outcome.Succeeded) {
    FNote = QStringLiteral("Wrote ") + QFileInfo(FromLocal(FBuildResultFile)).fileName();
    if (!FCloseAfterBuild) {
      // The result dialog tells what was saved and offers to play it; it
      // goes away when closed.
      SavedMovie movie;
      movie.Path = FBuildResultFile;
      movie.Bytes = outcome.Report.Bytes;
      movie.Images = static_cast<int>(outcome.Report.Images);
      movie.Seconds = outcome.Report.Seconds;
      auto* result = new TFormResult(movie, FDialogs, this);
      result->setAttribute(Qt::WA_DeleteOnClose);
      result->open();
    }
  } else if (outcome.Cancelled) {
    FNote = QStringLiteral("The build was cancelled; nothing was written");
  } else {
    FDialogs.ShowError(this, outcome.Message);
  }
  UpdateStatus();
  emit BuildFinished(outcome.Succeeded, QString::fromStdString(outcome.Message));
  if (FCloseAfterBuild) {
    FCloseAfterBuild = false;
    close();
  }
}

void TFormMain::closeEvent(QCloseEvent* event) {
  if (IsBuilding()) {
    // The window closes once the build has stopped.
    if (!FCloseAfterBuild && FDialogs.AskCancelBuild(this)) {
      FCloseAfterBuild = true;
      CancelBuild();
    }
    event->ignore();
    return;
  }
  if (!MayDiscardChanges()) {
    event->ignore();
    return;
  }
  SaveSettings();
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
