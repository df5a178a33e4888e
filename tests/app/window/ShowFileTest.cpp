// Show files from the File menu: a saved show opens as it was and the
// command line builds the same movie from it as the window's Create;
// unsaved changes are asked about on New, Open and closing; the recent
// shows; the program's file arguments; and the settings a second window
// finds after the first has closed.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include "WindowFixtures.h"
#include "app/window/ResultDlg.h"

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class ShowFileTest : public WindowTest {
  Q_OBJECT

  void SaveAs(const QString& path) {
    // The fake answers the save chooser, so the path has to be set before the action is triggered.
    dialogs.ShowToSave = Local(path);
    form->Action_SaveAs->trigger();
  }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  void SavedShowOpensAndBuildsTheSameMovie() {
#ifndef SLIDESHOW_COMMAND
    // SLIDESHOW_COMMAND is a compile-time path to the command-line program; without it, the
    // comparison with the window's build cannot run.
    QSKIP("the slideshow command is not part of this build");
#else
    // A second folder holds an image outside the show's folder and is the command's working
    // folder, so relative names must resolve from the show file's own folder.
    QTemporaryDir elsewhere;
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("sub")));
    QVERIFY(WriteImage(InDir("a.png"), 90, 40, "PNG"));
    QVERIFY(WriteImage(InDir("sub/b.jpg"), 30, 60, "JPEG"));
    QVERIFY(WriteImage(elsewhere.filePath(QStringLiteral("c.png")), 16, 16, "PNG"));
    AddImages({InDir("a.png"), InDir("sub/b.jpg"), elsewhere.filePath(QStringLiteral("c.png"))});
    SelectRows(*form, {0});
    dialogs.DelayTyped = QStringLiteral("2");
    form->Button_Change->click();
    SelectRows(*form, {1, 2});
    dialogs.DelayTyped = QStringLiteral("3");
    form->Button_Change->click();
    form->Edit_Width->setValue(320);
    form->Edit_Height->setValue(240);
    dialogs.Colour = 0x203040;
    form->Button_Background->click();
    // setChecked rather than click, so that centring, which is ticked by default, ends up ticked
    // and is not toggled off.
    for (QCheckBox* check : {form->Check_Center, form->Check_NoEnlarge, form->Check_NoLoop,
                             form->Check_Motion, form->Check_Fade, form->Check_Resize})
      check->setChecked(true);
    form->Edit_FadeSeconds->setValue(0.5);
    dialogs.ResultFile = Local(InDir("window.swf"));
    form->Button_ResultFile->click();
    QVERIFY(form->IsModified());
    QVERIFY(ShownTitle(*form).startsWith(QStringLiteral("*Untitled")));

    SaveAs(InDir("holiday.show"));
    QCOMPARE(form->ShowFile(), Local(InDir("holiday.show")));
    QVERIFY(!form->IsModified());
    QCOMPARE(ShownTitle(*form), QStringLiteral("holiday.show \u2013 Pelmora SlideShow Maker"));
    const QString text = QString::fromUtf8(ReadAll(InDir("holiday.show")));
    // Paths inside the show's folder, including the result, are written relative to it, and each
    // image line is its delay, a tab, then its path.
    for (const char* line : {"#size 320x240\n", "#output window.swf\n", "#background 203040\n",
                             "#center\n", "#no-enlarge\n", "#resize\n", "#no-loop\n", "#fade 0.5\n",
                             "#motion\n", "2\ta.png\n", "3\tsub/b.jpg\n"})
      QVERIFY2(text.contains(QString::fromLatin1(line)), line);
    // The image from the other folder cannot be made relative, so its absolute path is written.
    QVERIFY(text.contains(QStringLiteral("3\t") + elsewhere.filePath(QStringLiteral("c.png"))));

    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QVERIFY(finished.wait(60000));
    // The first argument of BuildFinished is success, and the second is the message shown on
    // failure.
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    form->findChild<TFormResult*>()->close();

    QProcess command;
    command.setWorkingDirectory(elsewhere.path());
    command.start(QStringLiteral(SLIDESHOW_COMMAND),
                  {"build", QStringLiteral("@") + InDir("holiday.show"), "-o", InDir("cli.swf")});
    QVERIFY(command.waitForFinished(60000));
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());
    const QByteArray movie = ReadAll(InDir("window.swf"));
    QVERIFY(movie.size() > 100);
    QVERIFY(movie == ReadAll(InDir("cli.swf")));

    // Opened again in a new show, everything is as it was saved.
    const SlideShowSettings saved = form->Settings();
    const std::vector<ImageRow> rows = form->Images().Rows();
    form->Action_New->trigger();
    // The show was just saved, so New asks nothing.
    QCOMPARE(dialogs.SaveChangesAsked, 0);
    QCOMPARE(form->Images().Count(), 0);
    QVERIFY(form->ShowFile().empty());
    QCOMPARE(ShownTitle(*form), QStringLiteral("Pelmora SlideShow Maker"));
    dialogs.ShowToOpen = Local(InDir("holiday.show"));
    form->Action_Open->trigger();
    // The open chooser starts in the folder of the show last used.
    QCOMPARE(dialogs.ShowOpenedFrom, Local(dir->path()));
    QCOMPARE(form->ShowFile(), Local(InDir("holiday.show")));
    QVERIFY(!form->IsModified());
    QCOMPARE(SettingLines(form->Settings()), SettingLines(saved));
    QCOMPARE(form->Images().Count(), 3);
    // Each row must come back with the same full path and delay, in the same order.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      QCOMPARE(form->Images().Rows()[i].FullPath(), rows[i].FullPath());
      QCOMPARE(form->Images().Rows()[i].Delay, rows[i].Delay);
    }
    QCOMPARE(form->RecentShows(), QStringList({InDir("holiday.show")}));
