// The methods of the linked-list classes (list, singlelinklist, doublelinklist), written once over
// their cores. ListCore and SingleLinkCore share one interface; the cores are made without copy and
// release hooks, so that copies are made before anything is linked in and releases happen after
// the list is consistent again, under the class's HookScope.
#pragma once
#include <memory>
#include <vector>

#include "collections/container_support.h"
#include "collections/list_core.h"
#include "collections/node_pool.h"
#include "collections/single_link_core.h"

namespace vespra {

// A linked-list object's native state: its node pool (arena cells that scripts reach by address)
// and its core. The pool is declared first so that it outlives the core's cells.
template <typename Core>
struct LinkedState : ContainerState {
  LinkedState(Runtime& r, int32_t typeCode, uint32_t nodeBytes)
      : ContainerState(r, typeCode), pool(r.arena, nodeBytes), core(makeCore()) {}

  NodePool pool;
  Core core;

 private:
  Core makeCore();
};

template <>
inline ListCore LinkedState<ListCore>::makeCore() {
  ListHooks hooks;
  hooks.compare = [this](uint32_t a, uint32_t b) { return model.compare(rt, a, b); };
  return ListCore(std::move(hooks), &rt.arena, &pool);
}

template <>
inline SingleLinkCore LinkedState<SingleLinkCore>::makeCore() {
  return SingleLinkCore([this](uint32_t a, uint32_t b) { return model.compare(rt, a, b); }, &rt.arena, &pool);
}

template <typename S>
struct LinkedListMethods {
  static S* idle(NativeCall& call) { return idleContainerOf<S>(call); }

  // Raises a core's error code; true when there was none.
  static bool ok(NativeCall& call, int32_t code) {
    if (code) call.raise(code);
    return code == 0;
  }

  static std::vector<uint32_t> detachAll(ContainerState& base) {
    auto& s = static_cast<S&>(base);
    std::vector<uint32_t> words = s.core.words();
    s.core.clear();
    return words;
  }

  static int32_t construct(NativeCall& call) {
    std::unique_ptr<S> state;
    try {
      state = std::make_unique<S>(call.rt, call.intArg(1));
    } catch (const std::bad_alloc&) {
    }
    attachContainer(call, std::move(state));
    return 0;
  }

  static int32_t free(NativeCall& call) { return freeContainer(call, detachAll); }

  // Stores a copy of v with op(core, copy) -> error code; the copy goes back when op fails.
  template <typename Op>
  static void storeCopy(NativeCall& call, S& s, uint32_t v, Op op) {
    HookScope scope(s, call.self);
    uint32_t copy = 0;
    if (!s.model.copy(call.rt, v, &copy)) return;
    if (!ok(call, op(s.core, copy))) releaseDetached(s, &copy, 1);
  }

  static int32_t addHead(NativeCall& call) {
    if (S* s = idle(call)) storeCopy(call, *s, elementArg(call, 1), [](auto& c, uint32_t w) { return c.addHead(w); });
    return 0;
  }

  static int32_t addTail(NativeCall& call) {
    if (S* s = idle(call)) storeCopy(call, *s, elementArg(call, 1), [](auto& c, uint32_t w) { return c.addTail(w); });
    return 0;
  }

  static int32_t add(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    int32_t index = -1;
    storeCopy(call, *s, elementArg(call, 1), [&index](auto& c, uint32_t w) { return c.add(w, &index); });
    if (!call.rt.error) call.returnInt(index);
    return 0;
  }

  static int32_t insert(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    const int32_t i = call.intArg(1);
    if (i < 0 || i >= s->core.count()) {
      call.raise(kErrBadSubscript);
      return 0;
    }
    storeCopy(call, *s, elementArg(call, 2), [i](auto& c, uint32_t w) { return c.insertAt(i, w); });
    return 0;
  }

