// Script compare methods running inside container operations, written in assembly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "program_harness.h"

namespace vespra::testing {
namespace {

// Class `item` (id 59) holds a key in field 0. Its compare method first tries to add itself to the
// vector in global 0 (the very container that is sorting), then answers self.key - other.key.
// Errors are trapped, so the refused add lands in the trap slot and the compare carries on.
// Globals: 0 the vector, 8 scratch, 16 the error code the compare method trapped.
std::string program(std::string_view compareExtra) {
  std::string text =
      ".name test\n.source main.vss\n.globals 64\n"
      ".class item object 8\n.inherit\n"
      ".method \"int:compare(object)\" cmp\n"
      ".endclass\n"
      ".code\n jmp main\n"
      "cmp:\n";
  text += compareExtra;
  text +=
      " local -5\n ref 0\n ldb\n"  // IB = other.key (the other object is the second argument)
      " field 0\n lda\n"           // IA = self.key
      " sub\n ret\n"
      "main:\n"
      " lia 1\n pusha\n prog\n ncall 6\n drop 1\n"             // trap(true)
      " new vector\n glob 0\n sta\n"
      " lia 59\n pusha\n glob 0\n lda\n ncall 21\n drop 1\n";  // constructor(item)
  for (int key : {9, 3, 7, 1, 5}) {
    text += " new item\n glob 8\n sta\n glob 8\n ref 0\n lia " + std::to_string(key) + "\n sta\n";
    text += " glob 8\n lda\n pusha\n glob 0\n lda\n ncall 4\n drop 1\n";  // add(item)
    text += " glob 8\n lda\n rela\n";                                    // the vector holds it now
  }
  text += " glob 0\n lda\n ncall 20\n end\n";  // sort()
  return text;
}

std::vector<int32_t> keysOf(ProgramHarness& h, ObjectHandle v) {
  Runtime& rt = h.rt();
  const AccessorBinding* b = AccessorBindings::find("vector");
  std::vector<int32_t> keys;
  b->reset(rt, v);
  while (VmAddr a = b->step(rt, v)) keys.push_back(rt.arena.loadI32(rt.objects->data(rt.arena.loadU32(a))));
  return keys;
}

TEST(ContainerScriptHooks, AScriptCompareSortsTheVector) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(""))) << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(keysOf(h, static_cast<ObjectHandle>(h.global(0))), (std::vector<int32_t>{1, 3, 5, 7, 9}));
}

TEST(ContainerScriptHooks, ACompareMethodThatAddsToItsOwnContainerIsRefused) {
  ProgramHarness h;
  ASSERT_TRUE(h.load(program(
      " self\n pusha\n glob 0\n lda\n ncall 4\n drop 1\n"  // add(self) to the sorting vector
      " prog\n ncall 4\n ncall 5\n glob 16\n sta\n"))) << h.error();
  h.run();
  EXPECT_TRUE(h.boxes().empty()) << h.boxes().front();
  EXPECT_EQ(h.global(16), 101) << "the compare method saw its add refused";
  const auto v = static_cast<ObjectHandle>(h.global(0));
  EXPECT_EQ(keysOf(h, v), (std::vector<int32_t>{1, 3, 5, 7, 9})) << "the sort finished, nothing was added";
}

}  // namespace
}  // namespace vespra::testing
