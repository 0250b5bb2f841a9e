// Freeing a program object: everything it owns goes, without running any script code.
#pragma once
#include "core/types.h"

namespace vespra {

struct Runtime;

// True when task is the running program, whose main task and trap state rt.task holds.
bool holdsTaskState(const Runtime& rt, ObjectHandle task);

// The free of `%task`: releases the trapped exception; destroys (without destructors) every object the
// task owns; frees every string it owns and the resources of type 3 that belong to it; when it is the
// running program, frees its task state too (source files, name, value stack, globals, code).
// Safe to call twice.
void freeTaskBelongings(Runtime& rt, ObjectHandle task);

// The free of `%process`: its three texts (start directory, executable name, arguments), then the
// free of `%task`.
void freeProcessBelongings(Runtime& rt, ObjectHandle process);

}  // namespace vespra
