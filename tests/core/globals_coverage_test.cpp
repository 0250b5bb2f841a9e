// Every native global function has its routine.
#include <gtest/gtest.h>

#include "core/global_function_table.h"
#include "core/native.h"

namespace vespra {
namespace {

// Every native index from 19 to kGlobalFunctionCount must have a binding and a handler other than
// unbuiltRoutine. A failure names the index and signature.
TEST(GlobalFunctionRoutines, EveryNativeEntryIsBuilt) {
  const GlobalFunctionTable table;
  for (int32_t i = 19; i < kGlobalFunctionCount; ++i) {
    const std::string_view signature = table.signature(i);
    EXPECT_NE(NativeBindings::find("", signature), nullptr) << i << " " << signature;
    EXPECT_NE(table.handler(i), &unbuiltRoutine) << i << " " << signature;
  }
}

}  // namespace
}  // namespace vespra
