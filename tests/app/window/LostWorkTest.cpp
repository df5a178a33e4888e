// Work is never lost without a word: Create asks before it replaces a file
// the show did not write (and remembers, per show, what it wrote); a new
// show's result goes beside its photos under an absolute name and never
// inherits the last show's; the result can be typed; removing many rows
// offers to take it back in the status line.
#include <QDir>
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

class LostWorkTest : public WindowTest {
  Q_OBJECT

  QString Photo(const QString& folder, const QString& name) {
    QDir(dir->path()).mkpath(folder);
    const QString path = InDir(folder + QLatin1Char('/') + name);
    return WriteImage(path, 32, 24, "PNG") ? path : QString();
  }
  QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // Create, and what came of it: true when a build ran and succeeded.
  bool Create() {
    QSignalSpy finished(form, &TFormMain::BuildFinished);
    form->Button_Create->click();
    if (!form->IsBuilding()) return false;
    if (!finished.wait(60000)) return false;
    for (TFormResult* result : form->findChildren<TFormResult*>()) result->close();
    return finished.at(0).at(0).toBool();
  }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  void ReplacingAFileTheShowDidNotWriteIsAsked() {
    AddImages({Photo("Trip", "a.png"), Photo("Trip", "b.png")});
    // Beside the photos' folder, named after it, whatever the current folder.
    const QString movie = QDir::cleanPath(InDir("Trip.swf"));
    QCOMPARE(form->Edit_ResultFile->text(), movie);
    QCOMPARE(form->Settings().ResultFile, Local(movie));
    QVERIFY(WriteBytes(movie, "last year's movie"));

    dialogs.Replace = false;
    QVERIFY(!Create());
    QCOMPARE(dialogs.ReplaceAsked, std::vector<std::string>{Local(movie)});
    QCOMPARE(Contents(movie), QByteArray("last year's movie"));

    dialogs.Replace = true;
    QVERIFY(Create());
    QVERIFY(Contents(movie).startsWith("FWS"));
    // What the show wrote itself is written again without a question.
    QVERIFY(Create());
    QCOMPARE(dialogs.ReplaceAsked.size(), size_t(2));

    // The show remembers it across a new show and back.
    dialogs.ShowToSave = Local(InDir("trip.show"));
    QVERIFY(form->FileSave());
    form->FileNew();
    QVERIFY(form->Edit_ResultFile->text() != movie);
    QVERIFY(QFileInfo(form->Edit_ResultFile->text()).isAbsolute());
    QVERIFY(form->Edit_ResultFile->text().endsWith(QStringLiteral("/SlideShow.swf")));
    QVERIFY(form->OpenShowFile(Local(InDir("trip.show"))));
    QCOMPARE(form->Edit_ResultFile->text(), movie);
    QVERIFY(Create());
    QCOMPARE(dialogs.ReplaceAsked.size(), size_t(2));

    // A show file that names no result gets the default beside its photos.
    QVERIFY(WriteBytes(InDir("bare.show"), "5\tTrip/a.png\n"));
    QVERIFY(form->OpenShowFile(Local(InDir("bare.show"))));
    QCOMPARE(form->Edit_ResultFile->text(), movie);

    // Another show of the same photos did not write it: asked again.
    form->FileNew();
    AddImages({InDir("Trip/b.png")});
    QCOMPARE(form->Edit_ResultFile->text(), movie);
    dialogs.Replace = false;
    QVERIFY(!Create());
    QCOMPARE(dialogs.ReplaceAsked.size(), size_t(3));
  }

  // The default follows the first photo until the user chooses; a chosen
  // (or typed) result stays, and typing is one undo step.
  void TheResultCanBeTypedAndTheDefaultFollowsThePhotos() {
    QVERIFY(form->Edit_ResultFile->completer());
    QVERIFY(!form->Edit_ResultFile->isReadOnly());
    AddImages({Photo("Sea", "a.png")});
    QCOMPARE(form->Edit_ResultFile->text(), QDir::cleanPath(InDir("Sea.swf")));
    form->Table().SetSelection({0});
    form->Button_Delete->click();
    AddImages({Photo("Hills", "b.png")});
    QCOMPARE(form->Edit_ResultFile->text(), QDir::cleanPath(InDir("Hills.swf")));

    const QString typed = InDir("films/mine.mp4");
    form->Edit_ResultFile->selectAll();
    QTest::keyClicks(form->Edit_ResultFile, typed);
    QCOMPARE(form->Settings().ResultFile, Local(typed));
    AddImages({Photo("Sea", "c.png")});
    QCOMPARE(form->Edit_ResultFile->text(), typed);
    // Undo takes back the addition, then the typing as one step.
    form->UndoStack().undo();
    form->UndoStack().undo();
    QCOMPARE(form->Edit_ResultFile->text(), QDir::cleanPath(InDir("Hills.swf")));
  }

  void RemovingManyRowsOffersUndoInTheStatusLine() {
    AddImages({Photo("P", "a.png"), Photo("P", "b.png"), Photo("P", "c.png")});
    WaitForChecks();
    QVERIFY(form->Label_Status->text().contains(QStringLiteral("3 added")));
    SelectRows(*form, {0, 2});
    form->Button_Delete->click();
    const QString status = form->Label_Status->text();
    QVERIFY2(status.contains(QStringLiteral("2 removed \u2014 <a href=\"undo\">Undo</a>")),
             qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("added")));
    emit form->Label_Status->linkActivated(QString::fromLatin1(TStatusLine::UndoLink));
    QCOMPARE(Shown(*form), QStringList({"a.png 6*", "b.png 6", "c.png 6*"}));
    QVERIFY(!form->Label_Status->text().contains(QStringLiteral("removed")));
    // One row is no loss worth a note.
    SelectRows(*form, {1});
    form->Button_Delete->click();
    QVERIFY(!form->Label_Status->text().contains(QStringLiteral("removed")));
  }
};

int RunLostWorkTests(int argc, char** argv) {
  LostWorkTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "LostWorkTest.moc"