  static int32_t insertAtCursor(NativeCall& call) {
    if (S* s = idle(call))
      storeCopy(call, *s, elementArg(call, 1), [](auto& c, uint32_t w) { return c.insertAtCursor(w); });
    return 0;
  }

  // Sorted insertion: the search runs with v itself, the copy goes in before the cursor it leaves.
  static int32_t enqueue(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    if (!s->core.sorted()) {
      call.raise(kErrNotSorted);
      return 0;
    }
    const uint32_t v = elementArg(call, 1);
    {
      HookScope scope(*s, call.self);
      s->core.find(v);
      if (call.rt.error) return 0;  // a compare method failed: nothing is stored
    }
    if (S* again = idle(call))
      storeCopy(call, *again, v, [](auto& c, uint32_t w) { return c.insertAtCursor(w); });
    return 0;
  }

  // Deletes the element at the cursor and releases it once the list is consistent.
  static void deleteCursor(NativeCall& call, S& s) {
    HookScope scope(s, call.self);
    uint32_t gone = 0;
    if (ok(call, takeCursor(s.core, &gone))) releaseDetached(s, &gone, 1);
  }

  static int32_t deleteAt(NativeCall& call) {
    S* s = idle(call);
    uint32_t w = 0;
    if (s && ok(call, s->core.valueAt(call.intArg(1), &w))) deleteCursor(call, *s);
    return 0;
  }

  static int32_t deleteAtCursor(NativeCall& call) {
    if (S* s = idle(call)) deleteCursor(call, *s);
    return 0;
  }

  static int32_t remove(NativeCall& call) {
    S* s = idle(call);
    if (s && s->core.locate(elementArg(call, 1)) >= 0) deleteCursor(call, *s);
    return 0;
  }

  static int32_t contains(NativeCall& call) {
    if (S* s = containerOf<S>(call)) call.returnBool(s->core.contains(elementArg(call, 1)));
    return 0;
  }

  static int32_t locate(NativeCall& call) {
    if (S* s = idle(call)) call.returnInt(s->core.locate(elementArg(call, 1)));
    return 0;
  }

  static int32_t find(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    HookScope scope(*s, call.self);
    const int32_t i = s->core.find(elementArg(call, 1));
    call.returnInt(i);
    return 0;
  }

  // A copy of the element the core's read puts the cursor on.
  template <typename Read>
  static int32_t copyOut(NativeCall& call, Read read) {
    S* s = idle(call);
    uint32_t w = 0;
    if (s && ok(call, read(s->core, &w))) returnCopy(call, *s, w);
    return 0;
  }

  static int32_t head(NativeCall& call) { return copyOut(call, [](auto& c, uint32_t* w) { return c.head(w); }); }
  static int32_t tail(NativeCall& call) { return copyOut(call, [](auto& c, uint32_t* w) { return c.tail(w); }); }
  static int32_t peek(NativeCall& call) { return copyOut(call, [](auto& c, uint32_t* w) { return c.peek(w); }); }

  // Takes the first or last element out; ownership passes to the caller, no hook runs.
  template <typename Take>
  static int32_t takeOut(NativeCall& call, Take take) {
    S* s = idle(call);
    uint32_t w = 0;
    if (s && ok(call, take(s->core, &w))) returnElement(call, s->model, w);
    return 0;
  }

  static int32_t removeHead(NativeCall& call) {
    return takeOut(call, [](auto& c, uint32_t* w) { return c.removeHead(w); });
  }
  static int32_t removeTail(NativeCall& call) {
    return takeOut(call, [](auto& c, uint32_t* w) { return c.removeTail(w); });
  }

  template <typename Move>
  static int32_t moveItem(NativeCall& call, Move move) {
    if (S* s = idle(call)) move(s->core, elementArg(call, 1));
    return 0;
  }

