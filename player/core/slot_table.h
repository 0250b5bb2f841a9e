// The slot table shared by the string table, the resource table, the object store and the timers.
//
// Records are indexed from 1 (0 means "none"). Free records form a stack threaded through "next", so
// the most recently freed index is reused first; records in use form a doubly linked list in
// allocation order. The table grows by a fixed step and stops growing once its capacity exceeds its
// limit.
#pragma once
#include <cstdint>
#include <vector>

namespace vespra {

template <typename Record>
class SlotTable {
 public:
  SlotTable(uint32_t step, uint32_t limit) : step_(step), limit_(limit) {
    links_.resize(1);
    records_.resize(1);
    grow();
  }

  // Takes the free head (growing when none is left), appends it to the live list; 0 when full.
  uint32_t allocate() {
    if (!freeHead_ && !grow()) return 0;
    const uint32_t i = freeHead_;
    freeHead_ = links_[i].next;
    links_[i] = Link{liveTail_, 0, true};
    if (liveTail_) links_[liveTail_].next = i; else liveHead_ = i;
    liveTail_ = i;
    ++liveCount_;
    return i;
  }

  // Clears the record, unlinks it and makes it the next one handed out. Ignores records not in use.
  void release(uint32_t i) {
    if (!inUse(i)) return;
    Link& l = links_[i];
    if (l.prev) links_[l.prev].next = l.next; else liveHead_ = l.next;
    if (l.next) links_[l.next].prev = l.prev; else liveTail_ = l.prev;
    records_[i] = Record{};
    links_[i] = Link{0, freeHead_, false};
    freeHead_ = i;
    --liveCount_;
  }

  bool inUse(uint32_t i) const { return i != 0 && i <= capacity_ && links_[i].used; }
  Record& operator[](uint32_t i) { return records_[i]; }
  const Record& operator[](uint32_t i) const { return records_[i]; }
  // The record when i is in use, else null: the check every handle from script memory goes through.
  Record* find(uint32_t i) { return inUse(i) ? &records_[i] : nullptr; }
  const Record* find(uint32_t i) const { return inUse(i) ? &records_[i] : nullptr; }

  uint32_t capacity() const { return capacity_; }
  uint32_t liveCount() const { return liveCount_; }
  uint32_t liveHead() const { return liveHead_; }
  uint32_t liveTail() const { return liveTail_; }
  uint32_t nextLive(uint32_t i) const { return links_[i].next; }
  uint32_t prevLive(uint32_t i) const { return links_[i].prev; }
  uint32_t freeHead() const { return freeHead_; }

 private:
  struct Link {
    uint32_t prev = 0;
    uint32_t next = 0;
    bool used = false;
  };

  bool grow() {
    if (capacity_ > limit_) return false;
    const uint32_t first = capacity_ + 1;
    capacity_ += step_;
    records_.resize(capacity_ + 1);
    links_.resize(capacity_ + 1);
    // New records go onto the free list in ascending order.
    for (uint32_t i = capacity_; i >= first; --i) links_[i] = Link{0, i == capacity_ ? freeHead_ : i + 1, false};
    freeHead_ = first;
    return true;
  }

  uint32_t step_;
  uint32_t limit_;
  uint32_t capacity_ = 0;
  uint32_t freeHead_ = 0;
  uint32_t liveHead_ = 0;
  uint32_t liveTail_ = 0;
  uint32_t liveCount_ = 0;
  std::vector<Record> records_;
  std::vector<Link> links_;
};

}  // namespace vespra
