// The main window's buttons, keys and menus edit the image list and the
// list view shows it: each case works the window as a user would and reads
// the rows, their selection, their marks and the status line.
#include <QAction>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "ExifFixture.h"
#include "WindowFixtures.h"

namespace {

// Gives the centre of the row's first-column cell in the list's viewport coordinates, which are
// the coordinates mouse clicks sent to the viewport use.
QPoint RowCentre(TFormMain& form, int row) {
  return form.ListView_Images->visualRect(form.ListView_Images->model()->index(row, 0)).center();
}

// Stamps the file's modification time as noon on 1 March of the given year. The sort case uses it
// so that a JPEG without EXIF sorts by a known file time, 2020, between the EXIF dates 2019 and
// 2021.
void SetModified(const QString& path, int year) {
  QDateTime when(QDate(year, 3, 1), QTime(12, 0));
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

}  // namespace

// The window cases share the fixture's fake dialogs: a case sets the answers it wants (DelayTyped,
// Folder, ResultFile and so on) before clicking, and afterwards reads what the window offered or
// refused. Shown rows read as "name delay", with "*" after a selected row.
class EditTest : public WindowTest {
  Q_OBJECT

  void AddThree() { AddImages({"/p/a.jpg", "/p/b.png", "/q/c.gif"}); }

 private slots:
  // Every case gets a freshly started window with an empty list, so row indices, counts and the
  // fake dialogs' counters all start from nothing.
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  // The three files need not exist: adding never reads them first. Each new row gets 6 s, and the
  // first chooser opens in the process's current directory because no file has been added yet.
  void AddFilesAppendsRowsWithSixSeconds() {
    AddThree();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 6", "c.gif 6"}));
    QCOMPARE(dialogs.OpenedFrom, QDir::currentPath().toStdString());
    QCOMPARE(form->Images().Rows()[2].Folder, std::string("/q/"));
    // The next time the chooser starts where the files came from.
    dialogs.Images = std::nullopt;
    form->Button_Add->click();
    QCOMPARE(dialogs.OpenedFrom, std::string("/p"));
    QCOMPARE(form->Images().Count(), 3);
    // The rows' tooltips give the full path (and, once the file has been
    // looked at, why it cannot be read).
    WaitForChecks();
    QVERIFY(form->ListView_Images->model()
                ->index(2, 0)
                .data(Qt::ToolTipRole)
                .toString()
                .startsWith(QStringLiteral("/q/c.gif\nCannot be read: ")));
  }

  // Selection made in the view is mirrored into the list; with nothing selected Selected() answers
  // -1.
  void ListViewSelectionReachesTheList() {
    AddThree();
    form->ListView_Images->setCurrentIndex(form->ListView_Images->model()->index(1, 0));
    QCOMPARE(form->Images().Selected(), 1);
    form->ListView_Images->clearSelection();
    QCOMPARE(form->Images().Selected(), -1);
  }

