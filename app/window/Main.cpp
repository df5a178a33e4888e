/*
 * Builds the main window from its parts and wires them together. The members are created in a
 * fixed order: the facts, the table over them, and the edits over the table, the facts and the one
 * undo stack. Next, SetupView makes the widgets, and the document, the build controller, the
 * preview and the status line are then built over those widgets. Connect routes buttons, menu
 * actions and the parts' signals to edits, document and build. LoadSettings restores the last
 * session. On the way out a running build is waited for and the undo stack is emptied before the
 * parts it refers to go. SlideShowWindows makes the three windows and hands the delay dialog and
 * the building window to the main window.
 */
#include "app/window/Main.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <exception>
#include <optional>
#include <vector>

#include "app/window/ActionStates.h"
#include "app/window/BuildController.h"
#include "app/window/Document.h"
#include "app/window/HelpTexts.h"
#include "app/window/ImageEdits.h"
#include "app/window/ImageFacts.h"
#include "app/window/ImageListView.h"
#include "app/window/ImageTable.h"
#include "app/window/LocalNames.h"
#include "app/window/ResultDefault.h"
#include "app/window/SelectionPreview.h"
#include "app/window/SlidePreview.h"
#include "app/window/StatusLine.h"
#include "app/window/WindowSettings.h"

// Members are initialised in their declaration order in the class, which is also the order of this
// list, so FFacts exists when FTable takes it and FUndo, FTable and FFacts exist when FEdits takes
// them.
TFormMain::TFormMain(FormMainDialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window),
      FDialogs(dialogs),
      FFacts(std::make_unique<TImageFacts>()),
      FTable(std::make_unique<TImageTable>(*FFacts)),
      FEdits(std::make_unique<TImageEdits>(*FTable, *FFacts, FUndo)) {
  setObjectName(QStringLiteral("FormMain"));
  // SetupView must run before the parts below, because it sets Panel_Options, Menu_Recent,
  // Preview_Slide, Label_Preview, Label_Status and Button_Create, which they take by reference.
  // The options panel gets this window as its Qt parent, so the window deletes it.
  SetupView(*this, *FTable, *new TOptionsPanel(dialogs, FUndo, this), FUndo);
  FDocument =
      std::make_unique<TDocument>(*this, dialogs, FUndo, *FTable, *Panel_Options, *Menu_Recent);
  FBuild = std::make_unique<TBuildController>(*this, dialogs, *FTable, *FFacts);
  FPreview = std::make_unique<TSelectionPreview>(*Preview_Slide, *Label_Preview, *FTable, *FFacts,
                                                 *Panel_Options);
  FStatus = std::make_unique<TStatusLine>(*Label_Status, *Button_Create, *FTable, *FFacts,
                                          *Panel_Options);
  FResultDefault = std::make_unique<TResultDefault>(*FTable, *Panel_Options);
  FActionStates = std::make_unique<TActionStates>(*this, *FTable);
  // LoadSettings needs FDocument and FPreview, so it runs last.
  Connect();
  LoadSettings();
}

TFormMain::~TFormMain() {
  // A running build works on the table and the facts, so it must end before any member is
  // destroyed.
  WaitForBuild();
  // The stack's steps use the table and the panel.
  FUndo.clear();
}

