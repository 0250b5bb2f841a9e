// The tree classes: binarytree (shaped by the script through node handles) and the ordered sets
// binarysearchtree, splaytree and redblacktree. One native tree core serves all four: nodes with
// parent, child, value and colour, under a holder node whose left child is the root. Every walk is a
// loop, so a tree as deep as it is long (sorted input into a plain search tree) cannot exhaust the
// C stack.
#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "collections/container_support.h"
#include "collections/native_nodes.h"
#include "collections/searching_views.h"
#include "core/builtin_classes.h"

namespace vespra {

namespace {

struct TNode {
  TNode* parent = nullptr;
  TNode* left = nullptr;
  TNode* right = nullptr;
  uint32_t value = 0;
  bool red = false;
};

enum class Kind { kPlain, kSplay, kRedBlack, kShaped };

struct TreeState : ContainerState {
  TreeState(Runtime& r, int32_t typeCode, Kind k, ObjectHandle owner)
      : ContainerState(r, typeCode), kind(k), self(owner) {
    holder = nodes.take();
  }
  ~TreeState() override { dropAllHandles(); }

  Kind kind;
  ObjectHandle self;
  NativeNodes<TNode> nodes;
  TNode* holder;
  uint32_t count = 0;
  // binarytree: the handles given out for each node (root and insertat make a new one each time).
  std::unordered_map<TNode*, std::vector<ResourceHandle>> handles;

  TNode* root() const { return holder->left; }
  bool isRoot(const TNode* x) const { return x->parent == holder; }

  // Rotates x over its parent p: x takes p's place, p becomes x's child on the side away from x's
  // old position, and x's inner subtree moves across to p.
  static void rotate(TNode* x) {
    TNode* p = x->parent;
    TNode* g = p->parent;
    if (p->left == x) {
      p->left = x->right;
      if (x->right) x->right->parent = p;
      x->right = p;
    } else {
      p->right = x->left;
      if (x->left) x->left->parent = p;
      x->left = p;
    }
    p->parent = x;
    x->parent = g;
    (g->left == p ? g->left : g->right) = x;
  }

  // Puts child (which may be null) in node's place under node's parent.
  static void replace(TNode* node, TNode* child) {
    TNode* p = node->parent;
    (p->left == node ? p->left : p->right) = child;
    if (child) child->parent = p;
  }

  void splay(TNode* x) {
    while (!isRoot(x)) {
      TNode* p = x->parent;
      if (isRoot(p)) {
        rotate(x);
        return;
      }
      if ((p->left == x) == (p->parent->left == p)) {
        rotate(p);
        rotate(x);
      } else {
        rotate(x);
        rotate(x);
      }
    }
  }

  // Ordered search: the equal node, or null with *parent and *left saying where v would hang.
  // Hold a HookScope (compare may run script code).
  TNode* search(uint32_t v, TNode** parent, bool* left) {
    TNode* x = root();
    *parent = holder;
    *left = true;
    if (model.kind() == ElementKind::kRaw) {  // plain words: no hook, the comparison inline
      while (x) {
        const int c = compareWords(v, x->value);
        if (c == 0) return x;
        *parent = x;
        *left = c < 0;
        x = c < 0 ? x->left : x->right;
      }
      return nullptr;
    }
    while (x) {
      const int c = model.compare(rt, v, x->value);
      if (c == 0 && !rt.error) return x;
      *parent = x;
      *left = c < 0;
      x = c < 0 ? x->left : x->right;
    }
    return nullptr;
  }

  void insertRepair(TNode* x) {
    x->red = true;
    while (!isRoot(x) && x->parent->red) {
      TNode* p = x->parent;
      if (isRoot(p)) {
        p->red = false;
        return;
      }
      TNode* g = p->parent;
      g->red = true;
      TNode* uncle = g->left == p ? g->right : g->left;
      if (uncle && uncle->red) {
        p->red = false;
        uncle->red = false;
        x = g;
        continue;
      }
      if ((p->left == x) == (g->left == p)) {
        p->red = false;
        rotate(p);
      } else {
        x->red = false;
        rotate(x);
        rotate(x);
      }
      return;
    }
  }

