// Calls bound native routines the way the interpreter does: arguments on a value stack in the arena,
// argument 1 on top, IA holding the receiver on entry.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"

namespace vespra::test {

class NativeCallFixture : public ::testing::Test {
 protected:
  NativeCallFixture() { stack = rt.arena.allocate(1024 * 4); }

  // Calls the routine bound to (cls, signature) on self; args are given first argument first.
  // Answers IA afterwards; the PendingError is left for the test to read.
  int32_t call(std::string_view cls, std::string_view signature, ObjectHandle self,
               std::initializer_list<int32_t> args = {}) {
    const NativeHandler handler = NativeBindings::find(cls, signature);
    EXPECT_NE(handler, nullptr) << cls << " " << signature;
    if (!handler) return 0;
    const int32_t sp = static_cast<int32_t>(args.size());
    int32_t slot = sp;
    for (int32_t a : args) rt.arena.storeI32(stack + 4u * static_cast<uint32_t>(slot--), a);
    ia = static_cast<int32_t>(self);
    rt.error.clear();
    NativeCall c{rt, self, stack, sp, &ia, &fa};
    handler(c);
    return ia;
  }

  // The text of a string result; the handle goes back to the table.
  std::string takeText(int32_t handle) {
    std::string s = rt.strings.str(static_cast<StringHandle>(handle));
    rt.strings.free(static_cast<StringHandle>(handle));
    return s;
  }

  int32_t text(std::string_view s) { return static_cast<int32_t>(rt.strings.createFrom(s)); }

  // A float argument as the 32-bit slot that holds it.
  static int32_t floatSlot(float f) {
    int32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
  }

  // Calls a global function (class "", no receiver).
  int32_t global(std::string_view signature, std::initializer_list<int32_t> args = {}) {
    return call("", signature, 0, args);
  }

  Runtime rt;
  VmAddr stack = 0;
  int32_t ia = 0;
  double fa = 0;
};

}  // namespace vespra::test
