// Runs the window test classes one after another in one application. The
// window's remembered settings go to a scratch folder, never the user's;
// WINDOW_TESTS=LayoutTest,EditTest runs only the classes named.
#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <utility>

#include "FakeDialogs.h"

int main(int argc, char** argv) {
  QTemporaryDir config;
  if (!config.isValid()) return 2;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());

  QApplication application(argc, argv);
  QApplication::setApplicationDisplayName(QStringLiteral("Pelmora SlideShow Maker"));
  const QStringList wanted =
      qEnvironmentVariable("WINDOW_TESTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
  const std::pair<const char*, int (*)(int, char**)> classes[] = {
      {"LayoutTest", RunLayoutTests},     {"EditTest", RunEditTests},
      {"DragDropTest", RunDragDropTests}, {"OptionsTest", RunOptionsTests},
      {"CreateTest", RunCreateTests},     {"ShowFileTest", RunShowFileTests},
      {"ResultDlgTest", RunResultTests},  {"UndoTest", RunUndoTests},
      {"LostWorkTest", RunLostWorkTests}, {"BeforeCreateTest", RunBeforeCreateTests},
      {"HabitsTest", RunHabitsTests},
  };
  int failed = 0;
  for (const auto& [name, run] : classes)
    if (wanted.isEmpty() || wanted.contains(QString::fromLatin1(name))) failed += run(argc, argv);
  return failed == 0 ? 0 : 1;
}
