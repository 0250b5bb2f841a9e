// Build and run: save the active source, start the compiler on it and wait,
// judge the outcome by the result file the compiler leaves in the studio
// directory, then report the first error at its place or start the player.
#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include "edm_messages.h"
#include "editor_widget.h"
#include "editor_window.h"
#include "studio_frame.h"

namespace vespra::studio {

using namespace vespra::editor;

namespace {

// The first error of a build, in the result file's terms.
struct BuildError {
  QString file;  // relative to the source's directory
  QString line, column, number, message;
};

struct BuildOutcome {
  enum Kind { Succeeded, Error, Failed } kind = Succeeded;
  BuildError error;    // Error
  QString failure;     // Failed: why nothing could be judged
};

// Reads and deletes the result file. Absent means success; a first line
// other than "0" is no error report.
BuildOutcome readResults(const QString& path) {
  BuildOutcome outcome;
  QFile file(path);
  if (!file.exists()) return outcome;
  if (file.open(QIODevice::ReadOnly)) {
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    for (QByteArray& l : lines)
      if (l.endsWith('\r')) l.chop(1);
    while (lines.size() < 6) lines << QByteArray();
    if (lines[0] == "0") {
      outcome.kind = BuildOutcome::Error;
      outcome.error = {QString::fromLocal8Bit(lines[1]), QString::fromLocal8Bit(lines[2]),
                       QString::fromLocal8Bit(lines[3]), QString::fromLocal8Bit(lines[4]),
                       QString::fromLocal8Bit(lines[5])};
    }
  }
  QFile::remove(path);
  return outcome;
}

// The external compiler, started with the source path as its one argument.
// A compiler that cannot be started is a failure, not a success.
BuildOutcome runCompiler(const QString& compiler, const QString& source, const QString& results) {
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start(compiler, {source});
  if (!process.waitForStarted(-1)) {
    return {BuildOutcome::Failed, {}, "The compiler " + compiler + " could not be started: " + process.errorString()};
  }
  process.waitForFinished(-1);
  return readResults(results);
}

// Our assembler for ".vsa" sources; its complaint ("SOURCE: line N: text")
// becomes the same first error a compiler would report.
BuildOutcome runAssembler(const QString& assembler, const QString& source, const QString& executable) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(assembler, {source, QStringLiteral("-o"), executable});
  if (!process.waitForStarted(-1)) {
    return {BuildOutcome::Failed, {}, "The assembler " + assembler + " could not be started: " + process.errorString()};
  }
  process.waitForFinished(-1);
  if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) return {};
  const QString complaint = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
  static const QRegularExpression lineForm(QStringLiteral("line (\\d+): (.*)$"));
  const auto m = lineForm.match(complaint.section('\n', 0, 0));
  if (!m.hasMatch()) return {BuildOutcome::Failed, {}, complaint.isEmpty() ? "The assembler failed." : complaint};
  BuildOutcome outcome;
  outcome.kind = BuildOutcome::Error;
  outcome.error = {QFileInfo(source).fileName(), m.captured(1), QStringLiteral("1"),
                   QString::number(process.exitCode()), m.captured(2)};
  return outcome;
}

}  // namespace

void StudioFrame::build(BuildMode mode) {
  EditorWindow* window = activeEditor();
  if (!window) return;
  // A source that cannot be saved is not built: the compiler would read
  // what is on disk, not what the user sees.
  if (!saveWindow(window, !window->hasPath())) return;
  const QString source = window->path();
  const QString executable = source.left(source.size() - 4) + ".vsx";
  const QString resultsPath = studioDir_ + "CompilerResults.txt";

  const BuildOutcome outcome = source.endsWith(".vsa", Qt::CaseInsensitive)
                                   ? runAssembler(studioDir_ + "vsxasm", source, executable)
                                   : runCompiler(studioDir_ + "murmel", source, resultsPath);
  switch (outcome.kind) {
    case BuildOutcome::Succeeded:
      if (mode == BuildMode::Compile) {
        const QDateTime now = QDateTime::currentDateTime();
        prompts_->message(this, "Vespra Studio",
                          "Compile succeeded at " + now.toString("hh:mm:ss") + " on " + now.toString("MM-dd-yyyy"),
                          Prompts::Icon::Information);
      } else {
        startPlayer(executable, mode == BuildMode::Debug);
      }
      break;
    case BuildOutcome::Failed:
      prompts_->message(this, "Compile failed!", outcome.failure, Prompts::Icon::Warning);
      break;
    case BuildOutcome::Error: {
      const BuildError& e = outcome.error;
      prompts_->message(this, "Compile failed!",
                        "Error " + e.number + " in file " + e.file + " at line " + e.line + ": " + e.message,
                        Prompts::Icon::Warning);
      QString name = e.file;
      name.replace('\\', '/');
      const QString where = QDir(QFileInfo(source).absolutePath()).filePath(name);
      if (EditorWindow* target = openFile(where)) {
        EditorWidget* ed = target->editor();
        ed->send(EDM_GOTOLINE, std::max(1, e.line.toInt()), 1);
        ed->send(EDM_SETCARETCOLUMN, std::max(0, e.column.toInt() - 1));
        ed->send(EDM_REFRESH, 0, 1);
        refreshStates();
      }
      break;
    }
  }
}

void StudioFrame::startPlayer(const QString& executable, bool debug) {
  // The player rebuilds one command text from its arguments, so the program
  // arguments are split as a command line would be and handed on one by one.
  QStringList args;
  if (debug) args << QStringLiteral("/debug");
  args << executable << QProcess::splitCommand(programArguments_);
  const QString player = studioDir_ + "VespraPlayer";
  if (!QProcess::startDetached(player, args, QFileInfo(executable).absolutePath())) {
    prompts_->message(this, "Vespra Studio", "The player " + player + " could not be started.",
                      Prompts::Icon::Warning);
  }
}

}  // namespace vespra::studio
