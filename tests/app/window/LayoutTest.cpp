// The windows' controls: names, kinds, captions, ranges and defaults; every
// control present, visible, usable (not squeezed below its own minimum) and
// clear of the others, at the window's first size and at its smallest; the
// main window resizable with the list taking the space. ctest runs this
// class again at twice the scale (QT_SCALE_FACTOR=2).
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "WindowFixtures.h"
#include "app/window/SlidePreview.h"

namespace {

// A null caption means the caption is not checked, while an empty one means the caption must be
// empty.
struct Control {
  const char* name;
  const char* kind;  // Qt class name
  const char* caption;
};

// CheckUsable compares each entry with all the entries before it. A failure message therefore
// names the later control of the two as the one that covers the other.
const Control MainControls[] = {
    {"Label_Images", "QLabel", "Ima&ges "},
    {"Bevel_Images", "QFrame", ""},
    {"ListView_Images", "QTreeView", ""},
    {"Button_Add", "QPushButton", "&Add Files"},
    {"Button_AddFolder", "QPushButton", "Add F&older"},
    {"Button_Change", "QPushButton", "&Change"},
    {"Button_Delete", "QPushButton", "Remo&ve"},
    {"Button_Up", "QToolButton", ""},
    {"Button_Down", "QToolButton", ""},
    {"Preview_Slide", "QWidget", ""},
    {"Label_SlideShow", "QLabel", "Slide Show "},
    {"Bevel_SlideShow", "QFrame", ""},
    {"Label_DimensionsW", "QLabel", "Dimensions &W"},
    {"Edit_Width", "QSpinBox", ""},
    {"Label_xH", "QLabel", "&x H"},
    {"Edit_Height", "QSpinBox", ""},
    {"Combo_StageSize", "QComboBox", ""},
    {"Label_Background", "QLabel", "&Background"},
    {"Button_Background", "QToolButton", "#000000"},
    {"Check_Center", "QCheckBox", "Ce&ntre slides"},
    {"Check_NoEnlarge", "QCheckBox", "Don't en&large small images"},
    {"Check_Resize", "QCheckBox", "Red&uce large images"},
    {"Check_NoLoop", "QCheckBox", "&Stop at the last slide"},
    {"Check_Fade", "QCheckBox", "Cross-fa&de"},
    {"Edit_FadeSeconds", "QDoubleSpinBox", ""},
    {"Check_Motion", "QCheckBox", "Slow &zoom"},
    {"Label_Music", "QLabel", "&Music:"},
    {"Edit_Music", "QLineEdit", ""},
    {"Button_Music", "QToolButton", ""},
    {"Button_MusicClear", "QToolButton", ""},
    {"Label_ResultFile", "QLabel", "Resul&t File:"},
    {"Edit_ResultFile", "QLineEdit", nullptr},
    {"Button_ResultFile", "QToolButton", ""},
    {"Bevel_Bottom", "QFrame", ""},
    {"Button_Create", "QPushButton", "C&reate"},
};

// Only labels, buttons and line edits have a caption here. Spin boxes, combos, frames and the
// preview yield an empty string, which is why their table captions are "".
QString CaptionOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  return {};
}

// Maps the widget's top-left corner into the form's coordinates, so controls inside different
// nested layouts can be compared in one space.
QRect PlaceIn(QWidget* form, QWidget* widget) {
  return QRect(widget->mapTo(form, QPoint(0, 0)), widget->size());
}

