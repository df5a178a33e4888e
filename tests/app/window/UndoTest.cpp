// Edit > Undo and Redo: every edit of the list (add, delete, move, delay,
// sort) and of the options is one step; undoing it gives back the rows,
// their order, delays and selection, or the option, exactly, and redoing it
// makes it again. The show's changed state and the title's mark follow the
// steps back to the saved state. The list is told of rows inserted, removed
// and moved (never a reset), so it stays where it was scrolled to; a folder
// of many files is in the list before its files have been read.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <QUrl>
#include <functional>
#include <memory>

#include "WindowFixtures.h"

namespace {

// What a person sees of the list: the rows with their delays and the
// selection, and the files behind them.
struct ListState {
  QStringList Shown;
  std::vector<std::string> Paths;
  bool operator==(const ListState&) const = default;
};

}  // namespace

class UndoTest : public WindowTest {
  Q_OBJECT

  QAbstractItemModel* Model() { return form->ListView_Images->model(); }

  ListState State() { return {Shown(*form), Paths()}; }

  // Five rows, two of them with delays of their own, rows 1 and 3 selected.
  void StartList() {
    AddImages({"/p/e.jpg", "/p/b.jpg", "/p/d.jpg", "/p/a.jpg", "/p/c.jpg"});
    SelectRows(*form, {1});
    dialogs.DelayTyped = QStringLiteral("9");
    form->Button_Change->click();
    SelectRows(*form, {3});
    dialogs.DelayTyped = QStringLiteral("2");
    form->Button_Change->click();
    SelectRows(*form, {1, 3});
  }

  void Undo() { form->Action_Undo->trigger(); }
  void Redo() { form->Action_Redo->trigger(); }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  void EditsUndoAndRedoExactly_data() {
    QTest::addColumn<QString>("undoText");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<std::function<void(UndoTest&)>>("edit");
    using Edit = std::function<void(UndoTest&)>;
    QTest::newRow("add files") << QStringLiteral("&Undo Add 2 Images")
                               << QStringList({"e.jpg 6", "b.jpg 9*", "d.jpg 6", "a.jpg 2*",
                                               "c.jpg 6", "f.jpg 6", "g.jpg 6"})
                               << Edit([](UndoTest& t) {
                                    t.AddImages({"/p/f.jpg", "/p/b.jpg", "/p/g.jpg"});
                                  });
    QTest::newRow("drop files")
        << QStringLiteral("&Undo Add 1 Image")
        << QStringList({"e.jpg 6", "f.jpg 6", "b.jpg 9*", "d.jpg 6", "a.jpg 2*", "c.jpg 6"})
        << Edit([](UndoTest& t) {
             QMimeData data;
             data.setUrls({QUrl::fromLocalFile(QStringLiteral("/p/f.jpg"))});
             QVERIFY(t.Model()->dropMimeData(&data, Qt::CopyAction, 1, 0, QModelIndex()));
           });
    QTest::newRow("delete") << QStringLiteral("&Undo Delete 2 Images")
                            << QStringList({"e.jpg 6", "d.jpg 6*", "c.jpg 6"})
                            << Edit([](UndoTest& t) { t.form->Button_Delete->click(); });
    QTest::newRow("up") << QStringLiteral("&Undo Move 2 Images Up")
                        << QStringList({"b.jpg 9*", "e.jpg 6", "a.jpg 2*", "d.jpg 6", "c.jpg 6"})
                        << Edit([](UndoTest& t) { t.form->Button_Up->click(); });
    QTest::newRow("down") << QStringLiteral("&Undo Move 2 Images Down")
                          << QStringList({"e.jpg 6", "d.jpg 6", "b.jpg 9*", "c.jpg 6", "a.jpg 2*"})
                          << Edit([](UndoTest& t) { t.form->Button_Down->click(); });
    QTest::newRow("drag") << QStringLiteral("&Undo Move 2 Images")
                          << QStringList({"e.jpg 6", "d.jpg 6", "c.jpg 6", "b.jpg 9*", "a.jpg 2*"})
                          << Edit([](UndoTest& t) {
                               std::unique_ptr<QMimeData> data(t.Model()->mimeData(
                                   {t.Model()->index(1, 0), t.Model()->index(3, 0)}));
                               QVERIFY(t.Model()->dropMimeData(data.get(), Qt::MoveAction, 5, 0,
                                                               QModelIndex()));
                             });
    QTest::newRow("delay") << QStringLiteral("&Undo Change Delay of 2 Images")
                           << QStringList({"e.jpg 6", "b.jpg 4*", "d.jpg 6", "a.jpg 4*", "c.jpg 6"})
                           << Edit([](UndoTest& t) {
                                t.dialogs.DelayTyped = QStringLiteral("4");
                                t.form->Button_Change->click();
                              });
    QTest::newRow("sort") << QStringLiteral("&Undo Sort by Name")
                          << QStringList({"a.jpg 2*", "b.jpg 9*", "c.jpg 6", "d.jpg 6", "e.jpg 6"})
                          << Edit([](UndoTest& t) { t.form->Action_SortByName->trigger(); });
  }