  // Removes node (at most one child) from a red-black tree, repairing the colours.
  void redBlackRemove(TNode* node) {
    TNode* child = node->left ? node->left : node->right;
    TNode* parent = node->parent;
    const bool wasLeft = parent->left == node;
    const bool simple = node->red || isRoot(node);
    replace(node, child);
    if (simple) return;
    if (child && child->red) {
      child->red = false;
      return;
    }
    // A black node left a black hole at (parent, side): the classic repair.
    TNode* x = child;
    bool xLeft = wasLeft;
    while (parent != holder) {
      TNode* sibling = xLeft ? parent->right : parent->left;
      if (!sibling) break;  // cannot happen in a sound tree
      if (sibling->red) {
        parent->red = true;
        sibling->red = false;
        rotate(sibling);
        sibling = xLeft ? parent->right : parent->left;
        if (!sibling) break;
      }
      TNode* farNephew = xLeft ? sibling->right : sibling->left;
      TNode* nearNephew = xLeft ? sibling->left : sibling->right;
      if (farNephew && farNephew->red) {
        sibling->red = parent->red;
        parent->red = false;
        farNephew->red = false;
        rotate(sibling);
        return;
      }
      if (nearNephew && nearNephew->red) {
        nearNephew->red = parent->red;
        parent->red = false;
        rotate(nearNephew);
        rotate(nearNephew);
        return;
      }
      sibling->red = true;
      if (parent->red) {
        parent->red = false;
        return;
      }
      x = parent;
      parent = x->parent;
      xLeft = parent->left == x;
    }
    (void)x;
  }

  // Frees node and every handle given out for it.
  void dispose(TNode* node) {
    if (kind == Kind::kShaped) {
      if (auto it = handles.find(node); it != handles.end()) {
        for (ResourceHandle h : it->second)
          if (rt.resources.lookup(h, kClassBinaryTree, self) == node) rt.resources.free(h);
        handles.erase(it);
      }
    }
    nodes.give(node);
  }

  void dropAllHandles() {
    for (auto& [node, list] : handles)
      for (ResourceHandle h : list)
        if (rt.resources.lookup(h, kClassBinaryTree, self) == node) rt.resources.free(h);
    handles.clear();
  }

