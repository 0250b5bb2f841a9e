// Class skiplist: an ordered set with a cursor, on a skip list of up to 12 levels whose node levels
// are drawn from the list's own minimal standard generator (p = 1/4). Nodes are native.
#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <vector>

#include "collections/container_support.h"
#include "collections/minimal_standard.h"
#include "collections/native_nodes.h"
#include "collections/searching_views.h"
#include "platform/clock.h"

namespace vespra {

namespace {

constexpr int kLevels = 12;

struct Node {
  uint32_t value = 0;
  int level = 0;
  Node* back = nullptr;                  // previous node on level 0
  std::array<Node*, kLevels> next{};     // levels 0 .. level
};

struct SkipState : ContainerState {
  SkipState(Runtime& r, int32_t typeCode) : ContainerState(r, typeCode) {
    head = nodes.take();
    tail = nodes.take();
    head->level = kLevels - 1;
    head->next.fill(tail);
    tail->back = head;
    cursor = head;
    generator.setSeed(0, platform::millisecondClock());
  }

  NativeNodes<Node> nodes;
  Node* head;
  Node* tail;   // the end node: greater than everything
  Node* cursor;
  int level = 0;  // highest level in use
  uint32_t count = 0;
  MinimalStandard generator;

  int compare(const Node* n, uint32_t v) { return n == tail ? 1 : model.compare(rt, n->value, v); }

  // The search that add, find and remove share: down from the current level, moving right past
  // smaller values. Answers the equal node, or null with update[] holding, on every level, the last
  // node before where v belongs. Hold a HookScope (the compare may run script code).
  Node* search(uint32_t v, std::array<Node*, kLevels>& update) {
    update.fill(head);
    Node* x = head;
    for (int l = level; l >= 0; --l) {
      for (;;) {
        Node* n = x->next[l];
        const int c = compare(n, v);
        if (c < 0) {
          x = n;
          continue;
        }
        if (c == 0 && !rt.error) return n;
        break;
      }
      update[l] = x;
    }
    return nullptr;
  }

  // The predecessor of node on every level it has, found by walking down the levels; a level where
  // the ordered walk does not land in front of the node (a compare method that answers
  // inconsistently) is walked link by link instead, so unlinking never takes the wrong node.
  void predecessors(Node* node, std::array<Node*, kLevels>& update) {
    Node* x = head;
    for (int l = level; l >= 0; --l) {
      while (x->next[l] != node && x->next[l] != tail && compare(x->next[l], node->value) < 0) x = x->next[l];
      update[l] = x;
    }
    for (int l = 0; l <= node->level; ++l)
      if (update[l]->next[l] != node) {
        Node* y = head;
        while (y->next[l] != node && y->next[l] != tail) y = y->next[l];
        update[l] = y;
      }
  }

  // Unlinks node on every level and frees it; the cursor moves to its successor. Answers its value.
  uint32_t unlink(Node* node) {
    std::array<Node*, kLevels> update;
    predecessors(node, update);
    for (int l = 0; l <= node->level; ++l) update[l]->next[l] = node->next[l];
    Node* after = node->next[0];
    after->back = node->back;
    cursor = after;
    --count;
    const uint32_t v = node->value;
    nodes.give(node);
    return v;
  }