#endif
  }

  // What the window cannot set (a quality, a frame rate, twice-size
  // reduction) survives opening and saving.
  void OptionsWithoutControlsAreKept() {
    // The show is written by hand with options that have no control in the window: quality, frame
    // rate, a twice-size resize and skip-unreadable.
    QVERIFY(WriteBytes(InDir("plain.show"),
                       "# made by hand\n#quality 70\n#fps 25\n#resize 2x\n#skip-unreadable\n"
                       "4\tx.png\n"));
    QVERIFY(form->OpenShowFile(Local(InDir("plain.show"))));
    QCOMPARE(form->Settings().FramesPerSecond, 25);
    // The factor 2 still ticks the Resize box.
    QVERIFY(form->Check_Resize->isChecked());
    QCOMPARE(Shown(*form), QStringList({"x.png 4*"}));
    // A change is needed so that saving writes the file again; the kept options must be written
    // out alongside it.
    form->Check_Center->click();
    QVERIFY(form->FileSave());
    const QString text = QString::fromUtf8(ReadAll(InDir("plain.show")));
    for (const char* line : {"#quality 70\n", "#fps 25\n", "#resize 2x\n", "#skip-unreadable\n",
                             "#center\n", "4\tx.png\n"})
      QVERIFY2(text.contains(QString::fromLatin1(line)), line);
  }

  void ABadShowIsReportedAndChangesNothing() {
    AddImages({"/p/a.jpg"});
    // The show must be rejected with a single error naming the file and ":1", and the window's
    // current list must stay as it was.
    QVERIFY(WriteBytes(InDir("bad.show"), "#size 5x5\na.png\n"));
    QVERIFY(!form->OpenShowFile(Local(InDir("bad.show"))));
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QVERIFY2(dialogs.Errors[0].find("bad.show:1") != std::string::npos, dialogs.Errors[0].c_str());
    // A show that does not exist is a second error, and it also changes nothing.
    QVERIFY(!form->OpenShowFile(Local(InDir("none.show"))));
    QCOMPARE(dialogs.Errors.size(), size_t(2));
    QCOMPARE(Shown(*form), QStringList({"a.jpg 6"}));
    QVERIFY(form->ShowFile().empty());
    QVERIFY(form->RecentShows().isEmpty());
  }

  // New, Open and closing each ask once about unsaved changes, and Cancel stops all three.
  void UnsavedChangesAreAskedAbout() {
    // An empty new show has nothing to lose.
    QVERIFY(form->close());
    QCOMPARE(dialogs.SaveChangesAsked, 0);
    form->show();

    AddImages({"/p/a.jpg", "/p/b.jpg"});
    dialogs.SaveChanges = SaveChangesAnswer::Cancel;
    form->Action_New->trigger();
    QCOMPARE(dialogs.SaveChangesAsked, 1);
    QCOMPARE(dialogs.SaveChangesName, std::string("Untitled"));
    QCOMPARE(form->Images().Count(), 2);
    dialogs.ShowToOpen = Local(InDir("other.show"));
    form->Action_Open->trigger();
    QCOMPARE(dialogs.SaveChangesAsked, 2);
    QVERIFY(dialogs.ShowOpenedFrom.empty());  // the chooser never came
    // close returns false when the question is cancelled, and the window stays shown.
    QVERIFY(!form->close());
    QCOMPARE(dialogs.SaveChangesAsked, 3);
    QVERIFY(form->isVisible());

    // "Save" saves first (asking where), then goes on.
    dialogs.SaveChanges = SaveChangesAnswer::Save;
    dialogs.ShowToSave = Local(InDir("kept.show"));
    form->Action_New->trigger();
    QCOMPARE(dialogs.SaveChangesAsked, 4);
    QVERIFY(QFileInfo::exists(InDir("kept.show")));
    QCOMPARE(form->Images().Count(), 0);
    // A show with a file saves there without asking where.
    form->OpenShowFile(Local(InDir("kept.show")));
    SelectRows(*form, {0});
    form->Button_Delete->click();
    QCOMPARE(ShownTitle(*form), QStringLiteral("*kept.show \u2013 Pelmora SlideShow Maker"));
    dialogs.SaveChanges = SaveChangesAnswer::Save;
    QVERIFY(form->FileSave());
    // One tab means one image line: the two-row show lost a row before this save.
    QCOMPARE(ReadAll(InDir("kept.show")).count('\t'), 1);
    form->Button_Delete->click();
    dialogs.SaveChanges = SaveChangesAnswer::Discard;
    QVERIFY(form->close());
    // Discard closes without writing, so the file still has the single row.
    QCOMPARE(ReadAll(InDir("kept.show")).count('\t'), 1);
  }

  // Ten saves to ten files leave the eight newest, newest first: show10 down to show3, so show1
  // and show2 have dropped out.
  void RecentShowsKeepTheLastEight() {
    for (int i = 1; i <= 10; ++i) {
      AddImages({QStringLiteral("/p/%1.jpg").arg(i)});
      SaveAs(InDir(QStringLiteral("show%1.show").arg(i)));
    }
    QCOMPARE(form->RecentShows().size(), 8);
    QCOMPARE(form->RecentShows().first(), InDir("show10.show"));
    QCOMPARE(form->RecentShows().last(), InDir("show3.show"));
    QVERIFY(form->Menu_Recent->isEnabled());
    // Only menu actions carrying a path in their data are counted as entries.
    QList<QAction*> entries;
    for (QAction* action : form->Menu_Recent->actions())
      if (action->data().isValid()) entries << action;
    QCOMPARE(entries.size(), 8);
    // Entry 2 is show8, after show10 and show9.
    QCOMPARE(entries[2]->data().toString(), InDir("show8.show"));
    entries[2]->trigger();
    QCOMPARE(form->ShowFile(), Local(InDir("show8.show")));
    // Each save added one image to the same list, so show8 holds eight.
    QCOMPARE(form->Images().Count(), 8);
    QCOMPARE(form->RecentShows().first(), InDir("show8.show"));
    // A show gone from the disk leaves the list when it cannot be opened.
    QVERIFY(QFile::remove(InDir("show5.show")));
    QAction* gone = nullptr;
    for (QAction* action : form->Menu_Recent->actions())
      if (action->data().toString() == InDir("show5.show")) gone = action;
    QVERIFY(gone);
    gone->trigger();
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QVERIFY(!form->RecentShows().contains(InDir("show5.show")));
    QCOMPARE(form->ShowFile(), Local(InDir("show8.show")));
  }

  void ArgumentsOpenShowsAndAddImages() {
    QVERIFY(WriteBytes(InDir("trip.show"), "#center\n5\tone.png\n"));
    QVERIFY(WriteBytes(InDir("trip.list"), "7\ttwo.png\n"));
    QVERIFY(QDir(dir->path()).mkdir(QStringLiteral("photos")));
    QVERIFY(WriteImage(InDir("photos/p2.png"), 8, 8, "PNG"));
    QVERIFY(WriteImage(InDir("photos/p10.png"), 8, 8, "PNG"));
    // A show file given as an argument opens as the current show, with its options applied.
    form->OpenArguments({InDir("trip.show")});
    QCOMPARE(form->ShowFile(), Local(InDir("trip.show")));
    QVERIFY(form->Check_Center->isChecked());
    // The first slide is selected, so that the preview shows it.
    QCOMPARE(Shown(*form), QStringList({"one.png 5*"}));
    // Any file that is not an image is a show.
    form->OpenArguments({InDir("trip.list")});
    QCOMPARE(Shown(*form), QStringList({"two.png 7*"}));
    // Images, a folder and an image that does not exist are all added after the rows already
    // there; the folder's files come in numeric name order, p2 before p10, and the upper-case
    // extension still counts as an image.
    form->OpenArguments({InDir("photos/p2.png"), InDir("photos"), InDir("three.JPG")});
    QCOMPARE(Shown(*form), QStringList({"two.png 7*", "p2.png 6", "p10.png 6", "three.JPG 6"}));
    dialogs.SaveChanges = SaveChangesAnswer::Discard;
    form->Action_New->trigger();
    // Adding to an empty show selects the first new row.
    form->OpenArguments({InDir("photos")});
    QCOMPARE(Shown(*form), QStringList({"p2.png 6*", "p10.png 6"}));
    QVERIFY(dialogs.Errors.empty());
    form->OpenArguments({InDir("nothing.show")});
    QCOMPARE(dialogs.Errors.size(), size_t(1));
  }

  // A second window starts where the first one left off.
  void SettingsRestoredInASecondWindow() {
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("pics/more")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("tunes")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("shows")));
    AddImages({InDir("pics/a.png")});
    dialogs.Folder = Local(InDir("pics/more"));
    form->Button_AddFolder->click();
    QVERIFY(WriteWave(InDir("tunes/theme.wav")));
    dialogs.Music = Local(InDir("tunes/theme.wav"));
    form->Button_Music->click();
    SaveAs(InDir("shows/trip.show"));
    form->Combo_StageSize->setCurrentIndex(3);
    dialogs.Colour = 0x112233;
    form->Button_Background->click();
    form->Check_Center->click();
    form->Check_NoLoop->click();
    form->Check_Fade->click();
    form->Edit_FadeSeconds->setValue(2);
    dialogs.ResultFile = Local(InDir("out/trip.mp4"));
    form->Button_ResultFile->click();
    // The size is grown beyond the minimum so that restoring it can be told apart from a default
    // size.
    form->resize(form->minimumSizeHint() + QSize(123, 77));
    const QSize size = form->size();
    const SlideShowSettings settings = form->Settings();
    dialogs.SaveChanges = SaveChangesAnswer::Discard;
    QVERIFY(form->close());
    // The first window is destroyed before the second is built, so only what it left behind can
    // reach the second.
    windows.reset();

    // A fresh fake records where the second window's choosers start.
    FakeDialogs second;
    SlideShowWindows again(second);
    TFormMain& next = *again.FormMain;
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.size(), size);
    // Everything but the result, which is each show's own: a new one
    // starts with the default.
    SlideShowSettings expected = settings;
    // The result path is taken from the new window, since each show has its own; everything else
    // must match.
    expected.ResultFile = next.Settings().ResultFile;
    QCOMPARE(SettingLines(next.Settings()), SettingLines(expected));
    QCOMPARE(next.Combo_StageSize->currentIndex(), 3);
    QCOMPARE(next.Edit_Music->text(), InDir("tunes/theme.wav"));
    QVERIFY(next.Edit_ResultFile->text() != InDir("out/trip.mp4"));
    QVERIFY(next.Edit_ResultFile->text().endsWith(QStringLiteral("/SlideShow.swf")));
    QCOMPARE(next.Images().Count(), 0);  // the list itself is the show's
    QCOMPARE(next.RecentShows(), QStringList({InDir("shows/trip.show")}));
    // Each chooser starts in the last folder used for its kind: images in pics, folders in
    // pics/more, music in tunes, shows in shows.
    next.Button_Add->click();
    QCOMPARE(second.OpenedFrom, Local(InDir("pics")));
    next.Button_AddFolder->click();
    QCOMPARE(second.FolderFrom, Local(InDir("pics/more")));
    next.Button_Music->click();
    QCOMPARE(second.MusicFrom, Local(InDir("tunes")));
    next.Action_Open->trigger();
    QCOMPARE(second.ShowOpenedFrom, Local(InDir("shows")));
    QVERIFY(!next.IsModified());
  }
};

int RunShowFileTests(int argc, char** argv) {
  ShowFileTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ShowFileTest.moc"
