// The class registry on its own: registration, inheritance, overrides, finishing and queries.
#include <gtest/gtest.h>

#include "core/class_table.h"

namespace vespra {
namespace {

// Builds an entry of the script kind whose handler is an offset; finish later adds the class's
// base to such handlers, so the 0x40 used below becomes 0x10040.
MethodEntry scriptEntry(uint32_t offset) {
  MethodEntry e;
  e.kind = kHandlerScript;
  e.handler = offset;
  return e;
}

// A two-level hierarchy built the way start-up builds the built-in classes.
class SmallHierarchy : public ::testing::Test {
 protected:
  // Class 1 gets six methods at indices 0 to 5. Class 2 inherits those six and then adds two of
  // its own at 6 and 7. The result of replaceHandler is kept so a test can check it.
  void SetUp() override {
    // beginClass must be given the next id in step and answers that id; an id out of step answers
    // 0, as the test near the end shows.
    ASSERT_EQ(table.beginClass(1, "base", 0), 1);
    table.addMethod(false, false, "string:getclass()", 10);
    table.addMethod(false, false, ":constructor(int)", 11);
    // The first flag marks an overload and the second a latent method, as the entries at indices 2
    // and 4 later show.
    table.addMethod(true, false, ":print(int)", 12);
    table.addMethod(true, false, ":print(string)", 13);
    table.addMethod(false, true, ":wait()", 14);
    table.addMethod(false, false, ":update()", 15);
    table.finishClass();

    ASSERT_EQ(table.beginClass(2, "derived", 8), 2);
    // Copies the parent's entries in order, so the derived class's own methods start at index 6.
    table.inherit(1);
    table.addMethod(false, false, ":constructor(string)", 20);
    table.addMethod(false, false, ":free()", 21);
    // Swaps handler 15 for 22 in the copied ":update()" entry while class 2 is still being
    // defined.
    overrodeUpdate = table.replaceHandler(":update()", 15, 22);
    table.finishClass();
  }
  ClassTable table;
  bool overrodeUpdate = false;
};

TEST_F(SmallHierarchy, InheritedEntriesKeepTheirPositionsAndHideConstructors) {
  const ClassRecord* d = table.get(2);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->parent, 1);
  // A class built with beginClass reports flags 4; the loaded class in a later test reports 0.
  EXPECT_EQ(d->flags, 4u);
  ASSERT_EQ(d->methods.size(), 8u);
  // The inherited constructor's name loses "constructor", so ":constructor(int)" is stored as
  // ":(int)" in the derived class.
  EXPECT_EQ(d->methodNames[1], ":(int)");
  EXPECT_EQ(d->methodNames[6], ":constructor(string)");
  // The inherited constructor cannot be found by name; the class's own one can.
  EXPECT_EQ(table.methodIndex(1, "constructor"), 1);
  EXPECT_EQ(table.methodIndex(2, "constructor"), 6);
  // Lookup is by bare name, so print(int) at 2 wins over print(string) at 3.
  EXPECT_EQ(table.methodIndex(2, "print"), 2);  // the first signature with the name
  EXPECT_EQ(table.methodIndex(2, "nothing"), -1);

