// The settings file keeps everything it does not change exactly as written.
#include <gtest/gtest.h>

#include <QFile>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

#include "ini_file.h"

namespace vespra::studio {
namespace {

namespace fs = std::filesystem;

// Every test in this process shares one directory under gtest's temporary directory, named by the
// process id so parallel runs keep apart; only the directory is created, never the file.
std::string tempPath(const std::string& name) {
  const auto dir = fs::path(::testing::TempDir()) / ("vespra_ini_" + std::to_string(getpid()));
  fs::create_directories(dir);
  return (dir / name).string();
}

// Reads in binary mode so the "\r\n" endings reach the comparison unchanged.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Section and key names match regardless of case, and blanks and double quotes around a value are
// dropped on reading.
TEST(IniFile, ChangesOnlyTheLinesItTouches) {
  const std::string path = tempPath("keep.ini");
  std::ofstream(path, std::ios::binary) << "; settings\r\n[Colours]\r\nback = 255,255,255\r\n\r\n"
                                           "[recent FILES]\r\nfile 1=C:\\src\\a.vss\r\n  File 2 = \"/x/b c.vss\" \r\n"
                                           "\r\n[Other]\r\nx=1\r\n";
  IniFile ini = IniFile::load(path);
  EXPECT_EQ(ini.value("Recent files", "File 1"), "C:\\src\\a.vss");
  EXPECT_EQ(ini.value("Recent files", "File 2"), "/x/b c.vss");
  EXPECT_EQ(ini.value("Colours", "back"), "255,255,255");
  // Key "x" exists only under [Other], so a lookup never crosses into another section.
  EXPECT_FALSE(ini.value("Recent files", "x"));
  EXPECT_FALSE(ini.value("Missing", "File 1"));

  ini.setValue("Recent files", "File 1", "D:\\new\\path.vss");  // in place
  ini.setValue("Recent files", "File 3", "/tmp/c.vss");         // after the section's last entry
  ini.remove("Recent files", "File 2");
  ini.setValue("New", "k", "v\\w");                              // a new section at the end
  ASSERT_TRUE(ini.save());
  // Only the rewritten line takes setValue's spelling "File 1" and loses its spacing and quotes;
  // each added line copies the file's "\r\n"; File 3 goes before the blank line that ends its
  // section; [New] is set off by a blank line.
  EXPECT_EQ(slurp(path),
            "; settings\r\n[Colours]\r\nback = 255,255,255\r\n\r\n"
            "[recent FILES]\r\nFile 1=D:\\new\\path.vss\r\nFile 3=/tmp/c.vss\r\n"
            "\r\n[Other]\r\nx=1\r\n\r\n[New]\r\nk=v\\w\r\n");
}

// With no existing line ending to copy, the created file uses "\n".
TEST(IniFile, AMissingFileIsCreatedByTheFirstSaveAndAnUnwritableOneIsLeftAlone) {
  const std::string path = tempPath("fresh.ini");
  fs::remove(path);
  IniFile ini = IniFile::load(path);
  EXPECT_EQ(ini.text(), "");
  ini.setValue("Recent files", "File 1", "/a/b.vss");
  ASSERT_TRUE(ini.save());
  EXPECT_EQ(slurp(path), "[Recent files]\nFile 1=/a/b.vss\n");

  // tempPath creates only the per-process directory, so "no such dir" never exists and the save
  // has to fail rather than create folders.
  const std::string nowhere = tempPath("no such dir") + "/x.ini";
  IniFile bad = IniFile::load(nowhere);
  bad.setValue("a", "b", "c");
  EXPECT_FALSE(bad.save());
  EXPECT_FALSE(fs::exists(nowhere));
}

}  // namespace
}  // namespace vespra::studio
