// Containers driven through their bindings, as the interpreter drives them, plus an element class
// `key` whose clone, compare and destructor methods are native routines a test can steer.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/class_table.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"
#include "native_call_fixture.h"

namespace vespra::test {

// What the key class's special methods do; reset for every test.
struct KeyHooks {
  std::function<void(NativeCall&)> onCompare;  // runs inside every compare, before it answers
  std::function<void(NativeCall&)> onDestroy;  // runs inside the destructor
  int compares = 0;
  int clones = 0;
  int destructions = 0;
};
inline KeyHooks keyHooks;

class ContainerFixture : public NativeCallFixture {
 protected:
  ContainerFixture() {
    keyHooks = KeyHooks{};
    keyClass = rt.classes->registerClass("key", 8);
    rt.classes->setParent(keyClass, 1);
    auto entry = [](NativeHandler h) {
      MethodEntry e;
      e.handler = NativeRoutineTable::instance().indexOf(h);
      return e;
    };
    rt.classes->setMethods(keyClass, {"int:compare(object)", "object:clone()", ":destructor()"},
                           {entry(keyCompare), entry(keyClone), entry(keyDestructor)});
    rt.classes->finish(keyClass, 0);
    // The same without a clone method: containers take references to these.
    sharedKeyClass = rt.classes->registerClass("sharedkey", 8);
    rt.classes->setParent(sharedKeyClass, 1);
    rt.classes->setMethods(sharedKeyClass, {"int:compare(object)", ":destructor()"},
                           {entry(keyCompare), entry(keyDestructor)});
    rt.classes->finish(sharedKeyClass, 0);
  }
  ~ContainerFixture() override { keyHooks = KeyHooks{}; }

  // A constructed container of a built-in class.
  ObjectHandle make(const std::string& cls, int32_t typeCode) {
    const ObjectHandle h = rt.objects->create(rt.classes->findByName(cls));
    EXPECT_NE(h, 0u);
    call(cls, ":constructor()", h, {typeCode});
    EXPECT_EQ(rt.error.code, 0);
    return h;
  }

  std::string classOf(ObjectHandle h) { return rt.classes->get(rt.objects->classOf(h))->name; }

  // Calls a method of h's class; answers IA.
  int32_t on(ObjectHandle h, std::string_view signature, std::initializer_list<int32_t> args = {}) {
    return call(classOf(h), signature, h, args);
  }

  // The slot address the subscript accessor answers for index i (0 with the error raised).
  VmAddr slot(ObjectHandle h, int32_t i) {
    const AccessorBinding* b = AccessorBindings::find(classOf(h));
    EXPECT_NE(b, nullptr);
    rt.error.clear();
    rt.arena.storeI32(stack + 4, i);
    return b ? b->accessor(rt, h, stack, 1) : 0;
  }

  // Element words through the for-each enumeration.
  std::vector<int32_t> items(ObjectHandle h) {
    const AccessorBinding* b = AccessorBindings::find(classOf(h));
    std::vector<int32_t> out;
    if (!b || !b->reset) return out;
    b->reset(rt, h);
    while (VmAddr a = b->step(rt, h)) out.push_back(rt.arena.loadI32(a));
    return out;
  }

  std::vector<std::string> texts(ObjectHandle h) {
    std::vector<std::string> out;
    for (int32_t w : items(h)) out.push_back(rt.strings.str(static_cast<StringHandle>(w)));
    return out;
  }

  // A new key object holding k.
  ObjectHandle key(int32_t k, int32_t tag = 0, bool shared = false) {
    const ObjectHandle o = rt.objects->create(shared ? sharedKeyClass : keyClass);
    rt.arena.storeI32(rt.objects->data(o), k);
    rt.arena.storeI32(rt.objects->data(o) + 4, tag);
    return o;
  }
  int32_t keyOf(int32_t o) { return rt.arena.loadI32(rt.objects->data(static_cast<ObjectHandle>(o))); }
  int32_t tagOf(int32_t o) { return rt.arena.loadI32(rt.objects->data(static_cast<ObjectHandle>(o)) + 4); }
  int32_t refs(ObjectHandle o) { return rt.objects->find(o) ? rt.objects->find(o)->references : -1; }

  ClassId keyClass = 0;
  ClassId sharedKeyClass = 0;

 private:
  // Receiver is SELF; the other object is argument 2 (slot 1).
  static int32_t keyCompare(NativeCall& c) {
    ++keyHooks.compares;
    if (keyHooks.onCompare) keyHooks.onCompare(c);
    const int32_t a = c.rt.arena.loadI32(c.rt.objects->data(c.self));
    const int32_t b = c.rt.arena.loadI32(c.rt.objects->data(c.objectArg(2)));
    c.returnInt(a < b ? -1 : (a > b ? 1 : 0));
    return 0;
  }
  static int32_t keyClone(NativeCall& c) {
    ++keyHooks.clones;
    const ObjectHandle o = c.rt.objects->create(c.rt.objects->classOf(c.self));
    c.rt.arena.write(c.rt.objects->data(o), c.rt.arena.ptr(c.rt.objects->data(c.self)), 8);
    c.returnInt(static_cast<int32_t>(o));
    return 0;
  }
  static int32_t keyDestructor(NativeCall& c) {
    ++keyHooks.destructions;
    if (keyHooks.onDestroy) keyHooks.onDestroy(c);
    return 0;
  }
};

}  // namespace vespra::test
