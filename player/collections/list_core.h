// The list core: a doubly linked list of 32-bit words with a cursor.
//
// It is the player's general-purpose native list (timers, the message queue, entity and layer lists)
// and the core of the script classes `list` and `doublelinklist`. It knows nothing about scripts: it
// stores words and calls three optional element hooks (copy, compare, release).
//
// Nodes and their links live in native memory, so no script write can break a walk. When the list is
// made with an arena, each element word lives in an arena cell instead, whose address slotAt() hands
// out for the subscript and enumeration accessors of the script classes. With a node pool as well, the
// cell is the value word (offset 8) of a 12-byte list node taken from that pool.
//
// Indexes are 0-based. The cursor is a node and its index: -1 at the head sentinel (before the first
// element), count at the tail sentinel (after the last). Positioning walks from whichever of the head
// sentinel, the cursor and the tail sentinel is nearest, so sequential walks cost one link per step.
//
// Operations that can fail answer an error code of the run time (0 for success) and change nothing
// when they fail: 101 cursor at a list end or removing from an empty list, 104 index outside the list,
// 107 sorted insertion into an unsorted list, 109 head/tail of an empty list, 100 no memory for a cell.
//
// Hooks may run script code. While a copy or compare hook runs in the middle of a change (insertion,
// find, the sorts), changes to the same list are refused (101, or nothing), so no hook can break the
// links under the operation that called it. The release hook runs once the list is consistent again.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/types.h"

namespace vespra {

class Arena;
class NodePool;

struct ListHooks {
  std::function<uint32_t(uint32_t)> copy;          // none: the word itself is stored
  std::function<int(uint32_t, uint32_t)> compare;  // none: signed 32-bit comparison
  std::function<void(uint32_t)> release;           // none: nothing to give up
};

class ListCore {
 public:
  using Compare = std::function<int(uint32_t, uint32_t)>;
  // Called with each element word; setting `stop` ends the walk.
  using Visitor = std::function<void(uint32_t value, bool& stop)>;

  explicit ListCore(ListHooks hooks = {}, Arena* cells = nullptr, NodePool* pool = nullptr);
  // Frees nodes and cells without calling the release hook (call clear() first to give elements up).
  ~ListCore();
  ListCore(const ListCore&) = delete;
  ListCore& operator=(const ListCore&) = delete;

  int32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool sorted() const { return sorted_; }

  // Indexed access; both move the cursor to the element.
  int32_t valueAt(int32_t i, uint32_t* out);  // the raw word, no copy
  int32_t slotAt(int32_t i, VmAddr* out);     // the cell address (0 for a list without arena cells)
  int32_t setAt(int32_t i, uint32_t word);    // overwrites the raw word, no hooks (a subscript write)

  // Insertion stores a copy made by the copy hook.
  int32_t addHead(uint32_t v);
  int32_t addTail(uint32_t v);
  int32_t add(uint32_t v, int32_t* index = nullptr);  // appends; the cursor is on the new element
  int32_t insertAt(int32_t i, uint32_t v);            // before element i; the cursor is on it
  int32_t insertAtCursor(uint32_t v);                  // keeps the sorted flag
  int32_t sortedInsert(uint32_t v);                    // 107 when unsorted

  // Deletion applies the release hook; the cursor moves to the following position.
  int32_t deleteAt(int32_t i);
  int32_t deleteAtCursor();
  void clear();

  // Identity (the stored word itself).
  bool contains(uint32_t v) const;      // the cursor stays where it was
  int32_t locate(uint32_t v);           // index or -1; moves the cursor to it when found
  bool remove(uint32_t v);              // deletes the first such element
  // Equality through the compare hook: linear when unsorted, binary search over links when sorted.
  // Found: the cursor is on the element. Sorted and not found: the cursor is at the insertion point.
  int32_t find(uint32_t v);

  // Ends: copies (109 when empty) and take-outs without hooks (101 when empty).
  int32_t head(uint32_t* out);
  int32_t tail(uint32_t* out);
  int32_t removeHead(uint32_t* out);
  int32_t removeTail(uint32_t* out);

  // Moving an element found by identity; nothing (not even the sorted flag) when it cannot move.
  void moveItemUp(uint32_t v);
  void moveItemDown(uint32_t v);
  void moveItemToHead(uint32_t v);
  void moveItemToTail(uint32_t v);

  // Stable merge sort by the compare hook or by a comparator given for this one sort.
  void sort();
  void sort(const Compare& cmp);
  // Insertion sort: equal elements end up in reverse order.
  void insertionSort();

  // The element words first to last: a snapshot for walks whose steps may change the list.
  std::vector<uint32_t> words() const;

  // Walks first to last; the next link is read before the visitor runs, so the visitor may delete
  // the element it is given. Answers the index where the visitor stopped, otherwise 0.
  int32_t visit(const Visitor& visitor);

  // Cursor.
  int32_t cursorIndex() const { return cursorIndex_; }
  bool isBeforeFirst() const { return cursorIndex_ < 0; }
  bool isAfterLast() const { return cursorIndex_ >= count_; }
  void moveBeforeFirst();
  void moveAfterLast();
  void moveNext();
  void movePrev();
  int32_t peek(uint32_t* out);  // a copy of the element at the cursor; 101 at an end
  int32_t seek(int32_t i);      // positions the cursor on element i; 104 outside

  // Links followed by the last positioning (for tests of the nearest-start walk).
  int32_t lastSeekSteps() const { return lastSeekSteps_; }

 private:
  static constexpr uint32_t kNull = 0xFFFFFFFFu;
  static constexpr uint32_t kHead = 0;
  static constexpr uint32_t kTail = 1;

  struct Node {
    uint32_t next = kNull;
    uint32_t prev = kNull;
    uint32_t value = 0;  // used when the list has no arena cells
    VmAddr cell = 0;
    bool live = false;
  };

  uint32_t word(uint32_t n) const;
  void setWord(uint32_t n, uint32_t v);
  int compare(uint32_t a, uint32_t b) const;
  uint32_t copyOf(uint32_t v) const { return hooks_.copy ? hooks_.copy(v) : v; }
  uint32_t copyGuarded(uint32_t v);  // copyOf with changes refused meanwhile
  struct Busy {
    explicit Busy(int& b) : count(b) { ++count; }
    ~Busy() { --count; }
    int& count;
  };

  VmAddr takeCell();
  void freeCell(VmAddr cell);
  uint32_t newNode(uint32_t word);  // kNull when no cell can be had
  void freeNode(uint32_t n);
  void linkBefore(uint32_t n, uint32_t at);
  void unlink(uint32_t n);
  // Inserts a copy of v before the cursor node; the new node becomes the cursor at the same index.
  int32_t insertBeforeCursor(uint32_t v);
  // Unlinks the cursor element (the cursor moves to the following node) and answers its word.
  uint32_t takeCursor();
  uint32_t firstByIdentity(uint32_t v, int32_t* index) const;
  void afterDeletion();
  uint32_t mergeSort(uint32_t first, int32_t n, const Compare& cmp, uint32_t* rest);
  void rebuildPrevLinks();

  ListHooks hooks_;
  Arena* cells_;
  NodePool* pool_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> freeNodes_;
  int32_t count_ = 0;
  uint32_t cursor_ = kHead;
  int32_t cursorIndex_ = -1;
  bool sorted_ = true;
  int32_t lastSeekSteps_ = 0;
  int busy_ = 0;  // hooks running in the middle of a change
};

}  // namespace vespra
