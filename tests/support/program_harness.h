// The program harness: assembles a program from assembly text, loads it into a fresh run time and runs
// its main code headless in this process, then reports what a user and a script could see: the
// message boxes shown, whether the program ended, its exit value, the trap slot and global words.
//
//   ProgramHarness h;
//   ASSERT_TRUE(h.load(".globals 4\n.code\n lia 7\n glob 0\n sta\n end\n"));
//   h.run();
//   EXPECT_EQ(h.global(0), 7);
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "core/types.h"

namespace vespra::testing {

// What an exception object holds (all empty/0 for a handle that is not a live exception).
struct ExceptionView {
  bool present = false;
  int32_t code = 0;
  int32_t line = 0;
  std::string file;
  std::string data;
};

class ProgramHarness {
 public:
  ProgramHarness();
  ~ProgramHarness();
  ProgramHarness(const ProgramHarness&) = delete;
  ProgramHarness& operator=(const ProgramHarness&) = delete;

  // Assembles and loads. False with error() set when the text does not assemble or the loader refuses.
  // The program kind defaults to console; a `.kind` line in the text overrides it.
  bool load(std::string_view assembly, std::string_view arguments = {});
  // Loads a packed .vsx image given as bytes; answers the loader's result.
  int32_t loadBytes(const std::vector<uint8_t>& vsx, std::string_view arguments = {});

  // Starts over with a fresh run time, as if no program had been loaded (a second load without it puts
  // a second program into the same run time).
  void reset();

  // Runs the main code in task mode once, as the program's update does; answers the final IA.
  int32_t run();

  const std::string& error() const { return error_; }
  Runtime& rt() { return *rt_; }
  ObjectHandle program() const { return program_; }

  // After a run.
  bool ended() const;                 // the saved IP is 0
  int32_t result() const { return result_; }
  const std::vector<std::string>& boxes() const { return boxes_; }  // texts, in order shown
  const std::vector<int>& boxStyles() const { return styles_; }
  ExceptionView trap() const;         // the trap slot
  ExceptionView exception(ObjectHandle h) const;

  // Global data words (byte offsets into the global data area).
  int32_t global(uint32_t offset) const;
  float globalFloat(uint32_t offset) const;
  std::string globalText(uint32_t offset) const;  // the string whose handle the word holds

 private:
  std::unique_ptr<Runtime> rt_;
  ObjectHandle program_ = 0;
  int32_t result_ = 0;
  std::string error_;
  std::vector<std::string> boxes_;
  std::vector<int> styles_;
};

}  // namespace vespra::testing
