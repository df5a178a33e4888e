// The options group: each control maps onto one field of the show's
// settings and back; the stage presets follow the size fields; the preview
// shows the selected row's slide as the show's renderer draws it.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "WindowFixtures.h"
#include "app/window/SlidePreview.h"

namespace {

// A sound for the music cases, made once for the run.
QString Music() {
  // The folder is a function-local static, so it is made on the first call and stays until the
  // program ends; the wave is written once, and every later call returns the same path, or an
  // empty string if writing failed.
  static QTemporaryDir folder;
  static const bool made = WriteWave(folder.filePath(QStringLiteral("theme.wav")));
  return made ? folder.filePath(QStringLiteral("theme.wav")) : QString();
}

// One row of the table in ControlsMapOntoTheSettings: a label for failure messages, what to do to
// the window, and how to change a baseline settings value into what the window must then report.
struct OptionCase {
  const char* what;
  std::function<void(TFormMain&, FakeDialogs&)> act;
  std::function<void(SlideShowSettings&)> expect;
};

// The point is given as fractions of the width and height, truncated to whole pixels; for example,
// 0.5 of a 200-wide picture reads column 100.
QColor PixelAt(const QImage& image, double x, double y) {
  return QColor(
      image.pixel(static_cast<int>(x * image.width()), static_cast<int>(y * image.height())));
}

// Colours match when each of red, green and blue differs by less than 24, which allows for the
// smoothing of scaled edges and lossy stages.
bool Near(const QColor& a, const QColor& b) {
  return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
         qAbs(a.blue() - b.blue()) < 24;
}

}  // namespace

class OptionsTest : public WindowTest {
  Q_OBJECT

  void WaitForPreview() { QTRY_VERIFY_WITH_TIMEOUT(!form->Preview_Slide->Rendering(), 20000); }

 private slots:
  void init() { StartWindow(); }
  void cleanup() { StopWindow(); }

  // Every case starts from a fresh window and compares all setting lines, so a control that
  // changes a second field by accident is caught as well.
  void ControlsMapOntoTheSettings() {
    const OptionCase cases[] = {
        {"NotCentred", [](TFormMain& f, FakeDialogs&) { f.Check_Center->click(); },
         [](SlideShowSettings& s) { s.Center = false; }},
        {"NoEnlarge", [](TFormMain& f, FakeDialogs&) { f.Check_NoEnlarge->click(); },
         [](SlideShowSettings& s) { s.NoEnlarge = true; }},
        {"Resize", [](TFormMain& f, FakeDialogs&) { f.Check_Resize->click(); },
         [](SlideShowSettings& s) { s.Resize = 1; }},
        {"StopAtTheEnd", [](TFormMain& f, FakeDialogs&) { f.Check_NoLoop->click(); },
         [](SlideShowSettings& s) { s.Loop = false; }},
        {"Motion", [](TFormMain& f, FakeDialogs&) { f.Check_Motion->click(); },
         [](SlideShowSettings& s) { s.Motion = true; }},
        {"Fade",
         [](TFormMain& f, FakeDialogs&) {
           // The seconds only count while fading is on; the next case shows that they are ignored
           // with the box unticked.
           f.Check_Fade->click();
           f.Edit_FadeSeconds->setValue(2.5);
         },
         [](SlideShowSettings& s) { s.FadeSeconds = 2.5; }},
        {"FadeSecondsWithoutFade",
         [](TFormMain& f, FakeDialogs&) { f.Edit_FadeSeconds->setValue(3); },
         [](SlideShowSettings&) {}},
        {"PresetFullHd", [](TFormMain& f, FakeDialogs&) { f.Combo_StageSize->setCurrentIndex(3); },
         [](SlideShowSettings& s) {
           // Index 3 of the stage-size list is the 1920 by 1080 preset; index 0 is Custom.
           s.WidthText = "1920";
           s.HeightText = "1080";
         }},
        {"PresetFourK", [](TFormMain& f, FakeDialogs&) { f.Combo_StageSize->setCurrentIndex(4); },
         [](SlideShowSettings& s) {
           s.WidthText = "3840";
           s.HeightText = "2160";
         }},
        {"CustomSize",
         [](TFormMain& f, FakeDialogs&) {
           // Sizes that match no preset are written through as text.
           f.Edit_Width->setValue(800);
           f.Edit_Height->setValue(600);
         },
         [](SlideShowSettings& s) {
           s.WidthText = "800";
           s.HeightText = "600";
         }},
        {"Background",
         [](TFormMain& f, FakeDialogs& d) {
           // The fake colour dialog answers with this value when the button opens it.
           d.Colour = 0x203040;
           f.Button_Background->click();
         },
         [](SlideShowSettings& s) { s.Background = 0x203040; }},
        {"BackgroundCancelled",
         [](TFormMain& f, FakeDialogs& d) {
           // No colour means the dialog was cancelled, which must leave the background as it was.
           d.Colour = std::nullopt;
           f.Button_Background->click();
         },
         [](SlideShowSettings&) {}},
        {"Music",
         [](TFormMain& f, FakeDialogs& d) {
           // Music() is a real wave file, so the window is given something it can accept.
           d.Music = Local(Music());
           f.Button_Music->click();
         },
         [](SlideShowSettings& s) { s.MusicFile = Local(Music()); }},
        {"MusicCleared",
         [](TFormMain& f, FakeDialogs& d) {
           d.Music = Local(Music());
           f.Button_Music->click();
           // Clearing after choosing brings the music back to the baseline, so this case expects
           // no change.
           f.Button_MusicClear->click();
         },
         [](SlideShowSettings&) {}},
        {"ResultVideo",
         [](TFormMain& f, FakeDialogs& d) {
           // A result path picked in the chooser is taken as given, whatever its extension.
           d.ResultFile = "/films/trip.webm";
           f.Button_ResultFile->click();
         },
         [](SlideShowSettings& s) { s.ResultFile = "/films/trip.webm"; }},
    };
    // The framework has already called init for this slot and calls cleanup after it; stopping and
    // restarting here gives each case its own window, and the last one is stopped by the
    // framework.
    for (const OptionCase& c : cases) {
      cleanup();
      init();
      // The result a new show starts with is the window's own default.
      // and so is centring.
      SlideShowSettings expected;
      expected.ResultFile = form->Settings().ResultFile;
      expected.Center = true;
      c.act(*form, dialogs);
      // The expected value is the default settings, with the window's own result path and
      // centring, after the case's edit.
      c.expect(expected);
      // On failure, the message names the case and lists the window's actual setting lines.
      QVERIFY2(SettingLines(form->Settings()) == SettingLines(expected),
               qPrintable(QString::fromLatin1(c.what) + QStringLiteral(": ") +
                          SettingLines(form->Settings()).join(QLatin1Char(' '))));
    }
  }

