// The result dialog: what it says of the saved movie, Play and Show in Folder
// handed to the desktop interface, Close; and the texts of sizes and times.
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <limits>

#include "FakeDialogs.h"
#include "app/window/ResultDlg.h"

class ResultDlgTest : public QObject {
  Q_OBJECT

 private slots:
  // The labels must show the file name and its folder separately, the size and running time as
  // text, and the image count.
  void ShowsWhatWasSaved() {
    FakeDialogs desktop;
    SavedMovie movie;
    movie.Path = "/home/ann/Shows/Summer 2024.swf";
    movie.Bytes = 1234567;
    movie.Images = 12;
    movie.Seconds = 72.05;
    TFormResult dialog(movie, desktop);
    QCOMPARE(dialog.objectName(), QStringLiteral("ResultDialog"));
    QCOMPARE(dialog.Label_Saved->text(), QStringLiteral("Saved Summer 2024.swf"));
    QCOMPARE(dialog.Label_Folder->text(), QStringLiteral("/home/ann/Shows"));
    // 1234567 bytes show as 1.2 MB, so sizes use units of 1000 with one decimal.
    QCOMPARE(dialog.Label_Size->text(), QStringLiteral("1.2 MB"));
    QCOMPARE(dialog.Label_Images->text(), QStringLiteral("12"));
    // 72.05 seconds show as minutes and whole seconds: 1:12.
    QCOMPARE(dialog.Label_RunningTime->text(), QStringLiteral("1:12"));
    QCOMPARE(dialog.Button_Play->text(), QStringLiteral("Play"));
    QCOMPARE(dialog.Button_ShowInFolder->text(), QStringLiteral("Show in Folder"));
    QCOMPARE(dialog.Button_Close->text(), QStringLiteral("Close"));
    // The names the window's users and tests look for.
    for (const char* name : {"Label_Saved", "Button_Play", "Button_ShowInFolder", "Button_Close"})
      QVERIFY2(dialog.findChild<QWidget*>(QString::fromLatin1(name)), name);
    // A name that looks like markup is shown as it is.
    movie.Path = "/tmp/<b>bold<i> &amp;.swf";
    // The label must be plain text, otherwise Qt would draw the tags and the entity as formatting.
    TFormResult plain(movie, desktop);
    QCOMPARE(plain.Label_Saved->text(), QStringLiteral("Saved <b>bold<i> &amp;.swf"));
    QCOMPARE(plain.Label_Saved->textFormat(), Qt::PlainText);
  }

  void PlayAndShowInFolderGoToTheDesktop() {
    FakeDialogs desktop;
    SavedMovie movie;
    movie.Path = "/data/show.swf";
    TFormResult dialog(movie, desktop);
    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.Button_Play->click();
    // Each button hands the full path to exactly one desktop call and leaves the other lists
    // untouched.
    QCOMPARE(desktop.Played, std::vector<std::string>{"/data/show.swf"});
    QVERIFY(desktop.ShownInFolder.empty());
    dialog.Button_ShowInFolder->click();
    QCOMPARE(desktop.ShownInFolder, std::vector<std::string>{"/data/show.swf"});
    QCOMPARE(desktop.Played.size(), size_t(1));
    // Both leave the dialog open; Close ends it.
    QVERIFY(dialog.isVisible());
    dialog.Button_Close->click();
    QVERIFY(!dialog.isVisible());
    // Neither button goes through the open or error paths of the desktop interface.
    QVERIFY(desktop.Opened.empty());
    QVERIFY(desktop.Errors.empty());
  }

  void SizeAndTimeTexts() {
    // A worked boundary: 999950 bytes round to 1000.0 kB, so the unit is chosen after rounding and
    // the text is 1.0 MB; 999949 stays at 999.9 kB.
    const std::pair<uint64_t, const char*> sizes[] = {
        {0, "0 bytes"},         {1, "1 byte"},
        {999, "999 bytes"},     {1000, "1.0 kB"},
        {1234, "1.2 kB"},       {999949, "999.9 kB"},
        {999950, "1.0 MB"},     {14300000, "14.3 MB"},
        {2100000000, "2.1 GB"}, {5000000000000, "5.0 TB"},
    };
    for (const auto& [bytes, text] : sizes)
      QCOMPARE(QString::fromStdString(FileSizeText(bytes)), QString::fromLatin1(text));
    // Times round to the nearest second, so 59.5 gives 1:00; 3723 seconds is 1 hour, 2 minutes and
    // 3 seconds, which adds an hour field; negative, infinite and not-a-number times give 0:00.
    const std::pair<double, const char*> times[] = {
        {0, "0:00"},
        {0.4, "0:00"},
        {4.05, "0:04"},
        {12.05, "0:12"},
        {59.5, "1:00"},
        {720, "12:00"},
        {3723, "1:02:03"},
        {-3, "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {std::numeric_limits<double>::quiet_NaN(), "0:00"},
    };
    for (const auto& [seconds, text] : times)
      QCOMPARE(QString::fromStdString(RunningTimeText(seconds)), QString::fromLatin1(text));
  }
};

int RunResultTests(int argc, char** argv) {
  ResultDlgTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ResultDlgTest.moc"
