// Element hooks that call back into the container running them: a compare method that changes its
// own container, destructors and clones that do, and a container released from inside its hook.
// The container refuses such calls with 101 and finishes its own operation intact.
#include <algorithm>

#include "containers_fixture.h"

namespace vespra::test {
namespace {

class ReentryTest : public ContainerFixture {
 protected:
  // Fills a container of cls with shared keys 9, 3, 7, 1, 5 by `adder`; answers the keys.
  std::vector<ObjectHandle> fill(ObjectHandle c, const char* adder) {
    std::vector<ObjectHandle> keys;
    for (int32_t k : {9, 3, 7, 1, 5}) {
      keys.push_back(key(k, 0, true));
      on(c, adder, {static_cast<int32_t>(keys.back())});
    }
    return keys;
  }
  std::vector<int32_t> keysOf(ObjectHandle c) {
    std::vector<int32_t> out;
    for (int32_t o : items(c)) out.push_back(keyOf(o));
    return out;
  }
  // Runs sig on c while every compare tries `intrusion` on c; answers the errors the intrusions got.
  std::vector<int32_t> intrude(ObjectHandle c, const char* sig, std::initializer_list<int32_t> args,
                               std::function<void(NativeCall&)> intrusion) {
    std::vector<int32_t> seen;
    keyHooks.onCompare = [&](NativeCall& inner) {
      intrusion(inner);
      seen.push_back(inner.rt.error.code);
      inner.rt.error.clear();  // the compare method traps the error and answers normally
    };
    on(c, sig, args);
    keyHooks.onCompare = nullptr;
    return seen;
  }
  // Calls a method of container c from inside a hook, on the hook's own runtime.
  static void callInside(NativeCall& inner, const std::string& cls, const char* sig, ObjectHandle c,
                         std::initializer_list<int32_t> args = {}) {
    VmAddr stack = inner.rt.arena.allocate(64);
    int32_t sp = 0;
    for (int32_t a : args) ++sp, (void)a;
    int32_t slot = sp;
    for (int32_t a : args) inner.rt.arena.storeI32(stack + 4u * static_cast<uint32_t>(slot--), a);
    int32_t ia = static_cast<int32_t>(c);
    double fa = 0;
    NativeCall call{inner.rt, c, stack, sp, &ia, &fa};
    NativeBindings::find(cls, sig)(call);
    inner.rt.arena.free(stack);
  }
};

// The fixture the issue asks for: the compare method adds to, clears and frees its own container
// while that container sorts; every attempt is refused and the sort completes.
TEST_F(ReentryTest, ACompareMethodThatChangesItsOwnContainer) {
  const struct { const char* cls; const char* adder; const char* sort; } cases[] = {
      {"vector", "int:add(class)", ":sort()"},
      {"list", ":addtail(class)", ":sort()"},
      {"singlelinklist", "int:add(class)", ":insertionsort()"},
      {"doublelinklist", "int:add(class)", ":sort()"},
  };
  for (const auto& c : cases) {
    const ObjectHandle box = make(c.cls, sharedKeyClass);
    const std::vector<ObjectHandle> keys = fill(box, c.adder);
    const std::string cls = c.cls;
    int turn = 0;
    const std::vector<int32_t> seen = intrude(box, c.sort, {}, [&](NativeCall& inner) {
      const ObjectHandle extra = key(0, 0, true);
      switch (turn++ % 3) {
        case 0: callInside(inner, cls, c.adder, box, {static_cast<int32_t>(extra)}); break;
        case 1: callInside(inner, cls, ":clear()", box); break;
        default: callInside(inner, cls, ":free()", box); break;
      }
      inner.rt.objects->release(extra);
    });
    ASSERT_FALSE(seen.empty()) << c.cls;
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int32_t e) { return e == kErrDenied; })) << c.cls;
    EXPECT_EQ(keysOf(box), (std::vector<int32_t>{1, 3, 5, 7, 9})) << c.cls;
    on(box, ":clear()");
    for (ObjectHandle k : keys) EXPECT_EQ(refs(k), 0) << c.cls << ": every reference the container took is back";
  }
}

TEST_F(ReentryTest, SearchesRefuseChangesFromTheirCompareMethod) {
  const ObjectHandle v = make("vector", sharedKeyClass);
  std::vector<ObjectHandle> keys;
  for (int32_t k : {1, 3, 5, 7}) {
    keys.push_back(key(k, 0, true));
    on(v, ":enqueue(class)", {static_cast<int32_t>(keys.back())});
  }
  const ObjectHandle probe = key(6, 0, true);
  const std::vector<int32_t> seen = intrude(v, ":enqueue(class)", {static_cast<int32_t>(probe)},
                                            [&](NativeCall& inner) { callInside(inner, "vector", ":delete(int)", v, {0}); });
  EXPECT_FALSE(seen.empty());
  EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int32_t e) { return e == kErrDenied; }));
  EXPECT_EQ(keysOf(v), (std::vector<int32_t>{1, 3, 5, 6, 7}));
}

