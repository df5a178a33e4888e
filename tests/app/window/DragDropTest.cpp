// Rows dragged to a new place and files dropped from the file manager: the
// list's model takes the moves (moveRows, and dragged rows through
// dropMimeData), and file and folder URLs are added where they are dropped,
// through the model and through the view's own drop events.
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <memory>

#include "WindowFixtures.h"

namespace {

QStringList Names(const TFormMain& form) {
  QStringList names;
  for (const ImageRow& row : form.Images().Rows()) names << QString::fromStdString(row.FileName);
  return names;
}

}  // namespace

class DragDropTest : public WindowTest {
  Q_OBJECT

  QAbstractItemModel* Model() { return form->ListView_Images->model(); }

  void AddFive() { AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg", "/p/e.jpg"}); }

  // Files of the test's own: two images, a folder of images in two levels
  // and a text file.
  void MakeFiles() {
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("trip/day 2")));
    for (const char* name :
         {"new.png", "trip/x10.png", "trip/x9.png", "trip/day 2/y.gif", "notes.txt"}) {
      QFile file(InDir(name));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
  }

  std::unique_ptr<QMimeData> FileUrls() {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(InDir("new.png")), QUrl::fromLocalFile(InDir("trip")),
                   QUrl::fromLocalFile(InDir("notes.txt")),
                   QUrl(QStringLiteral("https://example.com/far.png"))});
    return data;
  }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  void MoveRowsThroughTheModel() {
    AddFive();
    QVERIFY(Model()->moveRows(QModelIndex(), 0, 2, QModelIndex(), 4));
    QCOMPARE(Names(*form), QStringList({"c.jpg", "d.jpg", "a.jpg", "b.jpg", "e.jpg"}));
    QVERIFY(Model()->moveRow(QModelIndex(), 4, QModelIndex(), 0));
    QCOMPARE(Names(*form), QStringList({"e.jpg", "c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    // A block onto itself, or out of the list, is refused.
    QVERIFY(!Model()->moveRows(QModelIndex(), 1, 2, QModelIndex(), 2));
    QVERIFY(!Model()->moveRows(QModelIndex(), 1, 2, QModelIndex(), 3));
    QVERIFY(!Model()->moveRows(QModelIndex(), 4, 2, QModelIndex(), 0));
    QVERIFY(!Model()->moveRows(QModelIndex(), 0, 1, QModelIndex(), 6));
    QCOMPARE(Names(*form), QStringList({"e.jpg", "c.jpg", "d.jpg", "a.jpg", "b.jpg"}));
    QVERIFY(form->IsModified());
  }

  void DraggedRowsDropBetweenRows() {
    AddFive();
    const QModelIndexList dragged = {Model()->index(0, 0), Model()->index(2, 0),
                                     Model()->index(2, 1)};
    std::unique_ptr<QMimeData> data(Model()->mimeData(dragged));
    QVERIFY(data);
    QVERIFY(Model()->canDropMimeData(data.get(), Qt::MoveAction, 4, 0, QModelIndex()));
    QVERIFY(Model()->dropMimeData(data.get(), Qt::MoveAction, 4, 0, QModelIndex()));
    QCOMPARE(Shown(*form), QStringList({"b.jpg 6", "d.jpg 6", "a.jpg 6*", "c.jpg 6*", "e.jpg 6"}));
    // Dropped on the empty space below the rows: to the end.
    data.reset(Model()->mimeData({Model()->index(0, 0)}));
    QVERIFY(Model()->dropMimeData(data.get(), Qt::MoveAction, -1, -1, QModelIndex()));
    QCOMPARE(Shown(*form), QStringList({"d.jpg 6", "a.jpg 6", "c.jpg 6", "e.jpg 6", "b.jpg 6*"}));

    // Row numbers from another window's list mean nothing here.
    FakeDialogs otherDialogs;
    SlideShowWindows other(otherDialogs);
    std::unique_ptr<QMimeData> foreign(other.FormMain->ListView_Images->model()->mimeData(
        {other.FormMain->ListView_Images->model()->index(0, 0)}));
    QVERIFY(!Model()->canDropMimeData(foreign.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    QVERIFY(!Model()->dropMimeData(foreign.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    QCOMPARE(Names(*form), QStringList({"d.jpg", "a.jpg", "c.jpg", "e.jpg", "b.jpg"}));
  }

  // Files and folders dropped between rows stand there, the folders'
  // images in natural order; what is not an image, or not a local file, is
  // left out and the status line says so.
  void FilesAndFoldersDroppedWhereTheyFall() {
    MakeFiles();
    AddImages({"/p/a.jpg", "/p/b.jpg"});
    std::unique_ptr<QMimeData> data = FileUrls();
    QVERIFY(Model()->canDropMimeData(data.get(), Qt::CopyAction, 1, 0, QModelIndex()));
    QVERIFY(Model()->dropMimeData(data.get(), Qt::CopyAction, 1, 0, QModelIndex()));
    QCOMPARE(Names(*form),
             QStringList({"a.jpg", "new.png", "x9.png", "x10.png", "y.gif", "b.jpg"}));
    QCOMPARE(form->Images().Rows()[4].Folder, Local(InDir("trip/day 2/")));
    QVERIFY2(
        form->Label_Status->text().endsWith(QStringLiteral("4 added, 1 file skipped (not images)")),
        qPrintable(form->Label_Status->text()));
    // The same drop again adds nothing.
    QVERIFY(Model()->dropMimeData(data.get(), Qt::CopyAction, 0, 0, QModelIndex()));
    QCOMPARE(form->Images().Count(), 6);
    QVERIFY2(form->Label_Status->text().contains(QStringLiteral("4 duplicates skipped")),
             qPrintable(form->Label_Status->text()));
    // Nothing local: nothing to drop.
    QMimeData far;
    far.setUrls({QUrl(QStringLiteral("https://example.com/far.png"))});
    QVERIFY(!Model()->canDropMimeData(&far, Qt::CopyAction, 0, 0, QModelIndex()));
  }

  // The view's own drop: files from outside land before the row under the
  // pointer's upper half, and the file manager is told they were copied.
  void DropOnTheViewAddsBeforeTheRowPointedAt() {
    MakeFiles();
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    QWidget* viewport = form->ListView_Images->viewport();
    const QRect second = form->ListView_Images->visualRect(Model()->index(1, 0));
    const QPoint at(second.center().x(), second.top() + 2);
    std::unique_ptr<QMimeData> data = FileUrls();
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
    QCOMPARE(Names(*form),
             QStringList({"a.jpg", "new.png", "x9.png", "x10.png", "y.gif", "b.jpg", "c.jpg"}));
  }
};

int RunDragDropTests(int argc, char** argv) {
  DragDropTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "DragDropTest.moc"
