// libFuzzer target: any bytes as a linked-list save file, read the way the loader reads a file. What
// loads is saved to bytes again, and those bytes must load to the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/ll_library.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vespra::io;
  ListFileError error;
  llItem* list = listFromFileBytes(std::string_view(reinterpret_cast<const char*>(data), size), &error);
  if (!list) return 0;
  llItem* again = listFromFileBytes(listFileBytes(list), &error);
  const llItem* a = list;
  const llItem* b = again;
  for (; a && b; a = a->next, b = b->next)
    if (itemName(a) != itemName(b) || itemText(a) != itemText(b)) std::abort();
  if (a || b) std::abort();
  llFree(llSort(again, 1));
  llFree(list);
  return 0;
}
