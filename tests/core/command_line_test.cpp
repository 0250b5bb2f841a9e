// The player's command line: rebuilding the text from argv and reading path, arguments and /debug.
#include <gtest/gtest.h>

#include <vector>

#include "core/command_line.h"

namespace vespra {
namespace {

// Each case gives raw text and the expected /debug flag, path and remaining arguments. Surrounding
// spaces are dropped, and /debug matches in any case only as a whole word, so "/debu" is a path. A
// quoted path may hold spaces, and an unclosed quote runs to the end. The arguments keep their
// inner spacing and quotes.
TEST(CommandLineTest, Reading) {
  struct Case {
    const char* text;
    bool debug;
    const char* path;
    const char* arguments;
  };
  const Case cases[] = {
      {"", false, "", ""},
      {"   ", false, "", ""},
      {"prog.vsx", false, "prog.vsx", ""},
      {"  prog.vsx   one  two  ", false, "prog.vsx", "one  two"},
      {"/DEBUG prog.vsx", true, "prog.vsx", ""},
      {"/Debug     prog.vsx x", true, "prog.vsx", "x"},
      {"/debug", true, "", ""},
      {"/debug   ", true, "", ""},
      {"\"/my dir/my prog.vsx\"   first \"second arg\"", false, "/my dir/my prog.vsx", "first \"second arg\""},
      {"/debug \"/my dir/p.vsx\"", true, "/my dir/p.vsx", ""},
      {"\"/no closing quote.vsx", false, "/no closing quote.vsx", ""},
      {"\"\"", false, "", ""},
      {"/debu", false, "/debu", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CommandLine line = parseCommandLine(c.text);
    EXPECT_EQ(line.debug, c.debug);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.arguments, c.arguments);
  }
}

// commandText joins the arguments with single spaces and quotes the ones that hold a space or are
// empty. Parsing that text gives back the same flag, path and arguments.
TEST(CommandLineTest, TextRebuiltFromArgumentsReadsBack) {
  const std::vector<const char*> args = {"/debug", "/tmp/my dir/p.vsx", "plain", "two words", ""};
  const std::string text = commandText(args);
  EXPECT_EQ(text, "/debug \"/tmp/my dir/p.vsx\" plain \"two words\" \"\"");
  const CommandLine line = parseCommandLine(text);
  EXPECT_TRUE(line.debug);
  EXPECT_EQ(line.path, "/tmp/my dir/p.vsx");
  EXPECT_EQ(line.arguments, "plain \"two words\" \"\"");
  EXPECT_EQ(commandText({}), "");
}

// The path is split at its last slash or backslash, and backslashes become forward slashes in the
// directory. A trailing slash leaves the file name empty.
TEST(CommandLineTest, ExecutableLocation) {
  struct Case {
    const char* path;
    const char* directory;
    const char* fileName;
  };
  const Case cases[] = {
      {"/tmp/a/prog.vsx", "/tmp/a/", "prog.vsx"},
      {"prog.vsx", "", "prog.vsx"},
      {"sub\\prog.vsx", "sub/", "prog.vsx"},
      {"/prog.vsx", "/", "prog.vsx"},
      {"/tmp/a/", "/tmp/a/", ""},
      {".", ".", "."},  // names a directory: it is the directory too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ExecutableLocation loc = locateExecutable(c.path);
    EXPECT_EQ(loc.directory, c.directory);
    EXPECT_EQ(loc.fileName, c.fileName);
  }
}

}  // namespace
}  // namespace vespra
