/*
 * Builds the caption and the preview request for the selected row whenever the selection, the
 * list, the files' facts or the options change. The caption is set on every update. The slide is
 * handed to TSlidePreview only when a key made from the path, the note and the picture-related
 * settings differs from the last one sent, which spares the preview a render for caption-only
 * changes such as a new delay.
 */
#include "app/window/SelectionPreview.h"

#include <QItemSelectionModel>
#include <QLabel>

#include "app/window/ImageFacts.h"
#include "app/window/ImageTable.h"
#include "app/window/LocalNames.h"
#include "app/window/OptionsPanel.h"
#include "app/window/SlidePreview.h"

TSelectionPreview::TSelectionPreview(TSlidePreview& preview, QLabel& caption, TImageTable& table,
                                     TImageFacts& facts, TOptionsPanel& options)
    : FPreview(preview), FCaption(caption), FTable(table), FOptions(options) {
  connect(FTable.Selection(), &QItemSelectionModel::selectionChanged, this,
          &TSelectionPreview::Update);
  connect(&FTable, &TImageTable::ListEdited, this, &TSelectionPreview::Update);
  connect(&facts, &TImageFacts::Arrived, this, &TSelectionPreview::Update);
  connect(&FOptions, &TOptionsPanel::Changed, this, &TSelectionPreview::Update);
}

void TSelectionPreview::Update() {
  const SlideShowSettings settings = FOptions.Settings();
  const int row = FTable.Selected();
  std::string path;
  QString note;
  QString caption;
  // A negative row means nothing is selected. The note then tells an empty list apart from one
  // with no selection.
  if (row < 0) {
    note = FTable.Count() == 0 ? QStringLiteral("Add images to see their slides here")
                               : QStringLiteral("Select an image to see its slide");
  } else {
    const ImageRow& image = FTable.Rows()[static_cast<std::size_t>(row)];
    // The caption reads like "3 of 10: NAME", followed by the size when known and then the delay
    // in seconds.
    caption = QStringLiteral("%1 of %2: %3")
                  .arg(row + 1)
                  .arg(FTable.Count())
                  .arg(FromLocal(image.FileName));
    const ImageFacts* facts = FTable.FactsOf(row);
    // Facts that are still missing do not stop the preview. The size is only left out, and the
    // later Arrived signal runs Update again to add it.
    if (facts && !facts->Readable) {
      note = QStringLiteral("This image cannot be read:\n") + facts->Problem;
    } else {
      // An unreadable image leaves path empty, so the preview draws the bare stage under the note.
      path = image.FullPath();
      if (facts) caption += QStringLiteral(", %1 \u00d7 %2").arg(facts->Width).arg(facts->Height);
    }
    caption += QStringLiteral(", ") + QString::fromStdString(DelayText(image.Delay)) +
               QStringLiteral(" s");
  }
  FCaption.setText(caption);
  // Drawn again only when something it shows has changed.
  const std::string key = path + '\n' + ToLocal(note) + '\n' + settings.WidthText + 'x' +
                          settings.HeightText + ' ' + ColourText(settings.Background) +
                          (settings.Center ? " c" : "") + (settings.NoEnlarge ? " n" : "");
  if (key == FShownKey) return;
  FShownKey = key;
  FPreview.ShowSlide(path, settings, note);
}
