// Every native global function has its routine, except the system charsets and fonts, which wait
// for textures, fonts and charsets.
#include <gtest/gtest.h>

#include "core/global_function_table.h"
#include "core/native.h"

namespace vespra {
namespace {

TEST(GlobalFunctionRoutines, EveryNativeEntryIsBuiltButTheSystemFonts) {
  const GlobalFunctionTable table;
  for (int32_t i = 19; i < kGlobalFunctionCount; ++i) {
    const std::string_view signature = table.signature(i);
    const bool waitsForGraphics = false;  // every native global function is built
    EXPECT_EQ(NativeBindings::find("", signature) != nullptr, !waitsForGraphics) << i << " " << signature;
    if (!waitsForGraphics) {
      EXPECT_NE(table.handler(i), &unbuiltRoutine) << i << " " << signature;
    }
  }
}

}  // namespace
}  // namespace vespra
