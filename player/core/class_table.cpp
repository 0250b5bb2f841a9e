// The class registry: registration, method tables and the queries the loader and interpreter use.
#include "core/class_table.h"

#include <algorithm>
#include <iterator>

namespace vespra {

namespace {

// Role names in special-slot order; finish() looks each one up by name.
constexpr std::string_view kRoleNames[kRoleCount] = {"constructor", "clone",    "compare",
                                                     "render",      "update",   "behavior",
                                                     "destructor",  "free"};

// Type names indexed by kTypeBoolean - code, for the codes kTypeBoolean down to kTypeEnum.
constexpr std::string_view kTypeNames[] = {"boolean", "byte",   "shortint", "int",    "longint",
                                           "float",   "double", "char",     "string", "enum"};

}  // namespace

// Replaces every occurrence; the search resumes just past the two-character ":(" it wrote. For
// example "x:constructor(int)" becomes "x:(int)".
std::string inheritedSignature(std::string_view signature) {
  static constexpr std::string_view kFrom = ":constructor(";
  std::string out(signature);
  for (size_t at = out.find(kFrom); at != std::string::npos; at = out.find(kFrom, at + 2))
    out.replace(at, kFrom.size(), ":(");
  return out;
}

// Index 0 stays unused, so ids 1 to 256 fit before the first growth.
ClassTable::ClassTable() { records_.resize(kGrowth + 1); }

ClassId ClassTable::registerClass(std::string_view name, uint32_t instanceSize) {
  if (count_ >= kMaxClasses) return 0;
  const uint32_t id = count_ + 1;
  // The table grows in steps of 256 records, capped at kMaxClasses + 1 so the last id, 65536,
  // still has a record; a deque grown at the end keeps existing records in place.
  if (id >= records_.size())
    records_.resize(std::min<size_t>(records_.size() + kGrowth, size_t{kMaxClasses} + 1));
  ClassRecord& r = records_[id];
  // Resets the slot in full, since it may hold an earlier record left by a resize.
  r = ClassRecord{};
  r.inUse = 1;
  r.owner = owner_;
  r.instanceSize = instanceSize;
  r.name = std::string(name);
  count_ = id;
  // emplace leaves an existing entry alone, which is what keeps the first class under a duplicate
  // name.
  byName_.emplace(r.name, static_cast<ClassId>(id));
  return static_cast<ClassId>(id);
}

void ClassTable::setParent(ClassId cls, ClassId parent) {
  if (ClassRecord* r = get(cls)) r->parent = parent;
}

ClassId ClassTable::beginClass(ClassId id, std::string_view name, uint32_t instanceSize) {
  // Built-in ids follow from the registration order; a mismatch means the caller's table is out of
  // step with this one, and the class is not started.
  if (id != static_cast<ClassId>(count_ + 1)) return 0;
  const ClassId cls = registerClass(name, instanceSize);
  building_ = cls;
  // A class begun without inherit starts with an empty table instead of leftovers from an
  // unfinished class.
  pendingNames_.clear();
  pendingMethods_.clear();
  return cls;
}

void ClassTable::inherit(ClassId parent) {
  if (!building_) return;
  setParent(building_, parent);
  const ClassRecord* p = get(parent);
  // Cleared before the parent check, so an unknown parent leaves an empty table rather than stale
  // entries.
  pendingNames_.clear();
  pendingMethods_.clear();
  if (!p) return;
  pendingNames_.reserve(p->methodNames.size());
  for (const std::string& name : p->methodNames) pendingNames_.push_back(inheritedSignature(name));
  // Entries are copied with their handlers, so a child runs the parent's routines until
  // replaceHandler swaps one.
  pendingMethods_ = p->methods;
}

void ClassTable::addMethod(bool overload, bool latent, std::string_view signature, uint32_t handler) {
  if (!building_) return;
  pendingNames_.emplace_back(signature);
  MethodEntry e;
  e.overload = overload ? 1 : 0;
  e.latent = latent ? 1 : 0;
  e.kind = kHandlerNative;
  e.handler = handler;
  pendingMethods_.push_back(e);
}

bool ClassTable::replaceHandler(std::string_view signature, uint32_t oldHandler, uint32_t newHandler) {
  if (!building_) return false;
  for (size_t i = 0; i < pendingNames_.size(); ++i) {
    MethodEntry& e = pendingMethods_[i];
    // Only an entry with default fields matches: not overloaded, not latent, native, and still
    // holding oldHandler. Only the first such entry changes. Callers pass the renamed text, since
    // inherit has already turned constructors into ":(".
    if (pendingNames_[i] == signature && e.marker == 3 && e.overload == 0 && e.reserved == 0 &&
        e.latent == 0 && e.kind == kHandlerNative && e.handler == oldHandler) {
      e.handler = newHandler;
      return true;
    }
  }
  return false;
}

void ClassTable::setAccessor(int32_t elementType, int32_t indexCount, SubscriptAccessor accessor) {
  if (ClassRecord* r = get(building_)) {
    r->elementType = elementType;
    r->indexCount = indexCount;
    r->accessor = accessor;
  }
}

void ClassTable::setEnumeration(EnumerationReset reset, EnumerationStep step) {
  if (ClassRecord* r = get(building_)) {
    r->enumReset = reset;
    r->enumStep = step;
  }
}

void ClassTable::finishClass() {
  ClassRecord* r = get(building_);
  if (!r) return;
  r->methodNames = std::move(pendingNames_);
  r->methods = std::move(pendingMethods_);
  // The moved-from vectors are in an unspecified state; clearing makes the next class start empty.
  pendingNames_.clear();
  pendingMethods_.clear();
  // A codeBase of 0 leaves the handlers unchanged; the call is made to fill the special slots.
  finish(building_, 0);
  r->flags = 4;
  building_ = 0;
}

void ClassTable::setMethods(ClassId cls, std::vector<std::string> names, std::vector<MethodEntry> table) {
  ClassRecord* r = get(cls);
  if (!r) return;
  // One name per entry, so that a name found by methodIndex always has an entry behind it.
  names.resize(table.size());
  r->methodNames = std::move(names);
  r->methods = std::move(table);
}

void ClassTable::finish(ClassId cls, VmAddr codeBase) {
  ClassRecord* r = get(cls);
  if (!r) return;
  // Native entries keep their routine index; only script entries are relocated.
  for (MethodEntry& e : r->methods)
    if (e.kind == kHandlerScript) e.handler += codeBase;  // wraps like every VM address
  // One pass that answers what methodIndex(cls, role) would for each role: the first signature
  // containing ":" + role + "(".
  int32_t found[kRoleCount];
  std::fill(std::begin(found), std::end(found), -1);
  int missing = kRoleCount;
  const size_t n = std::min(r->methodNames.size(), r->methods.size());
  // Every colon in a signature is tried. The size check keeps rest[want.size()] in range, so
  // ":render(float)" fills the render role while an inherited ":(int)" fills no role. The earliest
  // entry wins, and inherited entries come before own ones.
  for (size_t i = 0; i < n && missing > 0; ++i) {
    const std::string_view name = r->methodNames[i];
    for (size_t colon = name.find(':'); colon != std::string_view::npos; colon = name.find(':', colon + 1)) {
      const std::string_view rest = name.substr(colon + 1);
      for (int role = 0; role < kRoleCount; ++role) {
        const std::string_view want = kRoleNames[role];
        if (found[role] < 0 && rest.size() > want.size() && rest[want.size()] == '(' &&
            rest.starts_with(want)) {
          found[role] = static_cast<int32_t>(i);
          --missing;
        }
      }
    }
  }
  // A role with no matching signature gets an empty slot of kind kHandlerNone.
  for (int role = 0; role < kRoleCount; ++role)
    r->special[role] = found[role] < 0 ? SpecialSlot{}
                                       : SpecialSlot{r->methods[found[role]].kind,
                                                     r->methods[found[role]].handler};
}

int32_t ClassTable::methodIndex(ClassId cls, std::string_view name) const {
  const ClassRecord* r = get(cls);
  if (!r) return -1;
  std::string needle;
  needle.reserve(name.size() + 2);
  // The needle matches anywhere in the signature, so the first entry in table order containing
  // ":name(" wins. An empty name finds the first inherited constructor ":(".
  needle.append(":").append(name).append("(");
  // Limited to indices that have both a name and an entry.
  const size_t n = std::min(r->methodNames.size(), r->methods.size());
  for (size_t i = 0; i < n; ++i)
    if (r->methodNames[i].find(needle) != std::string::npos) return static_cast<int32_t>(i);
  return -1;
}

bool ClassTable::isA(ClassId a, ClassId b) const {
  if (a < 0 || b < 0) return false;
  if (a == b) return true;
  // Parent links come from untrusted files too: walk at most count_ steps so a cycle cannot hang.
  ClassId at = a;
  // Each step follows one parent link and stops at the first id outside the table, so at most
  // count_ + 1 links are read.
  for (uint32_t steps = 0; steps <= count_ && valid(at); ++steps) {
    at = records_[at].parent;
    if (at == b) return true;
  }
  return false;
}

std::string ClassTable::typeName(int32_t code) const {
  // Codes between kTypeEnum and kTypeBoolean are primitive types; any other code is tried as a
  // class id.
  if (code <= kTypeBoolean && code >= kTypeEnum) return std::string(kTypeNames[kTypeBoolean - code]);
  if (const ClassRecord* r = get(code)) return r->name;
  return {};
}

uint32_t ClassTable::instanceSize(ClassId cls) const {
  const ClassRecord* r = get(cls);
  return r ? r->instanceSize : 0;
}

ClassId ClassTable::parent(ClassId cls) const {
  const ClassRecord* r = get(cls);
  return r ? r->parent : 0;
}

ClassId ClassTable::findByName(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? 0 : it->second;
}

const MethodEntry* ClassTable::method(ClassId cls, int32_t index) const {
  const ClassRecord* r = get(cls);
  if (!r || index < 0 || static_cast<size_t>(index) >= r->methods.size()) return nullptr;
  return &r->methods[index];
}

uint32_t ClassTable::methodCount(ClassId cls) const {
  const ClassRecord* r = get(cls);
  return r ? static_cast<uint32_t>(r->methods.size()) : 0;
}

std::string_view ClassTable::methodName(ClassId cls, int32_t index) const {
  const ClassRecord* r = get(cls);
  if (!r || index < 0 || static_cast<size_t>(index) >= r->methodNames.size()) return {};
  return r->methodNames[index];
}

}  // namespace vespra
