// The class registry: every class a program can use, built-in or compiled, with its method table.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/native.h"
#include "core/types.h"

namespace vespra {

struct Runtime;

// How a method is carried out.
enum HandlerKind : uint32_t {
  kHandlerNone = 0,
  kHandlerNative = 2,  // handler = index into the NativeRoutineTable
  kHandlerScript = 3,  // handler = code address in the arena
};

// Six 32-bit words per method; also the on-disk form of the executable's class records.
struct MethodEntry {
  uint32_t marker = 3;
  uint32_t overload = 0;
  uint32_t reserved = 0;
  uint32_t latent = 0;
  uint32_t kind = kHandlerNative;
  uint32_t handler = 0;
};
static_assert(sizeof(MethodEntry) == 24);

// Roles of the special slots, in slot order.
enum SpecialRole : int {
  kRoleConstructor,
  kRoleClone,
  kRoleCompare,
  kRoleRender,
  kRoleUpdate,
  kRoleBehavior,
  kRoleDestructor,
  kRoleFree,
  kRoleCount
};

struct SpecialSlot {
  uint32_t kind = kHandlerNone;
  uint32_t handler = 0;
};

// SubscriptAccessor, EnumerationReset and EnumerationStep (the element access routines) are declared
// in native.h beside their bindings.

struct ClassRecord {
  uint32_t inUse = 0;
  ObjectHandle owner = 0;
  uint32_t flags = 0;  // 4 for classes finished by the start-up registration
  StringHandle note = 0;
  ClassId parent = 0;
  uint32_t instanceSize = 0;
  std::string name;
  std::vector<std::string> methodNames;  // signature texts in table order
  std::vector<MethodEntry> methods;
  SpecialSlot special[kRoleCount];
  int32_t elementType = 0;
  int32_t indexCount = 0;
  SubscriptAccessor accessor = nullptr;
  EnumerationReset enumReset = nullptr;
  EnumerationStep enumStep = nullptr;
};

class ClassTable {
 public:
  static constexpr uint32_t kGrowth = 256;
  static constexpr uint32_t kMaxClasses = 65536;

  ClassTable();

  // Owner stamped on classes registered from now on.
  void setOwner(ObjectHandle owner) { owner_ = owner; }

  // Registration. Records never move: a ClassRecord pointer stays valid while classes are added.
  ClassId registerClass(std::string_view name, uint32_t instanceSize);  // 0 when full
  void setParent(ClassId cls, ClassId parent);

  // Defining a class with native methods (start-up): beginClass, inherit, addMethod...,
  // replaceHandler..., setAccessor/setEnumeration, finishClass. The operations between beginClass and
  // finishClass act on the class being defined and do nothing when there is none.
  // beginClass registers the class; it answers 0 (nothing registered) when id is not the next id.
  ClassId beginClass(ClassId id, std::string_view name, uint32_t instanceSize);
  // Starts the method table as a copy of the parent's, inherited constructors renamed to ":(".
  void inherit(ClassId parent);
  void addMethod(bool overload, bool latent, std::string_view signature, uint32_t handler);
  // Swaps the handler of the inherited entry (3, 0, 0, 0, 2, oldHandler) named signature; false when
  // there is no such entry.
  bool replaceHandler(std::string_view signature, uint32_t oldHandler, uint32_t newHandler);
  void setAccessor(int32_t elementType, int32_t indexCount, SubscriptAccessor accessor);
  void setEnumeration(EnumerationReset reset, EnumerationStep step);
  // Installs the table, fills the special slots and marks the class finished (flags 4).
  void finishClass();

  // Loading a class from an executable: registerClass, setParent, setMethods, later finish.
  // setMethods keeps one name per entry (extra names are dropped, missing ones are empty).
  void setMethods(ClassId cls, std::vector<std::string> names, std::vector<MethodEntry> table);
  // Adds codeBase to the handler of every script entry, then fills the special slots by name.
  void finish(ClassId cls, VmAddr codeBase);

  // Queries; ids outside the table answer 0, false, null or the empty text.
  uint32_t count() const { return count_; }
  bool valid(ClassId cls) const { return cls >= 1 && static_cast<uint32_t>(cls) <= count_; }
  const ClassRecord* get(ClassId cls) const { return valid(cls) ? &records_[cls] : nullptr; }
  ClassRecord* get(ClassId cls) { return valid(cls) ? &records_[cls] : nullptr; }
  int32_t methodIndex(ClassId cls, std::string_view name) const;
  bool isA(ClassId a, ClassId b) const;
  std::string typeName(int32_t code) const;
  uint32_t instanceSize(ClassId cls) const;
  ClassId parent(ClassId cls) const;
  ClassId findByName(std::string_view name) const;  // 0 when none
  // The entry at a method index, or null outside the class's table.
  const MethodEntry* method(ClassId cls, int32_t index) const;
  // Method count, or 0 for an id outside the table.
  uint32_t methodCount(ClassId cls) const;
  // The signature text at a method index, or the empty text outside the class's table.
  std::string_view methodName(ClassId cls, int32_t index) const;
  // The class being defined between beginClass and finishClass (0 when none).
  ClassId building() const { return building_; }

 private:
  std::deque<ClassRecord> records_;  // index 0 unused
  uint32_t count_ = 0;
  ClassId building_ = 0;
  ObjectHandle owner_ = 0;
  // Method list and table of the class being defined; installed by finishClass.
  std::vector<std::string> pendingNames_;
  std::vector<MethodEntry> pendingMethods_;
  // First class registered under each name.
  std::unordered_map<std::string, ClassId> byName_;
};

// Registers the 58 built-in classes in id order (start-up).
void registerBuiltinClasses(ClassTable& table);

// A signature as a descendant's table carries it: ":constructor(" becomes ":(", so inherited
// constructors cannot be found by name.
std::string inheritedSignature(std::string_view signature);

}  // namespace vespra
