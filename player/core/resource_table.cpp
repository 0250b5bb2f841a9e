/*
 * Handles come from a slot table; each record stamps the current owner with a type and subtype,
 * and lookup hands out the pointer only when both match.
 */
#include "core/resource_table.h"

#include <vector>

namespace vespra {

ResourceHandle ResourceTable::create(void* pointer, int32_t type, uint32_t subtype) {
  // A null pointer or a full table gives handle 0, which lookup never matches.
  if (!pointer) return 0;
  const uint32_t h = slots_.allocate();
  if (h) slots_[h] = Record{owner_, pointer, type, subtype};
  return h;
}

void* ResourceTable::lookup(ResourceHandle h, int32_t type, uint32_t subtype) const {
  const Record* r = slots_.find(h);
  if (!r || r->type != type || r->subtype != subtype) return nullptr;
  return r->pointer;
}

void ResourceTable::free(ResourceHandle h) { slots_.release(h); }

void ResourceTable::freeAll(int32_t type, uint32_t subtype, void (*onFree)(void*)) {
  // Indices are gathered first because release unlinks records from the live list being walked.
  std::vector<uint32_t> doomed;
  for (uint32_t i = slots_.liveHead(); i; i = slots_.nextLive(i))
    if (slots_[i].type == type && slots_[i].subtype == subtype) doomed.push_back(i);
  for (uint32_t i : doomed) {
    if (onFree) onFree(slots_[i].pointer);
    slots_.release(i);
  }
}

void ResourceTable::freeOwnedBy(uint32_t owner) {
  std::vector<uint32_t> doomed;
  for (uint32_t i = slots_.liveHead(); i; i = slots_.nextLive(i))
    if (slots_[i].owner == owner) doomed.push_back(i);
  for (uint32_t i : doomed) slots_.release(i);
}

}  // namespace vespra