  static int32_t moveItemUp(NativeCall& call) {
    return moveItem(call, [](auto& c, uint32_t v) { c.moveItemUp(v); });
  }
  static int32_t moveItemDown(NativeCall& call) {
    return moveItem(call, [](auto& c, uint32_t v) { c.moveItemDown(v); });
  }
  static int32_t moveItemToHead(NativeCall& call) {
    return moveItem(call, [](auto& c, uint32_t v) { c.moveItemToHead(v); });
  }
  static int32_t moveItemToTail(NativeCall& call) {
    return moveItem(call, [](auto& c, uint32_t v) { c.moveItemToTail(v); });
  }

  static int32_t sort(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    HookScope scope(*s, call.self);
    s->core.sort();
    return 0;
  }

  static int32_t insertionSort(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    HookScope scope(*s, call.self);
    s->core.insertionSort();
    return 0;
  }

  static int32_t clear(NativeCall& call) {
    S* s = idle(call);
    if (!s) return 0;
    HookScope scope(*s, call.self);
    const std::vector<uint32_t> words = detachAll(*s);
    releaseDetached(*s, words.data(), words.size());
    return 0;
  }

  static int32_t getCount(NativeCall& call) {
    if (S* s = containerOf<S>(call)) call.returnInt(s->core.count());
    return 0;
  }

  static int32_t isEmpty(NativeCall& call) {
    if (S* s = containerOf<S>(call)) call.returnBool(s->core.empty());
    return 0;
  }

  template <typename Move>
  static int32_t moveCursor(NativeCall& call, Move move) {
    if (S* s = idle(call)) move(s->core);
    return 0;
  }

  static int32_t moveBeforeFirst(NativeCall& call) {
    return moveCursor(call, [](auto& c) { c.moveBeforeFirst(); });
  }
  static int32_t moveNext(NativeCall& call) { return moveCursor(call, [](auto& c) { c.moveNext(); }); }
  static int32_t movePrev(NativeCall& call) { return moveCursor(call, [](auto& c) { c.movePrev(); }); }
  static int32_t moveAfterLast(NativeCall& call) {
    return moveCursor(call, [](auto& c) { c.moveAfterLast(); });
  }

  static int32_t isBeforeFirst(NativeCall& call) {
    if (S* s = containerOf<S>(call)) call.returnBool(s->core.isBeforeFirst());
    return 0;
  }

  static int32_t isAfterLast(NativeCall& call) {
    if (S* s = containerOf<S>(call)) call.returnBool(s->core.isAfterLast());
    return 0;
  }

  // Subscript and for-each: the element's cell; the cursor moves onto it.
  static VmAddr subscript(Runtime& rt, ObjectHandle object, VmAddr stack, int32_t sp) {
    S* s = idleContainerOf<S>(rt, object);
    if (!s) return 0;
    VmAddr cell = 0;
    const int32_t e = s->core.slotAt(rt.arena.loadI32(stack + 4u * static_cast<uint32_t>(sp)), &cell);
    if (e) rt.error.raise(e);
    return e ? 0 : cell;
  }

  static void enumReset(Runtime& rt, ObjectHandle object) {
    if (S* s = rt.objects->nativeAs<S>(object)) s->enumPosition = 0;
  }

  static VmAddr enumStep(Runtime& rt, ObjectHandle object) {
    S* s = idleContainerOf<S>(rt, object);
    if (!s || s->enumPosition >= static_cast<uint32_t>(s->core.count())) return 0;
    VmAddr cell = 0;
    if (s->core.slotAt(static_cast<int32_t>(s->enumPosition), &cell)) return 0;
    ++s->enumPosition;
    return cell;
  }

 private:
  static int32_t takeCursor(ListCore& core, uint32_t* gone) {
    if (core.isBeforeFirst() || core.isAfterLast()) return kErrDenied;
    uint32_t w = 0;
    core.peek(&w);  // the core has no copy hook: the raw word
    *gone = w;
    return core.deleteAtCursor();
  }
  static int32_t takeCursor(SingleLinkCore& core, uint32_t* gone) { return core.deleteAtCursor(gone); }
};

}  // namespace vespra