  // ShowSettings must set every control from the settings, and Settings() must then give back the
  // same lines, including fields that no control shows.
  void SettingsShowInTheControls() {
    SlideShowSettings s;
    s.WidthText = "1280";
    s.HeightText = "720";
    s.Background = 0x102030;
    s.Center = s.NoEnlarge = s.Motion = true;
    s.Resize = 2;  // no control of its own: kept as it was given
    s.Quality = 70;
    s.FramesPerSecond = 25;
    s.Loop = false;
    s.FadeSeconds = 1.5;
    s.MusicFile = "/music/a.mp3";
    s.ResultFile = "/films/a.mp4";
    form->ShowSettings(s);
    QCOMPARE(form->Edit_Width->value(), 1280);
    QCOMPARE(form->Edit_Height->value(), 720);
    // 1280 by 720 matches a preset, so the list shows that entry rather than Custom.
    QCOMPARE(form->Combo_StageSize->currentText(), QStringLiteral("HD 1280 \u00d7 720"));
    QCOMPARE(form->Button_Background->text(), QStringLiteral("#102030"));
    // NoLoop is ticked because Loop is false, Fade because FadeSeconds is not zero, and Resize
    // because the factor is not zero.
    for (QCheckBox* check : {form->Check_Center, form->Check_NoEnlarge, form->Check_Motion,
                             form->Check_NoLoop, form->Check_Fade, form->Check_Resize})
      QVERIFY2(check->isChecked(), qPrintable(check->objectName()));
    QVERIFY(form->Edit_FadeSeconds->isEnabled());
    QCOMPARE(form->Edit_FadeSeconds->value(), 1.5);
    QCOMPARE(form->Edit_Music->text(), QStringLiteral("/music/a.mp3"));
    QCOMPARE(form->Edit_ResultFile->text(), QStringLiteral("/films/a.mp4"));
    // Frames per second has no control but still passes through the window.
    QCOMPARE(form->Settings().FramesPerSecond, 25);
    QCOMPARE(SettingLines(form->Settings()), SettingLines(s));
    // A size of no preset is "Custom"; unticking keeps the rest.
    form->Edit_Width->setValue(1000);
    // Width 1000 matches no preset, so the list falls back to Custom at index 0.
    QCOMPARE(form->Combo_StageSize->currentIndex(), 0);
    form->Check_Resize->click();
    form->Check_Fade->click();
    s.WidthText = "1000";
    // Unticking Resize makes the factor 0 and unticking Fade makes the seconds 0; everything else
    // stays.
    s.Resize = 0;
    s.FadeSeconds = 0;
    QCOMPARE(SettingLines(form->Settings()), SettingLines(s));
    // Ticking Resize again restores the factor 2 that was given, not 1.
    form->Check_Resize->click();
    QCOMPARE(form->Settings().Resize, 2);
  }

