// The linked-list library and its save file, exported as the ll routine family.
#include "io/ll_library.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/export_api.h"
#include "core/number_text.h"
#include "core/text_rules.h"
#include "io/byte_string.h"
#include "io/xml_text.h"
#include "platform/whole_file.h"
#include "vespra/memory.h"

namespace vespra::io {

namespace {

// The save file starts with these 16 characters, without the zero that ends kHeader.
constexpr char kHeader[] = "LINKED_LIST_TYPE";
constexpr size_t kHeaderBytes = 16;
// Larger list files are refused unread.
constexpr uint64_t kMaxListFileBytes = uint64_t{1} << 30;

// Set only on failure by saveList, loadList and their callers. A success leaves the previous
// message in place.
std::string gLastError;
// Owns the text behind the pointers the llz routines return.
ZBuffer gZ;

// A GetMem copy of the bytes with a zero after them; null when memory runs out.
char* copyBytes(std::string_view bytes) {
  // size+1 must fit the uint32_t that GetMem takes, so sizes of UINT32_MAX and up are refused.
  if (bytes.size() >= UINT32_MAX) return nullptr;
  auto* p = static_cast<char*>(GetMem(static_cast<uint32_t>(bytes.size() + 1)));
  if (p && !bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

void freeItem(llItem* item) {
  FreeMem(item->data);
  FreeMem(item->name);
  FreeMem(item);
}

llItem* newItem(std::string_view name, std::string_view data) {
  auto* item = static_cast<llItem*>(GetMem(sizeof(llItem)));
  if (!item) return nullptr;
  // Example: the name " Key " is stored as "key".
  const std::string stored = storedName(name);
  item->data = copyBytes(data);
  // An empty stored name is kept as a null pointer, which itemName turns into an empty view.
  item->name = stored.empty() ? nullptr : copyBytes(stored);
  // capacity holds the data's byte length. itemBytes relies on it because the data may contain
  // zero bytes.
  item->capacity = static_cast<uint32_t>(data.size());
  // If either allocation failed, the half-built item is freed and null is returned.
  if (!item->data || (!stored.empty() && !item->name)) {
    freeItem(item);
    return nullptr;
  }
  return item;
}

llItem* lastOf(llItem* list) {
  if (!list) return nullptr;
  while (list->next) list = list->next;
  return list;
}

std::string normalData(std::string_view text) { return text::lowerCase(text::trimBoth(text)); }

double numericValue(const llItem* item) {
  const double v = textToNumber(itemText(item));
  // Text that is not a number sorts as 0.
  return std::isnan(v) ? 0 : v;
}

// Whether a sorts before b.
bool before(const llItem* a, const llItem* b, bool numeric) {
  if (numeric) return numericValue(a) < numericValue(b);
  return itemBytes(a) < itemBytes(b);  // std::string_view compares bytes as unsigned char
}

// The file's integers are 32-bit little-endian, whatever the machine.
void putI32(std::string& out, int32_t v) {
  // Example: 300 is written as the bytes 2C 01 00 00. The end marker -1 is written as FF FF FF FF.
  const auto u = static_cast<uint32_t>(v);
  const char b[4] = {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16),
                     static_cast<char>(u >> 24)};
  out.append(b, 4);
}

int32_t getI32(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Reads exactly four bytes; readLength checks that they are there before calling.
  return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24);
}

std::string pathError(std::string_view prefix, std::string_view path, std::string_view suffix) {
  std::string s(prefix);
  s.append(path);
  s.append(suffix);
  return s;
}

int32_t saveList(const llItem* list, std::string_view path) {
  const std::string p(path);
  std::string bytes = listFileBytes(list);
  // listFileBytes gives empty bytes only when an item is too large for its 32-bit length field.
  if (bytes.empty()) {
    gLastError = pathError("i/o error writing to file ", path, "");
    return 0;
  }
  const platform::SaveResult r = platform::saveWholeFile(p, bytes, false);
  switch (r.status) {
    case platform::SaveResult::kOk: return 1;
    case platform::SaveResult::kExists:
      gLastError = pathError("Unable to save linked list. File ", path, " already exists.");
      return 0;
    case platform::SaveResult::kCreateFailed:
      gLastError = pathError("Unable to create save file ", path, "Error = " + std::to_string(r.error));
      return 0;
    // A write failure falls through to the shared i/o message after the switch.
    case platform::SaveResult::kWriteFailed: break;
  }
  gLastError = pathError("i/o error writing to file ", path, "");
  return 0;
}

llItem* loadList(std::string_view path) {
  // Files over kMaxListFileBytes (1 GiB) come back as kTooLarge and are reported like an open
  // failure.
  const platform::WholeFile f = platform::readWholeFile(std::string(path), kMaxListFileBytes);
  switch (f.status) {
    case platform::WholeFile::kOk: break;
    case platform::WholeFile::kMissing:
      gLastError = pathError("Input file '", path, "' doesn't exist.");
      return nullptr;
    case platform::WholeFile::kOpenFailed:
    case platform::WholeFile::kTooLarge:
      gLastError = pathError("Unable to open file ", path, " Error = " + std::to_string(f.error));
      return nullptr;
    case platform::WholeFile::kReadFailed:
      gLastError = pathError("Error reading input file ", path, " Error = " + std::to_string(f.error));
      return nullptr;
  }
  ListFileError error = ListFileError::kNone;
  // listFromFileBytes returns null on any error, so list is null whenever gLastError is set below.
  llItem* list = listFromFileBytes(f.bytes, &error);
  switch (error) {
    case ListFileError::kNone: break;
    case ListFileError::kNotAList:
      gLastError = pathError("File ", path, " doesn't contain a properly formatted linked list.");
      break;
    case ListFileError::kTruncated:
      // Format errors appear in the message as errno numbers: EIO for a truncated file, ENOMEM
      // when memory ran out.
      gLastError = pathError("Error reading input file ", path, " Error = " + std::to_string(EIO));
      break;
    case ListFileError::kNoMemory:
      gLastError = pathError("Error reading input file ", path, " Error = " + std::to_string(ENOMEM));
      break;
  }
  return list;
}

llItem* delimToList(std::string_view text, std::string_view delimiter) {
  llItem* list = nullptr;
  llItem* tail = nullptr;
  int number = 0;
  auto addField = [&](std::string_view field) {
    // Empty fields are skipped and take no number. Example: "a,,b" split at "," gives items "1"
    // holding "a" and "2" holding "b".
    if (field.empty()) return true;
    llItem* item = newItem(std::to_string(++number), field);
    if (!item) return false;
    (tail ? tail->next : list) = item;
    tail = item;
    return true;
  };
  size_t start = 0;
  if (!delimiter.empty()) {
    // Only the first character of delimiter is used, so ", " splits at commas alone.
    for (size_t at; (at = text.find(delimiter[0], start)) != std::string_view::npos; start = at + 1) {
      if (!addField(text.substr(start, at - start))) {
        llFree(list);
        return nullptr;
      }
    }
  }
  // What follows the last delimiter, or the whole text when the delimiter is empty, is the final
  // field. An empty text gives a null list.
  if (!addField(text.substr(start))) {
    llFree(list);
    return nullptr;
  }
  return list;
}

}  // namespace

std::string storedName(std::string_view name) {
  // Items are both stored and found under this form, which makes name lookups case-insensitive and
  // blind to surrounding spaces.
  return text::lowerCase(text::trimBoth(asText(name)));  // names are zero-terminated
}

std::string_view itemBytes(const llItem* item) {
  // The data is viewed through capacity, so zero bytes inside it are kept. A null item or null
  // data gives an empty view.
  return item && item->data ? std::string_view(item->data, item->capacity) : std::string_view();
}
std::string_view itemText(const llItem* item) { return asText(itemBytes(item)); }
std::string_view itemName(const llItem* item) {
  return item && item->name ? std::string_view(item->name) : std::string_view();
}

// Returns the new item, not the head. With a null list the item starts a list of its own. On
// failure it returns null and the list is unchanged.
llItem* listAdd(llItem* list, std::string_view name, std::string_view data) {
  llItem* item = newItem(name, data);
  if (item && list) lastOf(list)->next = item;
  return item;
}

llItem* listFindByName(llItem* list, std::string_view name) {
  const std::string wanted = storedName(name);
  // Returns the first match. A later item with the same stored name can't be reached by name.
  for (; list; list = list->next)
    if (itemName(list) == wanted) return list;
  return nullptr;
}

bool setItemData(llItem* item, std::string_view data) {
  // A null item counts as success, since there is nothing to change.
  if (!item) return true;
  // The new copy is made before the old data is freed, so a failed allocation leaves the item as
  // it was.
  char* copy = copyBytes(data);
  if (!copy) return false;
  FreeMem(item->data);
  item->data = copy;
  item->capacity = static_cast<uint32_t>(data.size());
  return true;
}

llItem* listUpdateByName(llItem* list, std::string_view name, std::string_view data) {
  // Returns the updated or appended item, or null when memory ran out.
  if (llItem* item = listFindByName(list, name)) return setItemData(item, data) ? item : nullptr;
  return listAdd(list, name, data);
}

// byName_ maps stored names to items and tail_ points at the last item, so each put costs one map
// lookup instead of a list walk. A repeated name updates the earlier item in place and keeps its
// position.
bool ListBuilder::put(std::string_view name, std::string_view data) {
  std::string key = storedName(name);
  if (auto it = byName_.find(key); it != byName_.end()) return setItemData(it->second, data);
  llItem* item = newItem(name, data);
  if (!item) return false;
  (tail_ ? tail_->next : head_) = item;
  tail_ = item;
  byName_.emplace(std::move(key), item);
  return true;
}

std::string listFileBytes(const llItem* list) {
  // Layout: the header, then for each item its name length, name, data length and data, then -1.
  // Example: an item named "a" holding "xy" adds 01 00 00 00, "a", 02 00 00 00, "xy".
  std::string out(kHeader, kHeaderBytes);
  for (; list; list = list->next) {
    const std::string_view name = itemName(list);
    const std::string_view data = itemText(list);
    // Each length must fit a signed 32-bit field. One oversized item makes the whole result empty.
    if (name.size() > INT32_MAX || data.size() > INT32_MAX) return {};
    putI32(out, static_cast<int32_t>(name.size()));
    out.append(name);
    putI32(out, static_cast<int32_t>(data.size()));
    out.append(data);
  }
  putI32(out, -1);
  return out;
}

llItem* listFromFileBytes(std::string_view bytes, ListFileError* error) {
  *error = ListFileError::kNone;
  // Without the 16-byte header the bytes are not a list file at all.
  if (bytes.size() < kHeaderBytes || bytes.substr(0, kHeaderBytes) != std::string_view(kHeader, kHeaderBytes)) {
    *error = ListFileError::kNotAList;
    return nullptr;
  }
  bytes.remove_prefix(kHeaderBytes);
  llItem* list = nullptr;
  llItem* tail = nullptr;
  // A length field: false at the end of the file or a negative length (the list ends there), and
  // for a length that the rest of the file does not hold (error set).
  auto readLength = [&](int32_t* length) {
    // Running out of bytes exactly at a length field ends the list without an error, even with no
    // -1 marker.
    if (bytes.empty()) return false;
    if (bytes.size() < 4) {
      *error = ListFileError::kTruncated;
      return false;
    }
    *length = getI32(bytes);
    bytes.remove_prefix(4);
    // A negative length ends the list. If it appears where the data length belongs, the name read
    // just before is dropped.
    if (*length < 0) return false;
    // Compared as uint64_t against what remains. Example: a length of 10 with 6 bytes left is
    // kTruncated.
    if (static_cast<uint64_t>(*length) > bytes.size()) {
      *error = ListFileError::kTruncated;
      return false;
    }
    return true;
  };
  for (;;) {
    int32_t nameLength = 0, dataLength = 0;
    if (!readLength(&nameLength)) break;
    const std::string_view name = bytes.substr(0, static_cast<size_t>(nameLength));
    bytes.remove_prefix(static_cast<size_t>(nameLength));
    if (!readLength(&dataLength)) break;
    const std::string_view data = asText(bytes.substr(0, static_cast<size_t>(dataLength)));
    bytes.remove_prefix(static_cast<size_t>(dataLength));
    llItem* item = newItem(name, data);
    if (!item) {
      *error = ListFileError::kNoMemory;
      break;
    }
    (tail ? tail->next : list) = item;
    tail = item;
  }
  // Any error throws away the items already read, and the caller gets null.
  if (*error != ListFileError::kNone) {
    llFree(list);
    return nullptr;
  }
  return list;
}

}  // namespace vespra::io

