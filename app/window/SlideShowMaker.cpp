// Program start of the desktop window: the application's names, the three
// windows in the order main window, delay dialog, building window, the
// files given on the command line, and the message loop until the main
// window closes.
//   slideshow-maker [SHOW | IMAGE | FOLDER]...
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include "app/window/Main.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Pelmora"));
  QApplication::setApplicationName(QStringLiteral("slideshow-maker"));
  QApplication::setApplicationDisplayName(QStringLiteral("Pelmora SlideShow Maker"));
  QApplication::setApplicationVersion(QStringLiteral(SLIDESHOW_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral("slideshow-maker"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/slideshow-maker.png")));

  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Makes slide shows (SWF movies or videos) from images."));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(
      QStringLiteral("files"),
      QStringLiteral("A show file to open (.show), or image files and folders to add."),
      QStringLiteral("[SHOW | IMAGE | FOLDER...]"));
  parser.process(application);

  DesktopDialogs dialogs;
  SlideShowWindows windows(dialogs);
  windows.FormMain->show();
  windows.FormMain->OpenArguments(parser.positionalArguments());
  return application.exec();
}
