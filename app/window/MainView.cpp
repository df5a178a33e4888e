/*
 * Builds the widgets of the main window. SetupView takes the options panel's controls, makes the
 * menus and their actions, then the list and the other controls. It then attaches the row actions
 * to the list and lays everything out. The order matters: ListActions needs both the menus'
 * Menu_Rows and MakeControls' ListView_Images, and MakeLayout places every widget made before it.
 * Every widget and menu gets the window, or a widget inside it, as its Qt parent, so the window
 * owns them.
 */
#include "app/window/MainView.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>
#include <utility>

#include "app/window/ImageFacts.h"
#include "app/window/ImageListView.h"
#include "app/window/ImageTable.h"
#include "app/window/MakeWidgets.h"
#include "app/window/SlidePreview.h"

void TMainView::SetupView(QWidget& window, TImageTable& table, TOptionsPanel& options,
                          QUndoStack& undo) {
  Panel_Options = &options;
  // Assigns the OptionControls base of this view from the panel, so the view's fields from that
  // base are the panel's.
  static_cast<OptionControls&>(*this) = options;
  MakeMenus(window, undo);
  MakeControls(window, table);
  ListActions();
  MakeLayout(window);
}

// Fourteen of these actions act window-wide; the eight row actions get their reach in ListActions.
void TMainView::MakeMenus(QWidget& window, QUndoStack& undo) {
  MenuBar = Named(new QMenuBar(&window), "MenuBar");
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
  Action_Create = file->addAction(QStringLiteral("&Create Slide Show"));
  // Return and Enter are the main and keypad keys, so both start a build with Ctrl.
  Action_Create->setShortcuts(
      {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  file->addSeparator();
  Action_Quit = file->addAction(QStringLiteral("&Quit"));
  Action_Quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  // Undo and Redo name the step they take back or make again.
  Menu_Edit = MenuBar->addMenu(QStringLiteral("&Edit"));
  Menu_Edit->setObjectName(QStringLiteral("Menu_Edit"));
  Action_Undo = undo.createUndoAction(&window, QStringLiteral("&Undo"));
  Action_Undo->setShortcuts(QKeySequence::Undo);
  Action_Redo = undo.createRedoAction(&window, QStringLiteral("&Redo"));
  // Ctrl+Shift+Z first on every desktop, then what the platform adds.
  QList<QKeySequence> redoKeys = {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
  // The contains check keeps a platform's own Ctrl+Shift+Z from being added twice. With Ctrl+Y and
  // Ctrl+Shift+Z from the platform, for example, the list becomes Ctrl+Shift+Z, Ctrl+Y.
  for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Redo))
    if (!redoKeys.contains(keys)) redoKeys.append(keys);
  Action_Redo->setShortcuts(redoKeys);
  Menu_Edit->addAction(Action_Undo);
  Menu_Edit->addAction(Action_Redo);
  Menu_Edit->addSeparator();
  Action_SelectAll = Menu_Edit->addAction(QStringLiteral("Select &All"));
  Action_SelectAll->setShortcut(QKeySequence::SelectAll);
  Action_Delete = Menu_Edit->addAction(QStringLiteral("&Remove"));
  Action_Delete->setShortcut(QKeySequence::Delete);

  QMenu* images = MenuBar->addMenu(QStringLiteral("&Images"));
  Action_AddFiles = images->addAction(QStringLiteral("Add &Files..."));
  Action_AddFiles->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  Action_AddFolder = images->addAction(QStringLiteral("Add F&older..."));
  Action_AddFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  Action_ChangeDelay = images->addAction(QStringLiteral("&Change Delay..."));
  // A plain Return would clash with text fields, so ListActions limits this action to the list.
  Action_ChangeDelay->setShortcut(QKeySequence(Qt::Key_Return));
  images->addSeparator();
  Action_MoveUp = images->addAction(QStringLiteral("Move &Up"));
  Action_MoveUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
  Action_MoveDown = images->addAction(QStringLiteral("Move Do&wn"));
  Action_MoveDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
  Action_MoveToStart = images->addAction(QStringLiteral("Move to &Start"));
  Action_MoveToStart->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
  Action_MoveToEnd = images->addAction(QStringLiteral("Move to &End"));
  Action_MoveToEnd->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
  images->addSeparator();
  Action_SortByName = images->addAction(QStringLiteral("Sort by &Name"));
  Action_SortByDate = images->addAction(QStringLiteral("Sort by &Date Taken"));
  Action_SortByDate->setToolTip(
      QStringLiteral("The date in the photo's EXIF data, else the file's modification time"));
  images->addSeparator();
  Action_OpenFolder = images->addAction(QStringLiteral("Open Containing Fo&lder"));

  QMenu* help = MenuBar->addMenu(QStringLiteral("&Help"));
  Action_Shortcuts = help->addAction(QStringLiteral("&Keyboard Shortcuts"));
  Action_Shortcuts->setShortcut(QKeySequence::HelpContents);
  Action_About = help->addAction(QStringLiteral("&About Pelmora SlideShow Maker"));

  // The rows' own menu, on a right click.
  Menu_Rows = new QMenu(&window);
  Menu_Rows->setObjectName(QStringLiteral("Menu_Rows"));
  Menu_Rows->addAction(Action_ChangeDelay);
  Menu_Rows->addSeparator();
  Menu_Rows->addAction(Action_MoveToStart);
  Menu_Rows->addAction(Action_MoveToEnd);
  Menu_Rows->addSeparator();
  Menu_Rows->addAction(Action_Delete);
  Menu_Rows->addSeparator();
  Menu_Rows->addAction(Action_OpenFolder);

  const std::pair<QAction*, const char*> names[] = {
      {Action_New, "Action_New"},
      {Action_Open, "Action_Open"},
      {Action_Save, "Action_Save"},
      {Action_SaveAs, "Action_SaveAs"},
      {Action_Create, "Action_Create"},
      {Action_Quit, "Action_Quit"},
      {Action_Undo, "Action_Undo"},
      {Action_Redo, "Action_Redo"},
      {Action_AddFiles, "Action_AddFiles"},
      {Action_AddFolder, "Action_AddFolder"},
      {Action_SortByName, "Action_SortByName"},
      {Action_SortByDate, "Action_SortByDate"},
      {Action_Shortcuts, "Action_Shortcuts"},
      {Action_About, "Action_About"},
  };
  // Each window-wide action gets an object name and is added to the window.
  for (const auto& [action, name] : names) {
    action->setObjectName(QString::fromLatin1(name));
    // The shortcuts work wherever the focus is in the window.
    window.addAction(action);
  }
}

void TMainView::ListActions() {
  // Keys that mean something else in a text field (Delete, Ctrl+A, Enter,
  // Ctrl+Up) act on the rows only while the list has the focus.
  const std::pair<QAction*, const char*> names[] = {
      {Action_SelectAll, "Action_SelectAll"},     {Action_Delete, "Action_Delete"},
      {Action_ChangeDelay, "Action_ChangeDelay"}, {Action_MoveUp, "Action_MoveUp"},
      {Action_MoveDown, "Action_MoveDown"},       {Action_MoveToStart, "Action_MoveToStart"},
      {Action_MoveToEnd, "Action_MoveToEnd"},     {Action_OpenFolder, "Action_OpenFolder"},
  };
  for (const auto& [action, name] : names) {
    action->setObjectName(QString::fromLatin1(name));
    // With this context a shortcut fires only while the focus is in the list or a widget inside
    // it.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    ListView_Images->addAction(action);
  }
  // With a custom policy the list emits the click position in its viewport's coordinates, which is
  // why the mapping goes through viewport(). Menu_Rows is the context object, so the connection
  // ends with the menu.
  ListView_Images->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(
      ListView_Images, &QWidget::customContextMenuRequested, Menu_Rows,
      [this](const QPoint& at) { Menu_Rows->popup(ListView_Images->viewport()->mapToGlobal(at)); });
}

void TMainView::MakeControls(QWidget& window, TImageTable& table) {
  QWidget* parent = &window;
  Label_Images = NewLabel(parent, "Label_Images", QStringLiteral("Ima&ges "));
  Bevel_Images = Named(new QFrame(parent), "Bevel_Images");

  ListView_Images = Named(new TImageListView(parent), "ListView_Images");
  ListView_Images->setModel(&table);
  // The table's selection is the one selection of the rows.
  QItemSelectionModel* own = ListView_Images->selectionModel();
  ListView_Images->setSelectionModel(table.Selection());
  delete own;
  // Rows are as tall as the thumbnails TImageFacts makes.
  ListView_Images->setIconSize(QSize(TImageFacts::ThumbnailWidth, TImageFacts::ThumbnailHeight));
  ListView_Images->setMinimumSize(240, 120);
  QHeaderView* header = ListView_Images->header();
  header->setSectionResizeMode(TImageTable::FileColumn, QHeaderView::Stretch);
  header->setSectionResizeMode(TImageTable::SizeColumn, QHeaderView::Interactive);
  header->setSectionResizeMode(TImageTable::DelayColumn, QHeaderView::Interactive);
  // Fixed widths measured in the window's font: the size column fits "00000 × 00000" with spaces,
  // and the delay column fits "Delay 10000 s".
  const QFontMetrics metrics = window.fontMetrics();
  header->resizeSection(TImageTable::SizeColumn,
                        metrics.horizontalAdvance(QStringLiteral("00000 \u00d7 00000  ")));
  header->resizeSection(TImageTable::DelayColumn,
                        metrics.horizontalAdvance(QStringLiteral("Delay 10000 s")));
  // Thumbnails are made for the window's pixel ratio as it is at setup.
  table.SetDevicePixelRatio(window.devicePixelRatioF());

  // The label's mnemonic (Alt+G) moves the focus to the list.
  Label_Images->setBuddy(ListView_Images);

  Button_Add = NewButton(parent, "Button_Add", QStringLiteral("&Add Files"));
  Button_Add->setToolTip(QStringLiteral("Add image files (or drop them on the list)"));
  Button_AddFolder = NewButton(parent, "Button_AddFolder", QStringLiteral("Add F&older"));
  Button_AddFolder->setToolTip(QStringLiteral("Add the images of a folder and its subfolders"));
  Button_Change = NewButton(parent, "Button_Change", QStringLiteral("&Change"));
  Button_Change->setToolTip(QStringLiteral("Change the delay of the selected images (Enter)"));
  Button_Delete = NewButton(parent, "Button_Delete", QStringLiteral("Remo&ve"));
  Button_Delete->setToolTip(QStringLiteral("Remove the selected images from the list (Delete)"));
  Button_Up = NewToolButton(parent, "Button_Up", QStyle::SP_ArrowUp,
                            QStringLiteral("Move the selected images up (Ctrl+Up)"));
  Button_Down = NewToolButton(parent, "Button_Down", QStyle::SP_ArrowDown,
                              QStringLiteral("Move the selected images down (Ctrl+Down)"));

  Preview_Slide = new TSlidePreview(parent);
  Preview_Slide->setToolTip(QStringLiteral("The selected image as its slide shows it"));
  Label_Preview = NewLabel(parent, "Label_Preview", QString());
  Label_Preview->setTextFormat(Qt::PlainText);
  Label_Preview->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label_Preview->setWordWrap(true);

  Bevel_Bottom = Named(new QFrame(parent), "Bevel_Bottom");
  Bevel_Bottom->setFrameShape(QFrame::HLine);
  Bevel_Bottom->setFrameShadow(QFrame::Sunken);
  Label_Status = NewLabel(parent, "Label_Status", QString());
  // An Ignored horizontal policy stops a long status text from widening the window; the label
  // takes the width the layout gives it.
  Label_Status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A warning with its offers takes a second line rather than going out of
  // sight.
  Label_Status->setWordWrap(true);
  Button_Create = NewButton(parent, "Button_Create", QStringLiteral("C&reate"));
  Button_Create->setDefault(true);
  Button_Create->setToolTip(
      QStringLiteral("Build the slide show into the result file (Ctrl+Return)"));
}

// From top to bottom: menu bar, heading, splitter with list and preview, options panel, rule, and
// the status line beside Create.
void TMainView::MakeLayout(QWidget& window) {
  auto* top = new QVBoxLayout(&window);
  top->setMenuBar(MenuBar);
  top->addLayout(Heading(Label_Images, Bevel_Images));

  // The list takes the space; the buttons and the preview stand beside it.
  auto* left = new QWidget(&window);
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  // Stretch 1 gives the list all the left column's spare height, and the arrow buttons sit
  // right-aligned beneath it.
  leftLayout->addWidget(ListView_Images, 1);
  auto* arrows = new QHBoxLayout;
  arrows->addStretch(1);
  arrows->addWidget(Button_Up);
  arrows->addWidget(Button_Down);
  leftLayout->addLayout(arrows);

  auto* right = new QWidget(&window);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  auto* buttons = new QGridLayout;
  buttons->addWidget(Button_Add, 0, 0);
  buttons->addWidget(Button_AddFolder, 0, 1);
  buttons->addWidget(Button_Change, 1, 0);
  buttons->addWidget(Button_Delete, 1, 1);
  rightLayout->addLayout(buttons);
  // The preview takes the right column's spare height, below the four buttons and above its label.
  rightLayout->addWidget(Preview_Slide, 1);
  rightLayout->addWidget(Label_Preview);

  Splitter_Images = Named(new QSplitter(Qt::Horizontal, &window), "Splitter_Images");
  Splitter_Images->addWidget(left);
  Splitter_Images->addWidget(right);
  // Neither side can be dragged shut. Spare width is shared 3:2: 500 extra pixels give 300 to the
  // list and 200 to the right side.
  Splitter_Images->setChildrenCollapsible(false);
  Splitter_Images->setStretchFactor(0, 3);
  Splitter_Images->setStretchFactor(1, 2);
  // The splitter takes the window's spare height; the options panel and status row keep their own
  // heights.
  top->addWidget(Splitter_Images, 1);

  top->addWidget(Panel_Options);

  top->addWidget(Bevel_Bottom);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(Label_Status, 1);
  bottom->addWidget(Button_Create);
  top->addLayout(bottom);
}
