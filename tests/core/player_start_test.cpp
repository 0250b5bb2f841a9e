// The player started in-process as a user would start it: the messages of a failed start, the exit
// code, and the scratch file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/opcodes.h"
#include "core/vsx_format.h"
#include "platform/message_box.h"
#include "vespra/player.h"

namespace vespra {
namespace {

namespace fs = std::filesystem;

// Builds a packed executable with the given magic and kind, no source files and a three-word
// program; the 12 before the code is its length in bytes.
std::vector<uint8_t> executable(std::string_view magic, int32_t kind) {
  vsx::RecordWriter w;
  w.writeBytes(magic);
  w.writeI32(kind);
  w.writeString("start test");
  w.writeI32(0);           // no source files
  w.writeI32(vsx::kTagEnd);
  w.writeU32(4);           // globals
  w.writeI32(12);          // code: lia 3, end
  w.writeU32(kOpLiA);
  w.writeU32(3);
  w.writeU32(kOpEnd);
  return vsx::pack(w.bytes());
}

// One captured message box: caption, text and style as passed to the sink.
struct Box {
  std::string caption, text;
  int style;
};

class PlayerStartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The player changes the working directory, so it is saved here and restored in TearDown.
    cwd_ = fs::current_path();
    char tmpl[] = "/tmp/vespra start-XXXXXX";  // a blank in the path: quoting must carry it
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // The sink replaces the dialog, so each message box lands in boxes_.
    platform::setMessageBoxSink([this](std::string_view c, std::string_view t, int s) {
      boxes_.push_back({std::string(c), std::string(t), s});
    });
  }
  void TearDown() override {
    platform::setMessageBoxSink({});
    // The directory is restored before the temporary one is removed, since the player enters it on
    // a good start.
    fs::current_path(cwd_);
    fs::remove_all(dir_);
    // No file named furthur may be left beside the test binary.
    EXPECT_FALSE(fs::exists(fs::read_symlink("/proc/self/exe").parent_path() / "furthur"));
  }

  std::string write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  int start(std::vector<std::string> args) {
    args.insert(args.begin(), "VespraPlayer");
    std::vector<char*> argv;
    // argv points into the buffers of args and ends with a null entry; args lives for the whole
    // call.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return VespraPlayerMain(static_cast<int>(args.size()), argv.data());
  }

  fs::path cwd_;
  std::string dir_;
  std::vector<Box> boxes_;
};

TEST_F(PlayerStartTest, FailedStartsShowTheirMessageAndExitZero) {
  std::vector<uint8_t> flipped = executable(vsx::kMagic, vsx::kKindApp);
  // Flipping one bit in the packed bytes makes the start fail as corrupted.
  flipped[20] ^= 4;
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::string missing = dir_ + "/missing.vsx";
  const std::string corrupt = write("corrupt.vsx", flipped);
  const std::string newer = write("newer.vsx", executable("VSXv1.10", vsx::kKindApp));
  const std::string kind3 = write("kind3.vsx", executable(vsx::kMagic, 3));
  // With an option before the path, kind 3 is still reported as corrupted. Both /debug with no
  // path and no argument at all find no executable.
  const Case cases[] = {
      {{missing}, "The executable " + missing + " could not be found"},
      {{dir_ + "/no such dir/p.vsx"}, "The executable " + dir_ + "/no such dir/p.vsx could not be found"},
      {{corrupt}, "The executable " + corrupt + " is corrupted"},
      {{"/DEBUG", kind3, "x"}, "The executable " + kind3 + " is corrupted"},
      {{newer}, "The executable " + newer + " requires a newer version of Vespra Player"},
      {{}, "Vespra Player did not find a valid executable"},  // headless: the dialog counts as cancelled
      {{"/debug"}, "Vespra Player did not find a valid executable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    boxes_.clear();
    // Every failed start exits 0 and shows exactly one box with the same caption and style.
    EXPECT_EQ(start(c.args), 0);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Vespra Player");
    EXPECT_EQ(boxes_[0].text, c.message);
    EXPECT_EQ(boxes_[0].style, 16);
  }
}

TEST_F(PlayerStartTest, RunsAProgramFromItsDirectory) {
  const std::string path = write("good.vsx", executable(vsx::kMagic, vsx::kKindApp));
  EXPECT_EQ(start({path, "some", "args"}), 0);
  EXPECT_TRUE(boxes_.empty()) << boxes_.front().text;
  // A good start leaves the process in the executable's directory.
  EXPECT_EQ(fs::current_path(), fs::path(dir_));
}

}  // namespace
}  // namespace vespra
