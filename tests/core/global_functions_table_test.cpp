// The global function table frame: indices, kinds, opcodes and overload flags.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/builtin_classes.h"
#include "core/global_function_table.h"
#include "core/native.h"

namespace vespra {
namespace {

// The table holds 151 entries. Indices 0 to 18 are kGlobalOpcode entries whose target is the
// opcode to run and which have no handler. Every later index is a kGlobalNative entry.
TEST(GlobalFunctionTable, TheFirstNineteenEntriesAreInstructions) {
  const GlobalFunctionTable table;
  ASSERT_EQ(table.count(), 151u);
  struct Row {
    int32_t index;
    const char* signature;
    uint32_t opcode;
  };
  const Row rows[] = {
      {0, "int:abs(int)", 55},          {1, "int:sgn(int)", 56},
      {2, "float:abs(float)", 104},     {3, "float:sgn(float)", 105},
      {4, "float:frac(float)", 107},    {5, "float:ceil(float)", 108},
      {6, "float:fix(float)", 109},     {7, "float:round(float)", 110},
      {8, "float:tan(float)", 111},     {9, "float:arctan(float)", 112},
      {10, "float:cos(float)", 113},    {11, "float:sin(float)", 114},
      {12, "float:exp(float)", 115},    {13, "float:exp2(float)", 116},
      {14, "float:exp10(float)", 117},  {15, "float:log(float)", 118},
      {16, "float:log2(float)", 119},   {17, "float:log10(float)", 120},
      {18, "float:sqr(float)", 121},
  };
  for (const Row& r : rows) {
    const GlobalFunctionEntry* e = table.entry(r.index);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(table.signature(r.index), r.signature);
    EXPECT_EQ(e->kind, static_cast<uint32_t>(kGlobalOpcode)) << r.index;
    EXPECT_EQ(e->target, r.opcode) << r.index;
    EXPECT_EQ(table.handler(r.index), nullptr);
  }
  for (int32_t i = 19; i < 151; ++i)
    EXPECT_EQ(table.entry(i)->kind, static_cast<uint32_t>(kGlobalNative)) << i;
}

// signature and indexOf must map both ways for the first and last entry of each group. Lookup uses
// the whole signature, return type included. So the second asc overload is found at 68, while
// "int:abs(float)" misses because the float abs returns float.
TEST(GlobalFunctionTable, NativeEntriesSitAtTheirIndices) {
  const GlobalFunctionTable table;
  // The first and last entry of each group.
  const std::pair<int32_t, const char*> rows[] = {
      {19, "float:timer()"},
      {29, "boolean:isleapyear(int)"},
      {30, "int:iif(boolean,int,int)"},
      {51, "float:clamp(float,float,float)"},
      {52, "float:deg(float)"},
      {66, "string:format(float,string)"},
      {67, "string:chr(int)"},
      {98, "string:blobtobin(string)"},
      {99, "int:getdelimiter()"},
      {109, "string:parsetag(string,string)"},
      {110, "string:compress(string)"},
      {121, "int:lighten(int,float)"},
      {122, "charset:getconsolecharset()"},
      {125, "charset:getsystemicons()"},
      {126, "boolean:keydown(int)"},
      {149, "string:hostname(string)"},
      {150, "int:asc(string)"},
  };
  for (const auto& [index, signature] : rows) {
    EXPECT_EQ(table.signature(index), signature) << index;
    EXPECT_EQ(table.indexOf(signature), index);
  }
  EXPECT_EQ(table.indexOf("int:asc(string,int)"), 68);
  EXPECT_EQ(table.indexOf("int:abs(float)"), -1);
}

// Every entry of a name listed here carries overload 1, and every other entry carries 0. The
// twelve names span 25 entries.
TEST(GlobalFunctionTable, OverloadFlagMarksTheTwelveSharedNames) {
  const GlobalFunctionTable table;
  const std::set<std::string> shared = {"abs", "sgn",   "iif",   "avg", "min", "max",
                                        "clamp", "range", "asc", "mid", "rgb", "rgba"};
  int flagged = 0;
  for (int32_t i = 0; i < 151; ++i) {
    // methodNameOf takes the bare name from the signature, so all overloads of a name fall on the
    // same member of the set.
    const std::string name(methodNameOf(table.signature(i)));
    EXPECT_EQ(table.entry(i)->overload, shared.count(name) ? 1u : 0u) << i << " " << name;
    flagged += table.entry(i)->overload;
  }
  EXPECT_EQ(flagged, 25);  // iif has three signatures
}

// set::insert answers false in .second when a signature repeats, and the message names the
// signature.
TEST(GlobalFunctionTable, SignaturesAreDistinct) {
  std::set<std::string_view> seen;
  for (const GlobalFunctionSpec& f : globalFunctionSpecs())
    EXPECT_TRUE(seen.insert(f.signature).second) << f.signature;
}

// The resolver is asked with an empty class name for each global. Its answer becomes the native
// entry's target, and any signature it does not know keeps kUnbuiltRoutineIndex.
TEST(GlobalFunctionTable, NativeEntriesResolveThroughTheGivenRoutines) {
  const GlobalFunctionTable table([](std::string_view cls, std::string_view signature) {
    EXPECT_EQ(cls, "");
    return signature == "int:len(string)" ? 7u : kUnbuiltRoutineIndex;
  });
  EXPECT_EQ(table.entry(69)->target, 7u);
  EXPECT_EQ(table.entry(70)->target, kUnbuiltRoutineIndex);
  EXPECT_EQ(table.entry(0)->target, 55u);  // opcode entries never ask
}

// Without a resolver, each native entry gets the handler bound for its signature, or
// unbuiltRoutine when none is bound.
TEST(GlobalFunctionTable, DefaultTableUsesTheModuleBindings) {
  const GlobalFunctionTable table;
  for (int32_t i = 19; i < 151; ++i) {
    const NativeHandler bound = NativeBindings::find("", table.signature(i));
    EXPECT_EQ(table.handler(i), bound ? bound : &unbuiltRoutine) << table.signature(i);
  }
}

// -1, the count itself and a far index all yield a null entry, an empty signature and a null
// handler.
TEST(GlobalFunctionTable, IndicesOutsideTheTableAnswerNothing) {
  const GlobalFunctionTable table;
  for (int32_t bad : {-1, 151, 100000}) {
    EXPECT_EQ(table.entry(bad), nullptr);
    EXPECT_EQ(table.signature(bad), "");
    EXPECT_EQ(table.handler(bad), nullptr);
  }
}

}  // namespace
}  // namespace vespra