using namespace vespra::io;

namespace {

llItem* findByData(llItem* list, std::string_view data) {
  // Trimmed, lowercased comparison: the data " Red" finds an item holding "red ". The first match
  // is returned.
  const std::string wanted = normalData(data);
  for (; list; list = list->next)
    if (normalData(itemText(list)) == wanted) return list;
  return nullptr;
}

// A missing name gives an empty view, which becomes an empty result string.
std::string_view dataByName(llItem* list, std::string_view name) { return itemBytes(listFindByName(list, name)); }

}  // namespace

VESPRA_EXPORT llItem* llAdd(llItem* list, char* name, char* data) {
  // The byte-string variants take names through text(). The b variants take their data through
  // view() instead of text().
  TakenByteString n(name), d(data);
  return listAdd(list, n.text(), d.text());
}
VESPRA_EXPORT llItem* llzAdd(llItem* list, const char* name, const char* data) {
  return listAdd(list, zView(name), zView(data));
}
VESPRA_EXPORT llItem* llbAdd(llItem* list, char* name, char* data) {
  TakenByteString n(name), d(data);
  return listAdd(list, n.text(), d.view());
}

VESPRA_EXPORT void llUpdate(llItem* item, char* data) {
  TakenByteString d(data);
  // A null item is ignored. A failed allocation silently keeps the old data.
  setItemData(item, d.text());
}
VESPRA_EXPORT void llzUpdate(llItem* item, const char* data) { setItemData(item, zView(data)); }
VESPRA_EXPORT void llbUpdate(llItem* item, char* data) {
  TakenByteString d(data);
  setItemData(item, d.view());
}