// Releasing an element runs its destructor; a destructor that calls back into the container that is
// clearing it is refused, and the container finishes clearing.
TEST_F(ReentryTest, DestructorsCallingBackDuringClear) {
  for (const char* cls : {"array", "vector", "stack", "deque", "list", "doublelinklist"}) {
    const ObjectHandle box = make(cls, sharedKeyClass);
    const std::string name = cls;
    const bool isArray = name == "array";
    if (isArray) on(box, ":dim(int)", {2});
    const char* adder = isArray ? nullptr
                        : name == "stack" ? ":push(class)"
                        : name == "deque" ? ":pushback(class)"
                        : name == "list"  ? ":addtail(class)"
                                          : "int:add(class)";
    for (int32_t i = 0; i < 3; ++i) {
      const ObjectHandle k = key(i, 0, true);
      if (isArray) on(box, ":insert(int,class)", {0, static_cast<int32_t>(k)});
      else on(box, adder, {static_cast<int32_t>(k)});
      rt.objects->release(k);  // the container holds the only reference now
    }
    std::vector<int32_t> seen;
    keyHooks.onDestroy = [&](NativeCall& inner) {
      callInside(inner, name, ":clear()", box);
      seen.push_back(inner.rt.error.code);
      inner.rt.error.clear();
    };
    on(box, ":clear()");
    keyHooks.onDestroy = nullptr;
    EXPECT_EQ(seen, (std::vector<int32_t>(3, kErrDenied))) << cls;
    EXPECT_EQ(keyHooks.destructions, 3) << cls;
    keyHooks.destructions = 0;
    EXPECT_EQ(rt.error.code, 0) << cls;
  }
}

// A compare method that drops the last outside reference to the container mid-sort and then lets a
// frame end (which destroys released objects): the container stays alive until the sort is over.
TEST_F(ReentryTest, AContainerReleasedFromItsOwnCompareOutlivesTheSort) {
  const ObjectHandle v = make("vector", sharedKeyClass);
  fill(v, "int:add(class)");
  bool released = false;
  intrude(v, ":sort()", {}, [&](NativeCall& inner) {
    if (!released) inner.rt.objects->release(v), released = true;
    inner.rt.objects->destroyDeferred();
    EXPECT_TRUE(inner.rt.objects->valid(v));
  });
  EXPECT_TRUE(released);
  EXPECT_EQ(rt.error.code, 0);
  rt.objects->destroyDeferred();
  EXPECT_FALSE(rt.objects->valid(v)) << "gone once the sort let go of it";
}

// A clone method that fails: nothing is stored and the container is unchanged.
TEST_F(ReentryTest, AFailingCloneStoresNothing) {
  const ObjectHandle v = make("vector", keyClass);
  const ObjectHandle k = key(4);
  ClassRecord* c = rt.classes->get(keyClass);
  const uint32_t original = c->special[kRoleClone].handler;
  c->special[kRoleClone].handler = NativeRoutineTable::instance().indexOf(+[](NativeCall& call) -> int32_t {
    call.raise(kErrRaised, "clone failed");
    return 0;
  });
  on(v, "int:add(class)", {static_cast<int32_t>(k)});
  EXPECT_EQ(rt.error.code, kErrRaised);
  EXPECT_EQ(on(v, "int:getcount()"), 0);
  const ObjectHandle l = make("list", keyClass);
  on(l, ":addtail(class)", {static_cast<int32_t>(k)});
  EXPECT_EQ(rt.error.code, kErrRaised);
  EXPECT_EQ(on(l, "int:getcount()"), 0);
  c->special[kRoleClone].handler = original;
  EXPECT_EQ(refs(k), 0);
}

// Handles a script hands in are checked: a stale object handle is stored as null (the container must
// never give up a reference it does not hold), and a second constructor call cannot orphan the
// first core's elements.
TEST_F(ReentryTest, StaleHandlesAndSecondConstructors) {
  const ObjectHandle v = make("vector", sharedKeyClass);
  const ObjectHandle gone = key(1, 0, true);
  rt.objects->destroyNow(gone);
  on(v, "int:add(class)", {static_cast<int32_t>(gone)});
  EXPECT_EQ(items(v), (std::vector<int32_t>{0}));
  const ObjectHandle reused = key(2, 0, true);  // may take the freed record's number
  on(v, ":clear()");
  EXPECT_EQ(refs(reused), 0);
  EXPECT_TRUE(rt.objects->valid(reused));

  on(v, "int:add(class)", {static_cast<int32_t>(reused)});
  on(v, ":constructor()", {kTypeInt});
  EXPECT_EQ(rt.error.code, kErrDenied);
  EXPECT_EQ(items(v), (std::vector<int32_t>{static_cast<int32_t>(reused)}));
  EXPECT_EQ(refs(reused), 1);
}

}  // namespace
}  // namespace vespra::test