  // Every value in post-order; the nodes (and their handles) are freed and the tree is empty.
  std::vector<uint32_t> takeAll() {
    std::vector<uint32_t> out;
    out.reserve(count);
    TNode* x = root();
    while (x) {  // post-order without a stack: descend, then free on the way up
      if (x->left) {
        x = x->left;
      } else if (x->right) {
        x = x->right;
      } else {
        TNode* p = x->parent;
        (p->left == x ? p->left : p->right) = nullptr;
        out.push_back(x->value);
        dispose(x);
        x = p == holder ? nullptr : p;
      }
    }
    count = 0;
    return out;
  }
};

std::vector<uint32_t> detachAll(ContainerState& base) { return static_cast<TreeState&>(base).takeAll(); }

template <Kind K>
int32_t construct(NativeCall& call) {
  std::unique_ptr<TreeState> s;
  try {
    s = std::make_unique<TreeState>(call.rt, call.intArg(1), K, call.self);
  } catch (const std::bad_alloc&) {
  }
  attachContainer(call, std::move(s));
  return 0;
}

int32_t freeTree(NativeCall& call) { return freeContainer(call, detachAll); }

template <Kind K>
TreeState* treeOf(NativeCall& call) {
  TreeState* s = idleContainerOf<TreeState>(call);
  if (s && s->kind != K) {  // a state of another tree class under this one's handler
    call.raise(kErrBadHandle);
    return nullptr;
  }
  return s;
}

// ---- binarysearchtree, splaytree, redblacktree ----

template <Kind K>
int32_t insert(NativeCall& call) {
  TreeState* s = treeOf<K>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  const uint32_t v = elementArg(call, 1);
  TNode* parent;
  bool left;
  if (s->search(v, &parent, &left)) {
    call.raise(kErrDuplicateItem);
    return 0;
  }
  if (call.rt.error) return 0;
  try {
    s->nodes.reserveOne();
  } catch (const std::bad_alloc&) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  uint32_t copy = 0;
  if (!s->model.copy(call.rt, v, &copy)) return 0;
  TNode* n = s->nodes.take();
  n->value = copy;
  n->parent = parent;
  (left ? parent->left : parent->right) = n;
  ++s->count;
  if constexpr (K == Kind::kSplay) s->splay(n);
  if constexpr (K == Kind::kRedBlack) s->insertRepair(n);
  return 0;
}

template <Kind K>
int32_t find(NativeCall& call) {
  TreeState* s = treeOf<K>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  TNode* parent;
  bool left;
  TNode* n = s->search(elementArg(call, 1), &parent, &left);
  if constexpr (K == Kind::kSplay)
    if (n) s->splay(n);
  call.returnBool(n != nullptr);
  return 0;
}

template <Kind K>
int32_t deleteValue(NativeCall& call) {
  TreeState* s = treeOf<K>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  TNode* parent;
  bool left;
  TNode* n = s->search(elementArg(call, 1), &parent, &left);
  if (!n) {
    if (!call.rt.error) call.raise(kErrItemNotFound);
    return 0;
  }
  if (n->left && n->right) {  // the in-order predecessor gives up its node instead
    TNode* pred = n->left;
    while (pred->right) pred = pred->right;
    std::swap(n->value, pred->value);
    n = pred;
  }
  const uint32_t gone = n->value;
  TNode* above = n->parent;
  if constexpr (K == Kind::kRedBlack)
    s->redBlackRemove(n);
  else
    TreeState::replace(n, n->left ? n->left : n->right);
  s->dispose(n);
  --s->count;
  if constexpr (K == Kind::kSplay)
    if (above != s->holder && s->count) s->splay(above);
  releaseDetached(*s, &gone, 1);
  return 0;
}

template <Kind K>
int32_t clear(NativeCall& call) {
  TreeState* s = treeOf<K>(call);
  if (!s) return 0;
  HookScope scope(*s, call.self);
  const std::vector<uint32_t> words = s->takeAll();
  releaseDetached(*s, words.data(), words.size());
  return 0;
}

// ---- binarytree ----

// A new handle for node, remembered with it. 0 with 100 raised when the table is full.
ResourceHandle handleFor(NativeCall& call, TreeState& s, TNode* node) {
  const ResourceHandle h = call.rt.resources.create(node, kClassBinaryTree, s.self);
  if (!h) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  try {
    s.handles[node].push_back(h);
  } catch (const std::bad_alloc&) {
    call.rt.resources.free(h);
    call.raise(kErrOutOfMemory);
    return 0;
  }
  return h;
}

int32_t root(NativeCall& call) {
  TreeState* s = treeOf<Kind::kShaped>(call);
  if (!s) return 0;
  call.returnInt(s->root() ? static_cast<int32_t>(handleFor(call, *s, s->root())) : 0);
  return 0;
}

// The node a handle argument names in this tree, or null with 400 raised.
TNode* nodeArg(NativeCall& call, TreeState& s, int n) {
  auto* node = call.rt.resources.lookupAs<TNode>(static_cast<ResourceHandle>(call.intArg(n)), kClassBinaryTree, s.self);
  if (!node) call.raise(kErrBadHandle);
  return node;
}

// Side 0 is the left child; any other side is the right one.
int32_t insertAt(NativeCall& call) {
  TreeState* s = treeOf<Kind::kShaped>(call);
  if (!s) return 0;
  TNode* parent = s->holder;
  bool left = true;
  if (call.intArg(1) != 0) {
    parent = nodeArg(call, *s, 1);
    if (!parent) return 0;
    left = call.intArg(2) == 0;
  }
  if (left ? parent->left : parent->right) {
    call.raise(kErrDenied);
    return 0;
  }
  HookScope scope(*s, call.self);
  try {
    s->nodes.reserveOne();
  } catch (const std::bad_alloc&) {
    call.raise(kErrOutOfMemory);
    return 0;
  }
  uint32_t copy = 0;
  if (!s->model.copy(call.rt, elementArg(call, 3), &copy)) return 0;
  TNode* n = s->nodes.take();
  n->value = copy;
  const ResourceHandle h = handleFor(call, *s, n);
  if (!h) {
    s->nodes.give(n);
    releaseDetached(*s, &copy, 1);
    return 0;
  }
  n->parent = parent;
  (left ? parent->left : parent->right) = n;
  ++s->count;
  call.returnInt(static_cast<int32_t>(h));
  return 0;
}

int32_t deleteNode(NativeCall& call) {
  TreeState* s = treeOf<Kind::kShaped>(call);
  if (!s) return 0;
  TNode* n = nodeArg(call, *s, 1);
  if (!n) return 0;
  if (n->left && n->right) {
    call.raise(kErrDenied);
    return 0;
  }
  HookScope scope(*s, call.self);
  const uint32_t gone = n->value;
  TreeState::replace(n, n->left ? n->left : n->right);
  s->dispose(n);
  --s->count;
  releaseDetached(*s, &gone, 1);
  return 0;
}

const NativeBindings kBindings{
    {"binarytree", ":clear()", clear<Kind::kShaped>},
    {"binarytree", ":delete(class)", deleteNode},
    {"binarytree", "int:insertat(int,int,class)", insertAt},
    {"binarytree", "int:root()", root},
    {"binarytree", ":constructor()", construct<Kind::kShaped>},
    {"binarytree", ":free()", freeTree},
    {"binarysearchtree", ":clear()", clear<Kind::kPlain>},
    {"binarysearchtree", ":delete(class)", deleteValue<Kind::kPlain>},
    {"binarysearchtree", "boolean:find(class)", find<Kind::kPlain>},
    {"binarysearchtree", ":insert(class)", insert<Kind::kPlain>},
    {"binarysearchtree", ":constructor()", construct<Kind::kPlain>},
    {"binarysearchtree", ":free()", freeTree},
    {"splaytree", ":clear()", clear<Kind::kSplay>},
    {"splaytree", ":delete(class)", deleteValue<Kind::kSplay>},
    {"splaytree", "boolean:find(class)", find<Kind::kSplay>},
    {"splaytree", ":insert(class)", insert<Kind::kSplay>},
    {"splaytree", ":constructor()", construct<Kind::kSplay>},
    {"splaytree", ":free()", freeTree},
    {"redblacktree", ":clear()", clear<Kind::kRedBlack>},
    {"redblacktree", ":delete(class)", deleteValue<Kind::kRedBlack>},
    {"redblacktree", "boolean:find(class)", find<Kind::kRedBlack>},
    {"redblacktree", ":insert(class)", insert<Kind::kRedBlack>},
    {"redblacktree", ":constructor()", construct<Kind::kRedBlack>},
    {"redblacktree", ":free()", freeTree},
};

// In-order walk without a stack.
template <typename Visit>
void inOrder(const TreeState& s, Visit visit) {
  TNode* x = s.root();
  if (!x) return;
  while (x->left) x = x->left;
  while (x) {
    visit(x);
    if (x->right) {
      x = x->right;
      while (x->left) x = x->left;
    } else {
      while (!s.isRoot(x) && x->parent->right == x) x = x->parent;
      x = s.isRoot(x) ? nullptr : x->parent;
    }
  }
}

}  // namespace

std::vector<uint32_t> searchTreeWords(Runtime& rt, ObjectHandle tree) {
  std::vector<uint32_t> out;
  if (const TreeState* s = rt.objects->nativeAs<TreeState>(tree))
    inOrder(*s, [&](TNode* n) { out.push_back(n->value); });
  return out;
}

uint32_t searchTreeRoot(Runtime& rt, ObjectHandle tree) {
  const TreeState* s = rt.objects->nativeAs<TreeState>(tree);
  return s && s->root() ? s->root()->value : 0;
}

std::string searchTreeProblem(Runtime& rt, ObjectHandle tree) {
  TreeState* s = rt.objects->nativeAs<TreeState>(tree);
  if (!s) return "not a tree";
  if (s->holder->right) return "the holder has a right child";
  std::string problem;
  uint32_t n = 0;
  const TNode* prev = nullptr;
  int blackHeight = -1;
  inOrder(*s, [&](TNode* x) {
    ++n;
    if (!problem.empty()) return;
    if ((x->left && x->left->parent != x) || (x->right && x->right->parent != x)) problem = "parent link";
    if (s->kind != Kind::kShaped && prev && s->model.compare(rt, prev->value, x->value) >= 0) problem = "order";
    prev = x;
    if (s->kind != Kind::kRedBlack) return;
    if (x->red && ((x->left && x->left->red) || (x->right && x->right->red))) problem = "a red node with a red child";
    if (!x->left || !x->right) {  // a path ends below x: count its black nodes
      int blacks = 0;
      for (const TNode* y = x; y != s->holder; y = y->parent) blacks += y->red ? 0 : 1;
      if (blackHeight < 0) blackHeight = blacks;
      if (blacks != blackHeight) problem = "black heights differ";
    }
  });
  if (problem.empty() && n != s->count) problem = "count";
  if (problem.empty() && s->root() && s->root()->parent != s->holder) problem = "root parent";
  return problem;
}

}  // namespace vespra