void TFormMain::Connect() {
  // Each button and its menu action share one slot; for example, Add Files and Action_AddFiles
  // both end in Button_AddClick.
  connect(Button_Add, &QPushButton::clicked, this, &TFormMain::Button_AddClick);
  connect(Button_AddFolder, &QPushButton::clicked, this, &TFormMain::Button_AddFolderClick);
  connect(Button_Change, &QPushButton::clicked, this, &TFormMain::Button_ChangeClick);
  connect(Button_Delete, &QPushButton::clicked, this, &TFormMain::Button_DeleteClick);
  connect(Button_Up, &QToolButton::clicked, this, &TFormMain::Button_UpClick);
  connect(Button_Down, &QToolButton::clicked, this, &TFormMain::Button_DownClick);
  connect(Button_Create, &QPushButton::clicked, this, &TFormMain::Button_CreateClick);
  connect(Action_New, &QAction::triggered, this, &TFormMain::FileNew);
  connect(Action_Open, &QAction::triggered, this, &TFormMain::FileOpen);
  connect(Action_Save, &QAction::triggered, this, &TFormMain::FileSave);
  connect(Action_SaveAs, &QAction::triggered, this, &TFormMain::FileSaveAs);
  // close() goes through closeEvent, so quitting asks the same questions as closing the window.
  connect(Action_Quit, &QAction::triggered, this, &QWidget::close);
  connect(Action_AddFiles, &QAction::triggered, this, &TFormMain::Button_AddClick);
  connect(Action_AddFolder, &QAction::triggered, this, &TFormMain::Button_AddFolderClick);
  connect(Action_ChangeDelay, &QAction::triggered, this, &TFormMain::Button_ChangeClick);
  connect(Action_Delete, &QAction::triggered, this, &TFormMain::Button_DeleteClick);
  connect(Action_SortByName, &QAction::triggered, this, &TFormMain::SortByName);
  connect(Action_SortByDate, &QAction::triggered, this, &TFormMain::SortByDate);
  connect(Action_Create, &QAction::triggered, this, &TFormMain::Button_CreateClick);
  connect(Action_SelectAll, &QAction::triggered, ListView_Images, &QAbstractItemView::selectAll);
  connect(Action_MoveUp, &QAction::triggered, this, &TFormMain::Button_UpClick);
  connect(Action_MoveDown, &QAction::triggered, this, &TFormMain::Button_DownClick);
  // The row index gives the target position: 0 moves the selection to the start, and Count() (5
  // with five rows) puts it after the last row.
  connect(Action_MoveToStart, &QAction::triggered, this,
          [this] { FEdits->MoveRows(FTable->SelectedRows(), 0); });
  connect(Action_MoveToEnd, &QAction::triggered, this,
          [this] { FEdits->MoveRows(FTable->SelectedRows(), FTable->Count()); });
  connect(Action_OpenFolder, &QAction::triggered, this, &TFormMain::OpenContainingFolder);
  // The help page lists the actions from ShortcutActions, in that order.
  connect(Action_Shortcuts, &QAction::triggered, this, [this] {
    FDialogs.ShowHelp(this, "Keyboard Shortcuts", ShortcutsText(ShortcutActions()).toStdString());
  });
  connect(Action_About, &QAction::triggered, this, [this] {
    FDialogs.ShowHelp(this, "About Pelmora SlideShow Maker", AboutText().toStdString());
  });

  connect(ListView_Images, &TImageListView::DeletePressed, this, &TFormMain::Button_DeleteClick);
  connect(ListView_Images, &TImageListView::ChangeRequested, this, &TFormMain::Button_ChangeClick);
  connect(FTable.get(), &TImageTable::PathsDropped, this,
          [this](const std::vector<std::string>& paths, int position) {
            // A folder that cannot be listed fails the whole drop.
            try {
              FEdits->AddPaths(paths, position, nullptr);
            } catch (const std::exception& error) {
              FDialogs.ShowError(this, error.what());
            }
          });
  // The status line's note tells of the last step only.
  connect(&FUndo, &QUndoStack::indexChanged, FStatus.get(), [this] { FStatus->SetNote({}); });
  // The status line's offers call straight into the other parts: undo the last step, set every
  // delay, or switch the result to video.
  connect(FEdits.get(), &TImageEdits::FilesAdded, FStatus.get(), &TStatusLine::FilesAdded);
  connect(FStatus.get(), &TStatusLine::UndoAsked, &FUndo, &QUndoStack::undo);
  connect(FStatus.get(), &TStatusLine::FitDelaysAsked, FEdits.get(), &TImageEdits::SetAllDelays);
  connect(FStatus.get(), &TStatusLine::VideoAsked, Panel_Options, &TOptionsPanel::MakeVideoResult);
  // A newly started or opened show clears the old note and looks up the result file last written
  // for its show file.
  connect(FDocument.get(), &TDocument::Started, FStatus.get(), [this] { FStatus->SetNote({}); });
  connect(FDocument.get(), &TDocument::Started, this, &TFormMain::RecallWrittenResult);
  // After a save, which may change the show file's name, the written result is stored again under
  // that name.
  connect(FDocument.get(), &TDocument::Saved, this, &TFormMain::KeepWrittenResult);
  connect(FBuild.get(), &TBuildController::Finished, this, &TFormMain::BuildEnded);
}

