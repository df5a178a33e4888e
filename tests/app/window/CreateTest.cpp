// "Create": the building window shows while the movie is built off the window
// thread, the finished movie is the one the command line writes for the same
// rows and the result dialog tells of it, and a failed build reports its
// message and gives the window back.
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
#include <QTreeWidget>

#include "FakeDialogs.h"
#include "app/window/Main.h"
#include "app/window/ResultDlg.h"

namespace {

// A picture with a colour ramp, so that every pixel counts.
void WriteImage(const QString& path, int width, int height, const char* format) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 96));
  QVERIFY(image.save(path, format));
}

QStringList Shown(const TFormMain& form) {
  QStringList rows;
  for (int i = 0; i < form.ListView_Images->topLevelItemCount(); ++i)
    rows << form.ListView_Images->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                form.ListView_Images->topLevelItem(i)->text(1);
  return rows;
}

}  // namespace

class CreateTest : public QObject {
  Q_OBJECT

  FakeDialogs dialogs;
  std::unique_ptr<SlideShowWindows> windows;
  TFormMain* form = nullptr;
  TFormBuilding* building = nullptr;
  std::unique_ptr<QTemporaryDir> dir;

  QString InDir(const char* name) const { return dir->filePath(QString::fromLatin1(name)); }

  void AddImages(const QStringList& paths) {
    std::vector<std::string> files;
    for (const QString& path : paths) files.push_back(QFile::encodeName(path).toStdString());
    dialogs.Images = files;
    form->Button_Add->click();
  }

  void ChooseResultFile(const QString& path) {
    dialogs.ResultFile = QFile::encodeName(path).toStdString();
    form->Button_ResultFile->click();
  }

 private slots:
  void init() {
    dialogs = FakeDialogs();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    windows = std::make_unique<SlideShowWindows>(dialogs);
    form = windows->FormMain.get();
    building = windows->FormBuilding.get();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }
  void cleanup() {
    windows.reset();
    dir.reset();
  }

  void CreateWritesTheSameMovieAsTheCommandLine() {
#ifndef SLIDESHOW_COMMAND
    QSKIP("the slideshow command is not part of this build");
#else
    WriteImage(InDir("wide.png"), 80, 40, "PNG");
    WriteImage(InDir("tall.jpg"), 30, 50, "JPEG");
    AddImages({InDir("wide.png"), InDir("tall.jpg")});
    for (int row : {0, 1}) {
      form->ListView_Images->setCurrentItem(form->ListView_Images->topLevelItem(row));
      dialogs.DelayTyped = QStringLiteral("3");
      form->Button_Change->click();
    }
    form->Edit_Width->setValue(640);
    form->Edit_Height->setValue(480);
    ChooseResultFile(InDir("window.swf"));

    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    // While the build runs the window is disabled, cannot be closed, and the
    // building window shows.
    QVERIFY(!form->isEnabled());
    QVERIFY(building->isVisible());
    QVERIFY(!form->close());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(dialogs.Errors.empty());
    QVERIFY(form->isEnabled());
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
    const std::string saved = QFile::encodeName(InDir("window.swf")).toStdString();
    result->Button_Play->click();
    QCOMPARE(dialogs.Played, std::vector<std::string>{saved});
    result->Button_ShowInFolder->click();
    QCOMPARE(dialogs.ShownInFolder, std::vector<std::string>{saved});
    result->Button_Close->click();
    QVERIFY(!result->isVisible());
    QCOMPARE(Shown(*form), QStringList({"wide.png 3", "tall.jpg 3"}));

    QProcess command;
    command.start(QStringLiteral(SLIDESHOW_COMMAND),
                  {"build", "-o", InDir("command.swf"), "-s", "640x480", "-d", "3",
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

  void FailingBuildShowsItsMessageAndGivesTheWindowBack() {
    WriteImage(InDir("good.png"), 20, 20, "PNG");
    AddImages({InDir("good.png"), InDir("missing.jpg")});
    form->ListView_Images->setCurrentItem(form->ListView_Images->topLevelItem(1));
    ChooseResultFile(InDir("never.swf"));

    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QVERIFY(!form->isEnabled());
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QVERIFY2(dialogs.Errors[0].find("missing.jpg") != std::string::npos, dialogs.Errors[0].c_str());
    QCOMPARE(finished.at(0).at(1).toString().toStdString(), dialogs.Errors[0]);
    QVERIFY(dialogs.Opened.empty());
    QVERIFY(!form->findChild<TFormResult*>());
    QVERIFY(form->isEnabled());
    QVERIFY(!building->isVisible());
    QVERIFY(!QFileInfo::exists(InDir("never.swf")));
    // The list is as it was, selection included.
    QCOMPARE(Shown(*form), QStringList({"good.png 6", "missing.jpg 6"}));
    QCOMPARE(form->Images().Selected(), 1);
    QVERIFY(form->ListView_Images->topLevelItem(1)->isSelected());
  }
};

int RunCreateTests(int argc, char** argv) {
  CreateTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "CreateTest.moc"
