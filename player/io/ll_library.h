// The linked-list library seen from C++: what the exported ll routines and the XML list conversions
// share. Items are the public llItem records in GetMem blocks.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>

#include "vespra/ll.h"

namespace vespra::io {

// The stored form of a name: lower case, without leading and trailing spaces.
std::string storedName(std::string_view name);

// A new item appended after the list's last item; data is kept byte for byte. Null when memory runs out.
llItem* listAdd(llItem* list, std::string_view name, std::string_view data);
// The first item with that name (compared in stored form), or null.
llItem* listFindByName(llItem* list, std::string_view name);
// Updates the first item of that name or appends one; the item, or null when memory runs out.
llItem* listUpdateByName(llItem* list, std::string_view name, std::string_view data);
// Replaces an item's data; false when memory runs out (the item keeps its old data).
bool setItemData(llItem* item, std::string_view data);

// Builds a list by name: put() updates the first item of that name or appends one, in constant time
// (what listUpdateByName does by walking the list).
class ListBuilder {
 public:
  ListBuilder() = default;
  ~ListBuilder() { llFree(head_); }
  ListBuilder(const ListBuilder&) = delete;
  ListBuilder& operator=(const ListBuilder&) = delete;
  bool put(std::string_view name, std::string_view data);  // false when memory runs out
  llItem* release() {
    llItem* h = head_;
    head_ = tail_ = nullptr;
    byName_.clear();
    return h;
  }

 private:
  llItem* head_ = nullptr;
  llItem* tail_ = nullptr;
  std::unordered_map<std::string, llItem*> byName_;
};

// All bytes of an item's data, and the text form (up to the first zero byte).
std::string_view itemBytes(const llItem* item);
std::string_view itemText(const llItem* item);
std::string_view itemName(const llItem* item);

// The text up to its first zero byte: how the plain and z routines store data.
inline std::string_view asText(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

// The save file: its bytes for a list, and a list from such bytes.
std::string listFileBytes(const llItem* list);
enum class ListFileError { kNone, kNotAList, kTruncated, kNoMemory };
// Null with the error set when the bytes are no list file or end inside a record; an empty list
// (null) with kNone is a valid file.
llItem* listFromFileBytes(std::string_view bytes, ListFileError* error);

}  // namespace vespra::io