  void EditsUndoAndRedoExactly() {
    QFETCH(QString, undoText);
    QFETCH(QStringList, after);
    QFETCH(std::function<void(UndoTest&)>, edit);
    StartList();
    const ListState before = State();
    const int steps = form->UndoStack().count();
    edit(*this);
    const ListState edited = State();
    QCOMPARE(edited.Shown, after);
    QCOMPARE(form->UndoStack().count(), steps + 1);
    QCOMPARE(form->Action_Undo->text(), undoText);
    Undo();
    QCOMPARE(State(), before);
    QCOMPARE(form->Images().SelectedRows(), (std::vector<int>{1, 3}));
    QVERIFY(form->Action_Redo->isEnabled());
    Redo();
    QCOMPARE(State(), edited);
    // Back to the start, step by step: the first addition is undone last.
    while (form->UndoStack().canUndo()) Undo();
    QCOMPARE(form->Images().Count(), 0);
    QVERIFY(!form->Action_Undo->isEnabled());
  }

  // A run of changes to one field is one step; each undo puts the
  // controls back, and with them the show's settings.
  void OptionChangesUndoAndRedo() {
    const SlideShowSettings start = form->Settings();
    QSpinBox* width = form->Edit_Width;
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("1280"));
    QCOMPARE(width->value(), 1280);
    form->Check_Center->click();
    dialogs.Colour = 0x336699;
    form->Button_Background->click();
    const SlideShowSettings changed = form->Settings();
    QCOMPARE(form->UndoStack().count(), 3);
    QCOMPARE(form->Action_Undo->text(), QStringLiteral("&Undo Change Background"));
    QVERIFY(form->IsModified());

    // A new show centres its slides: the click turned that off.
    Undo();
    QCOMPARE(form->Button_Background->text(), QStringLiteral("#000000"));
    QVERIFY(!form->Check_Center->isChecked());
    Undo();
    QVERIFY(form->Check_Center->isChecked());
    QCOMPARE(form->Action_Undo->text(), QStringLiteral("&Undo Change Stage Size"));
    Undo();
    QCOMPARE(width->value(), 1024);
    QCOMPARE(SettingLines(form->Settings()), SettingLines(start));
    QVERIFY(!form->IsModified());

