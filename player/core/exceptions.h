// Exception objects, the program's trap state and the report of untrapped errors.
//
// An error (the PendingError, or one the interpreter meets itself) becomes an `exception` object that
// carries where it happened and what it was. With trapping on it waits in the trap slot for the script
// to look at; otherwise it is shown in a message box and the running code is abandoned.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/types.h"

namespace vespra {

struct Runtime;

// Class id and instance layout of `exception`.
constexpr ClassId kExceptionClass = 2;
constexpr uint32_t kExceptionSize = 16;
constexpr uint32_t kExceptionFileOffset = 0;   // StringHandle: source file name
constexpr uint32_t kExceptionLineOffset = 4;   // int32
constexpr uint32_t kExceptionCodeOffset = 8;   // int32
constexpr uint32_t kExceptionDataOffset = 12;  // StringHandle: the message text

// Makes an exception whose parent is `parent` (no reference is taken on the parent). Answers 0, with
// nothing left behind, when the store or the string table is full.
ObjectHandle makeException(Runtime& rt, std::string_view file, int32_t line, int32_t code,
                           std::string_view message, ObjectHandle parent);

// Turns the PendingError into an exception (its message computed now by messageFor) and clears the
// PendingError. 0 when the store is full.
ObjectHandle exceptionFromPendingError(Runtime& rt, std::string_view file, int32_t line,
                                       ObjectHandle parent);

// Field reads of an exception; a handle that is not a live exception answers 0 or the empty text.
bool isException(const Runtime& rt, ObjectHandle h);
int32_t exceptionCode(const Runtime& rt, ObjectHandle h);
int32_t exceptionLine(const Runtime& rt, ObjectHandle h);
std::string exceptionFile(const Runtime& rt, ObjectHandle h);
std::string exceptionData(const Runtime& rt, ObjectHandle h);

// Trap state of the program (rt.task). Setting or clearing the flag never touches the slot.
void setTrapping(Runtime& rt, bool on);
bool trapping(const Runtime& rt);
// The trapped exception with a reference added for the caller; the slot keeps its own. 0 when empty.
ObjectHandle checkTrap(Runtime& rt);
// The trapped exception with the slot's reference; the slot becomes 0.
ObjectHandle takeTrap(Runtime& rt);
// Puts a new exception (its reference moves in) in the slot, releasing the one it held.
void storeTrap(Runtime& rt, ObjectHandle exception);
// Releases the trapped exception and empties the slot (the program going away).
void clearTrap(Runtime& rt);

// The report text of an untrapped error:
// "Error " + code + " in file " + file + " at line " + line + ": " + message.
std::string errorReportText(const Runtime& rt, ObjectHandle exception);
// Shows that text in an error box captioned "Vespra Player". Exception 0 (the store was full) shows
// nothing.
void reportError(Runtime& rt, ObjectHandle exception);

}  // namespace vespra