// Every control shows whole inside the window, no smaller than it needs,
// and none covers another.
void CheckUsable(QWidget* form, const char* when) {
  // Rectangles of the controls already checked, kept for the overlap test.
  std::vector<std::pair<const char*, QRect>> placed;
  for (const Control& c : MainControls) {
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name));
    QVERIFY2(widget, c.name);
    QVERIFY2(widget->isVisible(), c.name);
    const QRect place = PlaceIn(form, widget);
    // contains() needs the whole rectangle inside the window, so a control cut off at any edge
    // fails.
    QVERIFY2(form->rect().contains(place),
             qPrintable(QStringLiteral("%1 %2 outside the window").arg(c.name, when)));
    const QSize needed = widget->minimumSizeHint();
    // Frames other than labels are left out of the size check. QLabel derives from QFrame, so it
    // has to be let back in explicitly.
    if (!qobject_cast<QFrame*>(widget) || qobject_cast<QLabel*>(widget))
      QVERIFY2(place.width() >= needed.width() && place.height() >= needed.height(),
               qPrintable(QStringLiteral("%1 squeezed %2").arg(c.name, when)));
    // Each pair of controls is compared once: 35 controls give 35 × 34 / 2 = 595 comparisons.
    for (const auto& [other, rect] : placed)
      QVERIFY2(!rect.intersects(place),
               qPrintable(QStringLiteral("%1 covers %2 %3").arg(c.name, other, when)));
    placed.emplace_back(c.name, place);
  }
  // The status label is not in the table, so it is only checked to be shown and inside the window,
  // not for size or overlap.
  auto* status = form->findChild<QLabel*>(QStringLiteral("Label_Status"));
  QVERIFY(status && status->isVisible());
  QVERIFY(form->rect().contains(PlaceIn(form, status)));
}

}  // namespace

class LayoutTest : public WindowTest {
  Q_OBJECT

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  void MainWindowControls() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Pelmora SlideShow Maker"));
    // A new window's show settings use 20 frames per second.
    QCOMPARE(form->Settings().FramesPerSecond, 20);
    for (const Control& c : MainControls) {
      auto* widget = form->findChild<QWidget*>(QString::fromLatin1(c.name));
      QVERIFY2(widget, c.name);
      QVERIFY2(widget->inherits(c.kind), c.name);
      // Captions are compared exactly, & mnemonics included, so "Ima&ges " needs its trailing
      // space.
      if (c.caption) QCOMPARE(CaptionOf(widget), QString::fromUtf8(c.caption));
    }
    QVERIFY(form->Label_Images->font().bold());
    QVERIFY(form->Label_SlideShow->font().bold());
    QCOMPARE(form->Bevel_Images->frameShape(), QFrame::HLine);
    // These tool buttons have no text, so each must show an icon to be recognisable.
    for (QToolButton* button : {form->Button_Up, form->Button_Down, form->Button_ResultFile,
                                form->Button_Music, form->Button_MusicClear})
      QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
    // The result can be typed; the music only chosen (and tried).
    QVERIFY(!form->Edit_ResultFile->isReadOnly());
    QVERIFY(form->Edit_Music->isReadOnly());
    QVERIFY(form->Edit_Music->text().isEmpty());

    for (QSpinBox* field : {form->Edit_Width, form->Edit_Height}) {
      QCOMPARE(field->minimum(), 32);
      QCOMPARE(field->maximum(), 10000);
    }
    QCOMPARE(form->Edit_Width->value(), 1024);
    QCOMPARE(form->Edit_Height->value(), 768);
    const QStringList presets = {"Custom", "XGA 1024 \u00d7 768", "HD 1280 \u00d7 720",
                                 "Full HD 1920 \u00d7 1080", "4K 3840 \u00d7 2160"};
    QCOMPARE(form->Combo_StageSize->count(), presets.size());
    for (int i = 0; i < presets.size(); ++i)
      QCOMPARE(form->Combo_StageSize->itemText(i), presets[i]);
    QCOMPARE(form->Combo_StageSize->currentIndex(), 1);
    // A new show centres its slides; the other switches start off.
    QVERIFY(form->Check_Center->isChecked());
    for (QCheckBox* check : {form->Check_NoEnlarge, form->Check_Resize, form->Check_NoLoop,
                             form->Check_Fade, form->Check_Motion})
      QVERIFY2(!check->isChecked(), qPrintable(check->objectName()));
    // The fade length starts disabled, together with the unchecked Cross-fade switch.
    QVERIFY(!form->Edit_FadeSeconds->isEnabled());
    QCOMPARE(form->Edit_FadeSeconds->maximum(), 60.0);

