// "Create": the building window shows while the movie is built off the window
// thread, the finished movie is the one the command line writes for the same
// rows and the result dialog tells of it; a failed build reports its message
// and gives the window back; unreadable rows are left out only when the user
// agrees; Cancel, and closing the window, stop the build with nothing
// written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "WindowFixtures.h"
#include "app/window/ResultDlg.h"

class CreateTest : public WindowTest {
  Q_OBJECT

  TFormBuilding* building = nullptr;

  void ChooseResultFile(const QString& path) {
    dialogs.ResultFile = Local(path);
    form->Button_ResultFile->click();
  }

  QStringList FilesInDir() const {
    return QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  }

  // Enough pictures that a build takes a while.
  QStringList ManyImages(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i) {
      const QString path = InDir(QStringLiteral("many%1.png").arg(i));
      if (!WriteImage(path, 320, 240, "PNG")) return {};
      paths << path;
    }
    return paths;
  }

 private slots:
  void init() {
    StartWindow();
    building = windows->FormBuilding.get();
  }
  void cleanup() { StopWindow(); }

  void CreateWritesTheSameMovieAsTheCommandLine() {
#ifndef SLIDESHOW_COMMAND
    QSKIP("the slideshow command is not part of this build");
#else
    QVERIFY(WriteImage(InDir("wide.png"), 80, 40, "PNG"));
    QVERIFY(WriteImage(InDir("tall.jpg"), 30, 50, "JPEG"));
    AddImages({InDir("wide.png"), InDir("tall.jpg")});
    SelectRows(*form, {0, 1});
    dialogs.DelayTyped = QStringLiteral("3");
    form->Button_Change->click();
    form->Edit_Width->setValue(640);
    form->Edit_Height->setValue(480);
    ChooseResultFile(InDir("window.swf"));

    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    // While the build runs the window is disabled and the building window
    // shows; closing asks whether to stop the build, and "no" keeps both.
    QVERIFY(!form->isEnabled());
    QVERIFY(building->isVisible());
    QVERIFY(!form->close());
    QCOMPARE(dialogs.CancelBuildAsked, 1);
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(dialogs.Errors.empty());
    QVERIFY(dialogs.LeaveOutAsked == 0);
    QVERIFY(form->isEnabled());
    QVERIFY(form->isVisible());
    QVERIFY(!building->isVisible());
    // The build's progress reached the building window before it was hidden.
    QCOMPARE(building->ProgressBar->value(), 100);
    // The result dialog tells what was saved and offers to play it; nothing
    // is opened by itself.
    auto* result = form->findChild<TFormResult*>(QStringLiteral("ResultDialog"));
    QVERIFY(result);
    QVERIFY(result->isVisible());
    QCOMPARE(result->Label_Saved->text(), QStringLiteral("Saved window.swf"));
    QCOMPARE(result->Label_Folder->text(), QFileInfo(InDir("window.swf")).absolutePath());
    QCOMPARE(result->Label_Images->text(), QStringLiteral("2"));
    QCOMPARE(result->Label_RunningTime->text(), QStringLiteral("0:06"));  // 121 frames at 20/s
    QCOMPARE(result->Movie().Bytes, uint64_t(QFileInfo(InDir("window.swf")).size()));
    QVERIFY(dialogs.Opened.empty());
    const std::string saved = Local(InDir("window.swf"));
    result->Button_Play->click();
    QCOMPARE(dialogs.Played, std::vector<std::string>{saved});
    result->Button_ShowInFolder->click();
    QCOMPARE(dialogs.ShownInFolder, std::vector<std::string>{saved});
    result->Button_Close->click();
    QVERIFY(!result->isVisible());
    QCOMPARE(Shown(*form), QStringList({"wide.png 3*", "tall.jpg 3*"}));
    QVERIFY2(form->Label_Status->text().endsWith(QStringLiteral("Wrote window.swf")),
             qPrintable(form->Label_Status->text()));

    QProcess command;
    command.start(QStringLiteral(SLIDESHOW_COMMAND),
                  {"build", "-o", InDir("command.swf"), "-s", "640x480", "-d", "3", "--center",
                   InDir("wide.png"), InDir("tall.jpg")});
    QVERIFY(command.waitForFinished(60000));
    QVERIFY2(command.exitCode() == 0, command.readAllStandardError().constData());

    QFile fromWindow(InDir("window.swf"));
    QFile fromCommand(InDir("command.swf"));
    QVERIFY(fromWindow.open(QIODevice::ReadOnly));
    QVERIFY(fromCommand.open(QIODevice::ReadOnly));
    const QByteArray movie = fromWindow.readAll();
    QVERIFY(movie.startsWith("FWS"));
    QCOMPARE(movie.toHex(' '), fromCommand.readAll().toHex(' '));
#endif
  }

  // A result named .mp4 is a video; the result dialog takes the running
  // time from the build.
  void CreateWritesAVideo() {
    QVERIFY(WriteImage(InDir("a.png"), 64, 48, "PNG", Qt::red));
    QVERIFY(WriteImage(InDir("b.png"), 48, 64, "PNG", Qt::blue));
    AddImages({InDir("a.png"), InDir("b.png")});
    SelectRows(*form, {0, 1});
    dialogs.DelayTyped = QStringLiteral("1");
    form->Button_Change->click();
    form->Edit_Width->setValue(64);
    form->Edit_Height->setValue(48);
    ChooseResultFile(InDir("trip.mp4"));
    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QVERIFY(finished.wait(120000));
    const QString message = finished.at(0).at(1).toString();
    if (message.contains(QStringLiteral("not built in"))) {
      // The core was built without video export: the window handed it the
      // video's name all the same.
      QVERIFY(message.contains(InDir("trip.mp4")));
      QSKIP("video export is not part of this build");
    }
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(message));
    QFile video(InDir("trip.mp4"));
    QVERIFY(video.open(QIODevice::ReadOnly));
    QCOMPARE(video.read(12).mid(4, 4), QByteArray("ftyp"));
    auto* result = form->findChild<TFormResult*>(QStringLiteral("ResultDialog"));
    QVERIFY(result);
    QCOMPARE(result->Label_Saved->text(), QStringLiteral("Saved trip.mp4"));
    QCOMPARE(result->Label_RunningTime->text(), QStringLiteral("0:02"));  // 41 frames at 20/s
    QCOMPARE(result->Label_Images->text(), QStringLiteral("2"));
  }

  // A file whose header reads well but whose pixels do not: the build
  // fails, says why and leaves the window as it was.
  void FailingBuildShowsItsMessageAndGivesTheWindowBack() {
    QVERIFY(WriteImage(InDir("good.png"), 20, 20, "PNG"));
    QVERIFY(WriteImage(InDir("cut.png"), 64, 64, "PNG"));
    QFile cut(InDir("cut.png"));
    QVERIFY(cut.resize(60));
    AddImages({InDir("good.png"), InDir("cut.png")});
    WaitForChecks();
    QVERIFY(!form->Table().IsUnreadable(1));
    SelectRows(*form, {1});
    ChooseResultFile(InDir("never.swf"));

    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QVERIFY(!form->isEnabled());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QVERIFY2(dialogs.Errors[0].find("cut.png") != std::string::npos, dialogs.Errors[0].c_str());
    QCOMPARE(finished.at(0).at(1).toString().toStdString(), dialogs.Errors[0]);
    QVERIFY(dialogs.Opened.empty());
    QVERIFY(!form->findChild<TFormResult*>());
    QVERIFY(form->isEnabled());
    QVERIFY(!building->isVisible());
    QVERIFY(!QFileInfo::exists(InDir("never.swf")));
    // The list is as it was, selection included.
    QCOMPARE(Shown(*form), QStringList({"good.png 6", "cut.png 6*"}));
    QCOMPARE(form->Images().Selected(), 1);
  }

  // Rows marked as unreadable are left out of the build only when the user
  // agrees; they stay in the list.
  void UnreadableRowsAreLeftOutOnRequest() {
    QVERIFY(WriteImage(InDir("good.png"), 40, 30, "PNG"));
    QVERIFY(WriteBytes(InDir("text.png"), "just words"));
    AddImages({InDir("good.png"), InDir("missing.jpg"), InDir("text.png")});
    ChooseResultFile(InDir("show.swf"));

    dialogs.LeaveOut = false;
    form->Button_Create->click();
    QCOMPARE(dialogs.LeaveOutAsked, 1);
    QCOMPARE(dialogs.LeaveOutCount, 2);
    QVERIFY2(dialogs.LeaveOutDetails.find("missing.jpg") != std::string::npos &&
                 dialogs.LeaveOutDetails.find("text.png") != std::string::npos,
             dialogs.LeaveOutDetails.c_str());
    QVERIFY(!form->IsBuilding());
    QVERIFY(!building->isVisible());
    QVERIFY(form->isEnabled());
    QVERIFY(!QFileInfo::exists(InDir("show.swf")));

    dialogs.LeaveOut = true;
    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QCOMPARE(dialogs.LeaveOutAsked, 2);
    QVERIFY(finished.wait(60000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    auto* result = form->findChild<TFormResult*>(QStringLiteral("ResultDialog"));
    QVERIFY(result);
    QCOMPARE(result->Label_Images->text(), QStringLiteral("1"));
    QCOMPARE(form->Images().Count(), 3);
    QVERIFY(form->Table().IsUnreadable(1) && form->Table().IsUnreadable(2));
    delete result;

    // A file mended since it was marked is read again at Create.
    QVERIFY(WriteImage(InDir("missing.jpg"), 20, 20, "JPEG"));
    QVERIFY(WriteImage(InDir("text.png"), 20, 20, "PNG"));
    QSignalSpy again(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QCOMPARE(dialogs.LeaveOutAsked, 2);
    QVERIFY(again.wait(60000));
    result = form->findChild<TFormResult*>(QStringLiteral("ResultDialog"));
    QVERIFY(result);
    QCOMPARE(result->Label_Images->text(), QStringLiteral("3"));
    QVERIFY(!form->Table().IsUnreadable(1));
  }

  void NothingReadableIsAnError() {
    AddImages({InDir("missing.png"), InDir("gone.jpg")});
    ChooseResultFile(InDir("show.swf"));
    dialogs.LeaveOut = true;
    form->Button_Create->click();
    QCOMPARE(dialogs.LeaveOutAsked, 0);
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QVERIFY(dialogs.Errors[0].find("None of the images can be read") != std::string::npos);
    QVERIFY(!form->IsBuilding());
    QVERIFY(!QFileInfo::exists(InDir("show.swf")));
  }

  // Cancel stops the build: no new file, an old result untouched, no stray
  // temporary file.
  void CancelLeavesNoFile() {
    const QStringList images = ManyImages(40);
    QVERIFY(!images.isEmpty());
    AddImages(images);
    // The old movie is replaced only once asked about (and cancelled here).
    dialogs.Replace = true;
    for (const char* name : {"fresh.swf", "old.swf"}) {
      if (QByteArray(name) == "old.swf") QVERIFY(WriteBytes(InDir(name), "the old movie"));
      ChooseResultFile(InDir(name));
      const QStringList before = FilesInDir();
      QSignalSpy finished(form, &TFormMain::BuildFinished);
      form->Button_Create->click();
      QVERIFY(building->isVisible());
      building->Button_Cancel->click();
      QCOMPARE(building->Label_Building->text(), QStringLiteral("Cancelling ..."));
      QVERIFY(finished.wait(60000));
      QCOMPARE(finished.at(0).at(0).toBool(), false);
      QVERIFY2(finished.at(0).at(1).toString().contains(QStringLiteral("cancelled")),
               qPrintable(finished.at(0).at(1).toString()));
      QVERIFY(dialogs.Errors.empty());
      QVERIFY(!form->findChild<TFormResult*>());
      QVERIFY(!building->isVisible());
      QVERIFY(form->isEnabled());
      QCOMPARE(FilesInDir(), before);
      QVERIFY2(form->Label_Status->text().endsWith(
                   QStringLiteral("The build was cancelled; nothing was written")),
               qPrintable(form->Label_Status->text()));
    }
    QFile old(InDir("old.swf"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the old movie"));
  }

  // Closing the window during a build asks; "yes" stops the build, and the
  // window closes once it has stopped.
  void ClosingDuringABuildCancelsIt() {
    const QStringList images = ManyImages(40);
    QVERIFY(!images.isEmpty());
    AddImages(images);
    ChooseResultFile(InDir("closing.swf"));
    dialogs.CancelBuild = true;
    dialogs.SaveChanges = SaveChangesAnswer::Discard;
    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QVERIFY(!form->close());
    QCOMPARE(dialogs.CancelBuildAsked, 1);
    QVERIFY(form->isVisible());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QVERIFY(!form->isVisible());
    QCOMPARE(dialogs.SaveChangesAsked, 1);
    QVERIFY(!QFileInfo::exists(InDir("closing.swf")));
    QVERIFY(dialogs.Errors.empty());
  }
};

int RunCreateTests(int argc, char** argv) {
  CreateTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CreateTest.moc"
