// A whole program that uses the file services and the file class through its method tables, as a
// compiled script does.
#include "core/pending_error.h"
#include "file_fixture.h"
#include "program_harness.h"

namespace vespra {
namespace {

// Uses FileFixture unchanged, so the program runs inside a fresh current directory that is removed
// afterwards.
class FileProgram : public test::FileFixture {};

TEST_F(FileProgram, WritesReadsAndReportsAMissingFile) {
  testing::ProgramHarness h;
  ASSERT_TRUE(h.load(
      ".source \"files.vss\"\n.globals 32\n.code\n"
      " line 0, 1, 1\n"
      " stra \"hello\\r\\nworld\"\n pusha\n stra \"out dir\\\\prog.txt\"\n pusha\n"
      " stra \"out dir\"\n pusha\n prog\n sncall %process, \"mkdir(string)\"\n drop 1\n"
      " prog\n sncall %process, \"writeentirefile(string,string)\"\n drop 2\n"
      " new file\n glob 0\n sta\n glob 0\n lda\n sncall file, \"constructor()\"\n"
      " stra \"I\"\n pusha\n stra \"out dir/prog.txt\"\n pusha\n glob 0\n lda\n"
      " sncall file, \"open(string,string)\"\n drop 2\n"
      " glob 0\n lda\n sncall file, \"read()\"\n glob 4\n sta\n"
      " glob 0\n lda\n sncall file, \"read()\"\n glob 8\n sta\n"
      " glob 0\n lda\n sncall file, \"eof()\"\n glob 12\n sta\n"
      " stra \"out dir\\\\*.txt\"\n pusha\n prog\n sncall %process, \"getfilelist(string)\"\n drop 1\n glob 16\n sta\n"
      " line 0, 7, 1\n"
      " stra \"nothing.txt\"\n pusha\n prog\n sncall %process, \"getfilesize(string)\"\n drop 1\n"
      " lia 1\n glob 20\n sta\n"
      " end\n"))
      << h.error();
  h.run();
  EXPECT_EQ(h.globalText(4), "hello");
  EXPECT_EQ(h.globalText(8), "world");
  // eof is already true after two reads, because "world" had no line end.
  EXPECT_EQ(h.global(12), 1) << "at the end after two lines";
  // getfilelist answers each name followed by a NUL.
  EXPECT_EQ(h.globalText(16), std::string("prog.txt\0", 9));
  ASSERT_EQ(h.boxes().size(), 1u);
  EXPECT_EQ(h.boxes()[0], "Vespra Player: Error 501 in file files.vss at line 7: File not found error");
  // No trap was set, so the 501 from getfilesize stops the program before "lia 1" stores into
  // global 20.
  EXPECT_EQ(h.global(20), 0) << "the untrapped error ended the program";
}

}  // namespace
}  // namespace vespra
