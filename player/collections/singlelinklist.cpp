// Class singlelinklist: the single-link core driven through its cursor, forward only.
#include "collections/linked_list_methods.h"

namespace vespra {

namespace {

// Pairs the shared linked-state plumbing with SingleLinkCore; the 8 node bytes match the core's
// block, a next word plus a value word at offset 4.
struct SingleLinkState : LinkedState<SingleLinkCore> {
  static constexpr uint32_t kNodeBytes = 8;  // next, value
  SingleLinkState(Runtime& r, int32_t typeCode) : LinkedState(r, typeCode, kNodeBytes) {}
};

using M = LinkedListMethods<SingleLinkState>;

// Every script method runs through LinkedListMethods: first and last map to the core's head and
// tail, delete(int) maps to deleteAt, and enqueue is bound beside add. No backward moves are
// bound, matching a core that only walks forward.
const NativeBindings kBindings{
    {"singlelinklist", "int:add(class)", M::add},
    {"singlelinklist", ":clear()", M::clear},
    {"singlelinklist", "boolean:contains(class)", M::contains},
    {"singlelinklist", ":delete(int)", M::deleteAt},
    {"singlelinklist", ":deleteatcursor()", M::deleteAtCursor},
    {"singlelinklist", ":enqueue(class)", M::enqueue},
    {"singlelinklist", "int:find(class)", M::find},
    {"singlelinklist", "class:first()", M::head},
    {"singlelinklist", "int:getcount()", M::getCount},
    {"singlelinklist", ":insert(int,class)", M::insert},
    {"singlelinklist", ":insertatcursor(class)", M::insertAtCursor},
    {"singlelinklist", ":insertionsort()", M::insertionSort},
    {"singlelinklist", "boolean:isafterlast()", M::isAfterLast},
    {"singlelinklist", "boolean:isbeforefirst()", M::isBeforeFirst},
    {"singlelinklist", "boolean:isempty()", M::isEmpty},
    {"singlelinklist", "class:last()", M::tail},
    {"singlelinklist", "int:locate(class)", M::locate},
    {"singlelinklist", ":movebeforefirst()", M::moveBeforeFirst},
    {"singlelinklist", ":movenext()", M::moveNext},
    {"singlelinklist", "class:peek()", M::peek},
    {"singlelinklist", ":remove(class)", M::remove},
    {"singlelinklist", ":sort()", M::sort},
    {"singlelinklist", ":constructor()", M::construct},
    {"singlelinklist", ":free()", M::free},
};

// Subscript and enumeration are registered apart from the named methods, as the class's accessor
// hooks.
const AccessorBindings kAccessors{{"singlelinklist", M::subscript, M::enumReset, M::enumStep}};

}  // namespace

}  // namespace vespra
