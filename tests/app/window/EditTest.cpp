// The main window's buttons edit the image list and the list view shows it:
// each case presses buttons and reads the list view's rows and selection.
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "FakeDialogs.h"
#include "app/window/Main.h"

namespace {

// "name delay" per row, "*" after the selected one.
QStringList Shown(const TFormMain& form) {
  QStringList rows;
  QTreeWidget* list = form.ListView_Images;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    rows << item->text(0) + QLatin1Char(' ') + item->text(1) + (item->isSelected() ? "*" : "");
  }
  return rows;
}

void SelectRow(TFormMain& form, int row) {
  form.ListView_Images->setCurrentItem(form.ListView_Images->topLevelItem(row));
}

}  // namespace

class EditTest : public QObject {
  Q_OBJECT

  FakeDialogs dialogs;
  std::unique_ptr<SlideShowWindows> windows;
  TFormMain* form = nullptr;

  void AddThree() {
    dialogs.Images = std::vector<std::string>{"/p/a.jpg", "/p/b.png", "/q/c.gif"};
    form->Button_Add->click();
  }

 private slots:
  void init() {
    dialogs = FakeDialogs();
    windows = std::make_unique<SlideShowWindows>(dialogs);
    form = windows->FormMain.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }
  void cleanup() { windows.reset(); }

  void AddFilesAppendsRowsWithSixSeconds() {
    AddThree();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 6", "c.gif 6"}));
    QCOMPARE(dialogs.OpenedFrom, QDir::currentPath().toStdString());
    QCOMPARE(form->Images().Rows()[2].Folder, std::string("/q/"));
    dialogs.Images = std::nullopt;
    form->Button_Add->click();
    QCOMPARE(form->Images().Count(), 3);
  }

  void ListViewSelectionReachesTheList() {
    AddThree();
    SelectRow(*form, 1);
    QCOMPARE(form->Images().Selected(), 1);
    form->ListView_Images->clearSelection();
    QCOMPARE(form->Images().Selected(), -1);
  }

  void ChangeShowsTheNewDelayAndCancelKeepsIt() {
    AddThree();
    SelectRow(*form, 1);
    dialogs.DelayTyped = QStringLiteral("10");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayOffered, 6);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 10*", "c.gif 6"}));

    dialogs.DelayTyped = std::nullopt;
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayOffered, 10);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 10*", "c.gif 6"}));

    // The delay field takes only digits, and none that would leave 1..10000.
    dialogs.DelayTyped = QStringLiteral("x99999");
    form->Button_Change->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 9999*", "c.gif 6"}));
  }

  void ChangeWithoutSelectionShowsNoDialog() {
    AddThree();
    dialogs.DelayTyped = QStringLiteral("3");
    form->Button_Change->click();
    QCOMPARE(dialogs.DelayOffered, 0);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "b.png 6", "c.gif 6"}));
  }

  void DeleteSelectsTheRowThatTookItsPlace() {
    AddThree();
    SelectRow(*form, 1);
    form->Button_Delete->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "c.gif 6*"}));
    form->Button_Delete->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*"}));
    form->Button_Delete->click();
    QCOMPARE(Shown(*form), QStringList());
    QCOMPARE(form->Images().Selected(), -1);
  }

  void UpAndDownMoveTheSelectedRow() {
    AddThree();
    SelectRow(*form, 0);
    form->Button_Up->click();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6*", "b.png 6", "c.gif 6"}));
    form->Button_Down->click();
    form->Button_Down->click();
    QCOMPARE(Shown(*form), QStringList({"b.png 6", "c.gif 6", "a.jpg 6*"}));
    QCOMPARE(form->ListView_Images->currentItem(), form->ListView_Images->topLevelItem(2));
    form->Button_Down->click();
    QCOMPARE(Shown(*form), QStringList({"b.png 6", "c.gif 6", "a.jpg 6*"}));
    form->Button_Up->click();
    QCOMPARE(Shown(*form), QStringList({"b.png 6", "a.jpg 6*", "c.gif 6"}));
  }

  void AddFolderAppendsTheImagesFound() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    for (const char* name : {"one.png", "notes.txt", "sub/two.gif"}) {
      QFile file(dir.filePath(QString::fromLatin1(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    AddThree();
    dialogs.Folder = QFile::encodeName(dir.path()).toStdString();
    form->Button_AddFolder->click();
    QCOMPARE(Shown(*form),
             QStringList({"a.jpg 6", "b.png 6", "c.gif 6", "one.png 6", "two.gif 6"}));
    QCOMPARE(form->Images().Rows()[4].Folder,
             QFile::encodeName(dir.filePath(QStringLiteral("sub/"))).toStdString());
  }

  void AddFolderCancelledAddsNothing() {
    dialogs.Folder = std::nullopt;
    form->Button_AddFolder->click();
    QCOMPARE(form->Images().Count(), 0);
  }

  void ResultFileComesOnlyFromTheSaveDialog() {
    dialogs.ResultFile = std::nullopt;
    form->Button_ResultFile->click();
    QCOMPARE(form->Edit_ResultFile->text(), QStringLiteral("SlideShow.swf"));
    dialogs.ResultFile = "/home/me/Movies/Holiday.swf";
    form->Button_ResultFile->click();
    QCOMPARE(form->Edit_ResultFile->text(), QStringLiteral("/home/me/Movies/Holiday.swf"));
  }

  // Whatever is typed, the stage fields hold a whole number in 32..10000.
  void StageFieldsKeepValidNumbers() {
    QSpinBox* width = form->Edit_Width;
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("abc"));
    QCOMPARE(width->value(), 1024);
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("5"));
    QTest::keyClick(width, Qt::Key_Return);
    QCOMPARE(width->value(), 32);
    QCOMPARE(width->text(), QStringLiteral("32"));
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("99999"));
    QTest::keyClick(width, Qt::Key_Return);
    QVERIFY(width->value() >= 32 && width->value() <= 10000);
  }
};

int RunEditTests(int argc, char** argv) {
  EditTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "EditTest.moc"
