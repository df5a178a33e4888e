// The desktop's habits: rows reordered with Ctrl+Up/Down, commands that
// cannot apply disabled (an empty list above all), the rows' right-click
// menu, F1 and About, Ctrl+Return for Create.
#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "WindowFixtures.h"

// Each slot gets a fresh main window, because init starts one and cleanup stops it. The slots
// check which row commands are enabled, moves with Ctrl+arrows, the rows' menu, the help pages and
// Ctrl+Return.
class HabitsTest : public WindowTest {
  Q_OBJECT

  // The row commands, as the menus and buttons offer them.
  std::vector<std::pair<const char*, bool>> Enabled() const {
    // Menu actions and their buttons are listed separately, in a fixed order, so a button enabled
    // differently from its action shows up as a wrong name list.
    return {{"SelectAll", form->Action_SelectAll->isEnabled()},
            {"Remove", form->Action_Delete->isEnabled()},
            {"RemoveButton", form->Button_Delete->isEnabled()},
            {"Change", form->Action_ChangeDelay->isEnabled()},
            {"ChangeButton", form->Button_Change->isEnabled()},
            {"Up", form->Action_MoveUp->isEnabled()},
            {"UpButton", form->Button_Up->isEnabled()},
            {"Down", form->Action_MoveDown->isEnabled()},
            {"DownButton", form->Button_Down->isEnabled()},
            {"ToStart", form->Action_MoveToStart->isEnabled()},
            {"ToEnd", form->Action_MoveToEnd->isEnabled()},
            {"SortByName", form->Action_SortByName->isEnabled()},
            {"OpenFolder", form->Action_OpenFolder->isEnabled()},
            {"Create", form->Action_Create->isEnabled()},
            {"CreateButton", form->Button_Create->isEnabled()}};
  }
  // Keeps the order of Enabled(), so comparing with a QStringList checks the order as well as
  // which commands are on.
  QStringList EnabledNames() const {
    QStringList names;
    for (const auto& [name, on] : Enabled())
      if (on) names << QString::fromLatin1(name);
    return names;
  }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  void NothingAppliesToAnEmptyList() {
    QCOMPARE(EnabledNames(), QStringList());
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"});
    SelectRows(*form, {});
    // Rows exist but none is selected, so only the commands that act on the whole list stay on.
    QCOMPARE(EnabledNames(), QStringList({"SelectAll", "SortByName", "Create", "CreateButton"}));
    SelectRows(*form, {0});
    // With row 0 selected, Up, its button and Move to Start stay off because the top row cannot
    // rise, while Down and Move to End come on.
    QCOMPARE(EnabledNames(), QStringList({"SelectAll", "Remove", "RemoveButton", "Change",
                                          "ChangeButton", "Down", "DownButton", "ToEnd",
                                          "SortByName", "OpenFolder", "Create", "CreateButton"}));
    form->Action_SelectAll->trigger();
    QCOMPARE(form->Images().SelectedRows(), (std::vector<int>{0, 1, 2}));
    form->Action_Delete->trigger();
    QCOMPARE(form->Images().Count(), 0);
    // Removing all three rows empties the list again, so even Select All and Create go back off.
    QCOMPARE(EnabledNames(), QStringList());
    // Undo brings the rows, and the commands, back.
    form->Action_Undo->trigger();
    QVERIFY(EnabledNames().contains(QStringLiteral("Remove")));
  }

