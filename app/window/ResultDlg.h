// The result dialog shown after "Create": "Saved NAME" with the folder, the
// file size, the number of images and the running time, and the buttons
// "Play", "Show in Folder" and "Close". Play and Show in Folder go through
// the desktop interface the window was given.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "app/window/Dialogs.h"

class QLabel;
class QPushButton;

// What the dialog tells of a movie just written.
struct SavedMovie {
  std::string Path;  // full path of the file
  uint64_t Bytes = 0;
  int Images = 0;
  double Seconds = 0;  // running time
};

// A SavedMovie for a file just written: its size from the file system and
// its running time from the movie's header (0 when the header cannot be
// read).
SavedMovie DescribeSavedMovie(const std::string& path, int images);

// "391 bytes", "1.2 kB", "14.3 MB", "2.1 GB" (units of 1000).
std::string FileSizeText(uint64_t bytes);
// Whole seconds, rounded: "0:04", "12:00", "1:02:03".
std::string RunningTimeText(double seconds);

class TFormResult : public QDialog {
  Q_OBJECT

 public:
  // desktop must outlive the dialog.
  TFormResult(const SavedMovie& movie, MovieDesktop& desktop, QWidget* parent = nullptr);

  const SavedMovie& Movie() const { return FMovie; }

  QLabel* Label_Saved;
  QLabel* Label_Folder;
  QLabel* Label_Size;
  QLabel* Label_Images;
  QLabel* Label_RunningTime;
  QPushButton* Button_Play;
  QPushButton* Button_ShowInFolder;
  QPushButton* Button_Close;

 public slots:
  void Button_PlayClick();
  void Button_ShowInFolderClick();

 private:
  SavedMovie FMovie;
  MovieDesktop& FDesktop;
};
