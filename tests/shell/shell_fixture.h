// The studio frame on Qt's offscreen platform, in a studio directory of its
// own, with its questions answered by the test instead of modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPrinter>
#include <QStringList>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <csignal>

#include <sys/resource.h>
#include <unistd.h>

#include "editor_widget.h"
#include "editor_window.h"
#include "prompts.h"
#include "studio_frame.h"

namespace vespra::studio::testing {

namespace fs = std::filesystem;

// One QApplication serves the whole process; it is created on the first call and never deleted,
// and argc and argv are static because QApplication keeps references to them.
inline QApplication& app() {
  static int argc = 1;
  static char name[] = "shell_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* instance = [] {
    // The platform has to be chosen before the QApplication is constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      const auto dir = fs::temp_directory_path() / ("vespra_xdg_" + std::to_string(getuid()));
      fs::create_directories(dir);
      // Replaces any existing permissions with owner-only access, because Qt expects the runtime
      // directory to be private to its user.
      fs::permissions(dir, fs::perms::owner_all);
      qputenv("XDG_RUNTIME_DIR", dir.string().c_str());
    }
    return new QApplication(argc, argv);
  }();
  return *instance;
}

// Answers in the order queued; a question nobody expected fails the test.
class ScriptedPrompts : public Prompts {
 public:
  struct Shown {
    QString caption, text;
  };
  // Messages and save questions are both recorded here in the order shown, so the counts include
  // questions.
  std::vector<Shown> messages;
  std::deque<Answer> saveAnswers;
  std::deque<QString> saveNames;  // empty: cancel
  std::deque<QString> openNames;
  // Each input box takes the front answer; an empty queue fails the test and returns nullopt.
  std::deque<std::optional<QString>> inputs;
  // What the save dialog was offered.
  QString offeredDirectory, offeredName;
  QString inputPreset;
  // The print dialog prints to this PDF file (empty: the dialog is cancelled).
  QString pdfPath;
  // When set, it replaces the printer's page size after the file is chosen.
  std::optional<QPageSize> pageSize;
  // Recorded even when the dialog is cancelled.
  QString docName;

  void message(QWidget*, const QString& caption, const QString& text, Icon) override {
    messages.push_back({caption, text});
  }
  Answer askSave(QWidget*, const QString& caption, const QString& text) override {
    messages.push_back({caption, text});
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text.toStdString();
      return Answer::Cancel;
    }
    const Answer a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
  }
  QString openFileName(QWidget*, const QString&) override { return take(openNames, "open dialog"); }
  QString saveFileName(QWidget*, const QString& directory, const QString& name) override {
    offeredDirectory = directory;
    offeredName = name;
    return take(saveNames, "save dialog");
  }
  std::optional<QString> inputText(QWidget*, const QString&, const QString&, const QString& preset) override {
    inputPreset = preset;
    if (inputs.empty()) {
      ADD_FAILURE() << "unexpected input box";
      return std::nullopt;
    }
    auto v = inputs.front();
    inputs.pop_front();
    return v;
  }
  // Returning false stands for a cancelled dialog; otherwise output goes to pdfPath as a PDF.
  bool choosePrinter(QWidget*, QPrinter& printer) override {
    docName = printer.docName();
    if (pdfPath.isEmpty()) return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath);
    if (pageSize) printer.setPageSize(*pageSize);
    return true;
  }

 private:
  // An empty queue fails the test and returns an empty string, which the save dialog's callers
  // take as a cancel.
  static QString take(std::deque<QString>& q, const char* what) {
    if (q.empty()) {
      ADD_FAILURE() << "unexpected " << what;
      return {};
    }
    QString v = q.front();
    q.pop_front();
    return v;
  }
};

class FrameTest : public ::testing::Test {
 protected:
  // The root is made unique by process id and test name, and anything left under it from an
  // earlier run is wiped first.
  void SetUp() override {
    app();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = fs::path(::testing::TempDir()) / ("vespra_shell_" + std::to_string(getpid())) /
           (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(root);
    fs::create_directories(root / "studio");
    fs::create_directories(root / "work");
    makeFrame();
  }

  void TearDown() override {
    // Nothing may ask on the way out.
    if (frame)
      for (EditorWindow* w : frame->editors()) w->editor()->send(1185 /* EDM_SETMODIFY */, 0);
    frame.reset();
    QApplication::processEvents();
    std::error_code ec;
    // Write permission is restored before removal in case a test left the work directory
    // read-only; the error_code overloads keep a failed cleanup from throwing.
    fs::permissions(root / "work", fs::perms::owner_all, ec);
    fs::remove_all(root, ec);
  }

  // prompts is a plain pointer into the object the frame takes over, so it is valid only while
  // frame lives; after frame.reset() it must not be used until makeFrame runs again.
  void makeFrame() {
    auto p = std::make_unique<ScriptedPrompts>();
    prompts = p.get();
    frame = std::make_unique<StudioFrame>(QString::fromStdString((root / "studio").string() + "/"), std::move(p));
    frame->show();
    QApplication::processEvents();
  }

  // The trailing slash matches the form of the path handed to StudioFrame.
  QString studioDir() const { return QString::fromStdString((root / "studio").string() + "/"); }
  QString work(const std::string& name) const { return QString::fromStdString((root / "work" / name).string()); }

  // A failed ASSERT here returns only from writeFile; the calling test goes on.
  static void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // Empty for a file that cannot be opened.
  static QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
  }
  // Waits for a file a detached process writes.
  static QByteArray waitForFile(const QString& path, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
      if (QFile::exists(path)) {
        usleep(100 * 1000);  // let the writer finish
        return readFile(path);
      }
      usleep(20 * 1000);
    }
    return {};
  }

  // Makes writing into the work directory fail: the directory becomes
  // read-only, or, where permissions do not bind (root), files may not grow
  // past a few bytes. The destructor undoes it.
  class FailingWrites {
   public:
    // If the directory is still writable after losing its write bit (as for root), the file size
    // limit is cut to 16 bytes instead; SIGXFSZ is ignored so an oversized write fails with an
    // error rather than killing the process.
    explicit FailingWrites(const fs::path& dir) : dir_(dir) {
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
      if (access(dir.c_str(), W_OK) == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = 16;
        // limited_ records whether the limit took hold, so the destructor restores the old limit
        // only then.
        limited_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
      }
    }
    ~FailingWrites() {
      if (limited_) setrlimit(RLIMIT_FSIZE, &old_);
      fs::permissions(dir_, fs::perms::owner_all);
    }

   private:
    fs::path dir_;
    rlimit old_{};
    bool limited_ = false;
  };

  // Processing events afterwards lets work queued by the action finish before the test checks the
  // result.
  void trigger(int command) {
    QAction* a = frame->action(command);
    ASSERT_NE(a, nullptr) << command;
    ASSERT_TRUE(a->isEnabled()) << command;
    a->trigger();
    QApplication::processEvents();
  }

  EditorWidget* activeEdit() {
    EditorWindow* w = frame->activeEditor();
    // Null when no editor is active.
    return w ? w->editor() : nullptr;
  }

  fs::path root;
  ScriptedPrompts* prompts = nullptr;
  std::unique_ptr<StudioFrame> frame;
};

}  // namespace vespra::studio::testing
