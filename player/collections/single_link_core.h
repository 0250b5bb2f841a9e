// The single-link core behind `singlelinklist`: a singly linked list of 32-bit words with a head
// sentinel, a cursor, the cursor's index and the cursor's predecessor.
//
// Its interface mirrors ListCore's, so the script classes share their method code. Like ListCore it
// keeps its links natively; each element word lives in the value word (offset 4) of an 8-byte node
// block from a node pool, whose address the subscript and enumeration accessors hand out.
//
// Cursor: the head sentinel with index -1 before the first element; null with index count after the
// last. Positioning on an index below the cursor's starts again at the head sentinel, otherwise it
// walks forward from the cursor, carrying the predecessor along.
//
// The core stores the words it is given and calls no copy or release hook: the class code copies
// before storing and releases after taking out. Only the compare function is called from inside.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "core/types.h"

namespace vespra {

class Arena;
class NodePool;

class SingleLinkCore {
 public:
  using Compare = std::function<int(uint32_t, uint32_t)>;

  // compare may be empty (signed 32-bit order). Without an arena the words are kept natively.
  explicit SingleLinkCore(Compare compare = {}, Arena* cells = nullptr, NodePool* pool = nullptr);
  ~SingleLinkCore();  // gives the node blocks back; the words are not released
  SingleLinkCore(const SingleLinkCore&) = delete;
  SingleLinkCore& operator=(const SingleLinkCore&) = delete;

  int32_t count() const { return count_; }
  bool empty() const { return count_ == 0; }
  bool sorted() const { return sorted_; }

  int32_t valueAt(int32_t i, uint32_t* out);  // moves the cursor; 104 outside
  int32_t slotAt(int32_t i, VmAddr* out);
  int32_t seek(int32_t i);

  int32_t add(uint32_t v, int32_t* index = nullptr);  // appends; the cursor is on the new element
  int32_t insertAt(int32_t i, uint32_t v);            // before element i (104 outside)
  int32_t insertAtCursor(uint32_t v);
  int32_t deleteAtCursor(uint32_t* taken);            // 101 at a list end
  std::vector<uint32_t> words() const;
  void clear();                                       // drops every node (the words are the caller's)

  bool contains(uint32_t v) const;
  int32_t locate(uint32_t v);
  int32_t find(uint32_t v);
  int32_t head(uint32_t* out);  // raw words; 109 when empty
  int32_t tail(uint32_t* out);
  int32_t peek(uint32_t* out);  // 101 at a list end

  void sort();
  void insertionSort();

  int32_t cursorIndex() const { return cursorIndex_; }
  bool isBeforeFirst() const { return cursorIndex_ < 0; }
  bool isAfterLast() const { return cursorIndex_ >= count_; }
  void moveBeforeFirst();
  void moveNext();

  // Invariant check for tests: links, count, cursor index and predecessor agree.
  bool consistent() const;

 private:
  static constexpr uint32_t kNull = 0xFFFFFFFFu;
  static constexpr uint32_t kHead = 0;

  struct Node {
    uint32_t next = kNull;
    uint32_t value = 0;  // used without arena cells
    VmAddr block = 0;
    bool live = false;
  };

  uint32_t word(uint32_t n) const;
  int compare(uint32_t a, uint32_t b) const;
  uint32_t newNode(uint32_t w);
  void freeNode(uint32_t n);
  int32_t insertBeforeCursor(uint32_t v);
  uint32_t mergeSort(uint32_t first, int32_t n, uint32_t* rest);
  void findLast();

  Compare compare_;
  Arena* cells_;
  NodePool* pool_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> freeNodes_;
  int32_t count_ = 0;
  uint32_t cursor_ = kHead;
  int32_t cursorIndex_ = -1;
  uint32_t pred_ = kNull;  // node whose next is the cursor (kNull at the head sentinel)
  uint32_t last_ = kHead;  // last node (the head sentinel when empty): appends need no walk
  bool sorted_ = true;
};

}  // namespace vespra