    auto* list = form->ListView_Images;
    QCOMPARE(list->model()->columnCount(), 3);
    QCOMPARE(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("File"));
    QCOMPARE(list->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Size"));
    QCOMPARE(list->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Delay"));
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->dragDropMode(), QAbstractItemView::DragDrop);
    QVERIFY(list->acceptDrops());
    // List icons take the thumbnail size that TImageFacts defines.
    QCOMPARE(list->iconSize(), QSize(TImageFacts::ThumbnailWidth, TImageFacts::ThumbnailHeight));
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(form->Label_Status->text(), QStringLiteral("No images"));
  }

  void MenusAndShortcuts() {
    const std::pair<QAction*, QKeySequence> shortcuts[] = {
        {form->Action_New, QKeySequence(QStringLiteral("Ctrl+N"))},
        {form->Action_Open, QKeySequence(QStringLiteral("Ctrl+O"))},
        {form->Action_Save, QKeySequence(QStringLiteral("Ctrl+S"))},
        {form->Action_SaveAs, QKeySequence(QStringLiteral("Ctrl+Shift+S"))},
        {form->Action_Quit, QKeySequence(QStringLiteral("Ctrl+Q"))},
        {form->Action_Undo, QKeySequence(QStringLiteral("Ctrl+Z"))},
        {form->Action_Redo, QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
    };
    for (const auto& [action, keys] : shortcuts) {
      QCOMPARE(action->shortcut(), keys);
      // Reachable from anywhere in the window.
      QVERIFY(form->actions().contains(action));
    }
    QStringList menus;
    for (QAction* menu : form->MenuBar->actions()) menus << menu->text();
    QCOMPARE(menus, QStringList({"&File", "&Edit", "&Images", "&Help"}));
    // The row commands act while the list has the focus (Delete, Ctrl+A
    // and Ctrl+Up mean other things in a text field).
    const std::pair<QAction*, QKeySequence> listKeys[] = {
        {form->Action_Delete, QKeySequence(QKeySequence::Delete)},
        {form->Action_SelectAll, QKeySequence(QKeySequence::SelectAll)},
        {form->Action_MoveUp, QKeySequence(QStringLiteral("Ctrl+Up"))},
        {form->Action_MoveDown, QKeySequence(QStringLiteral("Ctrl+Down"))},
    };
    for (const auto& [action, keys] : listKeys) {
      QCOMPARE(action->shortcut(), keys);
      // The test checks that the list holds each of these actions, not that the form lacks them.
      QVERIFY(form->ListView_Images->actions().contains(action));
    }
    QCOMPARE(form->Action_Create->shortcut(), QKeySequence(QStringLiteral("Ctrl+Return")));
    // Both comparisons must pass, so the platform's help key and F1 have to agree here.
    QCOMPARE(form->Action_Shortcuts->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QCOMPARE(form->Action_Shortcuts->shortcut(), QKeySequence(Qt::Key_F1));

    // Every label with a field and every button has its own Alt key, none
    // taken twice nor by a menu.
    QStringList keys;
    // A menu's key is the letter after its first &, in lower case: "&File" gives "f".
    for (QAction* menu : form->MenuBar->actions())
      keys << menu->text().mid(menu->text().indexOf('&') + 1, 1).toLower();
    // findChildren searches the whole widget tree. A label counts only if it has a buddy, a push
    // button or check box always counts, and tool buttons never count.
    for (QWidget* widget : form->findChildren<QWidget*>()) {
      QString text;
      if (auto* label = qobject_cast<QLabel*>(widget); label && label->buddy())
        text = label->text();
      if (auto* button = qobject_cast<QAbstractButton*>(widget);
          button && !qobject_cast<QToolButton*>(button))
        text = button->text();
      if (text.isEmpty()) continue;
      const int mark = text.indexOf(QLatin1Char('&'));
      // A counted text needs an & followed by a letter, so a buttoned caption without one fails
      // and names the widget.
      QVERIFY2(mark >= 0 && mark + 1 < text.size(), qPrintable(widget->objectName()));
      const QString key = text.mid(mark + 1, 1).toLower();
      // For example, "Ima&ges " takes "g" and "Add F&older" takes "o". Any later text using "g" or
      // "o" fails, naming the widget and the key.
      QVERIFY2(!keys.contains(key), qPrintable(widget->objectName() + QStringLiteral(" ") + key));
      keys << key;
    }
    QVERIFY(form->Action_SortByName->text().contains(QStringLiteral("Name")));
    QVERIFY(form->Action_SortByDate->text().contains(QStringLiteral("Date Taken")));
    QVERIFY(!form->Menu_Recent->isEnabled());  // nothing opened yet
  }

  void ControlsUsableAtEverySize() {
    // A failing QVERIFY2 inside CheckUsable returns only from that helper. The slot is still
    // marked failed, and the following steps run on.
    CheckUsable(form, "at the first size");
    // The window can be made smaller, down to what its controls need, and
    // larger; the list and the preview take the space.
    QVERIFY(form->minimumSize() != form->maximumSize());
    // minimumSizeHint comes from the layouts. Resizing to it and then comparing shows that the
    // window really accepts that size.
    const QSize smallest = form->minimumSizeHint();
    form->resize(smallest);
    // Lets pending events run, so the layouts place the children before their rectangles are read.
    QTest::qWait(20);
    QCOMPARE(form->size(), smallest);
    CheckUsable(form, "at the smallest size");
    const QSize listSmall = form->ListView_Images->size();
    const QSize previewSmall = form->Preview_Slide->size();
    form->resize(smallest + QSize(400, 300));
    QTest::qWait(20);
    QCOMPARE(form->size(), smallest + QSize(400, 300));
    CheckUsable(form, "enlarged");
    // The window grew by 400 x 300. The list must gain more than 100 px of width and at least 290
    // of the 300 extra pixels of height, so nearly all new height goes to it.
    QVERIFY(form->ListView_Images->width() > listSmall.width() + 100);
    QVERIFY(form->ListView_Images->height() >= listSmall.height() + 290);
    QVERIFY(form->Preview_Slide->width() > previewSmall.width());
    // The buttons keep their height.
    QCOMPARE(form->Button_Create->height(), form->Button_Create->sizeHint().height());
  }

  // The smallest window fits a 1366 x 768 screen at 1x and a 1920 x 1080
  // one at 2x (with room for a panel and the title bar).
  void SmallestWindowFitsTheScreen() {
    // At QT_SCALE_FACTOR=2 the ratio is 2, so the logical size is doubled into device pixels
    // before it is compared with a screen.
    const qreal scale = form->devicePixelRatioF();
    const QSize smallest = form->minimumSizeHint() * scale;
    // The value 1.5 separates 1x runs from 2x runs. The heights 1000 and 700 leave 80 and 68
    // pixels below 1080 and 768.
    const QSize screen = scale >= 1.5 ? QSize(1920, 1000) : QSize(1366, 700);
    QVERIFY2(smallest.width() <= screen.width() && smallest.height() <= screen.height(),
             qPrintable(QStringLiteral("%1 x %2 device pixels at %3x")
                            .arg(smallest.width())
                            .arg(smallest.height())
                            .arg(scale)));
  }

  void DelayDialogControls() {
    // Built alone, without a main window, so only the dialog's own behaviour is tested.
    TFormChangeDelay dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change Delay"));
    const Control controls[] = {{"Label_Delay", "QLabel", "&Delay in seconds"},
                                {"Edit_Delay", "QDoubleSpinBox", ""},
                                {"Button_Apply", "QPushButton", "&Apply"},
                                {"Button_Cancel", "QPushButton", "Cancel"}};
    dialog.show();
    for (const Control& c : controls) {
      auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
      QVERIFY2(widget && widget->inherits(c.kind) && widget->isVisible(), c.name);
      QCOMPARE(CaptionOf(widget), QString::fromLatin1(c.caption));
    }
    // Tenths of a second within the show's limits; the rest is explained.
    QCOMPARE(dialog.Edit_Delay->decimals(), 1);
    // Each row sets a delay and gives the expected results: whether it is allowed, whether Apply
    // is enabled, and the problem text.
    const struct {
      double Delay;
      bool Allowed;
      const char* Problem;
    } delays[] = {{1, true, ""},
                  {2.5, true, ""},
                  {10000, true, ""},
                  {0.5, false, "At least 1 s: a show's shortest delay"},
                  {0, false, "At least 1 s: a show's shortest delay"},
                  {10000.1, false, "At most %1 s: a show's longest delay"}};
    for (const auto& d : delays) {
      dialog.SetDelay(d.Delay);
      QCOMPARE(dialog.Delay(), d.Delay);
      QCOMPARE(dialog.DelayAllowed(), d.Allowed);
      QCOMPARE(dialog.Button_Apply->isEnabled(), d.Allowed);
      // "%1" in the expected text becomes 10000 formatted by the current locale, for example
      // "10,000" in an English one, so the comparison holds under any locale.
      QCOMPARE(
          dialog.Label_DelayProblem->text(),
          QString::fromLatin1(d.Problem).replace(QStringLiteral("%1"), QLocale().toString(10000)));
    }
    // With 3 rows the label names the count. Going back to 1 row restores the plain caption.
    dialog.SetRowCount(3);
    QCOMPARE(dialog.Label_Delay->text(),
             QStringLiteral("&Delay of the 3 selected images in seconds"));
    dialog.SetRowCount(1);
    QCOMPARE(dialog.Label_Delay->text(), QStringLiteral("&Delay in seconds"));
  }

  void DelayDialogApplyCancelAndEscape() {
    TFormChangeDelay dialog;
    // open() does not block, so the click and the reading of the result follow without an event
    // loop.
    dialog.open();
    dialog.Button_Apply->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    dialog.open();
    dialog.Button_Cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    dialog.open();
    // Waits until the dialog is really on screen, so the Escape key reaches a shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Preset to Accepted so that the comparison below proves Escape itself set Rejected.
    dialog.setResult(QDialog::Accepted);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
  }

  void BuildingWindowControls() {
    TFormBuilding building;
    building.show();
    QCOMPARE(building.windowTitle(), QStringLiteral("Building"));
    QVERIFY(building.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(building.Label_Building->text(), QStringLiteral("Building ..."));
    QVERIFY(building.Label_Building->font().bold());
    QCOMPARE(building.ProgressBar->minimum(), 0);
    QCOMPARE(building.ProgressBar->maximum(), 100);
    // The stage text follows the percentage: 3 gives reading and 40 gives writing. The test
    // expects 250 to show as the bar's maximum of 100.
    building.SetProgress(3);
    QCOMPARE(building.Label_Stage->text(), QStringLiteral("Reading the images"));
    building.SetProgress(40);
    QCOMPARE(building.ProgressBar->value(), 40);
    QCOMPARE(building.Label_Stage->text(), QStringLiteral("Writing the slides"));
    building.SetProgress(250);
    QCOMPARE(building.ProgressBar->value(), 100);

    QSignalSpy cancelled(&building, &TFormBuilding::CancelClicked);
    QVERIFY(building.Button_Cancel->isVisible() && building.Button_Cancel->isEnabled());
    QCOMPARE(building.Button_Cancel->text(), QStringLiteral("Cancel"));
    building.Button_Cancel->click();
    QCOMPARE(cancelled.count(), 1);
    // One click emits CancelClicked once, switches the title to cancelling and disables the
    // button. Reset brings back the button, the zero progress and the first title.
    QCOMPARE(building.Label_Building->text(), QStringLiteral("Cancelling ..."));
    QVERIFY(!building.Button_Cancel->isEnabled());
    building.Reset();
    QVERIFY(building.Button_Cancel->isEnabled());
    QCOMPARE(building.ProgressBar->value(), 0);
    QCOMPARE(building.Label_Building->text(), QStringLiteral("Building ..."));
  }

  // The open dialog's filter in Qt's notation, each pattern matching any case.
  void ImageFilterIgnoresLetterCase() {
    const QString filter =
        QString::fromStdString(QtFilterFromDialogFilter(ImageOpenFilter(), true));
    // Groups are separated by ";;". The first group holds every graphic type, and each later group
    // holds one format.
    const QStringList groups = filter.split(QStringLiteral(";;"));
    QCOMPARE(groups.size(), 5);
    QVERIFY(groups[0].startsWith(QStringLiteral("Graphic Files (")));
    QVERIFY(groups[1].startsWith(QStringLiteral("CompuServe Bitmap (")));
    QVERIFY(groups[2].startsWith(QStringLiteral("JPEG Bitmap (")));
    QVERIFY(groups[3].startsWith(QStringLiteral("Portable Network Graphics (")));
    QVERIFY(groups[4].startsWith(QStringLiteral("Windows Bitmap (")));

    auto matches = [](const QString& group, const QString& name) {
      // Takes the text between the first "(" and the closing ")", so "Name (*.a *.b)" yields "*.a
      // *.b". Each space-separated wildcard is then tried in turn.
      QString patterns = group.section(QLatin1Char('('), 1).chopped(1);
      for (const QString& pattern : patterns.split(QLatin1Char(' '))) {
        // The converted pattern is anchored to the whole name and, by default, case-sensitive. So
        // "holiday.JPG" matches only if the filter spells out both letter cases itself.
        QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        if (re.match(name).hasMatch()) return true;
      }
      return false;
    };
    QVERIFY(matches(groups[0], QStringLiteral("holiday.JPG")));
    QVERIFY(matches(groups[0], QStringLiteral("logo.Png")));
    QVERIFY(matches(groups[0], QStringLiteral("anim.gif")));
    // Every extension the program reads is among the graphic files.
    for (const char* name : {"photo.jpeg", "photo.JPE", "photo.Jif", "scan.bmp", "scan.BMP"}) {
      QVERIFY2(matches(groups[0], QString::fromLatin1(name)), name);
      QVERIFY2(IsImageFileName(QString::fromLatin1(name)), name);
    }
    QVERIFY(!matches(groups[0], QStringLiteral("notes.txt")));
    QVERIFY(!matches(groups[0], QStringLiteral("movie.swf")));
    QVERIFY(!IsImageFileName(QStringLiteral("holiday.show")));
    QVERIFY(!IsImageFileName(QStringLiteral("jpg")));
    QVERIFY(matches(groups[2], QStringLiteral("photo.JPEG")));
    QVERIFY(matches(groups[2], QStringLiteral("photo.Jif")));
    QVERIFY(!matches(groups[2], QStringLiteral("photo.png")));
    // Because of the anchoring, a name that merely contains ".png" before another extension does
    // not match.
    QVERIFY(!matches(groups[3], QStringLiteral("notes.png.txt")));
    QVERIFY(matches(groups[4], QStringLiteral("scan.Bmp")));
    QVERIFY(!matches(groups[4], QStringLiteral("photo.jpg")));

    // With false, the patterns come out as plain lower-case wildcards, one format per group.
    QCOMPARE(QString::fromStdString(QtFilterFromDialogFilter(ResultFileFilter, false)),
             QStringLiteral("SWF movie (*.swf);;MP4 video (*.mp4);;WebM video (*.webm)"));
    QCOMPARE(QString::fromStdString(QtFilterFromDialogFilter(ShowFileFilter, false)),
             QStringLiteral("Slide shows (*.show);;All files (*)"));
    const QString music = QString::fromStdString(QtFilterFromDialogFilter(MusicFileFilter, true));
    for (const char* name : {"theme.MP3", "a.flac", "b.ogg", "c.opus", "d.wav", "e.m4a"})
      QVERIFY2(matches(music.split(QStringLiteral(";;"))[0], QString::fromLatin1(name)), name);
  }
};

// qExec runs every private slot of LayoutTest and returns the number of failed tests.
int RunLayoutTests(int argc, char** argv) {
  LayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "LayoutTest.moc"
