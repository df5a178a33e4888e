// What the build would refuse is said before Create: a damaged JPEG is
// marked in the list by the build's own check and left out when the user
// agrees; a show too long for a movie is flagged in the status line as soon
// as it is, with the ways out offered; music is tried when it is chosen.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include "WindowFixtures.h"
#include "app/window/ResultDlg.h"
#include "app/window/StatusLine.h"

class BeforeCreateTest : public WindowTest {
  Q_OBJECT

  QString Status() const { return form->Label_Status->text(); }
  void Click(const char* link) {
    emit form->Label_Status->linkActivated(QString::fromLatin1(link));
  }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  // The header of a half-copied JPEG reads well; its data does not.
  void ATruncatedJpegIsMarkedAndLeftOut() {
    QVERIFY(WriteImage(InDir("whole.jpg"), 64, 48, "JPEG"));
    QVERIFY(WriteImage(InDir("half.jpg"), 64, 48, "JPEG"));
    QFile half(InDir("half.jpg"));
    QVERIFY(half.resize(half.size() / 2));
    AddImages({InDir("whole.jpg"), InDir("half.jpg")});
    WaitForChecks();
    QVERIFY(!form->Table().IsUnreadable(0));
    QVERIFY(form->Table().IsUnreadable(1));
    const QModelIndex marked = form->Table().index(1, TImageTable::FileColumn);
    QVERIFY(marked.data(TImageTable::UnreadableRole).toBool());
    QVERIFY2(marked.data(Qt::ToolTipRole).toString().contains(QStringLiteral("half.jpg")),
             qPrintable(marked.data(Qt::ToolTipRole).toString()));
    QVERIFY2(Status().contains(QStringLiteral("1 cannot be read")), qPrintable(Status()));

    dialogs.ResultFile = Local(InDir("out.swf"));
    form->Button_ResultFile->click();
    dialogs.LeaveOut = true;
    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    QCOMPARE(dialogs.LeaveOutAsked, 1);
    QCOMPARE(dialogs.LeaveOutCount, 1);
    QVERIFY(finished.wait(60000));
    QVERIFY2(finished.at(0).at(0).toBool(), qPrintable(finished.at(0).at(1).toString()));
    auto* result = form->findChild<TFormResult*>(QStringLiteral("ResultDialog"));
    QVERIFY(result);
    QCOMPARE(result->Label_Images->text(), QStringLiteral("1"));
    // The row stays in the list, marked.
    QCOMPARE(form->Images().Count(), 2);
  }

  // 1,000 photos at 6 s pass the 65,535 frames of a movie: said at once,
  // with delays that fit and a video as the ways out.
  void ATooLongMovieIsFlaggedWithItsWaysOut() {
    QStringList paths;
    for (int i = 0; i < 1000; ++i) paths << QStringLiteral("/p/%1.jpg").arg(i, 4, 10, QChar('0'));
    AddImages(paths);
    QVERIFY(form->Edit_ResultFile->text().endsWith(QStringLiteral(".swf")));
    const QLocale locale;
    QVERIFY2(Status().contains(QStringLiteral("Too long for a movie: %1 frames, at most %2")
                                   .arg(locale.toString(120001), locale.toString(65535))),
             qPrintable(Status()));
    QVERIFY(Status().contains(
        QStringLiteral("<a href=\"fit\">%1 s a slide</a>").arg(locale.toString(3.2))));
    QVERIFY(Status().contains(QStringLiteral("<a href=\"video\">make a video</a>")));
    QCOMPARE(LongestFittingDelay(1000, 20), 3.2);
    QCOMPARE(LongestFittingDelay(3276, 20), 1.0);
    QCOMPARE(LongestFittingDelay(3277, 20), 0.0);

    Click(TStatusLine::FitLink);
    QCOMPARE(form->Images().Rows()[999].Delay, 3.2);
    QVERIFY2(!Status().contains(QStringLiteral("Too long")), qPrintable(Status()));
    form->UndoStack().undo();
    QCOMPARE(form->Images().Rows()[0].Delay, 6.0);
    QVERIFY(Status().contains(QStringLiteral("Too long")));

    const QString movie = form->Edit_ResultFile->text();
    Click(TStatusLine::VideoLink);
    QCOMPARE(form->Edit_ResultFile->text(), movie.chopped(4) + QStringLiteral(".mp4"));
    QVERIFY(!Status().contains(QStringLiteral("Too long")));
    form->UndoStack().undo();
    QCOMPARE(form->Edit_ResultFile->text(), movie);
  }

  void MusicIsTriedWhenChosen() {
    QVERIFY(WriteImage(InDir("photo.jpg"), 16, 16, "JPEG"));
    dialogs.Music = Local(InDir("photo.jpg"));
    form->Button_Music->click();
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QVERIFY2(dialogs.Errors[0].find("photo.jpg") != std::string::npos, dialogs.Errors[0].c_str());
    QVERIFY(form->Edit_Music->text().isEmpty());
    QVERIFY(WriteWave(InDir("tune.wav")));
    dialogs.Music = Local(InDir("tune.wav"));
    form->Button_Music->click();
    QCOMPARE(dialogs.Errors.size(), size_t(1));
    QCOMPARE(form->Edit_Music->text(), InDir("tune.wav"));
  }
};

int RunBeforeCreateTests(int argc, char** argv) {
  BeforeCreateTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "BeforeCreateTest.moc"
