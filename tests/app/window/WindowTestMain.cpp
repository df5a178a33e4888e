// Runs the window test classes one after another in one application.
#include <QApplication>

#include "FakeDialogs.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Pelmora SlideShow Maker"));
  int failed = 0;
  failed += RunLayoutTests(argc, argv);
  failed += RunEditTests(argc, argv);
  failed += RunCreateTests(argc, argv);
  failed += RunResultTests(argc, argv);
  return failed == 0 ? 0 : 1;
}