VESPRA_EXPORT llItem* llUpdateByName(llItem* list, char* name, char* data) {
  TakenByteString n(name), d(data);
  return listUpdateByName(list, n.text(), d.text());
}
VESPRA_EXPORT llItem* llzUpdateByName(llItem* list, const char* name, const char* data) {
  return listUpdateByName(list, zView(name), zView(data));
}
VESPRA_EXPORT llItem* llbUpdateByName(llItem* list, char* name, char* data) {
  TakenByteString n(name), d(data);
  return listUpdateByName(list, n.text(), d.view());
}

VESPRA_EXPORT llItem* llFindByName(llItem* list, char* name) {
  TakenByteString n(name);
  return listFindByName(list, n.text());
}
VESPRA_EXPORT llItem* llzFindByName(llItem* list, const char* name) { return listFindByName(list, zView(name)); }
VESPRA_EXPORT llItem* llFindByData(llItem* list, char* data) {
  TakenByteString d(data);
  return findByData(list, d.text());
}
VESPRA_EXPORT llItem* llzFindByData(llItem* list, const char* data) { return findByData(list, zView(data)); }

VESPRA_EXPORT char* llData(llItem* item) { return makeByteString(itemText(item)); }
VESPRA_EXPORT const char* llzData(llItem* item) { return gZ.hold(itemText(item)); }
// The b variants return the raw data bytes; llData and llzData go through itemText.
VESPRA_EXPORT char* llbData(llItem* item) { return makeByteString(itemBytes(item)); }
VESPRA_EXPORT char* llName(llItem* item) { return makeByteString(itemName(item)); }
VESPRA_EXPORT const char* llzName(llItem* item) { return gZ.hold(itemName(item)); }

