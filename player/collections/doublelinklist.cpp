// Class doublelinklist: the list core driven through its cursor, in both directions.
#include "collections/linked_list_methods.h"

namespace vespra {

namespace {

// Nodes are three 32-bit words. This state adds only the node size to LinkedState, and all
// behaviour comes from the shared LinkedListMethods.
struct DoubleLinkState : LinkedState<ListCore> {
  static constexpr uint32_t kNodeBytes = 12;  // next, previous, value
  // The element type code and node size are forwarded unchanged to LinkedState.
  DoubleLinkState(Runtime& r, int32_t typeCode) : LinkedState(r, typeCode, kNodeBytes) {}
};

using M = LinkedListMethods<DoubleLinkState>;

// Every script method is bound to the shared template instantiated for this state. The script
// names first, last and delete map to head, tail and deleteAt.
const NativeBindings kBindings{
    {"doublelinklist", "int:add(class)", M::add},
    {"doublelinklist", ":clear()", M::clear},
    {"doublelinklist", "boolean:contains(class)", M::contains},
    {"doublelinklist", ":delete(int)", M::deleteAt},
    {"doublelinklist", ":deleteatcursor()", M::deleteAtCursor},
    {"doublelinklist", ":enqueue(class)", M::enqueue},
    {"doublelinklist", "int:find(class)", M::find},
    {"doublelinklist", "class:first()", M::head},
    {"doublelinklist", "int:getcount()", M::getCount},
    {"doublelinklist", ":insert(int,class)", M::insert},
    {"doublelinklist", ":insertatcursor(class)", M::insertAtCursor},
    {"doublelinklist", ":insertionsort()", M::insertionSort},
    {"doublelinklist", "boolean:isafterlast()", M::isAfterLast},
    {"doublelinklist", "boolean:isbeforefirst()", M::isBeforeFirst},
    {"doublelinklist", "boolean:isempty()", M::isEmpty},
    {"doublelinklist", "class:last()", M::tail},
    {"doublelinklist", "int:locate(class)", M::locate},
    {"doublelinklist", ":moveafterlast()", M::moveAfterLast},
    {"doublelinklist", ":movebeforefirst()", M::moveBeforeFirst},
    {"doublelinklist", ":movenext()", M::moveNext},
    {"doublelinklist", ":moveprev()", M::movePrev},
    {"doublelinklist", "class:peek()", M::peek},
    {"doublelinklist", ":remove(class)", M::remove},
    {"doublelinklist", ":sort()", M::sort},
    {"doublelinklist", ":constructor()", M::construct},
    {"doublelinklist", ":free()", M::free},
};

// The list supplies enumReset and enumStep, so it can be enumerated as well as subscripted. The
// hashtable's accessor entry has null enumeration handlers.
const AccessorBindings kAccessors{{"doublelinklist", M::subscript, M::enumReset, M::enumStep}};

}  // namespace

}  // namespace vespra