  int drawLevel() {
    int k = 0;
    while (k <= level && generator.rnd() < 0.25) ++k;
    return k < kLevels ? k : kLevels - 1;
  }
};

std::vector<uint32_t> detachAll(ContainerState& base) {
  auto& s = static_cast<SkipState&>(base);
  std::vector<uint32_t> out;
  out.reserve(s.count);
  for (Node* n = s.head->next[0]; n != s.tail;) {
    Node* after = n->next[0];
    out.push_back(n->value);
    s.nodes.give(n);
    n = after;
  }
  s.head->next.fill(s.tail);
  s.tail->back = s.head;
  s.cursor = s.head;
  s.count = 0;
  return out;
}

int32_t construct(NativeCall& call) {
  std::unique_ptr<SkipState> s;
  try {
    s = std::make_unique<SkipState>(call.rt, call.intArg(1));
  } catch (const std::bad_alloc&) {
  }
  attachContainer(call, std::move(s));
  return 0;
}

int32_t freeList(NativeCall& call) { return freeContainer(call, detachAll); }

int32_t add(NativeCall& call) {
  SkipState* s = idleContainerOf<SkipState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  const uint32_t v = elementArg(call, 1);
  std::array<Node*, kLevels> update;
  if (s->search(v, update)) {
    call.raise(kErrDuplicateItem);
    return 0;
  }
  if (call.rt.error) return 0;  // a compare method failed
  uint32_t copy = 0;
  try {
    s->nodes.reserveOne();
  } catch (const std::bad_alloc&) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  if (!s->model.copy(call.rt, v, &copy)) return 0;
  Node* n = s->nodes.take();
  n->value = copy;
  n->level = s->drawLevel();
  if (n->level > s->level) {
    s->level = n->level;  // update[] holds the head there
  }
  for (int l = 0; l <= n->level; ++l) {
    n->next[l] = update[l]->next[l];
    update[l]->next[l] = n;
  }
  n->back = update[0];
  n->next[0]->back = n;
  ++s->count;
  return 0;
}

int32_t find(NativeCall& call) {
  SkipState* s = idleContainerOf<SkipState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  std::array<Node*, kLevels> update;
  Node* n = s->search(elementArg(call, 1), update);
  if (n) s->cursor = n;
  call.returnInt(n ? 1 : 0);
  return 0;
}

int32_t remove(NativeCall& call) {
  SkipState* s = idleContainerOf<SkipState>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  std::array<Node*, kLevels> update;
  Node* n = s->search(elementArg(call, 1), update);
  if (!n) {
    if (!call.rt.error) call.raise(kErrItemNotFound);
    return 0;
  }
  const uint32_t v = s->unlink(n);
  releaseDetached(*s, &v, 1);
  return 0;
}

bool atAnEnd(const SkipState& s) { return s.cursor == s.head || s.cursor == s.tail; }

int32_t deleteAtCursor(NativeCall& call) {
  SkipState* s = idleContainerOf<SkipState>(call);
  if (!s) return 0;
  if (atAnEnd(*s)) {
    call.raise(kErrDenied);
    return 0;
  }
  HookScope scope(*s, call.self);
  const uint32_t v = s->unlink(s->cursor);
  releaseDetached(*s, &v, 1);
  return 0;
}

int32_t peek(NativeCall& call) {
  SkipState* s = idleContainerOf<SkipState>(call);
  if (!s) return 0;
  if (atAnEnd(*s)) {
    call.raise(kErrDenied);
    return 0;
  }
  returnCopy(call, *s, s->cursor->value);
  return 0;
}

template <int Where>
int32_t moveCursor(NativeCall& call) {
  SkipState* s = idleContainerOf<SkipState>(call);
  if (!s) return 0;
  if constexpr (Where == 0) s->cursor = s->head;
  if constexpr (Where == 1) s->cursor = s->tail;
  if constexpr (Where == 2)
    if (s->cursor != s->tail) s->cursor = s->cursor->next[0];
  if constexpr (Where == 3)
    if (s->cursor != s->head) s->cursor = s->cursor->back;
  return 0;
}

template <int What>
int32_t query(NativeCall& call) {
  SkipState* s = containerOf<SkipState>(call);
  if (!s) return 0;
  if constexpr (What == 0) call.returnBool(s->cursor == s->head);
  if constexpr (What == 1) call.returnBool(s->cursor == s->tail);
  if constexpr (What == 2) call.returnBool(s->count == 0);
  if constexpr (What == 3) call.returnInt(static_cast<int32_t>(s->count));
  return 0;
}

const NativeBindings kBindings{
    {"skiplist", ":add(class)", add},
    {"skiplist", ":clear()", clearMethod<SkipState, detachAll>},
    {"skiplist", ":delete()", deleteAtCursor},
    {"skiplist", "int:find(class)", find},
    {"skiplist", "int:getcount()", query<3>},
    {"skiplist", "boolean:isafterlast()", query<1>},
    {"skiplist", "boolean:isbeforefirst()", query<0>},
    {"skiplist", "boolean:isempty()", query<2>},
    {"skiplist", ":moveafterlast()", moveCursor<1>},
    {"skiplist", ":movebeforefirst()", moveCursor<0>},
    {"skiplist", ":movenext()", moveCursor<2>},
    {"skiplist", ":moveprev()", moveCursor<3>},
    {"skiplist", "class:peek()", peek},
    {"skiplist", ":remove(class)", remove},
    {"skiplist", ":constructor()", construct},
    {"skiplist", ":free()", freeList},
};

}  // namespace

std::vector<uint32_t> skipListWords(Runtime& rt, ObjectHandle list) {
  std::vector<uint32_t> out;
  if (SkipState* s = rt.objects->nativeAs<SkipState>(list))
    for (Node* n = s->head->next[0]; n != s->tail; n = n->next[0]) out.push_back(n->value);
  return out;
}

std::string skipListProblem(Runtime& rt, ObjectHandle list) {
  SkipState* s = rt.objects->nativeAs<SkipState>(list);
  if (!s) return "not a skip list";
  uint32_t n = 0;
  int highest = 0;
  Node* prev = s->head;
  for (Node* x = s->head->next[0]; x != s->tail; prev = x, x = x->next[0], ++n) {
    if (x->back != prev) return "backward link of element " + std::to_string(n);
    if (x->level < 0 || x->level >= kLevels) return "level out of range";
    highest = std::max(highest, x->level);
    if (prev != s->head && s->model.compare(rt, prev->value, x->value) >= 0) return "order at " + std::to_string(n);
  }
  if (s->tail->back != prev) return "backward link of the end node";
  if (n != s->count) return "count";
  if (highest > s->level) return "a node above the current level";
  // Each level above 0 visits, in order, exactly the nodes whose level reaches it.
  for (int l = 1; l < kLevels; ++l) {
    Node* x = s->head->next[l];
    for (Node* y = s->head->next[0]; y != s->tail; y = y->next[0]) {
      if (y->level < l) continue;
      if (x != y) return "level " + std::to_string(l) + " skips a node";
      x = x->next[l];
    }
    if (x != s->tail) return "level " + std::to_string(l) + " does not end at the end node";
  }
  return "";
}

}  // namespace vespra