    for (int i = 0; i < 3; ++i) Redo();
    QCOMPARE(width->value(), 1280);
    QCOMPARE(SettingLines(form->Settings()), SettingLines(changed));
  }

  // Saving marks the show unchanged; undoing back to that state is no
  // change, and the title's mark goes and comes with it.
  void ModifiedFollowsUndoToTheSavedState() {
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    QVERIFY(form->IsModified());
    QCOMPARE(ShownTitle(*form), QStringLiteral("*Untitled \u2013 Pelmora SlideShow Maker"));
    dialogs.ShowToSave = Local(InDir("trip.show"));
    form->Action_SaveAs->trigger();
    QVERIFY(!form->IsModified());
    QCOMPARE(ShownTitle(*form), QStringLiteral("trip.show \u2013 Pelmora SlideShow Maker"));

    SelectRows(*form, {0});
    form->Button_Delete->click();
    QVERIFY(form->IsModified());
    QCOMPARE(ShownTitle(*form), QStringLiteral("*trip.show \u2013 Pelmora SlideShow Maker"));
    Undo();
    QVERIFY(!form->IsModified());
    QCOMPARE(ShownTitle(*form), QStringLiteral("trip.show \u2013 Pelmora SlideShow Maker"));
    // Before the saved state is a change too.
    Undo();
    QVERIFY(form->IsModified());
    QCOMPARE(form->Images().Count(), 0);
    Redo();
    QVERIFY(!form->IsModified());
    // Nothing to lose: closing asks nothing.
    form->close();
    QCOMPARE(dialogs.SaveChangesAsked, 0);
  }

  // Ctrl+Z and Ctrl+Shift+Z work wherever the focus is in the window.
  void KeysUndoAndRedo() {
    StartList();
    const ListState before = State();
    form->Button_Delete->click();
    const ListState deleted = State();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->ListView_Images->setFocus();
    QTest::keyClick(form->ListView_Images, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(State(), before);
    QTest::keyClick(form->ListView_Images, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(State(), deleted);
  }

  // The list hears of rows inserted, removed and moved, and of a sort as a
  // new layout; never of a reset.
  void TableTellsRowLevelChanges() {
    StartList();
    QSignalSpy inserted(Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(Model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy moved(Model(), &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(Model(), &QAbstractItemModel::modelReset);
    QSignalSpy layout(Model(), &QAbstractItemModel::layoutChanged);

    AddImages({"/p/f.jpg", "/p/g.jpg"});
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 5);
    QCOMPARE(inserted.at(0).at(2).toInt(), 6);

    SelectRows(*form, {1, 3, 4});  // two blocks
    form->Button_Delete->click();
    QCOMPARE(removed.count(), 2);
    Undo();
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(form->Images().Count(), 7);

    SelectRows(*form, {2});
    form->Button_Up->click();
    QCOMPARE(moved.count(), 1);
    std::unique_ptr<QMimeData> data(Model()->mimeData({Model()->index(0, 0)}));
    QVERIFY(Model()->dropMimeData(data.get(), Qt::MoveAction, 7, 0, QModelIndex()));
    QCOMPARE(moved.count(), 2);  // rows that stand together move as one block
    QVERIFY(Model()->moveRows(QModelIndex(), 0, 2, QModelIndex(), 4));
    QCOMPARE(moved.count(), 3);
    Undo();
    Undo();

    form->Action_SortByName->trigger();
    QCOMPARE(layout.count(), 1);
    QCOMPARE(reset.count(), 0);
  }

  // No edit scrolls the list away from where the user left it.
  void UndoAndRedoKeepTheScrollPosition() {
    QStringList paths;
    for (int i = 0; i < 300; ++i)
      paths << QStringLiteral("/p/%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    AddImages(paths);
    auto* list = form->ListView_Images;
    QScrollBar* bar = list->verticalScrollBar();
    QVERIFY(bar->maximum() > 100);
    bar->setValue(bar->maximum() / 2);
    const int scrolled = bar->value();
    const int row = list->indexAt(list->viewport()->rect().center()).row();
    SelectRows(*form, {row, row + 1});
    form->Button_Delete->click();
    QCOMPARE(bar->value(), scrolled);
    Undo();
    QCOMPARE(bar->value(), scrolled);
    Redo();
    QCOMPARE(bar->value(), scrolled);
    AddImages({"/q/new.jpg"});
    QCOMPARE(bar->value(), scrolled);
    Undo();
    QCOMPARE(bar->value(), scrolled);
    SelectRows(*form, {row});
    form->Button_Down->click();
    Undo();
    QCOMPARE(bar->value(), scrolled);
  }

  // A folder of a thousand files is in the list at once; their headers are
  // read afterwards, off the window thread.
  void FolderOfManyFilesComesInBeforeItsFilesAreRead() {
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("many")));
    for (int i = 0; i < 1000; ++i) {
      QFile file(InDir(QStringLiteral("many/%1.png").arg(i).toUtf8().constData()));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    dialogs.Folder = Local(InDir("many"));
    form->Button_AddFolder->click();
    QCOMPARE(form->Images().Count(), 1000);
    QVERIFY(form->Facts().Checking());
    QCOMPARE(Model()->index(999, TImageTable::SizeColumn).data().toString(),
             QStringLiteral("\u2026"));
    QVERIFY2(form->Label_Status->text().contains(QStringLiteral("checking the files")),
             qPrintable(form->Label_Status->text()));
    WaitForChecks();
    QVERIFY(!form->Facts().Checking());
    QCOMPARE(Model()->index(999, TImageTable::SizeColumn).data().toString(),
             QStringLiteral("cannot be read"));
  }
};

int RunUndoTests(int argc, char** argv) {
  UndoTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "UndoTest.moc"