  // Ctrl adds a row to the selection, Shift a range, as the user clicks.
  void ShiftAndCtrlClicksSelectSeveralRows() {
    // Plain click on 1, then Shift on 3, selects 1..3; Ctrl on 2 toggles it out; Ctrl on 4 adds
    // it; a plain click on 0 drops all the others.
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"});
    QWidget* rows = form->ListView_Images->viewport();
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, RowCentre(*form, 1));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, RowCentre(*form, 3));
    QCOMPARE(form->Images().SelectedRows(), (std::vector<int>{1, 2, 3}));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, RowCentre(*form, 2));
    QCOMPARE(form->Images().SelectedRows(), (std::vector<int>{1, 3}));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, RowCentre(*form, 4));
    QCOMPARE(form->Images().SelectedRows(), (std::vector<int>{1, 3, 4}));
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, RowCentre(*form, 0));
    QCOMPARE(form->Images().SelectedRows(), std::vector<int>{0});
  }

  // DelayOffered is the value the dialog opened with: 6 for a single fresh row, then for three
  // rows the first selected row's 10, together with a label naming the count.
  void ChangeSetsEverySelectedRowAndCancelKeepsThem() {
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"});
    SelectRows(*form, {1});
    dialogs.DelayTyped = QStringLiteral("10");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayOffered, 6);
    QCOMPARE(dialogs.DelayLabel, QStringLiteral("&Delay in seconds"));
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.jpg 10*", "c.jpg 6", "d.jpg 6"}));

    SelectRows(*form, {1, 2, 3});
    dialogs.DelayTyped = QStringLiteral("4");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayOffered, 10);  // the first selected row's
    QCOMPARE(dialogs.DelayLabel, QStringLiteral("&Delay of the 3 selected images in seconds"));
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.jpg 4*", "c.jpg 4*", "d.jpg 4*"}));

    dialogs.DelayTyped = std::nullopt;
    form->Button_Change->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.jpg 4*", "c.jpg 4*", "d.jpg 4*"}));

    // The delay field takes only digits; one out of the show's limits is
    // explained and not applied, never pulled into range.
    SelectRows(*form, {0});
    // Only the digits survive, so this is 99999, above the 10000 limit; the refusal text formats
    // the limit with the locale, and the row keeps its 6 rather than being clamped.
    dialogs.DelayTyped = QStringLiteral("x99999");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayRefused,
             QStringLiteral("At most %1 s: a show's longest delay").arg(QLocale().toString(10000)));
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*", "b.jpg 4", "c.jpg 4", "d.jpg 4"}));
    // Zero is below the 1 s minimum and is refused in the same way, leaving every row unchanged.
    dialogs.DelayTyped = QStringLiteral("0");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayRefused, QStringLiteral("At least 1 s: a show's shortest delay"));
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*", "b.jpg 4", "c.jpg 4", "d.jpg 4"}));
  }

  // Tenths of a second in the locale's notation: "2.5" is two and a half
  // seconds in the row, the status line and the saved show.
  void DelaysTakeTenthsOfASecond() {
    AddImages({"/p/a.jpg", "/p/b.jpg"});
    SelectRows(*form, {0, 1});
    // The decimal point is taken from the locale so that the case holds whatever locale the tests
    // run in; the saved show still writes a dot.
    dialogs.DelayTyped = QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("5");
    form->Button_Change->click();
    QCOMPARE(form->Images().Rows()[0].Delay, 2.5);
    QCOMPARE(Shown(*form),
             QStringList({QStringLiteral("a.jpg 2") + QLocale().decimalPoint() + "5*",
                          QStringLiteral("b.jpg 2") + QLocale().decimalPoint() + "5*"}));
    SelectRows(*form, {1});
    form->Button_Change->click();
    // Opening the dialog again on a 2.5 s row offers 2.5, so tenths survive the round trip through
    // the row.
    QCOMPARE(dialogs.DelayOffered, 2.5);
    dialogs.ShowToSave = Local(InDir("tenths.show"));
    QVERIFY(form->FileSave());
    QFile show(InDir("tenths.show"));
    QVERIFY(show.open(QIODevice::ReadOnly));
    const QByteArray text = show.readAll();
    // Both rows are saved as "2.5" between a line start and a tab, whatever the locale's decimal
    // point.
    QVERIFY2(text.count("\n2.5\t") == 2, text.constData());
  }

  // With no selection no dialog opens, so DelayOffered keeps its untouched 0 and no row changes.
  void ChangeWithoutSelectionShowsNoDialog() {
    AddThree();
    dialogs.DelayTyped = QStringLiteral("3");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayOffered, 0);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 6", "c.gif 6"}));
  }

  // Enter and a double click ask for the delay, the Delete key deletes.
  void KeysAndDoubleClickWorkTheList() {
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"});
    auto* list = form->ListView_Images;
    list->setFocus();
    SelectRows(*form, {2});
    dialogs.DelayTyped = QStringLiteral("8");
    // Return and keypad Enter both open the delay dialog for the selected row, just as the Change
    // button does.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.jpg 6", "c.jpg 8*", "d.jpg 6"}));
    dialogs.DelayTyped = QStringLiteral("9");
    QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.jpg 6", "c.jpg 9*", "d.jpg 6"}));

    dialogs.DelayTyped = QStringLiteral("2");
    // The single click selects row 0 first, so the double click changes that row only.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(*form, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(*form, 0));
    QCOMPARE(Shown(*form), QStringList({"a.jpg 2*", "b.jpg 6", "c.jpg 9", "d.jpg 6"}));

    SelectRows(*form, {1, 3});
    // Deleting rows 1 and 3 leaves a and c; selection moves to c, the row that took the first
    // deleted row's place.
    QTest::keyClick(list, Qt::Key_Delete);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 2", "c.jpg 9*"}));
  }

  // Edits keep the list where it was scrolled to while the selected rows
  // stay in view.
  void EditsKeepTheScrollPosition() {
    // 300 rows with zero-padded names, /p/000.jpg to /p/299.jpg, so that the scroll bar's range is
    // far above 100.
    QStringList paths;
    for (int i = 0; i < 300; ++i)
      paths << QStringLiteral("/p/%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    AddImages(paths);
    auto* list = form->ListView_Images;
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    // The row at the viewport's centre is on screen after scrolling; it must be above 0 so that Up
    // has room to move it.
    const int row = list->indexAt(list->viewport()->rect().center()).row();
    QVERIFY(row > 0);
    SelectRows(*form, {row});
    dialogs.DelayTyped = QStringLiteral("3");
    form->Button_Change->click();
    QCOMPARE(bar->value(), scrolled);
    form->Button_Delete->click();
    QCOMPARE(form->Images().Count(), 299);
    QCOMPARE(bar->value(), scrolled);
    form->Button_Up->click();
    QCOMPARE(bar->value(), scrolled);
    // Delete put the selection on the row that took its place, still at index row, and Up moved it
    // to row - 1 without scrolling the list.
    QCOMPARE(form->Images().Selected(), row - 1);
  }

  // Deleting the middle row selects c.gif, which moved into its place; deleting the last row
  // selects the one above; an empty list selects nothing (-1).
  void DeleteSelectsTheRowThatTookItsPlace() {
    AddThree();
    SelectRows(*form, {1});
    form->Button_Delete->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "c.gif 6*"}));
    form->Button_Delete->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*"}));
    form->Button_Delete->click();
    QCOMPARE(Shown(*form), QStringList());
    QCOMPARE(form->Images().Selected(), -1);
  }

  // Up on the top row and Down on the bottom row change nothing; the current index follows the
  // moved row to 2.
  void UpAndDownMoveTheSelectedRows() {
    AddThree();
    SelectRows(*form, {0});
    form->Button_Up->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*", "b.png 6", "c.gif 6"}));
    form->Button_Down->click();
    form->Button_Down->click();
    QCOMPARE(Shown(*form), QStringList({"b.png 6", "c.gif 6", "a.jpg 6*"}));
    QCOMPARE(form->ListView_Images->currentIndex().row(), 2);
    form->Button_Down->click();
    QCOMPARE(Shown(*form), QStringList({"b.png 6", "c.gif 6", "a.jpg 6*"}));
    form->Button_Up->click();
    QCOMPARE(Shown(*form), QStringList({"b.png 6", "a.jpg 6*", "c.gif 6"}));
    // Two rows move as a block.
    SelectRows(*form, {1, 2});
    // Rows 1 and 2 move up as one block, so b.png drops below both of them.
    form->Button_Up->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*", "c.gif 6*", "b.png 6"}));
  }

  // Empty files are enough, since adding a folder goes by the file name: notes.txt is left out,
  // img9 comes before img10 in natural order, and the subfolder's two.gif comes after the top
  // level's files.
  void AddFolderAppendsTheImagesFound() {
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    for (const char* name : {"one.png", "notes.txt", "sub/two.gif", "img10.png", "img9.png"}) {
      QFile file(InDir(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    AddThree();
    dialogs.Folder = Local(dir->path());
    form->Button_AddFolder->click();
    QCOMPARE(dialogs.FolderFrom, QDir::currentPath().toStdString());
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 6", "c.gif 6", "img9.png 6",
                                        "img10.png 6", "one.png 6", "two.gif 6"}));
    QCOMPARE(form->Images().Rows()[6].Folder, Local(InDir("sub/")));
    // Again: nothing new, and the status line says so.
    form->Button_AddFolder->click();
    QCOMPARE(dialogs.FolderFrom, Local(dir->path()));
    QCOMPARE(form->Images().Count(), 7);
    QVERIFY2(form->Label_Status->text().endsWith(QStringLiteral("4 duplicates skipped")),
             qPrintable(form->Label_Status->text()));
  }

  void AddFolderCancelledAddsNothing() {
    dialogs.Folder = std::nullopt;
    form->Button_AddFolder->click();
    QCOMPARE(form->Images().Count(), 0);
  }

  // new.jpg is added once; b.png, c.gif and the second new.jpg make 3 duplicates, and there is no
  // error dialog.
  void DuplicatesAreSkippedAndCounted() {
    AddThree();
    AddImages({"/p/b.png", "/p/new.jpg", "/q/c.gif", "/p/new.jpg"});
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 6", "c.gif 6", "new.jpg 6"}));
    QVERIFY(dialogs.Errors.empty());
    QVERIFY2(
        form->Label_Status->text().endsWith(QStringLiteral("\u2014 1 added, 3 duplicates skipped")),
        qPrintable(form->Label_Status->text()));
    AddImages({"/p/a.jpg"});
    // With a single duplicate the status line uses the singular "duplicate".
    QVERIFY2(form->Label_Status->text().endsWith(QStringLiteral("\u2014 1 duplicate skipped")),
             qPrintable(form->Label_Status->text()));
  }

  // The status line counts the images and tells the show's running time;
  // Create waits for the first image and goes when the last is deleted.
  void StatusLineTellsCountAndRunningTime() {
    // a.png and b.png are never written, yet they still count toward images and running time.
    QCOMPARE(form->Label_Status->text(), QStringLiteral("No images"));
    QVERIFY(!form->Button_Create->isEnabled());
    AddImages({InDir("a.png"), InDir("b.png")});
    WaitForChecks();
    // Two rows of 6 s and the last frame: 241 frames at 20 a second.
    QVERIFY2(form->Label_Status->text().startsWith(QStringLiteral("2 images, 12 seconds")),
             qPrintable(form->Label_Status->text()));
    QVERIFY(form->Button_Create->isEnabled());
    SelectRows(*form, {0, 1});
    // Two rows of 45 s give 90 s, which the status line shows as "1 minute 30 seconds".
    dialogs.DelayTyped = QStringLiteral("45");
    form->Button_Change->click();
    QVERIFY2(form->Label_Status->text().startsWith(QStringLiteral("2 images, 1 minute 30 seconds")),
             qPrintable(form->Label_Status->text()));
    SelectRows(*form, {0, 1});
    form->Button_Delete->click();
    QVERIFY(!form->Button_Create->isEnabled());
  }

  // Files are checked as they come in: sizes from the headers, upright; a
  // file that cannot be read is marked with the reason.
  void FilesAreCheckedAndUnreadableOnesMarked() {
    // A folder named folder.png, a text file and a missing path are the three ways a row can be
    // unreadable; only wide.png has a header, which gives "40 × 20".
    QVERIFY(WriteImage(InDir("wide.png"), 40, 20, "PNG"));
    QVERIFY(WriteBytes(InDir("text.jpg"), "not a picture"));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("folder.png")));
    AddImages({InDir("wide.png"), InDir("text.jpg"), InDir("missing.png"), InDir("folder.png")});
    WaitForChecks();
    const QAbstractItemModel* model = form->ListView_Images->model();
    QCOMPARE(model->index(0, TImageTable::SizeColumn).data().toString(),
             QStringLiteral("40 \u00d7 20"));
    QVERIFY(!model->index(0, 0).data(TImageTable::UnreadableRole).toBool());
    QVERIFY(!model->index(0, 0).data(Qt::ForegroundRole).isValid());
    const struct {
      int row;
      const char* reason;
    } marked[] = {{1, "text.jpg"}, {2, "missing.png"}, {3, "folder.png"}};
    for (const auto& m : marked) {
      const QModelIndex index = model->index(m.row, 0);
      QVERIFY(index.data(TImageTable::UnreadableRole).toBool());
      // An unreadable row is drawn in a reddish foreground, reads "cannot be read" in the size
      // column and still gets an icon; its tooltip names the file after the first line.
      QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>().red() > 150, true);
      QCOMPARE(model->index(m.row, TImageTable::SizeColumn).data().toString(),
               QStringLiteral("cannot be read"));
      const QString tip = index.data(Qt::ToolTipRole).toString();
      QVERIFY2(tip.contains(QStringLiteral("Cannot be read: ")) &&
                   tip.section(QLatin1Char('\n'), 1).contains(QString::fromLatin1(m.reason)),
               qPrintable(tip));
      QVERIFY(!index.data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    // Four rows at 6 s give 24 seconds; the three unreadable ones are counted, not dropped.
    QVERIFY2(form->Label_Status->text().startsWith(
                 QStringLiteral("4 images, 24 seconds, 3 cannot be read")),
             qPrintable(form->Label_Status->text()));
  }

  // Thumbnails come from a worker, upright as the EXIF orientation says.
  void ThumbnailsAreMadeUpright() {
    QVERIFY(WriteImage(InDir("red.png"), 200, 100, "PNG", Qt::red));
    // A wide JPEG stored sideways: orientation 6 stands it up tall.
    QImage wide(120, 60, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 20; ++x) wide.setPixel(x, y, qRgb(255, 255, 0));  // left: yellow
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(wide.save(&buffer, "JPEG", 95));
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    // Orientation 6 swaps the sides, so the size column reports 60 × 120 rather than the stored
    // 120 × 60.
    const std::vector<uint8_t> turned = WithExif(bytes, 6, "");
    QVERIFY(WriteBytes(InDir("turned.jpg"), QByteArray(reinterpret_cast<const char*>(turned.data()),
                                                       static_cast<qsizetype>(turned.size()))));
    AddImages({InDir("red.png"), InDir("turned.jpg")});
    WaitForChecks();
    const QAbstractItemModel* model = form->ListView_Images->model();
    QCOMPARE(model->index(1, TImageTable::SizeColumn).data().toString(),
             QStringLiteral("60 \u00d7 120"));
    // Asking for the picture starts the thumbnails.
    for (int row : {0, 1}) model->index(row, 0).data(Qt::DecorationRole);
    form->Facts().WaitForThumbnails();
    const QImage red = model->index(0, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    const QImage tall = model->index(1, 0).data(Qt::DecorationRole).value<QPixmap>().toImage();
    const qreal ratio = form->devicePixelRatioF();
    // The thumbnail box is sized in device pixels, so every pixel position below is scaled by the
    // same ratio.
    const QSize box = QSize(TImageFacts::ThumbnailWidth, TImageFacts::ThumbnailHeight) * ratio;
    QCOMPARE(red.size(), box);
    QCOMPARE(tall.size(), box);
    // The 2:1 picture fills the width; the box's middle is red, its top
    // clear.
    QCOMPARE(QColor(red.pixel(box.width() / 2, box.height() / 2)).red(), 255);
    // The 2:1 red picture fills the box's width, leaving the box's top row transparent.
    QCOMPARE(qAlpha(red.pixel(box.width() / 2, 1)), 0);
    // Upright, the yellow strip that was on the left is on top; the sides
    // are clear (a tall picture in a wide box).
    const QColor top(tall.pixel(box.width() / 2, 2 * ratio));
    const QColor bottom(tall.pixel(box.width() / 2, box.height() - 3 * ratio));
    QVERIFY2(top.red() > 200 && top.green() > 200 && top.blue() < 80, qPrintable(top.name()));
    QVERIFY2(bottom.blue() > 200 && bottom.red() < 80, qPrintable(bottom.name()));
    // The upright picture is narrower than the box, so the left edge at mid-height is transparent.
    QCOMPARE(qAlpha(tall.pixel(1, box.height() / 2)), 0);
  }

  void SortMenuOrdersByNameAndByDateTaken() {
    const std::vector<uint8_t> jpeg = [] {
      QImage picture(8, 8, QImage::Format_RGB32);
      picture.fill(Qt::gray);
      QByteArray bytes;
      QBuffer buffer(&bytes);
      buffer.open(QIODevice::WriteOnly);
      picture.save(&buffer, "JPEG");
      return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }();
    auto writeJpeg = [this, &jpeg](const char* name, const std::string& date) {
      // An empty date writes the plain JPEG, with no EXIF block at all; any other date gets
      // orientation 1 and that date.
      const std::vector<uint8_t> bytes = date.empty() ? jpeg : WithExif(jpeg, 1, date);
      QVERIFY(WriteBytes(InDir(name), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<qsizetype>(bytes.size()))));
    };
    writeJpeg("IMG_10.jpg", "2021:06:01 09:00:00");
    writeJpeg("img_2.jpg", "");  // no EXIF: its file time, 2020
    writeJpeg("Beach.jpg", "2019:08:15 18:30:00");
    writeJpeg("arrival.jpg", "2022:01:01 00:00:00");
    SetModified(InDir("img_2.jpg"), 2020);
    AddImages({InDir("IMG_10.jpg"), InDir("img_2.jpg"), InDir("Beach.jpg"), InDir("arrival.jpg")});
    SelectRows(*form, {1});
    // Name sorting ignores case and compares numbers naturally, so img_2 precedes IMG_10; the
    // selection stays with img_2.
    form->Action_SortByName->trigger();
    QCOMPARE(Shown(*form),
             QStringList({"arrival.jpg 6", "Beach.jpg 6", "img_2.jpg 6*", "IMG_10.jpg 6"}));
    // Date sorting uses the EXIF date where there is one and the file time otherwise: 2019, 2020,
    // 2021, 2022.
    form->Action_SortByDate->trigger();
    QCOMPARE(Shown(*form),
             QStringList({"Beach.jpg 6", "img_2.jpg 6*", "IMG_10.jpg 6", "arrival.jpg 6"}));
    QVERIFY(form->IsModified());
  }

  void ResultFileFromTheSaveDialog() {
    // A new show's result is an absolute default, where the chooser starts.
    const QString first = form->Edit_ResultFile->text();
    // A new show's result path is absolute and ends in /SlideShow.swf; a cancelled chooser keeps
    // it, and the chooser opened at that same path.
    QVERIFY2(QFileInfo(first).isAbsolute() && first.endsWith(QStringLiteral("/SlideShow.swf")),
             qPrintable(first));
    dialogs.ResultFile = std::nullopt;
    form->Button_ResultFile->click();
    QCOMPARE(form->Edit_ResultFile->text(), first);
    QCOMPARE(dialogs.ResultFrom, Local(first));
    dialogs.ResultFile = "/home/me/Movies/Holiday.mp4";
    form->Button_ResultFile->click();
    QCOMPARE(form->Edit_ResultFile->text(), QStringLiteral("/home/me/Movies/Holiday.mp4"));
    // The chosen path reaches both the field and the show's settings, and the next chooser starts
    // from it.
    QCOMPARE(form->Settings().ResultFile, std::string("/home/me/Movies/Holiday.mp4"));
    form->Button_ResultFile->click();
    QCOMPARE(dialogs.ResultFrom, std::string("/home/me/Movies/Holiday.mp4"));
  }

  // Whatever is typed, the stage fields hold a whole number in 32..10000.
  void StageFieldsKeepValidNumbers() {
    QSpinBox* width = form->Edit_Width;
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("abc"));
    // Letters are rejected, so the width keeps its 1024.
    QCOMPARE(width->value(), 1024);
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("5"));
    QTest::keyClick(width, Qt::Key_Return);
    // Below the minimum, the spin box pulls a typed 5 up to 32, unlike the delay dialog, which
    // refuses such a value.
    QCOMPARE(width->value(), 32);
    QCOMPARE(width->text(), QStringLiteral("32"));
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("99999"));
    QTest::keyClick(width, Qt::Key_Return);
    QVERIFY(width->value() >= 32 && width->value() <= 10000);
  }
};

// Runs every private slot as a test case, each between init and cleanup; qExec returns 0 when all
// pass.
int RunEditTests(int argc, char** argv) {
  EditTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditTest.moc"
