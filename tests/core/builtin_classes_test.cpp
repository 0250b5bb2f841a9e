// The built-in method tables: the positions a compiled program relies on.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "core/builtin_classes.h"
#include "core/builtin_registration.h"
#include "core/class_table.h"
#include "core/contract_dump.h"
#include "core/global_function_table.h"
#include "core/native.h"
#include "core/runtime.h"

namespace vespra {
namespace {

// Hands every (class, signature) its own made-up routine index, so a test can tell which class's
// handler sits at a position even while every real handler is still unbuilt.
class DistinctRoutines {
 public:
  // Keys are "class|signature". try_emplace inserts only on the first call for a key, so repeat
  // calls return the same number. Numbers start at 1000 and grow with the map size (1000, 1001,
  // ...), so none equals the 0 that handlerAt returns for a missing entry.
  uint32_t operator()(std::string_view cls, std::string_view signature) {
    auto [it, added] = ids_.try_emplace(std::string(cls) + '|' + std::string(signature),
                                        static_cast<uint32_t>(1000 + ids_.size()));
    return it->second;
  }
  // This is the same lookup. A pair that registration never asked about gets a fresh number, so a
  // wrong expectation fails instead of matching by chance.
  uint32_t of(std::string_view cls, std::string_view signature) { return (*this)(cls, signature); }

