// The preview beside the list: the selected image as its slide will look
// with the show's options, and a caption with its place in the list, its
// size and its delay; a note instead when nothing is selected or the file
// cannot be read. It follows the selection, the rows, the files' facts and
// the options on its own.
#pragma once

#include <QObject>
#include <string>

class QLabel;
class TImageFacts;
class TImageTable;
class TOptionsPanel;
class TSlidePreview;

class TSelectionPreview : public QObject {
  Q_OBJECT

 public:
  // Everything given must outlive the preview.
  TSelectionPreview(TSlidePreview& preview, QLabel& caption, TImageTable& table, TImageFacts& facts,
                    TOptionsPanel& options);

  // Shows what is selected now (drawn again only when the picture would
  // change).
  void Update();

 private:
  TSlidePreview& FPreview;
  QLabel& FCaption;
  TImageTable& FTable;
  TOptionsPanel& FOptions;
  std::string FShownKey;
};
