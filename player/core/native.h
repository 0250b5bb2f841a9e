// The one calling convention of native methods and native global functions, and the bindings that
// connect built-in signatures to their routines.
//
// A handler gets the receiver, the value-stack base (an arena address), SP, the int result slot (IA,
// holding the receiver on entry for methods) and the double result slot (FA). Argument 1 is the top
// of the stack. A handler fails by raising the PendingError and returning; latent handlers return 1
// while they have not finished.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace vespra {

struct Runtime;

struct NativeCall {
  Runtime& rt;
  ObjectHandle self;
  VmAddr stack;  // address of slot 0 of the value stack
  int32_t sp;
  int32_t* ia;
  double* fa;

  // Address of argument n (1 = top of the stack).
  VmAddr argAddr(int n) const { return stack + 4u * static_cast<uint32_t>(sp - n + 1); }
  int32_t intArg(int n) const;
  float floatArg(int n) const;
  StringHandle stringArg(int n) const { return static_cast<StringHandle>(intArg(n)); }
  ObjectHandle objectArg(int n) const { return static_cast<ObjectHandle>(intArg(n)); }
  std::string_view textArg(int n) const;  // the text of a string argument

  void raise(int32_t code, std::string_view text = {}) const;
  void returnInt(int32_t v) const { *ia = v; }
  void returnBool(bool v) const { *ia = v ? 1 : 0; }
  void returnFloat(double v) const { *fa = v; }
  // Hands the caller a new string holding text (raises 100 when no slot can be had).
  void returnText(std::string_view text) const;
};

// Latent handlers answer this while they wait.
constexpr int32_t kLatentWaiting = 1;

using NativeHandler = int32_t (*)(NativeCall& call);

// The handler of every built-in method or function that is not built yet: raises 101.
int32_t unbuiltRoutine(NativeCall& call);

// Native routines are reached through an index (the handler word of a MethodEntry), never a pointer
// stored where scripts can see it. Index 0 is "none"; index 1 is unbuiltRoutine.
class NativeRoutineTable {
 public:
  static NativeRoutineTable& instance();
  uint32_t indexOf(NativeHandler h);  // adds the routine on first use
  NativeHandler at(uint32_t index) const {
    return index < routines_.size() ? routines_[index] : nullptr;
  }
  uint32_t size() const { return static_cast<uint32_t>(routines_.size()); }

 private:
  NativeRoutineTable();
  std::vector<NativeHandler> routines_;
};

constexpr uint32_t kUnbuiltRoutineIndex = 1;

// Bindings: which routine implements which built-in signature. Each module lists its own in a
// static NativeBindings object; start-up registration looks them up. Global functions use the
// class name "" .
struct MethodBinding {
  const char* className;
  const char* signature;
  NativeHandler handler;
};

class NativeBindings {
 public:
  NativeBindings(std::initializer_list<MethodBinding> list);
  static const std::vector<MethodBinding>& all();
  // The routine bound to (class, signature), or null.
  static NativeHandler find(std::string_view className, std::string_view signature);
};

// Element access routines of indexable and enumerable classes.
// The accessor reads its indices from the value stack and answers the element slot's address (0 with
// the PendingError raised when it cannot).
using SubscriptAccessor = VmAddr (*)(Runtime& rt, ObjectHandle object, VmAddr stack, int32_t sp);
using EnumerationReset = void (*)(Runtime& rt, ObjectHandle object);
using EnumerationStep = VmAddr (*)(Runtime& rt, ObjectHandle object);  // 0 at the end

// Which routines give an indexable built-in class its element access. Container modules list theirs
// in a static AccessorBindings object; the element type and index count come from the class table.
// reset and step stay null for classes that are not enumerable.
struct AccessorBinding {
  const char* className;
  SubscriptAccessor accessor;
  EnumerationReset reset;
  EnumerationStep step;
};

class AccessorBindings {
 public:
  AccessorBindings(std::initializer_list<AccessorBinding> list);
  static const std::vector<AccessorBinding>& all();
  // The binding of a class, or null.
  static const AccessorBinding* find(std::string_view className);
};

}  // namespace vespra