VESPRA_EXPORT char* llDataByName(llItem* list, char* name) {
  TakenByteString n(name);
  return makeByteString(asText(dataByName(list, n.text())));
}
VESPRA_EXPORT const char* llzDataByName(llItem* list, const char* name) {
  return gZ.hold(asText(dataByName(list, zView(name))));
}
VESPRA_EXPORT char* llbDataByName(llItem* list, char* name) {
  TakenByteString n(name);
  return makeByteString(dataByName(list, n.text()));
}

VESPRA_EXPORT int32_t llCapacity(llItem* item) {
  // Clamped to INT32_MAX to fit the int32 result. A null item gives 0.
  return item ? static_cast<int32_t>(std::min<uint32_t>(item->capacity, INT32_MAX)) : 0;
}

VESPRA_EXPORT int32_t llCount(llItem* list) {
  int32_t n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

VESPRA_EXPORT llItem* llGetByNumber(llItem* list, int32_t n) {
  // Counting starts at 1: n=1 is the first item, n=3 steps on twice. Past the end gives null.
  if (n < 1) return nullptr;
  for (; list && --n; list = list->next) {
  }
  return list;
}

VESPRA_EXPORT llItem* llNext(llItem* item) { return item ? item->next : nullptr; }
VESPRA_EXPORT llItem* llFindLast(llItem* list) { return lastOf(list); }

VESPRA_EXPORT llItem* llFindPrev(llItem* list, llItem* item) {
  if (!item) return nullptr;
  // Gives null when item is the head, since no item links to it, and when item is not in the list.
  for (; list; list = list->next)
    if (list->next == item) return list;
  return nullptr;
}

VESPRA_EXPORT int32_t llDelete(llItem* list, llItem* item) {
  if (!item) return 0;
  // The item is unlinked only when a predecessor is found, but any non-null item is freed and 1
  // returned.
  if (llItem* prev = llFindPrev(list, item)) prev->next = item->next;
  freeItem(item);
  return 1;
}

VESPRA_EXPORT int32_t llDeleteByName(llItem* list, char* name) {
  TakenByteString n(name);
  // Returns 1 whether or not the name was found.
  if (llItem* item = listFindByName(list, n.text())) llDelete(list, item);
  return 1;
}
VESPRA_EXPORT int32_t llzDeleteByName(llItem* list, const char* name) {
  if (llItem* item = listFindByName(list, zView(name))) llDelete(list, item);
  return 1;
}

VESPRA_EXPORT void llFree(llItem* list) {
  while (list) {
    llItem* next = list->next;
    freeItem(list);
    list = next;
  }
}

VESPRA_EXPORT llItem* llMoveFirst(llItem* list, llItem* item, llItem* predecessor) {
  // The first item stays where it is: linking it in front of itself would make a cycle.
  if (!item || item == list) return list;
  // The predecessor hint is used only when it really links to item; otherwise the list is
  // searched.
  if (!predecessor || predecessor->next != item) predecessor = llFindPrev(list, item);
  if (!predecessor) return list;  // not in this list
  predecessor->next = item->next;
  // The moved item is the new head and is returned, so the caller must replace its head pointer.
  item->next = list;
  return item;
}

VESPRA_EXPORT llItem* llFindSmallest(llItem* list, int32_t numeric, llItem** predecessor) {
  llItem* smallest = list;
  llItem* smallestPrev = nullptr;
  // prev trails p so the predecessor of a new smallest is known. Strict less-than keeps the first
  // of equal items. A smallest head gives a null predecessor. Only numeric == 1 compares as
  // numbers; any other value compares bytes.
  for (llItem *prev = list, *p = list ? list->next : nullptr; p; prev = p, p = p->next) {
    if (before(p, smallest, numeric == 1)) {
      smallest = p;
      smallestPrev = prev;
    }
  }
  if (predecessor) *predecessor = smallestPrev;
  return smallest;
}

VESPRA_EXPORT llItem* llSort(llItem* list, int32_t numeric) {
  // Ascending and stable, as repeatedly taking the first smallest item would be, in n log n.
  std::vector<llItem*> items;
  for (llItem* p = list; p; p = p->next) items.push_back(p);
  if (items.size() < 2) return list;
  const bool asNumbers = numeric == 1;
  // stable_sort keeps equal items in their old order, the same result as repeatedly moving the
  // first smallest item.
  std::stable_sort(items.begin(), items.end(), [&](llItem* a, llItem* b) { return before(a, b, asNumbers); });
  // The next pointers are rewritten in sorted order, and the last item ends the list.
  for (size_t i = 0; i + 1 < items.size(); ++i) items[i]->next = items[i + 1];
  items.back()->next = nullptr;
  return items.front();
}

VESPRA_EXPORT llItem* llDelimToList(char* text, char* delimiter) {
  TakenByteString t(text), d(delimiter);
  return delimToList(t.text(), d.view());
}
VESPRA_EXPORT llItem* llzDelimToList(const char* text, const char* delimiter) {
  return delimToList(zView(text), zView(delimiter));
}

VESPRA_EXPORT int32_t llListToFile(llItem* list, char* path) {
  TakenByteString p(path);
  // Returns 1 on success, 0 with gLastError set.
  return saveList(list, p.text());
}
VESPRA_EXPORT int32_t llzListToFile(llItem* list, const char* path) { return saveList(list, zView(path)); }
VESPRA_EXPORT llItem* llListFromFile(char* path) {
  TakenByteString p(path);
  return loadList(p.text());
}
VESPRA_EXPORT llItem* llzListFromFile(const char* path) { return loadList(zView(path)); }

// Gives the message of the most recent save or load failure.
VESPRA_EXPORT char* llLastError(void) { return makeByteString(gLastError); }
VESPRA_EXPORT const char* llzLastError(void) { return gZ.hold(gLastError); }

VESPRA_EXPORT char* ll_xmlClean(char* text) {
  TakenByteString t(text);
  // xmlClean gets the raw bytes from view(), not text().
  return makeByteString(xmlClean(t.view()));
}
VESPRA_EXPORT char* ll_xmlUnClean(char* text) {
  TakenByteString t(text);
  return makeByteString(xmlUnClean(t.view()));
}