// Each remembered folder falls back to the current folder when its key is missing or empty. On a
// first run, for example, all four folders start in the folder the program was started from.
void TFormMain::LoadSettings() {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  const std::string here = ToLocal(QDir::currentPath());
  auto folder = [&store, &here](const char* key) {
    const QString value = store->value(QString::fromLatin1(key)).toString();
    return value.isEmpty() ? here : ToLocal(value);
  };
  FImagesFolder = folder("folders/images");
  FFolderFolder = folder("folders/folder");
  FDocument->SetShowFolder(folder("folders/shows"));
  Panel_Options->SetMusicFolder(folder("folders/music"));
  ShowSettings(ReadShowSettings(*store));
  FDocument->SetRecentShows(store->value(QStringLiteral("recent/shows")).toStringList());

  const QByteArray splitter = store->value(QStringLiteral("window/splitter")).toByteArray();
  // The splitter keeps its default sizes unless a state was saved.
  if (!splitter.isEmpty()) Splitter_Images->restoreState(splitter);
  const QByteArray geometry = store->value(QStringLiteral("window/geometry")).toByteArray();
  // Without usable saved geometry the window takes 960×700, capped to 90% of the screen's free
  // area and raised to the minimum size hint. On a free area of 1280×720, for example, the cap is
  // 1152×648 and the size becomes 960×648. It is then centred, since rect() is (0,0,w,h) after the
  // resize.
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
  // Runs after the options are loaded, so the preview shows the slide with the remembered
  // settings.
  FPreview->Update();
}

// Writes the same keys LoadSettings reads; sync() puts them on disk now rather than later.
void TFormMain::SaveSettings() const {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  store->setValue(QStringLiteral("folders/images"), FromLocal(FImagesFolder));
  store->setValue(QStringLiteral("folders/folder"), FromLocal(FFolderFolder));
  store->setValue(QStringLiteral("folders/shows"), FromLocal(FDocument->ShowFolder()));
  store->setValue(QStringLiteral("folders/music"), FromLocal(Panel_Options->MusicFolder()));
  WriteShowSettings(*store, Settings());
  store->setValue(QStringLiteral("recent/shows"), FDocument->RecentShows());
  store->setValue(QStringLiteral("window/geometry"), saveGeometry());
  store->setValue(QStringLiteral("window/splitter"), Splitter_Images->saveState());
  store->sync();
}

// A null pair unhooks both windows. Button_ChangeClick then does nothing, because it checks
// FChangeDelay.
void TFormMain::UseWindows(TFormChangeDelay* changeDelay, TFormBuilding* building) {
  FChangeDelay = changeDelay;
  FBuild->UseBuildingWindow(building);
}

bool TFormMain::IsBuilding() const {
  return FBuild->IsBuilding();
}

void TFormMain::WaitForBuild() {
  FBuild->WaitForBuild();
}

SlideShowSettings TFormMain::Settings() const {
  return Panel_Options->Settings();
}

void TFormMain::ShowSettings(const SlideShowSettings& settings) {
  Panel_Options->ShowSettings(settings);
}

const std::string& TFormMain::ShowFile() const {
  return FDocument->ShowFile();
}

bool TFormMain::IsModified() const {
  return FDocument->IsModified();
}

const QStringList& TFormMain::RecentShows() const {
  return FDocument->RecentShows();
}

// A cancelled or empty choice changes nothing; otherwise the next chooser opens in the folder of
// the first chosen file.
void TFormMain::Button_AddClick() {
  std::optional<std::vector<std::string>> paths = FDialogs.OpenImages(this, FImagesFolder);
  if (!paths || paths->empty()) return;
  FImagesFolder = AbsoluteFolderOf(paths->front());
  FEdits->AddFiles(*paths);
}

void TFormMain::Button_AddFolderClick() {
  std::optional<std::string> folder = FDialogs.BrowseFolder(this, FFolderFolder);
  if (!folder) return;
  // The folder is remembered before it is read, so it is kept even when listing it fails.
  FFolderFolder = *folder;
  try {
    FEdits->AddFolder(*folder);
  } catch (const std::exception& error) {
    FDialogs.ShowError(this, error.what());
  }
}

// The edits call this function with a delay value to start the dialog from. Returning nullopt,
// when the dialog is cancelled or its delay is not allowed, leaves the delays as they are.
void TFormMain::Button_ChangeClick() {
  if (!FChangeDelay || FTable->SelectedRows().empty()) return;
  FEdits->ChangeDelay([this](double current) -> std::optional<double> {
    FChangeDelay->SetDelay(current);
    FChangeDelay->SetRowCount(static_cast<int>(FTable->SelectedRows().size()));
    FChangeDelay->CentreOn(this);
    if (!FDialogs.RunDelayDialog(*FChangeDelay) || !FChangeDelay->DelayAllowed())
      return std::nullopt;
    return FChangeDelay->Delay();
  });
}

