// Class list: the list core with head/tail operations and moves of identified elements.
#include "collections/linked_list_methods.h"

namespace vespra {

namespace {

struct ListState : LinkedState<ListCore> {
  // Must match ListCore's value offset of 8: each element cell is a pool block plus 8, so the
  // four-byte value word fills bytes 8 to 11.
  static constexpr uint32_t kNodeBytes = 12;  // next, previous, value
  ListState(Runtime& r, int32_t typeCode) : LinkedState(r, typeCode, kNodeBytes) {}
};

using M = LinkedListMethods<ListState>;

// Script signatures mapped to the shared methods; for example delete(int) runs deleteAt, which
// positions the cursor on element i, deletes at the cursor and releases the element afterwards.
const NativeBindings kBindings{
    {"list", ":addhead(class)", M::addHead},
    {"list", ":addtail(class)", M::addTail},
    {"list", ":clear()", M::clear},
    {"list", "boolean:contains(class)", M::contains},
    {"list", ":delete(int)", M::deleteAt},
    {"list", ":enqueue(class)", M::enqueue},
    {"list", "int:find(class)", M::find},
    {"list", "int:getcount()", M::getCount},
    {"list", "class:gethead()", M::head},
    {"list", "class:gettail()", M::tail},
    {"list", ":insert(int,class)", M::insert},
    {"list", "boolean:isempty()", M::isEmpty},
    {"list", "int:locate(class)", M::locate},
    {"list", ":moveitemdown(class)", M::moveItemDown},
    {"list", ":moveitemtohead(class)", M::moveItemToHead},
    {"list", ":moveitemtotail(class)", M::moveItemToTail},
    {"list", ":moveitemup(class)", M::moveItemUp},
    {"list", ":remove(class)", M::remove},
    {"list", "class:removehead()", M::removeHead},
    {"list", "class:removetail()", M::removeTail},
    {"list", ":sort()", M::sort},
    {"list", ":constructor()", M::construct},
    {"list", ":free()", M::free},
};

// Subscripts and for-each hand scripts the address of an element's arena cell, taken through
// slotAt, which also moves the cursor.
const AccessorBindings kAccessors{{"list", M::subscript, M::enumReset, M::enumStep}};

}  // namespace

}  // namespace vespra
