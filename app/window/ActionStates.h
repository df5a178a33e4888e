// Which of the window's row commands can apply: each is enabled only when
// it would do something (Remove and Change need a selection, Move Up needs
// a selected row below the top, sorting needs two rows, Select All needs
// one), the buttons and menu entries alike. Nothing else.
#pragma once

#include <QObject>

class TImageTable;
class TMainView;

class TActionStates : public QObject {
  Q_OBJECT

 public:
  // view and table must outlive the object.
  TActionStates(TMainView& view, TImageTable& table);

  void Update();

 private:
  TMainView& FView;
  TImageTable& FTable;
};