void TFormMain::OpenContainingFolder() {
  const int row = FTable->Selected();
  // Selected() is -1 when nothing is selected.
  if (row < 0) return;
  FDialogs.ShowInFolder(this, FTable->Rows()[static_cast<std::size_t>(row)].FullPath());
}

QList<QAction*> TFormMain::ShortcutActions() const {
  return {Action_New,         Action_Open,     Action_Save,     Action_SaveAs,
          Action_Create,      Action_Quit,     Action_Undo,     Action_Redo,
          Action_SelectAll,   Action_Delete,   Action_AddFiles, Action_AddFolder,
          Action_ChangeDelay, Action_MoveUp,   Action_MoveDown, Action_MoveToStart,
          Action_MoveToEnd,   Action_Shortcuts};
}

void TFormMain::Button_DeleteClick() {
  // What DeleteSelected returns is handed to the status line, which reports on the removal.
  FStatus->RowsRemoved(FEdits->DeleteSelected());
}

void TFormMain::Button_UpClick() {
  FEdits->MoveUp();
}

void TFormMain::Button_DownClick() {
  FEdits->MoveDown();
}

void TFormMain::SortByName() {
  FEdits->SortByName();
}

void TFormMain::SortByDate() {
  // The dates come with the files' facts; wait for the last of them.
  FFacts->WaitForChecks();
  FEdits->SortByDate();
}

void TFormMain::Button_ResultFileClick() {
  Panel_Options->ChooseResultFile();
}

void TFormMain::Button_BackgroundClick() {
  Panel_Options->ChooseBackground();
}

void TFormMain::Button_MusicClick() {
  Panel_Options->ChooseMusic();
}

void TFormMain::Button_MusicClearClick() {
  Panel_Options->ClearMusic();
}

void TFormMain::FileNew() {
  FDocument->New();
}

void TFormMain::FileOpen() {
  FDocument->Open();
}

bool TFormMain::FileSave() {
  return FDocument->Save();
}

bool TFormMain::FileSaveAs() {
  return FDocument->SaveAs();
}

bool TFormMain::OpenShowFile(const std::string& path) {
  return FDocument->OpenFile(path);
}

bool TFormMain::SaveShowTo(const std::string& path) {
  return FDocument->SaveTo(path);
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
  if (!images.empty()) FEdits->AddPaths(images, -1, nullptr, true);
}

void TFormMain::Button_CreateClick() {
  // The build takes the settings as the panel holds them at this moment.
  FBuild->Start(Settings());
}

void TFormMain::CancelBuild() {
  FBuild->Cancel();
}

void TFormMain::BuildEnded(bool succeeded, const QString& message, const QString& note) {
  // An empty note leaves the status line's current note in place.
  if (!note.isEmpty()) FStatus->SetNote(note);
  if (succeeded) KeepWrittenResult();
  emit BuildFinished(succeeded, message);
}

void TFormMain::RecallWrittenResult() {
  // The settings store keeps, for each show file, the result file it last wrote; this hands that
  // name to the build controller.
  FBuild->SetWrittenResult(WrittenResultOf(*OpenWindowSettings(), ShowFile()));
}

void TFormMain::KeepWrittenResult() const {
  std::unique_ptr<QSettings> store = OpenWindowSettings();
  ::KeepWrittenResult(*store, ShowFile(), FBuild->WrittenResult());
}

void TFormMain::closeEvent(QCloseEvent* event) {
  // Closing is refused while building, and the close is retried once the build stops. Settings are
  // saved only when the window really closes.
  if (IsBuilding()) {
    // The window closes once the build has stopped.
    FBuild->CloseWhenStopped();
    event->ignore();
    return;
  }
  // When the document does not allow its changes to be dropped, the window stays open.
  if (!FDocument->MayDiscardChanges()) {
    event->ignore();
    return;
  }
  SaveSettings();
  QWidget::closeEvent(event);
}

// The members are built in declaration order, so the main window exists before the two windows
// handed to it.
SlideShowWindows::SlideShowWindows(FormMainDialogs& dialogs)
    : FormMain(std::make_unique<TFormMain>(dialogs)),
      FormChangeDelay(std::make_unique<TFormChangeDelay>()),
      FormBuilding(std::make_unique<TFormBuilding>()) {
  FormMain->UseWindows(FormChangeDelay.get(), FormBuilding.get());
}

SlideShowWindows::~SlideShowWindows() {
  // The worker may still post progress to the building window.
  FormMain->WaitForBuild();
  // Members are destroyed in reverse order, building window first. Unhooking them leaves the main
  // window holding no pointers to windows already gone.
  FormMain->UseWindows(nullptr, nullptr);
}
