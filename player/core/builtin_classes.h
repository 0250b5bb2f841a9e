// The built-in classes as one data table: ids, names, parents, instance sizes, own methods in table
// order, built-in overrides and element access. Start-up registration, the contract dump and the
// tests all read this table; nothing else restates it.
//
// A class's method table is its parent's table (inherited constructors renamed to ":(") followed by
// its own methods in the order below, so a method's position follows from this table alone.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/types.h"

namespace vespra {

enum BuiltinClassId : ClassId {
  kClassObject = 1,
  kClassException = 2,
  kClassTask = 3,
  kClassProcess = 4,
  kClassConsole = 5,
  kClassApp = 6,
  kClassEntity = 7,
  kClassEntity3d = 8,
  kClassMessage = 9,
  kClassRng = 10,
  kClassDatabank = 11,
  kClassCollection = 12,
  kClassBitarray = 13,
  kClassArray = 14,
  kClassMatrix = 15,
  kClassVector = 16,
  kClassHashtable = 17,
  kClassList = 18,
  kClassMap = 19,
  kClassTree = 20,
  kClassStack = 21,
  kClassQueue = 22,
  kClassDeque = 23,
  kClassSingleLinkList = 24,
  kClassDoubleLinkList = 25,
  kClassSkipList = 26,
  kClassBinaryTree = 27,
  kClassBinarySearchTree = 28,
  kClassSplayTree = 29,
  kClassRedBlackTree = 30,
  kClassPriorityQueue = 31,
  kClassPriorityQueueEx = 32,
  kClassStream = 33,
  kClassParser = 34,
  kClassDrive = 35,
  kClassFile = 36,
  kClassPrinter = 37,
  kClassTcp = 38,
  kClassUdp = 39,
  kClassFtp = 40,
  kClassDatabase = 41,
  kClassRecordset = 42,
  kClassXml = 43,
  kClassShape = 44,
  kClassTexture = 45,
  kClassSprite = 46,
  kClassFont = 47,
  kClassCharset = 48,
  kClassText = 49,
  kClassTextmap = 50,
  kClassLayer = 51,
  kClassTextLayer = 52,
  kClassBitmapLayer = 53,
  kClassLight = 54,
  kClassFog = 55,
  kClassFont3d = 56,
  kClassText3d = 57,
  kClassAudio = 58,
};

constexpr int32_t kBuiltinClassCount = 58;

enum BuiltinMethodFlags : uint8_t {
  kMethodLatent = 1,           // the method may report that it has not finished yet
  kMethodOverloadAlways = 2,   // overload flag 1 although the class registers the name once
  kMethodOverloadNever = 4,    // overload flag 0 although the class registers the name more than once
};

struct BuiltinMethod {
  std::string_view signature;
  uint8_t flags = 0;
};

// Element access of an indexable class; the routines come from AccessorBindings.
struct BuiltinAccessor {
  int32_t elementType;  // type code of the indices
  int32_t indexCount;   // 1 or 2
  bool enumerable;
};

struct BuiltinClass {
  ClassId id;
  std::string_view name;
  ClassId parent;  // 0 for object
  uint32_t instanceSize;
  std::span<const BuiltinMethod> methods;     // own methods, in table order
  std::span<const std::string_view> overrides;  // inherited signatures (as the parent lists them)
                                                // whose handlers this class replaces in place
  const BuiltinAccessor* accessor;            // null unless indexable
};

// The 58 classes in id order (entry i has id i + 1).
std::span<const BuiltinClass> builtinClasses();
// The class with that id, or null.
const BuiltinClass* builtinClass(ClassId id);

// The method name of a signature: the text between ':' and '('.
std::string_view methodNameOf(std::string_view signature);
// The overload flag of own method i: 1 when the class lists more than one own signature with that
// name, unless the method's flags say otherwise.
bool builtinOverloadFlag(const BuiltinClass& cls, size_t i);
// The overload flags of all own methods, in one pass.
std::vector<bool> builtinOverloadFlags(const BuiltinClass& cls);
// The same for built-in class id (1..58), worked out once per process.
const std::vector<bool>& cachedOverloadFlags(ClassId id);

}  // namespace vespra
