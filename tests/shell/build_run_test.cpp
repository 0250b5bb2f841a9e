// Compile, Run and Debug against a stand-in compiler and player written
// here (shell scripts that record their argument vector and working
// directory), and a ".vsa" source built by the real vsxasm and run by the
// real player.
#include <QRegularExpression>
#include <QTest>

#include "commands.h"
#include "edm_messages.h"
#include "shell_fixture.h"

namespace vespra::studio::testing {
namespace {

using namespace vespra::editor;

class BuildRunTest : public FrameTest {
 protected:
  // The stand-in compiler: records its arguments (one a line) and working
  // directory, copies results.in (when present) to CompilerResults.txt.
  void standInCompiler() {
    script("murmel",
           "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$D/compiler.args\"\n"
           "pwd > \"$D/compiler.cwd\"\n"
           "[ -f \"$D/results.in\" ] && cp \"$D/results.in\" \"$D/CompilerResults.txt\"\n"
           "exit 3\n");
  }
  void standInPlayer() {
    script("VespraPlayer", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$D/player.args.part\"\n"
                           "mv \"$D/player.args.part\" \"$D/player.args\"\n");
  }
  void script(const char* name, const std::string& body) {
    const QString path = studioDir() + name;
    writeFile(path, ("#!/bin/sh\nD='" + (root / "studio").string() + "'\n" + body).c_str());
    fs::permissions(path.toStdString(), fs::perms::owner_all);
  }
  QString studioFile(const char* name) { return studioDir() + name; }

