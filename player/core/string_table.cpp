#include "core/string_table.h"

#include <cstring>
#include <utility>
#include <vector>

#if __has_include(<sanitizer/asan_interface.h>)
#include <sanitizer/asan_interface.h>  // no-op macros unless building with AddressSanitizer
#endif
#ifndef ASAN_POISON_MEMORY_REGION
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace vespra {

uint32_t StringTable::nextCapacity(uint32_t c) {
  if (c == 0) return 1;
  if (c == 1) return 4;
  if (c == 4) return 16;
  if (c < 64) return c + 16;
  return c + c / 4;
}

uint32_t StringTable::blocksFor(uint32_t blocks, uint64_t bytes) {
  while (uint64_t{blocks} * 16 < bytes) blocks = nextCapacity(blocks);
  return blocks;
}

// Under AddressSanitizer, blocks not handed out are poisoned, so that a text read after it was freed
// is still caught although its block stays inside a live slab.
StringTable::BlockPool::~BlockPool() {
  for (const auto& slab : slabs_) ASAN_UNPOISON_MEMORY_REGION(slab.get(), kSlabBlocks * 16);
}

uint8_t* StringTable::BlockPool::take() {
  if (free_) {
    uint8_t* block = free_;
    ASAN_UNPOISON_MEMORY_REGION(block, 16);
    std::memcpy(&free_, block, sizeof free_);
    return block;
  }
  if (unused_ == slabEnd_) {
    auto slab = std::make_unique_for_overwrite<uint8_t[]>(kSlabBlocks * 16);
    uint8_t* first = slab.get();
    slabs_.push_back(std::move(slab));
    ASAN_POISON_MEMORY_REGION(first, kSlabBlocks * 16);
    unused_ = first;
    slabEnd_ = first + kSlabBlocks * 16;
  }
  uint8_t* block = unused_;
  unused_ += 16;
  ASAN_UNPOISON_MEMORY_REGION(block, 16);
  return block;
}

void StringTable::BlockPool::give(uint8_t* block) noexcept {
  std::memcpy(block, &free_, sizeof free_);
  ASAN_POISON_MEMORY_REGION(block, 16);
  free_ = block;
}

// Storage of `blocks` blocks whose first `used` bytes the caller fills; the rest is zeroed here (the
// bytes are written once, not zeroed and then overwritten: long texts are copied a lot).
StringTable::Storage StringTable::freshStorage(uint32_t blocks, uint32_t used) {
  const size_t size = size_t{blocks} * 16;
  Storage fresh = blocks == 1 ? Storage(pool_->take(), StorageDeleter{pool_.get()})
                              : Storage(new uint8_t[size]);
  std::memset(fresh.get() + used, 0, size - used);
  return fresh;
}

StringHandle StringTable::create() {
  const uint32_t h = slots_.allocate();
  if (h) slots_[h].owner = owner_;
  return h;
}

StringHandle StringTable::createFrom(std::string_view text) {
  const StringHandle h = create();
  if (h) set(h, text);
  return h;
}

StringHandle StringTable::copy(StringHandle h) {
  if (!h) return 0;
  // The text stays where it is while the table grows for the new slot: records move, their bytes
  // do not.
  return createFrom(get(h));
}

StringHandle StringTable::take(StringHandle h) {
  if (!h) return 0;
  const bool had = slots_.inUse(h);
  const StringHandle t = create();
  if (t && had) {
    // Records move while the table grows; look both up again after create().
    Slot& from = slots_[h];
    Slot& to = slots_[t];
    to.bytes = std::move(from.bytes);
    to.capacity = std::exchange(from.capacity, 0);
    to.length = std::exchange(from.length, 0);
  }
  return t;
}

std::string_view StringTable::get(StringHandle h) const {
  const Slot* s = slots_.find(h);
  if (!s || !s->length) return {};
  return {reinterpret_cast<const char*>(s->bytes.get()), s->length};
}

uint32_t StringTable::length(StringHandle h) const {
  const Slot* s = slots_.find(h);
  return s ? s->length : 0;
}

const uint8_t* StringTable::data(StringHandle h) const {
  const Slot* s = slots_.find(h);
  return s && s->length ? s->bytes.get() : nullptr;
}

uint32_t StringTable::capacityBlocks(StringHandle h) const {
  const Slot* s = slots_.find(h);
  return s ? s->capacity : 0;
}

void StringTable::set(StringHandle h, std::string_view text) {
  Slot* s = slots_.find(h);
  if (!s) return;
  if (text.empty()) {
    s->bytes.reset();
    s->capacity = 0;
    s->length = 0;
    return;
  }
  const auto n = static_cast<uint32_t>(text.size());
  if (n != s->length) {
    const uint32_t blocks = blocksFor(1, n);
    Storage fresh = freshStorage(blocks, n);
    std::memcpy(fresh.get(), text.data(), n);
    // The text may live in this very slot: its old storage goes only now that it is copied.
    s->bytes = std::move(fresh);
    s->capacity = blocks;
    s->length = n;
    return;
  }
  std::memmove(s->bytes.get(), text.data(), n);
}

void StringTable::append(StringHandle h, std::string_view text) {
  Slot* s = slots_.find(h);
  if (!s || text.empty()) return;
  const uint64_t need = uint64_t{s->length} + text.size();
  if (need > 0xFFFFFFFFull) return;
  if (need > uint64_t{s->capacity} * 16) {
    const uint32_t blocks = blocksFor(s->capacity, need);
    Storage fresh = freshStorage(blocks, static_cast<uint32_t>(need));
    if (s->length) std::memcpy(fresh.get(), s->bytes.get(), s->length);
    // Appending a slot to itself: the source bytes stay alive until they are copied.
    std::memcpy(fresh.get() + s->length, text.data(), text.size());
    s->bytes = std::move(fresh);
    s->capacity = blocks;
  } else {
    std::memmove(s->bytes.get() + s->length, text.data(), text.size());
  }
  s->length = static_cast<uint32_t>(need);
}

void StringTable::replaceAll(StringHandle h, std::string_view find, std::string_view by) {
  Slot* s = slots_.find(h);
  if (!s || find.empty() || !s->length) return;
  const std::string src(get(h));
  std::string out;
  size_t pos = 0;
  for (size_t at; (at = src.find(find, pos)) != std::string::npos; pos = at + find.size()) {
    out.append(src, pos, at - pos);
    out.append(by);
  }
  out.append(src, pos, std::string::npos);
  const auto n = static_cast<uint32_t>(out.size());
  if (out.size() > uint64_t{s->capacity} * 16) {
    const uint32_t blocks = blocksFor(s->capacity, out.size());
    Storage fresh = freshStorage(blocks, n);
    std::memcpy(fresh.get(), out.data(), n);
    s->bytes = std::move(fresh);
    s->capacity = blocks;
  } else if (n) {
    std::memcpy(s->bytes.get(), out.data(), n);
  }
  s->length = n;
}

int StringTable::compare(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty()) return a.empty() == b.empty() ? 0 : (a.empty() ? -1 : 1);
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  // Bytes compare as unsigned. Most texts compared are short: a loop beats the library call there.
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  if (n <= 16) {
    for (size_t i = 0; i < n; ++i)
      if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
  } else if (const int c = std::memcmp(x, y, n)) {
    return c < 0 ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

void StringTable::clear(StringHandle h) {
  Slot* s = slots_.find(h);
  if (!s) return;
  s->bytes.reset();
  s->capacity = 0;
  s->length = 0;
}

// Releasing a record resets it, which gives its storage back (one block to the pool).
void StringTable::free(StringHandle h) { slots_.release(h); }

void StringTable::freeOwnedBy(uint32_t owner) {
  std::vector<uint32_t> doomed;
  for (uint32_t i = slots_.liveHead(); i; i = slots_.nextLive(i))
    if (slots_[i].owner == owner) doomed.push_back(i);
  for (uint32_t i : doomed) slots_.release(i);
}

}  // namespace vespra