  void CtrlUpAndDownMoveTheSelectedRows() {
    AddImages({"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"});
    form->ListView_Images->setFocus();
    SelectRows(*form, {1, 2});
    QTest::keyClick(form->ListView_Images, Qt::Key_Up, Qt::ControlModifier);
    // Rows 1 and 2 each rise one place, turning a,b,c,d into b,c,a,d. The * stays on b and c, the
    // rows that were selected.
    QCOMPARE(Shown(*form), QStringList({"b.jpg 6*", "c.jpg 6*", "a.jpg 6", "d.jpg 6"}));
    QTest::keyClick(form->ListView_Images, Qt::Key_Down, Qt::ControlModifier);
    // Two steps down turn b,c,a,d into a,b,c,d and then into a,d,b,c.
    QTest::keyClick(form->ListView_Images, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "d.jpg 6", "b.jpg 6*", "c.jpg 6*"}));
    // At the bottom already: nothing moves, and Down is disabled.
    QTest::keyClick(form->ListView_Images, Qt::Key_Down, Qt::ControlModifier);
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "d.jpg 6", "b.jpg 6*", "c.jpg 6*"}));
    QVERIFY(!form->Button_Down->isEnabled());
    // Ctrl+Home sends the selected pair to the top, turning a,d,b,c into b,c,a,d.
    QTest::keyClick(form->ListView_Images, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(Shown(*form), QStringList({"b.jpg 6*", "c.jpg 6*", "a.jpg 6", "d.jpg 6"}));
    // Each move is one step to undo.
    form->UndoStack().undo();
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6", "d.jpg 6", "b.jpg 6*", "c.jpg 6*"}));
  }

  void RowsHaveTheirOwnMenu() {
    QStringList entries;
    for (QAction* action : form->Menu_Rows->actions())
      if (!action->isSeparator()) entries << action->text().remove(QLatin1Char('&'));
    QCOMPARE(entries, QStringList({"Change Delay...", "Move to Start", "Move to End", "Remove",
                                   "Open Containing Folder"}));
    // With CustomContextMenu the list emits a signal instead of showing a default menu. The test
    // therefore checks the menu's entries and triggers its actions directly, without opening the
    // menu.
    QCOMPARE(form->ListView_Images->contextMenuPolicy(), Qt::CustomContextMenu);
    AddImages({"/p/a.jpg", "/p/b.jpg"});
    SelectRows(*form, {0});
    form->Action_MoveToEnd->trigger();
    // Move to End takes a from row 0 to the last row and keeps it selected.
    QCOMPARE(Shown(*form), QStringList({"b.jpg 6", "a.jpg 6*"}));
    form->Action_OpenFolder->trigger();
    // The command passes the selected image's full path, not its folder path, to ShowInFolder.
    QCOMPARE(dialogs.ShownInFolder, std::vector<std::string>{"/p/a.jpg"});
  }

  void HelpAndAbout() {
    // F1 is the Shortcuts action's key. The help text it shows is an HTML table in which each
    // command cell is followed by its key cell.
    QTest::keyClick(form, Qt::Key_F1);
    QCOMPARE(dialogs.HelpShown.size(), size_t(1));
    const QString keys = QString::fromStdString(dialogs.HelpShown[0].second);
    for (const char* line :
         {"Create Slide Show</td><td>&nbsp;&nbsp;Ctrl+Return",
          "Move Up</td><td>&nbsp;&nbsp;Ctrl+Up", "Undo</td><td>&nbsp;&nbsp;Ctrl+Z"})
      QVERIFY2(keys.contains(QString::fromLatin1(line)), line);
    form->Action_About->trigger();
    // at(1) makes a missing second help page throw inside the test rather than read past the
    // vector's end.
    const QString about = QString::fromStdString(dialogs.HelpShown.at(1).second);
    // SLIDESHOW_VERSION has to be defined by the build for this file to compile.
    QVERIFY2(about.contains(QStringLiteral(SLIDESHOW_VERSION)), qPrintable(about));
    QVERIFY2(about.contains(QStringLiteral("Ruffle player 0.")) &&
                 about.contains(QStringLiteral("MIT OR Apache-2.0")),
             qPrintable(about));
  }

  void CtrlReturnCreates() {
    // A real 16 x 16 PNG is written, because creating the show reads the image files.
    QVERIFY(WriteImage(InDir("a.png"), 16, 16, "PNG"));
    AddImages({InDir("a.png")});
    dialogs.ResultFile = Local(InDir("keys.swf"));
    // The click runs SaveResultFile, which returns the prepared path, so the build has a target
    // file.
    form->Button_ResultFile->click();
    QSignalSpy finished(form, &TFormMain::BuildFinished);
    // The keys go to the list rather than the window, so Create must also answer Ctrl+Return while
    // the list has the focus.
    QTest::keyClick(form->ListView_Images, Qt::Key_Return, Qt::ControlModifier);
    // The build ends after this call returns, so the test waits up to 60 s for BuildFinished. Its
    // first argument must be true.
    QVERIFY(finished.wait(60000));
    QVERIFY(finished.at(0).at(0).toBool());
  }
};

// qExec runs every private slot, with init before and cleanup after each one, and returns the
// number of failed tests.
int RunHabitsTests(int argc, char** argv) {
  HabitsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "HabitsTest.moc"
