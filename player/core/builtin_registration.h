// Start-up registration of the built-in classes from their data table.
#pragma once
#include "core/builtin_bindings.h"
#include "core/class_table.h"

namespace vespra {

// registerBuiltinClasses with routine indices from resolve instead of the module bindings: own
// methods are resolved as (class, signature), overrides as (class, the parent's signature text),
// for example ("splaytree", ":constructor()").
void registerBuiltinClasses(ClassTable& table, const RoutineResolver& resolve);

}  // namespace vespra
