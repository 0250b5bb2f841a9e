// A run time with a hand-driven clock and a few test classes whose special methods are native
// handlers that record what happens to them, for the object-store, message and input tests.
#pragma once
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/class_table.h"
#include "core/messages.h"
#include "core/native.h"
#include "core/object_store.h"
#include "core/runtime.h"
#include "platform/clock.h"

namespace vespra::testing {

struct Journal {
  std::vector<std::string> lines;       // "behavior 5 7 body", "update 5", "destructor 5", "free 5", "show 5"...
  std::map<ObjectHandle, int32_t> answer;  // what a behavior answers (0 by default)
  std::set<ObjectHandle> failing;       // objects whose special methods raise error 101
  // Runs inside a behavior, update or destructor of the given object (once, then forgotten).
  std::map<ObjectHandle, std::function<void()>> during;

  void runDuring(ObjectHandle h) {
    auto it = during.find(h);
    if (it == during.end()) return;
    auto f = std::move(it->second);
    during.erase(it);
    f();
  }
};

inline Journal* gJournal = nullptr;

inline std::string bodyText(Runtime& rt, ObjectHandle message) {
  MessageFields f;
  readMessage(rt, message, &f);
  return std::string(rt.strings.get(f.body));
}

inline int32_t recordBehavior(NativeCall& c) {
  MessageFields f;
  readMessage(c.rt, c.objectArg(1), &f);
  gJournal->lines.push_back("behavior " + std::to_string(c.self) + " " + std::to_string(f.id) + " " +
                            bodyText(c.rt, c.objectArg(1)));
  gJournal->runDuring(c.self);
  if (gJournal->failing.count(c.self)) c.raise(kErrDenied);
  c.returnInt(gJournal->answer[c.self]);
  return 0;
}

inline int32_t recordUpdate(NativeCall& c) {
  gJournal->lines.push_back("update " + std::to_string(c.self));
  gJournal->runDuring(c.self);
  if (gJournal->failing.count(c.self)) c.raise(kErrDenied);
  return 0;
}

inline int32_t recordDestructor(NativeCall& c) {
  gJournal->lines.push_back("destructor " + std::to_string(c.self));
  if (gJournal->failing.count(c.self)) c.raise(kErrDenied);
  return 0;
}

inline int32_t recordFree(NativeCall& c) {
  gJournal->lines.push_back("free " + std::to_string(c.self));
  if (gJournal->failing.count(c.self)) c.raise(kErrDenied);
  return 0;
}

inline void recordHook(const char* what, ObjectHandle object) {
  gJournal->lines.push_back(std::string(what) + " " + std::to_string(object));
}

class EventFixture : public ::testing::Test {
 protected:
  EventFixture() {
    gJournal = &journal;
    platform::setCounter(&clock);
    clock.set(1000 * 10000);  // 1000 ms
    auto special = [&](ClassId cls, SpecialRole role, NativeHandler h) {
      rt.classes->get(cls)->special[role] = {kHandlerNative, NativeRoutineTable::instance().indexOf(h)};
    };
    actor = rt.classes->registerClass("actor", 8);  // behavior, update, destructor, free
    special(actor, kRoleBehavior, recordBehavior);
    special(actor, kRoleUpdate, recordUpdate);
    special(actor, kRoleDestructor, recordDestructor);
    special(actor, kRoleFree, recordFree);
    plain = rt.classes->registerClass("plain", 8);  // no special methods
  }
  ~EventFixture() override {
    platform::setCounter(nullptr);
    gJournal = nullptr;
  }

  // Makes a program object with recording show/hide hooks and the run-list start/stop hooks.
  ObjectHandle makeProgram() {
    const ObjectHandle p = rt.objects->create(actor);
    rt.program = p;
    rt.focusObject = p;
    rt.setCurrentOwner(p);
    ProgramEvents& ev = rt.task.events;
    ev.showHook = [](Runtime&, ObjectHandle, ObjectHandle o) { recordHook("show", o); };
    ev.hideHook = [](Runtime&, ObjectHandle, ObjectHandle o) { recordHook("hide", o); };
    ev.startHook = [](Runtime& r, ObjectHandle p, ObjectHandle o) {
      recordHook("start", o);
      startHookRunLists(r, p, o);
    };
    ev.stopHook = [](Runtime& r, ObjectHandle p, ObjectHandle o) {
      recordHook("stop", o);
      stopHookRunLists(r, p, o);
    };
    return p;
  }

  ObjectHandle make(ObjectHandle parent = 0, ClassId cls = 0) {
    const ObjectHandle h = rt.objects->create(cls ? cls : actor);
    rt.objects->setParent(h, parent);
    return h;
  }

  void advanceMs(uint64_t ms) { clock.advanceMs(ms); }

  // The journal so far, emptied.
  std::vector<std::string> take() {
    std::vector<std::string> out;
    out.swap(journal.lines);
    return out;
  }

  static std::string at(ObjectHandle h) { return std::to_string(h); }

  Journal journal;
  platform::ManualCounter clock;
  Runtime rt;
  ClassId actor = 0;
  ClassId plain = 0;
};

using Lines = std::vector<std::string>;

}  // namespace vespra::testing
