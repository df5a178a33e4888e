// The main window's widgets and their layout, by the names the program and
// its tests know: the menus (File, Edit, Images, Help) with their keys, the
// rows' right-click menu, the image list with its buttons beside it and the
// preview of the selected slide, the options panel, the status line and
// "Create". The view only makes and places the widgets; TFormMain connects
// them to the parts that do the work.
#pragma once

#include "app/window/OptionsPanel.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QToolButton;
class QUndoStack;
class QWidget;
class TImageListView;
class TImageTable;
class TSlidePreview;

class TMainView : public OptionControls {
 public:
  QMenuBar* MenuBar = nullptr;
  QAction* Action_New = nullptr;
  QAction* Action_Open = nullptr;
  QMenu* Menu_Recent = nullptr;
  QAction* Action_Save = nullptr;
  QAction* Action_SaveAs = nullptr;
  QAction* Action_Create = nullptr;
  QAction* Action_Quit = nullptr;
  QMenu* Menu_Edit = nullptr;
  QAction* Action_Undo = nullptr;
  QAction* Action_Redo = nullptr;
  QAction* Action_SelectAll = nullptr;
  QAction* Action_Delete = nullptr;
  QAction* Action_AddFiles = nullptr;
  QAction* Action_AddFolder = nullptr;
  QAction* Action_ChangeDelay = nullptr;
  QAction* Action_MoveUp = nullptr;
  QAction* Action_MoveDown = nullptr;
  QAction* Action_MoveToStart = nullptr;
  QAction* Action_MoveToEnd = nullptr;
  QAction* Action_SortByName = nullptr;
  QAction* Action_SortByDate = nullptr;
  QAction* Action_OpenFolder = nullptr;
  QAction* Action_Shortcuts = nullptr;
  QAction* Action_About = nullptr;
  QMenu* Menu_Rows = nullptr;

  QLabel* Label_Images = nullptr;
  QFrame* Bevel_Images = nullptr;
  QSplitter* Splitter_Images = nullptr;
  TImageListView* ListView_Images = nullptr;
  QPushButton* Button_Add = nullptr;
  QPushButton* Button_AddFolder = nullptr;
  QPushButton* Button_Change = nullptr;
  QPushButton* Button_Delete = nullptr;
  QToolButton* Button_Up = nullptr;
  QToolButton* Button_Down = nullptr;
  TSlidePreview* Preview_Slide = nullptr;
  QLabel* Label_Preview = nullptr;

  TOptionsPanel* Panel_Options = nullptr;

  QFrame* Bevel_Bottom = nullptr;
  QLabel* Label_Status = nullptr;
  QPushButton* Button_Create = nullptr;

 protected:
  // Makes the widgets in window: the list shows table (and its selection),
  // options is placed below it, Edit's Undo and Redo work undo.
  void SetupView(QWidget& window, TImageTable& table, TOptionsPanel& options, QUndoStack& undo);

 private:
  void MakeMenus(QWidget& window, QUndoStack& undo);
  void MakeControls(QWidget& window, TImageTable& table);
  void ListActions();
  void MakeLayout(QWidget& window);
};
