/*
 * Implements the list core over a vector of nodes addressed by index. Slots 0 and 1 are the head
 * and tail sentinels, and freed slots are reused through freeNodes_. Each element word sits either
 * inline in its node or in an arena cell, taken from the node pool when there is one. The cursor
 * (cursor_ with cursorIndex_) is state shared across operations: seek, find and locate position
 * it, and insertAtCursor, deleteAtCursor and peek then act where it was left. While copy and
 * compare hooks run, busy_ is raised so that changes return kErrDenied or do nothing, and release
 * hooks run only once links and count agree again.
 */
#include "collections/list_core.h"

#include <cstdlib>

#include "collections/node_pool.h"
#include "core/arena.h"
#include "core/pending_error.h"

namespace vespra {

namespace {
// Offset of the value word within a pool block: takeCell adds it to the block address and freeCell
// subtracts it again, so both must agree with the block layout of the pool passed in.
constexpr uint32_t kValueOffset = 8;  // next, previous, value
}

ListCore::ListCore(ListHooks hooks, Arena* cells, NodePool* pool)
    : hooks_(std::move(hooks)), cells_(cells), pool_(cells ? pool : nullptr) {
  // Their outer links stay kNull, and both are marked live so that visit() accepts the tail as a
  // next node.
  nodes_.resize(2);
  nodes_[kHead] = Node{kTail, kNull, 0, 0, true};
  nodes_[kTail] = Node{kNull, kHead, 0, 0, true};
}

ListCore::~ListCore() {
  if (!cells_) return;
  for (uint32_t n = nodes_[kHead].next; n != kTail && n != kNull; n = nodes_[n].next) freeCell(nodes_[n].cell);
}

VmAddr ListCore::takeCell() {
  // Without a pool every cell is its own 4-byte arena allocation; with one, an exhausted pool
  // gives block 0, takeCell answers 0 and newNode turns that into kNull.
  if (!pool_) return cells_->allocate(4);
  const VmAddr block = pool_->take();
  return block ? block + kValueOffset : 0;
}

void ListCore::freeCell(VmAddr cell) {
  if (pool_) pool_->give(cell - kValueOffset); else cells_->free(cell);
}

// ---- nodes and words ----

uint32_t ListCore::word(uint32_t n) const {
  const Node& node = nodes_[n];
  return node.cell ? cells_->loadU32(node.cell) : node.value;
}

void ListCore::setWord(uint32_t n, uint32_t v) {
  Node& node = nodes_[n];
  if (node.cell) cells_->storeU32(node.cell, v); else node.value = v;
}

int ListCore::compare(uint32_t a, uint32_t b) const {
  if (hooks_.compare) return hooks_.compare(a, b);
  const int32_t x = static_cast<int32_t>(a), y = static_cast<int32_t>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

uint32_t ListCore::newNode(uint32_t w) {
  VmAddr cell = 0;
  if (cells_) {
    // The cell is taken before a node slot, so running out of memory leaves nodes_ and freeNodes_
    // untouched.
    cell = takeCell();
    if (!cell) return kNull;
  }
  uint32_t n;
  if (!freeNodes_.empty()) {
    n = freeNodes_.back();
    freeNodes_.pop_back();
  } else {
    n = static_cast<uint32_t>(nodes_.size());
    nodes_.emplace_back();
  }
  nodes_[n] = Node{kNull, kNull, 0, cell, true};
  setWord(n, w);
  return n;
}

void ListCore::freeNode(uint32_t n) {
  if (cells_) freeCell(nodes_[n].cell);
  // Resetting to a default Node clears live, which is how visit() notices that a visitor freed the
  // node it was about to step to.
  nodes_[n] = Node{};
  freeNodes_.push_back(n);
}

// Links n in front of at, which must already be linked; at may be kTail but not kHead, whose
// previous link is kNull.
void ListCore::linkBefore(uint32_t n, uint32_t at) {
  const uint32_t p = nodes_[at].prev;
  nodes_[p].next = n;
  nodes_[n].prev = p;
  nodes_[n].next = at;
  nodes_[at].prev = n;
}

void ListCore::unlink(uint32_t n) {
  Node& node = nodes_[n];
  nodes_[node.prev].next = node.next;
  nodes_[node.next].prev = node.prev;
  node.next = node.prev = kNull;
}

uint32_t ListCore::copyGuarded(uint32_t v) {
  // busy_ stays raised for the whole copy hook, so a hook that reaches back into this list finds
  // its changes refused.
  const Busy busy(busy_);
  return copyOf(v);
}

// ---- cursor ----

int32_t ListCore::seek(int32_t i) {
  lastSeekSteps_ = 0;
  if (i < 0 || i >= count_) return kErrBadSubscript;
  if (i == cursorIndex_) return 0;
  // Start from the nearest of the head sentinel, the cursor and the tail sentinel.
  uint32_t n = kHead;
  int32_t at = -1;
  // Starting at the head sentinel costs i + 1 steps. Example with count 10, cursor at 2, seek(8):
  // the cursor costs 6 < 9 and is chosen, then the tail costs 10 - 8 = 2 < 6 and wins, so two prev
  // steps reach element 8.
  if (std::abs(i - cursorIndex_) < i - at) n = cursor_, at = cursorIndex_;
  if (count_ - i < std::abs(i - at)) n = kTail, at = count_;
  while (at < i) n = nodes_[n].next, ++at, ++lastSeekSteps_;
  while (at > i) n = nodes_[n].prev, --at, ++lastSeekSteps_;
  cursor_ = n;
  cursorIndex_ = i;
  return 0;
}

void ListCore::moveBeforeFirst() {
  cursor_ = kHead;
  cursorIndex_ = -1;
}

void ListCore::moveAfterLast() {
  cursor_ = kTail;
  cursorIndex_ = count_;
}

void ListCore::moveNext() {
  if (cursorIndex_ >= count_) return;
  cursor_ = nodes_[cursor_].next;
  ++cursorIndex_;
}

void ListCore::movePrev() {
  if (cursorIndex_ < 0) return;
  cursor_ = nodes_[cursor_].prev;
  --cursorIndex_;
}

int32_t ListCore::peek(uint32_t* out) {
  if (isBeforeFirst() || isAfterLast()) return kErrDenied;
  *out = copyOf(word(cursor_));
  return 0;
}

// ---- indexed access ----

int32_t ListCore::valueAt(int32_t i, uint32_t* out) {
  if (int32_t e = seek(i)) return e;
  *out = word(cursor_);
  return 0;
}

int32_t ListCore::slotAt(int32_t i, VmAddr* out) {
  if (int32_t e = seek(i)) return e;
  *out = nodes_[cursor_].cell;
  return 0;
}

int32_t ListCore::setAt(int32_t i, uint32_t w) {
  if (int32_t e = seek(i)) return e;
  setWord(cursor_, w);
  return 0;
}

// ---- insertion ----

int32_t ListCore::insertBeforeCursor(uint32_t v) {
  // The node is made with word 0 before the copy hook runs, so a memory failure returns before any
  // copy exists that would need releasing.
  const uint32_t n = newNode(0);
  if (n == kNull) return kErrOutOfMemory;
  // The copy hook may move the cursor (changes are refused meanwhile): insert where it was.
  const uint32_t at = cursor_;
  const int32_t atIndex = cursorIndex_;
  setWord(n, copyGuarded(v));
  linkBefore(n, at);
  ++count_;
  // The new node takes over the old cursor index and the old element moves up by one: with the
  // cursor on index 3, the new element is at 3 and the old one at 4. Each caller first puts the
  // cursor on an element or the tail sentinel, since linkBefore reads the cursor's previous link.
  cursor_ = n;
  cursorIndex_ = atIndex;
  return 0;
}

int32_t ListCore::addHead(uint32_t v) {
  if (busy_) return kErrDenied;
  const uint32_t n = newNode(0);
  if (n == kNull) return kErrOutOfMemory;
  setWord(n, copyGuarded(v));
  linkBefore(n, nodes_[kHead].next);
  ++count_;
  // The cursor node stays, but on an element or the tail its index grows: a cursor at 2 becomes 3.
  if (cursorIndex_ >= 0) ++cursorIndex_;
  sorted_ = false;
  return 0;
}

int32_t ListCore::addTail(uint32_t v) {
  if (busy_) return kErrDenied;
  const uint32_t n = newNode(0);
  if (n == kNull) return kErrOutOfMemory;
  setWord(n, copyGuarded(v));
  linkBefore(n, kTail);
  ++count_;
  if (cursor_ == kTail) cursorIndex_ = count_;
  sorted_ = false;
  return 0;
}

int32_t ListCore::add(uint32_t v, int32_t* index) {
  if (busy_) return kErrDenied;
  moveAfterLast();
  if (int32_t e = insertBeforeCursor(v)) return e;
  sorted_ = false;
  if (index) *index = cursorIndex_;
  return 0;
}

int32_t ListCore::insertAt(int32_t i, uint32_t v) {
  if (busy_) return kErrDenied;
  if (int32_t e = seek(i)) return e;
  if (int32_t e = insertBeforeCursor(v)) return e;
  sorted_ = false;
  return 0;
}

int32_t ListCore::insertAtCursor(uint32_t v) {
  if (busy_) return kErrDenied;
  // A cursor before the first element is treated as on the first element (or the tail of an empty
  // list), so the word goes in at the front; sorted_ is left as it was.
  if (cursorIndex_ < 0) {
    cursor_ = nodes_[kHead].next;
    cursorIndex_ = 0;
  }
  return insertBeforeCursor(v);
}

int32_t ListCore::sortedInsert(uint32_t v) {
  if (busy_) return kErrDenied;
  if (!sorted_) return kErrNotSorted;
  find(v);  // leaves the cursor on an equal element or at the insertion point
  return insertBeforeCursor(v);
}

// ---- deletion ----

uint32_t ListCore::takeCursor() {
  const uint32_t n = cursor_;
  const uint32_t w = word(n);
  // The following node inherits the deleted element's index, so cursorIndex_ needs no change; the
  // cursor must be on an element.
  cursor_ = nodes_[n].next;
  unlink(n);
  freeNode(n);
  --count_;
  return w;
}

void ListCore::afterDeletion() {
  // Deleting keeps the order of what remains, so the flag only changes when at most one element is
  // left.
  if (count_ <= 1) sorted_ = true;
}

int32_t ListCore::deleteAtCursor() {
  if (busy_) return kErrDenied;
  if (isBeforeFirst() || isAfterLast()) return kErrDenied;
  const uint32_t w = takeCursor();
  afterDeletion();
  // The list is consistent before the hook runs: a release may run script code.
  if (hooks_.release) hooks_.release(w);
  return 0;
}

int32_t ListCore::deleteAt(int32_t i) {
  if (busy_) return kErrDenied;
  if (int32_t e = seek(i)) return e;
  return deleteAtCursor();
}

void ListCore::clear() {
  if (busy_) return;
  std::vector<uint32_t> words;
  words.reserve(count_);
  // Words are read first because freeNode gives back the cells that hold them.
  for (uint32_t n = nodes_[kHead].next; n != kTail; n = nodes_[n].next) words.push_back(word(n));
  for (uint32_t n = nodes_[kHead].next; n != kTail;) {
    const uint32_t next = nodes_[n].next;
    freeNode(n);
    n = next;
  }
  nodes_[kHead].next = kTail;
  nodes_[kTail].prev = kHead;
  count_ = 0;
  moveBeforeFirst();
  sorted_ = true;
  if (hooks_.release)
    for (uint32_t w : words) hooks_.release(w);
}

// ---- identity and equality ----

uint32_t ListCore::firstByIdentity(uint32_t v, int32_t* index) const {
  int32_t i = 0;
  for (uint32_t n = nodes_[kHead].next; n != kTail; n = nodes_[n].next, ++i) {
    if (word(n) == v) {
      if (index) *index = i;
      return n;
    }
  }
  return kNull;
}

bool ListCore::contains(uint32_t v) const { return firstByIdentity(v, nullptr) != kNull; }

int32_t ListCore::locate(uint32_t v) {
  int32_t i = -1;
  const uint32_t n = firstByIdentity(v, &i);
  if (n == kNull) return -1;
  cursor_ = n;
  cursorIndex_ = i;
  return i;
}

bool ListCore::remove(uint32_t v) {
  if (busy_) return false;
  if (locate(v) < 0) return false;
  deleteAtCursor();
  return true;
}

int32_t ListCore::find(uint32_t v) {
  if (busy_) return -1;
  // Compares run with busy_ raised, so a compare hook cannot change the links being walked; a find
  // started while busy answers -1 without looking.
  const Busy busy(busy_);
  if (!sorted_) {
    int32_t i = 0;
    for (uint32_t n = nodes_[kHead].next; n != kTail; n = nodes_[n].next, ++i) {
      if (compare(word(n), v) == 0) {
        cursor_ = n;
        cursorIndex_ = i;
        return i;
      }
    }
    return -1;
  }
  // Binary search over the links: c candidates follow base.
  uint32_t base = kHead;
  // Invariant: base is the node at index b, every element up to it compares less than v, and c
  // candidates follow it. Finding 6 in 1,3,5,7,9: step 3 reaches 5, less, so b = 2 and c = 2; step
  // 1 reaches 7, greater, so c = 0. The cursor ends on 7 at index 3 and -1 is returned, so
  // inserting before the cursor keeps the order.
  int32_t b = -1;
  int32_t c = count_;
  while (c > 0) {
    const int32_t step = (c + 1) / 2;
    uint32_t cand = base;
    for (int32_t k = 0; k < step; ++k) cand = nodes_[cand].next;
    const int r = compare(word(cand), v);
    if (r < 0) {
      base = cand;
      b += step;
      c -= step;
    } else if (r > 0) {
      c = step - 1;
    } else {
      cursor_ = cand;
      cursorIndex_ = b + step;
      return cursorIndex_;
    }
  }
  cursor_ = nodes_[base].next;
  cursorIndex_ = b + 1;
  return -1;
}

// ---- ends ----

int32_t ListCore::head(uint32_t* out) {
  if (empty()) return kErrItemNotFound;
  seek(0);
  *out = copyOf(word(cursor_));
  return 0;
}

int32_t ListCore::tail(uint32_t* out) {
  if (empty()) return kErrItemNotFound;
  seek(count_ - 1);
  *out = copyOf(word(cursor_));
  return 0;
}

int32_t ListCore::removeHead(uint32_t* out) {
  if (busy_) return kErrDenied;
  if (empty()) return kErrDenied;
  seek(0);
  *out = takeCursor();
  afterDeletion();
  return 0;
}

int32_t ListCore::removeTail(uint32_t* out) {
  if (busy_) return kErrDenied;
  if (empty()) return kErrDenied;
  seek(count_ - 1);
  *out = takeCursor();
  afterDeletion();
  return 0;
}

// ---- moving elements ----

void ListCore::moveItemUp(uint32_t v) {
  if (busy_) return;
  int32_t k = -1;
  const uint32_t n = firstByIdentity(v, &k);
  if (n == kNull || k == 0) return;
  // Unlinking n and relinking it before its old predecessor swaps the two: moving c in a, b, c
  // gives a, c, b with the cursor on c at index 1.
  const uint32_t before = nodes_[n].prev;
  unlink(n);
  linkBefore(n, before);
  cursor_ = n;
  cursorIndex_ = k - 1;
  sorted_ = false;
}

void ListCore::moveItemDown(uint32_t v) {
  if (busy_) return;
  int32_t k = -1;
  const uint32_t n = firstByIdentity(v, &k);
  if (n == kNull || k == count_ - 1) return;
  const uint32_t after = nodes_[nodes_[n].next].next;
  unlink(n);
  linkBefore(n, after);
  cursor_ = n;
  cursorIndex_ = k + 1;
  sorted_ = false;
}

void ListCore::moveItemToHead(uint32_t v) {
  if (busy_) return;
  int32_t k = -1;
  const uint32_t n = firstByIdentity(v, &k);
  if (n == kNull || k == 0) return;
  unlink(n);
  linkBefore(n, nodes_[kHead].next);
  cursor_ = n;
  cursorIndex_ = 0;
  sorted_ = false;
}

void ListCore::moveItemToTail(uint32_t v) {
  if (busy_) return;
  int32_t k = -1;
  const uint32_t n = firstByIdentity(v, &k);
  if (n == kNull || k == count_ - 1) return;
  unlink(n);
  linkBefore(n, kTail);
  cursor_ = n;
  cursorIndex_ = count_ - 1;
  sorted_ = false;
}

// ---- sorting ----

// Sorts the n nodes starting at first by their next links; answers the new first node and stores the
// node after the run in *rest. Within a run only the first n next links are meaningful.
uint32_t ListCore::mergeSort(uint32_t first, int32_t n, const Compare& cmp, uint32_t* rest) {
  // Callers pass n >= 1: sort only calls with more than one element, and for n >= 2 both halves n
  // - n / 2 and n / 2 are at least 1, e.g. 5 splits into 3 and 2.
  if (n == 1) {
    *rest = nodes_[first].next;
    return first;
  }
  int32_t na = n - n / 2, nb = n / 2;
  uint32_t mid = kNull;
  uint32_t a = mergeSort(first, na, cmp, &mid);
  uint32_t b = mergeSort(mid, nb, cmp, rest);
  // Take from the second run only when the first run's node is greater: equal elements keep order.
  uint32_t headNode = kNull, last = kNull;
  auto append = [&](uint32_t node) {
    if (last == kNull) headNode = node; else nodes_[last].next = node;
    last = node;
  };
  while (na > 0 && nb > 0) {
    if (cmp(word(a), word(b)) > 0) {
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
  // The remaining nodes of a run are still chained among themselves.
  if (na > 0) append(a);
  if (nb > 0) append(b);
  return headNode;
}

void ListCore::rebuildPrevLinks() {
  uint32_t prev = kHead;
  uint32_t n = nodes_[kHead].next;
  // Walks exactly count_ next links because the sorted chain's last next link is not meaningful;
  // it is then pointed at kTail.
  for (int32_t i = 0; i < count_; ++i) {
    nodes_[n].prev = prev;
    prev = n;
    n = nodes_[n].next;
  }
  nodes_[prev].next = kTail;
  nodes_[kTail].prev = prev;
}

void ListCore::sort(const Compare& cmp) {
  if (busy_) return;
  const Busy busy(busy_);
  if (count_ > 1) {
    uint32_t rest = kNull;
    nodes_[kHead].next = mergeSort(nodes_[kHead].next, count_, cmp, &rest);
    rebuildPrevLinks();
  }
  // Element indexes no longer match the old cursor node, so the cursor goes back before the first
  // element.
  moveBeforeFirst();
  sorted_ = true;
}

void ListCore::sort() {
  sort([this](uint32_t a, uint32_t b) { return compare(a, b); });
}

void ListCore::insertionSort() {
  if (busy_) return;
  const Busy busy(busy_);
  // The elements before e are in order; each e is moved in front of the first element not less
  // than it. Over 2a, 1, 2b: 1 goes before 2a, then 2b stops at the equal 2a and goes before it,
  // giving 1, 2b, 2a.
  uint32_t e = count_ > 0 ? nodes_[nodes_[kHead].next].next : kTail;
  while (e != kTail) {
    const uint32_t next = nodes_[e].next;
    const uint32_t w = word(e);
    uint32_t x = nodes_[kHead].next;
    while (x != e && compare(word(x), w) < 0) x = nodes_[x].next;
    if (x != e) {
      unlink(e);
      linkBefore(e, x);
    }
    e = next;
  }
  moveBeforeFirst();
  sorted_ = true;
}

// ---- visiting ----

std::vector<uint32_t> ListCore::words() const {
  std::vector<uint32_t> out;
  out.reserve(count_);
  for (uint32_t n = nodes_[kHead].next; n != kTail; n = nodes_[n].next) out.push_back(word(n));
  return out;
}

int32_t ListCore::visit(const Visitor& visitor) {
  int32_t i = 0;
  for (uint32_t n = nodes_[kHead].next; n != kTail; ++i) {
    const uint32_t next = nodes_[n].next;
    bool stop = false;
    visitor(word(n), stop);
    if (stop) return i;
    // A visitor may delete only the element it was given; stop rather than follow a freed node.
    if (next >= nodes_.size() || !nodes_[next].live) break;
    n = next;
  }
  return 0;
}

}  // namespace vespra