  EditorWindow* openSource(const QString& path, const QByteArray& text) {
    writeFile(path, text);
    return frame->openFile(path);
  }
};

TEST_F(BuildRunTest, AnErrorReportOpensTheFileAndPlacesTheCaret) {
  standInCompiler();
  const QString main = work("main.vss");
  fs::create_directories(root / "work" / "inc");
  writeFile(work("inc/lib.vsc"), "one\r\ntwo\r\nthree has an error\r\nfour\r\n");
  writeFile(studioFile("results.in"), "0\r\ninc\\lib.vsc\r\n3\r\n7\r\n12\r\nUnknown word 'has'\r\n");
  ASSERT_NE(openSource(main, "include \"inc\\lib.vsc\"\r\n"), nullptr);
  QTest::keyClicks(activeEdit(), "' edited ");

  trigger(cmd::Compile);
  EXPECT_EQ(readFile(main), "' edited include \"inc\\lib.vsc\"\r\n") << "saved before compiling";
  EXPECT_EQ(readFile(studioFile("compiler.args")), (main + "\n").toUtf8()) << "the source path is the one argument";
  EXPECT_EQ(readFile(studioFile("compiler.cwd")).trimmed(), QDir::currentPath().toUtf8());
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Compile failed!");
  EXPECT_EQ(prompts->messages[0].text, "Error 12 in file inc\\lib.vsc at line 3: Unknown word 'has'");
  EXPECT_FALSE(QFile::exists(studioFile("CompilerResults.txt")));
  ASSERT_NE(frame->activeEditor(), nullptr);
  EXPECT_EQ(frame->activeEditor()->windowTitle(), work("inc/lib.vsc"));
  EXPECT_EQ(activeEdit()->send(EDM_GETCARETLINE), 2);
  EXPECT_EQ(activeEdit()->send(EDM_GETCARETCOLUMN), 6);
  EXPECT_EQ(frame->statusPart(1), "Line: 3 Col: 7");

  // The included file is open: a second report activates it and moves the
  // caret; Run starts no player after an error.
  standInPlayer();
  writeFile(studioFile("results.in"), "0\r\ninc/lib.vsc\r\n4\r\n2\r\n1\r\nMore\r\n");
  frame->openFile(main);
  trigger(cmd::Run);
  EXPECT_EQ(frame->editors().size(), 2);
  EXPECT_EQ(frame->activeEditor()->windowTitle(), work("inc/lib.vsc"));
  EXPECT_EQ(activeEdit()->send(EDM_GETCARETLINE), 3);
  EXPECT_EQ(activeEdit()->send(EDM_GETCARETCOLUMN), 1);
  EXPECT_FALSE(QFile::exists(studioFile("player.args")));
  EXPECT_FALSE(QFile::exists(studioFile("CompilerResults.txt")));
}

TEST_F(BuildRunTest, SuccessReportsOrStartsThePlayerWithItsArguments) {
  standInCompiler();
  standInPlayer();
  const QString source = work("demo prog.vss");
  ASSERT_NE(openSource(source, "x\r\n"), nullptr);
  trigger(cmd::Compile);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Vespra Studio");
  EXPECT_TRUE(QRegularExpression("^Compile succeeded at \\d\\d:\\d\\d:\\d\\d on \\d\\d-\\d\\d-\\d\\d\\d\\d$")
                  .match(prompts->messages[0].text)
                  .hasMatch())
      << prompts->messages[0].text.toStdString();

  // A result file whose first line is not "0" is no error, and is deleted.
  writeFile(studioFile("results.in"), "1\r\nwhatever\r\n");
  trigger(cmd::Run);
  const QString exe = work("demo prog.vsx");
  EXPECT_EQ(waitForFile(studioFile("player.args")), (exe + "\n").toUtf8());
  EXPECT_FALSE(QFile::exists(studioFile("CompilerResults.txt")));
  EXPECT_EQ(prompts->messages.size(), 1u) << "Run reports nothing";

  // Debug, with program arguments from the command-line box.
  QFile::remove(studioFile("player.args"));
  prompts->inputs = {QString("alpha \"b c\"")};
  trigger(cmd::CommandLine);
  EXPECT_EQ(frame->programArguments(), "alpha \"b c\"");
  trigger(cmd::Debug);
  EXPECT_EQ(waitForFile(studioFile("player.args")), ("/debug\n" + exe + "\nalpha\nb c\n").toUtf8());
  // Cancelling the box empties the arguments; the box shows the old ones.
  prompts->inputs = {std::nullopt};
  trigger(cmd::CommandLine);
  EXPECT_EQ(prompts->inputPreset, "alpha \"b c\"");
  EXPECT_EQ(frame->programArguments(), "");
}

TEST_F(BuildRunTest, NothingIsBuiltWithoutASavedSourceOrACompiler) {
  standInCompiler();
  // An untitled window asks for a name; cancelling compiles nothing.
  trigger(cmd::New);
  QTest::keyClicks(activeEdit(), "x");
  prompts->saveNames = {QString()};
  trigger(cmd::Compile);
  EXPECT_EQ(prompts->offeredName, "Untitled1.vss");
  EXPECT_FALSE(QFile::exists(studioFile("compiler.args")));

  // A source that cannot be saved is not compiled.
  const QString path = work("ro.vss");
  ASSERT_NE(openSource(path, "old\r\n"), nullptr);
  QTest::keyClicks(activeEdit(), "new ");
  QTest::keyClicks(activeEdit(), "and more text than may be written ");
  {
    FailingWrites failing(root / "work");
    trigger(cmd::Compile);
  }
  EXPECT_EQ(prompts->messages.back().caption, "Save file error!");
  EXPECT_FALSE(QFile::exists(studioFile("compiler.args")));
  EXPECT_EQ(readFile(path), "old\r\n");

  // A compiler that cannot be started is a failure, not a success.
  QFile::remove(studioFile("murmel"));
  prompts->messages.clear();
  trigger(cmd::Run);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Compile failed!");
  EXPECT_TRUE(prompts->messages[0].text.startsWith("The compiler " + studioFile("murmel") + " could not be started"))
      << prompts->messages[0].text.toStdString();
}

TEST_F(BuildRunTest, AssemblySourcesAreBuiltWithVsxasmAndRunForReal) {
  for (const char* tool : {"vsxasm", "VespraPlayer"})
    fs::create_symlink(fs::path(BIN_DIR) / tool, root / "studio" / tool);
  const QString source = work("ran.vsa");
  ASSERT_NE(openSource(source,
                       ".kind app\n.name \"Ran\"\n.source \"ran.vss\"\n.globals 4\n.code\nmain:\n"
                       "  line 0, 1, 1\n  stra \"ran\"\n  pusha\n  stra \"ran.txt\"\n  pusha\n  prog\n"
                       "  sncall %process, \"writeentirefile(string,string)\"\n  drop 2\n  end\n"),
            nullptr);
  trigger(cmd::Run);
  EXPECT_TRUE(prompts->messages.empty()) << prompts->messages[0].text.toStdString();
  EXPECT_TRUE(QFile::exists(work("ran.vsx")));
  EXPECT_EQ(waitForFile(work("ran.txt")), "ran") << "the player ran the program in its directory";

  // An assembly error comes back as a compile error at its line.
  const std::string text = activeEdit()->text(false);
  const intptr_t at = static_cast<intptr_t>(text.find("drop 2"));
  activeEdit()->send(EDM_SETSEL, at, at + 6);
  activeEdit()->send(EDM_REPLACESEL, reinterpret_cast<intptr_t>("bogus 1"), 1);
  trigger(cmd::Compile);
  ASSERT_EQ(prompts->messages.size(), 1u);
  EXPECT_EQ(prompts->messages[0].caption, "Compile failed!");
  EXPECT_TRUE(prompts->messages[0].text.startsWith("Error 1 in file ran.vsa at line 14: ")) << prompts->messages[0].text.toStdString();
  EXPECT_EQ(activeEdit()->send(EDM_GETCARETLINE), 13);
  EXPECT_FALSE(QFile::exists(studioFile("CompilerResults.txt")));
}

}  // namespace
}  // namespace vespra::studio::testing