  const MethodEntry* wait = table.method(2, 4);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(wait->latent, 1u);
  EXPECT_EQ(table.method(2, 2)->overload, 1u);
  EXPECT_EQ(table.method(2, 0)->marker, 3u);
  EXPECT_EQ(table.method(2, 0)->kind, static_cast<uint32_t>(kHandlerNative));
  // Index 8 is one past the eight entries, and negative indices are refused as well.
  EXPECT_EQ(table.method(2, 8), nullptr);
  EXPECT_EQ(table.method(2, -1), nullptr);
}

// The derived class's special slots point at its own handlers: update at 22 (the override), free
// at 21 and constructor at 20. The base defines no free method, so its free slot has the kind
// none.
TEST_F(SmallHierarchy, OverrideReplacesTheHandlerInPlaceAndFillsTheSpecialSlot) {
  EXPECT_TRUE(overrodeUpdate);
  EXPECT_EQ(table.methodIndex(2, "update"), 5);
  EXPECT_EQ(table.method(2, 5)->handler, 22u);
  EXPECT_EQ(table.method(1, 5)->handler, 15u);  // the parent keeps its own
  EXPECT_EQ(table.get(2)->special[kRoleUpdate].handler, 22u);
  EXPECT_EQ(table.get(2)->special[kRoleFree].handler, 21u);
  EXPECT_EQ(table.get(1)->special[kRoleFree].kind, static_cast<uint32_t>(kHandlerNone));
  EXPECT_EQ(table.get(2)->special[kRoleConstructor].handler, 20u);
}

// Class 3 inherits from class 2. replaceHandler succeeds only on an entry that is neither an
// overload nor latent and whose handler equals the old value given.
TEST_F(SmallHierarchy, ReplaceHandlerMatchesOnlyPlainEntriesWithTheOldHandler) {
  ASSERT_EQ(table.beginClass(3, "third", 8), 3);
  table.inherit(2);
  EXPECT_FALSE(table.replaceHandler(":update()", 15, 30));      // handler is 22 now
  EXPECT_FALSE(table.replaceHandler(":print(int)", 12, 30));    // overload flag set
  EXPECT_FALSE(table.replaceHandler(":wait()", 14, 30));        // latent
  EXPECT_FALSE(table.replaceHandler(":missing()", 0, 30));
  // The hidden constructor is matched by its stripped name and its handler 11.
  EXPECT_TRUE(table.replaceHandler(":(int)", 11, 31));          // a hidden constructor
  table.finishClass();
  EXPECT_EQ(table.method(3, 1)->handler, 31u);
  // After finishClass no class is being defined, so even a matching entry is not replaced.
  EXPECT_FALSE(table.replaceHandler(":(int)", 31, 32));         // no class being defined
}

// The owner set around registerClass is stamped on the class registered in between, then reset.
TEST_F(SmallHierarchy, LoadedClassIsRelocatedAndInheritsSpecialSlots) {
  table.setOwner(77);
  const ClassId cls = table.registerClass("script", 16);
  table.setOwner(0);
  // Id 3, because SetUp already made classes 1 and 2.
  ASSERT_EQ(cls, 3);
  table.setParent(cls, 2);
  // The loaded class starts from a copy of class 2's names and entries, then appends ":render()"
  // at index 8.
  std::vector<std::string> names(table.get(2)->methodNames);
  std::vector<MethodEntry> entries(table.get(2)->methods);
  names.push_back(":render()");
  entries.push_back(scriptEntry(0x40));
  table.setMethods(cls, names, entries);
  // finish adds 0x10000 to script handlers, so 0x40 becomes 0x10040 and fills the render slot. The
  // native update handler 22 copied from class 2 stays 22.
  table.finish(cls, 0x10000);

  const ClassRecord* r = table.get(cls);
  EXPECT_EQ(r->owner, 77u);
  EXPECT_EQ(r->flags, 0u);
  EXPECT_EQ(table.method(cls, 8)->handler, 0x10040u);
  EXPECT_EQ(r->special[kRoleRender].kind, static_cast<uint32_t>(kHandlerScript));
  EXPECT_EQ(r->special[kRoleRender].handler, 0x10040u);
  EXPECT_EQ(r->special[kRoleUpdate].handler, 22u);  // native, inherited
}

// With three names and one entry, only the first name stays. With no names and two entries, both
// entries have empty names.
TEST(ClassTable, SetMethodsKeepsOneNamePerEntry) {
  ClassTable table;
  const ClassId cls = table.registerClass("loaded", 0);
  // A damaged file can carry more names than entries; a name without an entry is never found.
  table.setMethods(cls, {":a()", ":b()", ":c()"}, {MethodEntry{}});
  EXPECT_EQ(table.methodCount(cls), 1u);
  EXPECT_EQ(table.methodIndex(cls, "c"), -1);
  table.setMethods(cls, {}, {MethodEntry{}, MethodEntry{}});
  EXPECT_EQ(table.methodIndex(cls, "a"), -1);
  EXPECT_EQ(table.methodName(cls, 1), "");
}

// isA holds for the class itself and for its ancestors; any invalid id answers false.
TEST(ClassTable, IsAWalksParentsAndSurvivesCycles) {
  ClassTable table;
  const ClassId a = table.registerClass("a", 0);
  const ClassId b = table.registerClass("b", 0);
  const ClassId c = table.registerClass("c", 0);
  table.setParent(b, a);
  table.setParent(c, b);
  EXPECT_TRUE(table.isA(c, a));
  EXPECT_FALSE(table.isA(a, c));
  EXPECT_TRUE(table.isA(b, b));
  EXPECT_FALSE(table.isA(-1, -1));
  EXPECT_FALSE(table.isA(c, -1));
  // Parents read from a file may form a loop; the walk ends anyway.
  table.setParent(a, c);
  const ClassId d = table.registerClass("d", 0);
  EXPECT_FALSE(table.isA(a, d));
  // A parent id outside the table also ends the walk.
  table.setParent(a, 99999);
  EXPECT_FALSE(table.isA(a, d));
}

TEST(ClassTable, QueriesOutsideTheTableAnswerNothing) {
  ClassTable table;
  const ClassId cls = table.registerClass("only", 12);
  // Id 0, a negative id, the id just past the count and a large id all answer null, 0 or -1;
  // parent answers 0.
  for (ClassId bad : {0, -5, cls + 1, 70000}) {
    EXPECT_EQ(table.get(bad), nullptr);
    EXPECT_EQ(table.instanceSize(bad), 0u);
    EXPECT_EQ(table.parent(bad), 0);
    EXPECT_EQ(table.methodIndex(bad, "x"), -1);
    EXPECT_EQ(table.method(bad, 0), nullptr);
  }
  // typeName also answers for the type codes in the next test, but none of these other values gets
  // a name.
  EXPECT_EQ(table.typeName(cls), "only");
  EXPECT_EQ(table.typeName(cls + 1), "");
  EXPECT_EQ(table.typeName(0), "");
  EXPECT_EQ(table.typeName(-1), "");
  EXPECT_EQ(table.typeName(-12), "");
  EXPECT_EQ(table.findByName("only"), cls);
  // An unknown name answers 0, the same value as an invalid id.
  EXPECT_EQ(table.findByName("other"), 0);
}

TEST(ClassTable, TypeNamesOfTheTypeCodes) {
  ClassTable table;
  const std::pair<int32_t, const char*> names[] = {
      {kTypeBoolean, "boolean"}, {kTypeByte, "byte"},     {kTypeShortint, "shortint"},
      {kTypeInt, "int"},         {kTypeLongint, "longint"}, {kTypeFloat, "float"},
      {kTypeDouble, "double"},   {kTypeChar, "char"},     {kTypeString, "string"},
      {kTypeEnum, "enum"}};
  for (const auto& [code, name] : names) EXPECT_EQ(table.typeName(code), name) << code;
}

TEST(ClassTable, BeginClassRefusesAnIdOutOfStep) {
  ClassTable table;
  // Id 2 on an empty table is out of step: nothing is registered, and id 1 then succeeds.
  EXPECT_EQ(table.beginClass(2, "early", 0), 0);
  EXPECT_EQ(table.count(), 0u);
  EXPECT_EQ(table.beginClass(1, "first", 0), 1);
}

TEST(ClassTable, GrowsInStepsUpToItsLimit) {
  ClassTable table;
  ASSERT_EQ(table.registerClass("c", 4), 1);
  // The record pointer must stay the same while the table grows to its limit.
  const ClassRecord* first = table.get(1);  // held across growth, as the loader holds a parent
  for (uint32_t i = 2; i <= ClassTable::kMaxClasses; ++i)
    ASSERT_EQ(table.registerClass("c", 4), static_cast<ClassId>(i));
  EXPECT_EQ(first, table.get(1));
  // One registration past kMaxClasses answers 0 and leaves the count at the limit.
  EXPECT_EQ(table.registerClass("one too many", 4), 0);
  EXPECT_EQ(table.count(), ClassTable::kMaxClasses);
  EXPECT_EQ(table.instanceSize(static_cast<ClassId>(ClassTable::kMaxClasses)), 4u);
  EXPECT_EQ(table.findByName("c"), 1);  // the first class of a name
}

}  // namespace
}  // namespace vespra
