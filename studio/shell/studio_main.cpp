// VespraStudio: the MDI editor for script sources.
#include <QApplication>
#include <QDir>

#include "studio_frame.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vespra Studio"));
  vespra::studio::StudioFrame frame(QApplication::applicationDirPath() + QDir::separator());
  frame.show();
  // The file named on the command line (the shell has already taken the
  // quotes off).
  const QStringList args = QApplication::arguments();
  if (args.size() > 1 && !args[1].isEmpty()) frame.openFile(args[1]);
  return QApplication::exec();
}
