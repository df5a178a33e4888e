// The three windows' controls: names, kinds, captions, positions, sizes,
// ranges and defaults as the window layout gives them.
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include "FakeDialogs.h"
#include "app/window/Main.h"

namespace {

struct Placed {
  const char* name;
  const char* kind;  // Qt class name
  QRect geometry;    // empty size: sized by its caption
  const char* caption;
};

QString CaptionOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  return {};
}

void CheckPlaced(QWidget* form, const std::vector<Placed>& table) {
  for (const Placed& p : table) {
    auto* widget = form->findChild<QWidget*>(QString::fromLatin1(p.name));
    QVERIFY2(widget, p.name);
    QVERIFY2(widget->inherits(p.kind), p.name);
    QCOMPARE(widget->pos(), p.geometry.topLeft());
    if (!p.geometry.size().isEmpty()) QCOMPARE(widget->size(), p.geometry.size());
    QCOMPARE(CaptionOf(widget), QString::fromLatin1(p.caption));
  }
}

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void MainWindowControls() {
    FakeDialogs dialogs;
    SlideShowWindows windows(dialogs);
    TFormMain& form = *windows.FormMain;
    QCOMPARE(form.windowTitle(), QStringLiteral("Pelmora SlideShow Maker"));
    QCOMPARE(form.size(), QSize(403, 551));
    QCOMPARE(form.minimumSize(), form.maximumSize());
    QCOMPARE(form.FramesPerSecond, 20);
    CheckPlaced(&form,
                {
                    {"Label_Images", "QLabel", QRect(10, 10, 0, 0), "Images "},
                    {"Bevel_Images", "QFrame", QRect(10, 17, 383, 2), ""},
                    {"ListView_Images", "QTreeWidget", QRect(10, 31, 300, 340), ""},
                    {"Button_Add", "QPushButton", QRect(318, 31, 75, 25), "Add Files"},
                    {"Button_AddFolder", "QPushButton", QRect(318, 64, 75, 25), "Add Folder"},
                    {"Button_Change", "QPushButton", QRect(318, 105, 75, 25), "Change"},
                    {"Button_Delete", "QPushButton", QRect(318, 146, 75, 25), "Delete"},
                    {"Button_Up", "QToolButton", QRect(256, 379, 23, 22), ""},
                    {"Button_Down", "QToolButton", QRect(287, 379, 23, 22), ""},
                    {"Label_SlideShow", "QLabel", QRect(10, 409, 0, 0), "Slide Show "},
                    {"Bevel_SlideShow", "QFrame", QRect(10, 416, 383, 2), ""},
                    {"Label_DimensionsW", "QLabel", QRect(10, 435, 0, 0), "Dimensions W"},
                    {"Edit_Width", "QSpinBox", QRect(82, 430, 70, 22), ""},
                    {"Label_xH", "QLabel", QRect(156, 435, 0, 0), "x H"},
                    {"Edit_Height", "QSpinBox", QRect(176, 430, 70, 22), ""},
                    {"Label_ResultFile", "QLabel", QRect(10, 460, 0, 0), "Result File:"},
                    {"Edit_ResultFile", "QLineEdit", QRect(10, 477, 352, 21), "SlideShow.swf"},
                    {"Button_ResultFile", "QToolButton", QRect(370, 476, 23, 23), ""},
                    {"Bevel_Bottom", "QFrame", QRect(10, 507, 383, 2), ""},
                    {"Button_Create", "QPushButton", QRect(318, 516, 75, 25), "Create"},
                });
    QVERIFY(form.Label_Images->font().bold());
    QVERIFY(form.Label_SlideShow->font().bold());
    QCOMPARE(form.Bevel_Images->frameShape(), QFrame::HLine);
    QVERIFY(!form.Button_Up->icon().isNull());
    QVERIFY(!form.Button_Down->icon().isNull());
    QVERIFY(!form.Button_ResultFile->icon().isNull());
    QVERIFY(form.Edit_ResultFile->isReadOnly());

    for (QSpinBox* field : {form.Edit_Width, form.Edit_Height}) {
      QCOMPARE(field->minimum(), 32);
      QCOMPARE(field->maximum(), 10000);
    }
    QCOMPARE(form.Edit_Width->value(), 1024);
    QCOMPARE(form.Edit_Height->value(), 768);

    QTreeWidget* list = form.ListView_Images;
    QCOMPARE(list->columnCount(), 2);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("File"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Delay"));
    QCOMPARE(list->columnWidth(0), 226);
    QCOMPARE(list->columnWidth(1), 70);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(list->topLevelItemCount(), 0);
  }

  void DelayDialogControls() {
    TFormChangeDelay dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Change"));
    QCOMPARE(dialog.size(), QSize(260, 69));
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));
    CheckPlaced(&dialog, {
                             {"Label_Delay", "QLabel", QRect(10, 10, 0, 0), "Delay"},
                             {"Edit_Delay", "QSpinBox", QRect(10, 27, 70, 22), ""},
                             {"Button_Apply", "QPushButton", QRect(90, 24, 75, 25), "Apply"},
                             {"Button_Cancel", "QPushButton", QRect(173, 24, 75, 25), "Cancel"},
                         });
    QCOMPARE(dialog.Edit_Delay->minimum(), 1);
    QCOMPARE(dialog.Edit_Delay->maximum(), 10000);
  }

  void DelayDialogApplyCancelAndEscape() {
    TFormChangeDelay dialog;
    dialog.open();
    dialog.Button_Apply->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());

    dialog.open();
    dialog.Button_Cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    dialog.open();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.setResult(QDialog::Accepted);
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
  }

  void BuildingWindowControls() {
    TFormBuilding building;
    QCOMPARE(building.windowTitle(), QStringLiteral("Building"));
    QCOMPARE(building.size(), QSize(210, 70));
    QVERIFY(building.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(building.Panel->geometry(), QRect(0, 0, 210, 70));
    QCOMPARE(building.Label_Building->text(), QStringLiteral("Building ..."));
    QVERIFY(building.Label_Building->font().bold());
    QCOMPARE(building.ProgressBar->minimum(), 0);
    QCOMPARE(building.ProgressBar->maximum(), 100);
    building.SetProgress(40);
    QCOMPARE(building.ProgressBar->value(), 40);
    building.SetProgress(250);
    QCOMPARE(building.ProgressBar->value(), 100);
  }

  // The open dialog's filter in Qt's notation, each pattern matching any case.
  void ImageFilterIgnoresLetterCase() {
    const QString filter = QString::fromStdString(QtFilterFromDialogFilter(ImageOpenFilter, true));
    const QStringList groups = filter.split(QStringLiteral(";;"));
    QCOMPARE(groups.size(), 5);
    QVERIFY(groups[0].startsWith(QStringLiteral("Graphic Files (")));
    QVERIFY(groups[1].startsWith(QStringLiteral("CompuServe Bitmap (")));
    QVERIFY(groups[2].startsWith(QStringLiteral("JPEG Bitmap (")));
    QVERIFY(groups[3].startsWith(QStringLiteral("Portable Network Graphics (")));
    QVERIFY(groups[4].startsWith(QStringLiteral("Windows Bitmap (")));

    auto matches = [](const QString& group, const QString& name) {
      QString patterns = group.section(QLatin1Char('('), 1).chopped(1);
      for (const QString& pattern : patterns.split(QLatin1Char(' '))) {
        QRegularExpression re(QRegularExpression::wildcardToRegularExpression(pattern));
        if (re.match(name).hasMatch()) return true;
      }
      return false;
    };
    QVERIFY(matches(groups[0], QStringLiteral("holiday.JPG")));
    QVERIFY(matches(groups[0], QStringLiteral("logo.Png")));
    QVERIFY(matches(groups[0], QStringLiteral("anim.gif")));
    // Every extension the program reads is among the graphic files.
    for (const char* name : {"photo.jpeg", "photo.JPE", "photo.Jif", "scan.bmp", "scan.BMP"})
      QVERIFY2(matches(groups[0], QString::fromLatin1(name)), name);
    QVERIFY(!matches(groups[0], QStringLiteral("notes.txt")));
    QVERIFY(!matches(groups[0], QStringLiteral("movie.swf")));
    QVERIFY(matches(groups[2], QStringLiteral("photo.JPEG")));
    QVERIFY(matches(groups[2], QStringLiteral("photo.Jif")));
    QVERIFY(!matches(groups[2], QStringLiteral("photo.png")));
    QVERIFY(!matches(groups[3], QStringLiteral("notes.png.txt")));
    QVERIFY(matches(groups[4], QStringLiteral("scan.Bmp")));
    QVERIFY(!matches(groups[4], QStringLiteral("photo.jpg")));

    QCOMPARE(QString::fromStdString(QtFilterFromDialogFilter(ResultFileFilter, false)),
             QStringLiteral("Flash (*.swf)"));
  }
};

int RunLayoutTests(int argc, char** argv) {
  LayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "LayoutTest.moc"
