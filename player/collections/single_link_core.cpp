/*
 * Keeps node records in nodes_, addressed by index, with record 0 as the head sentinel and freed
 * indices reused from freeNodes_. With an arena, each word goes into an 8-byte block from the pool
 * or the arena (next word zeroed, value at offset 4); otherwise it goes into the record itself.
 * Positional work goes through the cursor triple cursor_, cursorIndex_ and pred_: seek, locate and
 * find position it, and insertBeforeCursor and deleteAtCursor splice at it in one step. sorted_
 * lets find binary-search; add and insertAt clear it, and both sorts set it.
 */
#include "collections/single_link_core.h"

#include "collections/node_pool.h"
#include "core/arena.h"
#include "core/pending_error.h"

namespace vespra {

namespace {
constexpr uint32_t kValueOffset = 4;  // next, value
}

SingleLinkCore::SingleLinkCore(Compare compare, Arena* cells, NodePool* pool)
    : compare_(std::move(compare)), cells_(cells), pool_(cells ? pool : nullptr) {
  nodes_.resize(1);
  // Record 0 is the live head sentinel; clear and deleteAtCursor only ever free records after it.
  nodes_[kHead] = Node{kNull, 0, 0, true};
}

SingleLinkCore::~SingleLinkCore() { clear(); }

uint32_t SingleLinkCore::word(uint32_t n) const {
  const Node& node = nodes_[n];
  return node.block ? cells_->loadU32(node.block + kValueOffset) : node.value;
}

int SingleLinkCore::compare(uint32_t a, uint32_t b) const {
  // Without a compare function the words are ordered as signed ints, so 0xFFFFFFFF (-1) sorts
  // before 1.
  if (compare_) return compare_(a, b);
  const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

uint32_t SingleLinkCore::newNode(uint32_t w) {
  VmAddr block = 0;
  if (cells_) {
    // A zero block means the allocation failed; kNull is reported before any record is taken, so
    // nothing changes.
    block = pool_ ? pool_->take() : cells_->allocate(8);
    if (!block) return kNull;
    cells_->storeU32(block, 0);
    cells_->storeU32(block + kValueOffset, w);
  }
  uint32_t n;
  if (!freeNodes_.empty()) {
    n = freeNodes_.back();
    freeNodes_.pop_back();
  } else {
    n = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n] = Node{kNull, cells_ ? 0 : w, block, true};
  return n;
}

void SingleLinkCore::freeNode(uint32_t n) {
  if (nodes_[n].block) {
    if (pool_)
      pool_->give(nodes_[n].block);
    else
      cells_->free(nodes_[n].block);
  }
  nodes_[n] = Node{};
  freeNodes_.push_back(n);
}

// ---- cursor ----

int32_t SingleLinkCore::seek(int32_t i) {
  if (i < 0 || i >= count_) return kErrBadSubscript;
  // Going back restarts at the head sentinel, and going forward walks on from the cursor: with the
  // cursor at 5, seek(3) takes 4 steps and seek(7) takes 2.
  if (i < cursorIndex_) moveBeforeFirst();
  while (cursorIndex_ < i) moveNext();
  return 0;
}

void SingleLinkCore::moveBeforeFirst() {
  cursor_ = kHead;
  cursorIndex_ = -1;
  pred_ = kNull;
}

void SingleLinkCore::moveNext() {
  if (cursorIndex_ >= count_) return;
  pred_ = cursor_;
  cursor_ = nodes_[cursor_].next;
  ++cursorIndex_;
}

int32_t SingleLinkCore::peek(uint32_t* out) {
  if (isBeforeFirst() || isAfterLast()) return kErrDenied;
  *out = word(cursor_);
  return 0;
}

int32_t SingleLinkCore::valueAt(int32_t i, uint32_t* out) {
  if (int32_t e = seek(i)) return e;
  *out = word(cursor_);
  return 0;
}

int32_t SingleLinkCore::slotAt(int32_t i, VmAddr* out) {
  if (int32_t e = seek(i)) return e;
  *out = nodes_[cursor_].block ? nodes_[cursor_].block + kValueOffset : 0;
  return 0;
}

// ---- insertion ----

int32_t SingleLinkCore::insertBeforeCursor(uint32_t v) {
  // Needs pred_ to name a record, so the cursor must not be on the head sentinel; the new node
  // takes the cursor's index, so cursorIndex_ stays the same while the cursor moves onto the new
  // node.
  const uint32_t n = newNode(v);
  if (n == kNull) return kErrOutOfMemory;
  nodes_[n].next = cursor_;  // kNull after the last element
  nodes_[pred_].next = n;
  if (cursor_ == kNull) last_ = n;
  cursor_ = n;
  ++count_;
  return 0;
}

int32_t SingleLinkCore::add(uint32_t v, int32_t* index) {
  // Puts the cursor straight at the after-last position with last_ as its predecessor, so
  // appending needs no walk; the new element's index is the old count.
  cursor_ = kNull;
  cursorIndex_ = count_;
  pred_ = last_;
  if (int32_t e = insertBeforeCursor(v)) return e;
  sorted_ = false;
  if (index) *index = cursorIndex_;
  return 0;
}

int32_t SingleLinkCore::insertAt(int32_t i, uint32_t v) {
  // seek accepts only existing indices, so inserting at count is refused as a bad subscript; add
  // is the way to append.
  if (int32_t e = seek(i)) return e;
  if (int32_t e = insertBeforeCursor(v)) return e;
  sorted_ = false;
  return 0;
}

int32_t SingleLinkCore::insertAtCursor(uint32_t v) {
  // On an empty list, moveNext leaves the cursor after the last element at index 0, so the element
  // is appended.
  if (cursorIndex_ < 0) moveNext();  // onto the first position (index 0)
  return insertBeforeCursor(v);
}

// ---- deletion ----

int32_t SingleLinkCore::deleteAtCursor(uint32_t* taken) {
  if (isBeforeFirst() || isAfterLast()) return kErrDenied;
  const uint32_t n = cursor_;
  *taken = word(n);
  // The cursor moves to the successor, which inherits the same index; deleting the last node makes
  // pred_ the new last_, which is the head sentinel when the list empties.
  cursor_ = nodes_[n].next;
  nodes_[pred_].next = cursor_;
  if (last_ == n) last_ = pred_;
  freeNode(n);
  --count_;
  if (count_ <= 1) sorted_ = true;
  return 0;
}

std::vector<uint32_t> SingleLinkCore::words() const {
  std::vector<uint32_t> out;
  out.reserve(static_cast<size_t>(count_));
  for (uint32_t n = nodes_[kHead].next; n != kNull; n = nodes_[n].next) out.push_back(word(n));
  return out;
}

void SingleLinkCore::clear() {
  for (uint32_t n = nodes_[kHead].next; n != kNull;) {
    const uint32_t next = nodes_[n].next;
    freeNode(n);
    n = next;
  }
  nodes_[kHead].next = kNull;
  last_ = kHead;
  count_ = 0;
  sorted_ = true;
  moveBeforeFirst();
}

// ---- identity and equality ----

bool SingleLinkCore::contains(uint32_t v) const {
  // Compares raw words rather than calling compare, so it finds the very word stored, as locate
  // does.
  for (uint32_t n = nodes_[kHead].next; n != kNull; n = nodes_[n].next)
    if (word(n) == v) return true;
  return false;
}

int32_t SingleLinkCore::locate(uint32_t v) {
  uint32_t pred = kHead;
  int32_t i = 0;
  for (uint32_t n = nodes_[kHead].next; n != kNull; pred = n, n = nodes_[n].next, ++i) {
    if (word(n) == v) {
      cursor_ = n;
      cursorIndex_ = i;
      pred_ = pred;
      return i;
    }
  }
  return -1;
}

int32_t SingleLinkCore::find(uint32_t v) {
  // An unsorted list is searched linearly with compare; on a miss the cursor stays where it was.
  if (!sorted_) {
    uint32_t pred = kHead;
    int32_t i = 0;
    for (uint32_t n = nodes_[kHead].next; n != kNull; pred = n, n = nodes_[n].next, ++i) {
      if (compare(word(n), v) == 0) {
        cursor_ = n;
        cursorIndex_ = i;
        pred_ = pred;
        return i;
      }
    }
    return -1;
  }
  // Binary search over the links: c candidates follow base.
  uint32_t base = kHead;
  // b is the index of base; each round walks step = (c + 1) / 2 links from base, so the compares
  // are logarithmic while the link walks add up to about the list length.
  int32_t b = -1;
  int32_t c = count_;
  while (c > 0) {
    const int32_t step = (c + 1) / 2;
    uint32_t pred = base, cand = nodes_[base].next;
    for (int32_t k = 1; k < step; ++k) pred = cand, cand = nodes_[cand].next;
    const int r = compare(word(cand), v);
    // Example: with 10, 20, 30, 40, 50 and v = 35, step 3 reaches 30 (less), so base moves there
    // with b = 2 and c = 2; step 1 then reaches 40 (greater), so c = 0.
    if (r < 0) {
      base = cand;
      b += step;
      c -= step;
    } else if (r > 0) {
      c = step - 1;
    } else {
      cursor_ = cand;
      cursorIndex_ = b + step;
      pred_ = pred;
      return cursorIndex_;
    }
  }
  // On a miss the cursor is left on the first element greater than v (index 3 in the example) or
  // after the last, so insertAtCursor would put v in order.
  cursor_ = nodes_[base].next;
  cursorIndex_ = b + 1;
  pred_ = base;
  return -1;
}

int32_t SingleLinkCore::head(uint32_t* out) {
  if (empty()) return kErrItemNotFound;
  return valueAt(0, out);
}

int32_t SingleLinkCore::tail(uint32_t* out) {
  if (empty()) return kErrItemNotFound;
  return valueAt(count_ - 1, out);
}

// ---- sorting ----

// Sorts the n nodes starting at first; answers the new first node and stores the node after the run
// in *rest. Equal elements keep their order: the second run gives a node only when the first run's
// node compares greater.
uint32_t SingleLinkCore::mergeSort(uint32_t first, int32_t n, uint32_t* rest) {
  if (n == 1) {
    *rest = nodes_[first].next;
    return first;
  }
  int32_t na = n - n / 2, nb = n / 2;
  uint32_t mid = kNull;
  uint32_t a = mergeSort(first, na, &mid);
  uint32_t b = mergeSort(mid, nb, rest);
  uint32_t headNode = kNull, last = kNull;
  auto append = [&](uint32_t node) {
    if (last == kNull) headNode = node; else nodes_[last].next = node;
    last = node;
  };
  while (na > 0 && nb > 0) {
    if (compare(word(a), word(b)) > 0) {
      const uint32_t next = nodes_[b].next;
      append(b);
      b = next;
      --nb;
    } else {
      const uint32_t next = nodes_[a].next;
      append(a);
      a = next;
      --na;
    }
  }
  // Whatever is left of one run is still chained in order; walk to its end and cut the list there.
  uint32_t tailRun = na > 0 ? a : b;
  int32_t left = na > 0 ? na : nb;
  append(tailRun);
  // The leftover run's last node may still link into the other run (the first run's last node
  // links to mid), so it is relinked to *rest.
  for (int32_t k = 1; k < left; ++k) last = nodes_[last].next;
  nodes_[last].next = *rest;
  return headNode;
}

void SingleLinkCore::findLast() {
  last_ = kHead;
  for (uint32_t n = nodes_[kHead].next; n != kNull; n = nodes_[n].next) last_ = n;
}

void SingleLinkCore::sort() {
  if (count_ > 1) {
    uint32_t rest = kNull;
    nodes_[kHead].next = mergeSort(nodes_[kHead].next, count_, &rest);
    // last_ is found again by a walk because the sort moved the nodes, and the cursor is reset
    // below for the same reason.
    findLast();
    nodes_[last_].next = kNull;
  }
  moveBeforeFirst();
  sorted_ = true;
}

void SingleLinkCore::insertionSort() {
  // For each element after the first, in list order: relink it before the first element from the
  // head that does not compare smaller than it.
  uint32_t ePred = nodes_[kHead].next;
  uint32_t e = ePred == kNull ? kNull : nodes_[ePred].next;
  while (e != kNull) {
    const uint32_t next = nodes_[e].next;
    const uint32_t w = word(e);
    uint32_t xPred = kHead, x = nodes_[kHead].next;
    while (x != e && compare(word(x), w) < 0) xPred = x, x = nodes_[x].next;
    // ePred advances only when e stays put; when e is moved, its old predecessor now links to
    // next.
    if (x != e) {
      nodes_[ePred].next = next;  // unlink e
      nodes_[xPred].next = e;     // and link it before x
      nodes_[e].next = x;
    } else {
      ePred = e;
    }
    e = next;
  }
  findLast();
  moveBeforeFirst();
  sorted_ = true;
}

bool SingleLinkCore::consistent() const {
  int32_t n = 0;
  uint32_t pred = kHead, lastSeen = kHead;
  bool cursorSeen = cursorIndex_ == -1 ? cursor_ == kHead && pred_ == kNull : false;
  for (uint32_t x = nodes_[kHead].next; x != kNull; pred = x, x = nodes_[x].next) {
    // The n > count_ test stops the walk on a cycle longer than the count.
    if (x >= nodes_.size() || !nodes_[x].live || n > count_) return false;
    if (n == cursorIndex_) cursorSeen = cursor_ == x && pred_ == pred;
    lastSeen = x;
    ++n;
  }
  if (cursorIndex_ == count_) cursorSeen = cursor_ == kNull && pred_ == lastSeen;
  return n == count_ && last_ == lastSeen && cursorSeen;
}

}  // namespace vespra
