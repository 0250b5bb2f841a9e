#include "core/string_table.h"

#include <cstring>
#include <utility>
#include <vector>

namespace vespra {

uint32_t StringTable::nextCapacity(uint32_t c) {
  if (c == 0) return 1;
  if (c == 1) return 4;
  if (c == 4) return 16;
  if (c < 64) return c + 16;
  return c + c / 4;
}

// Storage of `blocks` blocks whose first `used` bytes the caller fills; the rest is zeroed here (the
// bytes are written once, not zeroed and then overwritten: long texts are copied a lot).
std::unique_ptr<uint8_t[]> StringTable::freshStorage(uint32_t blocks, uint32_t used) {
  std::unique_ptr<uint8_t[]> fresh;
  if (blocks == 1 && !spare_.empty()) {
    fresh = std::move(spare_.back());
    spare_.pop_back();
  } else {
    fresh = std::make_unique_for_overwrite<uint8_t[]>(size_t{blocks} * 16);
  }
  std::memset(fresh.get() + used, 0, size_t{blocks} * 16 - used);
  return fresh;
}

void StringTable::recycle(std::unique_ptr<uint8_t[]> bytes, uint32_t blocks) {
  if (bytes && blocks == 1 && spare_.size() < kSpareLimit) spare_.push_back(std::move(bytes));
}

void StringTable::resizeStorage(Slot& s, uint32_t blocks, bool keep) {
  const uint32_t kept = keep ? s.length : 0;
  auto fresh = freshStorage(blocks, kept);
  if (kept) std::memcpy(fresh.get(), s.bytes.get(), kept);
  recycle(std::exchange(s.bytes, std::move(fresh)), s.capacity);
  s.capacity = blocks;
}

void StringTable::release(StringHandle h) {
  if (Slot* s = slots_.find(h)) recycle(std::move(s->bytes), s->capacity);
  slots_.release(h);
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
    recycle(std::move(s->bytes), s->capacity);
    s->capacity = 0;
    s->length = 0;
    return;
  }
  const auto n = static_cast<uint32_t>(text.size());
  if (n != s->length) {
    // The text may live inside this very slot: keep it alive until it is copied.
    std::unique_ptr<uint8_t[]> old = std::move(s->bytes);
    uint32_t blocks = 1;
    while (uint64_t{blocks} * 16 < n) blocks = nextCapacity(blocks);
    const uint32_t oldBlocks = s->capacity;
    s->bytes = freshStorage(blocks, n);
    s->capacity = blocks;
    std::memcpy(s->bytes.get(), text.data(), n);
    s->length = n;
    recycle(std::move(old), oldBlocks);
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
    uint32_t blocks = s->capacity;
    do blocks = nextCapacity(blocks); while (uint64_t{blocks} * 16 < need);
    // Appending a slot to itself: the source bytes must outlive the reallocation.
    const std::string copy(text);
    resizeStorage(*s, blocks, true);
    std::memcpy(s->bytes.get() + s->length, copy.data(), copy.size());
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
  if (out.size() > uint64_t{s->capacity} * 16) {
    uint32_t blocks = s->capacity;
    do blocks = nextCapacity(blocks); while (uint64_t{blocks} * 16 < out.size());
    resizeStorage(*s, blocks, false);
  }
  if (!out.empty()) std::memcpy(s->bytes.get(), out.data(), out.size());
  s->length = static_cast<uint32_t>(out.size());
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
  recycle(std::move(s->bytes), s->capacity);
  s->capacity = 0;
  s->length = 0;
}

void StringTable::free(StringHandle h) { release(h); }

void StringTable::freeOwnedBy(uint32_t owner) {
  std::vector<uint32_t> doomed;
  for (uint32_t i = slots_.liveHead(); i; i = slots_.nextLive(i))
    if (slots_[i].owner == owner) doomed.push_back(i);
  for (uint32_t i : doomed) release(i);
}

}  // namespace vespra
