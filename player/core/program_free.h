// Freeing a program object: everything it owns goes, without running any script code.
#pragma once
#include "core/types.h"

namespace vespra {

struct Runtime;

// True when task is the running program, whose main task and trap state rt.task holds.
bool holdsTaskState(const Runtime& rt, ObjectHandle task);

// Freeing the running program while script code runs (its main code, or a method from its code
// block in a nested run) would leave that code running from freed memory. Such a free quits the
// program at once instead, as the quit message does (the stop flag ends every run at its next line
// marker), and answers true: the belongings go when the program object is destroyed after its code
// has stopped. False otherwise (free now). Every program class's free asks this first.
bool quitInsteadOfFreeing(Runtime& rt, ObjectHandle task);

// The free of `%task`: releases the trapped exception; destroys (without destructors) every object the
// task owns; frees every string it owns and the resources of type 3 that belong to it; when it is the
// running program, frees its task state too (source files, name, value stack, globals, code).
// Safe to call twice.
void freeTaskBelongings(Runtime& rt, ObjectHandle task);

// The free of `%process`: its three texts (start directory, executable name, arguments), then the
// free of `%task`.
void freeProcessBelongings(Runtime& rt, ObjectHandle process);

}  // namespace vespra