 private:
  std::map<std::string, uint32_t> ids_;
};

class BuiltinTables : public ::testing::Test {
 protected:
  // Each test registers the whole built-in hierarchy into a fresh table, drawing handler numbers
  // from this fixture's routines.
  void SetUp() override {
    registerBuiltinClasses(table, [this](std::string_view c, std::string_view s) { return routines(c, s); });
  }
  ClassId id(std::string_view name) const { return table.findByName(name); }
  // Returns 0 when the class has no entry at that position.
  uint32_t handlerAt(std::string_view cls, int32_t position) const {
    const MethodEntry* e = table.method(id(cls), position);
    return e ? e->handler : 0;
  }
  DistinctRoutines routines;
  ClassTable table;
};

// Id, name, parent, instance size and total method count of every built-in class. The totals agree
// with the own-method lists everywhere; where a count and a list ever disagree, the positions a
// compiler emits come from the lists, so the registered table follows the lists.
struct ClassFacts {
  ClassId id;
  const char* name;
  const char* parent;
  uint32_t instanceSize;
  uint32_t methods;
};
// Each method count includes the methods inherited from the parent, so a child's count is never
// below its parent's. For example, %process has 43, of which %task supplies 9.
constexpr ClassFacts kClassFacts[] = {
    {1, "object", "", 0, 4},
    {2, "exception", "object", 16, 9},
    {3, "%task", "object", 128, 9},
    {4, "%process", "%task", 140, 43},
    {5, "%console", "%process", 1220, 163},
    {6, "%app", "%process", 188, 146},
    {7, "entity", "object", 0, 50},
    {8, "entity3d", "object", 0, 44},
    {9, "message", "object", 20, 10},
    {10, "rng", "object", 4, 11},
    {11, "databank", "object", 12, 14},
    {12, "collection", "object", 4, 4},
    {13, "bitarray", "object", 4, 26},
    {14, "array", "collection", 12, 22},
    {15, "matrix", "collection", 8, 22},
    {16, "vector", "collection", 12, 23},
    {17, "hashtable", "collection", 12, 11},
    {18, "list", "collection", 12, 27},
    {19, "map", "collection", 4, 4},
    {20, "tree", "collection", 4, 4},
    {21, "stack", "collection", 8, 12},
    {22, "queue", "collection", 8, 12},
    {23, "deque", "collection", 8, 15},
    {24, "singlelinklist", "collection", 12, 28},
    {25, "doublelinklist", "collection", 12, 30},
    {26, "skiplist", "collection", 12, 20},
    {27, "binarytree", "collection", 8, 10},
    {28, "binarysearchtree", "collection", 8, 10},
    {29, "splaytree", "binarysearchtree", 8, 10},
    {30, "redblacktree", "binarysearchtree", 8, 10},
    {31, "priorityqueue", "collection", 8, 12},
    {32, "priorityqueueex", "collection", 8, 14},
    {33, "stream", "object", 4, 4},
    {34, "parser", "object", 4, 4},
    {35, "drive", "object", 4, 4},
    {36, "file", "object", 16, 20},
    {37, "printer", "object", 4, 4},
    {38, "tcp", "object", 16, 16},
    {39, "udp", "object", 4, 4},
    {40, "ftp", "object", 8, 16},
    {41, "database", "object", 4, 9},
    {42, "recordset", "object", 20, 18},
    {43, "xml", "object", 4, 25},
    {44, "shape", "entity", 32, 59},
    {45, "texture", "object", 116, 106},
    {46, "sprite", "entity", 20, 63},
    {47, "font", "object", 3144, 19},
    {48, "charset", "font", 6252, 30},
    {49, "text", "entity", 40, 70},
    {50, "textmap", "entity", 96, 91},
    {51, "layer", "entity", 4, 50},
    {52, "textlayer", "layer", 8, 89},
    {53, "bitmaplayer", "layer", 12, 116},
    {54, "light", "entity3d", 36, 59},
    {55, "fog", "entity3d", 24, 57},
    {56, "font3d", "object", 2324, 11},
    {57, "text3d", "entity3d", 40, 64},
    {58, "audio", "object", 16, 17},
};

// Beyond the listed facts, every built-in class has owner 0 and flags 4. Its method entries and
// method names line up one to one.
TEST_F(BuiltinTables, EveryClassHasItsIdParentSizeAndMethodCount) {
  ASSERT_EQ(table.count(), static_cast<uint32_t>(kBuiltinClassCount));
  for (const ClassFacts& f : kClassFacts) {
    SCOPED_TRACE(f.name);
    const ClassRecord* r = table.get(f.id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name, f.name);
    EXPECT_EQ(table.typeName(r->parent), f.parent);
    EXPECT_EQ(r->instanceSize, f.instanceSize);
    EXPECT_EQ(r->methods.size(), f.methods);
    EXPECT_EQ(r->methodNames.size(), f.methods);
    EXPECT_EQ(r->owner, 0u);
    EXPECT_EQ(r->flags, 4u);
  }
}

// The first and last own method of every class that has any, at their positions.
struct Position {
  const char* cls;
  int32_t position;
  const char* signature;
};
// A class's own methods begin at its parent's total count and end at its own total minus one. For
// example, %console starts at 43 because %process has 43 methods, and ends at 162 of its 163.
// shape starts at 50, after entity's 50, and ends at 58 of its 59.
constexpr Position kOwnMethodEnds[] = {
    {"object", 0, "string:getclass()"},
    {"object", 3, ":tag(string)"},
    {"exception", 4, "string:getdata()"},
    {"exception", 8, ":free()"},
    {"%task", 4, "exception:checktrap()"},
    {"%task", 8, ":free()"},
    {"%process", 9, "string:arg(int)"},
    {"%process", 42, ":writeentirefile(string,string)"},
    {"%console", 43, ":addtimer(int,int)"},
    {"%console", 162, "int:getwidth()"},
    {"%app", 43, ":autosort2d(boolean)"},
    {"%app", 145, ":gxtexquad(texture,int,int,int,int,int,int,int,int)"},
    {"entity", 4, ":allowdblclicked(boolean)"},
    {"entity", 49, ":tint(int)"},
    {"entity3d", 4, ":blend(float)"},
    {"entity3d", 43, ":tint(int)"},
    {"message", 4, "int:getbody()"},
    {"message", 9, ":free()"},
    {"rng", 4, "int:getseed()"},
    {"rng", 10, ":free()"},
    {"databank", 4, ":clear()"},
    {"databank", 13, ":free()"},
    {"bitarray", 4, ":andarray(bitarray)"},
    {"bitarray", 25, ":free()"},
    {"array", 4, ":clear()"},
    {"array", 21, ":free()"},
    {"matrix", 4, ":add(matrix,matrix)"},
    {"matrix", 21, ":free()"},
    {"vector", 4, "int:add(class)"},
    {"vector", 22, ":free()"},
    {"hashtable", 4, ":clear()"},
    {"hashtable", 10, ":free()"},
    {"list", 4, ":addhead(class)"},
    {"list", 26, ":free()"},
    {"stack", 4, ":clear()"},
    {"stack", 11, ":free()"},
    {"queue", 4, ":clear()"},
    {"queue", 11, ":free()"},
    {"deque", 4, ":clear()"},
    {"deque", 14, ":free()"},
    {"singlelinklist", 4, "int:add(class)"},
    {"singlelinklist", 27, ":free()"},
    {"doublelinklist", 4, "int:add(class)"},
    {"doublelinklist", 29, ":free()"},
    {"skiplist", 4, ":add(class)"},
    {"skiplist", 19, ":free()"},
    {"binarytree", 4, ":clear()"},
    {"binarytree", 9, ":free()"},
    {"binarysearchtree", 4, ":clear()"},
    {"binarysearchtree", 9, ":free()"},
    {"priorityqueue", 4, ":clear()"},
    {"priorityqueue", 11, ":free()"},
    {"priorityqueueex", 4, ":changepriority(int)"},
    {"priorityqueueex", 13, ":free()"},
    {"file", 4, ":close()"},
    {"file", 19, ":free()"},
    {"tcp", 4, ":close()"},
    {"tcp", 15, ":free()"},
    {"ftp", 4, ":chdir(string)"},
    {"ftp", 15, ":free()"},
    {"database", 4, ":close()"},
    {"database", 8, ":destructor()"},
    {"recordset", 4, "boolean:bof()"},
    {"recordset", 17, ":destructor()"},
    {"xml", 4, ":addchild(int,int)"},
    {"xml", 24, ":free()"},
    {"shape", 50, "int:getfillcolor()"},
    {"shape", 58, ":render()"},
    {"texture", 4, ":adjusthsv(float,float,float)"},
    {"texture", 105, ":free()"},
    {"sprite", 50, "int:getheight()"},
    {"sprite", 62, ":free()"},
    {"font", 4, "int:getcharwidth(int)"},
    {"font", 18, ":free()"},
    {"charset", 19, ":clear(int)"},
    {"charset", 29, ":constructor(texture,int,int,int,int)"},
    {"text", 50, "int:getbgcolor()"},
    {"text", 69, ":free()"},
    {"textmap", 50, ":autoscroll(boolean)"},
    {"textmap", 90, ":free()"},
    {"textlayer", 50, ":autoscroll(boolean)"},
    {"textlayer", 88, ":free()"},
    {"bitmaplayer", 50, ":autorefresh(boolean)"},
    {"bitmaplayer", 115, ":free()"},
    {"light", 44, "int:getambient()"},
    {"light", 58, ":constructor(float,float,float,float)"},
    {"fog", 44, "int:getcolor()"},
    {"fog", 56, ":constructor(float,float,float)"},
    {"font3d", 4, "float:getcharheight(int)"},
    {"font3d", 10, ":free()"},
    {"text3d", 44, "int:getcolor()"},
    {"text3d", 63, ":free()"},
    {"audio", 4, "int:getlength()"},
    {"audio", 16, ":free()"},
};

TEST_F(BuiltinTables, OwnMethodsStartAfterTheInheritedOnes) {
  for (const Position& p : kOwnMethodEnds)
    EXPECT_EQ(table.methodName(id(p.cls), p.position), p.signature) << p.cls << " " << p.position;
  // The classes that add nothing repeat their parent's table exactly.
  for (const char* name : {"collection", "map", "tree", "stream", "parser", "drive", "printer", "udp",
                           "layer", "splaytree", "redblacktree"}) {
    const ClassRecord* r = table.get(id(name));
    const ClassRecord* p = table.get(r->parent);
    ASSERT_EQ(r->methodNames.size(), p->methodNames.size()) << name;
    for (size_t i = 0; i < p->methodNames.size(); ++i)
      EXPECT_EQ(r->methodNames[i], inheritedSignature(p->methodNames[i])) << name << " " << i;
  }
}

TEST_F(BuiltinTables, SixLatentMethodsAllInTheConsole) {
  const std::set<std::pair<std::string, int32_t>> expected = {
      {"%console", 64}, {"%console", 98}, {"%console", 99}, {"%console", 147}, {"%console", 157},
      {"%console", 158}};
  std::set<std::pair<std::string, int32_t>> latent;
  // Only positions from the inherited count upward are scanned. An inherited latent entry
  // therefore cannot be counted a second time under a child class.
  for (ClassId c = 1; c <= kBuiltinClassCount; ++c) {
    const ClassRecord* r = table.get(c);
    const uint32_t inherited = r->parent ? table.methodCount(r->parent) : 0;
    for (uint32_t i = inherited; i < r->methods.size(); ++i)
      if (r->methods[i].latent) latent.emplace(r->name, static_cast<int32_t>(i));
  }
  EXPECT_EQ(latent, expected);
  EXPECT_EQ(table.methodName(id("%console"), 64), ":flip()");
  EXPECT_EQ(table.methodName(id("%console"), 158), "int:waitevent()");
  // %app has its own flip, and methodIndex resolves "flip" to it. That entry is not latent; only
  // %console's is.
  EXPECT_EQ(table.method(id("%app"), table.methodIndex(id("%app"), "flip"))->latent, 0u);
}

TEST_F(BuiltinTables, OverloadFlagsFollowTheNamesWithThreeExceptions) {
  // Looks a signature up among the class's full name list, inherited entries included, and returns
  // its overload flag. It returns -1 and records a failure if the signature is absent.
  auto flag = [&](const char* cls, const char* signature) -> int {
    const ClassRecord* r = table.get(id(cls));
    for (size_t i = 0; i < r->methodNames.size(); ++i)
      if (r->methodNames[i] == signature) return static_cast<int>(r->methods[i].overload);
    ADD_FAILURE() << cls << " has no " << signature;
    return -1;
  };
  // The exceptions: set although registered once, clear although registered twice.
  EXPECT_EQ(flag("%app", ":gxline(int,int,int,int)"), 1);
  EXPECT_EQ(flag("shape", ":constructor(int,int,int,int,int)"), 1);
  EXPECT_EQ(flag("bitmaplayer", ":scroll(int,int,boolean)"), 0);
  EXPECT_EQ(flag("bitmaplayer", ":scroll(int,int,int,int,int,int,boolean)"), 0);
  // The rule: own signatures sharing a name.
  EXPECT_EQ(flag("%console", ":print(string)"), 1);
  EXPECT_EQ(flag("%console", ":scroll(int,int,boolean)"), 1);
  EXPECT_EQ(flag("texture", ":scroll(int,int,boolean)"), 1);
  EXPECT_EQ(flag("texture", ":constructor(string,int)"), 1);
  EXPECT_EQ(flag("%console", ":flip()"), 0);
  // charset has only one constructor of its own. font's two constructors reach it under hidden
  // names, so they do not count toward the rule.
  EXPECT_EQ(flag("charset", ":constructor(texture,int,int,int,int)"), 0);  // font's are inherited
  EXPECT_EQ(flag("rng", "int:range(int,int)"), 1);
  EXPECT_EQ(flag("recordset", "string:getfield(string)"), 1);
  EXPECT_EQ(flag("%app", ":gxlinewidth(float)"), 0);

  // Across all classes, exactly these four entries depart from the rule.
  int departures = 0;
  // The count of matching names includes the method itself, so same > 1 means another own method
  // shares its name. The flag should equal that test; exactly four entries disagree.
  for (const BuiltinClass& c : builtinClasses())
    for (size_t i = 0; i < c.methods.size(); ++i) {
      const std::string_view name = methodNameOf(c.methods[i].signature);
      int same = 0;
      for (const BuiltinMethod& m : c.methods) same += methodNameOf(m.signature) == name;
      departures += builtinOverloadFlag(c, i) != (same > 1);
    }
  EXPECT_EQ(departures, 4);
}

// update keeps the position %task gave it, 7. %console places its own handler there and in the
// special update role.
TEST_F(BuiltinTables, ConsoleUpdateIsTheOverrideAtTheInheritedPosition) {
  EXPECT_EQ(table.methodIndex(id("%console"), "update"), 7);
  EXPECT_EQ(table.methodName(id("%console"), 7), ":update()");
  EXPECT_EQ(handlerAt("%console", 7), routines.of("%console", ":update()"));
  EXPECT_EQ(table.get(id("%console"))->special[kRoleUpdate].handler,
            routines.of("%console", ":update()"));
  // %app does not replace it: position 7 carries %task's handler.
  EXPECT_EQ(table.methodName(id("%app"), 7), ":update()");
  EXPECT_EQ(handlerAt("%app", 7), routines.of("%task", ":update()"));
  // free is replaced down the line: %task, %process, then %console and %app.
  EXPECT_EQ(handlerAt("%task", 8), routines.of("%task", ":free()"));
  EXPECT_EQ(handlerAt("%process", 8), routines.of("%process", ":free()"));
  EXPECT_EQ(handlerAt("%console", 8), routines.of("%console", ":free()"));
  EXPECT_EQ(handlerAt("%app", 8), routines.of("%app", ":free()"));
  // For charset, positions 17 and 18 are font's destructor and free, and charset replaces both
  // handlers.
  EXPECT_EQ(handlerAt("charset", 18), routines.of("charset", ":free()"));
  EXPECT_EQ(handlerAt("charset", 17), routines.of("charset", ":destructor()"));
}

TEST_F(BuiltinTables, SearchTreesKeepTheTenPositionsAndReplaceSixHandlers) {
  const ClassRecord* bst = table.get(id("binarysearchtree"));
  const std::set<std::string> replaced = {":clear()", ":delete(class)", "boolean:find(class)",
                                          ":insert(class)", ":()", ":free()"};
  // Each tree keeps the search tree's ten names in order. Six of them carry the tree's own routine
  // and the other four share the search tree's handler.
  for (const char* tree : {"splaytree", "redblacktree"}) {
    SCOPED_TRACE(tree);
    const ClassRecord* r = table.get(id(tree));
    ASSERT_EQ(r->methods.size(), 10u);
    int changed = 0;
    for (size_t i = 0; i < 10; ++i) {
      const std::string& name = r->methodNames[i];
      EXPECT_EQ(name, inheritedSignature(bst->methodNames[i]));
      if (replaced.count(name)) {
        // The hidden name ":()" holds the replaced constructor. Its routine was minted under the
        // signature ":constructor()", so the lookup key is rewritten to match.
        const std::string parentText = name == ":()" ? ":constructor()" : name;
        EXPECT_EQ(r->methods[i].handler, routines.of(tree, parentText)) << name;
        ++changed;
      } else {
        EXPECT_EQ(r->methods[i].handler, bst->methods[i].handler) << name;
      }
    }
    EXPECT_EQ(changed, 6);
    // Because the constructor is stored only under the hidden name, a lookup by "constructor"
    // finds nothing.
    EXPECT_EQ(table.methodIndex(id(tree), "constructor"), -1);
    EXPECT_EQ(r->special[kRoleFree].handler, routines.of(tree, ":free()"));
  }
}

TEST_F(BuiltinTables, ConstructorsAreFoundOnlyInTheClassThatDeclaresThem) {
  // texture's own constructor at 99 is the one a lookup by name returns, and the same handler
  // fills the special constructor role.
  EXPECT_EQ(table.methodIndex(id("texture"), "constructor"), 99);
  EXPECT_EQ(table.methodName(id("texture"), 99), ":constructor(int,int,int)");
  EXPECT_EQ(table.get(id("texture"))->special[kRoleConstructor].handler,
            routines.of("texture", ":constructor(int,int,int)"));
  // charset inherits font's two constructors under hidden names and finds only its own.
  EXPECT_EQ(table.methodName(id("charset"), 14), ":(string,int,boolean,boolean,boolean)");
  EXPECT_EQ(table.methodName(id("charset"), 15), ":(string,int)");
  EXPECT_EQ(table.methodIndex(id("charset"), "constructor"), 29);
  // No inherited entry anywhere still carries a findable constructor name.
  for (ClassId c = 1; c <= kBuiltinClassCount; ++c) {
    const ClassRecord* r = table.get(c);
    const uint32_t inherited = r->parent ? table.methodCount(r->parent) : 0;
    for (uint32_t i = 0; i < inherited; ++i)
      EXPECT_EQ(r->methodNames[i].find(":constructor("), std::string::npos) << r->name << " " << i;
  }
}

TEST_F(BuiltinTables, IsAFollowsTheHierarchy) {
  EXPECT_TRUE(table.isA(id("%console"), id("%task")));
  EXPECT_FALSE(table.isA(id("%task"), id("%console")));
  EXPECT_TRUE(table.isA(id("%console"), id("%console")));
  EXPECT_TRUE(table.isA(id("bitmaplayer"), id("entity")));
  EXPECT_TRUE(table.isA(id("redblacktree"), id("collection")));
  // text3d descends from entity3d, which sits beside entity under object, not beneath it.
  EXPECT_FALSE(table.isA(id("text3d"), id("entity")));
  EXPECT_TRUE(table.isA(id("audio"), id("object")));
}

TEST_F(BuiltinTables, IndexableClassesCarryElementTypeAndIndexCount) {
  struct Access {
    const char* cls;
    int32_t type;
    int32_t count;
  };
  const Access indexable[] = {{"array", kTypeInt, 1},          {"matrix", kTypeInt, 2},
                              {"vector", kTypeInt, 1},         {"hashtable", kTypeString, 1},
                              {"list", kTypeInt, 1},           {"singlelinklist", kTypeInt, 1},
                              {"doublelinklist", kTypeInt, 1}};
  int found = 0;
  // A class is indexable exactly when its index count is nonzero. Otherwise its built-in data must
  // have no accessor.
  for (ClassId c = 1; c <= kBuiltinClassCount; ++c) {
    const ClassRecord* r = table.get(c);
    const BuiltinClass* data = builtinClass(c);
    if (r->indexCount == 0) {
      EXPECT_EQ(data->accessor, nullptr) << r->name;
      continue;
    }
    ++found;
    bool listed = false;
    for (const Access& a : indexable)
      if (r->name == a.cls) {
        listed = true;
        EXPECT_EQ(r->elementType, a.type) << a.cls;
        EXPECT_EQ(r->indexCount, a.count) << a.cls;
        // Only single-index int classes are enumerable. That makes matrix (two indices) and
        // hashtable (string elements) the two that are not.
        EXPECT_EQ(data->accessor->enumerable, a.count == 1 && a.type == kTypeInt) << a.cls;
      }
    EXPECT_TRUE(listed) << r->name;
  }
  // Exactly seven indexable classes exist, and each must appear in the list above.
  EXPECT_EQ(found, 7);
}

// A script class as the loader builds it: its parent's entries first, its own after them.
ClassId loadScriptClass(ClassTable& table, ClassId parent, std::string_view ownSignature) {
  // The instance size is the parent's size plus 8 bytes of the script's own fields.
  const ClassId cls = table.registerClass("script", table.instanceSize(parent) + 8);
  table.setParent(cls, parent);
  std::vector<std::string> names;
  // Inherited names go through inheritedSignature, so a parent's constructor is no longer findable
  // by name here. The entries themselves are copied unchanged.
  for (const std::string& n : table.get(parent)->methodNames) names.push_back(inheritedSignature(n));
  std::vector<MethodEntry> entries(table.get(parent)->methods);
  names.emplace_back(ownSignature);
  MethodEntry own;
  own.kind = kHandlerScript;
  own.handler = 0x20;
  entries.push_back(own);
  table.setMethods(cls, std::move(names), std::move(entries));
  // The test below expects the script entry's handler to read 0x100020 after this call: the
  // 0x100000 passed here plus the 0x20 set above.
  table.finish(cls, 0x100000);
  return cls;
}

TEST_F(BuiltinTables, ScriptClassesAppendAfterTheBuiltInPositions) {
  const ClassId fromTexture = loadScriptClass(table, id("texture"), ":mine()");
  // The first class added after the built-ins takes the next id. Its one own method lands at
  // texture's total, 106.
  EXPECT_EQ(fromTexture, kBuiltinClassCount + 1);
  EXPECT_EQ(table.methodIndex(fromTexture, "mine"), 106);

  const ClassRecord* app = table.get(id("%app"));
  // Deriving from %app gives 146 copied entries plus main at position 146, 147 in all. The copied
  // handlers must match %app's one for one.
  const ClassId fromApp = loadScriptClass(table, id("%app"), ":main()");
  const ClassRecord* r = table.get(fromApp);
  ASSERT_EQ(r->methods.size(), 147u);
  for (size_t i = 0; i < 146; ++i) EXPECT_EQ(r->methods[i].handler, app->methods[i].handler) << i;
  EXPECT_EQ(table.methodIndex(fromApp, "main"), 146);
  EXPECT_EQ(r->methods[146].handler, 0x100020u);
  EXPECT_TRUE(table.isA(fromApp, id("%process")));
}

TEST(BuiltinClassData, SignaturesAreWellFormedAndUniquePerClass) {
  std::set<std::string> typeNames = {"int", "float", "string", "boolean", "object", "class"};
  for (const BuiltinClass& c : builtinClasses()) typeNames.emplace(c.name);
  // The grammar is an optional lowercase return type, a colon, a method name, then a
  // parenthesised, comma-separated type list that may be empty. Percent signs are allowed so that
  // types such as %task match.
  const std::regex grammar(R"(([a-z0-9%]*):([a-z0-9]+)\(([a-z0-9%,]*)\))");
  auto knownType = [&](const std::string& t) { return typeNames.count(t) > 0; };
  for (const BuiltinClass& c : builtinClasses()) {
    std::set<std::string_view> seen;
    for (const BuiltinMethod& m : c.methods) {
      const std::string s(m.signature);
      std::smatch parts;
      ASSERT_TRUE(std::regex_match(s, parts, grammar)) << c.name << " " << s;
      if (parts[1].length()) {
        EXPECT_TRUE(knownType(parts[1])) << c.name << " " << s;
      }
      const std::string args = parts[3];
      // The loop splits the argument list on commas and clamps a missing comma to the end. For
      // "int,float": at=0 gives "int", at=4 gives "float" (comma clamped to 9), and then at=10
      // exceeds 9, ending the loop. An empty list skips the loop entirely.
      for (size_t at = 0; !args.empty() && at <= args.size();) {
        const size_t comma = std::min(args.find(',', at), args.size());
        EXPECT_TRUE(knownType(args.substr(at, comma - at))) << c.name << " " << s;
        at = comma + 1;
      }
      // Signatures are compared whole, so overloads that share a name but differ in arguments are
      // allowed.
      EXPECT_TRUE(seen.insert(m.signature).second) << c.name << " lists " << s << " twice";
    }
  }
}

// Every binding a module registers must name a method or function of the tables: a misspelt
// signature would otherwise leave the method silently unbuilt.
TEST(BuiltinClassData, EveryModuleBindingNamesATableEntry) {
  std::set<std::pair<std::string, std::string>> known;
  // Overrides count as valid targets alongside own methods. Global functions are entered with an
  // empty class name to match their bindings.
  for (const BuiltinClass& c : builtinClasses()) {
    for (const BuiltinMethod& m : c.methods) known.emplace(c.name, m.signature);
    for (std::string_view s : c.overrides) known.emplace(c.name, s);
  }
  for (const GlobalFunctionSpec& f : globalFunctionSpecs()) known.emplace("", f.signature);
  for (const MethodBinding& b : NativeBindings::all())
    EXPECT_TRUE(known.count({b.className, b.signature}))
        << "binding (\"" << b.className << "\", \"" << b.signature << "\") matches no entry";
  for (const AccessorBinding& b : AccessorBindings::all()) {
    const BuiltinClass* c = nullptr;
    for (const BuiltinClass& candidate : builtinClasses())
      if (candidate.name == b.className) c = &candidate;
    ASSERT_NE(c, nullptr) << b.className;
    EXPECT_NE(c->accessor, nullptr) << b.className << " is not indexable";
    // A step routine is accepted only for an enumerable accessor; a non-enumerable class must bind
    // none.
    if (c->accessor && !c->accessor->enumerable) {
      EXPECT_EQ(b.step, nullptr) << b.className;
    }
  }
}

TEST(BuiltinClassData, ARuntimeRegistersTheBoundRoutines) {
  Runtime rt;
  ASSERT_EQ(rt.classes->count(), static_cast<uint32_t>(kBuiltinClassCount));
  ASSERT_NE(rt.globals, nullptr);
  for (const BuiltinClass& c : builtinClasses()) {
    // Each own method sits at its parent's total plus its index in the class's own list. Its
    // handler must resolve to the bound routine, or to unbuiltRoutine when no binding exists.
    const uint32_t inherited = c.parent ? rt.classes->methodCount(c.parent) : 0;
    for (size_t i = 0; i < c.methods.size(); ++i) {
      const MethodEntry* e = rt.classes->method(c.id, static_cast<int32_t>(inherited + i));
      ASSERT_NE(e, nullptr);
      const NativeHandler bound = NativeBindings::find(c.name, c.methods[i].signature);
      EXPECT_EQ(NativeRoutineTable::instance().at(e->handler), bound ? bound : &unbuiltRoutine)
          << c.name << " " << c.methods[i].signature;
    }
  }
}

TEST(ContractDump, ListsEveryClassMethodAndFunction) {
  Runtime rt;
  std::ostringstream out;
  dumpContract(rt, out);
  std::istringstream in(out.str());
  int classes = 0, methodLines = 0, functionLines = 0;
  bool inFunctions = false;
  std::string line, consoleUpdate, splayConstructor, latentFlip, gxline, timer, abs;
  std::string current;
  for (int number = 0; std::getline(in, line); ++number) {
    // "class " lines open a class, and "functions " switches to the global function section. Other
    // lines with two leading spaces are entries, except "access" lines, which describe indexing.
    // The first field of an entry is its position.
    if (line.rfind("class ", 0) == 0) {
      ++classes;
      current = line;
    } else if (line.rfind("functions ", 0) == 0) {
      inFunctions = true;
    } else if (line.rfind("  ", 0) == 0 && line.find("access ") == std::string::npos) {
      (inFunctions ? functionLines : methodLines)++;
      std::istringstream fields(line);
      int position = -1;
      fields >> position;
      if (current.rfind("class 5 %console ", 0) == 0 && position == 7) consoleUpdate = line;
      if (current.rfind("class 5 %console ", 0) == 0 && position == 64) latentFlip = line;
      if (current.rfind("class 29 splaytree ", 0) == 0 && position == 8) splayConstructor = line;
      if (current.rfind("class 6 %app ", 0) == 0 && line.find(":gxline(") != std::string::npos) gxline = line;
      if (inFunctions && position == 0) abs = line;
      if (inFunctions && position == 19) timer = line;
    }
  }
  EXPECT_EQ(classes, kBuiltinClassCount);
  int expectedMethods = 0;
  for (ClassId c = 1; c <= kBuiltinClassCount; ++c) expectedMethods += rt.classes->methodCount(c);
  EXPECT_EQ(methodLines, expectedMethods);
  // The dump must list 151 global functions. Method lines must total the registered counts of all
  // built-in classes.
  EXPECT_EQ(functionLines, 151);
  EXPECT_NE(out.str().find("class 5 %console parent 4 %process size 1220 methods 163\n"), std::string::npos);
  EXPECT_NE(out.str().find("class 14 array parent 12 collection size 12 methods 22\n  access int x1"),
            std::string::npos);
  // These entries must carry the expected markers: the %console update override, splaytree's
  // hidden constructor override, the latent own flip, %app's overloaded own gxline, and the
  // function at position 0 with its opcode.
  EXPECT_NE(consoleUpdate.find(" override "), std::string::npos) << consoleUpdate;
  EXPECT_NE(consoleUpdate.find(":update()"), std::string::npos) << consoleUpdate;
  EXPECT_NE(splayConstructor.find(" override "), std::string::npos) << splayConstructor;
  EXPECT_NE(splayConstructor.find(" :()"), std::string::npos) << splayConstructor;
  EXPECT_NE(latentFlip.find(" L- own "), std::string::npos) << latentFlip;
  EXPECT_NE(gxline.find(" -O own "), std::string::npos) << gxline;
  EXPECT_NE(abs.find(" O opcode 55 "), std::string::npos) << abs;
  EXPECT_NE(timer.find(" - "), std::string::npos) << timer;
  EXPECT_NE(out.str().find("\nunbuilt "), std::string::npos);
}

}  // namespace
}  // namespace vespra
