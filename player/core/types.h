// Value and handle types shared by the whole run time.
#pragma once
#include <cstdint>

namespace vespra {

// A script-visible address: an offset into the program's arena. 0 is null.
using VmAddr = uint32_t;

using StringHandle = uint32_t;    // slot of the StringTable; 0 is the empty string
using ObjectHandle = uint32_t;    // record of the ObjectStore; 0 is the null object
using ResourceHandle = uint32_t;  // type-checked reference to a native block; 0 is none
using ClassId = int32_t;          // 1..58 built-in, 59 and up from the loaded program

// Type codes used by element accessors, container constructors and class-name queries.
enum TypeCode : int32_t {
  kTypeBoolean = -2,
  kTypeByte = -3,
  kTypeShortint = -4,
  kTypeInt = -5,
  kTypeLongint = -6,
  kTypeFloat = -7,
  kTypeDouble = -8,
  kTypeChar = -9,
  kTypeString = -10,
  kTypeEnum = -11,
};

}  // namespace vespra