  // The preview is the slide as the show draws it: stage shape, background,
  // centring, no-enlarge.
  void PreviewDrawsTheSelectedSlide() {
    // The stage is 200 by 100 with a blue background, and the picture is a 50 by 50 red square,
    // centred and not enlarged.
    QVERIFY(WriteImage(InDir("red.png"), 50, 50, "PNG", Qt::red));
    form->Edit_Width->setValue(200);
    form->Edit_Height->setValue(100);
    dialogs.Colour = 0x0000FF;
    form->Button_Background->click();
    QVERIFY(form->Check_Center->isChecked());
    form->Check_NoEnlarge->click();
    AddImages({InDir("red.png")});
    WaitForChecks();
    SelectRows(*form, {0});
    WaitForPreview();
    const TSlidePreview& preview = *form->Preview_Slide;
    QImage picture = preview.Picture();
    QVERIFY(!picture.isNull());
    QVERIFY2(preview.Message().isEmpty(), qPrintable(preview.Message()));
    // The preview keeps the stage's 2:1 shape, within 2 pixels for rounding.
    QVERIFY(qAbs(picture.width() - 2 * picture.height()) <= 2);
    // Drawn by the show's renderer, pixel for pixel.
    QCOMPARE(picture.convertToFormat(QImage::Format_RGB888),
             RenderSlidePicture(Local(InDir("red.png")), form->Settings(), picture.size()));
    const QColor red(Qt::red), blue(Qt::blue);
    // 50 pixels of 200 in the middle: red from 0.375 to 0.625.
    QVERIFY(Near(PixelAt(picture, 0.5, 0.5), red));
    // 0.3 of the width is column 60, left of the square, which starts at 75; row 10 at 0.1 of the
    // height lies above the square, which spans rows 25 to 75.
    QVERIFY(Near(PixelAt(picture, 0.3, 0.5), blue));
    QVERIFY(Near(PixelAt(picture, 0.02, 0.5), blue));
    QVERIFY(Near(PixelAt(picture, 0.5, 0.1), blue));
    QVERIFY2(
        form->Label_Preview->text().startsWith(QStringLiteral("1 of 1: red.png, 50 \u00d7 50")),
        qPrintable(form->Label_Preview->text()));

    // Enlarged to the stage's height: red from 0.25 to 0.75.
    form->Check_NoEnlarge->click();
    WaitForPreview();
    picture = preview.Picture();
    // Enlarged to the 100-pixel height, the square is 100 by 100 at columns 50 to 150, so 0.3 and
    // the top edge are red, while 0.2 (column 40) is blue.
    QVERIFY(Near(PixelAt(picture, 0.3, 0.5), red));
    QVERIFY(Near(PixelAt(picture, 0.5, 0.05), red));
    QVERIFY(Near(PixelAt(picture, 0.2, 0.5), blue));
    // Not centred: at the stage's left.
    form->Check_Center->click();
    WaitForPreview();
    picture = preview.Picture();
    // Without centring, the square spans columns 0 to 100, so 0.1 is red and 0.8 is blue.
    QVERIFY(Near(PixelAt(picture, 0.1, 0.5), red));
    QVERIFY(Near(PixelAt(picture, 0.8, 0.5), blue));
  }

  // The preview is filled with the background colour and carries a message when there is nothing
  // to draw: no images, no selection, or an unreadable selected file.
  void PreviewWithoutAReadableSelection() {
    dialogs.Colour = 0x00FF00;
    form->Button_Background->click();
    WaitForPreview();
    QVERIFY2(form->Preview_Slide->Message().contains(QStringLiteral("Add images")),
             qPrintable(form->Preview_Slide->Message()));
    QVERIFY(Near(PixelAt(form->Preview_Slide->Picture(), 0.5, 0.5), Qt::green));
    AddImages({InDir("missing.png")});
    WaitForChecks();
    WaitForPreview();
    // Adding the row does not select it, so the message asks for a selection.
    QVERIFY(form->Preview_Slide->Message().contains(QStringLiteral("Select an image")));
    SelectRows(*form, {0});
    WaitForPreview();
    QVERIFY2(form->Preview_Slide->Message().contains(QStringLiteral("cannot be read")) &&
                 form->Preview_Slide->Message().contains(QStringLiteral("missing.png")),
             qPrintable(form->Preview_Slide->Message()));

    // A header that promises 20000 x 20000 pixels is not decoded for a
    // preview.
    QVERIFY(WriteImage(InDir("huge.png"), 1, 1, "PNG"));
    QFile huge(InDir("huge.png"));
    QVERIFY(huge.open(QIODevice::ReadWrite));
    // In a PNG file, the 8-byte signature and the IHDR chunk's length and type come first, so
    // offset 16 is where that chunk's big-endian width and then height begin.
    QVERIFY(huge.seek(16));
    const char size[8] = {0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20};
    // Both dimension fields are overwritten in place; the rest of the file stays as it was
    // written.
    QCOMPARE(huge.write(size, 8), qint64(8));
    huge.close();
    AddImages({InDir("huge.png")});
    WaitForChecks();
    // The table's check does not mark the file unreadable, so the refusal below comes from the
    // preview alone.
    QVERIFY(!form->Table().IsUnreadable(1));
    SelectRows(*form, {1});
    WaitForPreview();
    QVERIFY2(form->Preview_Slide->Message().contains(QStringLiteral("too large to preview")),
             qPrintable(form->Preview_Slide->Message()));
  }
};

// QTest::qExec runs each private slot in turn, calling init before each one and cleanup after it.
int RunOptionsTests(int argc, char** argv) {
  OptionsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "OptionsTest.moc"
